// The round engine: deal, turns, take and pass, discard and refill, end of game.
#include "engine/distribut_ui.h"

#include <algorithm>
#include <cstdlib>

#include "engine/card_cell.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"

using namespace platform;

// The live engine, or null. UserSeeCard's tween callback checks it before use, because a tween can
// finish after the engine that started it has gone.
DistributUI* DistributUI::Inst = nullptr;

namespace {

// A null card becomes an empty string instead of being skipped, so entry i of the result still
// stands for card i of the list.
Json cardNames(const std::vector<CARD*>& cards) {
    Json a = Json::array();
    for (CARD* c : cards) a.push_back(c ? c->card_name : std::string());
    return a;
}

// label() returns a reference, so the answer given when no events are linked has to be an object
// that outlives the call.
const std::string kNoLabel;

}  // namespace

DistributUI::DistributUI() { _totalPlayer = 4; }

DistributUI::~DistributUI() = default;

void DistributUI::awake() {
    inst_.claim();
    tableDeckCardList.clear();
    _tableDeckCardlist.clear();
    _attackUserSeat.clear();
    _winnerUserSeat.clear();
    tableStatus.clear();
    AttackUserIndex = -1;
    if (RoundHost* h = host()) _totalPlayer = h->tableSeats();
}

// Call this while the table row still stands as the screen built it. The anchors' positions are
// recorded here as the home row, and layoutTableRow later moves those same anchors; recording them
// after a bout had started would make a shifted row the new home. The cover offset comes from the
// first pair of anchors and is used for every slot.
void DistributUI::link(RoundLinks links) {
    host_ = links.host;
    table_ = links.table;
    result_ = links.result;
    _robomove = std::move(links.strategy);
    robots_ = std::move(links.robots);
    events_ = links.events;
    rulesOverride_ = links.rules;
    // The row as the screen built it, which a bout's row is centred from.
    slotHome_.clear();
    for (Object* a : deckCardRef) slotHome_.push_back(a->localPosition());
    if (!deckCardRef.empty() && !deckSecondCardRef.empty())
        coverOffset_ = deckSecondCardRef[0]->localPosition() - deckCardRef[0]->localPosition();
    // Linked right after creation, which copies the number of players from the global state.
    if (RoundHost* h = host()) _totalPlayer = h->tableSeats();
}

const std::string& DistributUI::label() const {
    return events_ ? events_->label : kNoLabel;
}

// Does its work only in builds without NDEBUG. It checks the engine's own lists and the rules
// model separately, so the log tells which of the two lost or gained a card; an empty reason means
// the model.
void DistributUI::checkInvariants() const {
#ifndef NDEBUG
    std::string why;
    if (!cardsAccountedFor(&why) || !RoundModel::cardsAccountedFor(model_)) {
        logError("round: cards not accounted for ({}) {}",
                 why.empty() ? std::string("the rules model") : why, label());
        std::abort();
    }
#endif
}

// Adds up the places a card can be and compares the sum with the deck size: right after a 36-card
// deal to four seats, 12 in the talon, 24 in hands, 0 on the table and 0 discarded. An engine
// holding no cards passes too, which covers the time before a deal. It counts only, so it does not
// notice one card standing in for another. While Take's cards fly they are in both the taker's
// hand and the table list, and the sum is too high.
bool DistributUI::cardsAccountedFor(std::string* why) const {
    size_t n = _totalCards.size() + tableDeckCardList.size() + size_t(model_.discarded);
    for (SPlayer* p : _players) n += p->player_cards.size();
    if (int(n) == model_.rules.deck || (_totalCards.empty() && n == 0)) return true;
    if (why) *why = std::to_string(n) + " cards in talon, hands, table and discard";
    return false;
}

// Copies the rules model's state into the lists that the views, events and robots read. The model
// is the one that decides: each step changes it first and then calls this, and code that reads the
// hands, the table or AttackUserIndex before the call still sees the state before the step.
void DistributUI::mirror() {
    // Within one step a list of the model only grows or only shrinks (a throw takes one card
    // from a hand and puts it on the table, a refill only adds to hands and only takes from the
    // talon, a discard empties the table), so a list whose length is unchanged is unchanged.
    const RoundState& s = model_;
    // The range is a run of card ids inside the model; cardOf_ turns each id back into the CARD
    // record that was dealt. Comparing lengths first spares the rebuild of lists the step did not
    // touch.
    auto sync = [this](std::vector<CARD*>& list, const CardId* from, const CardId* to) {
        if (list.size() == size_t(to - from)) return;
        list.clear();
        for (const CardId* c = from; c != to; ++c) list.push_back(cardOf_[*c]);
    };
    for (size_t i = 0; i < _players.size() && i < size_t(kMaxSeats); ++i) {
        SPlayer* p = _players[i];
        sync(p->player_cards, s.hands[i].begin(), s.hands[i].end());
        // The cast relies on Role and UserStatus numbering their values alike. UpdateStatus is
        // called only on a change, so mirroring twice in a row does nothing to the seats.
        const auto role = UserStatus(s.roles[i]);
        if (p->_status != role) p->UpdateStatus(role);
    }
    sync(_totalCards, s.talon.data() + s.talonHead, s.talon.data() + s.talonEnd);
    sync(tableDeckCardList, s.table.begin(), s.table.end());
    _tableDeckInex = s.tableInex;
    AttackUserIndex = s.attackUserIndex;
    if (_attackUserSeat.size() != s.drawOrderSize)
        _attackUserSeat.assign(s.drawOrder.begin(), s.drawOrder.begin() + s.drawOrderSize);
    if (_winnerUserSeat.size() != s.finishingSize)
        _winnerUserSeat.assign(s.finishing.begin(), s.finishing.begin() + s.finishingSize);
    First_Turn = s.firstTurn;
#ifndef NDEBUG
    // The shortcut above holds only while nothing else changes these lists.
    auto same = [this](const std::vector<CARD*>& list, const CardId* from, const CardId* to) {
        return std::equal(list.begin(), list.end(), from, to,
                          [this](const CARD* c, CardId id) { return c == cardOf_[id]; });
    };
    bool ok = same(_totalCards, s.talon.data() + s.talonHead, s.talon.data() + s.talonEnd) &&
              same(tableDeckCardList, s.table.begin(), s.table.end()) &&
              std::equal(_attackUserSeat.begin(), _attackUserSeat.end(), s.drawOrder.begin(),
                         s.drawOrder.begin() + s.drawOrderSize) &&
              std::equal(_winnerUserSeat.begin(), _winnerUserSeat.end(), s.finishing.begin(),
                         s.finishing.begin() + s.finishingSize);
    for (size_t i = 0; i < _players.size() && i < size_t(kMaxSeats); ++i)
        ok = ok && same(_players[i]->player_cards, s.hands[i].begin(), s.hands[i].end());
    if (!ok) {
        logError("round: the lists no longer show the rules model's state {}", label());
        std::abort();
    }
#endif
}

