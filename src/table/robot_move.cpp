// The robot strategy. The named queries spell the rule out step by step; the two decisions
// fold those steps into one pass over the hand (and a bit set of the table's ranks for a
// throw-in), which keeps a decision well under a microsecond and free of allocation.
#include "table/robot_move.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int32_t kTopRank = 14;  // no rank of the deck exceeds this

// Ranks 0..63 as bits; ranks outside that range never occur in the deck but are still matched
// correctly by the slow path.
class RankSet {
  public:
    explicit RankSet(const std::vector<CARD*>& table) : table_(table) {
        for (const CARD* card : table) {
            if (inRange(card->card_value)) bits_ |= uint64_t{1} << card->card_value;
        }
    }
    bool contains(int32_t rank) const {
        if (inRange(rank)) return (bits_ >> rank) & 1u;
        for (const CARD* card : table_) {
            if (card->card_value == rank) return true;
        }
        return false;
    }

  private:
    static bool inRange(int32_t rank) { return rank >= 0 && rank < 64; }
    const std::vector<CARD*>& table_;
    uint64_t bits_ = 0;
};

// The reference card of the attack rule - getConditionalCard over all candidates and over the
// non-trumps, plus whether every candidate is a trump - in one branch-free pass. A candidate's
// key is its rank above its position reversed, so the smallest key is the lowest rank and,
// among equal ranks, the later card; ranks above the top never qualify.
class ReferenceScan {
  public:
    explicit ReferenceScan(CardType trump) : trump_(trump) {}

    void add(CARD* card, int32_t position) {
        const bool qualifies = card->card_value <= kTopRank && card->card_value >= 0;
        const bool isTrump = card->card_type == trump_;
        const int64_t key = qualifies ? (int64_t{card->card_value} << 32) - position : kNone;
        lowest_ = std::min(lowest_, key);
        lowestOther_ = std::min(lowestOther_, isTrump ? kNone : key);
        onlyTrumps_ = onlyTrumps_ && isTrump;
    }
    // Position of the reference card among the added cards, or -1.
    int32_t reference() const {
        const int64_t key = onlyTrumps_ ? lowest_ : lowestOther_;
        if (key == kNone) return -1;
        return static_cast<int32_t>(-(key - ((key + (int64_t{1} << 32) - 1) >> 32 << 32)));
    }

  private:
    static constexpr int64_t kNone = INT64_MAX;
    CardType trump_;
    bool onlyTrumps_ = true;
    int64_t lowest_ = kNone;
    int64_t lowestOther_ = kNone;
};

}  // namespace

CARD* RobotMove::noCardAnswer() {
    noCard_ = CARD{};
    noCard_.card_type = CardType::N;
    return &noCard_;
}

bool RobotMove::isonlyHukam(std::span<CARD* const> list, CardType trump) {
    for (const CARD* card : list) {
        if (card->card_type != trump) return false;
    }
    return true;
}

bool RobotMove::isCardExist(std::span<CARD* const> list, CardType type) {
    for (const CARD* card : list) {
        if (card->card_type == type) return true;
    }
    return false;
}

CARD* RobotMove::getConditionalCard(bool ishigh, std::span<CARD* const> userCardlist, bool isAll,
                                    CardType trump) {
    CARD* reference = nullptr;
    int32_t bound = ishigh ? 0 : kTopRank;
    for (CARD* card : userCardlist) {
        if (!isAll && card->card_type == trump) continue;
        const bool qualifies = ishigh ? card->card_value >= bound : card->card_value <= bound;
        if (qualifies) {
            reference = card;
            bound = card->card_value;
        }
    }
    return reference;
}

CARD* RobotMove::throwCardList(bool isHigh, std::span<CARD* const> list, const CARD* highCard,
                               CardType type) {
    for (CARD* card : list) {
        if (card->card_type != type) continue;
        if (isHigh && highCard != nullptr && card->card_value <= highCard->card_value) continue;
        return card;
    }
    return nullptr;
}

CARD* RobotMove::NextHighCard(const CARD* obj, std::span<CARD* const> list) {
    if (obj == nullptr) return nullptr;
    for (CARD* card : list) {
        if (card->card_type == obj->card_type && card->card_value > obj->card_value) return card;
    }
    return nullptr;
}

CARD* RobotMove::GetAttackCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                               CardType trump) {
    AttackScan scan(trump);
    if (table.empty()) {
        for (CARD* card : hand) scan.add(card);
    } else {
        const RankSet tableRanks(table);
        for (CARD* card : hand) {
            if (tableRanks.contains(card->card_value)) scan.add(card);
        }
    }
    CARD* answer = scan.answer();
    return answer != nullptr ? answer : noCardAnswer();
}

CARD* RobotMove::GetDefenceCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                                CardType trump) {
    if (table.empty()) return noCardAnswer();
    const CARD* toBeat = table.back();
    CARD* firstTrump = nullptr;
    for (CARD* card : hand) {
        if (card->card_type == toBeat->card_type) {
            // The first beater in suit wins over any trump, wherever that trump stands.
            if (card->card_value > toBeat->card_value) return card;
        } else if (card->card_type == trump && firstTrump == nullptr) {
            firstTrump = card;
        }
    }
    return firstTrump != nullptr ? firstTrump : noCardAnswer();
}
