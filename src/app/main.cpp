// The mirel program: the game in a window, headless with a script, or the preference tools.
#include <CLI/CLI.hpp>

#include <iostream>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "app/app.h"
#include "app/simulate.h"
#include "engine/house_rules.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/consent.h"

namespace {

// Stored secrets (the games-service player secret) are never printed.
bool isSecretKey(const std::string& key) { return key.ends_with("secret"); }
// Every value the tools print to standard output passes through here: gs_secret comes out as ***,
// whatever it holds.
std::string shown(const platform::PrefsStore::Entry& e) { return isSecretKey(e.key) ? "***" : e.valueText(); }

// Keys the game writes and reads as text; as an integer the game would not see the value (the
// key counts, wider than the store's 32-bit integers, are decimal text) and would write its own
// over it at the next quit.
bool isTextKey(const std::string& key) {
    // The last entry is taken from the consent service's own constant, so a change of that key is
    // followed here by itself.
    static const char* const kTextKeys[] = {
        "chip",     "highestChip", "username",  "profileUrl", "version", "LaunchDate", "location",
        "rateDate", "myProfile",   "gs_playerId", "gs_secret", "gs_name", platform::ConsentService::kAnswerKey};
    for (const char* k : kTextKeys)
        if (key == k) return true;
    return false;
}

// The options every command takes. CLI11 only matches an option on the command that owns it,
// so each command and subcommand gets its own copy bound to the same variables: the options
// then go before or after the subcommand words alike.
struct CommonOptions {
    std::string dataDir, configFile, backend;
    uint64_t seed = 0;
    bool offline = false;
    // One pointer for each command that owns a --seed: the program, its three commands, the four
    // words under prefs and the one under consent make nine. The CLI::App objects own the options,
    // so this list must not be used after they are gone.
    std::vector<CLI::Option*> seeds;

    // Calls itself for every subcommand, so it must run once, after the whole command tree is
    // built; a command added later would not know these options.
    void addTo(CLI::App& app) {
        app.add_option("--data-dir", dataDir, "Folder for persistent data and cache (default: the XDG folders)");
        app.add_option("--config", configFile, "Configuration file (default: config/mirel.json beside the program, or under ../share/mirel)");
        seeds.push_back(app.add_option("--seed", seed, "Seed of the shared random generator"));
        app.add_flag("--offline", offline, "Report the network as unreachable");
        app.add_option("--backend", backend, "Base address of one server for every web endpoint");
        // The filter that accepts everything matters: without an argument get_subcommands gives
        // only the commands found by a parse, and none has run yet.
        for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) addTo(*sub);
    }
    // Asks the options and not the number, because --seed 0 and no seed at all both leave `seed`
    // at 0. Whichever command's copy was used, one hit is enough.
    bool seedGiven() const {
        for (CLI::Option* o : seeds)
            if (o->count()) return true;
        return false;
    }
};

// A tool that writes takes the data folder's lock first: a running game would write its own
// values back over the change at its next save. False, with the reason printed, when a game
// holds the folder.
bool lockForWriting(platform::FolderLock& lock) {
    using namespace platform;
    lock = FolderLock::take(Paths::persistentDataPath());
    // Only InUse refuses; with any other state the tool goes on to write.
    if (lock.state() != FolderLock::State::InUse) return true;
    std::cerr << "mirel: the data folder " << Paths::persistentDataPath().string()
              << " is in use by a running game"
              << (lock.detail().empty() ? "" : " (" + lock.detail() + ")")
              << ", which would write its own values back over the change: quit it first "
                 "(prefs list and prefs get may read meanwhile)\n";
    return false;
}

// Exit codes: 0 when done; 1 when the request cannot be met (no such key, not an integer, a text
// key with --int); 2 when the folders, the lock or the store fail, a failed save included.
int runPrefs(const mirel::AppOptions& opt, const std::string& action, const std::string& key,
             const std::string& value, bool asInt) {
    using namespace platform;
    if (!Paths::init(opt.dataDir)) return 2;
    // Declared at function level so that a lock taken below is held through the save, until the
    // function returns.
    FolderLock lock;
    if ((action == "set" || action == "delete") && !lockForWriting(lock)) return 2;
    PrefsStore& store = prefs();
    if (!store.open(Paths::persistentDataPath() / "prefs.db")) {
        std::cerr << "mirel: the preference store cannot be used (see the log above)\n";
        return 2;
    }
    if (action == "list") {
        for (auto& e : store.list())
            std::cout << e.key << '\t' << (e.kind == PrefsStore::Kind::Int ? "int" : "text") << '\t'
                      << shown(e) << '\n';
        return 0;
    }
    if (action == "get") {
        // Looks the key up among the listed entries, since an entry knows its kind and can be
        // shown as text whether it is an integer or not. A secret key counts as found and prints
        // ***.
        for (auto& e : store.list())
            if (e.key == key) {
                std::cout << shown(e) << '\n';
                return 0;
            }
        std::cerr << "mirel: no key " << key << "\n";
        return 1;
    }
    if (action == "set") {
        // Refused before the store is touched: `set --int chip 500` ends with 1, while `set chip
        // 500` goes on and stores text.
        if (asInt && isTextKey(key)) {
            std::cerr << "mirel: the game stores " << key << " as text; set it without --int (mirel prefs set " << key
                      << " " << value << ")\n";
            return 1;
        }
        if (asInt) {
            try {
                size_t used = 0;
                long long v = std::stoll(value, &used);
                // stoll stops at the first character it cannot use: "12abc" gives 12 with used =
                // 2, but the size is 5, so it is thrown out here. The catch below also takes what
                // stoll throws for text without digits or a number out of range.
                if (used != value.size()) throw std::invalid_argument(value);
                store.setInt64(key, v);
            } catch (const std::exception&) {
                std::cerr << "mirel: not an integer: " << value << "\n";
                return 1;
            }
        } else {
            store.setString(key, value);
        }
        // The setters report nothing here, so the result of save() alone decides between 0 and 2.
        return store.save() ? 0 : 2;
    }
    if (action == "delete") {
        // Checked first, so a misspelt key is reported and nothing is saved.
        if (!store.hasKey(key)) {
            std::cerr << "mirel: no key " << key << "\n";
            return 1;
        }
        store.deleteKey(key);
        return store.save() ? 0 : 2;
    }
    return 1;
}

}  // namespace