// Builds the model's state from the hands and talon already dealt and fills cardOf_, the table
// from card id to CARD record that the rest of the engine looks cards up in. Returns false, with a
// log line, when the cards are not exactly one full deck, when there is no trump card, or when
// there are more seats than the model holds. The trump is set only on success.
bool DistributUI::modelDeal(const Rules& rules, const CARD* trumpCard) {
    model_ = RoundState{};
    cardOf_.fill(nullptr);
    userAsked_ = false;
    RoundState& s = model_;
    s.rules = rules;
    s.players = int8_t(std::clamp(int(_players.size()), 0, kMaxSeats));
    // Gives the card's id and claims its place in cardOf_, or returns kNoCardId. The suit and
    // value are tested before the id is made, because the id is used as an index. A null card gets
    // suit -1 and fails the same test.
    auto add = [this, &rules](CARD* c) -> CardId {
        const int suit = c ? int(c->card_type) : -1;
        if (suit < 0 || suit > 3 || c->card_value < 2 || c->card_value > 14) return kNoCardId;
        const CardId id = makeCardId(suit, c->card_value);
        if (cardOf_[id] || !inDeck(id, rules.deck)) return kNoCardId;  // twice, or not this deck's
        cardOf_[id] = c;
        return id;
    };
    // A bad card does not stop the loops: it is left out of the model and clears this flag, and
    // the remaining cards are still entered. The verdict comes once, after every card has been
    // seen.
    bool whole = _players.size() <= size_t(kMaxSeats);
    for (int i = 0; i < s.players; ++i)
        for (CARD* c : _players[size_t(i)]->player_cards) {
            const CardId id = add(c);
            whole = whole && id != kNoCardId;
            if (id != kNoCardId) s.hands[size_t(i)].push(id);
        }
    for (CARD* c : _totalCards) {
        const CardId id = add(c);
        whole = whole && id != kNoCardId;
        if (id != kNoCardId) s.talon[s.talonEnd++] = id;
    }
    whole = whole && trumpCard && RoundModel::cardsAccountedFor(s) && !RoundModel::emptyDeal(s);
    if (!whole) {
        logError(
            "round: the deal is not the {} cards of the deck (four suits, ranks {} to 14, each "
            "once); no game is played {}",
            int(rules.deck), lowestRank(rules.deck), label());
        return false;
    }
    s.trump = int8_t(trumpCard->card_type);
    return true;
}

// The override wins if one is linked and set, then the host's choice, then the default rules. A
// deck size that is not allowed becomes 36 whichever source it came from.
Rules DistributUI::dealRules() const {
    Rules r = rulesOverride_ && *rulesOverride_ ? **rulesOverride_
              : host()                          ? host()->chosenRules()
                                                : Rules{};
    if (!deckSizeAllowed(r.deck)) r.deck = 36;
    return r;
}

// Returns the deck to deal and may change the caller's rules: when the deck found does not have
// the size asked for, rules.deck is set to 36 and the 36-card deck is returned. Use the rules
// after this call, not a copy made before it, or the model would expect the wrong number of cards.
// Without a host the result is an empty list.
const std::vector<CARD*>& DistributUI::deckFor(Rules& rules) const {
    static const std::vector<CARD*> kNone;
    RoundHost* h = host();
    if (!h) return kNone;
    const std::vector<CARD*>& deck = rules.deck == 36 ? h->deckCards() : h->deckOf(rules.deck);
    if (int(deck.size()) != rules.deck) {
        logWarn("round: the {}-card deck is not installed; the game is played with 36 cards",
                int(rules.deck));
        rules.deck = 36;
        return h->deckCards();
    }
    return deck;
}

// ---------------- dealing ----------------

bool DistributUI::setDealOrder(const std::vector<std::string>& talon) {
    // Fixes the order of the next deal only; CardassignToPlayer uses it up. The first name is the
    // first card dealt, and the last one becomes the trump when a talon is left.
    Rules rules = dealRules();
    const std::vector<CARD*>& deck = deckFor(rules);
    std::vector<CARD*> order;
    for (const std::string& name : talon) {
        auto it =
            std::find_if(deck.begin(), deck.end(), [&](CARD* c) { return c->card_name == name; });
        // An unknown or repeated name ends the loop, which leaves the order shorter than the list
        // given, and the size test below refuses it. An order that passes has no repeats and is as
        // long as the deck, so it holds each card once.
        if (it == deck.end() || std::find(order.begin(), order.end(), *it) != order.end()) break;
        order.push_back(*it);
    }
    if (order.size() != talon.size() || order.size() != deck.size() || deck.empty()) {
        logWarn("round: deal order refused (it must name each of the {} cards of the deck once)",
                deck.size());
        // A refusal also drops an order accepted earlier, so the next deal is shuffled.
        dealOrder_.clear();
        return false;
    }
    dealOrder_ = std::move(order);
    return true;
}

// Deals the hands, chooses the trump, hands everything to the rules model and announces the deal.
// No view is made here; CardDistributionToPlayer later shows the hands that are filled now.
void DistributUI::CardassignToPlayer() {
    Rules rules = dealRules();
    const std::vector<CARD*>& deck = deckFor(rules);
    if (!dealOrder_.empty()) {
        _totalCards = std::move(dealOrder_);
        // A moved-from vector need not be empty, and an order left here would be dealt again in
        // the next game instead of a shuffle.
        dealOrder_.clear();
    } else {
        // The deck belongs to the host, so a copy is shuffled.
        _totalCards.assign(deck.begin(), deck.end());
        ShuffleList(_totalCards);
    }
    // The trump: the talon's bottom card, or, when nothing is left for a talon (24 cards at four
    // seats), the last card dealt, which its seat shows and keeps.
    const CARD* lastDealt = nullptr;
    for (SPlayer* p : _players) p->player_cards.clear();
    const int deal = _totalPlayer * 6;
    // Cards go out six at a time from the front: k 0 to 5 to seat 0, 6 to 11 to seat 1, and so on.
    // With 36 cards and four seats 24 are dealt and 12 stay as the talon, whose last card is the
    // trump.
    for (int k = 0; k < deal && !_totalCards.empty(); ++k) {
        size_t seat = size_t(k / 6);
        if (seat >= _players.size()) break;
        lastDealt = _totalCards.front();
        _players[seat]->player_cards.push_back(_totalCards.front());
        _totalCards.erase(_totalCards.begin());
    }
    // Sort before modelDeal runs. The model copies the hands in the order they have at that
    // moment, and the check at the end of mirror compares the two card by card, order included.
    for (SPlayer* p : _players) ::SortCardList(p->player_cards);
    const CARD* trumpCard = _totalCards.empty() ? lastDealt : _totalCards.back();
    modelDeal(rules, trumpCard);
    if (Engine* e = object().engine()) dealtAt_ = e->clock().time();
    const int game = events_ ? ++events_->gamesDealt : 0;
    // The robots play this whole game at the level chosen now.
    if (robots_)
        robots_->newGame(_totalPlayer, host() ? host()->chosenRobotLevel() : RobotLevel::Classic,
                         trumpCard, uint64_t(game), rules.deck);
    GameEvent ev{.kind = GameEventKind::Deal,
                 .card = trumpCard,
                 .players = _totalPlayer,
                 .cards = _totalCards,
                 .rules = model_.rules};
    for (size_t i = 0; i < _players.size() && i < ev.hands.size(); ++i)
        ev.hands[i] = _players[i]->player_cards;
    emit(ev);
}

// Needs hands that have already been dealt. It sets up the seats, resets the counters and starts
// the flight of the cards. isDistribution stays true until the first attack or defence turn
// begins.
Sequence DistributUI::StartCardDistribution() {
    isDistribution = true;
    co_await WaitForSecondsRealtime(1);
    if (RoundHost* h = host())
        for (int i = 0; i < _totalPlayer && i < int(_players.size()); ++i)
            if (size_t(i) < h->seatSetUp().size())
                _players[size_t(i)]->Init(h->seatSetUp()[size_t(i)]);
    card_no = 0;
    totalcard_dist = 0;
    _first = 0;
    UserCards.clear();
    if (RoundTable* t = table()) t->hideGameStartLabel();
    CardDistributionToPlayer();
    if (backCardRef[0]) backCardRef[0]->setLocalScale(1);
}

