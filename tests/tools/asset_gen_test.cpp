// Runs the asset generator into a temporary folder and checks what the game loads from it:
// the card set and its suit mapping, picture sizes, one avatar per robot, the sounds; and that
// bad inputs stop it with a message naming the problem. Also checks the roster rules and the
// music loop's seam directly.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "asset_gen/roster.h"
#include "asset_gen/sound.h"

namespace fs = std::filesystem;

namespace {

// exitCode stays -1 when the generator could not be started or did not end by itself, for example
// through a signal, so -1 can't be confused with a real exit code of 0 to 255.
struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the generator through the shell and waits for it to end. The program path is quoted here,
// but args is pasted in as it is, so callers must put their own single quotes around paths.
RunResult runGenerator(const std::string& args) {
    // Folding stderr into stdout lets the tests search one string for an error message.
    const std::string command = std::string("'") + MIREL_ASSETGEN_EXE + "' " + args + " 2>&1";
    RunResult r;
    // The smart pointer closes the pipe if appending to the output throws. On the normal path
    // ownership is given up below, because the exit status comes from pclose and the pipe must be
    // closed only once.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return r;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe.get())) r.output += buf.data();
    // fgets has reached the end of the output by now, so pclose just waits for the child and
    // collects its status.
    const int status = pclose(pipe.release());
    // The raw status packs the exit code together with other state. WEXITSTATUS has a meaning only
    // when WIFEXITED holds.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

fs::path freshDir(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("mirel_assetgen_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Decodes a PNG; null when it does not decode.
Surface loadPng(const fs::path& file) {
    // cairo reports a failed load through an error surface, not a null pointer, so the status has
    // to be asked for. The error surface is released by s on the early return.
    Surface s(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return s;
}

// Returns one pixel as a 32-bit word with alpha in the top byte, then red, green and blue, as
// cairo lays out ARGB32. There is no bounds check, so x and y must lie inside the surface.
std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
    // The stride counts bytes and may include padding, so the row is found on the byte pointer
    // before the cast to 32-bit pixels.
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// Mean colour of the printed ink (far from white paper) and how much of it there is.
struct Ink {
    double r = 0, g = 0, b = 0, amount = 0;
};
// Averages the inked pixels of a card and counts them. The outer tenth on each side is left out to
// avoid the card's edge: a 220x320 picture is read from x 22 to 197 and y 32 to 287.
Ink inkOf(cairo_surface_t* s) {
    Ink ink;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int y = h / 10; y < h * 9 / 10; ++y) {
        for (int x = w / 10; x < w * 9 / 10; ++x) {
            const std::uint32_t p = pixel(s, x, y);
            // cairo stores colours already multiplied by alpha, so a half-clear pixel would look
            // darker than it is and pass for ink.
            if ((p >> 24) < 250) continue;
            const double r = ((p >> 16) & 0xff) / 255.0, g = ((p >> 8) & 0xff) / 255.0,
                         b = (p & 0xff) / 255.0;
            // The distance from white is taken from the weakest channel, so coloured ink counts
            // like black: pure red (1, 0, 0) gives 1.0, while a light paper of 0.95 in each
            // channel gives 0.05 and is skipped.
            const double k = 1.0 - std::min({r, g, b});
            if (k < 0.4) continue;
            ink.r += r;
            ink.g += g;
            ink.b += b;
            ink.amount += 1;
        }
    }
    // Without ink the means stay 0; dividing would make them NaN.
    if (ink.amount > 0) {
        ink.r /= ink.amount;
        ink.g /= ink.amount;
        ink.b /= ink.amount;
    }
    return ink;
}

// Lists every entry of the folder whatever its extension, so a stray file also breaks the
// comparisons made with it. Directory order is unspecified, hence the sort. A missing folder makes
// the iterator throw.
std::vector<std::string> pngNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first, so at + 3 must be inside b. Each char goes through uint8_t
// because a signed char of 0x80 or more would spread its sign over the higher bits. The last byte
// is widened before the shift to keep it out of an int's sign bit. Bytes 44 AC 00 00 give 0xAC44,
// which is 44100.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}

const char kSuits[] = {'L', 'S', 'F', 'K'};

class GeneratedAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be set before the run below, whose command line contains this path.
        out_ = new fs::path(freshDir("anglo"));
        // A leftover from an earlier run with more robots must not survive.
        fs::create_directories(*out_ / "Avatar");
        std::ofstream(*out_ / "Avatar" / "U_999.png") << "stale";
        // The other four-colour deck of the package than the shipped configuration's: its cards
        // carry lettering, whose font caches must be given back before the generator exits.
        run_ = new RunResult(runGenerator(
            std::string("--deck anglo --four-colour-deck neoclassical_4_color --roster '") +
            MIREL_ROSTER_FILE + "' --out '" + out_->string() + "'"));
    }
    static void TearDownTestSuite() {
        // The folder is removed while out_ still holds its path.
        fs::remove_all(*out_);
        delete out_;
        delete run_;
    }
    // A fatal failure here keeps the test body from running, so a failed run shows the generator's
    // own output instead of a string of missing files.
    void SetUp() override { ASSERT_EQ(run_->exitCode, 0) << run_->output; }
    static inline fs::path* out_ = nullptr;
    static inline RunResult* run_ = nullptr;
};

TEST_F(GeneratedAssets, CardsFolderHoldsExactlyTheThirtySixFaces) {
    std::vector<std::string> expected;
    for (char s : kSuits) {
        for (int r = 6; r <= 14; ++r)
            expected.push_back(std::string(1, s) + "_" + std::to_string(r) + ".png");
    }
    // Both lists need the same text order, in which F_10.png comes before F_6.png; the loops above
    // produce numeric order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pngNames(*out_ / "Cards"), expected);
    for (const auto& name : expected) {
        const Surface s = loadPng(*out_ / "Cards" / name);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(cairo_image_surface_get_width(s.get()), 220) << name;
        EXPECT_EQ(cairo_image_surface_get_height(s.get()), 320) << name;
        // The card is opaque in the middle and transparent outside its rounded corners: the
        // corner of its bounding box (found along the middle row and column) is clear.
        EXPECT_EQ(pixel(s.get(), 110, 160) >> 24, 255u) << name;
        // Both scans stop at the middle of the card at the latest, so they stay within the picture
        // even if the row or column is clear.
        int left = 0, top = 0;
        while (left < 110 && (pixel(s.get(), left, 160) >> 24) < 128) ++left;
        while (top < 160 && (pixel(s.get(), 110, top) >> 24) < 128) ++top;
        EXPECT_LT(pixel(s.get(), left, top) >> 24, 128u) << name;
    }
}

TEST_F(GeneratedAssets, SuitsAndRanksComeFromTheRightCells) {
    for (char suit : kSuits) {
        std::vector<Ink> inks;
        // inks[i] belongs to rank i + 6: index 0 is the 6, index 4 the 10, and 5 to 7 are ranks 11
        // to 13.
        for (int r = 6; r <= 13; ++r) {
            const Surface s = loadPng(*out_ / "Cards" /
                                      (std::string(1, suit) + "_" + std::to_string(r) + ".png"));
            ASSERT_TRUE(s);
            inks.push_back(inkOf(s.get()));
        }
        // L and F are the red suits, S and K the black ones.
        const bool red = suit == 'L' || suit == 'F';
        // Black ink has red and green nearly equal, red ink has far more red. Comparing the result
        // with a bool checks both directions, so swapped suits fail whichever way round they are.
        EXPECT_EQ(inks[0].r > inks[0].g + 0.3, red) << suit;
        // Pip cards 6..10 carry more and more pips; the court cards far more ink than the 10.
        for (int i = 1; i <= 4; ++i) EXPECT_GT(inks[i].amount, inks[i - 1].amount) << suit << i + 6;
        for (int i = 5; i <= 7; ++i)
            EXPECT_GT(inks[i].amount, 1.5 * inks[4].amount) << suit << i + 6;
    }
}

TEST_F(GeneratedAssets, FourColourFacesAndBadgesHaveFoldersOfTheirOwn) {
    // The same 36 names as the standard set, so the game swaps faces by name.
    EXPECT_EQ(pngNames(*out_ / "CardsFourColour"), pngNames(*out_ / "Cards"));
    EXPECT_EQ(pngNames(*out_ / "CardsFourColourLow"), pngNames(*out_ / "CardsLow"));
    EXPECT_EQ(pngNames(*out_ / "CardsLow").size(), 16u);  // 2 to 5, for the 52-card deck
    EXPECT_EQ(pngNames(*out_ / "SuitsFourColour"), pngNames(*out_ / "Suits"));
    // Four inks where the standard deck has two: every suit's 6 prints in a colour of its own.
    std::vector<Ink> inks, standard;
    for (char suit : kSuits) {
        const std::string six = std::string(1, suit) + "_6.png";
        const Surface four = loadPng(*out_ / "CardsFourColour" / six);
        const Surface two = loadPng(*out_ / "Cards" / six);
        ASSERT_TRUE(four && two) << six;
        EXPECT_EQ(cairo_image_surface_get_width(four.get()), 220) << six;
        EXPECT_EQ(cairo_image_surface_get_height(four.get()), 320) << six;
        inks.push_back(inkOf(four.get()));
        standard.push_back(inkOf(two.get()));
    }
    auto apart = [](const Ink& a, const Ink& b) {
        return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b) > 0.15;
    };
    for (size_t i = 0; i < inks.size(); ++i)
        for (size_t j = i + 1; j < inks.size(); ++j)
            EXPECT_TRUE(apart(inks[i], inks[j])) << kSuits[i] << " and " << kSuits[j];
    // L, S, F, K: red, black, red, black.
    EXPECT_FALSE(apart(standard[0], standard[2]));
    EXPECT_FALSE(apart(standard[1], standard[3]));
    EXPECT_TRUE(apart(standard[0], standard[1]));
    // The back stays the configured deck's: there is one, outside the four-colour set.
    EXPECT_FALSE(fs::exists(*out_ / "CardsFourColour" / "card_back.png"));
}

TEST_F(GeneratedAssets, PicturesHaveTheirSizes) {
    struct Case {
        const char* path;
        int width, height;
    };
    const Case cases[] = {
        {"UI/card_back.png", 220, 320},
        {"UI/felt.png", 1280, 720},
        {"UI/felt_lobby.png", 1280, 720},
        {"UI/button_primary.png", 96, 96},
        {"UI/button_secondary.png", 96, 96},
        {"UI/button_danger.png", 96, 96},
        {"UI/button_green.png", 96, 96},
        {"UI/glow_ring.png", 240, 240},
        {"UI/ring.png", 240, 240},
        {"UI/logo.png", 800, 400},
        {"UI/banner_win.png", 800, 160},
        {"UI/banner_lose.png", 800, 160},
        {"UI/spark.png", 32, 32},
        {"UI/icon_settings.png", 96, 96},
        {"UI/icon_key.png", 96, 96},
        {"UI/icon_seat.png", 96, 96},
        {"UI/default_profile.png", 256, 256},
        {"icon.png", 256, 256},
        {"Suits/suit_L.png", 96, 96},
        {"Suits/suit_N.png", 96, 96},
    };
    for (const Case& c : cases) {
        const Surface s = loadPng(*out_ / c.path);
        ASSERT_TRUE(s) << c.path;
        EXPECT_EQ(cairo_image_surface_get_width(s.get()), c.width) << c.path;
        EXPECT_EQ(cairo_image_surface_get_height(s.get()), c.height) << c.path;
    }
    // The card back is not one of the faces.
    EXPECT_FALSE(fs::exists(*out_ / "Cards" / "card_back.png"));
    // Every picture in the output decodes.
    for (const auto& e : fs::recursive_directory_iterator(*out_)) {
        // The output also holds sounds, which are passed over. Walking the whole tree covers
        // pictures the table above does not name, such as the avatars.
        if (e.path().extension() == ".png") {
            EXPECT_TRUE(loadPng(e.path())) << e.path();
        }
    }
}

TEST_F(GeneratedAssets, OneDistinctRoundAvatarPerRobot) {
    // This is the same roster file the generator was given, so the expected names come from its
    // ids and not from a fixed list.
    const auto roster = assetgen::loadRoster(MIREL_ROSTER_FILE);
    ASSERT_TRUE(roster);
    std::set<std::string> expected;
    for (const auto& robot : *roster) expected.insert("U_" + std::to_string(robot.id) + ".png");
    const auto names = pngNames(*out_ / "Avatar");
    // Comparing whole sets catches extra files as well as missing ones, including the U_999.png
    // planted before the run, as long as the roster has no robot 999.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    std::set<std::string> contents;
    for (const auto& name : names) {
        const Surface s = loadPng(*out_ / "Avatar" / name);
        ASSERT_TRUE(s) << name;
        ASSERT_EQ(cairo_image_surface_get_width(s.get()), 192);
        ASSERT_EQ(cairo_image_surface_get_height(s.get()), 192);
        // The circle has radius 96 about (96, 96). Point (2, 2) is about 133 away from that
        // centre, so it must be fully clear.
        EXPECT_EQ(pixel(s.get(), 2, 2) >> 24, 0u) << name << " is not round";
        EXPECT_EQ(pixel(s.get(), 96, 96) >> 24, 255u) << name;
        // Whole files go into a set, where identical ones collapse, so fewer contents than names
        // means a repeated picture.
        contents.insert(readFile(*out_ / "Avatar" / name));
    }
    EXPECT_EQ(contents.size(), names.size()) << "two robots share a face";
}

TEST_F(GeneratedAssets, SoundsAreMonoSixteenBitWav) {
    struct Case {
        const char* path;
        std::uint32_t rate;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"Sounds/sfx_0.wav", 44100, 0.02, 0.08},    {"Sounds/sfx_1.wav", 44100, 0.2, 0.35},
        {"Sounds/sfx_2.wav", 44100, 0.3, 0.5},      {"Sounds/card.wav", 44100, 0.08, 0.2},
        {"Sounds/card_flip.wav", 44100, 0.05, 0.2}, {"Music/music.wav", 22050, 20, 30},
    };
    for (const Case& c : cases) {
        const std::string b = readFile(*out_ / c.path);
        // The checks below read fixed offsets up to byte 43, so a shorter file has to stop the
        // test here.
        ASSERT_GE(b.size(), 44u) << c.path;
        EXPECT_EQ(b.substr(0, 4), "RIFF") << c.path;
        // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
        EXPECT_EQ(le32(b, 4), b.size() - 8) << c.path;
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ") << c.path;
        EXPECT_EQ(le16(b, 20), 1) << c.path << ": not PCM";
        EXPECT_EQ(le16(b, 22), 1) << c.path << ": not mono";
        EXPECT_EQ(le32(b, 24), c.rate) << c.path;
        EXPECT_EQ(le16(b, 34), 16) << c.path;
        EXPECT_EQ(b.substr(36, 4), "data") << c.path;
        EXPECT_EQ(le32(b, 40), b.size() - 44) << c.path;
        // A mono 16-bit sample takes two bytes. At 44100 Hz, 8820 data bytes are 4410 samples, or
        // 0.1 seconds.
        const double seconds = (b.size() - 44) / 2.0 / c.rate;
        EXPECT_GE(seconds, c.minSeconds) << c.path;
        EXPECT_LE(seconds, c.maxSeconds) << c.path;
    }
}

