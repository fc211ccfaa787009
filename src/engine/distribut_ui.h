// DistributUI: the round engine of the play screen, one game at a time. It deals, reveals the
// trump, hands turns from seat to seat, puts cards on the table, carries out takes (with the other
// seats' throw-ins) and passes, refills hands from the talon and ends the game. Seat indices are
// positions in _players; seat 0 is the user. Every step is a timed sequence that ends by starting
// exactly one next step. The rules are not decided here: each step calls the same step of the
// rules model (engine/round_model.h) on the game's RoundState, shows what it decided (the lists
// below mirror the state after every step) and starts the step it named. The user's every
// action is checked against the model before it acts. It relies on the platform and reaches the
// global state, the play and result screens and the robots only through the interfaces it is
// linked with (RoundLinks).
//
// Talon: _totalCards[0] is drawn first, the last element is the trump card. Table lists hold the
// cards in the order played; in a normal bout attack and cover cards alternate.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/card.h"
#include "engine/game_event.h"
#include "engine/robot_door.h"
#include "engine/round_links.h"
#include "engine/round_model.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/widgets.h"

class CardCell;
class SPlayer;

// What the screen that builds a round engine hands it: the layers above, through the interfaces
// of engine/round_links.h and engine/robot_door.h, and the run's event hub.
struct RoundLinks {
    LinkRef<RoundHost> host;                  // the global state
    LinkRef<RoundTable> table;                // the play screen
    LinkRef<RoundResult> result;              // the result screen
    std::unique_ptr<RobotStrategy> strategy;  // becomes _robomove
    std::unique_ptr<RobotDoor> robots;
    GameEvents* events = nullptr;  // may be null: nobody listens
    // House rules that override the player's choice for every game (the simulation's); may be
    // null.
    const std::optional<Rules>* rules = nullptr;
};

class DistributUI : public platform::Component {
public:
    static DistributUI* Inst;
    DistributUI();
    ~DistributUI() override;

    // --- screen references ---
    std::function<CardCell&(platform::Object& parent)> CardPrefeb;
    platform::Object* backCardRef[2] = {nullptr, nullptr};  // talon picture, trump slot
    platform::Object* UserCardParent = nullptr;
    platform::TextView* cardsCountText = nullptr;
    platform::Object* _boundaryRect[2] = {nullptr, nullptr};  // left and right end of the hand
    std::vector<platform::Object*> deckCardRef;        // attack slots (6)
    std::vector<platform::Object*> deckSecondCardRef;  // cover slots (5)
    platform::Object* DeckcardParent = nullptr;
    platform::Object* destroyCardRef = nullptr;

    // --- game state (the data lists show the rules model's state after its latest step) ---
    std::vector<SPlayer*> _players;
    int32_t _totalPlayer = 4;
    std::vector<CARD*> _totalCards;
    std::vector<CardCell*> UserCards;
    int32_t _first = 0, card_no = 0, totalcard_dist = 0;
    bool isDistribution = false;
    CardCell* HukumCard = nullptr;
    int32_t First_Turn = 0;
    std::vector<CARD*> tableDeckCardList;
    std::vector<CardCell*> _tableDeckCardlist;
    int32_t _tableDeckInex = 0;
    std::string tableStatus;
    int32_t AttackUserIndex = -1;
    std::vector<int32_t> _attackUserSeat;
    std::vector<int32_t> _winnerUserSeat;
    std::vector<int32_t> _attackUserslistForTakeCard;
    std::unique_ptr<RobotStrategy> _robomove;  // the Classic rule, handed in with the links

    // Takes what the building screen hands over; done once, right after creation.
    void link(RoundLinks links);
    RoundHost* host() const { return host_.get(); }
    const LinkRef<RoundHost>& hostLink() const { return host_; }
    RoundTable* table() const { return table_.get(); }
    // The trump suit of this game (the play screen's hukamColor); F while there is no screen.
    CardType trump() const { return table_ ? table_->trumpSuit() : CardType::F; }

    // --- dealing and trump (deal) ---
    void CardassignToPlayer();
    // Test entry: the next deal takes the talon in this order (face names, drawn first first)
    // instead of a freshly shuffled copy of the deck, so a test can state the hands: seat s gets
    // cards 6s to 6s+5, the rest is the talon and its last card the trump. The order must name
    // each card of the deck once; otherwise it is refused with a log line and the deal shuffles.
    bool setDealOrder(const std::vector<std::string>& talon);
    platform::Sequence StartCardDistribution();
    void CardDistributionToPlayer();
    platform::Sequence OpenHukumCard(double wait, bool isSort);
    void ShowHukumCardWithImage(CardCell* obj);
    platform::Sequence UserSeeCard();
    void ShowCardWithImage(CardCell* obj);
    int32_t GetFirstTurn();

