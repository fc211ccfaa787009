// The lobby's draws, record and closing advert roll.
#include "lobby/lobby_rewards.h"

#include "platform/core/log.h"
#include "screens/close_advert.h"

namespace lobby {

// Picks reward table positions and rolls closing adverts for the lobby's pop-ups, keeping rolls
// and rewards in one list that lives for the whole run, which lobbyEventsJson() writes out in the
// order they were added.
int position(Draws& draws, int count) {
    if (count <= 0) return 0;
    int p = draws.position(count);
    return p < 0 || p >= count ? 0 : p;
}

std::vector<LobbyEvent>& lobbyEvents() {
    static std::vector<LobbyEvent> events;
    return events;
}

platform::Json lobbyEventsJson() {
    platform::Json a = platform::Json::array();
    for (const LobbyEvent& e : lobbyEvents()) {
        // Rewards are written with their amount; any other kind is taken as a roll and gets r and
        // choice.
        if (e.kind == "reward")
            a.push_back({{"kind", e.kind}, {"source", e.source}, {"amount", e.amount}});
        else
            a.push_back({{"kind", e.kind}, {"source", e.source}, {"r", e.r}, {"choice", e.choice}});
    }
    return a;
}

std::string RollClosingAdvert(Draws& draws, const std::string& source) {
    CloseAdvert::Outcome o = CloseAdvert::Draw(draws);
    platform::logInfo("{}: closing advert roll {} (dxProb {}) -> {}", source, o.r, o.dxProb,
                      o.choice);
    lobbyEvents().push_back({"advert", source, 0, o.r, o.choice});
    return o.choice;
}

}  // namespace lobby
