// The round engine: deal, turns, take and pass, discard and refill, end of game.
#include "engine/distribut_ui.h"

#include <algorithm>
#include <cstdlib>

#include "engine/card_cell.h"
#include "engine/s_player.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/platform_info.h"
#include "platform/random.h"
#include "platform/tween.h"

using namespace platform;

// Points at the engine whose awake ran last. The destructor clears it only when it still names the
// dying object, so destroying an old engine after a new one has awakened leaves the new pointer in
// place. The flip callback in UserSeeCard tests it before use.
DistributUI* DistributUI::Inst = nullptr;

namespace {

// A game past this many bouts cannot happen under these rules and this strategy; it means a
// fault, which must not turn into a hang.
constexpr int kMaxBouts = 1000;

// A null entry becomes an empty string instead of being dropped, so positions in the array still
// match positions in the list.
Json cardNames(const std::vector<CARD*>& cards) {
    Json a = Json::array();
    for (CARD* c : cards) a.push_back(c ? c->card_name : std::string());
    return a;
}

// label() returns a reference, so the case without events_ needs a string that outlives the call.
const std::string kNoLabel;

}  // namespace

DistributUI::DistributUI() { _totalPlayer = 4; }

DistributUI::~DistributUI() {
    if (Inst == this) Inst = nullptr;
}

void DistributUI::awake() {
    Inst = this;
    tableDeckCardList.clear();
    _tableDeckCardlist.clear();
    _attackUserSeat.clear();
    _winnerUserSeat.clear();
    tableStatus.clear();
    AttackUserIndex = -1;
    if (RoundHost* h = host()) _totalPlayer = h->tableSeats();
}

// Takes over the strategy and the robots by move; the caller's RoundLinks no longer holds them
// afterwards.
void DistributUI::link(RoundLinks links) {
    host_ = links.host;
    table_ = links.table;
    result_ = links.result;
    _robomove = std::move(links.strategy);
    robots_ = std::move(links.robots);
    events_ = links.events;
    // Linked right after creation, which copies the number of players from the global state.
    if (RoundHost* h = host()) _totalPlayer = h->tableSeats();
}

const std::string& DistributUI::label() const {
    return events_ ? events_->label : kNoLabel;
}

// Active only in builds without NDEBUG, where a failed count stops the process at once with the
// game's label in the log.
void DistributUI::checkInvariants() const {
#ifndef NDEBUG
    std::string why;
    if (!cardsAccountedFor(&why)) {
        logError("round: cards not accounted for ({}) {}", why, label());
        std::abort();
    }
#endif
}

bool DistributUI::cardsAccountedFor(std::string* why) const {
    // Each card must be in exactly one place: with four players a fresh deal gives 12 in the talon
    // and 24 in hands, 36 in all. A count of zero is accepted for the time before a deal. Do not
    // check during the half second in which Take has put cards into the hand but not yet cleared
    // the table lists, since those cards count twice.
    size_t n = _totalCards.size() + tableDeckCardList.size() + size_t(discarded_);
    for (SPlayer* p : _players) n += p->player_cards.size();
    if (n == 36 || (_totalCards.empty() && n == 0)) return true;
    if (why) *why = std::to_string(n) + " cards in talon, hands, table and discard";
    return false;
}

// Scans from seat 0, so the lowest seat with the role wins. Callers choose the fallback to suit
// their need: -1 where they must notice that nobody has the role, a real seat where play has to go
// on.
int DistributUI::firstSeatWithRole(UserStatus role, int fallback) const {
    for (size_t i = 0; i < _players.size(); ++i)
        if (_players[i]->_status == role) return int(i);
    return fallback;
}

// ---------------- dealing ----------------

bool DistributUI::setDealOrder(const std::vector<std::string>& talon) {
    const std::vector<CARD*> deck = host() ? host()->deckCards() : std::vector<CARD*>{};
    std::vector<CARD*> order;
    for (const std::string& name : talon) {
        auto it =
            std::find_if(deck.begin(), deck.end(), [&](CARD* c) { return c->card_name == name; });
        // An unknown or repeated name ends the loop early, which leaves order shorter than talon,
        // and the size test below refuses it. With 36 names whose tenth repeats an earlier one,
        // order stops at 9.
        if (it == deck.end() || std::find(order.begin(), order.end(), *it) != order.end()) break;
        order.push_back(*it);
    }
    if (order.size() != talon.size() || order.size() != deck.size() || deck.empty()) {
        logWarn("round: deal order refused (it must name each of the {} cards of the deck once)",
                deck.size());
        // A refused order also drops one accepted earlier, so the next deal is shuffled.
        dealOrder_.clear();
        return false;
    }
    dealOrder_ = std::move(order);
    return true;
}

