// Application shell: set-up, the window loop on the real clock and the headless loop on the
// virtual clock.
#include "app/app.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/script_driver.h"
#include "engine/distribut_ui.h"
#include "lobby/dashboard_ui.h"
#include "lobby/earn_free_chips.h"
#include "lobby/lobby_rewards.h"
#include "lobby/profile_ui.h"
#include "platform/core/focus.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/prefs_store.h"
#include "platform/core/random.h"
#include "platform/desktop/ad_views.h"
#include "platform/desktop/consent.h"
#include "platform/desktop/gallery.h"
#include "platform/desktop/platform_info.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/overlay.h"
#include "platform/media/render.h"
#include "platform/media/resources.h"
#include "platform/media/text.h"
#include "platform/media/widgets.h"
#include "platform/media/window_state.h"
#include "screens/alert_ui.h"
#include "screens/close_advert.h"
#include "screens/draws.h"
#include "screens/feed_back_script.h"
#include "screens/help_ui.h"
#include "screens/more_game_ui.h"
#include "screens/rate_us.h"
#include "screens/setting_ui.h"
#include "screens/web_view_ui.h"
#include "services/ad_network_a_manager.h"
#include "services/ad_network_b_manager.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/gdpr_script.h"
#include "services/in_app_review_manager.h"
#include "services/in_app_update_manager.h"
#include "services/ip_manager.h"
#include "services/leaderboard_manager.h"
#include "services/services_config.h"
#include "services/social_event_manager.h"
#include "state/backend_config.h"
#include "state/gs.h"
#include "state/splash_ui.h"
#include "table/play_ui.h"
#include "table/win_ui.h"

namespace mirel {

using namespace platform;

App* App::Inst = nullptr;

namespace {

std::atomic<bool> gStopSignal{false};
extern "C" void onStopSignal(int) { gStopSignal = true; }

// The felt green the canvas is cleared with, behind every screen.
const Color kFeltDark = Color::rgba8(0x0d, 0x3b, 0x24);

}  // namespace

std::filesystem::path executableDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path();
    return p.parent_path();
}

std::filesystem::path suppliedFilesDir(const std::filesystem::path& exeDir) {
    // Beside the program (the build tree), ../share/mirel from it (an install under a prefix:
    // bin/ and share/mirel/), or one folder up (test programs in the build tree). Relative to
    // the program, so an installed tree works wherever its prefix is, and moved as a whole.
    const std::filesystem::path candidates[] = {
        exeDir, (exeDir / ".." / "share" / "mirel").lexically_normal(), exeDir.parent_path()};
    for (const auto& dir : candidates) {
        std::error_code ec;
        if (std::filesystem::is_directory(dir / "assets", ec)) return dir;
    }
    return exeDir;
}

App::App(AppOptions options, AppDeps deps)
    : options_(std::move(options)),
      deps_(std::move(deps)),
      exeDir_(executableDir()),
      playSetup_(std::make_unique<PlayScreenSetup>()) {}

App::~App() {
    // Screens go before the services they use; the text cache and audio close last.
    engine_.reset();
    urls_.reset();
    http_.reset();
    offscreen_.reset();
    audio_.shutdown();
    shutdownText();
}

Draws& App::draws() {
    return deps_.draws ? *deps_.draws : *ownDraws_;
}

std::filesystem::path App::prefsPath() const { return Paths::persistentDataPath() / "prefs.db"; }

std::string folderInUseMessage(const std::filesystem::path& folder, const FolderLock& lock) {
    return "the data folder " + folder.string() + " is in use by another running Mirel" +
           (lock.detail().empty() ? "" : " (" + lock.detail() + ")") +
           "; quit that one first, or give this one a folder of its own with --data-dir";
}

std::filesystem::path catalogueDirFor(const std::filesystem::path& supplied) {
    // The build tree keeps locale/ beside assets/; an install keeps share/locale/ beside
    // share/mirel/, where gettext's tools put catalogues.
    std::error_code ec;
    if (std::filesystem::is_directory(supplied / "locale", ec)) return supplied / "locale";
    return supplied.parent_path() / "locale";
}

void App::chooseLanguage() {
    std::string want = options_.lang;
    if (want.empty()) want = options_.headless ? "en" : "system";
    if (want != "system") {
        setLanguage(want);
        return;
    }
    const std::string stored = prefs().getString(kLanguagePref);
    if (!setLanguage(stored))
        logWarn("app: the stored language '{}' is not shipped; the system's is spoken", stored);
}

