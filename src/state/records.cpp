// JSON forms of the global-state records, as the headless driver reports them.
// Relies on platform/json.h.
#include "state/records.h"

// Turns a player's record or the game counters into a new JSON object and leaves the source
// unchanged. The player's keys are the ones playerFromJson reads in the profile code.
platform::Json toJson(const PlayerInfo& info) {
    platform::Json j;
    j["userId"] = info.userId;
    j["username"] = info.username;
    j["profileUrl"] = info.profileUrl;
    j["chip"] = info.chip;
    j["highestChip"] = info.highestChip;
    return j;
}

platform::Json toJson(const Statistics& stats) {
    platform::Json j;
    j["soloGamePlay"] = stats.soloGamePlay;
    j["soloGameWon"] = stats.soloGameWon;
    j["soloGameNil"] = stats.soloGameNil;
    j["soloGameNilSuccess"] = stats.soloGameNilSuccess;
    j["classicGamePlay"] = stats.classicGamePlay;
    j["classicGameWon"] = stats.classicGameWon;
    j["strongGamePlay"] = stats.strongGamePlay;
    j["strongGameWon"] = stats.strongGameWon;
    // Made an object at once, so a player with no games gets {} and not null. Rule sets with no
    // game played are left out.
    platform::Json byRules = platform::Json::object();
    for (const auto& [code, n] : stats.byRules)
        if (n.played > 0) byRules[code] = {{"played", n.played}, {"won", n.won}};
    j["byRules"] = byRules;
    return j;
}
