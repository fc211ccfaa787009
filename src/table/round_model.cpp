// The rules model: DistributUI's turn, take, pass and refill steps as plain functions. Each step
// ends by starting exactly one next step, as in the engine, until a seat is asked for a card or
// the game is over; the comments name the engine's step each function stands for.
#include "table/round_model.h"

#include <algorithm>

namespace {

constexpr int kTopRank = 14;

// Ranks on the table as bits (ranks are 6..14).
uint32_t rankBits(const CardRow& table) {
    uint32_t bits = 0;
    for (CardId c : table) bits |= 1u << rankOf(c);
    return bits;
}

}  // namespace

// Closes the gap by shifting the later cards down, so the rest keep their order. The Classic rule
// picks the first card of a suit, so that order decides its answers.
bool CardRow::remove(CardId c) {
    for (int i = 0; i < size_; ++i) {
        if (at_[size_t(i)] != c) continue;
        std::copy(at_.begin() + i + 1, at_.begin() + size_, at_.begin() + i);
        --size_;
        return true;
    }
    return false;
}

bool CardRow::contains(CardId c) const {
    return std::find(begin(), end(), c) != end();
}

// ---------------- the Classic rule ----------------

CardId RoundModel::classicAttack(const CardRow& hand, const CardRow& table, int trump) {
    // RobotMove::GetAttackCard: candidates, reference (lowest non-trump, the last of equals; the
    // lowest of all when every candidate is a trump), the first candidate of its suit.
    const uint32_t ranks = table.empty() ? ~0u : rankBits(table);
    bool onlyTrumps = true;
    int lowestBound = kTopRank, otherBound = kTopRank;
    CardId lowest = kNoCardId, lowestOther = kNoCardId;
    std::array<CardId, 4> firstOfSuit{kNoCardId, kNoCardId, kNoCardId, kNoCardId};
    for (CardId c : hand) {
        const int rank = rankOf(c);
        if (!((ranks >> rank) & 1u)) continue;
        const int suit = suitOf(c);
        if (firstOfSuit[size_t(suit)] == kNoCardId) firstOfSuit[size_t(suit)] = c;
        if (rank <= lowestBound) {
            lowest = c;
            lowestBound = rank;
        }
        if (suit != trump) {
            onlyTrumps = false;
            if (rank <= otherBound) {
                lowestOther = c;
                otherBound = rank;
            }
        }
    }
    const CardId reference = onlyTrumps ? lowest : lowestOther;
    // The answer need not be the reference itself: leading from 10 and 7 of suit 1 and then 8 of
    // suit 0, with trump 3, the 7 is the reference but the 10 comes first in its suit and is
    // played.
    return reference == kNoCardId ? kNoCardId : firstOfSuit[size_t(suitOf(reference))];
}

CardId RoundModel::classicDefence(const CardRow& hand, const CardRow& table, int trump) {
    // RobotMove::GetDefenceCard: the first higher card of the suit, else the first trump.
    if (table.empty()) return kNoCardId;
    const CardId toBeat = table.back();
    CardId firstTrump = kNoCardId;
    for (CardId c : hand) {
        // When the card to beat is a trump, lower trumps end in this branch and can never become
        // firstTrump, so no losing card is offered.
        if (suitOf(c) == suitOf(toBeat)) {
            if (rankOf(c) > rankOf(toBeat)) return c;
        } else if (suitOf(c) == trump && firstTrump == kNoCardId) {
            firstTrump = c;
        }
    }
    return firstTrump;
}

CardId RoundModel::classicAnswer(const RoundState& s) {
    const CardRow& hand = s.hands[size_t(s.pending.seat)];
    return s.pending.turn == Turn::Defend ? classicDefence(hand, s.table, s.trump)
                                          : classicAttack(hand, s.table, s.trump);
}

bool RoundModel::beats(CardId card, CardId attack, int trump) {
    if (suitOf(card) == suitOf(attack)) return rankOf(card) > rankOf(attack);
    return suitOf(card) == trump;
}

void RoundModel::legalAnswers(const RoundState& s, std::vector<CardId>& out) {
    out.clear();
    const CardRow& hand = s.hands[size_t(s.pending.seat)];
    switch (s.pending.turn) {
        case Turn::Lead:
            out.assign(hand.begin(), hand.end());
            return;
        case Turn::Add:
        case Turn::ThrowIn: {
            const uint32_t ranks = rankBits(s.table);
            for (CardId c : hand)
                if ((ranks >> rankOf(c)) & 1u) out.push_back(c);
            // Adding is optional, so passing is always listed; a throw-in seat must throw if it
            // can. play() turns an attacker's kNoCardId into pass(), which discards the table,
            // whereas during a throw-in the defender is due to take it.
            if (s.pending.turn == Turn::Add || out.empty()) out.push_back(kNoCardId);
            return;
        }
        case Turn::Defend:
            if (!s.table.empty())
                for (CardId c : hand)
                    if (beats(c, s.table.back(), s.trump)) out.push_back(c);
            out.push_back(kNoCardId);
            return;
    }
}

