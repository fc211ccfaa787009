// Reading the configuration files, config/mirel.json, config/screens.json and config/ads.json
// through the shared lenient reader.
#include "app/app_config.h"

#include "platform/core/config_reader.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/desktop/platform_info.h"

namespace mirel {

using platform::ConfigReader;
using platform::Json;

Json readConfigObject(const std::filesystem::path& p, const char* fallback) {
    // Stands as the logged reason when the text parses but is, say, an array. parseJson gets its
    // address so that a parse that fails can give its own reason.
    std::string why = "not a JSON object";
    if (auto text = platform::readFile(p, kMaxConfigFileBytes)) {
        if (auto j = platform::parseJson(*text, &why, {.maxBytes = kMaxConfigFileBytes});
            j && j->is_object())
            return std::move(*j);
        platform::logError("app: configuration {} refused ({}); {}", p.string(), why, fallback);
    } else {
        platform::logError("app: cannot read configuration {}; {}", p.string(), fallback);
    }
    return Json::object();
}

AppConfigValues readAppConfig(const Json& j) {
    AppConfigValues v;
    ConfigReader r(j, "mirel.json");
    std::string text;
    if (r.text("assets", text)) v.assets = text;
    r.text("roster", v.roster);
    // The 50 is only a starting value for the reader: initialChip is filled when integer() returns
    // true and otherwise stays empty.
    int64_t chip = 50;
    if (r.integer("initialChip", chip)) v.initialChip = chip;
    if (std::string s; r.text("shareText", s)) v.shareText = s;
    if (std::string s; r.text("storeListingUrlBase", s)) v.storeListingUrlBase = s;
    // The nested object gets a reader of its own, named with its path, so that its messages can be
    // told from those about the top level.
    ConfigReader robots(r.object("strongRobot"), "mirel.json strongRobot");
    robots.number("thinkMilliseconds", v.thinkMilliseconds, 0, 900);
    robots.number("simulationWorlds", v.simulationWorlds, 0, 100000);
    return v;
}

std::string readPrivacyPolicyUrl(const Json& j) {
    // The default goes in first and text() is handed the same string, so there is no separate
    // branch for a missing key.
    std::string url = std::string(platform::kDefaultServerBase) + "home/privacy";
    ConfigReader(j, "screens.json").text("privacyPolicyUrl", url);
    return url;
}

AdsConfigValues readAdsConfig(const Json& j, bool headless) {
    AdsConfigValues v;
    // Anything but an object becomes an empty one, so the lookups and the merge below always work
    // on an object.
    v.manager = j.is_object() ? j : Json::object();
    if (headless && v.manager.contains("headless")) {
        ConfigReader top(v.manager, "ads.json");
        // A copy: merging a member of the document into the document itself would read the
        // patch while the merge reallocates it.
        const Json overrides = top.object("headless");
        // With {"a": 1, "headless": {"a": 2}} a headless run gets a = 2 and a window keeps 1; a
        // null in the patch removes the member.
        v.manager.merge_patch(overrides);
    }
    // Made after the merge, so the parts cut out below carry the overrides too.
    ConfigReader r(v.manager, "ads.json");
    v.networkA = r.object("networkA");
    v.networkB = r.object("networkB");
    v.consent = r.object("consent");
    r.texts("testDeviceIds", v.testDeviceIds);
    return v;
}

}  // namespace mirel
