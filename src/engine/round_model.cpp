// The rules model: each function is one step of the round engine, as the rules decide it, ending
// with the step that comes next.
#include "engine/round_model.h"

#include <algorithm>

#include "engine/classic_rule.h"

namespace {

constexpr int kTopRank = 14;
constexpr int kHandSize = 6;

// Ranks on the table as bits (ranks are 6..14).
uint32_t rankBits(const CardRow& table) {
    // One bit for each rank, so a seven and a ten give 0x480, and a rank is looked up with a
    // single shift. Ranks up to 14 fit easily.
    uint32_t bits = 0;
    for (CardId c : table) bits |= 1u << rankOf(c);
    return bits;
}

// Lets the shared templates in classic_rule work on compact ids. The absent card answers with suit
// 4 here instead of being handed to suitOf.
struct CompactTraits {
    using Card = CardId;
    static int suit(CardId c) { return c == kNoCardId ? 4 : suitOf(c); }
    static int32_t rank(CardId c) { return rankOf(c); }
    static CardId none() { return kNoCardId; }
};

// The step that hands control back to the caller. attackTurn and defenceTurn set s.pending first,
// because answer refuses a card while no decision is open.
Next ask(int seat) {
    return {.step = Next::Step::Ask, .seat = int8_t(seat)};
}

}  // namespace

// Closes the gap by shifting the later cards, so the rest keep their order. Only the first match
// goes; an absent card gives false and changes nothing.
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

// Order counts: two hands with the same cards in a different order are not equal.
bool CardRow::operator==(const CardRow& o) const {
    return std::equal(begin(), end(), o.begin(), o.end());
}

// ---------------- the Classic rule ----------------

CardId RoundModel::classicAttack(const CardRow& hand, const CardRow& table, int trump) {
    return classic_rule::attack<CompactTraits>(hand, table, trump);
}

CardId RoundModel::classicDefence(const CardRow& hand, const CardRow& table, int trump) {
    return classic_rule::defence<CompactTraits>(hand, table, trump);
}

// The fixed rule's answer to the open decision, which must be set, since its seat indexes the
// hands. Any turn but Defend goes to the attack rule; a defender tries to pass on first and then
// to cover.
CardId RoundModel::classicAnswer(const RoundState& s) {
    const int seat = s.pending.seat;
    const CardRow& hand = s.hands[size_t(seat)];
    if (s.pending.turn != Turn::Defend) return classicAttack(hand, s.table, s.trump);
    // Passing on: with a card of the attack's rank off trumps, when the next seat can take it.
    if (s.rules.passingOn && s.bout.covers == 0)
        for (CardId c : hand)
            if (suitOf(c) != s.trump && mayPassOn(s, seat, c)) return passOnMove(c);
    // After a pass-on several attack cards lie uncovered. The oldest of them is the one to beat,
    // not the last card on the table, so the bout is asked and defenceAgainst is used.
    const CardId toBeat = cardToBeat(s);
    return toBeat == kNoCardId ? kNoCardId
                               : classic_rule::defenceAgainst<CompactTraits>(hand, toBeat, s.trump);
}

// ---------------- what the rules allow ----------------

bool RoundModel::beats(CardId card, CardId attack, int trump) {
    // Two cards of one suit are settled here, trumps included, so the line below only sees
    // different suits: the lowest trump beats a plain ace.
    if (suitOf(card) == suitOf(attack)) return rankOf(card) > rankOf(attack);
    return suitOf(card) == trump;
}

// Attack cards are covered in slot order, so covers is also the index of the oldest open one. With
// three attacks and one cover that is attack[1]; with all covered there is none.
CardId RoundModel::cardToBeat(const RoundState& s) {
    const Bout& b = s.bout;
    return b.covers < b.attacks ? b.attack[size_t(b.covers)] : kNoCardId;
}

