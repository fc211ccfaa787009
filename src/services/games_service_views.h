// The games service's own interface on the desktop — the leaderboard view and the sign-in prompt
// — as LeaderboardManager opens and asks them. They are pop-ups, drawn by screens/
// (leaderboard_view.h), which services/ may not name: the app hands the manager the templates.
// Relies on platform/object.h and http_client.h.
#pragma once

#include <functional>
#include <string>

#include "platform/core/http_client.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

// What the manager asks of the leaderboard view it opened.
class LeaderboardPanel : public platform::Component {
public:
    virtual int rowsShown() const = 0;  // how many of the top players the view has rows for
    // Asks the service for the top players and fills the rows when the answer arrives.
    virtual void Load(platform::HttpClient& client, platform::HttpRequest request) = 0;
    virtual bool closing() const = 0;
    virtual platform::Json stateJson() const = 0;
};

// Called once with the prompt's answer: true and the trimmed name for "ok", false for "cancel"
// or the back key.
using SignInAnswer = std::function<void(bool ok, const std::string& name)>;

struct GamesServiceViews {
    // The leaderboard of `leaderBoardID` under `parent`; `ownPlayerId` marks the user's row.
    std::function<LeaderboardPanel&(platform::Object& parent, const std::string& leaderBoardID,
                                    const std::string& ownPlayerId)>
        leaderboard;
    // The sign-in prompt under `parent` with `name` filled in; returns its controller.
    std::function<platform::Component&(platform::Object& parent, const std::string& name,
                                       SignInAnswer onAnswer)>
        signIn;
};
