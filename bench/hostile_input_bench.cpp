// The real program against each hostile input that once crashed, froze or bloated it: a
// scripted loopback server (or a configuration folder, or a preference store) serves the input,
// `mirel --headless` runs a short script through a pipe, and the benchmark reports the slowest
// answer beyond its command's own time (`overrun_s`; the goal is under 1 s) and the program's peak
// memory (`peak_rss_MB`; the goal is under 300 MB). Run it on the release build:
//   ./build/release/bench/hostile_input_bench
// Relies on the program beside the built assets, and on tests/fixtures/hostile/.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/loopback_server.h"
#include "platform/core/json.h"
#include "platform/media/image.h"

// Runs the built program once per scenario in a fresh temporary folder and measures how far each
// script command overruns. A scenario may add server routes, files and extra arguments before the
// child process starts. The script then goes over a pipe one command at a time, with an answer
// line read before the next command is sent. After the child has ended, its log file is searched
// for a phrase that shows the input was met.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::Json;
using Clock = std::chrono::steady_clock;

const fs::path kBuild = fs::path(MIREL_BENCH_ASSETS).parent_path();
// Two levels above this source file. If the compiler was given a relative path, the fixtures are
// found only from the folder it ran in.
const fs::path kSource = fs::path(__FILE__).parent_path().parent_path();

