// PlayUI: the play screen's controller. Chooses the seats taking part, hands them to the round
// engine, starts the deal with the dealer tag and the game-start label, places the opposite seat
// around the advert banner and handles the table's buttons. The screen's decorations (the trump
// reveal, the robots' blinking turn ring) are placed here too.
#pragma once

#include <string>
#include <vector>

#include "engine/card.h"
#include "platform/object.h"
#include "platform/widgets.h"

class SPlayer;

class PlayUI : public platform::Component {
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

    void awake() override;
    void start() override;
    std::string_view typeName() const override { return "PlayUI"; }
};

// Builds the "Play" screen: table, seats, talon, slots, buttons and the result overlay.
void BuildPlayScreen(platform::Object& root);
