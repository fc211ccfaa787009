// DashboardUI: the lobby. The header with the user's picture, name and keys; the play options for
// 2, 3 and 4 seats with the entry check; the commands to the other screens; and what happens on
// arrival — the start-of-run checks on the first showing, an offer or advert roll after a game.
// The back key on the lobby itself asks whether to quit the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/card.h"
#include "platform/focus.h"
#include "platform/object.h"
#include "platform/share_sheet.h"
#include "platform/widgets.h"

class DashboardUI : public platform::Component, public platform::KeyHandler {
public:
    static DashboardUI* Inst;
    ~DashboardUI() override;

    platform::ImageView* profilePic = nullptr;
    platform::TextView* userName = nullptr;
    platform::TextView* userChip = nullptr;
    platform::TextView* IncreaseChipsText = nullptr;
    int64_t shareAmount = 0;
    std::vector<int64_t> shareBonus{50, 100, 200, 250, 300, 300, 400, 250, 150, 100};

    // What the arrival roll chose, for the driver's state: "freshInstall", "oops", "interstitial",
    // "interstitialOnly", "review" or "none".
    std::string arrival;
    // Where the arrival roll's whole numbers 0..99 come from: the shared generator, or a test's.
    static std::function<int()> drawPercent;

    void SetuserDetail();
    void FreshInstall();
    void OnDashboardBtnClick(const std::string& str);
    void onPlayingOptionsClick(int index);
    void PlayGAME(Varient gameVarient);
    void ChipsAddAnimation(int64_t chips);
    void OnCompletedIncrease();

    // The share sheet's outcome for shares started on the free-keys pop-up: the pop-up goes
    // whatever the outcome; only a completed share pays the bonus, announced 1 s later.
    void nativeShareCallBack(platform::ShareResult result, const std::string& shareTarget);
    void RewardAlert();

    // Escape while nothing is over the lobby: the quit question (a dialog; "yes" quits through
    // the app's quit path, which saves everything).
    bool onKey(const std::string& key) override;
    void AskQuit();

    void awake() override;
    void onEnable() override;
    void start() override;
    std::string_view typeName() const override { return "DashboardUI"; }
};

void BuildDashboard(platform::Object& root);
