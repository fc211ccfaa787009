// The robot strategy. The named queries spell the rule out step by step; the two decisions are
// the one Classic rule (engine/classic_rule.h) on the round engine's cards, which folds those
// steps into one pass over the hand and keeps a decision free of allocation.
#include "table/robot_move.h"

#include <cstdint>

#include "engine/classic_rule.h"

namespace {

constexpr int32_t kTopRank = classic_rule::kTopRank;

// Lets the shared rule template read the engine's CARD pointers. Its none() is nullptr, the value
// both decisions test for before they return.
struct CardTraits {
    using Card = CARD*;
    static int suit(const CARD* c) { return int(c->card_type); }
    static int32_t rank(const CARD* c) { return c->card_value; }
    static CARD* none() { return nullptr; }
};

}  // namespace

// Rebuilt on each call, so a change made through an earlier pointer does not last. Every pass or
// take returns this one object, which lives as long as the RobotMove.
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
    // The bound starts at the end that admits any rank up to kTopRank and tightens with each
    // match. As equality qualifies, ranks 9, 7, 7, 10 scanned for a low card give the second 7.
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
        // Without a highCard the rank test falls away even when isHigh is set, and the first card
        // of the suit is returned.
        if (isHigh && highCard != nullptr && card->card_value <= highCard->card_value) continue;
        return card;
    }
    return nullptr;
}

// Takes the first match, not the lowest: over a 7, a list holding 10 then 8 of that suit gives the
// 10. List order therefore matters.
CARD* RobotMove::NextHighCard(const CARD* obj, std::span<CARD* const> list) {
    if (obj == nullptr) return nullptr;
    for (CARD* card : list) {
        if (card->card_type == obj->card_type && card->card_value > obj->card_value) return card;
    }
    return nullptr;
}

CARD* RobotMove::GetAttackCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                               CardType trump) {
    CARD* answer = classic_rule::attack<CardTraits>(hand, table, int(trump));
    // The template's nullptr becomes a card of type N here, so the caller can read card_type
    // without a null test.
    return answer != nullptr ? answer : noCardAnswer();
}

CARD* RobotMove::GetDefenceCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                                CardType trump) {
    CARD* answer = classic_rule::defence<CardTraits>(hand, table, int(trump));
    return answer != nullptr ? answer : noCardAnswer();
}