    // --- seats and hands ---
    std::vector<CARD*>& SortCardList(std::vector<CARD*>& _list) { return ::SortCardList(_list); }
    std::vector<CardCell*>& SortCardList(std::vector<CardCell*>& _list);
    void RearrangeUserCards(bool isSort);
    // A card view flies into seat's hand, from where it lies now to the hand anchor's origin,
    // turning to the seat's angle and growing or shrinking to the hand's scale, over `seconds`
    // after `delay`: the deal's, the take's and the refill's flight. The view joins the hand:
    // the user's is touchable and appended to UserCards, a robot's shows its back.
    void flyIntoHand(CardCell& view, int32_t seat, double seconds, double delay = 0);
    // The local height at which the laid-out hand rests (a card's `cardinitY`).
    float handRestY() const;
    CardCell* GetCardCell(const std::string& _cardName);
    // A card view under `parent`, as CardPrefeb makes it: one from the pool when there is one.
    CardCell& takeCardView(platform::Object& parent);
    // A card view leaves the screen (a discarded card) for the pool; to everything else it is
    // gone as if destroyed.
    void releaseCardView(CardCell& view);
    // The play screen is used again for the next game (Continue): every field as created, every
    // card view into the pool. The links and the robots stay; the next deal starts them afresh.
    void resetForReuse();

    // --- turns ---
    platform::Sequence AttackUserTurn(int32_t id, bool isWait);
    platform::Sequence DefenceUserTurn(int32_t id, bool isWait);
    int32_t getTurnIndex(int32_t id, UserStatus status);
    void TurnIndicatorObj(int32_t isShow);
    void UpdateUserCards(bool isReset);
    void UserThrowCard(CardCell* cell);
    void RobotThrowCard(int32_t id);
    void RobotChooseOption(int32_t id);
    // False, changing nothing, when seat id is not asked or the rules do not allow the card now.
    // A card that may not cover but may pass the attack on does that (house rule passing on).
    bool ThrowCardOnTable(CARD* throwCard, int32_t id);

    // --- take and pass ---
    platform::Sequence Pass(int32_t index, double time);
    platform::Sequence Take(int32_t index, bool isWait);
    // The throw-in list as the rules make it now (the model's throwInSeats).
    void MakeAttackUsersListForTakeCards();

    // --- the user's actions, each acting only when the rules allow it for seat 0 now ---
    // Whether the user's turn is open and `card` is one the rules let the user throw.
    bool userMayThrow(const CARD* card) const;
    // Whether the user defends now (Take), or may decline to add or to throw in (Pass).
    bool userMayTake() const;
    bool userMayPass() const;
    // Whether the user defends now and may pass the attack on (house rule passing on).
    bool userMayPassOn() const;
    // The user's Pass ends only the user's own throw-in when the defender takes; otherwise it
    // ends the bout with a discard.
    bool userThrowingIn() const { return userAsked_ && model_.pending.turn == Turn::ThrowIn; }
    // The Take and Pass controls: false (a debug line, nothing else) when the rules refuse.
    bool UserTake();
    bool UserPass();
    // The Pass-on control: the attack passes on with the user's card of the attack's rank (one
    // off trumps when there is one).
    bool UserPassOn();
    // The house rules of this game (the choice when it was dealt).
    const Rules& rules() const { return model_.rules; }

    // --- discard and refill ---
    void DestroyFourDeckCardWithAnimation();
    platform::Sequence DrawingFromTheTalon(bool isDestroy);
    void DestroyCards();

    // --- end ---
    void ShowWinner();

    // --- robot decisions ---
    // What seat `id` may know now: its own hand, the table, the counts and roles in the open.
    SeatView seatView(int32_t id) const;
    // Seat id's robot answer at its level (a card of its hand, or type N); the simulation asks
    // it for seat 0 too.
    CARD* robotAnswer(int32_t id);
    // The same as a move of the rules model (a pass-on flagged; kNoCardId without robots).
    CardId robotMove(int32_t id);
    // The robots' level of this game (the settings' choice when it was dealt).
    RobotLevel robotsLevel() const {
        return robots_ ? robots_->robotsLevel() : RobotLevel::Classic;
    }

    // Starts a step; each step is a sequence owned by this controller.
    void run(platform::Sequence seq, const char* label) { startCoroutine(std::move(seq), label); }