// Meant for a finished game, where attackTurn() has appended the seat still holding cards to the
// finishing list. The result is -1 when nobody holds cards or when endBout() cut the game off and
// emptied the list.
int RoundModel::loser(const RoundState& s) {
    if (s.finishingSize == 0) return -1;
    for (int i = 0; i < s.players; ++i)
        if (!s.hands[size_t(i)].empty()) return s.finishing[size_t(s.finishingSize - 1)];
    return -1;
}

// ---------------- the flow ----------------

void RoundModel::start(RoundState& s) {
    // GetFirstTurn: the lowest trump in hand attacks first; nobody with a trump: the user.
    int first = -1, best = kTopRank + 1;
    for (int i = 0; i < s.players; ++i)
        for (CardId c : s.hands[size_t(i)])
            if (suitOf(c) == s.trump && rankOf(c) < best) {
                best = rankOf(c);
                first = i;
            }
    attackTurn(s, first < 0 ? 0 : first);
}

// Walks round the table from id, that seat included, to the first one with cards whose role is
// free or already the wanted one. An id past the last seat becomes 0, so callers may pass id + 1.
// If no seat qualifies, id itself comes back, even with an empty hand.
int RoundModel::turnIndex(const RoundState& s, int id, Role role) {
    if (id < 0 || id >= s.players) id = 0;
    for (int k = 0; k < s.players; ++k) {
        const int seat = (id + k) % s.players;
        const Role r = s.roles[size_t(seat)];
        if (!s.hands[size_t(seat)].empty() && (r == role || r == Role::None)) return seat;
    }
    return id;
}

int RoundModel::firstSeatWithRole(const RoundState& s, Role role, int fallback) {
    for (int i = 0; i < s.players; ++i)
        if (s.roles[size_t(i)] == role) return i;
    return fallback;
}

bool RoundModel::hasRankOnTable(const CardRow& hand, const CardRow& table) {
    const uint32_t ranks = rankBits(table);
    for (CardId c : hand)
        if ((ranks >> rankOf(c)) & 1u) return true;
    return false;
}

int RoundModel::firstThrowInSeat(const RoundState& s) {
    // MakeAttackUsersListForTakeCards, only its first entry: from the last attacker round the
    // table, the first seat that is not defending and holds a rank of the table.
    const int start =
        s.attackUserIndex < 0 || s.attackUserIndex >= s.players ? 0 : s.attackUserIndex;
    for (int k = 0; k < s.players; ++k) {
        const int seat = (start + k) % s.players;
        if (s.roles[size_t(seat)] == Role::Defence) continue;
        if (hasRankOnTable(s.hands[size_t(seat)], s.table)) return seat;
    }
    return -1;
}

void RoundModel::attackTurn(RoundState& s, int id) {
    // AttackUserTurn: the end check first, then the seat's turn.
    if (s.finishingSize >= s.players - 1) {
        // At most one seat is still in play, but cards lie on the table: pass() refills and clears
        // them first, then comes back here with an empty table unless the bout limit ended the
        // game. The refill can return seats to play, so the end is certain only after it.
        if (s.table.size() > 1) {
            pass(s, id);
            return;
        }
        for (int i = 0; i < s.players; ++i)
            if (!s.hands[size_t(i)].empty()) {
                s.finishing[s.finishingSize++] = int8_t(i);
                break;
            }
        s.over = true;
        return;
    }
    id = turnIndex(s, id, Role::Attack);
    s.roles[size_t(id)] = Role::Attack;
    if (std::find(s.drawOrder.begin(), s.drawOrder.begin() + s.drawOrderSize, id) ==
            s.drawOrder.begin() + s.drawOrderSize &&
        s.drawOrderSize < s.drawOrder.size())
        s.drawOrder[s.drawOrderSize++] = int8_t(id);
    s.attackUserIndex = int8_t(id);
    s.pending = {int8_t(id), s.table.empty() ? Turn::Lead
                             : s.takeStatus  ? Turn::ThrowIn
                                             : Turn::Add};
}

void RoundModel::defenceTurn(RoundState& s, int id) {
    id = turnIndex(s, id, Role::Defence);
    s.roles[size_t(id)] = Role::Defence;
    s.pending = {int8_t(id), Turn::Defend};
}

// Applies the pending seat's answer and runs on to the next decision or the end of the game. The
// card has to come from legalAnswers() for that decision, which is not checked here.
void RoundModel::play(RoundState& s, CardId card) {
    const Decision d = s.pending;
    if (card != kNoCardId) {
        throwCard(s, d.seat, card);
    } else if (d.turn == Turn::Defend) {
        take(s, d.seat);  // RobotChooseOption of a defender
    } else {
        pass(s, d.seat);  // of an attacker
    }
}

