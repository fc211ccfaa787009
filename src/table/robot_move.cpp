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

// What the attack rule needs from its candidates, gathered card by card in list order: whether
// all are trumps, both forms of the reference card (getConditionalCard with and without
// trumps), and the first candidate of every suit (throwCardList).
class AttackScan {
  public:
    explicit AttackScan(CardType trump) : trump_(trump) {}

    void add(CARD* card) {
        const auto slot = static_cast<std::size_t>(card->card_type);
        if (slot < firstOfSuit_.size() && firstOfSuit_[slot] == nullptr) firstOfSuit_[slot] = card;
        if (card->card_value <= lowestBound_) {
            lowest_ = card;
            lowestBound_ = card->card_value;
        }
        if (card->card_type != trump_) {
            onlyTrumps_ = false;
            if (card->card_value <= lowestOtherBound_) {
                lowestOther_ = card;
                lowestOtherBound_ = card->card_value;
            }
        }
    }

    // The first candidate of the reference card's suit; nullptr when there is no reference.
    CARD* answer() const {
        const CARD* reference = onlyTrumps_ ? lowest_ : lowestOther_;
        if (reference == nullptr) return nullptr;
        return firstOfSuit_[static_cast<std::size_t>(reference->card_type)];
    }

  private:
    CardType trump_;
    bool onlyTrumps_ = true;
    CARD* lowest_ = nullptr;
    int32_t lowestBound_ = kTopRank;
    CARD* lowestOther_ = nullptr;
    int32_t lowestOtherBound_ = kTopRank;
    std::array<CARD*, 5> firstOfSuit_{};  // indexed by CardType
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
