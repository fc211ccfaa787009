// The robots' decisions: levels per seat, the Strong seats' memories and their search worker.
#include "table/robot_players.h"

#include <algorithm>

#include "platform/core/log.h"
#include "table/previous_search.h"

namespace {

// The compact id of a card of the four suits, two to the ace; nullopt for anything else.
std::optional<CardId> compactId(const CARD* card) {
    if (!card) return std::nullopt;
    const int suit = int(card->card_type);
    if (suit < 0 || suit > 3 || card->card_value < 2 || card->card_value > 14) return std::nullopt;
    return makeCardId(suit, card->card_value);
}

// What the seat is asked for.
Turn turnOf(const SeatView& v) {
    // The order matters: any role but ATTACK counts as defending, and an empty table means Lead
    // even when throwIn is set.
    return v.role != UserStatus::ATTACK ? Turn::Defend
           : v.table.empty()            ? Turn::Lead
           : v.throwIn                  ? Turn::ThrowIn
                                        : Turn::Add;
}

Role roleOf(UserStatus s) {
    return s == UserStatus::ATTACK    ? Role::Attack
           : s == UserStatus::DEFENCE ? Role::Defence
                                      : Role::None;
}

}  // namespace

// The worker writes into job_ through this, so it has to be joined while the members still exist.
RobotPlayers::~RobotPlayers() {
    finishJob();
}

namespace {

SeatRule ruleOf(RobotLevel level) {
    return level == RobotLevel::Strong ? SeatRule::Strong : SeatRule::Classic;
}

}  // namespace

void RobotPlayers::startGame(int players, RobotLevel robots,
                             const std::array<SeatRule, kMaxSeats>& rules, const CARD* trumpCard,
                             uint64_t game, int deck) {
    finishJob();
    // rules_ and memory_ have kMaxSeats entries; the clamp keeps every later index below players_
    // inside them.
    players_ = std::clamp(players, 0, kMaxSeats);
    robotsLevel_ = robots;
    rules_ = rules;
    game_ = game;
    events_ = 0;
    // events_ restarts at 0, so decision keys repeat from game to game. An answer kept from the
    // last game could otherwise be returned for the same key in this one.
    answered_.reset();
    const auto trump = compactId(trumpCard);
    deckUsable_ = trump.has_value() && players_ >= 2;
    remembers_ = false;
    for (int i = 0; i < players_; ++i)
        remembers_ = remembers_ || seatRuleSearches(rules_[size_t(i)]);
    if (!deckUsable_ && remembers_)
        platform::logWarn(
            "robots: the deck is not one of compact cards; Strong seats play the Classic rule this "
            "game");
    // Without a usable trump card the memories are dealt with id 0 as a filler. decisionPoint
    // tests deckUsable_ before it reads them, so no search builds on it.
    for (CardMemory& m : memory_) m.deal(players_, trump.value_or(0), deck);
}

void RobotPlayers::newGame(int players, RobotLevel robots, RobotLevel userSeat,
                           const CARD* trumpCard, uint64_t game, int deck) {
    std::array<SeatRule, kMaxSeats> rules{};
    rules.fill(ruleOf(robots));
    rules[0] = ruleOf(userSeat);
    startGame(players, robots, rules, trumpCard, game, deck);
}

void RobotPlayers::newGame(int players, RobotLevel chosen, const CARD* trumpCard, uint64_t game,
                           int deck) {
    // For the robot seats `opponents` wins over `robots`, which wins over `chosen`; for seat 0
    // `userRule` wins over `userSeat`. All robot seats get one rule, so rules[1] speaks for them
    // all below.
    const RobotLevel robots = settings_.robots.value_or(chosen);
    std::array<SeatRule, kMaxSeats> rules{};
    rules.fill(settings_.opponents.value_or(ruleOf(robots)));
    rules[0] = settings_.userRule.value_or(ruleOf(settings_.userSeat));
    // The statistics count a game by its robots' level: any rule but Classic is counted Strong.
    startGame(players, rules[1] == SeatRule::Classic ? RobotLevel::Classic : RobotLevel::Strong,
              rules, trumpCard, game, deck);
}