// Deals the data for a whole game at once; the flying views of CardDistributionToPlayer only show
// afterwards what is decided here. A preset order serves one deal and is then cleared, so the
// following game shuffles again.
void DistributUI::CardassignToPlayer() {
    if (!dealOrder_.empty()) {
        _totalCards = std::move(dealOrder_);
        dealOrder_.clear();
    } else if (RoundHost* h = host()) {
        _totalCards.assign(h->deckCards().begin(), h->deckCards().end());
        ShuffleList(_totalCards);
    } else {
        _totalCards.clear();
    }
    discarded_ = 0;
    for (SPlayer* p : _players) p->player_cards.clear();
    const int deal = _totalPlayer * 6;
    for (int k = 0; k < deal && !_totalCards.empty(); ++k) {
        // Seats are filled in blocks, not in turn: cards 0 to 5 go to seat 0, cards 6 to 11 to
        // seat 1. This matters when writing a preset order for setDealOrder.
        size_t seat = size_t(k / 6);
        if (seat >= _players.size()) break;
        _players[seat]->player_cards.push_back(_totalCards.front());
        _totalCards.erase(_totalCards.begin());
    }
    for (SPlayer* p : _players) ::SortCardList(p->player_cards);
    if (Engine* e = object().engine()) dealtAt_ = e->clock().time();
    const int game = events_ ? ++events_->gamesDealt : 0;
    // Cards are drawn from the front of the talon, so the card at the back is the last one drawn,
    // and its suit is shown as trump. It is null when the deal uses up the whole deck.
    const CARD* trumpCard = _totalCards.empty() ? nullptr : _totalCards.back();
    // The robots play this whole game at the level chosen now.
    if (robots_)
        robots_->newGame(_totalPlayer, host() ? host()->chosenRobotLevel() : RobotLevel::Classic,
                         trumpCard, uint64_t(game));
    GameEvent ev{.kind = GameEventKind::Deal,
                 .card = trumpCard,
                 .players = _totalPlayer,
                 .cards = _totalCards};
    for (size_t i = 0; i < _players.size() && i < ev.hands.size(); ++i)
        ev.hands[i] = _players[i]->player_cards;
    emit(ev);
}

// The hands must already hold their six cards when the views start to fly, because
// CardDistributionToPlayer indexes player_cards with card_no and does not check the size.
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

// Flies one card per call and invokes itself again after 0.05 s. _first walks the seats and
// card_no goes up after each full round. With four players, 24 calls send cards and the 25th takes
// the other branch, by which time the label has counted down to 12, the same as the talon's real
// size.
void DistributUI::CardDistributionToPlayer() {
    if (totalcard_dist < _totalPlayer * 6) {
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
        if (cardsCountText) cardsCountText->text = std::to_string(36 - totalcard_dist);
        _first += 1;
        if (_first >= _totalPlayer) {
            _first = 0;
            card_no += 1;
        }
        invoke("CardDistributionToPlayer", 0.05, [this] { CardDistributionToPlayer(); });
        // _first has already moved on here. With four players it runs 1, 2, 3, 0, so the sound
        // plays after the cards of seats 2 and 3, twice in each round and not for each card.
        if (host() && host()->soundEffectsOn() && _first % 3 == 0 && cell._sound)
            cell._sound->play();
    } else {
        if (cardsCountText) cardsCountText->text = std::to_string(_totalCards.size());
        run(OpenHukumCard(0.2, false), "OpenHukumCard");
    }
}

