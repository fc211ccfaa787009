// A bare engine with the advert services as the app creates them, on seeded simulated networks
// that always answer after exactly one second, for the mediation tests.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/ad_views.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/widgets.h"
#include "services/ad_network_a_manager.h"
#include "services/ad_network_b_manager.h"
#include "services/ads_manager.h"
#include "services/gdpr_script.h"

namespace ads_test {

using platform::Json;

// Equal minimum and maximum load times fix each load at one second whatever the random draw, and
// the constant seed makes runs repeat. Only fill varies: a test lowers it from 100 to get requests
// that find no advert.
inline Json network(int fill = 100) {
    return {{"initSeconds", 0.5},  {"loadMinSeconds", 1.0},       {"loadMaxSeconds", 1.0}, {"fillRate", fill},
            {"failureRate", 0},    {"interstitialCloseAfter", 5}, {"rewardedSeconds", 15}, {"appOpenCloseAfter", 2},
            {"seed", 11}};
}

// config/ads.json as shipped, reduced to what the tests vary.
inline Json baseConfig() {
    // The five ids below share this prefix and differ in the last digit, so each placement can be
    // told apart.
    const std::string u = "neta-app-pub-7302518846190375/";
    // A new value is built on each call, so a test can change its copy before handing it to Rig
    // without affecting other tests.
    return {{"adsTestMode", false},
            {"adsHideMode", false},
            {"interstitialPriority", 0},
            {"rewardPriority", 0},
            {"networkA",
             {{"AN_openAppid", u + "1000000001"},
              {"AN_bannerid", u + "1000000002"},
              {"AN_interstialid", u + "1000000003"},
              {"AN_interstialOnlyid", u + "1000000004"},
              {"AN_rewadid", u + "1000000005"},
              {"network", network()}}},
            {"networkB", {{"_androidGameId", "5012347"}, {"network", network()}}},
            {"consent", {{"region", "other"}, {"updateSeconds", 0.1}, {"loadSeconds", 0.1}}}};
}

// The engine's object tree owns all that the raw pointers refer to. They stay usable only while
// this Rig lives and must not be deleted.
struct Rig {
    platform::Engine engine;
    AdsManager* ads = nullptr;
    AdNetworkAManager* a = nullptr;
    AdNetworkBManager* b = nullptr;
    GDPRScript* gdpr = nullptr;
    platform::Object* cover = nullptr;

    // cfg must hold networkA, networkB and consent: it is const, so looking up a missing key
    // cannot add it. No frame is stepped here, so the links between managers are set before the
    // first engine.step.
    explicit Rig(const Json& cfg = baseConfig()) {
        platform::Object& root = engine.persistentRoot();
        ads = &root.createChild("AdsManager").addComponent<AdsManager>();
        ads->configure(cfg);
        platform::Object& aObj = root.createChild("AdNetworkAManager");
        a = &aObj.addComponent<AdNetworkAManager>(cfg["networkA"]);
        cover = &aObj.createChild("OpenAdCover");
        cover->setActive(false);
        a->openAdDummy = cover;
        b = &root.createChild("AdNetworkBManager").addComponent<AdNetworkBManager>(cfg["networkB"]);
        ads->_neta_manager = a;
        ads->_netb_manager = b;
        gdpr = &root.createChild("GDPRScript").addComponent<GDPRScript>(platform::ConsentSettings::fromJson(cfg["consent"]));
    }

    // Adding 0.5 rounds to the nearest frame at 60 a second: 0.1 gives 6.5, cut to 6 frames. Plain
    // truncation could lose a frame when the product falls just under a whole number.
    void run(double seconds) {
        int n = int(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) engine.step(platform::kFrameSeconds);
    }
    std::vector<platform::AdvertView*> adverts() {
        std::vector<platform::AdvertView*> v;
        // Only direct children of the overlay are searched. A destroyed child can still be in the
        // list, so it is skipped.
        for (auto& ch : engine.overlayRoot().children())
            if (!ch->destroyed())
                if (auto* view = ch->getComponent<platform::AdvertView>()) v.push_back(view);
        return v;
    }
    platform::AdvertView* advert() {
        auto v = adverts();
        return v.empty() ? nullptr : v.back();
    }
    // Clicks the open advert's close button through the input path, as the user does, in one
    // frame: the network's events and the late-frame hand-over all happen in that frame.
    void closeAdvert() {
        // With no advert open the click is left out but the frame still runs, so a call takes one
        // frame either way.
        if (auto* v = advert()) {
            platform::Vec2 at = v->closeButton->object().screenRect().centre();
            engine.input().pointerMove(at);
            engine.input().pointerDown(at);
            engine.input().pointerUp(at);
        }
        engine.step(platform::kFrameSeconds);
    }
    // A format that was never shown has no entry and counts as 0.
    int shown(const platform::AdCounters& c, const std::string& format) const {
        auto it = c.shown.find(format);
        return it == c.shown.end() ? 0 : it->second;
    }
    int requested(const platform::AdCounters& c, const std::string& format) const {
        auto it = c.requested.find(format);
        return it == c.requested.end() ? 0 : it->second;
    }
};

// Looks for a substring in the last 400 lines only. The log does not belong to a Rig, so a line
// from an earlier test can match unless the log was cleared.
inline bool logged(const std::string& text) {
    for (auto& l : platform::recentLogLines(400))
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace ads_test