RobotLevel RobotPlayers::level(int seat) const {
    return rule(seat) == SeatRule::Classic ? RobotLevel::Classic : RobotLevel::Strong;
}

SeatRule RobotPlayers::rule(int seat) const {
    // A seat outside the game counts as Classic, so neither think nor move starts a search for it.
    return seat >= 0 && seat < players_ ? rules_[size_t(seat)] : SeatRule::Classic;
}

void RobotPlayers::onThrow(int seat, const CARD* card) {
    // Counted before the card is examined and whether or not anyone remembers: the count is part
    // of the decision key, and a moved key retires both the kept answer and a running job.
    ++events_;
    const auto id = compactId(card);
    if (!id) {
        // One card without a compact id leaves the memories short of a throw, so searching is off
        // until startGame sets the flag again.
        deckUsable_ = false;
        return;
    }
    if (remembers_)
        for (CardMemory& m : memory_) m.thrown(seat, *id);
}

void RobotPlayers::onTake(int seat) {
    ++events_;
    if (remembers_)
        for (CardMemory& m : memory_) m.taken(seat);
}

void RobotPlayers::onDiscard() {
    ++events_;
    if (remembers_)
        for (CardMemory& m : memory_) m.discarded();
}

void RobotPlayers::onDraw(int seat) {
    ++events_;
    if (remembers_)
        for (CardMemory& m : memory_) m.drew(seat);
}

// Joins what the seat sees now with what its own memory has gathered, and refuses if they
// disagree. On false, `out` may be half filled; think and move both drop it then.
bool RobotPlayers::decisionPoint(const SeatView& v, DecisionPoint& out) {
    const int me = v.seat;
    if (!deckUsable_ || me < 0 || me >= players_ || int(v.handSizes.size()) != players_ ||
        int(v.roles.size()) != players_)
        return false;
    const CardMemory& memory = memory_[size_t(me)];
    RoundState& s = out.open;
    s = RoundState{};
    s.players = int8_t(players_);
    s.trump = int8_t(v.trump);
    std::array<bool, kDeckSize> mine{};
    for (CARD* c : v.hand) {
        const auto id = compactId(c);
        if (!id) return false;
        s.hands[size_t(me)].push(*id);
        mine[*id] = true;
    }
    for (CARD* c : v.table) {
        const auto id = compactId(c);
        if (!id || memory.place(*id) != CardMemory::Place::Table) return false;
        s.table.push(*id);
    }
    // The loop above shows that each card in view is on the remembered table; equal sizes also
    // rule out a remembered card that the view lacks.
    if (s.table.size() != memory.table().size()) return false;
    for (int i = 0; i < players_; ++i) {
        s.roles[size_t(i)] = roleOf(v.roles[size_t(i)]);
        out.handSizes[size_t(i)] = v.handSizes[size_t(i)];
        if (i == me) continue;
        // Only cards the memory can place go into another seat's hand, so that hand may be shorter
        // than its handSizes entry. The cards that could fill the gap are in `unseen`.
        for (CardId c : memory.knownHand(i)) s.hands[size_t(i)].push(c);
        out.layouts[size_t(i)] = memory.layout(i);
    }
    s.tableInex = int8_t(v.tableSlot);
    s.takeStatus = v.throwIn;
    s.declined = v.throwInDeclined;
    s.rules = v.rules;
    s.bout = v.bout;
    s.bouts = int16_t(v.bouts);
    s.attackUserIndex = int8_t(v.attackUserIndex);
    // Entries beyond the fixed array are dropped, which keeps the write in bounds; the finishing
    // order below is treated alike.
    for (int32_t d : v.drawOrder)
        if (s.drawOrderSize < s.drawOrder.size()) s.drawOrder[s.drawOrderSize++] = int8_t(d);
    for (int32_t f : v.finishingOrder)
        if (s.finishingSize < s.finishing.size()) s.finishing[s.finishingSize++] = int8_t(f);
    s.pending = {int8_t(me), turnOf(v)};
    out.talonCount = v.talonCount;
    out.trumpCard = memory.trumpCard();
    out.trumpInTalon = memory.place(out.trumpCard) == CardMemory::Place::TalonBottom;
    out.unseen.clear();
    // The memory is told that a seat drew, not which card, so the seat's own cards can still be
    // Unseen there. `mine` keeps them from being dealt to somebody else.
    for (CardId c = 0; c < kDeckSize; ++c)
        if (!mine[c] && memory.place(c) == CardMemory::Place::Unseen) out.unseen.push(c);
    return out.talonCount == memory.talonCount() && out.consistent();
}

