// The games service: sign-in (silent with a stored player, else through the name prompt), score
// reports and the leaderboard view. Requests are sequences on the manager; nothing is retried.
#include "services/leaderboard_manager.h"

#include <cmath>
#include <limits>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/http_client.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/core/web_request.h"
#include "platform/desktop/platform_info.h"
#include "state/gs.h"

using namespace platform;

// Signs the player in to the games service, reports scores and opens the leaderboard view. SignIn
// fills player_, and both reporting and the view do nothing until it is set. signingIn_ keeps a
// second sign-in from starting while one runs. GS can ask for a sign-in through an event
// subscribed to in awake, and a successful sign-in stores its credentials and reports the current
// chips at once.
LeaderboardManager* LeaderboardManager::Inst = nullptr;

namespace {
const char* kPlayerIdKey = "gs_playerId";
const char* kSecretKey = "gs_secret";
const char* kNameKey = "gs_name";
}  // namespace

LeaderboardManager::LeaderboardManager()
    : LeaderboardManager(ServicesConfig{}, GamesServiceViews{}) {}

LeaderboardManager::LeaderboardManager(ServicesConfig config, GamesServiceViews views)
    : config_(std::move(config)), views_(std::move(views)), service_(config_.gamesServiceBase) {
    leaderBoardID = config_.leaderBoardID;
    isDebugLogEnabled = config_.isDebugLogEnabled;
}

LeaderboardManager::~LeaderboardManager() {
    if (asker_) asker_->OnGamesSignInAsked().unsubscribe(askToken_);
}

void LeaderboardManager::awake() {
    // A stored secret is masked from the first log line on, signed in or not.
    registerSecret(prefs().getString(kSecretKey));
    if (GS::Inst) {
        asker_ = GS::Inst;
        askToken_ =
            GS::Inst->OnGamesSignInAsked().subscribe([self = Ref<LeaderboardManager>(this)] {
                if (self) self->AuthenticateGamesService();
            });
    }
}

void LeaderboardManager::start() {
    clientReady = true;
    logInfo("leaderboard: games service client set up at {} (debug log {})", service_.base(),
            isDebugLogEnabled ? "on" : "off");
}

bool LeaderboardManager::socialAuthenitcated() const {
    return player_.has_value();
}

void LeaderboardManager::AuthenticateGamesService() {
    if (socialAuthenitcated()) return;
    if (signingIn_) {
        logInfo("leaderboard: a sign-in is already under way");
        return;
    }
    // Set before the sequence starts and cleared on success or by signInFailed. An exit from
    // SignIn that skipped both would block later sign-ins.
    signingIn_ = true;
    startCoroutine(SignIn(), "SignIn");
}

Sequence LeaderboardManager::SignIn() {
    std::optional<GamesPlayer> known;
    std::string name = prefs().getString(kNameKey);
    if (prefs().hasKey(kPlayerIdKey) && prefs().hasKey(kSecretKey)) {
        known = GamesPlayer{prefs().getString(kPlayerIdKey), name, prefs().getString(kSecretKey)};
        if (known->playerId.empty() || known->secret.empty()) known.reset();
    }
    if (name.empty() && GS::Inst) name = GS::Inst->myProfile().myInfo->username;
    if (!known) {
        // The service's own sign-in interface: the name to play as.
        struct Answer {
            bool done = false, ok = false;
            std::string name;
        };
        auto answer = std::make_shared<Answer>();
        Engine* e = object().engine();
        if (!e || !views_.signIn) {
            signInFailed(tr("The games service is not available."));
            co_return;
        }
        Component& prompt =
            views_.signIn(e->persistentRoot(), name, [answer](bool ok, const std::string& n) {
                answer->done = true;
                answer->ok = ok;
                answer->name = n;
            });
        prompt_ = &prompt;
        Ref<Object> shown(&prompt.object());
        while (!answer->done && shown) co_await NextFrame();
        if (!answer->ok) {
            signInFailed(tr("Sign-in was cancelled."));
            co_return;
        }
        name = answer->name;
    }
    if (!HttpClient::Inst) {
        signInFailed(tr("The games service is not available."));
        co_return;
    }
    HttpResponse r =
        co_await WebRequest(*HttpClient::Inst, service_.signInRequest(deviceId(), name, known));
    std::string err;
    bool unknown = false;
    auto p = GamesService::parseSignIn(r, &err, &unknown);
    // The stored player (and the best score the service keeps for it) is let go of only when the
    // service says it does not know it. A failure of any kind (no connection, a busy or broken
    // service) keeps it for the next sign-in, and so does a reply with another player that does
    // not say so.
    if (!p) {
        signInFailed(err);
        co_return;
    }
    if (known && p->playerId != known->playerId) {
        if (!unknown) {
            logWarn("leaderboard: the games service answered {} with another player; {} is kept",
                    known->playerId, known->playerId);
            signInFailed(tr("The games service could not confirm your player. Try again later."));
            co_return;
        }
        logWarn("leaderboard: the games service does not know {}; signed in as the new {}",
                known->playerId, p->playerId);
    }
    registerSecret(p->secret);
    if (p->name.empty()) p->name = name;
    prefs().setString(kPlayerIdKey, p->playerId);
    prefs().setString(kSecretKey, p->secret);
    prefs().setString(kNameKey, p->name);
    player_ = *p;
    signingIn_ = false;
    lastSignInError.clear();
    logInfo("leaderboard: signed in as {} ({})", p->name, p->playerId);
    prefs().setInt("playgames", 1);
    prefs().save();
    // The lobby reports on every visit; reporting now puts a newly signed-in user on the board at
    // once instead of after the next game.
    if (GS::Inst) AuthenticateANDReport(double(GS::Inst->myProfile().myInfo->chip));
}

