// The lobby's draws, record and closing advert roll.
#include "lobby/lobby_rewards.h"

#include "platform/log.h"
#include "platform/random.h"
#include "services/ads_manager.h"
#include "state/gs.h"

namespace lobby {

std::function<int()> drawPercent;
std::function<int(int)> drawPosition;

int percent() {
    return drawPercent ? drawPercent() : platform::rng().range(0, 100);
}

int position(int count) {
    if (count <= 0) return 0;
    int p = drawPosition ? drawPosition(count) : platform::rng().range(0, count);
    return p < 0 || p >= count ? 0 : p;
}

std::vector<LobbyEvent>& lobbyEvents() {
    static std::vector<LobbyEvent> events;
    return events;
}

platform::Json lobbyEventsJson() {
    platform::Json a = platform::Json::array();
    for (const LobbyEvent& e : lobbyEvents()) {
        if (e.kind == "reward")
            a.push_back({{"kind", e.kind}, {"source", e.source}, {"amount", e.amount}});
        else
            a.push_back({{"kind", e.kind}, {"source", e.source}, {"r", e.r}, {"choice", e.choice}});
    }
    return a;
}

std::string RollClosingAdvert(const std::string& source) {
    int r = percent();
    int dx = GS::Inst ? GS::Inst->dxProb() : 60;
    std::string choice = "none";
    AdsManager* ads = AdsManager::Inst;
    if (dx / 2 >= r) {
        choice = "interstitialOnly";
        if (ads) ads->showInterstitialOnlyAd();
    } else if (dx >= r) {
        choice = "interstitial";
        if (ads) ads->showInterstitialAd();
    }
    platform::logInfo("{}: closing advert roll {} (dxProb {}) -> {}", source, r, dx, choice);
    lobbyEvents().push_back({"advert", source, 0, r, choice});
    return choice;
}

}  // namespace lobby
