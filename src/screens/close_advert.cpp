// The close-time advert roll and its record.
#include "screens/close_advert.h"

#include "platform/core/log.h"
#include "services/ads_manager.h"
#include "state/gs.h"

namespace CloseAdvert {

namespace {
// Compares a drawn number with the dxProb setting and asks AdsManager for the advert that the
// comparison picks. Roll adds a log line and an entry in a shared list of at most 20 steps, where
// Banner puts its entries too. Draw leaves that list alone, so a caller that uses it directly has
// to keep its own record.
std::vector<std::string>& history() {
    static std::vector<std::string> h;
    return h;
}
void record(std::string_view screen, std::string_view step) {
    auto& h = history();
    h.push_back(std::string(screen) + ":" + std::string(step));
    if (h.size() > 20) h.erase(h.begin());
}
}  // namespace

Outcome Draw(Draws& draws) {
    Outcome o{draws.percent(), GS::Inst ? GS::Inst->dxProb() : 60, "none"};
    // Tested first because it is the narrower range: with dxProb 60, r from 0 to 30 lands here, 31
    // to 60 in the next branch and 61 to 99 in neither.
    if (o.dxProb / 2 >= o.r) {
        o.choice = "interstitialOnly";
        if (AdsManager::Inst) AdsManager::Inst->showInterstitialOnlyAd();
    } else if (o.dxProb >= o.r) {
        o.choice = "interstitial";
        if (AdsManager::Inst) AdsManager::Inst->showInterstitialAd();
    }
    return o;
}

std::string Roll(Draws& draws, std::string_view screen) {
    Outcome o = Draw(draws);
    platform::logInfo("{}: advert roll {} (dxProb {}) -> {}", screen, o.r, o.dxProb, o.choice);
    record(screen, o.choice);
    return o.choice;
}

void Banner(std::string_view screen, bool visible) {
    if (AdsManager::Inst) AdsManager::Inst->NETA_BannerVisibility(visible, false);
    record(screen, visible ? "banner" : "bannerHidden");
}

const std::vector<std::string>& History() { return history(); }
void ClearHistory() { history().clear(); }

}  // namespace CloseAdvert