// The same in the player's words, for the message box.
std::string folderInUseWords(const std::filesystem::path& folder, const FolderLock& lock) {
    return fill(tr("The game's data folder {folder} is in use by another running Mirel. Quit that "
                   "one first."),
                {{"folder", folder.string()}}) +
           (lock.detail().empty() ? std::string() : " (" + lock.detail() + ")");
}

bool App::init() {
    setCatalogueDir(catalogueDirFor(suppliedFilesDir(exeDir_)));
    // Until the store is open (a message about the folder itself), the window speaks the
    // desktop's language.
    if (!options_.headless) setLanguage("");
    if (!Paths::init(options_.dataDir)) {
        std::cerr << "mirel: cannot create the data folders\n";
        return false;
    }
    // One game per data folder: two would each write back what they hold over the other's.
    folderLock_ = FolderLock::take(Paths::persistentDataPath());
    if (folderLock_.state() == FolderLock::State::InUse) {
        const std::string message = folderInUseMessage(Paths::persistentDataPath(), folderLock_);
        std::cerr << "mirel: " << message << "\n";
        if (!options_.headless)
            SDL_ShowSimpleMessageBox(
                SDL_MESSAGEBOX_ERROR, tr("Mirel is already running"),
                folderInUseWords(Paths::persistentDataPath(), folderLock_).c_str(), nullptr);
        return false;
    }
    setLogFile(Paths::temporaryCachePath() / "mirel.log");
    logInfo("app: Mirel {} starting ({})", appVersion(), options_.headless ? "headless" : "window");
    if (options_.seed) rng().seed(*options_.seed);
    if (options_.offline) setNetworkOverride(false);

    if (folderLock_.state() == FolderLock::State::Unavailable)
        logWarn("app: the data folder cannot be locked ({}); nothing stops a second game on it",
                folderLock_.detail());
    prefs().open(prefsPath(), options_.scratchData ? PrefsStore::Durability::Scratch
                                                   : PrefsStore::Durability::Synced);
    chooseLanguage();

    const std::filesystem::path base = suppliedFilesDir(exeDir_);
    std::filesystem::path cfg = options_.configFile ? *options_.configFile : base / "config" / "mirel.json";
    configDir_ = cfg.parent_path();
    config_ = readConfigObject(cfg, "running on defaults");
    appConfig_ = readAppConfig(config_);

    std::filesystem::path assets = appConfig_.assets ? std::filesystem::path(*appConfig_.assets) : base / "assets";
    resources().setRoot(assets);
    if (!std::filesystem::exists(assets / "UI"))
        logError("app: no built assets at {}; pictures will be missing", assets.string());

    if (options_.headless) {
        setDecodeWaitPerFrame(1.0);  // the virtual clock has no frame deadline
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setControllerRumbleEnabled(false);
    }
    // Headless runs record the addresses they open and never launch anything.
    urls_ = options_.headless ? std::make_unique<UrlOpener>([](const std::string&) { return true; })
                              : std::make_unique<UrlOpener>();
    urls_->onLaunchFailed = [](const std::string&) {
        if (Overlay::Inst)
            Overlay::Inst->showToast(tr("No web browser could be started for this link."));
    };
    if (!deps_.draws) ownDraws_ = std::make_unique<RandomDraws>();
    if (!deps_.device) ownDevice_ = std::make_unique<IPManager>();
    lobby_ = std::make_unique<LobbySetup>(
        LobbySetup{draws(), deps_.device ? *deps_.device : *ownDevice_});
    audio_.init();
    AudioSource::setAudio(&audio_);

    http_ = std::make_unique<HttpClient>();
    engine_ = std::make_unique<Engine>();
    engine_->addFrameHook([this] {
        if (http_->inFlight() > 0) http_->poll();
        trackPace();
        tellStorageProblem();
    });

    // The game's command words that Enter and Escape stand for when nothing is focused (the
    // platform knows its own overlays' words; alerts and the table mark their buttons).
    engine_->input().focusManager().addDefaultWords({"continue"});
    engine_->input().focusManager().addDismissWords({"uploadclose", "exit"});
    Object& overlayObj = engine_->overlayRoot().createChild("Overlay");
    overlayObj.setSize(kCanvasWidth, kCanvasHeight);
    overlayObj.addComponent<Overlay>();
    engine_->overlayRoot().createChild("Share").addComponent<ShareSheet>();
    // Photo sources for the profile; headless runs never open a desktop chooser window.
    engine_->overlayRoot().createChild("Gallery").addComponent<Gallery>().useDesktopChooser = !options_.headless;
    applyTheme();

    createGlobalState();
    registerScreens();
    if (!engine_->loadScreenNow(options_.firstScreen)) {
        std::cerr << "mirel: no screen named '" << options_.firstScreen << "'\n";
        return false;
    }
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    return true;
}

