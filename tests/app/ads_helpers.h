// Helpers for app tests that meet the simulated advertising networks.
#pragma once

#include <vector>

#include "app/app.h"
#include "platform/core/engine.h"
#include "platform/desktop/ad_views.h"
#include "services/ad_network_a_manager.h"
#include "services/ad_network_b_manager.h"
#include "services/ads_manager.h"

namespace mirel::testing {

// Both networks drop their loaded rewarded video, so "no video is ready" holds until a reload.
inline void emptyRewardedSlots() {
    if (AdNetworkAManager::Inst) AdNetworkAManager::Inst->_rewardedAd.reset();
    if (AdNetworkBManager::Inst) AdNetworkBManager::Inst->is_reward_ready = false;
}

// Advances until a rewarded video can be shown (false after `seconds`).
inline bool waitForRewardedVideo(App& app, double seconds = 20) {
    for (double t = 0; t < seconds; t += 0.25) {
        if (AdsManager::Inst && AdsManager::Inst->isRewardAdAvailable()) return true;
        app.advance(0.25);
    }
    return false;
}

// The full-screen adverts on screen now.
inline std::vector<platform::AdvertView*> openAdverts(App& app) {
    std::vector<platform::AdvertView*> views;
    app.engine().overlayRoot().getComponentsInChildren(views);
    return views;
}

// Watches the open advert for `seconds` and closes it (the close button's own path).
inline bool watchAndClose(App& app, double seconds) {
    auto views = openAdverts(app);
    if (views.empty()) return false;
    app.advance(seconds);
    views = openAdverts(app);
    if (views.empty() || !views.front()->closable()) return false;
    views.front()->close();
    app.advance(0.1);  // the reward is handed over in the late-frame step after the close
    return true;
}

}  // namespace mirel::testing
