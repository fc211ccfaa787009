// The whole app against hostile input, headless: configuration files of the wrong shape, replies
// nested 100,000 levels deep or without end, and icons built to hang or bloat the decoder. In
// each case the input is refused with a log line naming it, the state stays as it was, and the
// app goes on answering. Fixtures: tests/fixtures/hostile/.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "backend_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/prefs_store.h"
#include "platform/media/image.h"
#include "screens/more_game_ui.h"
#include "services/ads_manager.h"
#include "state/gs.h"

namespace {

using namespace platform;
using namespace mirel::testing;
namespace fs = std::filesystem;

// The tests give the app bad input, either as a configuration directory or as replies from a local
// scripted server, and advance the clock until the input has been dealt with. Each then checks
// three things: how the refusal was reported, that defaults or placeholders are still in place,
// and that the script driver still gets an answer to a command. The request recorder and the
// recent log lines are shared by the whole process, so they are emptied before each test;
// otherwise the exact counts would include earlier refusals.
const fs::path kFixtures = fs::path(MIREL_TEST_FIXTURES) / "hostile";

// Reads in binary mode, so that the damaged pictures arrive byte for byte. A file that cannot be
// opened gives an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts lines, not occurrences, among the last 500. Expecting exactly 1 shows that a refusal was
// logged and also that it was not repeated.
int linesWith(const std::string& needle) {
    int n = 0;
    for (auto& l : recentLogLines(500)) n += l.find(needle) != std::string::npos;
    return n;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        backendRecorder().clear();
        clearRecentLogLines();
    }
    void TearDown() override {
        // The driver was built on a reference to the app, so it goes first.
        driver_.reset();
        app_.reset();
        undoBackendAppSettings();
    }
    void start(const std::string& backend) {
        app_ = makeBackendApp(dir_.path, backend);
        ASSERT_TRUE(app_);
        driver_ = std::make_unique<mirel::ScriptDriver>(*app_, false);
    }
    // Succeeds only if the driver accepts the line and also prints "ok":true. The printed reply
    // stays in last_ for the failure message.
    bool run(const std::string& line) {
        ::testing::internal::CaptureStdout();
        bool ok = driver_->execute(line);
        last_ = ::testing::internal::GetCapturedStdout();
        return ok && last_.find("\"ok\":true") != std::string::npos;
    }
    // Gives the first finished request of a kind. nullptr means that none was made or that it is
    // still pending, which lets the waits below use it as their condition.
    const BackendRequestRecord* record(const std::string& kind) {
        for (auto& r : backendRecorder().records())
            if (r.kind == kind && r.outcome != "pending") return &r;
        return nullptr;
    }

    ScratchDir dir_{"mirel-hostile-input"};
    std::unique_ptr<mirel::App> app_;
    std::unique_ptr<mirel::ScriptDriver> driver_;
    std::string last_;
};