bool RoundModel::mayPassOn(const RoundState& s, int seat, CardId card) {
    const Bout& b = s.bout;
    if (!s.rules.passingOn || s.takeStatus || b.covers != 0 || b.attacks == 0) return false;
    if (seat < 0 || seat >= s.players || s.roles[size_t(seat)] != Role::Defence) return false;
    if (card >= kDeckSize || !s.hands[size_t(seat)].contains(card)) return false;
    // Looking at the first attack card is enough: until something is covered, the bout holds only
    // the lead and cards passed on, which share its rank.
    if (rankOf(card) != rankOf(b.attack[0])) return false;
    const int next = nextWithCards(s, seat);
    const int attacks = b.attacks + 1;
    // The next defender must hold a card for every attack card, and the bout must have room.
    const int room = s.rules.handLimit ? (s.bouts == 0 ? 5 : 6) : 5;
    // One open attack card makes two after the pass-on, so the next seat must hold at least two.
    // Under the hand limit this room matches setLimit, so the new defender's limit is never below
    // the cards already lying there.
    return next >= 0 && attacks <= room && s.hands[size_t(next)].size() >= attacks;
}

// The gate in front of every change made by answer: the decision must be open and belong to this
// seat. The functions that play a card rely on it and do not check again.
bool RoundModel::legal(const RoundState& s, int seat, CardId move) {
    const Decision& d = s.pending;
    if (!d.open() || d.seat != seat || seat < 0 || seat >= s.players) return false;
    // A pass-on is encoded differently from a plain card, so it is decoded and judged before the
    // range and hand checks below.
    if (isPassOn(move)) return d.turn == Turn::Defend && mayPassOn(s, seat, cardOfMove(move));
    const CardId card = move;
    const CardRow& hand = s.hands[size_t(seat)];
    if (card != kNoCardId && (card >= kDeckSize || !hand.contains(card))) return false;
    switch (d.turn) {
        case Turn::Lead:
            return card != kNoCardId;
        case Turn::Add:
            return card == kNoCardId || ((rankBits(s.table) >> rankOf(card)) & 1u);
        case Turn::ThrowIn:
            // The user may always decline. Another seat may decline only when it holds no card of
            // a rank on the table, so a robot with a match has to throw it in.
            if (card == kNoCardId) return seat == kUserSeat || !hasRankOnTable(hand, s.table);
            return (rankBits(s.table) >> rankOf(card)) & 1u;
        case Turn::Defend: {
            if (card == kNoCardId) return true;
            const CardId toBeat = cardToBeat(s);
            return toBeat != kNoCardId && beats(card, toBeat, s.trump);
        }
    }
    return false;
}

// Lists covers or plays first, then pass-ons, then kNoCardId if declining is allowed. One card can
// appear twice: a trump of the attack's rank may cover a plain card and may also be passed on.
void RoundModel::legalAnswers(const RoundState& s, std::vector<CardId>& out) {
    out.clear();
    if (!s.pending.open()) return;
    const int seat = s.pending.seat;
    for (CardId c : s.hands[size_t(seat)])
        if (legal(s, seat, c)) out.push_back(c);
    if (s.rules.passingOn && s.pending.turn == Turn::Defend)
        for (CardId c : s.hands[size_t(seat)])
            if (mayPassOn(s, seat, c)) out.push_back(passOnMove(c));
    if (legal(s, seat, kNoCardId)) out.push_back(kNoCardId);
}

// Checks that no card is in two places and that the total is right. Discarded cards are known by
// number only, so the sum finds a lost card but cannot say which one.
bool RoundModel::cardsAccountedFor(const RoundState& s) {
    std::array<uint8_t, kDeckSize> seen{};
    int held = 0;
    auto count = [&](CardId c) {
        // The range is tested first because c indexes seen. The increment returns the old count,
        // so a second sighting of a card fails.
        if (c >= kDeckSize || seen[c]++) return false;
        ++held;
        return true;
    };
    for (int i = s.talonHead; i < s.talonEnd; ++i)
        if (!count(s.talon[size_t(i)])) return false;
    for (CardId c : s.table)
        if (!count(c)) return false;
    for (int i = 0; i < s.players; ++i)
        for (CardId c : s.hands[size_t(i)])
            if (!count(c)) return false;
    // A state with no cards held and none discarded also passes, as nothing has been dealt yet.
    return held + s.discarded == s.rules.deck || (held == 0 && s.discarded == 0);
}

bool RoundModel::emptyDeal(const RoundState& s) {
    if (s.talonSize() > 0 || !s.table.empty() || s.discarded > 0) return false;
    for (int i = 0; i < s.players; ++i)
        if (!s.hands[size_t(i)].empty()) return false;
    return true;
}

