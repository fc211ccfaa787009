// mirel_assetgen: draws and synthesises every picture and sound of the game into an output
// folder (run by the build). Inputs are a card deck document and the robot roster; on any
// failure it names the file and the reason and exits non-zero.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "asset_gen/canvas.h"
#include "asset_gen/deck.h"
#include "asset_gen/pictures.h"
#include "asset_gen/roster.h"
#include "asset_gen/sound.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

struct Options {
    std::string deck = "anglo";
    std::string fourColourDeck;  // empty: no four-colour set
    fs::path deckDir = "/usr/share/aisleriot/cards";
    fs::path roster;
    fs::path out;
    int jobs = 0;
};

const char* kUsage =
    "usage: mirel_assetgen --roster FILE --out DIR [--deck NAME] [--four-colour-deck NAME]\n"
    "                      [--deck-dir DIR] [--jobs N]\n"
    "  --deck NAME     card deck document NAME.svgz in the deck folder (default anglo)\n"
    "  --four-colour-deck NAME\n"
    "                  also draw the faces and suit badges of this deck into CardsFourColour/\n"
    "                  and SuitsFourColour/ (the game's four-colour setting)\n"
    "  --deck-dir DIR  folder of deck documents (default /usr/share/aisleriot/cards)\n"
    "  --roster FILE   robot roster JSON; one avatar is drawn per entry\n"
    "  --out DIR       output folder (Cards/, Avatar/, Suits/, UI/, Sounds/, Music/, icon.png)\n"
    "  --jobs N        worker threads (default: the processor count, at most 4)\n";

std::optional<Options> parseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            logError("option " + arg + " needs a value");
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--deck") {
            o.deck = value;
        } else if (arg == "--four-colour-deck") {
            o.fourColourDeck = value;
        } else if (arg == "--deck-dir") {
            o.deckDir = value;
        } else if (arg == "--roster") {
            o.roster = value;
        } else if (arg == "--out") {
            o.out = value;
        } else if (arg == "--jobs") {
            o.jobs = std::atoi(value.c_str());
        } else {
            logError("unknown option " + arg);
            return std::nullopt;
        }
    }
    if (o.roster.empty() || o.out.empty()) {
        logError("--roster and --out are required");
        return std::nullopt;
    }
    return o;
}

// Share of the picture that is opaque.
double coverage(const Canvas& c) {
    cairo_surface_flush(c.surface());
    const unsigned char* data = cairo_image_surface_get_data(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    long opaque = 0;
    for (int y = 0; y < c.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < c.width(); ++x) opaque += (row[x] >> 24) > 200;
    }
    return static_cast<double>(opaque) / (static_cast<double>(c.width()) * c.height());
}

// A cell that the deck leaves blank means the document is not laid out as a card grid.
bool checkDeck(const Deck& deck, const fs::path& file) {
    const GridCell cells[] = {*cellOf('K', 14), *cellOf('S', 13), kBackCell};
    for (const GridCell& cell : cells) {
        if (coverage(deck.render(cell)) < 0.5) {
            logError(file.string() + ": cell at row " + std::to_string(cell.row + 1) + ", column " +
                     std::to_string(cell.column + 1) + " holds no card: not a 13x5 card grid");
            return false;
        }
    }
    return true;
}

// Removes pictures of an earlier run that this run does not write (a smaller roster, say), so
// that folders loaded in name order hold exactly this run's set.
void removeStale(const fs::path& folder, const std::set<fs::path>& keep) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".png" && !keep.count(entry.path()))
            fs::remove(entry.path(), ec);
    }
}

struct Sound {
    std::string path;
    Pcm (*synth)();
};

