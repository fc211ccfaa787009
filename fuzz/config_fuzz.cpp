// Fuzz target: a configuration file supplied with the build (or edited by a user), read the way
// the app reads it at start, by every loader: config/backend.json, services.json, mirel.json,
// ads.json with and without its headless overrides (and the advert networks' and consent
// settings inside it), and the robot roster.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "platform/core/json.h"
#include "platform/desktop/ad_network.h"
#include "platform/desktop/consent.h"
#include "quiet_log.h"
#include "services/services_config.h"
#include "state/backend_config.h"
#include "state/roster.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::shared_ptr<PlayerInfo>> robots;
    (void)ParseRoster(text, robots, nullptr);
    auto doc = parseJson(text);
    if (!doc) return 0;
    BackendConfig b = ParseBackendConfig(*doc);
    if (!(b.connectTimeoutSeconds >= kMinTimeoutSeconds &&
          b.connectTimeoutSeconds <= kMaxTimeoutSeconds))
        __builtin_trap();
    (void)ServicesConfig::fromJson(*doc);
    (void)mirel::readAppConfig(*doc);
    for (bool headless : {false, true}) {
        mirel::AdsConfigValues ads = mirel::readAdsConfig(*doc, headless);
        (void)AdSimSettings::fromJson(ads.networkA.value("network", Json::object()));
        (void)AdSimSettings::fromJson(ads.networkB.value("network", Json::object()));
        (void)ConsentSettings::fromJson(ads.consent);
    }
    return 0;
}