TEST_F(HostileInput, ConfigurationOfTheWrongShapeIsReportedByNameAndTheDefaultsRun) {
    // A copy of the shipped configuration with members of the wrong type in every file, and an
    // ads.json whose headless block sets keys the file lacks (the merge once read freed memory).
    const fs::path config = dir_.path / "config";
    fs::create_directories(config);
    for (auto& f : fs::directory_iterator(kFixtures / "config"))
        fs::copy_file(f.path(), config / f.path().filename());
    // Built by hand rather than through start(), because this test needs its own configuration
    // file and no backend.
    mirel::AppOptions o;
    o.headless = true;
    o.script = "-";
    o.dataDir = dir_.path / "data";
    o.configFile = config / "mirel.json";
    o.offline = true;
    ::testing::internal::CaptureStderr();
    app_ = std::make_unique<mirel::App>(o);
    // Wrong members must not stop the start: each falls back on its own.
    ASSERT_TRUE(app_->init());
    driver_ = std::make_unique<mirel::ScriptDriver>(*app_, false);
    app_->advance(0.5);
    ::testing::internal::GetCapturedStderr();

    // Each entry pairs a file with a key, so a report under the wrong file name fails. 1e+308 is a
    // number by type and can only be refused for its size.
    for (const char* named :
         {R"(mirel.json: "initialChip" is "50")", R"(mirel.json: "assets")",
          R"(mirel.json: "shareText")", R"(backend.json: "connectTimeoutSeconds" is 1e+308)",
          R"(backend.json: "totalTimeoutSeconds")", R"(backend.json: "imageMaxBytes")",
          R"(backend.json: "_server")", R"(ads.json: "networkA" is 5)", R"(ads.json: "consent")",
          R"(services.json: "isDebugLogEnabled")", R"(services.json: "analyticsSink")"})
        EXPECT_EQ(linesWith(named), 1) << named;
    GS& gs = *GS::Inst;
    // The file holds the string "50" and the default is the number 50, so this value alone would
    // not tell a refusal from a conversion; the log line above does.
    EXPECT_EQ(gs.INITIALCHIP(), 50);
    // Compared with a default-constructed configuration, so the test follows the defaults if they
    // change.
    EXPECT_EQ(gs.backend().backendConfig().connectTimeoutSeconds,
              BackendConfig{}.connectTimeoutSeconds);
    EXPECT_EQ(gs.backend().backendConfig().imageMaxBytes, BackendConfig{}.imageMaxBytes);
    ASSERT_TRUE(AdsManager::Inst);
    EXPECT_TRUE(AdsManager::Inst->adsHideMode);  // from the headless block, merged in whole,
    EXPECT_EQ(int(AdsManager::Inst->_rewardPriority), 1);  // a key the file itself lacks included
    EXPECT_TRUE(run("state")) << last_;
}

TEST_F(HostileInput, DeeplyNestedRepliesAreRefusedAndChangeNothing) {
    ScriptedServer server;
    // Within the counter endpoint's 16 KiB: 8,000 levels. The catalogue: 100,000 levels, 200 KB.
    server.json("/mirel-card-game/count", std::string(8000, '[') + std::string(8000, ']'));
    // About 200,000 bytes, under the catalogue's limit of 262,144, so the depth and not the size
    // must cause the refusal.
    server.json("/MoreGames", "{\"error\":false,\"data\":" + std::string(100000, '[') +
                                  std::string(100000, ']') + "}");
    start(server.base());
    ASSERT_TRUE(advanceUntil(*app_, 5, [&] { return record("count") && record("catalogue"); }));
    // The records finish with the transfer; this leaves time for the replies to be read and
    // refused.
    app_->advance(0.2);
    EXPECT_EQ(linesWith("counter lookup reply refused (nested deeper than 64 levels)"), 1);
    EXPECT_EQ(linesWith("catalogue reply refused (nested deeper than 64 levels)"), 1);
    // "count" is the lookup and "counter" the sending that would follow a readable reply.
    EXPECT_EQ(record("counter"), nullptr);  // no counters sent on a reply that was not read
    EXPECT_TRUE(GS::Inst->_moreGames().empty());
    EXPECT_EQ(GS::Inst->dxProb(), 60);
    EXPECT_TRUE(run("state")) << last_;
}

TEST_F(HostileInput, EndlessRepliesAreCutAtTheirKindsLimit) {
    ScriptedServer server;
    // Atomic because the server's handlers add to it on their own threads while the test reads it.
    std::atomic<size_t> sent{0};
    // Replies that never end: each is cut once it passes the limit of its kind of request.
    auto endless = [&sent](const httplib::Request&, httplib::Response& res) {
        // A chunked reply announces no length, so the client can find out that it is too large
        // only by counting what arrives.
        res.set_chunked_content_provider("application/json",
                                         [&sent](size_t offset, httplib::DataSink& sink) {
                                             // Ends the reply at 64 MiB, so that a client that
                                             // never cuts it off fails the test instead of hanging
                                             // it.
                                             if (offset >= (64u << 20)) return false;
                                             std::string block(64 * 1024, ' ');
                                             // An opening bracket followed by spaces is the start
                                             // of valid JSON, so nothing but the size gives a
                                             // reason to stop.
                                             block[0] = offset == 0 ? '[' : ' ';
                                             sent += block.size();
                                             return sink.write(block.data(), block.size());
                                         });
    };
    server.on("/mirel-card-game/count", endless);
    server.on("/MoreGames", endless);
    start(server.base());
    ASSERT_TRUE(advanceUntil(*app_, 10, [&] { return record("count") && record("catalogue"); }));
    EXPECT_EQ(record("count")->outcome, "failed");
    // The first block of 65,536 bytes is already over this limit.
    EXPECT_EQ(record("count")->error, "response too large (over 16384 bytes)");
    EXPECT_EQ(record("catalogue")->outcome, "failed");
    // Four blocks make exactly 262,144 bytes, so the fifth goes over.
    EXPECT_EQ(record("catalogue")->error, "response too large (over 262144 bytes)");
    // Both replies count towards this sum, and blocks already on their way when the client stops
    // are included, hence the wide margin.
    EXPECT_LT(sent.load(), size_t(32u << 20));  // the server was stopped long before its 64 MiB
    EXPECT_TRUE(GS::Inst->_moreGames().empty());
    EXPECT_TRUE(run("state")) << last_;
}