// Draws everything; the exit status. The deck handles live only as long as this call.
int generate(const Options& o) {
    auto deck = Deck::open(o.deckDir, o.deck);
    if (!deck || !checkDeck(*deck, o.deckDir / (o.deck + ".svgz"))) return 1;
    const bool fourColour = !o.fourColourDeck.empty();
    std::optional<Deck> fourDeck;
    if (fourColour) {
        fourDeck = Deck::open(o.deckDir, o.fourColourDeck, &kFourColourInks);
        if (!fourDeck || !checkDeck(*fourDeck, o.deckDir / (o.fourColourDeck + ".svgz"))) return 1;
    }
    const auto roster = loadRoster(o.roster);
    if (!roster) return 1;

    std::vector<Picture> pictures;
    for (auto&& group :
         {cardPictures(), suitPictures(), tablePictures(), iconPictures(), brandPictures(),
          helpPictures(), avatarPictures(*roster), catalogueArtPictures(),
          fourColour ? fourColourPictures() : std::vector<Picture>{}}) {
        pictures.insert(pictures.end(), group.begin(), group.end());
    }
    const Sound sounds[] = {
        {"Sounds/sfx_0.wav", synthClick},        {"Sounds/sfx_1.wav", synthTurnChime},
        {"Sounds/sfx_2.wav", synthKeysCredited}, {"Sounds/card.wav", synthCardSwish},
        {"Sounds/card_flip.wav", synthCardFlip}, {"Music/music.wav", synthMusicLoop}};

    std::set<fs::path> written;
    for (const auto& p : pictures) written.insert(o.out / p.path);
    // Without a four-colour deck its folders are emptied: the game then offers standard faces.
    for (const char* folder :
         {"Cards", kLowCards, "Avatar", kFourColourCards, kFourColourLowCards, kFourColourSuits})
        removeStale(o.out / folder, written);

    // Jobs are taken in turn by the workers; each worker keeps its own deck handles.
    using Job = std::function<bool(const Deck&, const Deck*)>;
    std::vector<Job> jobs;
    for (const auto& p : pictures) {
        jobs.push_back([&o, &p](const Deck& d, const Deck* four) {
            return p.draw(p.fourColour ? *four : d).savePng(o.out / p.path);
        });
    }
    for (const auto& s : sounds) {
        jobs.push_back(
            [&o, &s](const Deck&, const Deck*) { return writeWav(o.out / s.path, s.synth()); });
    }
    // The music is the longest job: start it first.
    std::rotate(jobs.begin(), jobs.end() - 1, jobs.end());

    const int workers = std::clamp(
        o.jobs > 0 ? o.jobs : static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    std::atomic<std::size_t> nextJob{0};
    std::atomic<int> failures{0};
    auto work = [&](const Deck& own, const Deck* ownFour) {
        for (std::size_t i = nextJob++; i < jobs.size(); i = nextJob++) {
            if (!jobs[i](own, ownFour)) ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < workers; ++t) {
        threads.emplace_back([&] {
            const auto own = Deck::open(o.deckDir, o.deck);
            const auto ownFour = fourColour
                                     ? Deck::open(o.deckDir, o.fourColourDeck, &kFourColourInks)
                                     : std::nullopt;
            if (own && (!fourColour || ownFour)) {
                work(*own, ownFour ? &*ownFour : nullptr);
            } else {
                ++failures;
            }
        });
    }
    work(*deck, fourDeck ? &*fourDeck : nullptr);
    for (auto& t : threads) t.join();

    if (failures > 0) {
        logError(std::to_string(failures.load()) + " output file(s) failed; see above");
        return 1;
    }
    std::printf("mirel_assetgen: wrote %zu pictures and %zu sounds to %s (deck %s%s)\n",
                pictures.size(), std::size(sounds), o.out.c_str(), o.deck.c_str(),
                fourColour ? (", four-colour " + o.fourColourDeck).c_str() : "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseArgs(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Drawn on a thread of its own: the text renderer keeps a font map per thread that draws
    // (a deck with lettering on its cards fills it), and only a finished thread gives it back.
    // The caches can then be freed, so that leak checkers see a clean exit; freeing them while
    // a font is still held would abort (cairo and fontconfig assert that nothing is in use).
    int status = 1;
    std::thread([&] { status = generate(*options); }).join();
    cairo_debug_reset_static_data();
    FcFini();
    return status;
}
