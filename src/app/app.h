// The application shell: configuration, data folders, preference store, log, resources, audio,
// the engine and its screens; and the two ways to run it — a window on the real clock, or
// headless on the virtual clock driven by a script. Game code is wired in by registering screens
// and state contributors; this file knows nothing of the rules. What the app would otherwise take
// from the machine (the rolls' numbers, the device's addresses, the store's review and update
// services) can be handed in instead, which is how tests give their fakes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "platform/core/engine.h"
#include "platform/core/http_client.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/paths.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/audio.h"
#include "platform/media/canvas.h"
#include "platform/media/frame_gate.h"

class Draws;
class IPManager;
class ReviewService;
class UpdateService;
struct LobbySetup;

struct PlayScreenSetup;

namespace mirel {

struct AppOptions {
    bool headless = false;
    std::string script;  // file, or "-" for standard input
    bool keepGoing = false;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> configFile;
    std::optional<uint64_t> seed;
    bool offline = false;
    std::string backend;
    std::string firstScreen = "Splash";
    int table = 0;  // 2, 3 or 4: set up a table of that many seats right after start-up
    // The language of this run: a code, or "system" for the stored setting and the environment.
    // Empty: the window follows the setting; a headless run speaks English (its answers are a
    // contract that must not change with the desktop it runs on).
    std::string lang;
    // Continue plays the next game on the same play screen, put back as built; false builds the
    // screen anew for every game (the reference that tests compare the reuse with).
    bool reuseTable = true;
    // The data folder is thrown away when the run ends (a simulation's own): its store does not
    // wait for the disk at each save.
    bool scratchData = false;
};

// What the app takes from outside instead of making its own; each one left empty is the real
// thing. Whatever is given must outlive the app.
struct AppDeps {
    Draws* draws = nullptr;  // the pop-ups' and the lobby's rolls; none: the shared generator
    const IPManager* device = nullptr;  // the device's addresses; none: the system's
    std::function<std::unique_ptr<ReviewService>()> reviewService;  // none: the desktop has none
    std::function<std::unique_ptr<UpdateService>()> updateService;  // none: the server's check
};

class App {
public:
    static App* Inst;
    explicit App(AppOptions options, AppDeps deps = {});
    ~App();

    // Everything short of the first frame: folders, log, store, configuration, resources,
    // sound and the first screen. False when the app cannot run (reason printed).
    bool init();
    // The language of the run: options_.lang, else the stored setting and the environment (a
    // window) or English (headless).
    void chooseLanguage();
    int runWindow();
    int runHeadless();

    platform::Engine& engine() { return *engine_; }
    // What every play screen is built with, for the whole run: the robots' settings and the hub
    // of game events (a listener subscribes there; table/play_ui.h).
    PlayScreenSetup& playSetup() { return *playSetup_; }
    platform::HttpClient& http() { return *http_; }
    platform::Audio& audio() { return audio_; }
    const platform::Json& config() const { return config_; }
    const AppOptions& options() const { return options_; }
    // Where the pop-ups' and the lobby's rolls take their numbers from (AppDeps::draws, or the
    // shared generator).
    Draws& draws();
    std::filesystem::path exeDir() const { return exeDir_; }
    // The folder of the configuration supplied with the build, and one JSON file of it by name
    // (an empty object, logged, when the file is missing or not a JSON object).
    const std::filesystem::path& configDir() const { return configDir_; }
    platform::Json loadConfigFile(const std::string& name) const;

    // Renders the current frame into the off-screen canvas (made on first use) and saves it.
    bool screenshot(const std::string& path, std::string* error);

    // Steps the engine on the virtual clock for `seconds`, jumping over frames in which nothing
    // is due when fast mode is on. Each step is put to the frame gate, as in the window, so
    // `state` tells how many frames would have been drawn.
    void advance(double seconds);
    void stepFrame();
    const platform::FrameGate& frameGate() const { return frames_; }
    bool fastMode = true;

    // The app's pause and quit paths (window minimised / restored, closing, signals, `quit`).
    void pause(bool paused);
    void quit();
    bool paused() const { return paused_; }

    // Parts of the driver's `state` answer, added by game code.
    using StateContributor = std::function<void(platform::Json&)>;
    void addStateContributor(StateContributor c) { stateContributors_.push_back(std::move(c)); }
    platform::Json stateJson();

    // Where the preference store lives.
    std::filesystem::path prefsPath() const;

private:
    void registerScreens();
    void createGlobalState();
    // Each subsystem's objects, configuration, pop-up templates and state (wiring.cpp).
    void wireBackend();
    void wireAdverts();
    void wireServices();
    void wireLobbyPopups();
    void wireScreens();
    void wireRobots();
    std::filesystem::path configDir_;
    void applyTheme();
    AppOptions options_;
    AppDeps deps_;
    platform::FolderLock folderLock_;  // held from init() until the app is gone
    // What the app makes for itself when deps_ does not give it; all outlive the engine.
    std::unique_ptr<Draws> ownDraws_;
    std::unique_ptr<IPManager> ownDevice_;
    std::unique_ptr<LobbySetup> lobby_;
    std::unique_ptr<platform::UrlOpener> urls_;
    std::filesystem::path exeDir_;
    platform::Json config_;
    AppConfigValues appConfig_;  // what the app reads of config_
    // Before the engine: the play screens' round engines point into it until they are gone.
    std::unique_ptr<PlayScreenSetup> playSetup_;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<platform::HttpClient> http_;
    platform::Audio audio_;
    std::unique_ptr<platform::Canvas> offscreen_;
    platform::Canvas* window_ = nullptr;  // while runWindow() runs: its state is kept at quit
    platform::FrameGate frames_;
    void stepEngine(double seconds, int64_t frames);
    std::vector<StateContributor> stateContributors_;
    bool paused_ = false;
    bool quitDone_ = false;
    // Once per run, the first time the preference store cannot keep what the game stores: the
    // player is told that progress cannot be saved (a dialog above every screen).
    void tellStorageProblem();
    bool storageTold_ = false;
    // Where headless waits pace to the wall clock from: the moment the latest web request was
    // seen in flight, with the virtual real time then. Cleared once nothing is in flight.
    struct PaceAnchor {
        std::chrono::steady_clock::time_point wall;
        double virtualSeconds = 0;
        platform::RequestId request = 0;
    };
    std::optional<PaceAnchor> paceFrom_;
    void trackPace();
    // The last member (platform/inst_guard.h).
    platform::InstGuard<App> inst_{this};
};

// What a second game, or a tool that writes, is told when another game holds the data folder.
std::string folderInUseMessage(const std::filesystem::path& folder,
                               const platform::FolderLock& lock);

// Directory of the running program (for assets/ and config/ beside it).
std::filesystem::path executableDir();
// The folder holding assets/ and config/ for a program in exeDir: beside it, else
// ../share/mirel (installed), else one up (tests in the build tree); exeDir when none has them.
std::filesystem::path suppliedFilesDir(const std::filesystem::path& exeDir);

}  // namespace mirel
