// The close-time advert roll and its record.
#include "screens/close_advert.h"

#include "platform/log.h"
#include "platform/random.h"
#include "services/ads_manager.h"
#include "state/gs.h"

namespace CloseAdvert {

std::function<int()> drawPercent;

namespace {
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

std::string Roll(std::string_view screen) {
    int r = drawPercent ? drawPercent() : platform::rng().range(0, 100);
    int dx = GS::Inst ? GS::Inst->dxProb() : 60;
    std::string choice = "none";
    if (dx / 2 >= r) {
        choice = "interstitialOnly";
        if (AdsManager::Inst) AdsManager::Inst->showInterstitialOnlyAd();
    } else if (dx >= r) {
        choice = "interstitial";
        if (AdsManager::Inst) AdsManager::Inst->showInterstitialAd();
    }
    platform::logInfo("{}: advert roll {} (dxProb {}) -> {}", screen, r, dx, choice);
    record(screen, choice);
    return choice;
}

void Banner(std::string_view screen, bool visible) {
    if (AdsManager::Inst) AdsManager::Inst->NETA_BannerVisibility(visible, false);
    record(screen, visible ? "banner" : "bannerHidden");
}

const std::vector<std::string>& History() { return history(); }
void ClearHistory() { history().clear(); }

}  // namespace CloseAdvert
