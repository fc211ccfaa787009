// The games service's own interface on the desktop, drawn by the app above every screen (in the
// persistent layer, under dialogs and toasts): the leaderboard view (the top players and the
// user's own rank, closed with "close" or the back key) and the sign-in prompt (the name to
// play as, answered with "ok" or "cancel"). LeaderboardManager opens them through the templates
// of services/games_service_views.h. Relies on platform widgets and games_service.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/http_client.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/desktop/games_service.h"
#include "platform/media/widgets.h"
#include "services/games_service_views.h"

class LeaderboardView : public LeaderboardPanel {
public:
    static LeaderboardView* Inst;
    LeaderboardView();
    ~LeaderboardView() override;

    static constexpr int kRows = 10;  // players shown

    std::string leaderBoardID;
    std::string ownPlayerId;
    std::string status = "loading";  // "loading", "shown", "failed"
    std::string error;               // the service's message when failed
    platform::GamesTop data;

    int rowsShown() const override { return kRows; }
    // Asks the service for the top players and fills the rows when the answer arrives.
    void Load(platform::HttpClient& client, platform::HttpRequest request) override;
    // Shows an answer of the service: the top players and the user's own standing.
    void Show(platform::GamesTop top);
    void onCloseScreen();  // fades out, then destroys the view
    bool closing() const override { return closing_; }
    // Shows `status` and `data` in the rows (the answer's arrival does).
    void fill();
    platform::Json stateJson() const override;

    // Widgets, set by the builder.
    platform::FadeGroup* fade = nullptr;
    platform::Object* panel = nullptr;
    platform::TextView* statusText = nullptr;
    std::vector<platform::Object*> rows;
    platform::Object* meRow = nullptr;

    void start() override;
    void update() override;  // the back key closes the view
    std::string_view typeName() const override { return "LeaderboardView"; }

private:
    platform::Sequence Fetch(platform::HttpClient& client, platform::HttpRequest request);
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<LeaderboardView> inst_{this};
};

// Builds the view under parent (named "LeaderboardView"); it opens itself with the pop-up motion.
LeaderboardView& OpenLeaderboardView(platform::Object& parent, const std::string& leaderBoardID,
                                     const std::string& ownPlayerId);

class GamesSignInPrompt : public platform::Component {
public:
    static GamesSignInPrompt* Inst;
    GamesSignInPrompt();
    ~GamesSignInPrompt() override;

    // Called once with the answer: true and the trimmed name for "ok", false for "cancel" or the
    // back key. The prompt closes itself first.
    SignInAnswer onAnswer;
    platform::InputField* nameField = nullptr;
    platform::Object* panel = nullptr;

    void answer(bool ok);
    void update() override;
    std::string_view typeName() const override { return "GamesSignInPrompt"; }

private:
    bool answered_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<GamesSignInPrompt> inst_{this};
};

// Builds the prompt under parent (named "GamesSignIn") with the name filled in.
GamesSignInPrompt& OpenGamesSignInPrompt(platform::Object& parent, const std::string& name);

// Leading and trailing white space removed.
std::string TrimName(const std::string& s);
