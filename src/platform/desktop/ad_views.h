// The adverts as the desktop draws them: full-screen adverts (interstitial, app-open, rewarded
// video) and the banner strip, built from ordinary widgets as direct children of the overlay
// root, so they lie above every screen and dialog and the script driver finds them by path:
// "Advert" (its close button answers to "close") and "AdBanner". The creatives are house
// adverts of a fictional studio's other games. Countdowns run on the real-time clock.
#pragma once

#include <functional>
#include <string>

#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/desktop/ad_network.h"

namespace platform {

class Button;
class TextView;
class ImageView;

struct AdViewParams {
    std::string network;  // shown small in the corner, and in `state`
    AdFormat format = AdFormat::Interstitial;
    bool testAd = false;      // a "Test Ad" label across the top
    int creative = 0;         // which house advert
    double closeAfter = 0;    // seconds before the close button takes clicks
    double videoSeconds = 0;  // rewarded video length (0 for other formats)
    // A rewarded video whose watcher is paid: its countdown promises the reward. One shown to be
    // watched for nothing (the app cleared its receiver) counts down as a plain video instead.
    bool paysReward = true;
    // Runs once when the user closes the advert; watchedToEnd tells a finished video.
    std::function<void(bool watchedToEnd)> onClosed;
};

// Real seconds for which a new full-screen advert takes no click (its close included).
inline constexpr double kAdvertIgnoresClicksSeconds = 0.5;

// Drives one full-screen advert: the countdown, the close button's readiness, the close.
class AdvertView : public Component {
public:
    explicit AdvertView(AdViewParams params) : params_(std::move(params)) {}
    void awake() override;
    void update() override;
    void close();  // as the close button does, once closable
    bool closable() const { return closable_; }
    bool finished() const { return finished_; }  // the video has run to its end
    double remaining() const;                    // seconds of video (or of the close wait) left
    double shownFor() const;                     // real seconds since it appeared
    const AdViewParams& params() const { return params_; }
    void setPaysReward(bool pays);  // for a video already on screen; updates its countdown
    Json stateJson() const;
    std::string_view typeName() const override { return "AdvertView"; }

    TextView* countdown = nullptr;
    Button* closeButton = nullptr;
    ImageView* progress = nullptr;
    Object* clickShield = nullptr;  // over the whole advert while it takes no clicks

    Sequence run();  // started by showFullScreenAdvert

private:
    void refresh();
    AdViewParams params_;
    double shownAt_ = 0;
    bool closable_ = false, finished_ = false, closed_ = false;
};

// Number of house creatives; the networks draw one per advert.
int adCreativeCount();

// A full-screen advert named "Advert" under the engine's overlay root.
AdvertView& showFullScreenAdvert(Engine& engine, AdViewParams params);
// The banner strip ("AdBanner", 320×50 canvas units) at the anchor. On the top-right anchor it
// stays clear of the corner buttons screens put there.
Object& showBannerView(Engine& engine, BannerAnchor anchor, int creative, bool testAd);

// Every full-screen advert on screen, bottom first, for the driver's `state`.
Json openAdvertsJson(Engine& engine);
// The topmost full-screen advert on screen (the last shown), or null.
AdvertView* topFullScreenAdvert(Engine& engine);

}  // namespace platform