    int bouts() const { return model_.bouts; }
    int discardedCount() const { return model_.discarded; }
    // The game as the rules model holds it.
    const RoundState& model() const { return model_; }
    // This game's card of a compact id, and the id of a card (kNoCardId for a card not dealt).
    CARD* cardOf(CardId id) const { return id < kDeckSize ? cardOf_[id] : nullptr; }
    CardId idOf(const CARD* card) const;
    // Every one of the 36 cards is in exactly one place: talon, a hand, the table, the discard.
    bool cardsAccountedFor(std::string* why = nullptr) const;

    platform::Json stateJson() const;

    void awake() override;
    std::string_view typeName() const override { return "DistributUI"; }

    int takes() const { return takes_; }
    int throwIns() const { return throwIns_; }
    double dealtAt() const { return dealtAt_; }

private:
    // Hands the event to the run's hub; checks the card count in debug builds.
    void emit(const GameEvent& event) {
        checkInvariants();
        if (events_ && events_->listened()) events_->emit(event);
    }
    // How diagnostics name this game (empty without a hub).
    const std::string& label() const;
    // A robot's turn: a seat that searches starts thinking on its view.
    void thinkFor(int32_t id);
    void setMyTurn(bool on);  // the play screen's isMyTurn
    // The user's turn has come: the turn sound and, when it is on, a vibration.
    void announceUserTurn();
    void checkInvariants() const;
    // The data lists, roles and counters from the model after one of its steps.
    void mirror();
    // Starts the round engine's step that the model named.
    void dispatch(const Next& next);
    // A robot's answer (a move of the rules model, or kNoCardId) carried out; false when the
    // rules refuse it.
    bool robotAnswers(int32_t id, CardId choice);
    // A card answer as the rules model's move: a cover or a card where one is allowed, else a
    // pass-on where that is allowed (else the card, which the rules then refuse).
    CardId moveOf(int32_t id, const CARD* card) const;
    // Seat id's card put on the table by the model's move; false, changing nothing, when refused.
    bool throwMove(CardId move, int32_t id);
    // The rules refused seat id's answer: the Classic rule's answer instead (logged).
    void refusedRobot(int32_t id);
    // Builds the model of a dealt game from the lists; false (logged) when the cards are not the
    // deck the rules name.
    bool modelDeal(const Rules& rules, const CARD* trumpCard);
    // The house rules the next game is dealt with: the simulation's, else the player's choice.
    Rules dealRules() const;
    // The deck those rules play with; a deck that is not installed falls back to 36 cards (the
    // rules say so then, logged).
    const std::vector<CARD*>& deckFor(Rules& rules) const;
    // The bout limit of the model was passed: a fault, which must not turn into a hang.
    void checkRunaway() const;
    // The attack or cover slot's anchor (clamped to the slots there are).
    platform::Object* slotAnchor(int slot, bool cover) const;
    // Places the slots for a row of `attacks` attack cards, centred on the table, and moves the
    // cards already there to their places.
    void layoutTableRow(int attacks);
    // The slots back where the screen built them.
    void homeTableRow();
    LinkRef<RoundHost> host_;
    LinkRef<RoundTable> table_;
    LinkRef<RoundResult> result_;
    std::unique_ptr<RobotDoor> robots_;
    GameEvents* events_ = nullptr;
    const std::optional<Rules>* rulesOverride_ = nullptr;
    CARD noCard_;  // the answer when no robot door was linked
    // Card views taken off the screen, detached, to be used again (Engine::retire / revive).
    std::vector<std::unique_ptr<platform::Object>> viewPool_;
    std::vector<CardCell*> scratchViews_;  // storage kept for lists of views a step walks
    std::vector<CARD*> dealOrder_;  // set by setDealOrder for the next deal only
    RoundState model_;              // the game as the rules see it
    std::array<CARD*, kDeckSize> cardOf_{};  // compact id -> this game's card
    // The user's turn has begun (after its lead-in): the pending decision of seat 0 may be
    // answered by the user's input. Cleared by the answer.
    bool userAsked_ = false;
    std::vector<Draw> draws_;        // a refill's draws, kept between refills
    struct Placed {
        int8_t slot;
        bool cover;
    };
    std::vector<Placed> tableSlots_;        // where each view of _tableDeckCardlist lies
    std::vector<platform::Vec3> slotHome_;  // the attack slots as the screen built them
    platform::Vec3 coverOffset_{};          // a cover slot from its attack slot
    std::vector<int> seatScratch_;   // the throw-in list being made
    std::vector<CARD*> eventCards_;  // a step's cards for its event, kept between steps
    int takes_ = 0;
    int throwIns_ = 0;
    double dealtAt_ = 0;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<DistributUI> inst_{this, platform::InstClaim::Later};
};