// Builds the whole command tree, parses once, copies the shared options into `opt` and then runs
// exactly one thing: prefs, consent, simulate, or the game itself. The first three return before
// the check on --script, which concerns only the game.
int main(int argc, char** argv) {
    CLI::App cli{"Mirel: an attack-and-defence trump card game against robots."};
    mirel::AppOptions opt;
    cli.add_flag("--headless", opt.headless, "Run without a window on the virtual clock, driven by --script");
    cli.add_option("--script", opt.script, "Script of driver commands for --headless (a file, or - for stdin)");
    cli.add_flag("--keep-going", opt.keepGoing, "Go on after a command fails (the exit code still reports it)");
    // The range is checked only for a value that was given, so the default 0, no table, is had by
    // leaving the option out.
    cli.add_option("--table", opt.table, "Set up a table of 2, 3 or 4 seats right after start-up")
        ->check(CLI::Range(2, 4));
    cli.add_option("--lang", opt.lang,
                   "Language of this run: a code (ru, uk, pl, de, fr, es, pt_BR, tr, en), or "
                   "system for the "
                   "stored setting and the environment (headless runs speak English without it)")
        ->check([](const std::string& v) {
            // A CLI11 check answers with an empty string for a good value and with the error text
            // for a bad one. "system" is no language code, so it is let through by name.
            return v == "system" || platform::findLanguage(v) ? std::string()
                                                              : "no language '" + v + "'";
        });
    cli.add_option("--screen", opt.firstScreen, "First screen to load (developer entry)")->capture_default_str();

    // Shared by the prefs subcommands: exactly one of them is required, so only that one fills
    // `key`, and `value` stays empty except for set.
    std::string action, key, value;
    bool asInt = false;
    auto* prefsCmd = cli.add_subcommand("prefs", "Inspect or edit the preference store");
    prefsCmd->add_subcommand("list", "Every key with its kind and value");
    auto* getCmd = prefsCmd->add_subcommand("get", "Print one value");
    getCmd->add_option("KEY", key)->required();
    auto* setCmd = prefsCmd->add_subcommand("set", "Store a value (text unless --int)");
    setCmd->add_option("KEY", key)->required();
    setCmd->add_option("VALUE", value)->required();
    setCmd->add_flag("--int", asInt, "Store the value as an integer");
    auto* delCmd = prefsCmd->add_subcommand("delete", "Remove a key");
    delCmd->add_option("KEY", key)->required();
    prefsCmd->require_subcommand(1);

    // The advertising-consent answer: forgetting it brings the consent form back next start.
    auto* consentCmd = cli.add_subcommand("consent", "The advertising-consent answer");
    consentCmd->add_subcommand("reset", "Forget the answer, so the consent form is shown again");
    consentCmd->require_subcommand(1);

    mirel::SimulateOptions sim;
    auto* simCmd = cli.add_subcommand("simulate", "Play whole games on the fast virtual clock, every seat by the robot strategy");
    simCmd->add_option("--games", sim.games, "Number of games")->check(CLI::PositiveNumber);
    simCmd->add_option("--players", sim.players, "Seats at the table (2, 3 or 4)")->check(CLI::Range(2, 4));
    simCmd->add_option("--log", sim.logFile, "Write every game event as one JSON object per line");
    auto* robotsOpt = simCmd->add_option("--robots", sim.robots, "Robot level per seat: classic, strong, or mixed (seat 0 Strong)")
        ->check(CLI::IsMember({"classic", "strong", "mixed"}));
    auto* opponentsOpt = simCmd->add_option("--opponents", sim.opponents,
                                            "The robot seats' rule: classic, cautious, strong or previous (seat 0 plays --seat0)")
        ->check(CLI::IsMember({"classic", "cautious", "strong", "previous"}));
    // needs() makes --seat0 without --opponents a parse error, as the rule for seat 0 has no
    // meaning when --robots sets the levels.
    simCmd->add_option("--seat0", sim.seat0, "With --opponents: seat 0's rule (default strong)")
        ->check(CLI::IsMember({"classic", "cautious", "strong", "previous"}))
        ->needs(opponentsOpt);
    // The two ways to choose the robots shut each other out: giving both is a parse error.
    opponentsOpt->excludes(robotsOpt);
    simCmd->add_flag("--paired", sim.paired, "Deal game g of a run from the seed and g alone, so that runs with other robots play the same deals");
    simCmd->add_option("--worlds", sim.worlds, "Strong robots: sampled deals per decision (default: configuration)")
        ->check(CLI::NonNegativeNumber);
    simCmd->add_option("--think-ms", sim.thinkMs, "Strong robots: processor time per decision instead of --worlds")
        ->check(CLI::NonNegativeNumber);
    simCmd
        ->add_option("--rules", sim.rules,
                     "House rules, comma-separated: passing-on, everyone-adds, hand-limit "
                     "(default: standard)")
        ->check([](const std::string& v) {
            // The parsed rules are used only to judge the text; sim.rules keeps the text itself.
            return parseRulesCode(v) ? std::string() : "unknown house rule in '" + v + "'";
        });

    CommonOptions common;
    // Comes after the last add_subcommand, since addTo walks the commands that exist at this
    // moment.
    common.addTo(cli);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here as a ParseError too; exit() prints the help or the error and returns
        // the matching code, 0 for help.
        return cli.exit(e);
    }
    // An empty string means the option was not given, and the optional then stays empty so that
    // the app uses its default.
    if (!common.dataDir.empty()) opt.dataDir = common.dataDir;
    if (!common.configFile.empty()) opt.configFile = common.configFile;
    if (common.seedGiven()) opt.seed = common.seed;
    opt.offline = common.offline;
    opt.backend = common.backend;

    if (prefsCmd->parsed()) {
        // After the parse, get_subcommands without a filter gives the subcommands that were used;
        // require_subcommand(1) has made sure there is one, so `action` is never empty.
        for (auto* sub : prefsCmd->get_subcommands())
            if (sub->parsed()) action = sub->get_name();
        return runPrefs(opt, action, key, value, asInt);
    }

    if (consentCmd->parsed()) {
        using namespace platform;
        if (!Paths::init(opt.dataDir)) return 2;
        FolderLock lock;
        // Taken without a condition, unlike in runPrefs: the only subcommand here is one that
        // writes.
        if (!lockForWriting(lock)) return 2;
        if (!prefs().open(Paths::persistentDataPath() / "prefs.db")) {
            std::cerr << "mirel: the preference store cannot be used (see the log above)\n";
            return 2;
        }
        // Asked before the reset, because the message depends on whether an answer was there.
        bool had = prefs().hasKey(ConsentService::kAnswerKey);
        ConsentService::resetAnswer();
        std::cout << (had ? "consent: answer forgotten; the form is shown at the next start\n"
                          : "consent: no answer was stored\n");
        return 0;
    }

    if (simCmd->parsed()) {
        // Without --seed each simulation draws a new one, so from here on a seed is always set.
        if (!opt.seed) opt.seed = uint64_t(std::random_device{}());
        opt.headless = true;
        // Simulated games must not touch the player's own profile: a throw-away data folder.
        std::filesystem::path scratch;
        if (!opt.dataDir) {
            // The process number keeps simulations running at the same time in separate folders.
            scratch = std::filesystem::temp_directory_path() / ("mirel-simulate-" + std::to_string(::getpid()));
            opt.dataDir = scratch;
            opt.scratchData = true;
        }
        // Stands before `app` because locals are destroyed in reverse order: the folder is removed
        // only after the app, with its lock and store, is gone, also when init() fails. With
        // --data-dir `scratch` is empty and nothing is removed.
        struct Cleanup {
            std::filesystem::path p;
            ~Cleanup() {
                std::error_code ec;
                if (!p.empty()) std::filesystem::remove_all(p, ec);
            }
        } cleanup{scratch};
        mirel::App app(opt);
        if (!app.init()) return 2;
        // Set after init(), so start-up still logs at the level in force before and only the games
        // themselves are kept quiet.
        platform::setLogLevel(platform::LogLevel::Warn);
        int rc = mirel::runSimulate(app, sim);
        // The result is kept first, then the app goes through its quit path while it and its data
        // folder still exist.
        app.quit();
        return rc;
    }

    // Placed after simulate, which runs headless without a script. A lone "-" is not empty and so
    // passes.
    if (opt.headless && opt.script.empty()) {
        std::cerr << "mirel: --headless needs --script FILE (or - for standard input)\n";
        return 2;
    }
    mirel::App app(opt);
    if (!app.init()) return 2;
    return opt.headless ? app.runHeadless() : app.runWindow();
}