void LeaderboardManager::signInFailed(const std::string& message) {
    signingIn_ = false;
    lastSignInError = message;
    logWarn("leaderboard: sign-in failed: {}", message);
    if (GS::Inst) GS::Inst->OnDialogInfo(tr("Error"), message, tr("Ok"), nullptr);
}

void LeaderboardManager::AuthenticateANDShowLeaderboard() {
    if (!socialAuthenitcated()) return;
    // A view that is already closing does not count as open, so a new one can be made beside it.
    if (view_ && !view_->closing()) return;  // already open
    Engine* e = object().engine();
    if (!e || !HttpClient::Inst || !views_.leaderboard) return;
    LeaderboardPanel& view =
        views_.leaderboard(e->persistentRoot(), leaderBoardID, player_->playerId);
    view_ = &view;
    view.Load(*HttpClient::Inst, service_.topRequest(player_->playerId, view.rowsShown()));
}

int64_t LeaderboardManager::ScoreFromDouble(double score) {
    // NaN is tested first because every comparison with it is false, and converting it or an
    // out-of-range double to an integer is undefined. In range, 1234.9 gives 1234 and -1234.9
    // gives -1234.
    if (std::isnan(score)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (score >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (score <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(std::trunc(score));
}

// A score that comes while signed out is dropped, not kept for later.
void LeaderboardManager::AuthenticateANDReport(double score) {
    if (!socialAuthenitcated() || !HttpClient::Inst) return;
    startCoroutine(Report(ScoreFromDouble(score)), "Report");
}

Sequence LeaderboardManager::Report(int64_t score) {
    // Dereferences player_, so it must be started only after the sign-in check in
    // AuthenticateANDReport.
    HttpResponse r = co_await WebRequest(*HttpClient::Inst, service_.scoreRequest(*player_, score));
    std::string err;
    auto best = GamesService::parseScore(r, &err);
    lastReport = Json{{"leaderBoardID", leaderBoardID}, {"score", score}, {"ok", best.has_value()}};
    if (best)
        lastReport["best"] = *best;
    else
        lastReport["error"] = err;
    if (!best) logInfo("leaderboard: score report not taken: {}", err);
}

Json LeaderboardManager::stateJson() const {
    Json s = {{"leaderBoardID", leaderBoardID},
              {"clientReady", clientReady},
              {"socialAuthenitcated", socialAuthenitcated()},
              {"signingIn", signingIn_},
              {"playerId", player_ ? player_->playerId : ""},
              {"name", player_ ? player_->name : ""},
              {"lastSignInError", lastSignInError},
              {"lastReport", lastReport},
              {"prompt", bool(prompt_)}};
    s["view"] = view_ ? view_->stateJson() : Json();
    return s;
}
