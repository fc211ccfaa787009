// The leaderboard's score counts (see score_counts.h).
#include "server/score_counts.h"

#include <limits>

namespace mirel::server {

// Net changes pile up in the caller's map, so one batch can sum many moves before anything is
// written. From 18 to 35, level 0 moves a count from bucket 18 to 35 and level 1 from bucket 1 to
// 2; at level 2 both are in bucket 0 and the loop stops. Without an old score, each level only
// gains one.
void moveScore(ScoreCountChanges& changes, std::optional<std::int64_t> from, std::int64_t to) {
    for (int level = 0; level < kScoreLevels; ++level) {
        const std::int64_t now = scoreBucket(to, level);
        if (from) {
            const std::int64_t before = scoreBucket(*from, level);
            if (before == now) break;  // and so at every level above
            --changes[{level, before}];
        }
        ++changes[{level, now}];
    }
}

// For score 18, level 0 gives (18, 31], the scores 19 to 31, and level 1 gives (1, 15], the scores
// 32 to 255. The ranges of different levels never overlap, so their counts can be added.
std::vector<std::int64_t> rankBounds(std::int64_t score) {
    std::vector<std::int64_t> bounds;
    bounds.reserve(2 * kScoreLevels);
    const std::int64_t lastDigit = (std::int64_t{1} << kScoreDigitBits) - 1;
    for (int level = 0; level < kScoreLevels; ++level) {
        const std::int64_t own = scoreBucket(score, level);
        bounds.push_back(own);
        // The last sibling: the same bucket with its last digit at its highest. The top level
        // has no parent: every bucket above counts.
        bounds.push_back(level + 1 < kScoreLevels ? (own | lastDigit)
                                                  : std::numeric_limits<std::int64_t>::max());
    }
    return bounds;
}

std::string rankQuery(std::string (*placeholder)(int)) {
    std::string sql = "SELECT ";
    for (int level = 0; level < kScoreLevels; ++level) {
        if (level > 0) sql += " + ";
        // SUM over no rows is NULL, which would turn the whole sum NULL, hence COALESCE. Level 0
        // takes parameters 1 and 2, level 1 takes 3 and 4, the order in which rankBounds pushes
        // them.
        sql +=
            "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = " + std::to_string(level) +
            " AND bucket > " + placeholder(2 * level + 1) +
            " AND bucket <= " + placeholder(2 * level + 2) + ")";
    }
    return sql;
}

// The shift in SQL must agree with scoreBucket, or later moves would touch other buckets than
// those filled here. GROUP BY 2 names the second output column, the shifted best.
std::vector<std::string> fillScoreCounts() {
    std::vector<std::string> out;
    for (int level = 0; level < kScoreLevels; ++level)
        out.push_back("INSERT INTO score_counts(level, bucket, n) SELECT " + std::to_string(level) +
                      ", best >> " + std::to_string(kScoreDigitBits * level) +
                      ", COUNT(*) FROM players WHERE best IS NOT NULL GROUP BY 2");
    return out;
}

}  // namespace mirel::server
