// LeaderboardManager: sign-in to the games service and the one online leaderboard of chips. On
// the desktop the games service is the app's server (platform/games_service.h): the first
// sign-in asks for the name to play as in an in-app prompt; the server then issues a player id
// and a secret, kept in the preference store ("gs_playerId", "gs_secret", "gs_name"), masked in
// every log and state answer, and used for silent sign-ins in later runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/games_service.h"
#include "platform/json.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "services/services_config.h"

class LeaderboardManager : public platform::Component {
public:
    static LeaderboardManager* Inst;
    LeaderboardManager();
    explicit LeaderboardManager(ServicesConfig config);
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
    platform::GamesService service_;
    std::optional<platform::GamesPlayer> player_;
    bool signingIn_ = false;
};
