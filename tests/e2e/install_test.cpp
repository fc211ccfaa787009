// The build installed as a desktop program: `cmake --install` into a fresh prefix puts the
// programs, assets, configuration, desktop entry, icons and AppStream metadata where a desktop
// looks for them; the installed game runs from there headless (lobby, screenshot) and the
// installed server serves the pages installed beside it; the .deb holds the same tree and names
// the runtime packages it needs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "driven.h"
#include "platform/core/json.h"
#include "platform/media/image.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::Driven;
using mirel::e2e::readText;
using mirel::e2e::runShell;

// Checks what the build's own install and packaging steps produce, both written to temporary
// folders. The fixture installs once for its group of tests and keeps the folder, exit code and
// log in static members, which SetUp() consults before each test. One test of the group inspects
// the files, the other runs the installed game and then the server from that prefix. The package
// test stands outside the fixture and packs straight from the build folder. The identifier below
// names the desktop entry, the metadata and the icons in both trees.
const char* const kId = "org.mirel.cardgame";  // the package identifier of the build
// Each size gives both the folder name and the expected width and height: 48 is looked up under
// 48x48 and must decode to 48 by 48.
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The members are static because the install happens before any fixture object exists, and
// GoogleTest makes a new object for each test. The tests share one installed tree, so they should
// not change the files under prefix().
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("mirel-install-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        std::string out;
        // Standard error is joined to the log, so a failed install can be explained by the message
        // in SetUp().
        rc_ = runShell(std::string(MIREL_CMAKE_COMMAND) + " --install " + MIREL_BUILD_DIR +
                           " --prefix " + (root_ / "usr").string() + " 2>&1",
                       &out);
        installLog_ = out;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code form reports a failed removal through `ec` instead of throwing during
        // teardown.
        fs::remove_all(root_, ec);
    }
    // A fatal failure here makes GoogleTest skip the test body, so a broken install is reported
    // with its log and not as a row of missing files. rc_ starts at -1, so it fails too if the
    // install could not be run.
    void SetUp() override { ASSERT_EQ(rc_, 0) << installLog_; }
    static fs::path prefix() { return root_ / "usr"; }

    static inline fs::path root_;
    static inline int rc_ = -1;
    static inline std::string installLog_;
};

TEST_F(Installed, EveryFileIsWhereTheDesktopLooksForIt) {
    const std::string id = kId;
    // The paths must stay relative: joining an absolute path to prefix() would replace the prefix
    // and look at the machine's own files. EXPECT lets one run name every missing file.
    for (const fs::path& p :
         {fs::path("bin/mirel"), fs::path("bin/mirel-server"),
          fs::path("share/mirel/assets/icon.png"), fs::path("share/mirel/assets/Cards"),
          fs::path("share/mirel/config/mirel.json"),
          fs::path("share/mirel/config/pages/privacy.html"),
          fs::path("share/applications/" + id + ".desktop"),
          fs::path("share/metainfo/" + id + ".metainfo.xml"),
          fs::path("share/locale/ru/LC_MESSAGES/mirel.mo"),
          fs::path("share/locale/pt_BR/LC_MESSAGES/mirel.mo"),
          fs::path("share/mirel/config/pages/rules/mirel.de.html")})
        EXPECT_TRUE(fs::exists(prefix() / p)) << p;
    EXPECT_FALSE(fs::exists(prefix() / "share/mirel/assets/assets.stamp"));
    for (int size : kIconSizes) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        auto icon = platform::Image::load(
            (prefix() / "share/icons/hicolor" / dim / "apps" / (id + ".png")).string());
        ASSERT_TRUE(icon) << dim;
        EXPECT_EQ(icon->width(), size);
        EXPECT_EQ(icon->height(), size);
    }
    const std::string desktop =
        readText((prefix() / "share/applications" / (id + ".desktop")).string());
    // The newline in the searched text pins the end of the value: `Exec=mirel` followed by
    // arguments or a longer program name would not match.
    EXPECT_NE(desktop.find("Exec=mirel\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Icon=" + id + "\n"), std::string::npos) << desktop;
    // Merged from the catalogues: the menu shows the entry in the desktop's language.
    EXPECT_NE(desktop.find("Comment[de]="), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("GenericName[ru]=Карточная игра\n"), std::string::npos) << desktop;
    const std::string meta =
        readText((prefix() / "share/metainfo" / (id + ".metainfo.xml")).string());
    EXPECT_NE(meta.find("xml:lang=\"tr\""), std::string::npos);
    // The desktop's own checkers, where they are installed (scripts/install-deps.sh does).
    std::string out;
    if (runShell("command -v desktop-file-validate >/dev/null") == 0) {
        const fs::path entry = prefix() / "share/applications" / (id + ".desktop");
        EXPECT_EQ(runShell("desktop-file-validate " + entry.string() + " 2>&1", &out), 0) << out;
    }
    if (runShell("command -v appstreamcli >/dev/null") == 0) {
        const fs::path meta = prefix() / "share/metainfo" / (id + ".metainfo.xml");
        // With --no-net the validator does not try to reach the addresses in the metadata, so the
        // result does not depend on a connection.
        EXPECT_EQ(runShell("appstreamcli validate --no-net " + meta.string() + " 2>&1", &out), 0)
            << out;
    }
}

