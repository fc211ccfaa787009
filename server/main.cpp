// The mirel-server program: serves the maker's endpoints and the games service until SIGINT or
// SIGTERM, prints the stored counters with `report`, or moves a SQLite file into PostgreSQL
// with `migrate`. Defaults are the files installed beside the program (config/,
// assets/MoreGames) and the XDG data folder of mirel.
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "server/http_server.h"
#include "server/log_sink.h"
#include "server/migrate.h"
#include "server/pg_store.h"
#include "server/report.h"
#include "server/secrets.h"

namespace fs = std::filesystem;
using namespace mirel::server;

namespace {

// Finds the files and database to use, reads the command line into one ServerOptions, then either
// runs a one-shot command or serves until stopped. Paths are worked out from the program's own
// location and the environment before the options are declared, so they appear as defaults that
// the command line can override. Report and migrate return before any signal, token or server
// work. Serving needs a fixed order: log, signal mask, token, descriptor limit, create, bind, run.
// The main thread runs the server while a second thread waits for the stop signal, and both share
// the server and one atomic flag.
fs::path executableDir() {
    std::error_code ec;
    // The link holds the program's full path however it was started, by a relative path or through
    // PATH.
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the working directory stands in for the program's folder.
    return ec ? fs::current_path(ec) : p.parent_path();
}

// An empty variable counts as unset. With XDG_DATA_HOME=/data the result is /data/mirel/server.db;
// without it, HOME=/home/u gives /home/u/.local/share/mirel/server.db; with neither, the path is
// relative to the working directory.
fs::path defaultDatabase() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return fs::path(xdg) / "mirel" / "server.db";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "mirel" / "server.db";
}

int runReport(const std::string& db) {
    std::string error;
    StoreOptions o;
    o.mustExist = true;
    // The report reads from this one thread, so a single read connection is enough.
    o.readConnections = 1;
    auto store = Store::open(db, &error, o);
    if (!store) {
        std::cerr << "mirel-server: " << error << '\n';
        return 2;
    }
    // Whole or not at all: a database that stops answering midway prints no half a report.
    std::ostringstream text;
    try {
        printReport(*store, text);
    } catch (const StoreUnavailable& e) {
        std::cerr << "mirel-server: report: the database did not answer: " << e.what() << '\n';
        return 2;
    }
    // Reached only when printReport returned without throwing, so standard output gets a complete
    // report or nothing.
    std::cout << text.str();
    return 0;
}

int runMigrate(const std::string& from, const std::string& to) {
    std::string error;
    MigrationCounts n;
    if (!migrateToPostgres(from, to, &n, &error)) {
        std::cerr << "mirel-server: migrate: " << error << '\n';
        return 2;
    }
    // The target goes through redactUrl because a PostgreSQL URL may carry a password, which must
    // not land on a terminal or in a captured log.
    std::cout << "Moved " << n.counters << " counters, " << n.taps << " taps, " << n.feedback
              << " feedback messages and " << n.players << " players from " << from << " into "
              << redactUrl(to) << ".\n";
    if (n.playersKept > 0)
        std::cout << n.playersKept << " players were there already and were kept as they were.\n";
    if (n.textsMended > 0)
        std::cout << n.textsMended << " texts held bytes PostgreSQL cannot store; those bytes "
                  << "became U+FFFD.\n";
    return 0;
}

// Every connection needs a descriptor: the soft limit goes up to the hard one, and the
// connection limit down to what that allows.
void fitDescriptorLimit(ServerOptions& opt) {
    rlimit lim{};
    // With no readable limit there is nothing to fit against, so the options stay as given.
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    if (lim.rlim_cur < lim.rlim_max) {
        // Raising the soft limit up to the hard one needs no privilege. The limit is read again
        // after the attempt, so the sums below use what is really in force, even if the raise was
        // refused.
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
        ::getrlimit(RLIMIT_NOFILE, &lim);
    }
    // Database connections, the log, the listening socket and the event loops need some too.
    const rlim_t reserve = 64 + 2 * opt.threads;
    // RLIM_INFINITY means no cap, so it is ruled out before the value is used as a number.
    if (lim.rlim_cur != RLIM_INFINITY && opt.maxConnections + reserve > lim.rlim_cur) {
        // With 4 threads the reserve is 64 + 8 = 72, so a limit of 1024 leaves 952 connections.
        // The test against reserve + 16 comes before the subtraction because these types are
        // unsigned: a limit of 50 minus 72 would wrap to a huge number, and 16 is used instead.
        const std::size_t fit = lim.rlim_cur > reserve + 16 ? lim.rlim_cur - reserve : 16;
        spdlog::warn("mirel-server: {} open files allowed; --max-connections lowered from {} to {}",
                     lim.rlim_cur, opt.maxConnections, fit);
        opt.maxConnections = fit;
    }
}

}  // namespace

