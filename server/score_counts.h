// The leaderboard's order-statistic structure, kept in the database beside the players: a
// counting trie over the 64 bits of a best score, 16 levels of 16 buckets. Level L holds, for
// each bucket score >> 4L (an arithmetic shift, so negative scores keep their order), how many
// players' best falls in it (table score_counts(level, bucket, n)). The players with a best
// above s are those in the buckets after s's own among its siblings (the same parent bucket), at
// every level: 16 range sums of at most 15 rows each on the table's primary key, however many
// players there are. A score report that raises a best moves the player from the old score's
// buckets to the new one's (only at the levels where they differ); the counts of one batch are
// summed and written once per bucket, in key order, with the batch's other writes. A bucket
// left empty keeps its row (with 0): the rows are at most the buckets ever reached, and a
// rank reads at most 15 a level whatever their number. The same
// structure on SQLite and PostgreSQL, so both rank alike; ties share a rank, as before.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirel::server {

inline constexpr int kScoreLevels = 16;
inline constexpr int kScoreDigitBits = 4;

// (level, bucket) -> change of its count.
using ScoreCountChanges = std::map<std::pair<int, std::int64_t>, std::int64_t>;

inline std::int64_t scoreBucket(std::int64_t score, int level) {
    return score >> (kScoreDigitBits * level);
}

// A best goes from `from` (none: the player had no score) to `to`.
void moveScore(ScoreCountChanges& changes, std::optional<std::int64_t> from, std::int64_t to);

// The bounds of the rank query, in the order of its parameters: for each level, the lowest
// bucket it must not count (exclusive) and the highest it must (inclusive).
std::vector<std::int64_t> rankBounds(std::int64_t score);

// The query that counts the players with a best above a score: one parameter per bound of
// rankBounds, written by placeholder(i) for the i-th (1-based).
std::string rankQuery(std::string (*placeholder)(int));

// Statements that fill score_counts from the players' bests (an empty table), one per level.
std::vector<std::string> fillScoreCounts();

}  // namespace mirel::server