// Sends out one card and calls itself again 0.05 s later. The flight goes round the table, one
// card to each seat, although the hands were dealt six at a time: _first is the seat and card_no
// the place in its hand. With four seats that makes 24 calls, about 1.2 s, and the next call opens
// the trump.
void DistributUI::CardDistributionToPlayer() {
    // A deal that could not be made (a broken deck, logged) has shorter hands: the deal ends with
    // the cards there are.
    const bool dealing = totalcard_dist < _totalPlayer * 6 && size_t(_first) < _players.size() &&
                         size_t(card_no) < _players[size_t(_first)]->player_cards.size();
    if (dealing) {
        SPlayer* seat = _players[size_t(_first)];
        Object& parent = _first == 0 ? *UserCardParent : *seat->tmpCardParent;
        CardCell& cell = takeCardView(parent);
        cell.setCard(seat->player_cards[size_t(card_no)]);
        Object& v = cell.object();
        v.setPosition(backCardRef[0]->position());
        v.setLocalEulerAngles({0, 0, 50});
        v.setLocalScale(0.8f);
        // The user's views keep the face-down picture until UserSeeCard.
        flyIntoHand(cell, _first, 0.5);
        totalcard_dist += 1;
        if (cardsCountText)
            cardsCountText->text = std::to_string(int(model_.rules.deck) - totalcard_dist);
        _first += 1;
        if (_first >= _totalPlayer) {
            _first = 0;
            card_no += 1;
        }
        // The sound test below reads _first after it has moved on and wrapped. With four seats it
        // goes 1, 2, 3, 0, so the cards to seats 2 and 3 sound and the first two are silent.
        invoke("CardDistributionToPlayer", 0.05, [this] { CardDistributionToPlayer(); });
        if (host() && host()->soundEffectsOn() && _first % 3 == 0 && cell._sound)
            cell._sound->play();
    } else {
        if (cardsCountText) cardsCountText->text = std::to_string(_totalCards.size());
        run(OpenHukumCard(0.2, false), "OpenHukumCard");
    }
}

// Turns the user's hand over, shows the trump and starts the first turn. The wait of 0.2 s is
// shorter than a card's flight of 0.5 s, so the last cards are still on their way when the flip
// begins.
Sequence DistributUI::OpenHukumCard(double wait, bool /*isSort*/) {
    co_await WaitForSecondsRealtime(wait);
    run(UserSeeCard(), "UserSeeCard");
    for (size_t i = 1; i < _players.size(); ++i) _players[i]->ResetUserCards();
    RearrangeUserCards(false);
    if (!_totalCards.empty()) {
        CARD* trump = _totalCards.back();
        // GetCardCell finds the card in the talon list, where the trump stays until somebody draws
        // it. The view is kept in HukumCard so that the refill can send this same view into a
        // hand.
        CardCell* view = GetCardCell(trump->card_name);
        HukumCard = view;
        Object& v = view->object();
        v.setParent(backCardRef[1], false);
        v.setPosition(backCardRef[0]->position());
        v.setLocalScale(0.7f);
        if (RoundTable* t = table()) t->showTrump(trump->card_type);
        tweenMoveLocal(v, {0, 0, 0}, 0.3);
        // The card turns until it is edge-on, and only then does ShowHukumCardWithImage change the
        // picture and turn it flat again, so the swap itself is not seen.
        tweenRotateLocal(v, {0, 90, 0}, 0.2).onComplete([this, view] { ShowHukumCardWithImage(view); });
        view->setEnabled(false);
    } else {
        // Nothing is left for a talon: the last card dealt names the trump and stays in its hand.
        if (RoundTable* t = table()) t->showTrump(CardType(model_.trump));
        if (backCardRef[0]) tweenScale(*backCardRef[0], {0, 0, 0}, 0.2);
    }
    // start settles who attacks first. mirror has to follow before the wait ends, because the turn
    // that dispatch begins reads roles and lists from the engine's own copies.
    const Next first = RoundModel::start(model_);
    mirror();
    co_await WaitForSecondsRealtime(0.5);
    dispatch(first);
}

void DistributUI::ShowHukumCardWithImage(CardCell* obj) {
    obj->showFace();
    tweenRotateLocal(obj->object(), {0, 0, 0}, 0.5);
}

Sequence DistributUI::UserSeeCard() {
    // The hand as it is now, in storage the controller keeps (one flip runs at a time: the
    // first of each game).
    std::vector<CardCell*>& views = scratchViews_;
    views.assign(UserCards.begin(), UserCards.end());
    // The size is read again after each wait, so the loop ends if resetForReuse empties this
    // storage meanwhile. Views start 0.025 s apart, and the Ref skips one that was destroyed
    // during its wait. Each is squeezed to zero width, given its face in ShowCardWithImage and
    // widened again.
    for (size_t i = 0; i < views.size(); ++i) {
        CardCell* c = views[i];
        Ref<CardCell> ref(c);
        // The hand's resting height, not the view's: the last cards are still flying in here,
        // and a lift from a mid-flight height would leave the card up or send it too high.
        c->cardinitY = handRestY();
        co_await WaitForSecondsRealtime(0.025);
        if (!ref) continue;
        // The view's own handle only, which a tween keeps without allocating; the flip belongs
        // to the live round engine, the one whose screen holds the view.
        tweenScale(c->object(), {0, 1, 1}, 0.05).onComplete([ref] {
            if (ref && DistributUI::Inst) DistributUI::Inst->ShowCardWithImage(ref.get());
        });
    }
}

void DistributUI::ShowCardWithImage(CardCell* obj) {
    obj->showFace();
    tweenScale(obj->object(), {1, 1, 1}, 0.025);
}

int32_t DistributUI::GetFirstTurn() {
    return RoundModel::firstAttacker(model_);
}

// ---------------- hands ----------------

std::vector<CardCell*>& DistributUI::SortCardList(std::vector<CardCell*>& _list) {
    // A stable insertion sort: a hand is short, and std::stable_sort would take a buffer from the
    // heap each time.
    auto before = [](const CardCell* a, const CardCell* b) {
        if (a->_card->card_type != b->_card->card_type)
            return a->_card->card_type < b->_card->card_type;
        return a->_card->card_value < b->_card->card_value;
    };
    for (size_t i = 1; i < _list.size(); ++i)
        for (size_t j = i; j > 0 && before(_list[j], _list[j - 1]); --j)
            std::swap(_list[j], _list[j - 1]);
    return _list;
}

float DistributUI::handRestY() const {
    return _boundaryRect[0] ? _boundaryRect[0]->localPosition().y : 0.f;
}

// Lays the user's hand out around the middle of its parent. Cards stand 65 apart until the hand is
// too wide, then share the space. With bounds 600 apart, 6 cards get a step of 65 and run from
// -162.5 to 162.5; 12 cards get a step of 50 and run from -275 to 275.
void DistributUI::RearrangeUserCards(bool isSort) {
    if (isSort) SortCardList(UserCards);
    const int n = int(UserCards.size());
    if (n == 0) return;
    Vec3 left = _boundaryRect[0]->localPosition();
    Vec3 right = _boundaryRect[1]->localPosition();
    float step = std::min((right.x - left.x) / float(n), 65.f);
    // When the views are already the last children in hand order, the calls that would move each
    // one to the end are skipped.
    const bool inOrder = UserCardParent && viewsLastInOrder(*UserCardParent, UserCards);
    for (int i = 0; i < n; ++i) {
        CardCell* c = UserCards[size_t(i)];
        c->cardinitY = handRestY();
        c->_card->card_Index = i;
        if (!inOrder) c->object().setAsLastSibling();
        tweenMoveLocal(c->object(), {step * (float(i) - float(n - 1) / 2.f), left.y, left.z}, 0.4);
    }
}