int main(int argc, char** argv) {
    useServerLog();

    // Beside the program (the build tree), else ../share/mirel from it (installed under a prefix).
    fs::path base = executableDir();
    // The error_code form makes a missing or unreadable folder count as "not there" instead of
    // throwing. For /usr/bin/mirel-server without /usr/bin/config, the base becomes
    // /usr/share/mirel; lexically_normal folds the ".." as text only.
    if (std::error_code ec; !fs::is_directory(base / "config", ec))
        base = (base / ".." / "share" / "mirel").lexically_normal();
    // These defaults must be set before the options are added, because capture_default_str copies
    // the value a variable holds at that moment into the help text.
    ServerOptions opt;
    opt.catalogue = base / "config" / "catalogue.json";
    opt.pages = base / "config" / "pages";
    opt.icons = base / "assets" / "MoreGames";
    opt.release = base / "config" / "release.json";
    opt.db = defaultDatabase().string();

    CLI::App cli{
        "mirel-server: the reference server of Mirel's web endpoints (usage counters, the "
        "more-games catalogue and its taps, feedback, the rules and privacy pages, icons, the "
        "update check) and of its games service (sign-in, scores, leaderboard).\n"
        "The access token is read from MIREL_TOKEN, else from "
        "${XDG_CONFIG_HOME:-~/.config}/mirel/token (first line); without either a new token is "
        "generated into that file. At start it prints {\"address\":A,\"port\":P} on standard "
        "output. See docs/server.md."};
    // Each option writes straight into the variable it is bound to, so those variables must live
    // until the parse is done.
    cli.add_option("--address", opt.address, "Address to listen on")->capture_default_str();
    cli.add_option("--port", opt.port, "Port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cli.add_option("--db", opt.db, "SQLite database file, or a postgresql:// URL")
        ->capture_default_str();
    cli.add_option("--catalogue", opt.catalogue, "Catalogue of the maker's games (JSON)")
        ->capture_default_str();
    cli.add_option("--pages", opt.pages, "Folder of rules/<keyword>.html and privacy.html")
        ->capture_default_str();
    cli.add_option("--icons", opt.icons, "Folder of the catalogue icons <keyword>.png")
        ->capture_default_str();
    cli.add_option("--release", opt.release, "Newest release {\"version\",\"url\"} (JSON)")
        ->capture_default_str();
    cli.add_option("--location", opt.location,
                   "Location label the counter lookup reports (1 to 128 printable characters)")
        ->capture_default_str();
    cli.add_option("--threads", opt.threads,
                   "Event loops, each serving its share of the connections and their requests")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    cli.add_option("--keep-alive-seconds", opt.keepAliveSeconds,
                   "Seconds an idle keep-alive connection stays open")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    cli.add_option("--read-timeout-seconds", opt.readTimeoutSeconds,
                   "Seconds a request may take to arrive, from its first byte to its last")
        ->check(CLI::Range(1, 600))
        ->capture_default_str();
    // This is a wish, not a promise: fitDescriptorLimit may change it later to suit the process's
    // open file limit.
    cli.add_option("--max-connections", opt.maxConnections,
                   "Open connections at most; beyond them new ones are answered 503")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cli.add_option("--max-connections-per-address", opt.maxConnectionsPerAddress,
                   "Open connections one client address (IPv6: one /64) may hold; behind a "
                   "trusted proxy, the client it names")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cli.add_flag("--reuse-port", opt.reusePort,
                 "Let other processes listen on the same port (SO_REUSEPORT); off: a taken port "
                 "stops the start");
    cli.add_option("--signin-burst", opt.signinBurst, "Sign-ins one address may make at once")
        ->check(CLI::Range(1.0, 1e6))
        ->capture_default_str();
    cli.add_option("--signin-per-minute", opt.signinPerMinute,
                   "Sign-ins an address earns back per minute")
        ->check(CLI::Range(0.0, 1e6))
        ->capture_default_str();
    cli.add_option("--trusted-proxy", opt.trustedProxies,
                   "Address of a load balancer whose X-Forwarded-For names the client and whose "
                   "X-Forwarded-Proto the scheme it used (repeatable)");
    // When set, replyOrigin uses it before looking at the Host header or a proxy's scheme.
    cli.add_option("--public-url", opt.publicUrl,
                   "Address clients reach the server at (https://games.example.com); the "
                   "catalogue's icons are made absolute on it");

    std::string logFile;
    std::uintmax_t logMaxMiB = 64;
    int logKeep = 3;
    cli.add_option("--log", logFile,
                   "Write the log into this file instead of standard error; it is turned over "
                   "by size (FILE.1, FILE.2, ...)");
    cli.add_option("--log-max-mib", logMaxMiB, "MiB the log file holds before it is turned over")
        ->check(CLI::Range(1, 1 << 20))
        ->capture_default_str();
    cli.add_option("--log-keep", logKeep, "Older log files kept beside the log file")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();

    // The subcommands have variables of their own, filled here with the default path before
    // parsing. The database for a report is therefore the --db written after the word report.
    std::string reportDb = opt.db;
    auto* report =
        cli.add_subcommand("report", "Print the stored counters by date, the taps and feedback");
    report->add_option("--db", reportDb, "SQLite database file, or a postgresql:// URL")
        ->capture_default_str();
    std::string migrateFrom = opt.db, migrateTo;
    auto* migrate = cli.add_subcommand(
        "migrate",
        "Move the counters, taps, feedback and players of a SQLite file into PostgreSQL");
    migrate->add_option("--from", migrateFrom, "SQLite database file")->capture_default_str();
    // Required only when migrate is used; a plain start does not ask for it.
    migrate->add_option("--to", migrateTo, "postgresql:// URL of the database")->required();

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives here as a ParseError; exit prints the fitting text and
        // gives 0 for help, nonzero for a real mistake.
        return cli.exit(e);
    }
    // Both commands leave before the signals are blocked, so Ctrl-C still ends them at once, and
    // before a token is read or generated.
    if (report->parsed()) return runReport(reportDb);
    if (migrate->parsed()) return runMigrate(migrateFrom, migrateTo);
    if (!logFile.empty()) {
        std::string why;
        // The option counts MiB and the log wants bytes: 64 becomes 67108864. The largest value
        // allowed, 2^20 MiB, is 2^40 bytes and fits in 64 bits.
        if (!useServerLogFile(logFile, logMaxMiB * 1024 * 1024, logKeep, &why)) {
            spdlog::error("mirel-server: cannot write the log: {}", why);
            return 2;
        }
    }

    // Signals are taken by one thread with sigwait, so stopping never runs in a signal handler.
    // Blocked before any other thread starts, so every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // sigwait needs its signals blocked; otherwise their default action would end the process
    // without the orderly stop below. One that arrives during the start stays pending until the
    // waiter collects it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    flushServerLogEverySecond();

    std::string error;
    const char* env = std::getenv("MIREL_TOKEN");
    // An unset variable is passed as nullopt and a set one as its text, so the two cases stay
    // distinct for loadOrCreateToken.
    const auto token = loadOrCreateToken(env ? std::optional<std::string>(env) : std::nullopt,
                                         defaultTokenFile(), &error);
    if (!token) {
        spdlog::error("mirel-server: no access token: {}", error);
        return 2;
    }
    opt.token = *token;
    // Must come before create, which is handed the options with the connection limit already
    // fitted.
    fitDescriptorLimit(opt);
    auto server = MirelServer::create(opt, &error);
    // bind is tried only on a server that was created; a negative result is failure, and either
    // step leaves its reason in error.
    if (!server || server->bind(&error) < 0) {
        spdlog::error("mirel-server: {}", error);
        return 2;
    }
    // One machine-readable line, so a script (or a test) that asked for port 0 learns the port.
    std::cout << Json{{"address", opt.address}, {"port", server->port()}}.dump() << std::endl;

    // Atomic because main writes it while the waiter thread reads it.
    std::atomic<bool> served{false};
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (served) return;  // woken by main below after serving ended on its own
        spdlog::info("mirel-server: signal {}, stopping", sig);
        server->stop();  // also before run() starts: run() then returns at once
    });
    // Holds the main thread until serving ends, through stop() or by itself.
    const bool ok = server->run();
    // Set before the wake-up signal; the other way round, the waiter could wake first, log a
    // signal nobody sent and call stop().
    served = true;
    // Wakes a waiter still in sigwait. The signal is blocked there, so it cannot kill the process,
    // and the handle stays valid until the join even if a real signal already ended the waiter.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // The waiter uses server by reference, so it must be finished before the server is destroyed.
    waiter.join();
    server.reset();  // answers the queued writes, then closes the database
    spdlog::info("mirel-server: stopped");
    spdlog::shutdown();  // writes the last lines
    // Exit codes: 0 after a normal stop, 1 when run() reported failure, 2 in the earlier returns
    // for a start that failed.
    return ok ? 0 : 1;
}
