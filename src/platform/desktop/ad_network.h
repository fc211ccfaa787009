// The desktop's advertising networks: a simulated network with the shape of a phone advertising
// SDK. It initialises asynchronously, loads adverts after a configurable latency with a
// configurable fill rate and failure rate, checks unit ids by their form, and shows adverts as
// overlays drawn by the app (ad_views.h). Every timer runs on the engine's real-time clock, so a
// time scale of 0 does not freeze an advert and headless runs step it virtually. Events are
// delivered on the main thread from the engine's scheduler. Draws come from the network's own
// seeded generator, never from the shared one, so adverts do not disturb seeded games.
//
// Two SDK faces sit on the same core:
//   SimAdNetwork      unit-id based (app-open, banner, interstitial, rewarded), adverts are
//                     objects with their own event handlers;
//   PlacementAdNetwork placement based (interstitial, rewarded), one listener per call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/life.h"

namespace platform {

class Engine;
class Object;

enum class AdFormat { AppOpen, Banner, Interstitial, Rewarded };
const char* adFormatName(AdFormat f);

// Where a banner sits on the canvas.
enum class BannerAnchor { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// In which order a finished rewarded video reports "reward earned" and "closed" when the user
// closes it: both in the same frame either way round, or the reward one frame after the close.
enum class RewardEventOrder { RewardFirst, CloseFirst, RewardNextFrame };

// How a simulated network behaves (config/ads.json "network" blocks; docs/ads.md).
struct AdSimSettings {
    double initSeconds = 0.6;
    bool initFails = false;  // initialisation reports back without a status
    double loadMinSeconds = 1.0, loadMaxSeconds = 3.0;
    int fillRate = 95;         // percent of answered requests that carry an advert
    int failureRate = 2;       // percent of requests that fail with a network error
    int showFailureRate = 0;   // percent of shows that fail
    double interstitialCloseAfter = 5;  // seconds before an interstitial can be closed
    double appOpenCloseAfter = 2;
    double rewardedSeconds = 15;        // length of a rewarded video
    RewardEventOrder rewardEvent = RewardEventOrder::RewardFirst;
    uint64_t seed = 0;  // 0: derived from the shared generator's seed and the network's name
    std::vector<std::string> adapters{"house"};  // mediation adapters reported when initialised

    // Reads the members present in `j` over `defaults` (ConfigReader; `source` names the block in
    // the log); wrong types keep the default, logged.
    static AdSimSettings fromJson(const Json& j, AdSimSettings defaults, const std::string& source);
    static AdSimSettings fromJson(const Json& j, const std::string& source = "ads.json network") {
        return fromJson(j, AdSimSettings(), source);
    }
};

// What the network keeps count of, for the driver's `state`.
struct AdCounters {
    std::map<std::string, int> requested, loaded, failed, shown, closed, rewarded;
    Json toJson() const;
};

class AdCore;

// One loaded advert of SimAdNetwork. Belongs to whoever loaded it; destroy() (or dropping the
// last reference) withdraws it. Handlers run on the main thread.
class SimAd : public std::enable_shared_from_this<SimAd> {
public:
    AdFormat format() const { return format_; }
    const std::string& unitId() const { return unitId_; }
    bool canShowAd() const;  // loaded, not shown yet, not destroyed
    // Full-screen formats: puts the advert on screen. onReward runs when a rewarded video has
    // been watched to the end (type, amount), in the order the network is set to report it.
    void show(std::function<void(const std::string& type, int amount)> onReward = {});
    // Banners: puts the strip at its anchor (or takes it away); nothing while not loaded.
    void setBannerVisible(bool visible);
    bool bannerVisible() const;
    void destroy();
    ~SimAd();

    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
    std::function<void(const std::string& message)> onAdFullScreenContentFailed;
    std::function<void()> onBannerAdLoaded;
    std::function<void(const std::string& message)> onBannerAdLoadFailed;

private:
    friend class AdCore;
    friend class SimAdNetwork;
    std::weak_ptr<AdCore> core_;
    AdFormat format_ = AdFormat::Interstitial;
    std::string unitId_;
    BannerAnchor anchor_ = BannerAnchor::Top;
    bool loaded_ = false, shown_ = false, destroyed_ = false, testAd_ = false;
    int creative_ = 0;
    bool bannerWanted_ = true;  // shown once loaded unless hidden meanwhile
    Ref<Object> bannerView_;
};

struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
};

// Unit-id based network face (the first network of the app).
class SimAdNetwork {
public:
    // Unit ids look like "<prefix><16 digits>/<10 digits>".
    static constexpr const char* kUnitIdPrefix = "neta-app-pub-";
    static bool isValidUnitId(const std::string& id);
    // The network's published test units: always filled, never paid.
    static std::string testUnitId(AdFormat f);
    static constexpr const char* kSampleKeyword = "neta-sample";