// Starts a view on its way to a seat. The target is the parent's own origin, so the caller must
// have put the view under that seat's anchor first. A user's view also joins UserCards, so call
// this once for each card gained; RearrangeUserCards then gives it its real place. A robot's card
// is turned face down, made smaller and, at a portrait seat, rotated by 90 degrees.
void DistributUI::flyIntoHand(CardCell& view, int32_t seat, double seconds, double delay) {
    const bool user = seat == 0;
    if (user) {
        view.isAbleToclick = true;
        view._card->card_Index = card_no + 1;  // rewritten by the next layout of the hand
        UserCards.push_back(&view);
    } else {
        view.showBack();
        view.isAbleToclick = false;
    }
    const float scale = user ? 1.f : 0.65f;
    const float angle = !user && _players[size_t(seat)]->isPortrait ? 90.f : 0.f;
    Object& v = view.object();
    TweenRef move = tweenMoveLocal(v, {0, 0, 0}, seconds);
    TweenRef grow = tweenScale(v, {scale, scale, scale}, seconds);
    TweenRef turn = tweenRotateLocal(v, {0, 0, angle}, seconds);
    // All three tweens get the same delay, so a card that waits its turn does not grow or rotate
    // before it moves.
    if (delay > 0) {
        move.setDelay(delay);
        grow.setDelay(delay);
        turn.setDelay(delay);
    }
}

// Reuses the view released last, or makes a new one when the pool is empty or there is no engine.
// The pool owns its views; revive passes that ownership back to the scene. A reused view may still
// carry its former card, so the callers set a card themselves.
CardCell& DistributUI::takeCardView(Object& parent) {
    Engine* e = object().engine();
    if (viewPool_.empty() || !e) return CardPrefeb(parent);
    std::unique_ptr<Object> o = std::move(viewPool_.back());
    viewPool_.pop_back();
    CardCell* cell = o->getComponent<CardCell>();
    cell->madeAgain();
    e->revive(std::move(o), parent);
    return *cell;
}

// Takes the view out of the scene and keeps it for takeCardView. If retire gives nothing back,
// nothing is pooled. The caller must also drop its own pointers to the view, as DestroyCards does
// by clearing the table list.
void DistributUI::releaseCardView(CardCell& view) {
    Engine* e = object().engine();
    if (!e) return;
    if (std::unique_ptr<Object> o = e->retire(view.object())) viewPool_.push_back(std::move(o));
}

void DistributUI::resetForReuse() {
    // Card views lie only where the steps put them: the hands, the table and the trump slot. (One
    // anywhere else would go with the rest of what the screen gained, destroyed.)
    std::vector<CardCell*>& views = scratchViews_;
    // The views are gathered first and released afterwards, so that taking a view out of the scene
    // cannot disturb the child list being walked. The seats' anchors are reached through _players,
    // so this has to come before that list is cleared.
    views.clear();
    auto collect = [&views](Object* anchor) {
        if (!anchor) return;
        for (auto& ch : anchor->children())
            if (auto* c = ch->getComponent<CardCell>()) views.push_back(c);
    };
    collect(UserCardParent);
    collect(DeckcardParent);
    collect(backCardRef[1]);
    for (SPlayer* p : _players) collect(p->tmpCardParent);
    for (CardCell* v : views) releaseCardView(*v);
    views.clear();
    _players.clear();
    _totalPlayer = 4;
    _totalCards.clear();
    UserCards.clear();
    _first = card_no = totalcard_dist = 0;
    isDistribution = false;
    HukumCard = nullptr;
    First_Turn = 0;
    tableDeckCardList.clear();
    _tableDeckCardlist.clear();
    tableSlots_.clear();
    // The anchors go back to the places recorded by link. The pool, the links and the recorded row
    // are kept, as the next game needs them.
    homeTableRow();
    _tableDeckInex = 0;
    tableStatus.clear();
    AttackUserIndex = -1;
    _attackUserSeat.clear();
    _winnerUserSeat.clear();
    _attackUserslistForTakeCard.clear();
    dealOrder_.clear();
    model_ = RoundState{};
    cardOf_.fill(nullptr);
    userAsked_ = false;
    takes_ = throwIns_ = 0;
    dealtAt_ = 0;
}

// Makes a view for a card that is still in the talon. Once mirror has removed a drawn card from
// _totalCards it is no longer found here, so a refill makes its views first. The result is not
// null even for an unknown name, but then no card has been set on it.
CardCell* DistributUI::GetCardCell(const std::string& _cardName) {
    CardCell& cell = takeCardView(*DeckcardParent);
    for (CARD* c : _totalCards)
        if (c->card_name == _cardName) {
            cell.setCard(c);
            return &cell;
        }
    logWarn("################### CARD NOT FOUND ###################" + _cardName);
    return &cell;
}

// ---------------- turns ----------------

int32_t DistributUI::getTurnIndex(int32_t id, UserStatus status) {
    const Role role = status == UserStatus::ATTACK    ? Role::Attack
                      : status == UserStatus::DEFENCE ? Role::Defence
                                                      : Role::None;
    return RoundModel::turnIndex(model_, id, role);
}

// Lights the seat with index isShow and darkens the others; -1 lights none. Any value except 0
// also hides the user's three buttons. Seat 0 leaves them alone because UpdateUserCards has just
// decided which of them to show.
void DistributUI::TurnIndicatorObj(int32_t isShow) {
    if (RoundTable* t = table(); isShow != 0 && t) {
        t->showPass(false);
        t->showTake(false);
        t->showPassOn(false);
    }
    for (size_t i = 0; i < _players.size(); ++i)
        if (Object* g = _players[i]->glowImage) g->setActive(int32_t(i) == isShow);
}

// Asks the model whose attack it is, which may be another seat than id, and then either lets a
// robot play, opens the user's controls, or goes on to the step that ends the bout or the game.
// isWait adds 2 s at the start, time for a refill to be seen.
Sequence DistributUI::AttackUserTurn(int32_t id, bool isWait) {
    isDistribution = false;
    if (isWait) co_await WaitForSecondsRealtime(2);
    const Next next = RoundModel::attackTurn(model_, id);
    mirror();
    if (next.step == Next::Step::End) {
        if (!isWait) co_await WaitForSecondsRealtime(1);
        ShowWinner();
        co_return;
    }
    if (next.step != Next::Step::Ask) {
        dispatch(next);  // the game is over: the bout on the table is closed first
        co_return;
    }
    id = next.seat;
    if (id != 0) {
        UpdateUserCards(true);
        setMyTurn(false);
        TurnIndicatorObj(id);
        // A searching robot gets its view of the table before the pause of 1 to 1.5 s, not after
        // it, so the pause can be used for thinking.
        thinkFor(id);
        co_await WaitForSecondsRealtime(rng().range(1.0f, 1.5f));
        RobotThrowCard(id);
    } else {
        co_await WaitForSecondsRealtime(0.5);
        // Until this is set, the user's throws, takes and passes are refused. It has to come
        // before UpdateUserCards, which clears it again when it passes for a user who has nothing
        // to add.
        userAsked_ = true;
        setMyTurn(true);
        UpdateUserCards(false);
        TurnIndicatorObj(0);
        announceUserTurn();
    }
}