Json App::loadConfigFile(const std::string& name) const { return readConfigObject(configDir_ / name, "using defaults"); }

void App::applyTheme() {
    if (!Overlay::Inst) return;
    auto& t = Overlay::Inst->theme;
    t.panel = resources().sprite("UI/panel");
    t.titleBar = resources().sprite("UI/titlebar");
    t.buttonPrimary = resources().sprite("UI/button_primary");
    t.buttonSecondary = resources().sprite("UI/button_secondary");
    t.toast = resources().sprite("UI/toast");
}

namespace {

// Developer and test entry: sets up a table of N seats once the global state has started. It
// keeps the lobby's entry rule: with no keys no table is set up (nor a key charged); the lobby,
// once it shows, runs its play option's entry check, which raises the no-keys alert.
class TableStarter : public Component {
public:
    explicit TableStarter(int seats) : seats_(seats) {}
    void start() override {
        if (!GS::Inst) {
            destroy(gameObject());
            return;
        }
        if (GS::Inst->myProfile().myInfo->chip <= 0) {
            logInfo("app: no keys to join a table of {} seats; the lobby says so", seats_);
            refused_ = true;
            return;
        }
        GS::Inst->setTotalPlayer(seats_);
        GS::Inst->LoadGameWithTableInfo(0);
        destroy(gameObject());
    }
    void update() override {
        if (!refused_ || !DashboardUI::Inst) return;
        refused_ = false;
        // The play option's own entry check, which raises the alert.
        GS::Inst->setTotalPlayer(seats_);
        DashboardUI::Inst->PlayGAME(Varient::Classic);
        destroy(gameObject());
    }

private:
    int seats_;
    bool refused_ = false;
};

}  // namespace

void App::createGlobalState() {
    GSConfig c;
    if (appConfig_.initialChip) c.INITIALCHIP = *appConfig_.initialChip;
    std::filesystem::path roster = configDir_ / appConfig_.roster;
    if (auto text = readFile(roster, kMaxConfigFileBytes))
        c.BaseXmlFile = *text;
    else
        logError("app: cannot read the robot roster {}", roster.string());
    if (appConfig_.shareText) c._shareTxt = *appConfig_.shareText;
    if (appConfig_.storeListingUrlBase) c.storeListingUrlBase = *appConfig_.storeListingUrlBase;
    Object& gs = engine_->persistentRoot().createChild("GS");
    gs.addComponent<GS>(std::move(c));

    wireBackend();
    wireAdverts();
    wireServices();
    wireLobbyPopups();
    wireScreens();
    wireRobots();

    if (options_.table) {
        if (options_.table < 2 || options_.table > 4) {
            logError("app: --table takes 2, 3 or 4 seats, not {}", options_.table);
        } else {
            engine_->persistentRoot().createChild("TableStarter").addComponent<TableStarter>(options_.table);
        }
    }
    addStateContributor([](Json& s) {
        if (!GS::Inst) return;
        Json global = GS::Inst->stateJson();
        for (auto& [key, value] : global.items()) s[key] = value;
        if (DistributUI::Inst) {
            Json round = DistributUI::Inst->stateJson();
            if (PlayUI::Inst) PlayUI::Inst->addStateJson(round);
            s["round"] = round;
        }
        if (DashboardUI::Inst) s["dashboard"] = DashboardUI::Inst->stateJson();
        std::vector<AlertUI*> alerts;
        App::Inst->engine().screenRoot().getComponentsInChildren(alerts);
        Json open = Json::array();
        for (AlertUI* a : alerts) open.push_back(a->stateJson());
        s["alerts"] = open;
        if (WinUI::Inst && WinUI::Inst->isOpen && WinUI::Inst->soloWincell) {
            auto* cell = WinUI::Inst->soloWincell;
            Json rows = Json::array();
            for (size_t i = 0; i < cell->playersList.size(); ++i) {
                if (!cell->playersList[i]->activeSelf()) continue;
                rows.push_back({{"seat", i},
                                {"name", cell->userNames[i]->text},
                                {"keys", cell->keyTexts[i]->text},
                                {"place", cell->placeTexts[i]->text},
                                {"glow", cell->winGlow[i]->activeSelf()}});
            }
            s["result"] = {{"rows", rows},
                           {"userWon", cell->winnerTag[0]->activeSelf()},
                           {"headline", cell->headline ? cell->headline->text : ""},
                           {"advert", WinUI::Inst->advertChoice}};
        }
    });
}