    SimAdNetwork(Engine& engine, AdSimSettings settings, std::string name = "NetworkA");
    ~SimAdNetwork();

    struct AdapterStatus {
        std::string name, state, description;
    };
    // Reports back once, after the configured time; `status` is empty when initialisation failed.
    void initialize(std::function<void(std::optional<std::vector<AdapterStatus>> status)> done);
    bool initialized() const;
    void setTestDeviceIds(std::vector<std::string> ids);
    void setPauseAppDuringFullScreen(bool on);  // kept for the phone's sake; the desktop never pauses
    void setRaiseEventsOnMainThread(bool on);   // the desktop delivers there in any case

    // Loads a full-screen unit; the callback gets the advert or an error text.
    void load(AdFormat format, const std::string& unitId, const AdRequest& request,
              std::function<void(std::shared_ptr<SimAd> ad, const std::string& error)> done);
    // A banner of the standard size at the anchor; loads at once, reporting through the
    // advert's banner handlers; shown as soon as it has loaded unless hidden meanwhile.
    std::shared_ptr<SimAd> createBanner(const std::string& unitId, BannerAnchor anchor, const AdRequest& request);

    const AdCounters& counters() const;
    Json stateJson() const;

private:
    std::shared_ptr<AdCore> core_;
};

// Placement based network face (the second network of the app).
class PlacementAdNetwork {
public:
    // Placement ids are short names: 1 to 40 letters, digits, '_' or '-'. Game ids are 5 to 10
    // digits.
    static bool isValidPlacementId(const std::string& id);
    static bool isValidGameId(const std::string& id);
    enum class CompletionState { Completed, Skipped, Unknown };

    PlacementAdNetwork(Engine& engine, AdSimSettings settings, std::string name = "NetworkB");
    ~PlacementAdNetwork();

    // The placements set up for this game in the network's dashboard.
    void definePlacement(const std::string& placementId, AdFormat format);
    void setMetaData(const std::string& category, const std::string& key, const std::string& value);
    std::string metaData(const std::string& category, const std::string& key) const;
    void initialize(const std::string& gameId, bool testMode, std::function<void()> onComplete,
                    std::function<void(const std::string& error, const std::string& message)> onFailed);
    bool initialized() const;
    void load(const std::string& placementId, std::function<void(const std::string& placementId)> onLoaded,
              std::function<void(const std::string& placementId, const std::string& error, const std::string& message)> onFailed);
    void show(const std::string& placementId,
              std::function<void(const std::string& placementId, CompletionState state)> onComplete,
              std::function<void(const std::string& placementId, const std::string& error, const std::string& message)> onFailed);

    const AdCounters& counters() const;
    Json stateJson() const;

private:
    std::shared_ptr<AdCore> core_;
    bool testMode_ = false;
    std::map<std::string, std::map<std::string, std::string>> meta_;
    std::map<std::string, AdFormat> placements_;
    // The advert loaded for each placement (taken when shown).
    std::map<std::string, std::shared_ptr<SimAd>> ready_;
};

}  // namespace platform