// Meaningful after showWinner, which puts the seat still holding cards at the end of the finishing
// order. Before that, the last entry is merely the latest seat to go out. With all hands empty, or
// in a runaway game, there is no loser.
int RoundModel::loser(const RoundState& s) {
    if (s.runaway || s.finishingSize == 0) return -1;
    for (int i = 0; i < s.players; ++i)
        if (!s.hands[size_t(i)].empty()) return s.finishing[size_t(s.finishingSize - 1)];
    return -1;
}

// ---------------- seats ----------------

int RoundModel::turnIndex(const RoundState& s, int id, Role role) {
    // throwCard can ask for id + 1 after the last seat: with four players 4 becomes 0, the seat
    // that follows 3.
    if (id < 0 || id >= s.players) id = 0;
    for (int k = 0; k < s.players; ++k) {
        const int seat = (id + k) % s.players;
        const Role r = s.roles[size_t(seat)];
        if (!s.hands[size_t(seat)].empty() && (r == role || r == Role::None)) return seat;
    }
    return id;
}

// Searches by seat number, not from the seat in turn, so with several attackers the lowest seat is
// returned.
int RoundModel::firstSeatWithRole(const RoundState& s, Role role, int fallback) {
    for (int i = 0; i < s.players; ++i)
        if (s.roles[size_t(i)] == role) return i;
    return fallback;
}

// Never returns id itself; -1 means that no other seat has cards left.
int RoundModel::nextWithCards(const RoundState& s, int id) {
    for (int k = 1; k < s.players; ++k) {
        const int seat = (id + k) % s.players;
        if (!s.hands[size_t(seat)].empty()) return seat;
    }
    return -1;
}

// Used when everyone may add. Goes round from the given seat, leaving out the defender, empty
// hands and seats whose addPassed bit is set. -1 means nobody is left to ask.
int RoundModel::nextAdder(const RoundState& s, int from, bool includeFrom) {
    if (from < 0 || from >= s.players) from = 0;
    for (int k = includeFrom ? 0 : 1; k < s.players; ++k) {
        const int seat = (from + k) % s.players;
        if (s.hands[size_t(seat)].empty() || s.roles[size_t(seat)] == Role::Defence ||
            ((s.bout.addPassed >> seat) & 1u))
            continue;
        return seat;
    }
    return -1;
}

// Number of covered attack cards that ends a bout. A limit of 0 means that none has been set yet,
// and then the usual five holds.
int RoundModel::boutCap(const RoundState& s) {
    return s.rules.handLimit && s.bout.limit > 0 ? s.bout.limit : 5;
}

int RoundModel::throwInCap(const RoundState& s) {
    return s.rules.handLimit && s.bout.limit > 0 ? s.bout.limit : 6;
}

void RoundModel::setLimit(RoundState& s, int defender) {
    // As many attack cards as the defender holds now: six at most, five in the game's first bout.
    const int held = s.hands[size_t(defender)].size();
    // A defender with four cards gets 4; one with eight gets 6, or 5 while no bout has been
    // finished.
    s.bout.limit = int8_t(std::min(held, s.bouts == 0 ? 5 : 6));
}

bool RoundModel::hasRankOnTable(const CardRow& hand, const CardRow& table) {
    const uint32_t ranks = rankBits(table);
    for (CardId c : hand)
        if ((ranks >> rankOf(c)) & 1u) return true;
    return false;
}

// Seats that could still throw in, from the current attacker round the table. An empty hand has no
// matching rank and drops out without a test of its own. firstThrowInSeat must keep the same
// conditions and order.
void RoundModel::throwInSeats(const RoundState& s, std::vector<int>& out) {
    out.clear();
    const int start =
        s.attackUserIndex < 0 || s.attackUserIndex >= s.players ? 0 : s.attackUserIndex;
    for (int k = 0; k < s.players; ++k) {
        const int seat = (start + k) % s.players;
        if (s.roles[size_t(seat)] == Role::Defence || ((s.declined >> seat) & 1u)) continue;
        if (hasRankOnTable(s.hands[size_t(seat)], s.table)) out.push_back(seat);
    }
}