void RoundModel::throwCard(RoundState& s, int id, CardId card) {
    // ThrowCardOnTable and what comes next.
    CardRow& hand = s.hands[size_t(id)];
    hand.remove(card);
    // Only provisional while the talon lasts: refill() takes the seat off the list again if it
    // draws.
    if (hand.empty()) s.finishing[s.finishingSize++] = int8_t(id);
    const Role role = s.roles[size_t(id)];
    if (!s.table.empty() && role == Role::Defence) s.tableInex += 1;
    s.table.push(card);

    // Each defence card raises tableInex by one, so the fifth beaten attack brings it to 5 and
    // closes the bout. A defender without cards closes it too.
    if ((s.tableInex >= 5 && !s.takeStatus) || (role == Role::Defence && hand.empty())) {
        pass(s, id);
        return;
    }
    if (s.takeStatus) {
        const int next = firstThrowInSeat(s);
        // take() makes the same two tests, so calling it here goes straight to collecting. If the
        // defender gives up at tableInex 2, throw-ins run at 3, 4 and 5, then 5 > 4 ends them.
        if (next < 0 || s.tableInex > 4) {
            take(s, firstSeatWithRole(s, Role::Defence, 0));
        } else {
            s.tableInex += 1;
            s.attackUserIndex = int8_t(next);
            attackTurn(s, next);
        }
        return;
    }
    if (role == Role::Attack) {
        // The defender of the bout keeps the role; on the first attack nobody has it, so the seat
        // after the attacker is tried, and defenceTurn() skips empty hands.
        defenceTurn(s, firstSeatWithRole(s, Role::Defence, id + 1));
        return;
    }
    const int a = firstSeatWithRole(s, Role::Attack, -1);
    if (a < 0 || s.hands[size_t(a)].empty())
        pass(s, id);
    else
        attackTurn(s, a);
}

// Ends the bout with the table discarded, and the defender attacks next. That seat must be read
// before refill(), which wipes the roles.
void RoundModel::pass(RoundState& s, int /*id*/) {
    // Pass → DestroyFourDeckCardWithAnimation → DrawingFromTheTalon(true) → DestroyCards.
    s.firstTurn = int8_t(firstSeatWithRole(s, Role::Defence, s.attackUserIndex));
    endBout(s);
    refill(s);
    s.takeStatus = false;
    resetStatus(s);
    s.discarded = int8_t(s.discarded + s.table.size());
    s.table.clear();
    s.drawOrderSize = 0;
    if (s.over) return;
    attackTurn(s, s.firstTurn);
}

void RoundModel::take(RoundState& s, int id) {
    // Take: the throw-in first (three or more seats), then the defender collects.
    if (s.players >= 3) {
        const int next = firstThrowInSeat(s);
        if (next >= 0 && s.tableInex <= 4) {
            s.takeStatus = true;
            s.attackUserIndex = int8_t(next);
            s.tableInex += 1;
            attackTurn(s, next);
            return;
        }
        s.takeStatus = false;
    }
    CardRow& hand = s.hands[size_t(id)];
    for (CardId c : s.table) hand.push(c);
    s.table.clear();
    endBout(s);
    refill(s);
    s.takeStatus = false;
    if (s.over) return;
    // The taker does not get the attack: the last seat that attacked or threw in starts again, or
    // the next one with cards.
    attackTurn(s, s.attackUserIndex);
}

void RoundModel::refill(RoundState& s) {
    // DrawingFromTheTalon: the draw order list and then the defender, up to six cards each.
    if (s.talonSize() == 0) {
        resetStatus(s);
        return;
    }
    const int defender = firstSeatWithRole(s, Role::Defence, -1);
    // Appended last, so the defender draws after the attackers; the role must be read before
    // resetStatus() wipes it.
    if (defender >= 0 && s.drawOrderSize < s.drawOrder.size())
        s.drawOrder[s.drawOrderSize++] = int8_t(defender);
    for (int k = 0; k < s.drawOrderSize && s.talonSize() > 0; ++k) {
        const int seat = s.drawOrder[size_t(k)];
        if (seat < 0 || seat >= s.players) continue;
        CardRow& hand = s.hands[size_t(seat)];
        bool drew = false;
        // With 3 cards left, a first seat holding 4 draws two, the next holding 5 draws one, and
        // the defender gets nothing. A hand of six or more draws none.
        while (hand.size() < 6 && s.talonSize() > 0) {
            hand.push(s.talon[s.talonHead++]);
            drew = true;
        }
        if (drew) {
            // A seat that drew is back in play. The removal keeps the order of the others, on
            // which loser() depends.
            auto* end = std::remove(s.finishing.begin(), s.finishing.begin() + s.finishingSize,
                                    int8_t(seat));
            s.finishingSize = uint8_t(end - s.finishing.begin());
        }
    }
    resetStatus(s);
}

void RoundModel::endBout(RoundState& s) {
    // Bounds a game in which cards keep being taken up again: past kMaxBouts it is over, and the
    // emptied list makes loser() return -1.
    if (++s.bouts > kMaxBouts) {
        s.over = true;
        s.finishingSize = 0;
    }
}

void RoundModel::resetStatus(RoundState& s) {
    s.tableInex = 0;
    s.roles.fill(Role::None);
}