CARD* RobotPlayers::classicAnswer(const SeatView& v) {
    return v.role == UserStatus::ATTACK ? classic_.GetAttackCard(v.hand, v.table, v.trump)
                                        : classic_.GetDefenceCard(v.hand, v.table, v.trump);
}

CardId RobotPlayers::compactOrNone(const CARD* card) {
    if (!card || card->card_type == CardType::N) return kNoCardId;
    return compactId(card).value_or(kNoCardId);
}

// Finds the engine's own CARD object in the hand, since the caller needs that pointer and not a
// copy. kNoCardId, or an id not in the hand, gives the type N card, which move also uses as its
// test for a bad answer.
CARD* RobotPlayers::fromId(const SeatView& v, CardId id) {
    if (id != kNoCardId)
        for (CARD* c : v.hand)
            if (compactId(c) == id) return c;
    noCard_ = CARD{};
    noCard_.card_type = CardType::N;
    return &noCard_;
}

// Blocks until the search notices the stop, and its result is dropped. The key may stay behind,
// because move looks at it only while a worker exists.
void RobotPlayers::finishJob() {
    if (!job_.worker) return;
    job_.worker->request_stop();
    job_.worker.reset();  // joins
    job_.seat = -1;
}

// Builds its state from the view alone, without the memories, so it also works when the deck is
// not usable. Cards without a compact id are left out.
CardId RobotPlayers::cautiousAnswer(const SeatView& v) const {
    RoundState s;
    s.players = int8_t(std::clamp(int(v.handSizes.size()), 2, kMaxSeats));
    s.trump = int8_t(v.trump);
    const int me = std::clamp(int(v.seat), 0, kMaxSeats - 1);
    for (CARD* c : v.hand)
        if (const auto id = compactId(c)) s.hands[size_t(me)].push(*id);
    for (CARD* c : v.table)
        if (const auto id = compactId(c)) s.table.push(*id);
    // talonHead stays 0, so talonSize() equals this count: 12 cards left gives 12 - 0. The talon's
    // entries themselves are not filled in.
    s.talonEnd = uint8_t(std::clamp(int(v.talonCount), 0, kDeckSize));  // only its size is read
    s.rules = v.rules;
    s.bout = v.bout;
    for (size_t i = 0; i < v.roles.size() && i < s.roles.size(); ++i)
        s.roles[i] = roleOf(v.roles[i]);
    s.pending = {int8_t(me), turnOf(v)};
    return seat_rules::cautiousAnswer(s);
}

// May run on the worker thread, so it touches only its arguments and the settings. The worker
// reports into job_.report and a direct call into lastReport_, which keeps lastReport_ off the
// worker.
CardId RobotPlayers::search(SeatRule rule, const DecisionPoint& point, uint64_t seed,
                            std::stop_token stop, SearchReport* report) const {
    return rule == SeatRule::Previous
               ? PreviousSearch::choose(point, settings_.budget, seed, std::move(stop), report)
               : StrongSearch::choose(point, settings_.budget, seed, std::move(stop), report);
}

