// The mirel-server program: serves the maker's endpoints and the games service until SIGINT or
// SIGTERM, or prints the stored counters with `report`. Defaults are the files installed beside
// the program (config/, assets/MoreGames) and the XDG data folder of mirel.
#include <CLI/CLI.hpp>
#include <pthread.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "server/http_server.h"
#include "server/report.h"
#include "server/secrets.h"

namespace fs = std::filesystem;
using namespace mirel::server;

namespace {

fs::path executableDir() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : p.parent_path();
}

fs::path defaultDatabase() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return fs::path(xdg) / "mirel" / "server.db";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "mirel" / "server.db";
}

int runReport(const fs::path& db) {
    std::string error;
    auto store = Store::open(db, &error, /*mustExist=*/true);
    if (!store) {
        std::cerr << "mirel-server: " << error << '\n';
        return 2;
    }
    printReport(*store, std::cout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_default_logger(spdlog::stderr_color_mt("mirel-server"));
    spdlog::set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");

    // Beside the program (the build tree), else ../share/mirel from it (installed under a prefix).
    fs::path base = executableDir();
    if (std::error_code ec; !fs::is_directory(base / "config", ec))
        base = (base / ".." / "share" / "mirel").lexically_normal();
    ServerOptions opt;
    opt.catalogue = base / "config" / "catalogue.json";
    opt.pages = base / "config" / "pages";
    opt.icons = base / "assets" / "MoreGames";
    opt.release = base / "config" / "release.json";
    opt.db = defaultDatabase();

    CLI::App cli{
        "mirel-server: the reference server of Mirel's web endpoints (usage counters, the "
        "more-games catalogue and its taps, feedback, the rules and privacy pages, icons, the "
        "update check) and of its games service (sign-in, scores, leaderboard).\n"
        "The access token is read from MIREL_TOKEN, else from "
        "${XDG_CONFIG_HOME:-~/.config}/mirel/token (first line); without either a new token is "
        "generated into that file. See docs/server.md."};
    cli.add_option("--address", opt.address, "Address to listen on")->capture_default_str();
    cli.add_option("--port", opt.port, "Port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cli.add_option("--db", opt.db, "SQLite database file")->capture_default_str();
    cli.add_option("--catalogue", opt.catalogue, "Catalogue of the maker's games (JSON)")
        ->capture_default_str();
    cli.add_option("--pages", opt.pages, "Folder of rules/<keyword>.html and privacy.html")
        ->capture_default_str();
    cli.add_option("--icons", opt.icons, "Folder of the catalogue icons <keyword>.png")
        ->capture_default_str();
    cli.add_option("--release", opt.release, "Newest release {\"version\",\"url\"} (JSON)")
        ->capture_default_str();
    cli.add_option("--location", opt.location, "Location label the counter lookup reports")
        ->capture_default_str();
    cli.add_option("--threads", opt.threads,
                   "Worker threads (each open keep-alive connection holds one)")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();

    fs::path reportDb = opt.db;
    auto* report = cli.add_subcommand("report", "Print the stored counters by date, the taps and feedback");
    report->add_option("--db", reportDb, "SQLite database file")->capture_default_str();

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (report->parsed()) return runReport(reportDb);

    // Signals are taken by one thread with sigwait, so stopping never runs in a signal handler.
    // Blocked before any other thread starts, so every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    const char* env = std::getenv("MIREL_TOKEN");
    const auto token = loadOrCreateToken(env ? std::optional<std::string>(env) : std::nullopt,
                                         defaultTokenFile(), &error);
    if (!token) {
        spdlog::error("mirel-server: no access token: {}", error);
        return 2;
    }
    opt.token = *token;
    auto server = MirelServer::create(opt, &error);
    if (!server || server->bind(&error) < 0) {
        spdlog::error("mirel-server: {}", error);
        return 2;
    }

    std::atomic<bool> served{false};
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (served) return;  // woken by main below after serving ended on its own
        spdlog::info("mirel-server: signal {}, stopping", sig);
        // A signal that comes before the listener runs waits for it, so it is not lost.
        while (!server->isRunning() && !served) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server->stop();
    });
    const bool ok = server->run();
    served = true;
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    server.reset();  // closes the database
    spdlog::info("mirel-server: stopped");
    return ok ? 0 : 1;
}
