// The robots' choice of card: the Classic rule (engine/classic_rule.h, which states it) over the
// seat's hand, the table and the trump suit only, on the round engine's cards. Each decision is
// one pass over the hand and allocates nothing. It is the round engine's RobotStrategy
// (engine/robot_door.h). Relies on engine/card.h.
#pragma once

#include <span>
#include <vector>

#include "engine/card.h"
#include "engine/robot_door.h"

class RobotMove : public RobotStrategy {
public:
    // A card of hand, or &noCard_ (card_type N) when the seat must pass.
    CARD* GetAttackCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                        CardType trump) override;
    // A card of hand that beats the last table card, or &noCard_ (card_type N): take.
    CARD* GetDefenceCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                         CardType trump) override;

    // The rule's building blocks; the two choices above give the same answers as composing
    // these, in one pass. Lists hold non-null cards; nullptr means "none".

    // No card of another suit than trump (true for an empty list).
    static bool isonlyHukam(std::span<CARD* const> list, CardType trump);
    // Some card of list has suit type.
    static bool isCardExist(std::span<CARD* const> list, CardType type);
    // The reference card: scanning with a bound from 14 down, the last card at or under the
    // bound, trumps skipped unless isAll. With ishigh the mirror image: the last card at or above
    // a bound rising from 0. nullptr when nothing qualifies.
    static CARD* getConditionalCard(bool ishigh, std::span<CARD* const> userCardlist, bool isAll,
                                    CardType trump);
    // The first card of list with suit type; with isHigh, also ranked above highCard.
    static CARD* throwCardList(bool isHigh, std::span<CARD* const> list, const CARD* highCard,
                               CardType type);
    // The first card of list of obj's suit ranked strictly above obj.
    static CARD* NextHighCard(const CARD* obj, std::span<CARD* const> list);

  private:
    CARD* noCardAnswer();  // resets noCard_ and returns it

    CARD noCard_;
};