// The defence counterpart of AttackUserTurn, with the seat again taken from the model's answer and
// not from id. There is no end of game to handle here, so it goes straight to the robot or the
// user.
Sequence DistributUI::DefenceUserTurn(int32_t id, bool isWait) {
    isDistribution = false;
    if (isWait) co_await WaitForSecondsRealtime(2.5);
    id = RoundModel::defenceTurn(model_, id).seat;
    mirror();
    if (id != 0) {
        UpdateUserCards(true);
        setMyTurn(false);
        TurnIndicatorObj(id);
        thinkFor(id);
        co_await WaitForSecondsRealtime(rng().range(1.0f, 1.5f));
        RobotThrowCard(id);
    } else {
        co_await WaitForSecondsRealtime(0.5);
        userAsked_ = true;
        setMyTurn(true);
        UpdateUserCards(false);
        TurnIndicatorObj(0);
        announceUserTurn();
    }
}

void DistributUI::UpdateUserCards(bool isReset) {
    auto setPlayable = [](CardCell* c, bool on) {
        if (c->card_Btn) c->card_Btn->interactable = on;
        if (!c->isCardUp) c->onCompleteCardAnim();
    };
    // On an empty table any card may be led and a lead cannot be declined, so all cards become
    // playable and no button is offered.
    if (isReset || tableDeckCardList.empty()) {
        for (CardCell* c : UserCards) setPlayable(c, true);
        return;
    }
    // The user's turn: a card is playable when the rules let the user throw it now.
    bool any = false, passOn = false;
    for (CardCell* c : UserCards) {
        const CardId id = idOf(c->_card);
        const bool on = id != kNoCardId && RoundModel::mayPassOn(model_, kUserSeat, id);
        const bool ok = RoundModel::legal(model_, kUserSeat, id) || on;
        passOn = passOn || on;
        any = any || ok;
        setPlayable(c, ok);
    }
    if (model_.pending.seat != kUserSeat) return;  // not the user's decision: nothing is offered
    if (model_.pending.turn == Turn::Defend) {
        if (RoundTable* t = table()) {
            t->showTake(true);
            if (passOn) t->showPassOn(true);
        }
        return;
    }
    // Reached only when the user is asked to add or throw in. The model is told first and
    // mirrored, and the step it names then follows: a plain pass is shown after half a second,
    // while a declined throw-in goes through dispatch to the next seat or to the collect.
    if (!any) {
        // Nothing to add: the user passes by itself.
        userAsked_ = false;
        const Next next = RoundModel::answer(model_, kNoCardId);
        mirror();
        if (next.step == Next::Step::Pass)
            run(Pass(0, 0.5), "Pass");
        else
            dispatch(next);
        return;
    }
    if (RoundTable* t = table()) t->showPass(true);
}

// Turns a CARD record into the model's id, but only for the very record dealt in this game. A five
// in a 36-card game has a valid suit and value, yet its place in cardOf_ is empty, so the answer
// is kNoCardId.
CardId DistributUI::idOf(const CARD* card) const {
    if (!card) return kNoCardId;
    const int suit = int(card->card_type);
    if (suit < 0 || suit > 3 || card->card_value < 2 || card->card_value > 14) return kNoCardId;
    const CardId id = makeCardId(suit, card->card_value);
    return cardOf_[id] == card ? id : kNoCardId;
}

bool DistributUI::userMayThrow(const CARD* card) const {
    return userAsked_ && RoundModel::legal(model_, kUserSeat, moveOf(kUserSeat, card));
}

bool DistributUI::userMayPassOn() const {
    if (!userAsked_ || model_.pending.seat != kUserSeat || model_.pending.turn != Turn::Defend)
        return false;
    for (CardId c : model_.hands[size_t(kUserSeat)])
        if (RoundModel::mayPassOn(model_, kUserSeat, c)) return true;
    return false;
}

bool DistributUI::UserPassOn() {
    if (!userMayPassOn()) {
        logDebug("round: Pass on refused: the user may not pass the attack on now {}", label());
        return false;
    }
    // The card off trumps when there is one: a trump of the rank is worth keeping.
    CardId pick = kNoCardId;
    // The first fitting card is replaced only if it is a trump and a later one is not; otherwise
    // hand order decides. userMayPassOn has just found at least one such card, so pick is set when
    // the loop ends.
    for (CardId c : model_.hands[size_t(kUserSeat)])
        if (RoundModel::mayPassOn(model_, kUserSeat, c) &&
            (pick == kNoCardId || (suitOf(pick) == model_.trump && suitOf(c) != model_.trump)))
            pick = c;
    return throwMove(passOnMove(pick), kUserSeat);
}

// Decides what playing a card means. A legal cover or attack comes first, and the pass-on form is
// used only when the plain card is not legal. A card that fits neither way is returned as it is,
// and the model refuses it when it is played.
CardId DistributUI::moveOf(int32_t id, const CARD* card) const {
    const CardId c = idOf(card);
    if (c == kNoCardId || RoundModel::legal(model_, id, c)) return c;
    return RoundModel::mayPassOn(model_, id, c) ? passOnMove(c) : c;
}

// kNoCardId as an answer means declining: taking the cards for a defender, passing for a seat that
// may add or throw in. The kind of turn is tested as well, so that one button cannot do the
// other's work.
bool DistributUI::userMayTake() const {
    return userAsked_ && model_.pending.turn == Turn::Defend &&
           RoundModel::legal(model_, kUserSeat, kNoCardId);
}

bool DistributUI::userMayPass() const {
    return userAsked_ &&
           (model_.pending.turn == Turn::Add || model_.pending.turn == Turn::ThrowIn) &&
           RoundModel::legal(model_, kUserSeat, kNoCardId);
}

bool DistributUI::UserTake() {
    if (!userMayTake()) {
        logDebug("round: Take refused: the user is not defending now {}", label());
        return false;
    }
    userAsked_ = false;
    // The returned step is not needed, because the Take sequence started next asks the model
    // itself whether others may still throw in. It also does the mirroring, after it has noted
    // which cards lay on the table.
    RoundModel::answer(model_, kNoCardId);
    run(Take(0, false), "Take");
    return true;
}

bool DistributUI::UserPass() {
    if (!userMayPass()) {
        logDebug("round: Pass refused: the user has nothing to decline now {}", label());
        return false;
    }
    userAsked_ = false;
    // Read this before answering, since the answer moves the model on and the pending turn may
    // then be another seat's.
    const bool throwingIn = model_.pending.turn == Turn::ThrowIn;
    const Next next = RoundModel::answer(model_, kNoCardId);
    mirror();
    if (!throwingIn) {
        run(Pass(0, 0), "Pass");
        return true;
    }
    // Only the user's throw-in ends: the next seat that can throw in gets its turn, or the
    // defender collects.
    setMyTurn(false);
    if (RoundTable* t = table()) {
        t->showPass(false);
        t->showTake(false);
        t->showPassOn(false);
    }
    dispatch(next);
    return true;
}

void DistributUI::UserThrowCard(CardCell* cell) {
    if (!cell || !userMayThrow(cell->_card) || !ThrowCardOnTable(cell->_card, kUserSeat))
        logDebug("round: the user's card refused: not one the rules allow now {}", label());
}

// Gives the model a robot's decision and returns whether it was accepted. A card goes through
// throwMove, which starts the next step itself; kNoCardId is answered here and followed by mirror
// and dispatch. After false nothing has been started, and the caller must find another answer.
bool DistributUI::robotAnswers(int32_t id, CardId choice) {
    if (choice != kNoCardId) return throwMove(choice, id);
    const Next next = RoundModel::answer(model_, kNoCardId);
    if (next.step == Next::Step::Refused) return false;
    mirror();
    dispatch(next);
    return true;
}