void App::registerScreens() {
    engine_->registerScreen(kSplashScreen, BuildSplashScreen);
    engine_->registerScreen("Dashboard", [this](Object& root) { BuildDashboard(root, *lobby_); });
    Engine::ScreenReset resetPlay;
    if (options_.reuseTable) resetPlay = ResetPlayScreen;
    engine_->registerScreen(
        "Play", [this](Object& root) { BuildPlayScreen(root, *playSetup_); }, resetPlay);
}

void App::stepFrame() {
    stepEngine(kFrameSeconds, 1);
}

void App::stepEngine(double seconds, int64_t frames) {
    engine_->step(seconds, frames);
    frames_.needsDrawing(*engine_, kFeltDark);
}

void App::trackPace() {
    if (http_->inFlight() == 0) {
        paceFrom_.reset();
        return;
    }
    // A request sent since the anchor was taken moves it to now: its reply needs its own share of
    // wall-clock time, even when the clock ran freely between commands.
    RequestId latest = http_->history().empty() ? 0 : http_->history().back().id;
    if (!paceFrom_ || paceFrom_->request != latest)
        paceFrom_ = PaceAnchor{std::chrono::steady_clock::now(), engine_->clock().realtime(), latest};
}

void App::advance(double seconds) {
    int64_t frames = std::llround(seconds / kFrameSeconds);
    while (frames > 0 && !engine_->quitRequested()) {
        int64_t n = 1;
        // While requests are in flight the network runs in real time: frames may not run ahead
        // of the wall clock, or a reply could never arrive within a `wait`. The pace counts from
        // the frame in which the first of them was seen, never from the start of the wait: the
        // virtual time skipped before it went out owes the wall clock nothing.
        trackPace();
        if (paceFrom_) {
            double ahead = engine_->clock().realtime() + kFrameSeconds - paceFrom_->virtualSeconds;
            std::this_thread::sleep_until(paceFrom_->wall + std::chrono::duration<double>(ahead));
        } else if (fastMode) {
            double next = engine_->realSecondsUntilNextEvent();
            if (next < 0) {
                n = frames;
            } else if (next > kFrameSeconds) {
                n = std::max<int64_t>(1, int64_t(std::ceil(next / kFrameSeconds - 1e-6)));
                n = std::min(n, frames);
            }
        }
        stepEngine(double(n) * kFrameSeconds, n);
        frames -= n;
    }
}

void App::pause(bool p) {
    if (p == paused_) return;
    paused_ = p;
    logInfo("app: {}", p ? "paused" : "resumed");
    engine_->broadcastPause(p);
}

void App::quit() {
    if (quitDone_) return;
    quitDone_ = true;
    logInfo("app: quitting");
    engine_->broadcastQuit();
    if (window_) saveWindowState(prefs(), window_->windowState());
    prefs().save();
    // The player was told in the game; whoever started it is told too, since it is ending.
    if (!prefs().problem().empty()) {
        logError("app: this run's progress is not saved: {}", prefs().problem());
        std::cerr << "mirel: this run's progress could not be saved: " << prefs().problem() << "\n";
    }
    engine_->requestQuit();
}

void App::tellStorageProblem() {
    if (storageTold_ || prefs().problem().empty() || !Overlay::Inst) return;
    storageTold_ = true;
    logWarn("app: telling the player that progress cannot be saved: {}", prefs().problem());
    const char* message =
        prefs().isPersistent()
            ? tr("Your progress could not be saved. The device may be full, or the game may not be "
                 "allowed to write its files. What you win, spend or change now will be lost when "
                 "the game closes.")
            : tr("Your saved game could not be opened, so nothing you do in this game can be "
                 "saved. The device may be full, or the game may not be allowed to write its "
                 "files.");
    Overlay::Inst->showDialog(tr("Progress not saved"), message, {tr("OK")}, nullptr);
}

