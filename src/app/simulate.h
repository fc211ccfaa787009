// `mirel simulate`: whole games on the fast virtual clock with no drawing. Robots play their
// seats as usual; seat 0 is played by the same strategy through the real input path (a double
// tap or a drag on the chosen card's view, the Take or Pass button when it has no card). Each
// seat plays Classic or Strong as --robots says, or the benchmark's rules (--opponents).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirel {

struct SimulateOptions {
    int games = 100;
    int players = 4;
    std::optional<uint64_t> seed;
    std::string logFile;  // one JSON object per line for every game event
    // "classic" (every seat), "strong" (every seat) or "mixed" (seat 0 Strong, the others
    // Classic); empty: Classic, reported as before (no win rates).
    std::string robots;
    // The robot seats' rule instead of --robots: "classic", "cautious", "strong" or "previous";
    // seat 0 plays `seat0` ("strong" when empty).
    std::string opponents, seat0;
    // Game g is dealt from a generator seeded from the run's seed and g only, so that runs with
    // other robots (whose waits draw from the shared generator) play the same deals.
    bool paired = false;
    std::optional<int> worlds;      // Strong: sampled deals per decision (reproducible)
    // Strong: processor time per decision instead, spent in full by every searching seat.
    std::optional<double> thinkMs;
    // House rules for every game (engine/house_rules.h codes, comma- or plus-separated); empty:
    // the standard rules, reported as before.
    std::string rules;
};

class App;

// Runs the games on an initialised headless app and prints one JSON object with the figures.
int runSimulate(App& app, const SimulateOptions& options);

}  // namespace mirel
