// What the app asks of the device: build identity, a device identifier, network reachability
// and addresses, the local date and time (the app's only wall clock), opening an address in
// the desktop's browser or store handler, and vibration through a game controller's rumble.
// Relies on POSIX (getifaddrs, posix_spawnp), SDL2's game controller API and paths.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---- build identity
// The maker's server where neither the configuration nor --backend names one: a local
// mirel-server on its default port. Every default address of the app starts with it.
inline constexpr const char* kDefaultServerBase = "http://127.0.0.1:8420/";
std::string appVersion();    // MIREL_VERSION, e.g. "1.0.0"
std::string packageId();     // MIREL_PACKAGE_ID, e.g. "org.mirel.cardgame"
std::string platformCode();  // "Linux": the platform name a desktop Linux player reports
int platformNumericCode();   // 13: the desktop Linux player's number (a phone build reports 11)

// ---- device identifier: 32 lowercase hex digits (128 random bits), created once
std::string deviceId();  // kept in <persistentDataPath>/device_id, cached for the run
// Reads folder/device_id, or creates it (and replaces a broken one, logged). No caching.
std::string loadOrCreateDeviceId(const std::filesystem::path& folder);

// ---- network
// True when an interface other than loopback is up and has an IPv4 or IPv6 address, unless
// an override is set (--offline, the driver's `net on|off`).
bool isNetworkReachable();
void setNetworkOverride(std::optional<bool> reachable);  // nullopt: ask the interfaces again
std::optional<bool> networkOverride();
std::string deviceIPv4();  // first non-loopback IPv4 address as text, empty when none
std::string deviceIPv6();  // first non-loopback IPv6 address as text, empty when none

// ---- local date and time: nothing else in the app reads the wall clock
using WallClock = std::chrono::system_clock;
struct LocalDateTime {
    int year = 1970, month = 1, day = 1;   // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0;  // 24-hour clock
    int weekday = 4;                       // 0 = Sunday
    int dayOfYear = 0;                     // 0-365
};
WallClock::time_point localNow();                           // the override when one is set
LocalDateTime toLocalDateTime(WallClock::time_point when);  // in the local time zone
inline LocalDateTime localDateTimeNow() {
    return toLocalDateTime(localNow());
}
void setNowOverride(std::optional<WallClock::time_point> when);  // tests, headless driver
void advanceNowOverride(WallClock::duration by);                 // no effect without an override

// ---- opening addresses
// Opens addresses for the app: accepts only http://, https://, market:// and store: addresses
// (any letter case in the scheme) that carry no registered secret (log.h), refuses and logs
// everything else, keeps every accepted address (so opened() never holds a secret either) and
// hands it to its launcher. The app makes one for its run; while one exists, openUrl() goes
// through the newest, so a test's own opener ends with the test.
class UrlOpener {
public:
    // Starts the desktop's handler for an address; false when it could not.
    using Launcher = std::function<bool(const std::string& url)>;
    // Empty: xdg-open, started without a shell and reaped in the background.
    explicit UrlOpener(Launcher launch = {});
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    bool open(const std::string& url);  // false when refused or when the launcher failed
    // Told of an accepted address that the launcher could not hand on (no browser here), so
    // the player learns why nothing opened.
    std::function<void(const std::string& url)> onLaunchFailed;
    const std::vector<std::string>& opened() const { return opened_; }
    void clearOpened() { opened_.clear(); }
    static UrlOpener* current();  // the newest one alive, or null

private:
    Launcher launch_;
    std::vector<std::string> opened_;
    UrlOpener* previous_;
};
// Through UrlOpener::current(); refused (logged) when there is none.
bool openUrl(const std::string& url);
const std::vector<std::string>& openedUrls();  // the current opener's; empty without one
void clearOpenedUrls();

// ---- vibration and haptics: rumble on the first attached game controller, else nothing
void vibrate();        // a long, strong rumble
void hapticImpulse();  // a short, light tick
int vibrationCount();  // calls of vibrate() this run, controller or not
int hapticCount();     // calls of hapticImpulse() this run
// Off in headless runs and tests: calls are still counted but SDL is never touched.
void setControllerRumbleEnabled(bool enabled);

}  // namespace platform