// Shows the trump, then starts the first turn. The flip of the user's hand runs beside this
// sequence and is not awaited.
Sequence DistributUI::OpenHukumCard(double wait, bool /*isSort*/) {
    co_await WaitForSecondsRealtime(wait);
    run(UserSeeCard(), "UserSeeCard");
    for (size_t i = 1; i < _players.size(); ++i) _players[i]->ResetUserCards();
    RearrangeUserCards(false);
    if (!_totalCards.empty()) {
        CARD* trump = _totalCards.back();
        CardCell* view = GetCardCell(trump->card_name);
        // The trump card stays at the back of _totalCards while its view lies in the trump slot.
        // DrawingFromTheTalon relies on this pointer to reuse the view when that card is drawn.
        HukumCard = view;
        Object& v = view->object();
        v.setParent(backCardRef[1], false);
        v.setPosition(backCardRef[0]->position());
        v.setLocalScale(0.7f);
        if (RoundTable* t = table()) t->showTrump(trump->card_type);
        tweenMoveLocal(v, {0, 0, 0}, 0.3);
        // The picture changes while the card stands at 90 degrees, edge-on, so the swap from back
        // to face is not seen; ShowHukumCardWithImage then turns it flat again.
        tweenRotateLocal(v, {0, 90, 0}, 0.2).onComplete([this, view] { ShowHukumCardWithImage(view); });
        view->setEnabled(false);
    }
    First_Turn = GetFirstTurn();
    co_await WaitForSecondsRealtime(0.5);
    run(AttackUserTurn(First_Turn, false), "AttackUserTurn");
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
    for (size_t i = 0; i < views.size(); ++i) {
        CardCell* c = views[i];
        // The sequence sleeps between cards, so the view is held through a Ref and tested again
        // after the wait and in the tween's callback.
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

// The seat with the lowest trump begins. If the lowest trumps are none, 9, 7 and 12 for seats 0 to
// 3, the answer goes from 1 to 2 and stays there. The comparison is strict, so the earlier seat
// would keep a tie, and seat 0 begins when no hand holds a trump.
int32_t DistributUI::GetFirstTurn() {
    const CardType trump = this->trump();
    int32_t answer = -1;
    int32_t best = 0;
    for (size_t i = 0; i < _players.size(); ++i) {
        // Stands for "no trump found", so it must stay above any card value in use.
        int32_t lowest = 1000;
        for (CARD* c : _players[i]->player_cards)
            if (c->card_type == trump) lowest = std::min(lowest, c->card_value);
        if (lowest == 1000) continue;
        if (answer < 0 || lowest < best) {
            answer = int32_t(i);
            best = lowest;
        }
    }
    return answer < 0 ? 0 : answer;
}

// ---------------- hands ----------------

std::vector<CardCell*>& DistributUI::SortCardList(std::vector<CardCell*>& _list) {
    // A stable insertion sort: a hand is short, and std::stable_sort would take a buffer from the
    // heap each time.
    auto before = [](const CardCell* a, const CardCell* b) {
        // Groups by suit in the order of the CardType enum, then by rising value. Both views must
        // already have a card.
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

// Lays the hand out centred on x = 0. With boundaries at -300 and 300, six cards would get a step
// of 100, which is capped at 65, so they stand from -162.5 to 162.5; twelve cards get a step of 50
// and stand from -275 to 275. Both boundary objects must exist once the hand has cards.
void DistributUI::RearrangeUserCards(bool isSort) {
    if (isSort) SortCardList(UserCards);
    const int n = int(UserCards.size());
    if (n == 0) return;
    Vec3 left = _boundaryRect[0]->localPosition();
    Vec3 right = _boundaryRect[1]->localPosition();
    float step = std::min((right.x - left.x) / float(n), 65.f);
    const bool inOrder = UserCardParent && viewsLastInOrder(*UserCardParent, UserCards);
    for (int i = 0; i < n; ++i) {
        CardCell* c = UserCards[size_t(i)];
        c->cardinitY = handRestY();
        c->_card->card_Index = i;
        if (!inOrder) c->object().setAsLastSibling();
        tweenMoveLocal(c->object(), {step * (float(i) - float(n - 1) / 2.f), left.y, left.z}, 0.4);
    }
}

// Sends a view to the centre of its parent, so the parent must be set first; a later layout
// spreads the hand out. For seat 0 it also appends the view to UserCards, so callers must not do
// that themselves, and the view must already have its card. Adding the card to player_cards is
// left to the caller.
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
    if (delay > 0) {
        move.setDelay(delay);
        grow.setDelay(delay);
        turn.setDelay(delay);
    }
}

// Reuses a pooled view when it can, else builds one. A pooled view is made blank before it is
// revived, so the caller has to give it a card with setCard in either case.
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

// Ownership passes from the screen to the pool. The caller must drop its own pointers to the view,
// since the next takeCardView may hand the same object out as another card.
void DistributUI::releaseCardView(CardCell& view) {
    Engine* e = object().engine();
    if (!e) return;
    if (std::unique_ptr<Object> o = e->retire(view.object())) viewPool_.push_back(std::move(o));
}

void DistributUI::resetForReuse() {
    // Card views lie only where the steps put them: the hands, the table and the trump slot. (One
    // anywhere else would go with the rest of what the screen gained, destroyed.)
    std::vector<CardCell*>& views = scratchViews_;
    views.clear();
    // Collects first and releases afterwards, because releasing a view takes it from its owner and
    // could change the child list being walked. The seats' anchors have to be read before _players
    // is cleared below.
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
    _tableDeckInex = 0;
    tableStatus.clear();
    AttackUserIndex = -1;
    _attackUserSeat.clear();
    _winnerUserSeat.clear();
    _attackUserslistForTakeCard.clear();
    dealOrder_.clear();
    throwInClosed_ = false;
    bouts_ = takes_ = throwIns_ = 0;
    dealtAt_ = 0;
    discarded_ = 0;
}

// Searches the talon only, so it must be called before the card is taken out of _totalCards. An
// unknown name is logged and yields a view without that card, never null.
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
    const int n = int(_players.size());
    if (n == 0) return 0;
    // ThrowCardOnTable may pass the seat after the last one, such as 4 in a game of four; this
    // wraps it to seat 0.
    if (id < 0 || id >= n) id = 0;
    // Goes round the table from id to the first seat that has cards and is free or already in the
    // wanted role. Looking for an attacker from seat 2, with seat 2 out of cards, seat 3 defending
    // and seat 0 free, gives 0.
    for (int k = 0; k < n; ++k) {
        int s = (id + k) % n;
        SPlayer* p = _players[size_t(s)];
        if (!p->player_cards.empty() && (p->_status == status || p->_status == UserStatus::NONE)) return s;
    }
    logError("round: no seat can take a {} turn {}", userStatusName(status), label());
    return id;
}

// isShow is a seat number, and -1 lights no seat. For any value but 0 the pass and take buttons
// are hidden too; for 0 they stay as UpdateUserCards has just set them.
void DistributUI::TurnIndicatorObj(int32_t isShow) {
    if (RoundTable* t = table(); isShow != 0 && t) {
        t->showPass(false);
        t->showTake(false);
    }
    for (size_t i = 0; i < _players.size(); ++i)
        if (Object* g = _players[i]->glowImage) g->setActive(int32_t(i) == isShow);
}

Sequence DistributUI::AttackUserTurn(int32_t id, bool isWait) {
    isDistribution = false;
    if (isWait) co_await WaitForSecondsRealtime(2);
    // All seats but one are out of cards. A table with more than one card is passed off first;
    // DestroyCards then starts this turn again with an empty table, and the result is shown if
    // nobody has drawn back in.
    if (int32_t(_winnerUserSeat.size()) >= _totalPlayer - 1) {
        if (_tableDeckCardlist.size() > 1) {
            run(Pass(id, 0.5), "Pass");
        } else if (isWait) {
            ShowWinner();
        } else {
            co_await WaitForSecondsRealtime(1);
            ShowWinner();
        }
        co_return;
    }
    id = getTurnIndex(id, UserStatus::ATTACK);
    _players[size_t(id)]->UpdateStatus(UserStatus::ATTACK);
    // Records each attacker once, in the order they first attacked, which is the order in which
    // DrawingFromTheTalon refills hands.
    auto joinDrawOrder = [this](int32_t s) {
        if (std::find(_attackUserSeat.begin(), _attackUserSeat.end(), s) == _attackUserSeat.end())
            _attackUserSeat.push_back(s);
    };
    if (id != 0) {
        UpdateUserCards(true);
        joinDrawOrder(id);
        AttackUserIndex = id;
        setMyTurn(false);
        TurnIndicatorObj(id);
        // seatView is taken at this point, so the role, AttackUserIndex and the draw order must be
        // set before it. The pause that follows leaves a searching robot time before
        // RobotThrowCard asks for its answer.
        thinkFor(id);
        co_await WaitForSecondsRealtime(rng().range(1.0f, 1.5f));
        RobotThrowCard(id);
    } else {
        co_await WaitForSecondsRealtime(0.5);
        AttackUserIndex = 0;
        joinDrawOrder(0);
        // Comes before UpdateUserCards, which may start Pass(0) and so end the user's turn;
        // switched on afterwards, the turn could stay open during the pass.
        setMyTurn(true);
        UpdateUserCards(false);
        TurnIndicatorObj(0);
        announceUserTurn();
    }
}

// Unlike the attack turn, this neither touches the draw order nor tests for the end of the game:
// the defender is added when the talon is drawn from.
Sequence DistributUI::DefenceUserTurn(int32_t id, bool isWait) {
    isDistribution = false;
    if (isWait) co_await WaitForSecondsRealtime(2.5);
    id = getTurnIndex(id, UserStatus::DEFENCE);
    _players[size_t(id)]->UpdateStatus(UserStatus::DEFENCE);
    if (id != 0) {
        UpdateUserCards(true);
        setMyTurn(false);
        TurnIndicatorObj(id);
        thinkFor(id);
        co_await WaitForSecondsRealtime(rng().range(1.0f, 1.5f));
        RobotThrowCard(id);
    } else {
        co_await WaitForSecondsRealtime(0.5);
        setMyTurn(true);
        UpdateUserCards(false);
        TurnIndicatorObj(0);
        announceUserTurn();
    }
}

// Marks which of the user's cards may be thrown. With isReset, or with an empty table, that is the
// whole hand. As attacker with no fitting card the user is passed automatically, so a call can end
// the turn.
void DistributUI::UpdateUserCards(bool isReset) {
    auto setPlayable = [](CardCell* c, bool on) {
        if (c->card_Btn) c->card_Btn->interactable = on;
        if (!c->isCardUp) c->onCompleteCardAnim();
    };
    if (isReset || tableDeckCardList.empty()) {
        for (CardCell* c : UserCards) setPlayable(c, true);
        return;
    }
    const CardType trump = this->trump();
    if (!_players.empty() && _players[0]->_status == UserStatus::DEFENCE) {
        CARD* last = tableDeckCardList.back();
        for (CardCell* c : UserCards) {
            CARD* k = c->_card;
            // The last card on the table must be beaten: by a higher card of its suit, or by any
            // trump if it is not a trump itself. Against a plain 9, the 10 of that suit and each
            // trump are playable, the 8 is not.
            bool ok = (k->card_type == last->card_type && k->card_value >= last->card_value) ||
                      (k->card_type != last->card_type && k->card_type == trump);
            setPlayable(c, ok);
        }
        if (RoundTable* t = table()) t->showTake(true);
        return;
    }
    bool any = false;
    for (CardCell* c : UserCards) {
        // An attacker may add a card whose value already lies on the table, whether it was thrown
        // in attack or in defence.
        bool ok = std::any_of(tableDeckCardList.begin(), tableDeckCardList.end(),
                              [c](CARD* t) { return t->card_value == c->_card->card_value; });
        any = any || ok;
        setPlayable(c, ok);
    }
    if (!any) {
        run(Pass(0, 0.5), "Pass");
        return;
    }
    if (RoundTable* t = table()) t->showPass(true);
}

void DistributUI::UserThrowCard(CardCell* cell) { ThrowCardOnTable(cell->_card, 0); }

// Asks for a card and throws it, or passes or takes if there is none. A Strong seat is asked
// through robots_, which gets the full seat view; the others go through the shared strategy by
// role.
void DistributUI::RobotThrowCard(int32_t id) {
    SPlayer* p = _players[size_t(id)];
    if ((!p->tmpCardParent || p->tmpCardParent->childCount() > 0) && _robomove) {
        const CardType trump = this->trump();
        CARD* c = robots_ && robots_->level(id) == RobotLevel::Strong
                      ? robots_->answer(seatView(id))
                  : p->_status == UserStatus::ATTACK
                      ? _robomove->GetAttackCard(p->player_cards, tableDeckCardList, trump)
                      : _robomove->GetDefenceCard(p->player_cards, tableDeckCardList, trump);
        // A card of type N means "no card to play"; the answer is never tested for null, so a
        // strategy must return such a marker instead.
        if (c->card_type != CardType::N) {
            ThrowCardOnTable(c, id);
            return;
        }
    }
    RobotChooseOption(id);
}

void DistributUI::RobotChooseOption(int32_t id) {
    if (_players[size_t(id)]->_status == UserStatus::ATTACK)
        run(Pass(id, 0.5), "Pass");
    else
        run(Take(id, true), "Take");
}

// Moves a card from a hand to the table and starts the next step of the bout. The hand is changed
// first, so the robots, the event and the tests below see it without the card.
void DistributUI::ThrowCardOnTable(CARD* throwCard, int32_t id) {
    SPlayer* p = _players[size_t(id)];
    int slot = std::clamp(_tableDeckInex, 0, int(deckCardRef.size()) - 1);
    Object* target = deckCardRef[size_t(slot)];
    auto& hand = p->player_cards;
    auto hit = std::find(hand.begin(), hand.end(), throwCard);
    if (hit != hand.end()) hand.erase(hit);
    if (tableStatus == "Take") ++throwIns_;
    // Seats are listed in the order they run out of cards. This is provisional while the talon
    // lasts: a seat that draws again is removed from the list.
    if (hand.empty()) _winnerUserSeat.push_back(id);
    if (robots_) robots_->onThrow(id, throwCard);

    CardCell* view = nullptr;
    if (id != 0) {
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
    if (!view) {
        logError("round: no view for {} of seat {} {}", throwCard->card_name, id, label());
        view = &takeCardView(*DeckcardParent);
        view->showFace();
    }
    bool cover = false;
    view->object().setParent(DeckcardParent, true);
    view->isAbleToclick = false;
    // The hand's marks (trump green, the lift's cyan, the grey of an unplayable card) say
    // nothing about a card on the table.
    view->showNormalTint();
    view->setCard(throwCard);
    throwCard->_deckindex = id;
    // A cover goes onto the second place of the current slot and completes the pair, so the slot
    // number advances. The first attack lies in slot 0, its cover too, and the next attack then
    // goes to slot 1. The event below subtracts 1 to report the slot that was covered.
    if (!tableDeckCardList.empty() && p->_status == UserStatus::DEFENCE) {
        cover = true;
        target = deckSecondCardRef[size_t(std::clamp(_tableDeckInex, 0, int(deckSecondCardRef.size()) - 1))];
        _tableDeckInex += 1;
    }
    if (host() && host()->soundEffectsOn() && view->_sound && view->_clips.size() > 1 &&
        view->_clips[1])
        view->_sound->playOneShot(view->_clips[1]);
    Object& v = view->object();
    tweenRotateLocal(v, target->localEulerAngles(), 0.5);
    tweenMove(v, target->position(), 0.5);
    tweenScale(v, {0.6f, 0.6f, 0.6f}, 0.4);
    if (id != 0)
        p->ResetUserCards();
    else
        RearrangeUserCards(false);
    _tableDeckCardlist.push_back(view);
    tableDeckCardList.push_back(throwCard);
    emit({.kind = GameEventKind::Throw,
          .seat = id,
          .role = p->_status,
          .card = throwCard,
          .slot = cover ? _tableDeckInex - 1 : slot,
          .cover = cover,
          .takeStatus = tableStatus == "Take"});

    // What comes next.
    if ((_tableDeckInex >= 5 && tableStatus != "Take") || (p->_status == UserStatus::DEFENCE && hand.empty())) {
        run(Pass(id, 1.5), "Pass");
        return;
    }
    if (tableStatus == "Take") {
        // Throw-in turns.
        MakeAttackUsersListForTakeCards();
        if (_attackUserslistForTakeCard.empty() || _tableDeckInex > 4 || throwInClosed_) {
            int d = firstSeatWithRole(UserStatus::DEFENCE, 0);
            run(Take(d, true), "Take");
        } else {
            // Throw-ins are not covered, so the slot has to advance here for each further card.
            // The list was rebuilt just above because the new card may allow values that were not
            // on the table before.
            _tableDeckInex += 1;
            AttackUserIndex = _attackUserslistForTakeCard.front();
            _attackUserslistForTakeCard.erase(_attackUserslistForTakeCard.begin());
            run(AttackUserTurn(AttackUserIndex, false), "AttackUserTurn");
        }
        return;
    }
    if (p->_status == UserStatus::ATTACK) {
        // On the first attack of a bout nobody defends yet, and the fallback is the next seat;
        // getTurnIndex wraps it and skips seats without cards.
        int d = firstSeatWithRole(UserStatus::DEFENCE, id + 1);
        run(DefenceUserTurn(d, false), "DefenceUserTurn");
        return;
    }
    // After a cover the same attacker goes on. With no attacker, or one out of cards, there is
    // nobody to add a card and the bout ends as a pass.
    int a = firstSeatWithRole(UserStatus::ATTACK, -1);
    if (a < 0 || _players[size_t(a)]->player_cards.empty())
        run(Pass(id, 1.5), "Pass");
    else
        run(AttackUserTurn(a, false), "AttackUserTurn");
}

// ---------------- take and pass ----------------

Sequence DistributUI::Pass(int32_t index, double time) {
    if (index == 0) setMyTurn(false);
    co_await WaitForSecondsRealtime(time);
    TurnIndicatorObj(-1);
    if (!_players.empty())
        emit({.kind = GameEventKind::Pass, .seat = index, .cards = tableDeckCardList});
    DestroyFourDeckCardWithAnimation();
}

void DistributUI::MakeAttackUsersListForTakeCards() {
    _attackUserslistForTakeCard.clear();
    const int n = int(_players.size());
    if (n == 0) return;
    // The round starts with the current attacker, so that seat gets the first chance to throw in,
    // then the following seats in order.
    int start = AttackUserIndex < 0 || AttackUserIndex >= n ? 0 : AttackUserIndex;
    const CardType trump = this->trump();
    for (int k = 0; k < n; ++k) {
        int s = (start + k) % n;
        SPlayer* p = _players[size_t(s)];
        if (p->_status == UserStatus::DEFENCE) continue;
        if (throwInClosed_ && s == 0) continue;
        if (!_robomove) continue;
        // The strategy serves here only as a test of whether a seat has a fitting card, for the
        // user as well as for robots; nothing is thrown.
        CARD* c = _robomove->GetAttackCard(p->player_cards, tableDeckCardList, trump);
        if (c->card_type != CardType::N) _attackUserslistForTakeCard.push_back(s);
    }
}

void DistributUI::EndThrowIn() {
    // Must be set before Take runs, since it is what makes Take skip further throw-ins and collect
    // the table. Take clears it again for the next bout.
    throwInClosed_ = true;
    setMyTurn(false);
    int d = firstSeatWithRole(UserStatus::DEFENCE, 0);
    run(Take(d, false), "Take");
}

// Can run twice in one bout. With three or more players the first run may only open the throw-in
// turns and return; ThrowCardOnTable calls it again when nobody can add a card, and that run moves
// the table into the hand. With two players the cards are picked up in the first run.
Sequence DistributUI::Take(int32_t index, bool isWait) {
    if (index == 0) setMyTurn(false);
    TurnIndicatorObj(-1);
    if (isWait) co_await WaitForSecondsRealtime(1);
    if (_totalPlayer >= 3 && !throwInClosed_) {
        MakeAttackUsersListForTakeCards();
        if (!_attackUserslistForTakeCard.empty() && _tableDeckInex <= 4) {
            tableStatus = "Take";
            AttackUserIndex = _attackUserslistForTakeCard.front();
            _attackUserslistForTakeCard.erase(_attackUserslistForTakeCard.begin());
            // The uncovered card occupies the current slot, so the throw-in needs the next one.
            _tableDeckInex += 1;
            run(AttackUserTurn(AttackUserIndex, false), "AttackUserTurn");
            co_return;
        }
        tableStatus.clear();
    }
    SPlayer* taker = _players[size_t(index)];
    ++takes_;
    if (robots_) robots_->onTake(index);
    emit({.kind = GameEventKind::Take, .seat = index, .cards = tableDeckCardList});
    // _tableDeckCardlist and tableDeckCardList run in parallel: entry i of one is the view of
    // entry i of the other. Each place that changes one must change the other.
    for (size_t i = 0; i < _tableDeckCardlist.size(); ++i) {
        CardCell* view = _tableDeckCardlist[i];
        CARD* card = tableDeckCardList[i];
        Object* anchor = index == 0 ? UserCardParent : taker->tmpCardParent;
        view->object().setParent(anchor, true);
        taker->player_cards.push_back(card);
        view->showNormalTint();
        flyIntoHand(*view, index, 0.4);
    }
    // Outlasts the 0.4 s flight, so the hand is laid out again only after the cards have arrived.
    co_await WaitForSecondsRealtime(0.5);
    _tableDeckCardlist.clear();
    tableDeckCardList.clear();
    endBout();
    run(DrawingFromTheTalon(false), "DrawingFromTheTalon");
    setMyTurn(false);
    if (index != 0) {
        taker->ResetUserCards();
    } else {
        RearrangeUserCards(true);
        UpdateUserCards(true);
    }
    tableStatus.clear();
    throwInClosed_ = false;
    // The next bout opens from the seat whose attack turn came last, not from the taker. The wait
    // of 2 s leaves room for the drawing started above, which takes 1.4 s for six cards.
    run(AttackUserTurn(AttackUserIndex, true), "AttackUserTurn");
}

// Called once for each finished bout, by Take and by the discard. Past the limit a debug build
// stops; a release build only logs.
void DistributUI::endBout() {
    ++bouts_;
    if (bouts_ > kMaxBouts) {
        logError("round: more than {} bouts in one game, which these rules cannot produce {}",
                 kMaxBouts, label());
#ifndef NDEBUG
        std::abort();
#endif
    }
}

// ---------------- discard and refill ----------------

void DistributUI::DestroyFourDeckCardWithAnimation() {
    setMyTurn(false);
    // A defender who beat the attack opens the next bout. The seat has to be saved now, because
    // drawing resets the roles before DestroyCards uses it.
    First_Turn = firstSeatWithRole(UserStatus::DEFENCE, AttackUserIndex);
    if (robots_) robots_->onDiscard();
    for (CardCell* view : _tableDeckCardlist) {
        view->showNormalTint();
        tweenMove(view->object(), destroyCardRef->position(), 0.6);
        tweenScale(view->object(), {0.5f, 0.5f, 0.5f}, 0.6);
    }
    endBout();
    run(DrawingFromTheTalon(true), "DrawingFromTheTalon");
}

// Refills the hands to six. With isDestroy it also ends the discard through DestroyCards, which
// starts the next turn; without it the caller, Take, starts that turn itself.
Sequence DistributUI::DrawingFromTheTalon(bool isDestroy) {
    if (_totalCards.empty()) {
        ResetStatus();
        if (isDestroy) {
            co_await WaitForSecondsRealtime(0.6);
            DestroyCards();
        }
        co_return;
    }
    co_await WaitForSecondsRealtime(0.3);
    // The defender draws after the attackers. This has to happen before ResetStatus, while the
    // role can still be found.
    if (int d = firstSeatWithRole(UserStatus::DEFENCE, -1); d >= 0) _attackUserSeat.push_back(d);
    int drawn = 0;
    // Nothing below changes the draw order list while it is walked.
    for (size_t k = 0, n = _attackUserSeat.size(); k < n; ++k) {
        const int32_t s = _attackUserSeat[k];
        if (s < 0 || s >= int32_t(_players.size())) continue;
        SPlayer* p = _players[size_t(s)];
        int seatDrawn = 0;
        // A hand of four draws two cards, delayed by 0 and 0.1 s so that they fly one after the
        // other. A seat with six or more, or one listed twice, draws nothing more.
        while (p->player_cards.size() < 6) {
            if (_totalCards.empty()) break;
            CARD* top = _totalCards.front();
            CardCell* view;
            // The last card is the trump, whose view already lies open in its slot, so that view
            // is moved instead of making a second one for the same card.
            if (_totalCards.size() == 1 && HukumCard) {
                view = HukumCard;
                view->setEnabled(true);
            } else {
                view = GetCardCell(top->card_name);
            }
            _totalCards.erase(_totalCards.begin());
            if (cardsCountText) cardsCountText->text = std::to_string(_totalCards.size());
            Object& v = view->object();
            Object* anchor = s == 0 ? UserCardParent : p->tmpCardParent;
            v.setParent(anchor, false);
            p->player_cards.push_back(top);
            v.setPosition(backCardRef[0]->position());
            v.setLocalEulerAngles({0, 0, 50});
            v.setLocalScale(0.8f);
            if (s == 0) view->showFace();
            flyIntoHand(*view, s, 0.4, 0.1 * seatDrawn);
            std::erase(_winnerUserSeat, s);
            if (robots_) robots_->onDraw(s);
            if (s == 0 && host() && host()->soundEffectsOn() && view->_sound) view->_sound->play();
            emit({.kind = GameEventKind::Draw, .seat = s, .card = top});
            ++seatDrawn;
            ++drawn;
        }
    }
    ResetStatus();
    // Each draw adds 0.1 s, so the wait outlasts even a last card that starts late and flies for
    // 0.4 s, and the layout below does not cut its flight short.
    co_await WaitForSecondsRealtime(0.5 + 0.1 * drawn);
    if (_totalCards.empty()) {
        if (backCardRef[0]) tweenScale(*backCardRef[0], {0, 0, 0}, 0.2);
        HukumCard = nullptr;
    }
    for (size_t i = 1; i < _players.size(); ++i) _players[i]->ResetUserCards();
    RearrangeUserCards(true);
    UpdateUserCards(true);
    if (isDestroy) {
        co_await WaitForSecondsRealtime(0.6);
        DestroyCards();
    }
}

// Runs once the discard flight of 0.6 s is over, returns the views to the pool and keeps only the
// number of cards, which cardsAccountedFor needs to reach 36.
void DistributUI::DestroyCards() {
    tableStatus.clear();
    ResetStatus();
    for (CardCell* v : _tableDeckCardlist) releaseCardView(*v);
    discarded_ += int(tableDeckCardList.size());
    _tableDeckCardlist.clear();
    tableDeckCardList.clear();
    _attackUserSeat.clear();
    run(AttackUserTurn(First_Turn, false), "AttackUserTurn");
}

// With all roles at NONE, getTurnIndex can give any seat that has cards a new role in the next
// bout.
void DistributUI::ResetStatus() {
    _tableDeckInex = 0;
    for (SPlayer* p : _players) p->UpdateStatus(UserStatus::NONE);
}

// ---------------- end ----------------

void DistributUI::ShowWinner() {
    if (RoundHost* h = host()) h->gameReachedResult();
    TurnIndicatorObj(-1);
    // Nobody may hold cards (the last two cards beat each other): then every seat is already
    // listed in the order it went out and there is no loser to add.
    for (size_t i = 0; i < _players.size(); ++i)
        if (!_players[i]->player_cards.empty()) {
            _winnerUserSeat.push_back(int32_t(i));
            // At most one seat still has cards when this is reached, so the search stops there;
            // that seat goes last in the finishing order.
            break;
        }
    if (RoundTable* t = table()) t->hideTrumpBadge();
    emit({.kind = GameEventKind::End, .order = _winnerUserSeat});
    if (RoundResult* r = result_.get()) r->OpenWinUI();
}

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
    // Becomes null when the talon is empty, while trumpSuit comes from the table and does not
    // depend on the talon.
    r["trump"] = _totalCards.empty() ? Json(nullptr) : Json(_totalCards.back()->card_name);
    r["trumpSuit"] = table() ? cardTypeName(table()->trumpSuit()) : "";
    r["tableStatus"] = tableStatus;
    r["_tableDeckInex"] = _tableDeckInex;
    r["AttackUserIndex"] = AttackUserIndex;
    r["finishingOrder"] = _winnerUserSeat;
    r["drawOrder"] = _attackUserSeat;
    r["isMyTurn"] = table() ? table()->myTurn() : false;
    r["isDistribution"] = isDistribution;
    r["discarded"] = discarded_;
    r["bouts"] = bouts_;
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
    // Builds what one seat may know: its own hand and the table in full, but the other hands and
    // the talon only as counts. An id outside the table gives a view with nothing but the seat
    // filled in.
    SeatView v;
    v.seat = id;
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
    return v;
}

CARD* DistributUI::robotAnswer(int32_t id) {
    if (robots_) return robots_->answer(seatView(id));
    // Without robots the answer is a marker of type N kept in the engine. The pointer is not the
    // caller's to free, and the next call overwrites the card.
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
    // Without a host there is neither sound nor vibration, and the turn goes on.
    if (!h) return;
    h->PlaySFX(1);
    if (h->vibrationOn()) vibrate();
}
