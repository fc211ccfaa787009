// DashboardUI: the lobby. The header with the user's picture, name and keys; the play options for
// 2, 3 and 4 seats with the entry check; the commands to the other screens; and what happens on
// arrival — the start-of-run checks on the first showing, an offer or advert roll after a game.
// The back key on the lobby itself asks whether to quit the game.
// While it exists it hears GS's asks for the lobby (the alerts' free keys, the help's play now).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/card.h"
#include "platform/core/focus.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/widgets.h"
#include "screens/draws.h"
#include "services/ip_manager.h"

class GS;

// What the lobby is built with, kept by the app for the run: where its rolls take their numbers
// from and what the device reports of its addresses. Both must outlive every lobby.
struct LobbySetup {
    Draws& draws;
    const IPManager& device;
};

// What the lobby says when More Games is asked for with nothing to show offline.
inline constexpr platform::Msg kMoreGamesOffline =
    platform::N_("More Games needs an internet connection");

class DashboardUI : public platform::Component, public platform::KeyHandler {
public:
    static DashboardUI* Inst;
    explicit DashboardUI(const LobbySetup& setup) : setup_(setup) {}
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

    void SetuserDetail();
    void FreshInstall();
    void OnDashboardBtnClick(const std::string& str);
    void onPlayingOptionsClick(int index);
    void PlayGAME(Varient gameVarient);
    void ChipsAddAnimation(int64_t chips);
    // The reward alert's message for `chips` keys, in the player's language.
    static std::string rewardMessage(int64_t chips);
    void OnCompletedIncrease();

    // The share sheet's outcome for shares started on the free-keys pop-up: the pop-up goes
    // whatever the outcome; only a completed share pays the bonus, announced 1 s later.
    void nativeShareCallBack(platform::ShareResult result, const std::string& shareTarget);
    void RewardAlert();

    // Escape while nothing is over the lobby: the quit question (a dialog; "yes" quits through
    // the app's quit path, which saves everything).
    bool onKey(const std::string& key) override;
    void AskQuit();

    // The lobby's part of the driver's `state` ("dashboard").
    platform::Json stateJson() const { return {{"arrival", arrival}}; }

    void awake() override;
    void onEnable() override;
    void start() override;
    void onDestroy() override { stopHearing(); }
    std::string_view typeName() const override { return "DashboardUI"; }

private:
    void stopHearing();
    LobbySetup setup_;
    platform::Ref<GS> asks_;  // the GS whose asks it hears
    int freeChipsToken_ = 0, playToken_ = 0;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<DashboardUI> inst_{this, platform::InstClaim::Later};
};

void BuildDashboard(platform::Object& root, const LobbySetup& setup);
