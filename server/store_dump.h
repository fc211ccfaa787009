// Everything a store holds, row by row, as `mirel-server migrate` moves it from a SQLite file
// into PostgreSQL: the counters' totals, the taps and feedback with their times, the players with
// their secrets' hashes and the order their best scores were reached in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/store.h"

namespace mirel::server {

struct StoredTap {
    Tap tap;
    std::string at;  // ISO 8601 UTC
};

struct StoredFeedback {
    Feedback feedback;
    std::string at;
};

struct StoredPlayer {
    Player player;
    std::optional<std::int64_t> bestAt;  // Unix milliseconds the best was reached
    std::string createdAt;
};

// Receives the rows; false stops the export. Players arrive in the order their best scores
// were reached (players without a score last).
class DumpSink {
public:
    virtual ~DumpSink() = default;
    virtual bool counter(const CounterTotal& total) = 0;
    virtual bool tap(const StoredTap& tap) = 0;
    virtual bool feedback(const StoredFeedback& feedback) = 0;
    virtual bool player(const StoredPlayer& player) = 0;
};

}  // namespace mirel::server
