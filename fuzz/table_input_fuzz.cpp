// Fuzz target: a game at the table with seat 0's input taken from the fuzzer's bytes. The first
// bytes choose the seats, the robots' level and the seed of the deal; then each pair of bytes is a
// wait (frames) and an input — a tap, double tap or drag on a card, a click where Take or Pass is
// drawn, a key, or a move by the robots' rule — through the real input path, at any moment. When
// the bytes run out the game is played to its end by the rule. A referee (the random-player
// test's) checks the lists after every frame and the event log, the game replayed in the rules
// model included; a fault aborts. One headless app serves every input, each a game of its own.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../tests/app/table_player.h"
#include "../tests/app/table_referee.h"
#include "app/app.h"
#include "engine/distribut_ui.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/media/text.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/robot_players.h"
#include "table/win_ui.h"

namespace {

mirel::App* app = nullptr;  // one for the process; never destroyed (the fuzzer exits without it)
mirel::testing::TableReferee* referee = nullptr;

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

void check() {
    if (DistributUI::Inst) referee->checkTable(*DistributUI::Inst);
    if (referee->ok()) return;
    std::fprintf(stderr, "table fault: %s\n", referee->fault().c_str());
    std::abort();
}

void frame() {
    app->engine().step(platform::kFrameSeconds);
    check();
}

// Runs frames up to `frames`, skipping those in which nothing is due.
void wait(int frames) {
    platform::Engine& e = app->engine();
    for (int left = frames; left > 0;) {
        const double next = e.realSecondsUntilNextEvent();
        int n = 1;
        if (next > platform::kFrameSeconds) n = std::max(1, int(next / platform::kFrameSeconds));
        n = std::min(n, left);
        e.step(double(n) * platform::kFrameSeconds, n);
        check();
        left -= n;
    }
}

bool over() {
    return WinUI::Inst && WinUI::Inst->isOpen;
}

bool userTurn() {
    return PlayUI::Inst && PlayUI::Inst->isMyTurn && DistributUI::Inst &&
           !DistributUI::Inst->isDistribution;
}

}  // namespace

// fontconfig keeps a little of what it allocates while it reads its configuration (the first
// font look-up, done once below) out of reach for good, and FcFini does not give it back. The
// leak check after an input that keeps memory (this one keeps a whole game) reports every leak
// of the process, that one included: it is fontconfig's, made once, and not a finding.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::setLogLevel(platform::LogLevel::Error);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto dir =
        std::filesystem::temp_directory_path() / ("mirel-fuzz-table-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    mirel::AppOptions o;
    o.headless = true;
    o.script = "-";
    o.dataDir = dir;
    o.scratchData = true;  // thrown away: no disk write at every key change
    o.seed = 1;
    o.offline = true;  // no advert covers the result screen
    o.table = 2;
    app = new mirel::App(o);
    if (!app->init()) {
        std::fprintf(stderr, "table fuzz: the app did not start\n");
        std::abort();
    }
    referee = new mirel::testing::TableReferee();
    static GameEvents::Subscription hearing =
        app->playSetup().events.listen([](const GameEvent& ev) { referee->onEvent(ev); });
    app->playSetup().robots.budget = {4, 0};
    // The first look-up of a font starts fontconfig (see the suppression above): done here,
    // not in the middle of the first input that shows a toast.
    (void)platform::measureText(platform::TextStyle{}, "warm up");
    (void)platform::measureText(platform::TextStyle{.bold = true}, "warm up");
    // The first table, dealt and played to its end, so that every input starts from a result.
    for (int i = 0; i < 60 * 60 * 20 && !over(); ++i) {
        if (userTurn()) {
            mirel::testing::TablePlayer rule(
                app->engine(), [] { return 1u; }, frame);
            rule.ruleMove();
        }
        wait(30);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!over()) return 0;  // the app lost its table: nothing to play on
    Bytes in{data, size};
    const uint8_t head = in.next();
    GS::Inst->setTotalPlayer(2 + head % 3);
    app->playSetup().robots.robots = (head & 4) ? RobotLevel::Strong : RobotLevel::Classic;
    uint64_t seed = 0;
    for (int i = 0; i < 4; ++i) seed = seed << 8 | in.next();
    platform::rng().seed(seed);
    GS::Inst->profile().setKeys(GS::Inst->INITIALCHIP(), "the next fuzzed game");
    const int dealt = app->playSetup().events.gamesDealt;
    WinUI::Inst->onContinueBtnClick();
    for (int i = 0; i < 60 * 30 && app->playSetup().events.gamesDealt == dealt; ++i) frame();
    if (app->playSetup().events.gamesDealt == dealt) {
        std::fprintf(stderr, "table fuzz: Continue dealt no game\n");
        std::abort();
    }
    mirel::testing::TablePlayer player(
        app->engine(), [&in] { return uint32_t(in.next()); }, frame);
    while (!in.done() && !over()) {
        wait(in.next() % 48);
        const uint8_t action = in.next();
        if (action < 96)
            player.randomInput();
        else if (action < 192 && userTurn())
            player.ruleMove();
    }
    // The rest of the game by the rule, with nothing else pressed.
    mirel::testing::TablePlayer rule(
        app->engine(), [] { return 1u; }, frame);
    for (int i = 0; i < 60 * 60 * 30 && !over(); ++i) {
        if (userTurn()) rule.ruleMove();
        wait(20);
    }
    if (!over()) {
        std::fprintf(stderr, "table fuzz: the game did not end\n");
        std::abort();
    }
    return 0;
}
