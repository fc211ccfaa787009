// PlayUI: the play screen's controller. Chooses the seats taking part, hands them to the round
// engine, starts the deal with the dealer tag and the game-start label, places the opposite seat
// around the advert banner and handles the table's buttons. The screen's decorations (the trump
// reveal, the robots' blinking turn ring) are placed here too. It is the round engine's
// RoundTable (engine/round_links.h).
#pragma once

#include <string>
#include <vector>

#include "engine/card.h"
#include "engine/game_event.h"
#include "engine/round_links.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "table/robot_players.h"

class SPlayer;

class PlayUI : public platform::Component, public RoundTable {
public:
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
    int dealer = -1;  // seat shown with the dealer tag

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
    void hideGameStartLabel() override;

    void awake() override;
    void start() override;
    std::string_view typeName() const override { return "PlayUI"; }
};

// What the app hands every play screen it builds, kept by the app for the whole run: how the
// robots think, and the hub of the game events.
struct PlayScreenSetup {
    RobotPlayers::Settings robots;
    GameEvents events;
};

// Builds the "Play" screen: table, seats, talon, slots, buttons and the result overlay, and links
// the round engine to the global state, this screen and the result.
void BuildPlayScreen(platform::Object& root, PlayScreenSetup& setup);
// Puts the "Play" screen back for the next game at the same table, instead of building it anew:
// the controllers' fields as created and the card views into the round engine's pool; the
// engine puts the objects back as built (Engine::registerScreen).
void ResetPlayScreen(platform::Object& root);