int RoundModel::firstThrowInSeat(const RoundState& s) {
    // The throw-in list's first entry, without building the list.
    const int start =
        s.attackUserIndex < 0 || s.attackUserIndex >= s.players ? 0 : s.attackUserIndex;
    for (int k = 0; k < s.players; ++k) {
        const int seat = (start + k) % s.players;
        if (s.roles[size_t(seat)] == Role::Defence || ((s.declined >> seat) & 1u)) continue;
        if (hasRankOnTable(s.hands[size_t(seat)], s.table)) return seat;
    }
    return -1;
}

// ---------------- the steps ----------------

void RoundModel::joinDrawOrder(RoundState& s, int id) {
    // The draw order lists each seat once, in the order of its first attack since the discard.
    const auto drawEnd = s.drawOrder.begin() + s.drawOrderSize;
    if (std::find(s.drawOrder.begin(), drawEnd, int8_t(id)) == drawEnd &&
        s.drawOrderSize < s.drawOrder.size())
        s.drawOrder[s.drawOrderSize++] = int8_t(id);
}

// Takes for granted that legal has found the card in the hand. The finishing order it extends is
// what attackTurn counts to see whether the game is over, so hands must not be emptied by play in
// any other way.
bool RoundModel::takeFromHand(RoundState& s, int id, CardId card) {
    // A seat that plays its last card joins the finishing order (a draw takes it out again).
    CardRow& hand = s.hands[size_t(id)];
    hand.remove(card);
    const bool emptied = hand.empty();
    if (emptied && s.finishingSize < s.finishing.size())
        s.finishing[s.finishingSize++] = int8_t(id);
    return emptied;
}

int RoundModel::firstAttacker(const RoundState& s) {
    // Starting one above the ace lets even a lone trump ace count. The lowest trump held decides;
    // if no hand has a trump, seat 0 begins.
    int first = -1, best = kTopRank + 1;
    for (int i = 0; i < s.players; ++i)
        for (CardId c : s.hands[size_t(i)])
            if (suitOf(c) == s.trump && rankOf(c) < best) {
                best = rankOf(c);
                first = i;
            }
    return first < 0 ? 0 : first;
}

Next RoundModel::start(RoundState& s) {
    s.firstTurn = int8_t(firstAttacker(s));
    s.pending = {};
    return {.step = Next::Step::AttackTurn, .seat = s.firstTurn};
}

Next RoundModel::attackTurn(RoundState& s, int id) {
    // With four players the game ends once three are listed. The refill takes seats that draw off
    // the list again, so while the talon lasts an emptied hand is not yet final.
    if (s.finishingSize >= s.players - 1) {
        // The game is over; a bout still on the table is closed with a discard first, and the
        // attack turn after it checks again.
        if (s.table.size() > 1)
            return {.step = Next::Step::Pass, .seat = int8_t(id), .cause = PassCause::GameOver};
        return {.step = Next::Step::End, .seat = int8_t(id)};
    }
    id = turnIndex(s, id, Role::Attack);
    s.roles[size_t(id)] = Role::Attack;
    joinDrawOrder(s, id);
    s.attackUserIndex = int8_t(id);
    // Set for the lead only. Seats that add later become attackUserIndex but must not replace the
    // bout's attacker, from whom afterCover starts its round.
    if (s.table.empty()) s.bout.attacker = int8_t(id);
    // An empty table asks for a lead, which cannot be declined; otherwise the seat throws in if
    // the defender is taking, or adds if not.
    s.pending = {int8_t(id), s.table.empty() ? Turn::Lead
                             : s.takeStatus  ? Turn::ThrowIn
                                             : Turn::Add};
    return ask(id);
}

Next RoundModel::defenceTurn(RoundState& s, int id) {
    id = turnIndex(s, id, Role::Defence);
    s.roles[size_t(id)] = Role::Defence;
    // Fixed at the first defence turn of the bout. The hand shrinks with each cover, so setting it
    // again would lower the limit: a defender who starts with four cards keeps 4 after playing
    // one.
    if (s.rules.handLimit && s.bout.limit == 0) setLimit(s, id);
    s.pending = {int8_t(id), Turn::Defend};
    return ask(id);
}

