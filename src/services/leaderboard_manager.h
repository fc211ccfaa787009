// LeaderboardManager: sign-in to the games service and the one online leaderboard of chips.
#pragma once

#include <string>

#include "platform/object.h"

class LeaderboardManager : public platform::Component {
public:
    static LeaderboardManager* Inst;
    LeaderboardManager();
    ~LeaderboardManager() override;

    bool isDebugLogEnabled = false;
    std::string leaderBoardID;

    bool socialAuthenitcated() const;
    void AuthenticateGamesService();
    void AuthenticateANDShowLeaderboard();
    void AuthenticateANDReport(double score);

    std::string_view typeName() const override { return "LeaderboardManager"; }
};
