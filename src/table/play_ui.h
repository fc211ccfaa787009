// PlayUI: the play screen's controller. Chooses the seats taking part, hands them to the round
// engine, starts the deal with the dealer tag and the game-start label, places the opposite seat
// around the advert banner and handles the table's buttons. The screen's decorations (the trump
// reveal, the robots' blinking turn ring) are placed here too, and so is what makes the table read
// at a glance: the layout for the number of seats, the card sizes, the status line and the
// first-games hint under the table, the discard pile and the seats' "out" markers, all following
// what the round engine shows (they are refreshed after each frame's steps, never told).
// It is the round engine's RoundTable (engine/round_links.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/card.h"
#include "engine/game_event.h"
#include "engine/round_links.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"
#include "table/robot_players.h"
#include "table/table_status.h"

class DistributUI;
class GS;
class SPlayer;

class PlayUI : public platform::Component, public RoundTable {
public:
    // The round engine of this table, handed over by the template that makes them both (held
    // weakly: the table asks nothing of an engine that is gone).
    void useRound(DistributUI& round);

    static PlayUI* Inst;
    ~PlayUI() override;

    platform::Object* player2Pos = nullptr;
    platform::Vec3 player2PosRef[2];  // without, with the banner at the top right
    std::vector<SPlayer*> AllUserList;
    std::vector<SPlayer*> _players;
    platform::Object* GameStartLabel = nullptr;
    platform::TextView* GameStartTime = nullptr;
    bool isMyTurn = false;
    int32_t _totalPlayer = 4;
    CardType hukamColor = CardType::F;
    platform::Object* hukamObj = nullptr;
    platform::ImageView* hukamImage = nullptr;
    std::vector<std::shared_ptr<platform::Sprite>> colorImage;
    platform::Button* btnPass = nullptr;
    platform::Button* btnTake = nullptr;
    platform::Button* btnPassOn = nullptr;  // house rule passing on: beside Take when offered
    int dealer = -1;  // seat shown with the dealer tag

    // --- the table at a glance (our own; none of it affects the game) ---
    platform::TextView* statusLine = nullptr;  // what the table waits for (table_status.h)
    platform::TextView* rulesLabel = nullptr;  // the game's house rules, when it has any
    platform::TextView* throwHint = nullptr;   // shown on the user's turns in the first games
    platform::Object* discardStack = nullptr;  // the discard pile's picture, from the first discard
    platform::Object* talonObj = nullptr;      // the talon, its trump slot and the trump badge,
    platform::Object* trumpSlotObj = nullptr;  // placed for the number of seats
    platform::Object* discardObj = nullptr;
    platform::Object* tableCards = nullptr;  // DistributUI's DeckcardParent
    platform::Object* userHand = nullptr;    // DistributUI's UserCardParent

    void InitPlayUI();
    void GameStart();
    void SetPlayer2Pos();
    // The trump suit's emblem flying in over the table (a `TrumpCard`), called by the round
    // engine when it turns the trump up; it fades away once it has landed.
    void ShowTrumpReveal();
    void onPlayingScreenButtonclick(const std::string& str);
    // The screen is used again for the next game (Continue): the fields a game sets go back to
    // their defaults.
    void resetForReuse();

    // --- RoundTable ---
    bool myTurn() const override { return isMyTurn; }
    void setMyTurn(bool on) override { isMyTurn = on; }
    CardType trumpSuit() const override { return hukamColor; }
    void showTrump(CardType suit) override;
    void hideTrumpBadge() override;
    void showPass(bool on) override;
    void showTake(bool on) override;
    void showPassOn(bool on) override;
    void hideGameStartLabel() override;

    // The hand's and the table's card sizes for the "large cards" setting. The hand changes at
    // once; the table when no card lies on it (a card in flight there aims at a fixed spot).
    void ApplyCardScale();
    // Shows the faces of the deck now chosen on every card lying face up, and its suit badges.
    void RefreshCardFaces();
    // The preference key counting the cards the user has thrown; the hint goes after 5.
    static constexpr const char* kThrowCountKey = "cardsThrown";
    static constexpr int kHintThrows = 5;
    // The status line, the hint and the markers for the driver's `state`.
    void addStateJson(platform::Json& round) const;

    void awake() override;
    void onDestroy() override { stopHearing(); }
    void start() override;
    void lateUpdate() override;
    std::string_view typeName() const override { return "PlayUI"; }

private:
    platform::Ref<DistributUI> round_;
    void stopHearing();
    platform::Ref<GS> looks_;  // the GS whose card-look changes it hears
    int lookToken_ = 0;
    // What the glance views depend on, packed so that an unchanged table costs one comparison
    // a frame and builds nothing.
    struct Glance {
        bool dealing = false, over = false, take = false, myTurn = false, talonEmpty = false;
        int turn = -1, slot = 0, tableCards = 0, userOnTable = 0, discarded = 0, finished = 0;
        uint32_t roles = 0, emptyHands = 0;
        bool operator==(const Glance&) const = default;
    };
    Glance glanceNow() const;
    void refreshGlance(const Glance& was);
    void resetGlance();
    void layoutTable();
    void applyTableScale();
    Glance glance_;
    bool tableScalePending_ = false;
    int throwsSoFar_ = 0;        // the preference kThrowCountKey, counted up to kHintThrows
    TableMoment moment_;         // reused from one refresh to the next
    TableMoment said_;           // the moment the status line describes
    int languageToken_ = 0;
    std::string statusScratch_;  // the line being worked out
    // The last member (platform/inst_guard.h).
    platform::InstGuard<PlayUI> inst_{this, platform::InstClaim::Later};
};

// What the app hands every play screen it builds, kept by the app for the whole run: how the
// robots think, and the hub of the game events.
struct PlayScreenSetup {
    RobotPlayers::Settings robots;
    GameEvents events;
    std::optional<Rules> rules;  // set: every game is dealt with these house rules (simulate)
};

// Builds the "Play" screen: table, seats, talon, slots, buttons and the result overlay, and links
// the round engine to the global state, this screen and the result.
void BuildPlayScreen(platform::Object& root, PlayScreenSetup& setup);
// Puts the "Play" screen back for the next game at the same table, instead of building it anew:
// the controllers' fields as created and the card views into the round engine's pool; the
// engine puts the objects back as built (Engine::registerScreen).
void ResetPlayScreen(platform::Object& root);