// Turns the answer to the open decision into the next step. An illegal one returns before anything
// is changed, so the decision stays open and the seat can answer again.
Next RoundModel::answer(RoundState& s, CardId card, Thrown* thrown) {
    const Decision d = s.pending;
    if (!d.open() || !legal(s, d.seat, card)) return {};
    s.pending = {};
    if (isPassOn(card)) return passOn(s, d.seat, cardOfMove(card), thrown);
    if (card != kNoCardId) return throwCard(s, d.seat, card, thrown);
    switch (d.turn) {
        case Turn::Defend:
            return {.step = Next::Step::Take, .seat = d.seat, .wait = true};
        case Turn::ThrowIn: {
            // The user's own throw-in ends; the others' turns go on before the defender collects.
            // The slot kept for the declined card stays free for theirs.
            s.declined = uint8_t(s.declined | (1u << d.seat));
            // nextThrowIn adds the one back if another seat follows, so that seat gets the same
            // slot.
            s.tableInex -= 1;
            Next n = nextThrowIn(s);
            n.wait = false;
            return n;
        }
        case Turn::Add:
            if (s.rules.everyoneAdds) {
                // The next seat in order may still add; the bout ends when all have passed.
                s.bout.addPassed = uint8_t(s.bout.addPassed | (1u << d.seat));
                const int next = nextAdder(s, d.seat, false);
                if (next >= 0) return {.step = Next::Step::AttackTurn, .seat = int8_t(next)};
            }
            break;
        // legal refuses to decline a lead, so this case is here only to complete the switch.
        case Turn::Lead:
            break;
    }
    return {.step = Next::Step::Pass, .seat = d.seat, .cause = PassCause::Declined};
}

// Plays a card that legal has accepted and picks the next step. The tests run in a fixed order:
// end of the bout, then throwing in, then the defender's reply to an attack, and last the
// situation after a cover.
Next RoundModel::throwCard(RoundState& s, int id, CardId card, Thrown* thrown) {
    const bool emptied = takeFromHand(s, id, card);
    const Role role = s.roles[size_t(id)];
    Bout& b = s.bout;
    // A first card on the table is an attack whatever the role; later ones are covers only from
    // the defender.
    const bool cover = !s.table.empty() && role == Role::Defence;
    int8_t slot;
    if (cover) {
        // The old cover count is the slot of the attack card being beaten, because covers go in
        // slot order.
        slot = b.covers++;
        s.tableInex += 1;
    } else {
        slot = b.attacks;
        if (b.attacks < int8_t(b.attack.size())) b.attack[size_t(b.attacks++)] = card;
    }
    if (thrown) *thrown = {.slot = slot, .cover = cover, .emptied = emptied};
    s.table.push(card);

    // The bout ends when the defender has played the last card, or when every attack card is
    // covered and the cap is reached: the fifth cover without the hand limit, the fourth with a
    // limit of 4.
    if ((role == Role::Defence && emptied) ||
        (!s.takeStatus && b.covers == b.attacks && b.covers >= boutCap(s)))
        return {.step = Next::Step::Pass, .seat = int8_t(id), .cause = PassCause::BoutOver};
    if (s.takeStatus) return nextThrowIn(s);
    // On a lead no seat has the defender's role yet, so the fallback is the next seat, and
    // defenceTurn moves on from there past empty hands.
    if (role == Role::Attack)
        return {.step = Next::Step::DefenceTurn,
                .seat = int8_t(firstSeatWithRole(s, Role::Defence, id + 1))};
    return afterCover(s, id);
}

Next RoundModel::afterCover(RoundState& s, int id) {
    // Passed-on attack cards are beaten one after the other before anyone adds.
    if (s.bout.covers < s.bout.attacks)
        return {.step = Next::Step::DefenceTurn, .seat = int8_t(id)};
    int a;
    if (s.rules.everyoneAdds) {
        // The new cover may have brought a new rank, so seats that passed earlier are asked again,
        // beginning with the bout's attacker.
        s.bout.addPassed = 0;
        a = nextAdder(s, s.bout.attacker, true);
    } else {
        a = firstSeatWithRole(s, Role::Attack, -1);
        // Without that house rule only the attacker may add; if that hand is empty the bout is
        // over, even if others hold matching cards.
        if (a >= 0 && s.hands[size_t(a)].empty()) a = -1;
    }
    if (a < 0) return {.step = Next::Step::Pass, .seat = int8_t(id), .cause = PassCause::BoutOver};
    return {.step = Next::Step::AttackTurn, .seat = int8_t(a)};
}