// Chooses who decides for the robot: the search for a Strong seat, the model's Classic rule when
// house rules are on, or the strategy object under the default rules. A seat with no card views
// left, or an engine without a strategy, goes straight to passing or taking.
void DistributUI::RobotThrowCard(int32_t id) {
    SPlayer* p = _players[size_t(id)];
    if ((!p->tmpCardParent || p->tmpCardParent->childCount() > 0) && _robomove) {
        const bool strong = robots_ && robots_->level(id) == RobotLevel::Strong;
        if (!strong && !model_.rules.isDefault()) {
            // House rules: the Classic rule as the model has it for them (passing on included).
            if (!robotAnswers(id, RoundModel::classicAnswer(model_))) refusedRobot(id);
            return;
        }
        if (strong) {
            // The search's own move: a pass-on stays one even with a card that could cover.
            if (!robotAnswers(id, robots_->move(seatView(id)))) refusedRobot(id);
            return;
        }
        const CardType trump = this->trump();
        CARD* c = p->_status == UserStatus::ATTACK
                      ? _robomove->GetAttackCard(p->player_cards, tableDeckCardList, trump)
                      : _robomove->GetDefenceCard(p->player_cards, tableDeckCardList, trump);
        if (c->card_type != CardType::N) {
            const CardId choice = moveOf(id, c);
            // An unknown card comes out of moveOf as kNoCardId, which robotAnswers would read as a
            // pass or a take. The test makes it count as a refused answer instead.
            if (choice != kNoCardId && robotAnswers(id, choice)) return;
            refusedRobot(id);
            return;
        }
    }
    RobotChooseOption(id);
}

void DistributUI::RobotChooseOption(int32_t id) {
    // No card: an attacker passes, a defender takes.
    if (!robotAnswers(id, kNoCardId)) refusedRobot(id);
}

void DistributUI::refusedRobot(int32_t id) {
    // The rules refused the robot's answer (a card it does not hold or may not play, no card on
    // a lead or a throw-in): the Classic rule, which always has a legal answer, plays instead.
    logError("round: seat {}'s answer is not one the rules allow; the Classic rule answers {}", id,
             label());
    // The fallback is tried once and does not call this method again, so a second refusal ends in
    // a log line and not in endless recursion.
    if (!robotAnswers(id, RoundModel::classicAnswer(model_)))
        logError("round: seat {} has no answer the rules allow {}", id, label());
}

bool DistributUI::ThrowCardOnTable(CARD* throwCard, int32_t id) {
    return throwMove(moveOf(id, throwCard), id);
}

// Every card played, by the user or a robot, comes through here: the model accepts the move, the
// card's view flies to the table, the lists are mirrored, the event goes out and the next step
// starts. All refusals happen before anything is changed on screen, so a caller that gets false
// may try another move.
bool DistributUI::throwMove(CardId move, int32_t id) {
    // A pass-on move is a card id in another form, so the card itself has to be taken out of it
    // before the lookup.
    CARD* throwCard = cardOf(cardOfMove(move));
    if (id != model_.pending.seat || !throwCard) return false;
    Thrown thrown;
    const Next next = RoundModel::answer(model_, move, &thrown);
    if (next.step == Next::Step::Refused) return false;
    SPlayer* p = _players[size_t(id)];
    if (id == 0) {
        // The user's turn is over: its controls go at once.
        userAsked_ = false;
        if (RoundTable* t = table()) {
            t->showPass(false);
            t->showTake(false);
            t->showPassOn(false);
        }
    }
    const bool throwIn = model_.takeStatus;
    if (throwIn) ++throwIns_;
    if (robots_) robots_->onThrow(id, throwCard);

    CardCell* view = nullptr;
    if (id != 0) {
        // A robot's views are found among the seat's own cards, the user's in UserCards. The
        // user's view is also removed from that list, so that the layout further down closes the
        // gap in the hand. A robot's view was face down and is turned over.
        for (CardCell* c : p->playerCardList())
            if (c->_card && c->_card->card_name == throwCard->card_name) {
                view = c;
                break;
            }
        if (view) view->showFace();
    } else {
        for (auto it = UserCards.begin(); it != UserCards.end(); ++it)
            if ((*it)->_card && (*it)->_card->card_name == throwCard->card_name) {
                view = *it;
                UserCards.erase(it);
                break;
            }
    }
    // The model has already accepted the card, so the throw goes on with a fresh view instead of
    // stopping halfway.
    if (!view) {
        logError("round: no view for {} of seat {} {}", throwCard->card_name, id, label());
        view = &takeCardView(*DeckcardParent);
        view->showFace();
    }
    const int slot = std::clamp(int(thrown.slot), 0, int(deckCardRef.size()) - 1);
    // A new attack card widens the row, which stays centred on the table: the cards already there
    // slide over while the new one flies in, in the same half second.
    if (!thrown.cover) layoutTableRow(model_.bout.attacks);
    // The target is read after the row has been laid out, because that moves the anchors. Read
    // earlier, it would send the card to the slot's former place.
    Object* target = slotAnchor(thrown.slot, thrown.cover);
    view->object().setParent(DeckcardParent, true);
    view->isAbleToclick = false;
    // The hand's marks (trump green, the lift's cyan, the grey of an unplayable card) say
    // nothing about a card on the table.
    view->showNormalTint();
    view->setCard(throwCard);
    throwCard->_deckindex = id;
    if (host() && host()->soundEffectsOn() && view->_sound && view->_clips.size() > 1 &&
        view->_clips[1])
        view->_sound->playOneShot(view->_clips[1]);
    Object& v = view->object();
    tweenRotateLocal(v, target->localEulerAngles(), 0.5);
    tweenMove(v, target->position(), 0.5);
    tweenScale(v, {0.6f, 0.6f, 0.6f}, 0.4);
    mirror();
    if (id != 0)
        p->ResetUserCards();
    else
        RearrangeUserCards(false);
    // This list and tableSlots_ run in parallel, entry k of one describing entry k of the other,
    // and layoutTableRow relies on it. Add to both and clear both together. The new view joins
    // only now, so the layout above moved just the cards that were already lying there.
    _tableDeckCardlist.push_back(view);
    tableSlots_.push_back({thrown.slot, thrown.cover});
    emit({.kind = GameEventKind::Throw,
          .seat = id,
          .role = p->_status,
          .card = throwCard,
          .slot = thrown.cover ? int32_t(thrown.slot) : slot,
          .cover = thrown.cover,
          .takeStatus = throwIn,
          .passOn = thrown.passOn});
    // This comes last because some steps act at once: a Discard releases the table's views, among
    // them the one just thrown.
    dispatch(next);
    return true;
}

void DistributUI::dispatch(const Next& next) {
    using Step = Next::Step;
    // The one place where the model's answer becomes a running step. A pass that closes a finished
    // bout waits 1.5 s, so the last card can be seen, and an ordinary pass 0.5 s. Discard and End
    // run at once, and the others start as sequences.
    switch (next.step) {
        case Step::AttackTurn:
            run(AttackUserTurn(next.seat, next.wait), "AttackUserTurn");
            return;
        case Step::DefenceTurn:
            run(DefenceUserTurn(next.seat, false), "DefenceUserTurn");
            return;
        case Step::Pass:
            run(Pass(next.seat, next.cause == PassCause::BoutOver ? 1.5 : 0.5), "Pass");
            return;
        case Step::Take:
            run(Take(next.seat, next.wait), "Take");
            return;
        case Step::Refill:
            run(DrawingFromTheTalon(next.destroy), "DrawingFromTheTalon");
            return;
        case Step::Discard:
            DestroyCards();
            return;
        case Step::End:
            ShowWinner();
            return;
        case Step::Ask:
        case Step::Collect:
        case Step::Done:
        case Step::Refused:
            break;
    }
    // The steps that fall through to here are for the code that asked the model, as AttackUserTurn
    // does with Ask. One arriving here means that a caller passed on an answer it should have
    // dealt with, and the game would stand still.
    logError("round: no step follows {}", label());
}

