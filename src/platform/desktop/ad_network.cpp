// The simulated advertising networks. AdCore holds what both SDK faces share: the settings, the
// generator, the timers (engine scheduler, real time, guarded by a weak reference so a timer
// that outlives its network does nothing) and the counters.
#include "platform/desktop/ad_network.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/core/config_reader.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/desktop/ad_views.h"
#include "platform/desktop/platform_info.h"

namespace platform {

// The returned names are also the keys of the AdCounters maps, so changing one changes the
// counters written by toJson().
const char* adFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::AppOpen: return "appOpen";
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
    }
    // Reached only for a value outside the enumerators, since every enumerator returns above.
    return "unknown";
}

namespace {

// Mixes each byte in with an exclusive or and then multiplies, so the order of the characters
// matters; the unsigned product wraps modulo 2^64 by definition. The result feeds the seed of
// networks that have none configured, so changing this changes their whole run of draws.
uint64_t hashName(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The length test comes first so that every index read below exists. The cast to unsigned char
// matters because std::isdigit is undefined for negative values other than EOF.
bool allDigits(const std::string& s, size_t from, size_t n) {
    if (s.size() < from + n) return false;
    for (size_t i = from; i < from + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

// `d` is both the set of defaults and the result: each read replaces a field in place, and the
// limits are applied at the end, so they cover inherited defaults as well.
AdSimSettings AdSimSettings::fromJson(const Json& j, AdSimSettings d, const std::string& source) {
    ConfigReader r(j, source);
    // The seconds are read with an open range; the load times are brought into range below
    // instead. A negative initSeconds needs no clamp because AdCore::after treats it like zero.
    constexpr double kAny = std::numeric_limits<double>::max();
    // Reads through 64 bits with the limits of int, so the narrowing cast cannot lose anything.
    auto whole = [&r](const char* key, int& out) {
        int64_t v = out;
        if (r.integer(key, v, INT32_MIN, INT32_MAX)) out = int(v);
    };
    r.number("initSeconds", d.initSeconds, -kAny, kAny);
    r.boolean("initFails", d.initFails);
    r.number("loadMinSeconds", d.loadMinSeconds, -kAny, kAny);
    r.number("loadMaxSeconds", d.loadMaxSeconds, -kAny, kAny);
    whole("fillRate", d.fillRate);
    whole("failureRate", d.failureRate);
    whole("showFailureRate", d.showFailureRate);
    r.number("interstitialCloseAfter", d.interstitialCloseAfter, -kAny, kAny);
    r.number("appOpenCloseAfter", d.appOpenCloseAfter, -kAny, kAny);
    r.number("rewardedSeconds", d.rewardedSeconds, -kAny, kAny);
    // Read as signed with a lower bound of 0, so that a negative number is not converted into a
    // huge unsigned seed.
    int64_t seed = int64_t(d.seed);
    if (r.integer("seed", seed, 0)) d.seed = uint64_t(seed);
    // An unknown word is refused in the log and leaves the value that was passed in with `d`.
    if (std::string v; r.text("rewardEvent", v)) {
        if (v == "rewardFirst")
            d.rewardEvent = RewardEventOrder::RewardFirst;
        else if (v == "closeFirst")
            d.rewardEvent = RewardEventOrder::CloseFirst;
        else if (v == "rewardNextFrame")
            d.rewardEvent = RewardEventOrder::RewardNextFrame;
        else
            r.refuse("rewardEvent", "rewardFirst, closeFirst or rewardNextFrame", "the default");
    }
    r.texts("adapters", d.adapters);
    // The minimum is settled before the maximum is compared with it. A range of 4 to 3 becomes 4
    // to 4, a fixed latency, and -1 to -2 becomes 0 to 0.
    d.loadMinSeconds = std::max(0.0, d.loadMinSeconds);
    d.loadMaxSeconds = std::max(d.loadMinSeconds, d.loadMaxSeconds);
    d.fillRate = std::clamp(d.fillRate, 0, 100);
    d.failureRate = std::clamp(d.failureRate, 0, 100);
    d.showFailureRate = std::clamp(d.showFailureRate, 0, 100);
    return d;
}

Json AdCounters::toJson() const {
    // A format appears only once it has been counted, because the maps gain a key at the first
    // increment; a missing key means zero.
    auto m = [](const std::map<std::string, int>& x) {
        Json o = Json::object();
        for (auto& [k, v] : x) o[k] = v;
        return o;
    };
    return {{"requested", m(requested)}, {"loaded", m(loaded)}, {"failed", m(failed)},
            {"shown", m(shown)},         {"closed", m(closed)}, {"rewarded", m(rewarded)}};
}

// ---- the shared core

class AdCore : public std::enable_shared_from_this<AdCore> {
public:
    AdCore(Engine& e, AdSimSettings s, std::string name) : engine(e), settings(std::move(s)), name(std::move(name)) {
        // `this->name` is needed here: the plain name is the constructor's parameter, already
        // moved from. Mixing the name into the seed gives networks with different names different
        // draws under the same shared seed.
        uint64_t seed = settings.seed ? settings.seed : (rng().seedValue() ^ hashName(this->name));
        gen.seed(seed);
    }

    // Runs fn after `seconds` of real time, unless the network is gone by then.
    void after(double seconds, std::function<void()> fn) {
        // Needs a core owned by a shared_ptr, which both faces provide through make_shared. The
        // reference is weak so that a queued timer does not prolong the core's life.
        std::weak_ptr<AdCore> self = weak_from_this();
        auto guarded = [self, fn = std::move(fn)] {
            if (self.lock()) fn();
        };
        // A zero or negative delay still goes through the scheduler rather than calling fn here,
        // so callers do not get their callback from inside their own call.
        if (seconds <= 0)
            engine.scheduler().nextFrame(std::move(guarded));
        else
            engine.scheduler().at(TimeBase::Real, engine.clock().realtime() + seconds, std::move(guarded));
    }
    // Gives 0 to 99, so `percent() < rate` holds for exactly `rate` of the hundred values: never
    // at 0, always at 100.
    int percent() { return int(gen() % 100); }
    double latency() {
        // The top 53 bits fill a double's precision exactly and are scaled to the range from 0 up
        // to but not including 1. With limits of 1 and 3 seconds, u = 0.5 gives 2 seconds.
        double u = double(gen() >> 11) * 0x1.0p-53;
        return settings.loadMinSeconds + (settings.loadMaxSeconds - settings.loadMinSeconds) * u;
    }

    // Answers a load after the latency: an advert, or the reason there is none.
    void request(AdFormat f, const std::string& unitId, bool testUnit, bool idValid,
                 std::function<void(std::shared_ptr<SimAd>, const std::string&)> done) {
        // Every call is counted as requested, even with a bad id. Failures are counted when
        // decided but loads only on delivery, so in between, requested exceeds loaded plus failed
        // by the loads still under way.
        const std::string fmt = adFormatName(f);
        ++counters.requested[fmt];
        auto fail = [this, fmt, done](double delay, std::string why) {
            ++counters.failed[fmt];
            after(delay, [done, why] { done(nullptr, why); });
        };
        // These two refusals come before the first draw, so they leave the generator's sequence
        // untouched and report without the simulated latency.
        if (!idValid) return fail(0, "Invalid unit id '" + unitId + "'");
        if (!initialized) return fail(0, "The network is not initialised");
        // Drawn before the connection is checked, so being offline also takes a realistic time to
        // report and uses up one draw.
        double wait = latency();
        if (!isNetworkReachable()) return fail(wait, "Network error: no connection");
        // The draws are made now, so that the outcome does not depend on what else happens first.
        int failDraw = percent(), fillDraw = percent(), creative = int(gen() % uint64_t(adCreativeCount()));
        // With a failureRate of 2, draws 0 and 1 time out. Test units are not exempt from this
        // check, only from the fill check below.
        if (failDraw < settings.failureRate) return fail(wait, "Network error: the request timed out");
        // With a fillRate of 95, draws 95 to 99 get no advert. PlacementAdNetwork::load recognises
        // this case by the leading words "No fill", so keep them if the text changes.
        if (!testUnit && fillDraw >= settings.fillRate) return fail(wait, "No fill: no advert to show for this request");
        auto ad = std::make_shared<SimAd>();
        // Weak, so that holding an advert does not keep its network alive; canShowAd() turns false
        // once the core is gone.
        ad->core_ = weak_from_this();
        ad->format_ = f;
        ad->unitId_ = unitId;
        // Fixed when the request is made: changing the test devices later does not relabel an
        // advert already requested.
        ad->testAd_ = testUnit || testMode;
        ad->creative_ = creative;
        // Until delivery this closure holds the only reference to the advert. loaded_ is set
        // before `done` runs, so the callback may show the advert at once.
        after(wait, [this, fmt, ad, done] {
            if (ad->destroyed_) return;
            ad->loaded_ = true;
            ++counters.loaded[fmt];
            done(ad, "");
        });
    }

    // Puts a full-screen advert on screen, or reports why it cannot be.
    void show(const std::shared_ptr<SimAd>& ad, std::function<void(const std::string&, int)> onReward) {
        const std::string fmt = adFormatName(ad->format_);
        // Holding `ad` keeps it alive until the message is delivered. The handler is looked up at
        // that time, so one assigned just after show() returns is still called.
        auto failed = [this, ad](std::string why) {
            after(0, [ad, why] {
                if (ad->onAdFullScreenContentFailed) ad->onAdFullScreenContentFailed(why);
            });
        };
        // This refusal changes nothing on the advert, so one that was merely not loaded yet can
        // still be shown later.
        if (!ad->canShowAd()) return failed(ad->shown_ ? "The advert was already shown" : "The advert is not ready");
        // A failed presentation uses the advert up, so it cannot be tried again, but it does not
        // add to the shown count.
        if (percent() < settings.showFailureRate) {
            ad->shown_ = true;
            return failed("The advert could not be presented");
        }
        ad->shown_ = true;
        ++counters.shown[fmt];
        AdViewParams params;
        params.network = name;
        params.format = ad->format_;
        params.testAd = ad->testAd_;
        params.creative = ad->creative_;
        // A rewarded video gets the interstitial's time here too, but the view ignores closeAfter
        // for that format and goes by videoSeconds.
        params.closeAfter = ad->format_ == AdFormat::AppOpen ? settings.appOpenCloseAfter : settings.interstitialCloseAfter;
        params.videoSeconds = ad->format_ == AdFormat::Rewarded ? settings.rewardedSeconds : 0;
        std::weak_ptr<AdCore> self = weak_from_this();
        // The view keeps the advert alive while it is on screen, as an SDK keeps presenting it.
        params.onClosed = [self, ad, fmt, onReward](bool watched) {
            // The view can outlive the network; in that case its close is neither counted nor
            // reported.
            auto core = self.lock();
            if (!core) return;
            // Counted before any handler runs, so a handler that reads the counters already sees
            // this close.
            ++core->counters.closed[fmt];
            bool pays = watched && ad->format_ == AdFormat::Rewarded;
            if (pays) ++core->counters.rewarded[fmt];
            auto reward = [onReward] {
                if (onReward) onReward("keys", 1);
            };
            auto closed = [ad] {
                if (ad->onAdFullScreenContentClosed) ad->onAdFullScreenContentClosed();
            };
            // Adverts of other formats, and videos closed before their end, report only the close.
            if (!pays) return closed();
            // The first two orders report both events within this call. The last sends the reward
            // through after(), so it is dropped if the network goes away before the next frame.
            switch (core->settings.rewardEvent) {
                case RewardEventOrder::RewardFirst: reward(); closed(); break;
                case RewardEventOrder::CloseFirst: closed(); reward(); break;
                case RewardEventOrder::RewardNextFrame: closed(); core->after(0, reward); break;
            }
        };
        showFullScreenAdvert(engine, std::move(params));
        logInfo("ads: {} shows a{} {} advert", name, ad->testAd_ ? " test" : "n", fmt);
        // Runs inside show(), unlike the failure report, so this handler has to be set before
        // show() is called.
        if (ad->onAdFullScreenContentOpened) ad->onAdFullScreenContentOpened();
    }

    // Held by reference: the engine must outlive the core.
    Engine& engine;
    AdSimSettings settings;
    std::string name;
    // All draws share this one stream, so with a fixed seed, adding, removing or reordering a draw
    // changes the outcomes after it.
    std::mt19937_64 gen;
    // initStarted is set by the first initialize() and not cleared, so a failed start is final;
    // initialized turns true only when the start succeeds.
    bool initialized = false, initStarted = false, testMode = false;
    std::vector<std::string> testDevices;
    AdCounters counters;
    std::vector<std::weak_ptr<SimAd>> banners;
};

// ---- adverts

bool SimAd::canShowAd() const { return loaded_ && !shown_ && !destroyed_ && !core_.expired(); }

// A banner, a destroyed advert or a vanished network ends here silently, without the failure
// handler. Other refusals are reported by AdCore::show.
void SimAd::show(std::function<void(const std::string&, int)> onReward) {
    auto core = core_.lock();
    if (!core || format_ == AdFormat::Banner || destroyed_) return;
    core->show(shared_from_this(), std::move(onReward));
}

void SimAd::setBannerVisible(bool visible) {
    if (format_ != AdFormat::Banner || destroyed_) return;
    // The wish is recorded even while nothing is loaded; createBanner's load callback reads it to
    // decide whether to show the strip.
    bannerWanted_ = visible;
    auto core = core_.lock();
    if (!core) return;
    // Testing bannerView_ makes repeated calls harmless: a second one neither adds another strip
    // nor counts again. Hiding and showing again does count as a new showing.
    if (visible && loaded_ && !bannerView_) {
        bannerView_ = &showBannerView(core->engine, anchor_, creative_, testAd_);
        ++core->counters.shown[adFormatName(format_)];
    } else if (!visible && bannerView_) {
        // The qualification is required, because the member destroy() hides the free function of
        // the same name.
        platform::destroy(bannerView_.get());
        bannerView_.reset();
    }
}

bool SimAd::bannerVisible() const { return bool(bannerView_); }

// May be called repeatedly. It takes down a banner's strip but not a full-screen view already
// open, which holds its own reference to the advert.
void SimAd::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (bannerView_) platform::destroy(bannerView_.get());
    bannerView_.reset();
}

SimAd::~SimAd() {
    // Covers a banner dropped without destroy(); after destroy() the reference is already empty.
    if (bannerView_) platform::destroy(bannerView_.get());
}

// ---- the unit-id based face

bool SimAdNetwork::isValidUnitId(const std::string& id) {
    const std::string prefix = kUnitIdPrefix;
    // rfind limited to position 0 is a plain "starts with" test.
    if (id.rfind(prefix, 0) != 0) return false;
    size_t p = prefix.size();
    // The prefix has 13 characters, so a valid id has 40: digits at 13 to 28, the slash at 29,
    // digits at 30 to 39. Testing the total length first keeps the index of the slash in range.
    return id.size() == p + 16 + 1 + 10 && allDigits(id, p, 16) && id[p + 16] == '/' && allDigits(id, p + 17, 10);
}

std::string SimAdNetwork::testUnitId(AdFormat f) {
    switch (f) {
        case AdFormat::AppOpen: return std::string(kUnitIdPrefix) + "0000000000000000/0000000001";
        case AdFormat::Banner: return std::string(kUnitIdPrefix) + "0000000000000000/0000000002";
        case AdFormat::Interstitial: return std::string(kUnitIdPrefix) + "0000000000000000/0000000003";
        case AdFormat::Rewarded: return std::string(kUnitIdPrefix) + "0000000000000000/0000000004";
    }
    return {};
}

SimAdNetwork::SimAdNetwork(Engine& engine, AdSimSettings settings, std::string name)
    : core_(std::make_shared<AdCore>(engine, std::move(settings), std::move(name))) {}

// Releases the lasting strong reference to the core, after which its pending timers and the close
// of an open advert do nothing.
SimAdNetwork::~SimAdNetwork() = default;

void SimAdNetwork::initialize(std::function<void(std::optional<std::vector<AdapterStatus>>)> done) {
    // A repeated call is dropped whole: its callback does not run, even if the first start failed.
    if (core_->initStarted) return;
    core_->initStarted = true;
    // A plain pointer is enough because after() runs the closure only while the core exists; a
    // shared_ptr here would keep the network alive until the timer fired.
    AdCore* c = core_.get();
    c->after(c->settings.initSeconds, [c, done] {
        if (c->settings.initFails) {
            if (done) done(std::nullopt);
            return;
        }
        // Set before the report, so that `done` can start loading straight away.
        c->initialized = true;
        std::vector<AdapterStatus> status;
        for (auto& a : c->settings.adapters) status.push_back({a, "Ready", "initialised"});
        if (done) done(status);
    });
}

bool SimAdNetwork::initialized() const { return core_->initialized; }

void SimAdNetwork::setTestDeviceIds(std::vector<std::string> ids) {
    // Replaces the earlier list, so leaving this machine's id out of a later call switches test
    // mode off again.
    core_->testDevices = std::move(ids);
    // A registered simulator marker makes this machine a test device: its adverts are test adverts.
    core_->testMode = std::find(core_->testDevices.begin(), core_->testDevices.end(), deviceId()) != core_->testDevices.end();
}

void SimAdNetwork::setPauseAppDuringFullScreen(bool) {}
void SimAdNetwork::setRaiseEventsOnMainThread(bool) {}

void SimAdNetwork::load(AdFormat format, const std::string& unitId, const AdRequest& request,
                        std::function<void(std::shared_ptr<SimAd>, const std::string&)> done) {
    bool test = false;
    // The test units of all formats are compared, whatever `format` is; the format asked for
    // decides what gets loaded.
    for (auto f : {AdFormat::AppOpen, AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
        if (unitId == testUnitId(f)) test = true;
    (void)request;
    // A malformed id is passed on rather than refused here, so it is counted and reported later
    // like other failures.
    core_->request(format, unitId, test, isValidUnitId(unitId), std::move(done));
}

std::shared_ptr<SimAd> SimAdNetwork::createBanner(const std::string& unitId, BannerAnchor anchor, const AdRequest& request) {
    // The caller gets this holder before anything has loaded and can attach its handlers, since
    // the load reports through the scheduler. The advert that request() delivers only lends its
    // test flag and creative.
    auto holder = std::make_shared<SimAd>();
    holder->core_ = core_;
    holder->format_ = AdFormat::Banner;
    holder->unitId_ = unitId;
    holder->anchor_ = anchor;
    // Weak, so that the pending load does not keep a banner alive that its owner has dropped.
    std::weak_ptr<SimAd> weak = holder;
    load(AdFormat::Banner, unitId, request, [weak](std::shared_ptr<SimAd> ad, const std::string& error) {
        auto b = weak.lock();
        if (!b || b->destroyed_) return;
        if (!ad) {
            if (b->onBannerAdLoadFailed) b->onBannerAdLoadFailed(error);
            return;
        }
        b->loaded_ = true;
        b->testAd_ = ad->testAd_;
        b->creative_ = ad->creative_;
        if (b->onBannerAdLoaded) b->onBannerAdLoaded();
        // Checked after the handler, so onBannerAdLoaded can still hide the banner before it
        // appears.
        if (b->bannerWanted_) b->setBannerVisible(true);
    });
    return holder;
}

const AdCounters& SimAdNetwork::counters() const { return core_->counters; }

Json SimAdNetwork::stateJson() const {
    Json c = core_->counters.toJson();
    return {{"initialized", core_->initialized}, {"testDevice", core_->testMode}, {"counters", c}};
}

// ---- the placement based face

bool PlacementAdNetwork::isValidPlacementId(const std::string& id) {
    if (id.empty() || id.size() > 40) return false;
    // Iterating as unsigned char keeps bytes above 127 valid arguments for std::isalnum.
    for (unsigned char ch : id)
        if (!std::isalnum(ch) && ch != '_' && ch != '-') return false;
    return true;
}

bool PlacementAdNetwork::isValidGameId(const std::string& id) {
    return id.size() >= 5 && id.size() <= 10 && allDigits(id, 0, id.size());
}

PlacementAdNetwork::PlacementAdNetwork(Engine& engine, AdSimSettings settings, std::string name)
    : core_(std::make_shared<AdCore>(engine, std::move(settings), std::move(name))) {
    // The reward must be known by the time the close is reported.
    core_->settings.rewardEvent = RewardEventOrder::RewardFirst;
}

PlacementAdNetwork::~PlacementAdNetwork() = default;

void PlacementAdNetwork::definePlacement(const std::string& placementId, AdFormat format) {
    placements_[placementId] = format;
}

void PlacementAdNetwork::setMetaData(const std::string& category, const std::string& key, const std::string& value) {
    meta_[category][key] = value;
}

std::string PlacementAdNetwork::metaData(const std::string& category, const std::string& key) const {
    auto c = meta_.find(category);
    // Looks up with find so that reading inserts nothing; a missing entry and a stored empty value
    // give the same result.
    if (c == meta_.end()) return {};
    auto k = c->second.find(key);
    return k == c->second.end() ? std::string() : k->second;
}

void PlacementAdNetwork::initialize(const std::string& gameId, bool testMode, std::function<void()> onComplete,
                                    std::function<void(const std::string&, const std::string&)> onFailed) {
    if (core_->initStarted) return;
    core_->initStarted = true;
    testMode_ = testMode;
    core_->testMode = testMode;
    AdCore* c = core_.get();
    // Judged now but reported after the start-up delay. A bad game id takes precedence over a
    // configured start failure.
    bool valid = isValidGameId(gameId);
    c->after(c->settings.initSeconds, [c, valid, gameId, onComplete, onFailed] {
        if (!valid) {
            if (onFailed) onFailed("INVALID_ARGUMENT", "Game id '" + gameId + "' is not 5 to 10 digits");
        } else if (c->settings.initFails) {
            if (onFailed) onFailed("INTERNAL_ERROR", "The network could not start");
        } else {
            c->initialized = true;
            if (onComplete) onComplete();
        }
    });
}

bool PlacementAdNetwork::initialized() const { return core_->initialized; }

void PlacementAdNetwork::load(
    const std::string& placementId, std::function<void(const std::string&)> onLoaded,
    std::function<void(const std::string&, const std::string&, const std::string&)> onFailed) {
    auto fmt = placements_.find(placementId);
    // An id must be well formed and also defined beforehand. This refusal does not reach
    // request(), so it does not appear in the counters.
    if (!isValidPlacementId(placementId) || fmt == placements_.end()) {
        core_->after(0, [placementId, onFailed] {
            if (onFailed) onFailed(placementId, "INVALID_ARGUMENT", "No placement named '" + placementId + "'");
        });
        return;
    }
    // Any advert held for this placement is given up as soon as a new load starts; if that load
    // fails, the placement stays empty.
    ready_.erase(placementId);
    std::weak_ptr<AdCore> self = core_;
    core_->request(fmt->second, placementId, testMode_, true,
                   [this, self, placementId, onLoaded, onFailed](std::shared_ptr<SimAd> ad, const std::string& error) {
                       // Checked before anything is read through `this`, since the core goes away
                       // with the network.
                       if (!self.lock()) return;
                       if (!ad) {
                           std::string code = error.rfind("No fill", 0) == 0 ? "NO_FILL" : "INTERNAL_ERROR";
                           if (!core_->initialized) code = "NOT_INITIALIZED";
                           if (onFailed) onFailed(placementId, code, error);
                           return;
                       }
                       // Stored before the report, so that onLoaded can call show() directly.
                       ready_[placementId] = ad;
                       if (onLoaded) onLoaded(placementId);
                   });
}

void PlacementAdNetwork::show(
    const std::string& placementId, std::function<void(const std::string&, CompletionState)> onComplete,
    std::function<void(const std::string&, const std::string&, const std::string&)> onFailed) {
    auto it = ready_.find(placementId);
    if (it == ready_.end() || !it->second->canShowAd()) {
        core_->after(0, [placementId, onFailed] {
            if (onFailed) onFailed(placementId, "NOT_READY", "Placement '" + placementId + "' is not ready");
        });
        return;
    }
    // Copied out before the erase invalidates the iterator. Each loaded advert serves one show, so
    // even a failed presentation needs a new load.
    std::shared_ptr<SimAd> ad = it->second;
    ready_.erase(it);
    // Shared by the reward callback, which sets it, and the close handler, which reads it.
    auto watched = std::make_shared<bool>(false);
    ad->onAdFullScreenContentFailed = [placementId, onFailed](const std::string& why) {
        if (onFailed) onFailed(placementId, "VIDEO_PLAYER_ERROR", why);
    };
    // The handlers capture this flag rather than `ad`; an advert holding itself through its own
    // handler would not be freed.
    bool rewarded = ad->format() == AdFormat::Rewarded;
    ad->onAdFullScreenContentClosed = [rewarded, placementId, onComplete, watched] {
        // This face reports once, on close; a video's reward is part of the completion state.
        auto state = !rewarded || *watched ? CompletionState::Completed : CompletionState::Skipped;
        if (onComplete) onComplete(placementId, state);
    };
    // Relies on the RewardFirst order forced in the constructor: were the close reported first,
    // the flag would still be false and a fully watched video would count as Skipped.
    ad->show([watched](const std::string&, int) { *watched = true; });
}

const AdCounters& PlacementAdNetwork::counters() const { return core_->counters; }

Json PlacementAdNetwork::stateJson() const {
    Json ready = Json::array();
    for (auto& [k, v] : ready_)
        if (v->canShowAd()) ready.push_back(k);
    return {{"initialized", core_->initialized}, {"ready", ready}, {"counters", core_->counters.toJson()}};
}

}  // namespace platform