TEST_F(Installed, TheInstalledGameAndServerRunFromTheirPrefix) {
    // Both live under root_, so TearDownTestSuite() removes them with the installed tree.
    const fs::path data = root_ / "data", shot = root_ / "lobby.png";
    {
        Driven game({(prefix() / "bin/mirel").string(), "--headless", "--script", "-", "--offline",
                     "--data-dir", data.string()});
        ASSERT_TRUE(game.ok("wait 5"));
        EXPECT_EQ(game.send("state")["result"].value("screen", ""), "Dashboard");
        EXPECT_EQ(game.send("tree Dashboard/Commands/Label_setting")["result"].value("text", ""),
                  "Settings");
        EXPECT_TRUE(game.ok("screenshot " + shot.string()));
        EXPECT_TRUE(game.ok("quit"));
        // finish() closes the game's input and waits for its exit, so the first run is over before
        // the second opens the same data folder.
        EXPECT_EQ(game.finish(), 0);
    }
    {
        // The installed catalogues, found from the program's own place.
        Driven game({(prefix() / "bin/mirel").string(), "--headless", "--script", "-", "--offline",
                     "--data-dir", data.string(), "--lang", "pl"});
        ASSERT_TRUE(game.ok("wait 5"));
        // The object path is the one used in the first run; only the language option differs, so
        // the Polish text shows that the installed catalogue was found.
        EXPECT_EQ(game.send("tree Dashboard/Commands/Label_setting")["result"].value("text", ""),
                  "Ustawienia");
        EXPECT_TRUE(game.ok("quit"));
        EXPECT_EQ(game.finish(), 0);
    }
    auto picture = platform::Image::load(shot.string());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 1280);
    const std::string log = readText((data / "cache" / "mirel.log").string());
    EXPECT_EQ(log.find("no built assets"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot read configuration"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot read the robot roster"), std::string::npos) << log;

    // Port 0 lets the system choose a free port, so the real number has to come from the server's
    // first output line. Setting XDG_CONFIG_HOME keeps the configuration folder of the user
    // running the test out of the result.
    Driven server({(prefix() / "bin/mirel-server").string(), "--port", "0", "--db",
                   (root_ / "server.db").string()},
                  {"MIREL_TOKEN=installTestToken0123456789abcdef",
                   "XDG_CONFIG_HOME=" + (root_ / "xdg-config").string()});
    // The server prints {"address":A,"port":P} once it listens on the port it chose.
    auto started = platform::parseJson(server.readLine());
    ASSERT_TRUE(started && started->contains("port")) << "the installed server did not start";
    httplib::Client c("127.0.0.1", (*started)["port"].get<int>());
    auto page = c.Get("/home/privacy");
    ASSERT_TRUE(page) << "the installed server does not answer";
    EXPECT_EQ(page->status, 200);
    // The body must equal the installed file byte for byte, which ties the answer to the page
    // under this prefix.
    EXPECT_EQ(page->body, readText((prefix() / "share/mirel/config/pages/privacy.html").string()));
    ::kill(server.pid(), SIGTERM);
    // finish() returns -1 for a process killed by a signal, so 0 means that the server handled
    // SIGTERM and exited by itself.
    EXPECT_EQ(server.finish(), 0);
}

TEST(Package, TheDebHoldsTheInstalledTreeAndNamesTheRuntimePackages) {
    const fs::path out = fs::temp_directory_path() / ("mirel-deb-" + std::to_string(::getpid()));
    fs::remove_all(out);
    std::string log;
    ASSERT_EQ(runShell(std::string(MIREL_CPACK_COMMAND) + " -G DEB -B " + out.string() +
                           " --config " + MIREL_BUILD_DIR + "/CPackConfig.cmake 2>&1",
                       &log),
              0)
        << log;
    // The package is found by its extension, so the test does not depend on the file name the
    // packaging step chooses; other entries in the folder are passed over.
    fs::path deb;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << log;
    std::string depends, files;
    runShell("dpkg-deb -f " + deb.string() + " Depends", &depends);
    runShell("dpkg-deb -c " + deb.string(), &files);
    // The folder can go now: the checks below work only on the two texts already read from the
    // package.
    fs::remove_all(out);
    for (const char* pkg :
         {"libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-mixer-2.0-0",
          "libcurl4", "libsqlite3-0", "libfontconfig1", "fonts-dejavu-core"})
        EXPECT_NE(depends.find(pkg), std::string::npos) << pkg << " missing from: " << depends;
    const std::string id = kId;
    // The listing ends each line with the path, so the newline makes the match exact at that end:
    // without it, `./usr/bin/mirel` would also be found in `./usr/bin/mirel-server`.
    for (const std::string& f :
         {std::string("./usr/bin/mirel\n"), std::string("./usr/bin/mirel-server\n"),
          std::string("./usr/share/mirel/assets/icon.png\n"),
          std::string("./usr/share/mirel/config/mirel.json\n"),
          "./usr/share/applications/" + id + ".desktop\n",
          "./usr/share/metainfo/" + id + ".metainfo.xml\n",
          "./usr/share/icons/hicolor/48x48/apps/" + id + ".png\n"})
        EXPECT_NE(files.find(f), std::string::npos) << f;
}

}  // namespace