Object* DistributUI::slotAnchor(int slot, bool cover) const {
    const auto& anchors = cover ? deckSecondCardRef : deckCardRef;
    return anchors[size_t(std::clamp(slot, 0, int(anchors.size()) - 1))];
}

// Centres the first n slots on the middle of the built row. With six slots 100 apart from -250 to
// 250, one attack card lies at 0, two lie at -50 and 50, and six fill the row as built. Slots
// beyond n move too, ready for the next card. At least two slots are needed to know the spacing.
void DistributUI::layoutTableRow(int attacks) {
    if (slotHome_.size() != deckCardRef.size() || slotHome_.size() < 2) return;
    // The row as built spans every slot; n attack cards take its middle n places.
    const float spacing = slotHome_[1].x - slotHome_[0].x;
    const float centre = (slotHome_.front().x + slotHome_.back().x) / 2;
    const int n = std::clamp(attacks, 1, int(slotHome_.size()));
    for (size_t i = 0; i < deckCardRef.size(); ++i) {
        const float x = centre + (float(i) - float(n - 1) / 2.f) * spacing;
        const Vec3 at{x, slotHome_[i].y, slotHome_[i].z};
        deckCardRef[i]->setLocalPosition(at);
        if (i < deckSecondCardRef.size()) deckSecondCardRef[i]->setLocalPosition(at + coverOffset_);
    }
    // The anchors jump, while the cards already on the table glide to them in 0.5 s, covers along
    // with the cards they beat.
    for (size_t k = 0; k < _tableDeckCardlist.size() && k < tableSlots_.size(); ++k)
        tweenMove(_tableDeckCardlist[k]->object(),
                  slotAnchor(tableSlots_[k].slot, tableSlots_[k].cover)->position(), 0.5);
}

void DistributUI::homeTableRow() {
    for (size_t i = 0; i < deckCardRef.size() && i < slotHome_.size(); ++i) {
        deckCardRef[i]->setLocalPosition(slotHome_[i]);
        if (i < deckSecondCardRef.size())
            deckSecondCardRef[i]->setLocalPosition(slotHome_[i] + coverOffset_);
    }
}

// ---------------- take and pass ----------------

Sequence DistributUI::Pass(int32_t index, double time) {
    // Only the display changes here. The model closes the bout after the wait, in
    // DestroyFourDeckCardWithAnimation, so the event can still carry the cards lying on the table.
    if (index == 0) setMyTurn(false);
    co_await WaitForSecondsRealtime(time);
    TurnIndicatorObj(-1);
    if (!_players.empty())
        emit({.kind = GameEventKind::Pass, .seat = index, .cards = tableDeckCardList});
    DestroyFourDeckCardWithAnimation();
}

void DistributUI::MakeAttackUsersListForTakeCards() {
    std::vector<int>& seats = seatScratch_;
    RoundModel::throwInSeats(model_, seats);
    _attackUserslistForTakeCard.assign(seats.begin(), seats.end());
}

// Runs in two ways. If other seats may still throw in, the table stays as it is and they get their
// turns, after which the model leads back here. Otherwise the cards fly to the taker, the hands
// are refilled and the next attack starts.
Sequence DistributUI::Take(int32_t index, bool isWait) {
    if (index == 0) setMyTurn(false);
    TurnIndicatorObj(-1);
    if (isWait) co_await WaitForSecondsRealtime(1);
    // The table as it lies before the take: the collect's event and views.
    eventCards_.assign(tableDeckCardList.begin(), tableDeckCardList.end());
    const Next next = RoundModel::take(model_, index);
    if (next.step == Next::Step::AttackTurn) {
        mirror();
        // seatView reads this text to tell a robot that it is throwing in and not attacking, so it
        // must be set before the turn below is started.
        tableStatus = "Take";
        run(AttackUserTurn(next.seat, false), "AttackUserTurn");
        MakeAttackUsersListForTakeCards();
        co_return;
    }
    if (_totalPlayer >= 3) tableStatus.clear();
    SPlayer* taker = _players[size_t(index)];
    ++takes_;
    if (robots_) robots_->onTake(index);
    emit({.kind = GameEventKind::Take, .seat = index, .cards = eventCards_});
    mirror();
    checkRunaway();
    // The cards are the taker's now, but lie on the table until they have flown there: the table
    // lists are emptied after the flight, and the table reads "takes the cards" meanwhile.
    tableDeckCardList.assign(eventCards_.begin(), eventCards_.end());
    Object* anchor = index == 0 ? UserCardParent : taker->tmpCardParent;
    for (CardCell* view : _tableDeckCardlist) {
        view->object().setParent(anchor, true);
        view->showNormalTint();
        flyIntoHand(*view, index, 0.4);
    }
    // The flight takes 0.4 s, so the views have arrived before the table lists are emptied.
    co_await WaitForSecondsRealtime(0.5);
    _tableDeckCardlist.clear();
    tableSlots_.clear();
    tableDeckCardList.clear();
    run(DrawingFromTheTalon(false), "DrawingFromTheTalon");
    setMyTurn(false);
    if (index != 0) {
        taker->ResetUserCards();
    } else {
        RearrangeUserCards(true);
        UpdateUserCards(true);
    }
    tableStatus.clear();
    // The refill started above and this turn run side by side, and the 2 s wait lets the refill go
    // first. Three cards drawn, for example, take 0.3 + 0.5 + 0.3 = 1.1 s.
    run(AttackUserTurn(AttackUserIndex, true), "AttackUserTurn");
}

// Called after a pass and after a take, where the model closes a bout. With NDEBUG defined it only
// logs and the game goes on.
void DistributUI::checkRunaway() const {
    if (!model_.runaway) return;
    logError("round: more than {} bouts in one game, which these rules cannot produce {}",
             RoundModel::kMaxBouts, label());
#ifndef NDEBUG
    std::abort();
#endif
}

// ---------------- discard and refill ----------------

void DistributUI::DestroyFourDeckCardWithAnimation() {
    setMyTurn(false);
    // The model closes the bout before the cards move. Their views stay in _tableDeckCardlist
    // while they slide to the discard pile, and DestroyCards releases them later.
    const Next next = RoundModel::pass(model_);
    mirror();
    checkRunaway();
    if (robots_) robots_->onDiscard();
    for (CardCell* view : _tableDeckCardlist) {
        view->showNormalTint();
        tweenMove(view->object(), destroyCardRef->position(), 0.6);
        tweenScale(view->object(), {0.5f, 0.5f, 0.5f}, 0.6);
    }
    dispatch(next);
}