// The defender's card joins the attack and the next seat with cards has to defend. Relies on
// mayPassOn: it has made sure that such a seat exists and that a slot is free, so neither is
// checked here.
Next RoundModel::passOn(RoundState& s, int id, CardId card, Thrown* thrown) {
    const bool emptied = takeFromHand(s, id, card);
    Bout& b = s.bout;
    const int8_t slot = b.attacks;
    b.attack[size_t(b.attacks++)] = card;
    s.table.push(card);
    if (thrown) *thrown = {.slot = slot, .emptied = emptied, .passOn = true};
    // The seat that passed on attacks the next seat now; the bout's other attackers stand aside.
    const int next = nextWithCards(s, id);
    // Must come before the new roles are given, or the seat that passed on would lose its own.
    // Afterwards it is the only attacker, which afterCover needs to find the right seat.
    for (Role& r : s.roles)
        if (r == Role::Attack) r = Role::None;
    s.roles[size_t(id)] = Role::Attack;
    s.roles[size_t(next)] = Role::Defence;
    b.attacker = int8_t(id);
    b.addPassed = 0;
    b.limit = 0;  // the new defender's, when its turn comes
    s.attackUserIndex = int8_t(id);
    joinDrawOrder(s, id);
    return {.step = Next::Step::DefenceTurn, .seat = int8_t(next)};
}

Next RoundModel::nextThrowIn(RoundState& s) {
    // After a thrown-in card (or a declined turn): the next seat that may throw in, while an
    // attack slot is left; else the defender collects.
    const int next = firstThrowInSeat(s);
    if (next < 0 || s.bout.attacks >= throwInCap(s))
        return {.step = Next::Step::Take,
                .seat = int8_t(firstSeatWithRole(s, Role::Defence, 0)),
                .wait = true};
    s.tableInex += 1;
    s.attackUserIndex = int8_t(next);
    return {.step = Next::Step::AttackTurn, .seat = int8_t(next)};
}

// The attack was beaten off or nobody adds. The defender leads the next bout, and is looked up now
// because the refill clears the roles. The table stays as it is until discard, which follows the
// refill.
Next RoundModel::pass(RoundState& s) {
    s.pending = {};
    s.firstTurn = int8_t(firstSeatWithRole(s, Role::Defence, s.attackUserIndex));
    endBout(s);
    return {.step = Next::Step::Refill, .destroy = true};
}

// Can run twice for one take. The first call may open the throwing in and return; when no seat or
// slot is left, nextThrowIn leads back here and the cards are collected. With two players they are
// collected at once.
Next RoundModel::take(RoundState& s, int id) {
    s.pending = {};
    if (s.players >= 3) {
        const int next = firstThrowInSeat(s);
        if (next >= 0 && s.bout.attacks < throwInCap(s)) {
            s.takeStatus = true;
            s.attackUserIndex = int8_t(next);
            s.tableInex += 1;
            return {.step = Next::Step::AttackTurn, .seat = int8_t(next)};
        }
    }
    // Cleared only when the cards are really collected, because attackTurn and throwCard use the
    // flag to tell a throw-in from an ordinary add.
    s.takeStatus = false;
    s.declined = 0;
    CardRow& hand = s.hands[size_t(id)];
    for (CardId c : s.table) hand.push(c);
    s.table.clear();
    s.bout = Bout{};
    endBout(s);
    return {.step = Next::Step::Collect, .seat = int8_t(id)};
}