void RobotPlayers::think(const SeatView& v) {
    const SeatRule r = rule(v.seat);
    if (!seatRuleSearches(r) || settings_.budget.zero()) return;
    for (CardMemory& m : memory_) m.rulesAre(v.rules);
    // The old worker writes job_.result and job_.report, so it must be joined before those fields
    // are used again.
    finishJob();
    DecisionPoint point;
    if (!decisionPoint(v, point)) return;  // answer() falls back and says why
    job_.seat = v.seat;
    job_.key = decisionKey(v.seat);
    job_.result = kNoCardId;
    // The same mix as in move, so with a fixed number of worlds a search started here and one run
    // there draw the same deals.
    const uint64_t seed = mixSeed(settings_.seed, game_, job_.key);
    // `point` is copied because think returns while the search runs. The job's fields are set
    // before the thread starts and its result is read only after the join, so they need no lock.
    job_.worker.emplace([this, r, point, seed](std::stop_token stop) {
        job_.result = search(r, point, seed, stop, &job_.report);
    });
}

CARD* RobotPlayers::answer(const SeatView& v) {
    return fromId(v, cardOfMove(move(v)));
}

CardId RobotPlayers::move(const SeatView& v) {
    const SeatRule r = rule(v.seat);
    if (r == SeatRule::Cautious) return cautiousAnswer(v);
    if (!seatRuleSearches(r) || settings_.budget.zero()) return compactOrNone(classicAnswer(v));
    for (CardMemory& m : memory_) m.rulesAre(v.rules);
    // The key is events × 8 + seat: after 5 events seat 2 has 42. Seats stay below 8, so two
    // decisions of one game share a key only if nothing happened between them.
    const uint64_t key = decisionKey(v.seat);
    // A second search on the clock might get through a different number of deals and choose
    // otherwise; the kept answer prevents that.
    if (answered_ && answered_->first == key) return answered_->second;
    CardId result = kNoCardId;
    if (job_.worker && job_.seat == v.seat && job_.key == key) {
        // A search on the clock stops when asked, unless every seat is to have its whole budget;
        // a fixed number of deals is always completed, so that seeded runs give the same answers
        // however fast the machine is.
        if (settings_.budget.worlds <= 0 && !settings_.fullBudget) job_.worker->request_stop();
        job_.worker->join();  // before the jthread goes, whose destructor would ask it to stop
        job_.worker.reset();
        result = job_.result;
        lastReport_ = job_.report;
    } else {
        // Reached when think started nothing, or when the job belongs to another seat or an older
        // key; such a job is stopped and its result ignored.
        finishJob();
        DecisionPoint point;
        if (!decisionPoint(v, point)) {
            platform::logWarn(
                "robots: seat {} cannot reconcile its view with what it has seen; Classic rule "
                "used",
                v.seat);
            return compactOrNone(classicAnswer(v));
        }
        // The empty stop token can't ask for a stop, so this search spends its whole budget on the
        // calling thread.
        result = search(r, point, mixSeed(settings_.seed, game_, key), {}, &lastReport_);
    }
    // The search answers from the rules' legal answers; anything else would be a fault here.
    if (result != kNoCardId && fromId(v, cardOfMove(result))->card_type == CardType::N) {
        platform::logError("robots: seat {}'s answer is not in its hand; Classic rule used",
                           v.seat);
        return compactOrNone(classicAnswer(v));
    }
    // Only a search's answer is kept. The Classic fallbacks above return earlier and are worked
    // out again if asked again.
    answered_ = {key, result};
    // A forced answer reports no worlds, so it is left out and does not distort the timing
    // figures.
    if (settings_.onDecision && lastReport_.worlds + int(lastReport_.solved) > 0)
        settings_.onDecision(lastReport_);
    return result;
}