// Fills the hands up after a bout. isDestroy tells the model that the table's cards are to be
// discarded afterwards. After a take it is false, and Take has started the next turn itself, so
// this sequence then just ends.
Sequence DistributUI::DrawingFromTheTalon(bool isDestroy) {
    if (_totalCards.empty()) {
        // The model is asked even when nothing can be drawn, because its answer also says whether
        // a discard follows. The wait of 0.6 s matches the slide to the discard pile.
        const Next next = RoundModel::refill(model_, isDestroy);
        mirror();
        if (next.step == Next::Step::Discard) {
            co_await WaitForSecondsRealtime(0.6);
            DestroyCards();
        }
        co_return;
    }
    co_await WaitForSecondsRealtime(0.3);
    const CARD* trumpCard = _totalCards.empty() ? nullptr : _totalCards.back();
    const Next next = RoundModel::refill(model_, isDestroy, &draws_);
    // The views are made while the talon list still holds the cards they show.
    int drawn = 0, seatDrawn = 0;
    for (size_t k = 0; k < draws_.size(); ++k) {
        const int32_t s = draws_[k].seat;
        // Each seat's cards start 0.1 s apart, and the count begins again at the next seat, which
        // relies on the draws being grouped by seat. Draws for seats 1, 1 and 2 get delays of 0,
        // 0.1 and 0 s.
        if (k > 0 && draws_[k - 1].seat != s) seatDrawn = 0;
        CARD* top = cardOf(draws_[k].card);
        SPlayer* p = _players[size_t(s)];
        CardCell* view;
        // The trump already lies open with a view of its own, so that view is switched on again
        // and flies to the hand. Making a second one would leave the first lying in the trump
        // slot.
        if (top == trumpCard && HukumCard) {
            view = HukumCard;
            view->setEnabled(true);
        } else {
            view = GetCardCell(top->card_name);
        }
        Object& v = view->object();
        Object* anchor = s == 0 ? UserCardParent : p->tmpCardParent;
        v.setParent(anchor, false);
        v.setPosition(backCardRef[0]->position());
        v.setLocalEulerAngles({0, 0, 50});
        v.setLocalScale(0.8f);
        if (s == 0) view->showFace();
        flyIntoHand(*view, s, 0.4, 0.1 * seatDrawn);
        if (robots_) robots_->onDraw(s);
        if (s == 0 && host() && host()->soundEffectsOn() && view->_sound) view->_sound->play();
        ++seatDrawn;
        ++drawn;
    }
    mirror();
    if (cardsCountText) cardsCountText->text = std::to_string(_totalCards.size());
    for (const Draw& d : draws_)
        emit({.kind = GameEventKind::Draw, .seat = d.seat, .card = cardOf(d.card)});
    // Long enough for the slowest card: three drawn by one seat give 0.8 s, while the last of them
    // starts after 0.2 s and flies for 0.4 s.
    co_await WaitForSecondsRealtime(0.5 + 0.1 * drawn);
    if (_totalCards.empty()) {
        if (backCardRef[0]) tweenScale(*backCardRef[0], {0, 0, 0}, 0.2);
        // With the talon empty the trump's view belongs to a hand, so the pointer to it is
        // dropped.
        HukumCard = nullptr;
    }
    for (size_t i = 1; i < _players.size(); ++i) _players[i]->ResetUserCards();
    RearrangeUserCards(true);
    UpdateUserCards(true);
    if (next.step == Next::Step::Discard) {
        co_await WaitForSecondsRealtime(0.6);
        DestroyCards();
    }
}

// The end of a discarded bout: the model counts the cards out, their views go back to the pool,
// and the table lists are emptied before anything can use the released views. dispatch then starts
// what the model names next.
void DistributUI::DestroyCards() {
    tableStatus.clear();
    const Next next = RoundModel::discard(model_);
    for (CardCell* v : _tableDeckCardlist) releaseCardView(*v);
    _tableDeckCardlist.clear();
    tableSlots_.clear();
    mirror();
    dispatch(next);
}

// ---------------- end ----------------

void DistributUI::ShowWinner() {
    if (RoundHost* h = host()) h->gameReachedResult();
    TurnIndicatorObj(-1);
    // Let the model finish the order of places and mirror it first, since the end event carries
    // _winnerUserSeat. The result screen opens last and is skipped if it is gone.
    RoundModel::showWinner(model_);
    mirror();
    if (RoundTable* t = table()) t->hideTrumpBadge();
    emit({.kind = GameEventKind::End, .order = _winnerUserSeat});
    if (RoundResult* r = result_.get()) r->OpenWinUI();
}

// A snapshot of the round as the engine shows it. "trump" names the talon's bottom card and is
// null once the talon is empty, while "trumpSuit" comes from the table display and does not depend
// on the talon. Without a table the suit is empty and isMyTurn is false.
Json DistributUI::stateJson() const {
    Json r = Json::object();
    Json hands = Json::array();
    Json roles = Json::array();
    for (SPlayer* p : _players) {
        hands.push_back(cardNames(p->player_cards));
        roles.push_back(userStatusName(p->_status));
    }
    r["hands"] = hands;
    r["roles"] = roles;
    r["table"] = cardNames(tableDeckCardList);
    r["talonSize"] = _totalCards.size();
    r["trump"] = _totalCards.empty() ? Json(nullptr) : Json(_totalCards.back()->card_name);
    r["trumpSuit"] = table() ? cardTypeName(table()->trumpSuit()) : "";
    r["tableStatus"] = tableStatus;
    r["_tableDeckInex"] = _tableDeckInex;
    r["AttackUserIndex"] = AttackUserIndex;
    r["finishingOrder"] = _winnerUserSeat;
    r["drawOrder"] = _attackUserSeat;
    r["isMyTurn"] = table() ? table()->myTurn() : false;
    r["isDistribution"] = isDistribution;
    r["discarded"] = model_.discarded;
    r["bouts"] = model_.bouts;
    Json user = Json::array();
    for (CardCell* c : UserCards)
        if (c->_card)
            user.push_back({{"card", c->_card->card_name},
                            {"playable", c->card_Btn && c->card_Btn->interactable},
                            {"up", c->isCardUp}});
    r["userCards"] = user;
    r["robotLevel"] = robotLevelName(robotsLevel());
    Json levels = Json::array();
    for (size_t i = 0; i < _players.size(); ++i)
        levels.push_back(robotLevelName(robots_ ? robots_->level(int(i)) : RobotLevel::Classic));
    r["robotLevels"] = levels;
    return r;
}

// ---------------- robot decisions ----------------

SeatView DistributUI::seatView(int32_t id) const {
    SeatView v;
    v.seat = id;
    // An index that is not a seat gives a view with nothing but the seat number filled in. For a
    // real seat the view holds its own cards and the table, but only the number of cards in the
    // other hands and the talon, so a robot is not shown what a player could not see.
    if (id < 0 || size_t(id) >= _players.size()) return v;
    v.role = _players[size_t(id)]->_status;
    v.throwIn = tableStatus == "Take";
    v.trump = trump();
    v.hand = _players[size_t(id)]->player_cards;
    v.table = tableDeckCardList;
    v.talonCount = int32_t(_totalCards.size());
    for (SPlayer* p : _players) {
        v.handSizes.push_back(int32_t(p->player_cards.size()));
        v.roles.push_back(p->_status);
    }
    v.tableSlot = _tableDeckInex;
    v.attackUserIndex = AttackUserIndex;
    v.drawOrder = _attackUserSeat;
    v.finishingOrder = _winnerUserSeat;
    v.throwInDeclined = model_.declined;
    v.rules = model_.rules;
    v.bout = model_.bout;
    v.bouts = model_.bouts;
    return v;
}

CardId DistributUI::robotMove(int32_t id) {
    return robots_ ? robots_->move(seatView(id)) : kNoCardId;
}

// Without robots the answer is a card of type N, meaning no card. It is kept in a member so that
// the returned pointer stays valid after the call; the next such call resets it.
CARD* DistributUI::robotAnswer(int32_t id) {
    if (robots_) return robots_->answer(seatView(id));
    noCard_ = CARD{};
    noCard_.card_type = CardType::N;
    return &noCard_;
}

void DistributUI::thinkFor(int32_t id) {
    // Only a seat that searches looks at its view now; a Classic seat answers when asked.
    if (robots_ && robots_->level(id) == RobotLevel::Strong) robots_->think(seatView(id));
}

void DistributUI::setMyTurn(bool on) {
    if (RoundTable* t = table()) t->setMyTurn(on);
}

void DistributUI::announceUserTurn() {
    RoundHost* h = host();
    if (!h) return;
    h->PlaySFX(1);
    if (h->vibrationOn()) vibrate();
}