std::string fixture(const std::string& name) {
    std::ifstream in(kSource / "tests/fixtures/hostile" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Routes are added while the server runs, so they go through one handler and a guarded table.
struct Server {
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    httplib::Server http;
    std::mutex mutex;
    std::map<std::string, Handler> routes;
    std::optional<mirel::testing::ServerThread> run;  // after the server: stops it first
    Server() {
        auto route = [this](const httplib::Request& req, httplib::Response& res) {
            // The handler is copied under the lock and called after its release, so a slow handler
            // does not hold up on() or other requests, and replacing a route cannot destroy a
            // handler that is running.
            Handler h;
            {
                std::lock_guard lock(mutex);
                if (auto it = routes.find(req.path); it != routes.end()) h = it->second;
            }
            if (h)
                h(req, res);
            else
                res.status = 404;
        };
        http.Get(".*", route);
        http.Post(".*", route);
        run.emplace(http);
    }
    std::string base() const { return run->url(); }
    void on(const std::string& path, Handler h) {
        std::lock_guard lock(mutex);
        routes[path] = std::move(h);
    }
    void json(const std::string& path, std::string body) {
        // The body is captured by value because the stored handler outlives this call.
        on(path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    }
    // A reply of `total` bytes with no length, as fast as the client reads it.
    void endless(const std::string& path, size_t total) {
        on(path, [total](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json",
                                             [total](size_t offset, httplib::DataSink& sink) {
                                                 // offset counts the bytes already sent and is
                                                 // checked before each block, so the reply stops at
                                                 // the first 1 MiB boundary at or past total.
                                                 if (offset >= total) return false;
                                                 // Built once, even if several server threads arrive
                                                 // together, and only read afterwards.
                                                 static const std::string block(1 << 20, '[');
                                                 return sink.write(block.data(), block.size());
                                             });
        });
    }
};

struct Run {
    // The largest overrun of any command. It starts at 0, so an early answer cannot make it
    // negative.
    double overrun = 0;  // seconds
    double peakMb = 0;
    // Cleared when a command cannot be written whole or the output ends before an answer.
    bool answeredAll = true;
    int failed = 0;                // answers with "ok":false
    std::vector<std::string> log;  // the diagnostic log's last lines, from the last `state`
};

// Runs the script through the program; every command's answer is timed.
Run runScript(const std::vector<std::string>& args, const std::vector<std::string>& script) {
    // in carries commands to the child and out brings answers back; index 0 is the read end of
    // each, index 1 the write end.
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return Run{.answeredAll = false, .log = {}};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The child drops its copies of the parent's ends. If it kept the write end of its own input,
    // it would never see end of input when the parent closes that pipe.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> all = {(kBuild / "mirel").string(), "--headless", "--script", "-",
                                    "--keep-going"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not change between here and the spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Set in this process and passed on through environ, so both variables also stay set for later
    // scenarios.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MIREL_TOKEN", "Tok3nTok3nTok3nTok3nTok3nTok3n42", 1);
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        return Run{.answeredAll = false, .log = {}};
    posix_spawn_file_actions_destroy(&fa);
    // The parent must let go of the child's ends: while it held out[1] open, reading answers from
    // a dead child would block instead of reporting end of file.
    close(in[0]);
    close(out[1]);
    FILE* answers = fdopen(out[0], "r");
    Run r;
    // Reads the kernel's high-water mark of resident memory, so a peak between two samples is not
    // lost. The value is in kB: 204800 becomes 200. Once the process has ended the line is gone
    // and the result is 0, which the caller's max ignores.
    auto peak = [pid] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
        return 0.0;
    };
    std::string line;
    for (const std::string& command : script) {
        const std::string sent = command + "\n";
        auto start = Clock::now();
        if (write(in[1], sent.data(), sent.size()) != ssize_t(sent.size())) r.answeredAll = false;
        char* got = nullptr;
        size_t cap = 0;
        if (getline(&got, &cap, answers) < 0) r.answeredAll = false;
        // The program's time only: reading a big answer into ordered JSON here takes its own.
        const auto answered = Clock::now();
        if (got) {
            // The limits are wide because an answer that does not parse is neither counted as
            // failed nor searched for log lines.
            auto answer =
                platform::parseJson(got, nullptr, {.maxBytes = size_t(1) << 30, .maxDepth = 1000});
            // An answer without an "ok" member counts as failed too, since value() falls back to
            // false.
            if (answer && answer->value("ok", false) == false) {
                ++r.failed;
                std::fprintf(stderr, "hostile_input_bench: %s -> %s", command.c_str(), got);
            }
            if (answer && command == "state" && (*answer)["result"].contains("log")) {
                r.log.clear();
                for (auto& l : (*answer)["result"]["log"]) r.log.push_back(l.get<std::string>());
            }
        }
        free(got);
        // A wait is meant to take its own time, so that is subtracted: "wait 4" answered after 4.3
        // s is 0.3 s over. Other commands have no allowance.
        double own = command.rfind("wait ", 0) == 0 ? std::stod(command.substr(5)) : 0;
        const double over = std::chrono::duration<double>(answered - start).count() - own;
        if (over > 0.5)
            std::fprintf(stderr, "hostile_input_bench: %s answered %.2f s late\n", command.c_str(),
                         over);
        r.overrun = std::max(r.overrun, over);
        r.peakMb = std::max(r.peakMb, peak());
        if (std::getenv("MIREL_BENCH_VERBOSE"))
            std::fprintf(stderr, "hostile_input_bench: %s: peak %.0f MB\n", command.c_str(),
                         peak());
    }
    // Closed before waitpid: a child still reading commands would otherwise wait for more input
    // while this process waits for it to end.
    close(in[1]);
    fclose(answers);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

// HOSTILE fills these members by position, so their order is part of every use below. serve and
// prepare may be empty, and BM_HostileInput tests them before calling.
struct Scenario {
    const char* expect = "";  // a log line that shows the input was met and refused
    std::function<void(Server&)> serve = {};
    std::vector<std::string> script = {};
    std::function<std::vector<std::string>(const fs::path& dir)> prepare = {};  // extra arguments
};

// Shared by the icon and page scenarios. The waits leave time for replies to arrive, and a freeze
// shows up as a late answer to whichever command is running then.
const std::vector<std::string> kOpenMoreGames = {
    "wait 4", "press gcancel", "wait 0.5", "press moregame", "wait 3",
    "state",  "tree",          "wait 1",   "state",          "quit"};

// The icon address is base followed directly by the path, so each path must start with a slash.
// The path also serves as keyword and name, which tells the entries apart.
std::string catalogueWithIcons(const std::string& base, const std::vector<std::string>& paths) {
    Json data = Json::array();
    for (auto& p : paths)
        data.push_back(
            {{"keyword", p}, {"name", p}, {"icon", base + p}, {"link", "https://s/d?id=x"}});
    return Json{{"error", false}, {"data", data}}.dump();
}

// Lists the hostile icon beside a valid one, so a single run meets both. The hostile bytes are
// labelled image/png whatever they are, the JPEG fixture included.
void serveIcons(Server& s, const std::string& hostile) {
    s.json("/mirel-card-game/count", R"({"count":1})");
    s.json("/MoreGames", catalogueWithIcons(s.base(), {"/icons/hostile", "/icons/good"}));
    s.on("/icons/hostile", [hostile](const httplib::Request&, httplib::Response& res) {
        res.set_content(hostile, "image/png");
    });
    const std::string good = platform::Image::create(64, 64, {0.2f, 0.5f, 0.3f, 1})->encodePng();
    s.on("/icons/good", [good](const httplib::Request&, httplib::Response& res) {
        res.set_content(good, "image/png");
    });
}

void servePage(Server& s, std::string page) {
    s.json("/mirel-card-game/count", R"({"count":1})");
    s.json("/MoreGames", R"({"error":false,"data":[]})");  // empty: the more-games page opens
    s.on("/PreMoreGames", [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html");
    });
}

// Copies the built configuration first and the hostile files over it. The order matters: hostile
// files replace those of the same name, while the rest stay as built. The path returned is that of
// mirel.json in the copy.
fs::path configWith(const fs::path& dir) {
    fs::create_directories(dir / "config");
    for (auto& f : fs::directory_iterator(kBuild / "config"))
        if (f.is_regular_file())
            fs::copy_file(f.path(), dir / "config" / f.path().filename(),
                          fs::copy_options::overwrite_existing);
    for (auto& f : fs::directory_iterator(kSource / "tests/fixtures/hostile/config"))
        fs::copy_file(f.path(), dir / "config" / f.path().filename(),
                      fs::copy_options::overwrite_existing);
    return dir / "config" / "mirel.json";
}

void BM_HostileInput(benchmark::State& state, Scenario sc) {
    for (auto _ : state) {
        // The process number keeps two benchmark runs at the same time out of each other's folder.
        const fs::path dir =
            fs::temp_directory_path() / ("mirel-hostile-bench-" + std::to_string(getpid()));
        // Process numbers recur, and a folder left by an interrupted run could hold a prefs.db, on
        // which the scenarios' CREATE TABLE would fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Started even for scenarios without routes: the program's requests to this address then
        // get a quick 404.
        Server server;
        if (sc.serve) sc.serve(server);
        std::vector<std::string> args = {"--data-dir", (dir / "d").string(), "--backend",
                                         server.base()};
        // Has to run before the program starts, because it plants the files that the program is to
        // find.
        if (sc.prepare) {
            auto more = sc.prepare(dir);
            args.insert(args.end(), more.begin(), more.end());
        }
        Run r = runScript(args, sc.script);
        // The whole diagnostic log of the run, and every answer that failed.
        std::ifstream logFile(dir / "d" / "cache" / "mirel.log");
        // Replaces the lines kept from the last state answer, so that messages logged after it are
        // searched too.
        r.log.clear();
        for (std::string l; std::getline(logFile, l);) r.log.push_back(l);
        state.counters["overrun_s"] = r.overrun;
        state.counters["peak_rss_MB"] = r.peakMb;
        state.counters["answered"] = r.answeredAll ? 1 : 0;
        state.counters["failed"] = r.failed;
        // The label becomes the last log line with the expected phrase, cut to 110 characters.
        // Without a match it says NOT SEEN, a sign that good figures may come from a run that
        // never met the input.
        std::string seen = "NOT SEEN: " + std::string(sc.expect);
        for (auto& l : r.log)
            if (l.find(sc.expect) != std::string::npos) seen = l.substr(0, 110);
        state.SetLabel(seen);
        fs::remove_all(dir);
    }
}

// Opens and closes the same number of arrays, so the text is well-formed JSON at any depth: 3
// gives [[[]]].
std::string nested(int levels) {
    return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
}

// Repeats whole groups of tags until the size is reached, then cuts to exactly that many bytes, so
// the page may end inside a tag.
std::string perWordTags(size_t bytes) {
    std::string s;
    while (s.size() < bytes)
        s += "<style>p{}</style>word <script>x</script>word <title>t</title>word "
             "<textarea>t</textarea>";
    s.resize(bytes);
    return s;
}

// For inputs that are met at start-up, with no button presses needed.
const std::vector<std::string> kStart = {"wait 3", "state", "tree", "wait 1", "state", "quit"};

// The variadic part takes in the commas inside the lambdas and becomes Scenario's initialiser;
// nullptr leaves serve empty. One iteration is enough, as each one starts the program and sits
// through seconds of scripted waits.
#define HOSTILE(name, ...)                                          \
    BENCHMARK_CAPTURE(BM_HostileInput, name, Scenario{__VA_ARGS__}) \
        ->Iterations(1)                                             \
        ->Unit(benchmark::kSecond)

HOSTILE(
    deep_json_replies, "catalogue reply refused (nested deeper",
    [](Server& s) {
        // Both replies are well-formed, so depth is the only ground for refusing them.
        s.json("/mirel-card-game/count", nested(100000));
        s.json("/MoreGames", "{\"error\":false,\"data\":" + nested(100000) + "}");
    },
    kStart);
HOSTILE(
    png_chunk_past_end_icon, "icon refused",
    [](Server& s) { serveIcons(s, fixture("png_chunk_past_end.png")); }, kOpenMoreGames);
HOSTILE(
    page_of_4MB_with_a_tag_per_word, "CallOnLoaded",
    [](Server& s) { servePage(s, perWordTags(4000000)); },
    kOpenMoreGames);  // under the page view's 4 MiB
HOSTILE(
    page_of_4MB_of_text_and_links, "CallOnLoaded",
    [](Server& s) {
        std::string page;
        // Stops at the first paragraph that reaches 3,990,000 bytes. A paragraph adds under 200,
        // so the page stays below 4 MiB (4,194,304).
        for (int i = 0; page.size() < 3990000; ++i)
            page += "<p>Paragraph " + std::to_string(i) +
                    " of plain words that wrap across the width of the page, <a href=\"/x\">a "
                    "link</a>, and <b>bold</b> words.</p>";
        servePage(s, page);
    },
    kOpenMoreGames);
HOSTILE(
    jpeg_ff00_hidden_frame_icon, "icon refused",
    [](Server& s) { serveIcons(s, fixture("jpeg_ff00_hidden_frame.jpg")); }, kOpenMoreGames);
HOSTILE(
    replies_of_1_5GB, "response too large",
    [](Server& s) {
        // 1536 MiB, or 1,610,612,736 bytes, sent without a length, so the client can notice the
        // size only while reading.
        s.endless("/mirel-card-game/count", size_t(1536) << 20);
        s.endless("/MoreGames", size_t(1536) << 20);
    },
    kStart);
HOSTILE(config_of_the_wrong_shape, "config: ", nullptr, kStart, [](const fs::path& dir) {
    return std::vector<std::string>{"--config", configWith(dir).string()};
});
HOSTILE(prefs_table_without_primary_key, "no primary key", nullptr, kStart,
        [](const fs::path& dir) {
            // Matches the --data-dir argument that BM_HostileInput passes, which is the d folder
            // inside dir.
            fs::create_directories(dir / "d" / "data");
            sqlite3* db = nullptr;
            sqlite3_open((dir / "d" / "data" / "prefs.db").c_str(), &db);
            // The key column lacks the PRIMARY KEY that storeWith declares, while the row itself
            // is ordinary.
            sqlite3_exec(db,
                         "CREATE TABLE prefs (key TEXT, kind TEXT, value); INSERT INTO prefs "
                         "VALUES ('chip','text','77')",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return std::vector<std::string>{};
        });
// A store written by something else: rows the game reads back whole.
std::vector<std::string> storeWith(const fs::path& dir, const std::string& sql) {
    fs::create_directories(dir / "d" / "data");
    sqlite3* db = nullptr;
    sqlite3_open((dir / "d" / "data" / "prefs.db").c_str(), &db);
    // sqlite3_exec runs the statements in order, so the rows in sql find the table already
    // created.
    sqlite3_exec(db,
                 ("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value "
                  "NOT NULL);" +
                  sql)
                     .c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return {};
}
// Screenshots are taken in the lobby and on the profile, so the stored name has to be drawn in
// both. /dev/shm is held in memory, which keeps disk speed out of the answer times; the second
// picture overwrites the first.
const std::vector<std::string> kLobbyAndProfile = {"wait 4",
                                                   "screenshot /dev/shm/mirel-hostile-bench.png",
                                                   "state",
                                                   "tree",
                                                   "press gcancel",
                                                   "wait 0.5",
                                                   "press profile",
                                                   "wait 1",
                                                   "screenshot /dev/shm/mirel-hostile-bench.png",
                                                   "quit"};
HOSTILE(username_of_1MiB, "the stored name is longer", nullptr, kLobbyAndProfile,
        [](const fs::path& dir) {
            // In SQLite's printf the precision of %c is a repeat count, so this stores a name of
            // 1,048,576 letters.
            return storeWith(dir,
                             "INSERT INTO prefs VALUES ('username', 'text', "
                             "printf('%.*c', 1048576, 'W'))");
        });
HOSTILE(prefs_of_100000_rows, "playerName:", nullptr, kStart, [](const fs::path& dir) {
    // The recursive query counts from 1 to 100000 and writes the rows k1 to k100000, each with its
    // number as value.
    return storeWith(dir,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "100000) INSERT INTO prefs SELECT 'k' || i, 'int', i FROM n");
});
HOSTILE(
    ordered_list_at_the_32_bit_end, "CallOnLoaded",
    [](Server& s) {
        // The list starts at the largest signed 32-bit number, so the second of the 1000 items
        // already lies past that range.
        std::string page = "<ol start=\"2147483647\">";
        for (int i = 0; i < 1000; ++i) page += "<li>item</li>";
        servePage(s, page + "</ol>");
    },
    kOpenMoreGames);
HOSTILE(
    catalogue_percentages_at_the_32_bit_ends, "outside 0..100",
    [](Server& s) {
        s.json("/mirel-card-game/count", R"({"count":1})");
        // One percentage sits at the lowest signed 32-bit value and two at the highest; the empty
        // data list leaves no catalogue entries to affect the result.
        s.json(
            "/MoreGames",
            R"({"error":false,"dxProb":-2147483648,"winningProb":2147483647,"compulsoryProb":2147483647,"data":[]})");
    },
    kStart);

}  // namespace