bool App::screenshot(const std::string& path, std::string* error) {
    if (!offscreen_) offscreen_ = Canvas::createOffscreen(int(kCanvasWidth), int(kCanvasHeight));
    if (!offscreen_) {
        if (error) *error = "cannot create the off-screen canvas";
        return false;
    }
    renderEngine(*engine_, *offscreen_, kFeltDark);
    return offscreen_->saveScreenshot(path, error);
}

Json App::stateJson() {
    Json s = Json::object();
    s["screen"] = engine_->currentScreen();
    s["time"] = {{"game", engine_->clock().time()},
                 {"real", engine_->clock().realtime()},
                 {"frame", engine_->clock().frameCount()},
                 {"timeScale", engine_->clock().timeScale()}};
    s["paused"] = paused_;
    s["frames"] = {{"drawn", frames_.drawn()}, {"skipped", frames_.skipped()}};
    const TextCacheStats text = textCacheStats();
    s["caches"] = {
        {"text", {{"entries", text.entries}, {"pictures", text.pictures}, {"bytes", text.bytes}}}};
    s["network"] = isNetworkReachable();
    Json http = Json::array();
    for (const HttpRecord& r : http_->history())
        http.push_back({{"method", r.method}, {"url", r.url}, {"body", r.body}, {"status", r.status}, {"outcome", r.outcome}});
    s["http"] = http;
    s["focus"] = engine_->input().focusManager().stateJson();
    for (auto& c : stateContributors_) c(s);
    if (Overlay::Inst) {
        Json o = Overlay::Inst->stateJson();
        s["dialogs"] = o["dialogs"];
        s["toasts"] = o["toasts"];
        s["logViewer"] = o["logViewer"];
    }
    // The store's keys are unique and come sorted: each row is appended as it is, since adding a
    // member by name would first look through every member added before it.
    Json p = Json::object();
    auto& rows = p.get_ref<Json::object_t&>();
    for (auto& e : prefs().list()) {
        if (e.kind == PrefsStore::Kind::Int)
            rows.emplace_back(std::move(e.key), Json(e.intValue));
        else
            rows.emplace_back(std::move(e.key), Json(maskSecrets(e.textValue)));
    }
    s["prefs"] = std::move(p);
    s["openedUrls"] = openedUrls();
    if (ShareSheet::Inst) s["shares"] = ShareSheet::Inst->stateJson();
    s["sounds"] = audio_.recentPlays();
    s["music"] = {{"track", audio_.currentMusic()}, {"muted", audio_.musicMuted()}};
    s["vibrations"] = vibrationCount();
    s["haptics"] = hapticCount();
    Json log = Json::array();
    for (auto& l : recentLogLines(20)) log.push_back(l);
    s["log"] = log;
    return s;
}

int App::runHeadless() {
    ScriptDriver driver(*this, options_.keepGoing);
    std::istream* in = &std::cin;
    std::ifstream file;
    if (options_.script != "-") {
        file.open(options_.script);
        if (!file) {
            std::cerr << "mirel: cannot open script " << options_.script << "\n";
            return 2;
        }
        in = &file;
    }
    // Commands start after the first frame, once every object of the first screen has started.
    stepFrame();
    std::string line;
    while (!engine_->quitRequested() && !gStopSignal && std::getline(*in, line)) {
        if (!driver.execute(line)) break;
    }
    quit();
    return driver.failed() ? 1 : 0;
}

