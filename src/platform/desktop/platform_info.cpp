// Platform information and actions for the desktop. The overrides and records here belong to
// the main thread. The rumble controller is opened lazily and closed at exit.
#include "platform/desktop/platform_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/paths.h"

// Answers questions about the device (id, network, time) and carries out actions on it (opening
// addresses, rumble). File-level variables hold the shared state: a network or clock override,
// when set, replaces the system's answer, and gUrlOpener points to the opener that openUrl() uses.
// Openers nest, each remembering the one it replaced. Rumble requests are counted first and reach
// a controller only while rumble is enabled.
extern char** environ;

namespace platform {
namespace {

// ---- build identity and device id

bool isDeviceId(const std::string& text) {
    // Uppercase digits are refused, which matches what newDeviceId() writes.
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string newDeviceId() {
    std::random_device device;
    static const char* digits = "0123456789abcdef";
    std::string id;
    // Four 32-bit words of eight hex digits each give the 32 that isDeviceId() demands. Digits are
    // taken from the lowest four bits up, so 0x12345678 becomes "87654321".
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = device();
        for (int nibble = 0; nibble < 8; ++nibble) id += digits[(bits >> (nibble * 4)) & 15];
    }
    return id;
}

// ---- network

struct IfAddrsFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};
using IfAddrs = std::unique_ptr<ifaddrs, IfAddrsFree>;

IfAddrs interfaces() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        logWarn("platform: cannot list network interfaces: {}", std::strerror(errno));
        // A null list makes the callers' loops run zero times, so a failure reads as having no
        // interfaces.
        return nullptr;
    }
    return IfAddrs(raw);
}

bool usable(const ifaddrs* entry) {
    // ifa_addr is null for an interface without an address, so this test must pass before a caller
    // reads sa_family.
    return entry->ifa_addr && (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
}

std::string firstAddress(int family) {
    IfAddrs list = interfaces();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (!usable(entry) || entry->ifa_addr->sa_family != family) continue;
        char text[INET6_ADDRSTRLEN] = {};
        // The address sits at a different place in each sockaddr type, so the cast must follow the
        // family. Only AF_INET and AF_INET6 are passed in.
        const void* address =
            family == AF_INET
                ? static_cast<const void*>(
                      &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr)
                : static_cast<const void*>(
                      &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr);
        if (inet_ntop(family, address, text, sizeof text)) return text;
    }
    return {};
}

std::optional<bool> gNetworkOverride;

// ---- time

std::optional<WallClock::time_point> gNowOverride;

// ---- opening addresses

UrlOpener* gUrlOpener = nullptr;

bool acceptedScheme(const std::string& url) {
    std::string lower(url.substr(0, 9));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* scheme : {"http://", "https://", "market://", "store:"}) {
        std::size_t n = std::strlen(scheme);
        if (lower.compare(0, n, scheme) == 0 && url.size() > n) return true;
    }
    return false;
}

bool spawnXdgOpen(const std::string& url) {
    std::string program = "xdg-open";
    // The address is one argument and no shell reads it, so characters such as & or ; have no
    // special meaning. The const_cast only fits the char* signature.
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc). Success
    // means the program started, not that a page opened.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        logWarn("platform: cannot start xdg-open: {}", std::strerror(rc));
        return false;
    }
    // The opener may wait on the browser; reap it off the main thread so it never blocks.
    std::thread([pid] {
        // Without waitpid the ended child would stay a zombie. A wait broken by a signal (EINTR)
        // is repeated.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// ---- rumble

bool gRumbleEnabled = true;
int gVibrations = 0;
int gHaptics = 0;

struct ControllerClose {
    void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

class Rumble {
  public:
    ~Rumble() {
        // The controller must be closed before its subsystem quits; left to the member's own
        // destructor, it would close after this body.
        controller_.reset();
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void play(std::uint16_t low, std::uint16_t high, std::uint32_t ms) {
        SDL_GameController* c = controller();
        if (c) SDL_GameControllerRumble(c, low, high, ms);
    }

  private:
    SDL_GameController* controller() {
        // Initialisation is tried once; after a failure each later call returns null without
        // asking SDL again.
        if (!tried_) {
            tried_ = true;
            initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
            if (!initialised_) {
                logDebug("platform: no game controller support: {}", SDL_GetError());
            }
        }
        if (!initialised_) return nullptr;
        // An unplugged controller is dropped here, so the search below can pick up another one
        // during the same call.
        if (controller_ && !SDL_GameControllerGetAttached(controller_.get())) controller_.reset();
        if (!controller_) {
            SDL_GameControllerUpdate();
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (!SDL_IsGameController(i)) continue;
                // The first controller that opens is kept; one that fails to open leaves the
                // pointer null and the loop goes on.
                controller_.reset(SDL_GameControllerOpen(i));
                if (controller_) break;
            }
        }
        return controller_.get();
    }

    bool tried_ = false;
    bool initialised_ = false;
    std::unique_ptr<SDL_GameController, ControllerClose> controller_;
};

Rumble& rumble() {
    static Rumble r;
    return r;
}

}  // namespace

std::string appVersion() {
    return MIREL_VERSION;
}
std::string packageId() {
    return MIREL_PACKAGE_ID;
}
std::string platformCode() {
    return "Linux";
}
int platformNumericCode() {
    return 13;
}

std::string loadOrCreateDeviceId(const std::filesystem::path& folder) {
    if (folder.empty()) {
        logWarn("platform: no data folder; the device id lasts for this run only");
        return newDeviceId();
    }
    const std::filesystem::path file = folder / "device_id";
    if (auto stored = readFile(file, 256)) {
        std::string text = *stored;
        // Removes the newline written below, which would otherwise make the length 33 and the id
        // invalid.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
            text.pop_back();
        }
        if (isDeviceId(text)) return text;
        logWarn("platform: device id file {} is broken; replacing it", file.string());
    }
    std::string id = newDeviceId();
    // A failed write still returns the new id.
    if (!writeFileAtomic(file, id + "\n")) {
        logWarn("platform: device id not kept; it lasts for this run only");
    }
    return id;
}

std::string deviceId() {
    // Read once per process, so the id stays the same for the whole run even when it could not be
    // stored.
    static const std::string id = loadOrCreateDeviceId(Paths::persistentDataPath());
    return id;
}

bool isNetworkReachable() {
    if (gNetworkOverride) return *gNetworkOverride;
    // Reachable means that a non-loopback interface is up with an IPv4 or IPv6 address; nothing is
    // sent to test the connection.
    IfAddrs list = interfaces();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (!usable(entry)) continue;
        int family = entry->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) return true;
    }
    return false;
}