TEST(AssetGenerator, FourColourDeckWorksAndColoursTheBadges) {
    const fs::path out = freshDir("four_colour");
    // A four-colour set left from an earlier build goes when none is asked for.
    fs::create_directories(out / "CardsFourColour");
    std::ofstream(out / "CardsFourColour" / "L_6.png") << "stale";
    const RunResult r = runGenerator(std::string("--deck anglo_modern_4_color --roster '") +
                                     MIREL_ROSTER_FILE + "' --out '" + out.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(pngNames(out / "Cards").size(), 36u);
    EXPECT_EQ(pngNames(out / "CardsLow").size(), 16u);  // 2 to 5, for the 52-card deck
    // Each suit's badge takes the deck's own colour, so all four differ here.
    std::set<std::uint32_t> colours;
    for (char suit : kSuits) {
        const Surface s = loadPng(out / "Suits" / (std::string("suit_") + suit + ".png"));
        ASSERT_TRUE(s);
        colours.insert(pixel(s.get(), 48, 50) & 0xf0f0f0);
    }
    EXPECT_EQ(colours.size(), 4u);
    EXPECT_TRUE(pngNames(out / "CardsFourColour").empty());
    fs::remove_all(out);
}

TEST(AssetGenerator, BadInputsStopWithTheReason) {
    // This folder serves as deck folder, roster location and parent of the output. The files below
    // give one deck that is not an SVG at all and one that is valid SVG without any cards.
    const fs::path dir = freshDir("bad_inputs");
    std::ofstream(dir / "broken.svgz") << "this is not a deck";
    std::ofstream(dir / "blank.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="1300" height="800"/>)";
    // Three entries with different ids satisfy the roster rules, so in the deck cases the roster
    // can't be what stops the run.
    std::ofstream(dir / "roster.json")
        << R"([{"id": 1, "un": "A B", "chip": 5}, {"id": 2, "un": "C D", "chip": 5}, {"id": 3, "un": "E F", "chip": 5}])";
    const std::string roster = " --roster '" + (dir / "roster.json").string() + "'";
    const std::string out = " --out '" + (dir / "out").string() + "'";
    const std::string deckDir = " --deck-dir '" + dir.string() + "'";
    struct Case {
        std::string args;
        std::string message;
    };
    // Each case has one thing wrong and names the text the message must contain. The last one
    // leaves out the output folder.
    const Case cases[] = {
        {"--deck nosuchdeck" + roster + out, "nosuchdeck.svgz"},
        {"--deck anglo --four-colour-deck nosuchdeck" + roster + out, "nosuchdeck.svgz"},
        {"--deck ../cards/anglo" + roster + out, "not a deck name"},
        {"--deck broken" + deckDir + roster + out, "broken.svgz: cannot read the deck"},
        {"--deck blank" + deckDir + roster + out, "not a 13x5 card grid"},
        {"--deck anglo --roster '" + (dir / "missing.json").string() + "'" + out,
         "missing.json: cannot open"},
        {"--deck anglo" + roster, "--out"},
    };
    for (const Case& c : cases) {
        const RunResult r = runGenerator(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    // The cases share one output folder, so a single check after the loop covers them all.
    EXPECT_FALSE(fs::exists(dir / "out" / "Cards")) << "nothing is drawn from bad inputs";
    fs::remove_all(dir);
}

TEST(Roster, RejectsEntriesTheGameCannotLoad) {
    // Two good entries, at positions 0 and 1. A third one added by a case is therefore reported as
    // "entry 2", and on their own they fall short of the minimum. The second shows that chip may
    // also be a number in quotes.
    const std::string ok =
        R"({"id": 1, "un": "A B", "chip": 5}, {"id": 2, "un": "C D", "chip": "7"})";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[" + ok + ", {\"id\": 3, \"un\": \"E F\", \"chip\": \"12a\"}]", "entry 2: \"chip\""},
        {"[" + ok + ", {\"id\": 3, \"un\": \"E F\", \"chip\": -4.5}]", "entry 2: \"chip\""},
        {"[" + ok + ", {\"id\": \"3\", \"un\": \"E F\", \"chip\": 1}]", "entry 2: \"id\""},
        {"[" + ok + ", {\"id\": 2, \"un\": \"E F\", \"chip\": 1}]", "duplicate id 2"},
        {"[" + ok + ", {\"id\": 3, \"chip\": 1}]", "entry 2: \"un\""},
        {"[" + ok + "]", "at least three"},
        {"[" + ok + ",", "not valid JSON"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The reason goes to stderr, so capturing has to start before this call. The second
        // argument is the name that messages begin with.
        const auto roster = assetgen::parseRoster(c.text, "robots.json");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(roster) << c.text;
        EXPECT_NE(log.find("robots.json: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.text << "\n" << log;
    }
    // The accepted form: ids may have gaps (1, 2, 9), and chip may be a number or digits in a
    // string.
    const auto roster =
        assetgen::parseRoster("[" + ok + R"(, {"id": 9, "un": "E F", "chip": "300000"}])", "r");
    ASSERT_TRUE(roster);
    EXPECT_EQ((*roster)[1].chip, 7);
    EXPECT_EQ((*roster)[2].id, 9);
    EXPECT_EQ((*roster)[2].chip, 300000);
}

// Works on the samples in memory, without running the generator. The largest step between
// neighbours is the yardstick for the jump from the last sample back to the first.
TEST(Music, LoopHasNoSeam) {
    const assetgen::Pcm music = assetgen::synthMusicLoop();
    ASSERT_GT(music.samples.size(), 1000u);
    float largestStep = 0;
    for (std::size_t i = 1; i < music.samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(music.samples[i] - music.samples[i - 1]));
    // Wrapping from the end to the start is no bigger a step than the music takes anywhere.
    EXPECT_LE(std::abs(music.samples.front() - music.samples.back()), largestStep);
    // And the start is not silent (a fade-in would hide a seam by leaving a gap).
    float head = 0;
    // 2205 samples are a tenth of a second at 22050 Hz, the rate the music file is checked for.
    for (std::size_t i = 0; i < 2205; ++i) head = std::max(head, std::abs(music.samples[i]));
    EXPECT_GT(head, 0.05f);
}

}  // namespace