namespace {

std::string keyName(SDL_Keycode k, Uint16 mod) {
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return std::string(1, char('1' + (k - SDLK_KP_1)));
    switch (k) {
        case SDLK_ESCAPE: return "escape";
        case SDLK_AC_BACK: return "escape";
        case SDLK_F12: return "f12";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_DELETE: return "delete";
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "return";
        case SDLK_TAB: return (mod & KMOD_SHIFT) ? "shift+tab" : "tab";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        case SDLK_PAGEUP:
            return "pageup";
        case SDLK_PAGEDOWN:
            return "pagedown";
        default: break;
    }
    const char* n = SDL_GetKeyName(k);
    std::string s = n ? n : "";
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool keyRepeats(SDL_Keycode k) {
    return k == SDLK_LEFT || k == SDLK_RIGHT || k == SDLK_UP || k == SDLK_DOWN || k == SDLK_TAB ||
           k == SDLK_BACKSPACE || k == SDLK_DELETE || k == SDLK_PAGEUP || k == SDLK_PAGEDOWN;
}

}  // namespace

int App::runWindow() {
    std::string err;
    WindowOptions options;
    options.remembered = loadWindowState(prefs());
    auto canvas =
        Canvas::createWindow("Mirel", int(kCanvasWidth), int(kCanvasHeight), &err, options);
    if (!canvas) {
        std::cerr << "mirel: " << err << "\n";
        return 2;
    }
    if (auto icon = resources().sprite("icon"); icon && icon->image)
        SDL_SetWindowIcon(canvas->window(), icon->image->surface());
    window_ = canvas.get();
    struct Forget {
        Canvas*& window;
        ~Forget() { window = nullptr; }
    } forget{window_};

    // Frames are stepped at the display's rate at most. A frame whose picture is already on
    // screen is not drawn, and the loop sleeps in the event queue until the next one is due,
    // so a still screen costs a step and a tree walk per frame, not a redraw.
    const double period = 1.0 / canvas->refreshRate();
    // Presents that wait for the display pace a redrawing loop by themselves; a driver that
    // claims to wait but returns at once (software GL on a virtual display) is found out by
    // its pace, and the loop then waits for the period itself.
    bool vsyncPaces = canvas->vsync();
    int quickFrames = 0;
    bool drewLast = false;
    bool textInput = false;
    const double freq = double(SDL_GetPerformanceFrequency());
    auto now = [freq] { return double(SDL_GetPerformanceCounter()) / freq; };
    double lastStep = now();

    auto handle = [&](const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                quit();
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        pause(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        pause(false);
                        frames_.invalidate();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        canvas->onResize();
                        canvas->trackWindow();
                        frames_.invalidate();
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        canvas->trackWindow();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        frames_.invalidate();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                frames_.invalidate();
                break;
            // Canvas::mouseEventPoint is the one place that knows which coordinates SDL
            // has already mapped to the logical canvas.
            case SDL_MOUSEMOTION:
                engine_->input().pointerMove(*canvas->mouseEventPoint(ev));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button == SDL_BUTTON_LEFT)
                    engine_->input().pointerDown(*canvas->mouseEventPoint(ev));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT)
                    engine_->input().pointerUp(*canvas->mouseEventPoint(ev));
                break;
            case SDL_MOUSEWHEEL:
                engine_->input().scroll(*canvas->mouseEventPoint(ev), float(ev.wheel.y));
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode key = ev.key.keysym.sym;
                const bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
                if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
                    // The window's own keys: held down they must not flicker in and out.
                    if (!ev.key.repeat) canvas->setFullscreen(!canvas->fullscreen());
                    break;
                }
                // A held key repeats only where repeating moves on (the arrows, Tab, deleting).
                if (ev.key.repeat && !keyRepeats(key)) break;
                if (key == SDLK_F12) {
                    if (Overlay::Inst) Overlay::Inst->toggleLogViewer();
                } else {
                    engine_->input().keyDown(keyName(key, ev.key.keysym.mod));
                }
                break;
            }
            case SDL_TEXTINPUT:
                engine_->input().textInput(ev.text.text);
                break;
            default:
                break;
        }
    };

    while (!engine_->quitRequested()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        const double due = vsyncPaces && drewLast ? 0 : lastStep + period;
        for (double wait = due - now(); wait > 0 && !engine_->quitRequested() && !gStopSignal;
             wait = due - now()) {
            if (SDL_WaitEventTimeout(&ev, std::max(1, int(std::ceil(wait * 1000))))) {
                handle(ev);
                while (SDL_PollEvent(&ev)) handle(ev);
            }
        }
        if (gStopSignal) quit();
        if (engine_->quitRequested()) break;

        const double t = now();
        const double dt = std::min(0.1, t - lastStep);
        lastStep = t;
        if (vsyncPaces && drewLast) {
            quickFrames = dt < 0.5 * period ? quickFrames + 1 : 0;
            if (quickFrames >= 20) {
                vsyncPaces = false;
                logInfo("app: presents do not wait for the display; frames capped at {:.0f} Hz",
                        1 / period);
            }
        }
        engine_->step(dt);
        if (engine_->quitRequested()) break;
        bool wantText = engine_->input().focus() != nullptr;
        if (wantText != textInput) {
            textInput = wantText;
            if (wantText)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
        drewLast = false;
        if (paused_) {
            frames_.invalidate();  // nothing reaches a minimised window; redraw on return
        } else if (frames_.needsDrawing(*engine_, kFeltDark)) {
            renderEngine(*engine_, *canvas, kFeltDark);
            canvas->present();
            drewLast = true;
        }
    }
    quit();
    return 0;
}

}  // namespace mirel