Next RoundModel::refill(RoundState& s, bool destroy, std::vector<Draw>* draws) {
    if (draws) draws->clear();
    // After a beaten attack the table is discarded next. After a take there is nothing to discard,
    // and run chooses the next step itself.
    const Next after = destroy ? Next{.step = Next::Step::Discard} : Next{.step = Next::Step::Done};
    if (s.talonSize() == 0) {
        resetStatus(s);
        return after;
    }
    // The defender goes to the end of the draw order and so draws after the attackers. This has to
    // happen before resetStatus wipes the roles.
    const int defender = firstSeatWithRole(s, Role::Defence, -1);
    if (defender >= 0 && s.drawOrderSize < s.drawOrder.size())
        s.drawOrder[s.drawOrderSize++] = int8_t(defender);
    for (int k = 0; k < s.drawOrderSize && s.talonSize() > 0; ++k) {
        const int seat = s.drawOrder[size_t(k)];
        if (seat < 0 || seat >= s.players) continue;
        CardRow& hand = s.hands[size_t(seat)];
        bool drew = false;
        // A hand of four draws two; one that has grown past six by taking draws nothing. A seat
        // listed twice gets nothing more the second time, as its hand is full or the talon empty.
        while (hand.size() < kHandSize && s.talonSize() > 0) {
            const CardId c = s.talon[s.talonHead++];
            hand.push(c);
            if (draws) draws->push_back({int8_t(seat), c});
            drew = true;
        }
        if (drew) {
            // A seat that draws is back in the game.
            auto* end = std::remove(s.finishing.begin(), s.finishing.begin() + s.finishingSize,
                                    int8_t(seat));
            s.finishingSize = uint8_t(end - s.finishing.begin());
        }
    }
    resetStatus(s);
    return after;
}

Next RoundModel::discard(RoundState& s) {
    s.takeStatus = false;
    s.declined = 0;
    resetStatus(s);
    // The table is counted before it is cleared, or cardsAccountedFor would miss these cards.
    s.discarded = int8_t(s.discarded + s.table.size());
    s.table.clear();
    s.bout = Bout{};
    // The draw order starts afresh only here, so after a take its entries carry over into the next
    // bout.
    s.drawOrderSize = 0;
    return {.step = Next::Step::AttackTurn, .seat = s.firstTurn};
}

// Adds the seat that still holds cards as the last in the finishing order, where loser looks for
// it, and ends the game.
void RoundModel::showWinner(RoundState& s) {
    s.pending = {};
    // Nobody may hold cards (the last two cards beat each other): every seat is then listed
    // already, in the order it went out, and there is no loser to add.
    for (int i = 0; i < s.players; ++i)
        if (!s.hands[size_t(i)].empty()) {
            if (s.finishingSize < s.finishing.size()) s.finishing[s.finishingSize++] = int8_t(i);
            break;
        }
    s.over = true;
}

void RoundModel::endBout(RoundState& s) {
    // Every pass and every completed take counts as a bout. Past kMaxBouts the game is stopped as
    // a runaway, for which loser names nobody.
    if (++s.bouts > kMaxBouts) {
        s.over = true;
        s.runaway = true;
    }
}

void RoundModel::resetStatus(RoundState& s) {
    s.tableInex = 0;
    s.roles.fill(Role::None);
}

// ---------------- whole games ----------------

void RoundModel::run(RoundState& s, Next next) {
    using Step = Next::Step;
    // pass and take may end a runaway game through endBout; the test then stops the loop before
    // the refill.
    while (!s.over) {
        switch (next.step) {
            case Step::Ask:
            case Step::Refused:
            case Step::Done:
                return;
            case Step::AttackTurn:
                next = attackTurn(s, next.seat);
                break;
            case Step::DefenceTurn:
                next = defenceTurn(s, next.seat);
                break;
            case Step::Pass:
                next = pass(s);
                break;
            case Step::Take:
                next = take(s, next.seat);
                break;
            case Step::Collect:
                // The refill runs beside the attack turn's wait and is done before it ends.
                refill(s, false);
                // After a take the last seat to attack or throw in leads again, so the turn does
                // not go to the seat that took.
                next = {.step = Step::AttackTurn, .seat = s.attackUserIndex};
                break;
            case Step::Refill:
                next = refill(s, next.destroy);
                break;
            case Step::Discard:
                next = discard(s);
                break;
            case Step::End:
                showWinner(s);
                return;
        }
    }
}

// Deals nothing: hands, talon and trump have to be in place, because the first attacker is found
// from them. On return a decision is open or the game is over.
void RoundModel::begin(RoundState& s) {
    run(s, start(s));
}

// Passes no Thrown, so slot and cover of the card are not reported; a caller that needs them uses
// answer and carries out the steps itself.
void RoundModel::play(RoundState& s, CardId card) {
    run(s, answer(s, card));
}
