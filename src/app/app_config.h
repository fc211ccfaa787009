// What the app itself reads from the configuration supplied with the build: each file as a
// bounded JSON object, the members of config/mirel.json and config/screens.json, and
// config/ads.json cut into the parts each advert object takes (with the headless overrides
// applied). Wrong types are reported by name
// at start, one log line each, and the default is used. Relies on platform/config_reader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"

namespace mirel {

// One configuration file as a JSON object: an empty object, with one log line ending in
// `fallback`, when it is missing, larger than kMaxConfigFileBytes, nested too deeply or not an
// object.
inline constexpr std::size_t kMaxConfigFileBytes = 1 << 20;
platform::Json readConfigObject(const std::filesystem::path& path, const char* fallback);

struct AppConfigValues {
    std::optional<std::string> assets;   // the built assets' folder; none: beside the program
    std::string roster = "robots.json";  // the robot roster, relative to the configuration folder
    std::optional<int64_t> initialChip;  // keys of a fresh profile
    std::optional<std::string> shareText, storeListingUrlBase;
    // How long Strong robots think: processor time of one core in the window (0..900 ms, the
    // answer is collected when the robot's 1 s thinking wait ends), sampled deals headless.
    double thinkMilliseconds = 50;
    double simulationWorlds = 300;
};
AppConfigValues readAppConfig(const platform::Json& mirelJson);

// The maker's privacy page (config/screens.json), the default server's unless configured.
std::string readPrivacyPolicyUrl(const platform::Json& screensJson);

struct AdsConfigValues {
    platform::Json manager = platform::Json::object();  // the whole file, overrides applied
    platform::Json networkA = platform::Json::object();
    platform::Json networkB = platform::Json::object();
    platform::Json consent = platform::Json::object();
    std::vector<std::string> testDeviceIds;
};
// `headless`: the file's "headless" object is merged over the rest (a JSON merge patch).
AdsConfigValues readAdsConfig(const platform::Json& adsJson, bool headless);

}  // namespace mirel