void setNetworkOverride(std::optional<bool> reachable) {
    gNetworkOverride = reachable;
}
std::optional<bool> networkOverride() {
    return gNetworkOverride;
}
std::string deviceIPv4() {
    return firstAddress(AF_INET);
}
std::string deviceIPv6() {
    return firstAddress(AF_INET6);
}

WallClock::time_point localNow() {
    // An overridden clock stands still until advanceNowOverride() or a new override moves it.
    if (gNowOverride) return *gNowOverride;
    return WallClock::now();
}

LocalDateTime toLocalDateTime(WallClock::time_point when) {
    std::time_t seconds = WallClock::to_time_t(when);
    std::tm parts{};
    LocalDateTime out;
    // On failure the caller gets a default LocalDateTime.
    if (!localtime_r(&seconds, &parts)) return out;
    // tm counts years from 1900 and months from 0, so 123 and 2 become 2023 and 3. Weekday (0 is
    // Sunday) and day of year (0 is 1 January) stay zero-based.
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.weekday = parts.tm_wday;
    out.dayOfYear = parts.tm_yday;
    return out;
}

void setNowOverride(std::optional<WallClock::time_point> when) {
    gNowOverride = when;
}

void advanceNowOverride(WallClock::duration by) {
    if (gNowOverride) *gNowOverride += by;
}

UrlOpener::UrlOpener(Launcher launch) : launch_(std::move(launch)), previous_(gUrlOpener) {
    gUrlOpener = this;
}

UrlOpener::~UrlOpener() {
    // Only the current opener restores the previous one, so nested openers should end in reverse
    // order of creation.
    if (gUrlOpener == this) gUrlOpener = previous_;
}

UrlOpener* UrlOpener::current() {
    return gUrlOpener;
}

bool UrlOpener::open(const std::string& url) {
    if (!acceptedScheme(url)) {
        logWarn("platform: refused to open {}: only http, https and store addresses are opened",
                maskSecrets(url));
        return false;
    }
    // A secret in an address would land in the browser's history and the server's logs.
    if (maskSecrets(url) != url) {
        logWarn("platform: refused to open {}: the address carries a secret", maskSecrets(url));
        return false;
    }
    // Recorded before the launch, so opened() also lists addresses whose launch failed, but not
    // refused ones.
    opened_.push_back(url);
    // A launcher given to the constructor takes the place of xdg-open.
    if (launch_ ? launch_(url) : spawnXdgOpen(url)) return true;
    if (onLaunchFailed) onLaunchFailed(url);
    return false;
}

bool openUrl(const std::string& url) {
    if (!gUrlOpener) {
        logWarn("platform: nothing opens addresses here; {} is not opened", maskSecrets(url));
        return false;
    }
    return gUrlOpener->open(url);
}
const std::vector<std::string>& openedUrls() {
    // Static, so the returned reference stays valid when there is no opener.
    static const std::vector<std::string> none;
    return gUrlOpener ? gUrlOpener->opened() : none;
}
void clearOpenedUrls() {
    if (gUrlOpener) gUrlOpener->clearOpened();
}

void vibrate() {
    // Counted even with rumble disabled or no controller present.
    ++gVibrations;
    if (gRumbleEnabled) rumble().play(0xFFFF, 0xFFFF, 400);
}

void hapticImpulse() {
    ++gHaptics;
    // Weaker and shorter than vibrate(): 40 ms instead of 400, with the low-frequency motor at
    // about 19% and the high one at about 38%.
    if (gRumbleEnabled) rumble().play(0x3000, 0x6000, 40);
}

int vibrationCount() {
    return gVibrations;
}
int hapticCount() {
    return gHaptics;
}
void setControllerRumbleEnabled(bool enabled) {
    // Affects later calls only; a rumble already playing runs to its end.
    gRumbleEnabled = enabled;
}

}  // namespace platform