TEST_F(HostileInput, IconsBuiltToHangOrBloatTheDecoderKeepTheirPlaceholders) {
    ScriptedServer server;
    const std::string good = Image::create(16, 16, Color{0.2f, 0.6f, 0.3f, 1})->encodePng();
    const std::string wide =
        Image::create(2049, 2, Color{1, 0, 0, 1})->encodePng();  // over an icon's 2048
    // The three bad icons come first and the good one last; the checks below rely on these
    // positions.
    const std::vector<std::string> icons = {fixture("png_chunk_past_end.png"),
                                            fixture("jpeg_ff00_hidden_frame.jpg"), wide, good};
    Json data = Json::array();
    for (size_t i = 0; i < icons.size(); ++i) {
        const std::string path = "/icons/" + std::to_string(i);
        // The icon is captured by value, since the handler runs long after this loop. All four go
        // out as image/png, the JPEG included.
        server.on(path, [icon = icons[i]](const httplib::Request&, httplib::Response& res) {
            res.set_content(icon, "image/png");
        });
        data.push_back({{"keyword", "g" + std::to_string(i)},
                        {"name", "Game"},
                        {"icon", server.base() + path},
                        {"link", "https://s/g"}});
    }
    server.json("/mirel-card-game/count", R"({"count":1})");
    // The catalogue itself is well formed, so all four games are listed and only the pictures are
    // at fault.
    server.json("/MoreGames", Json{{"error", false}, {"data", data}}.dump());
    start(server.base());
    ASSERT_TRUE(advanceUntil(
        *app_, 5, [] { return DashboardUI::Inst && GS::Inst->_moreGames().size() == 4; }));
    app_->advance(0.5);
    run("press gcancel");  // the sign-in invitation of a first run
    ASSERT_TRUE(run("wait 0.5")) << last_;
    ASSERT_TRUE(run("press moregame")) << last_;
    ASSERT_TRUE(MoreGameUI::Inst);
    // A reference, so the wait below sees cells that are added later.
    auto& cells = MoreGameUI::Inst->cells;
    ASSERT_TRUE(advanceUntil(*app_, 6, [&] {
        int done = 0;
        // The bad icons count as "ok" too: their transfer succeeds, and the refusal comes only
        // when the bytes are decoded.
        for (auto& r : backendRecorder().records()) done += r.kind == "icon" && r.outcome == "ok";
        // The size is tested first, so cells[3] is not touched before it exists. The good icon
        // proves that its bad neighbours did not block the loading.
        return cells.size() == 4 && done == 4 && cells[3]->_img->isLoaded;
    }));
    app_->advance(0.5);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(cells[i]->_img->isLoaded);
        EXPECT_TRUE(cells[i]->_img->_rectLoader->activeSelf());  // the spinner keeps turning
        // The sprite is still the cell's own first picture, so nothing of a refused icon has
        // reached the screen.
        EXPECT_EQ(cells[i]->_img->icon->sprite, cells[i]->_icons[0]);
    }
    EXPECT_EQ(linesWith("icon refused: truncated PNG (chunk bKGD"), 1);
    EXPECT_EQ(linesWith("icon refused: picture too large (12000x12000"), 1);
    // 2049x2 is only 4,098 pixels, so it is the length of a side that counts here, not the area.
    EXPECT_EQ(linesWith("icon refused: picture too large (2049x2"), 1);
    EXPECT_TRUE(run("state")) << last_;
    EXPECT_TRUE(run("wait 0.5")) << last_;
}

}  // namespace
