// LeaderboardManager: sign-in to the games service and the one online leaderboard of chips. On
// the desktop the games service is the app's server (platform/games_service.h): the first
// sign-in asks for the name to play as in an in-app prompt; the server then issues a player id
// and a secret, kept in the preference store ("gs_playerId", "gs_secret", "gs_name"), masked in
// every log and state answer, and used for silent sign-ins in later runs. The leaderboard view and
// the prompt are the templates it is made with (services/games_service_views.h); GS asks for a
// sign-in through its OnGamesSignInAsked event, which the manager hears while it exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/desktop/games_service.h"
#include "services/games_service_views.h"
#include "services/services_config.h"

class GS;

class LeaderboardManager : public platform::Component {
public:
    static LeaderboardManager* Inst;
    LeaderboardManager();
    LeaderboardManager(ServicesConfig config, GamesServiceViews views);
    ~LeaderboardManager() override;

    bool isDebugLogEnabled = false;
    std::string leaderBoardID;

    bool socialAuthenitcated() const;
    void AuthenticateGamesService();
    void AuthenticateANDShowLeaderboard();
    void AuthenticateANDReport(double score);

    // The score a double stands for: fraction dropped, clamped to the signed 64-bit range, NaN 0.
    static int64_t ScoreFromDouble(double score);

    // --- the desktop client, for the state answer and tests ---
    platform::GamesService& service() { return service_; }
    bool clientReady = false;  // set up when first shown
    bool signingIn() const { return signingIn_; }
    const std::optional<platform::GamesPlayer>& player() const { return player_; }
    std::string lastSignInError;
    platform::Json lastReport;  // {"score", "ok", "best" or "error"}; null before the first report
    platform::Json stateJson() const;

    void awake() override;
    void start() override;
    std::string_view typeName() const override { return "LeaderboardManager"; }

private:
    platform::Sequence SignIn();
    platform::Sequence Report(int64_t score);
    void signInFailed(const std::string& message);
    ServicesConfig config_;
    GamesServiceViews views_;
    platform::Ref<LeaderboardPanel> view_;       // the view it opened, while it exists
    platform::Ref<platform::Component> prompt_;  // the sign-in prompt, while it exists
    platform::Ref<GS> asker_;                    // the GS whose sign-in requests it hears
    int askToken_ = 0;
    platform::GamesService service_;
    std::optional<platform::GamesPlayer> player_;
    bool signingIn_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<LeaderboardManager> inst_{this};
};
