// The round engine's events (deal, throw, take, pass, draw, end) for the simulation's log and for
// tests, and the run's hub that hands them to whoever listens. An event points into the engine's
// own lists and is valid only while it is being handed out; a listener copies what it keeps.
// Relies on engine/card.h and platform/json.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/card.h"
#include "engine/house_rules.h"
#include "platform/core/json.h"

enum class GameEventKind { Deal, Throw, Take, Pass, Draw, End };

// One event; which members it carries depends on its kind (docs/simulate.md, "The event log").
struct GameEvent {
    static constexpr size_t kMaxSeats = 4;

    GameEventKind kind = GameEventKind::Deal;
    int32_t seat = 0;                    // throw, take, pass, draw
    UserStatus role = UserStatus::NONE;  // throw: the thrower's role
    const CARD* card = nullptr;          // throw, draw; deal: the trump card (null: no talon)
    int32_t slot = 0;                    // throw
    bool cover = false;                  // throw
    bool takeStatus = false;             // throw
    int32_t players = 0;                 // deal
    std::array<std::span<CARD* const>, kMaxSeats> hands{};  // deal: the first `players` hands
    std::span<CARD* const> cards{};    // deal: the talon; take, pass: the table
    std::span<const int32_t> order{};  // end: the finishing order
    Rules rules{};                     // deal: the house rules (written only when not the default)
    bool passOn = false;               // throw: the defender passed the attack on with the card
};

const char* gameEventName(GameEventKind kind);  // "deal", "throw", …

// Appends the event's members as JSON text, in their fixed order and without the enclosing
// braces ("event":"throw","seat":1,…): a log line is written straight from the event.
void appendGameEventMembers(std::string& out, const GameEvent& event);
// The same members as a JSON object.
platform::Json toJson(const GameEvent& event);

// The run's hub of game events, handed to every round engine by the screen that builds it. It
// outlives the round engines and the screens; a listener hears the events for as long as it
// keeps its Subscription (which may also outlive the hub: it then lets go of nothing).
class GameEvents {
public:
    using Listener = std::function<void(const GameEvent&)>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(GameEvents* hub, int token) : hub_(hub), alive_(hub->alive_), token_(token) {}
        Subscription(Subscription&& o) noexcept { *this = std::move(o); }
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                reset();
                hub_ = std::exchange(o.hub_, nullptr);
                alive_ = std::move(o.alive_);
                token_ = std::exchange(o.token_, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset() {
            if (hub_ && !alive_.expired()) hub_->remove(token_);
            hub_ = nullptr;
            alive_.reset();
            token_ = 0;
        }

    private:
        GameEvents* hub_ = nullptr;
        std::weak_ptr<const bool> alive_;  // expires with the hub
        int token_ = 0;
    };

    GameEvents() = default;
    GameEvents(const GameEvents&) = delete;
    GameEvents& operator=(const GameEvents&) = delete;

    [[nodiscard]] Subscription listen(Listener listener);
    bool listened() const { return !listeners_.empty() || !added_.empty(); }
    void emit(const GameEvent& event);

    // How diagnostics name the game being played (the simulation: "(seed S, game G)").
    std::string label;
    // Games dealt in this run; also tells the games apart for the robots' search.
    int gamesDealt = 0;

private:
    void remove(int token);
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::vector<std::pair<int, Listener>> listeners_;  // token 0: ended while hearing
    std::vector<std::pair<int, Listener>> added_;      // while hearing, for the next event
    int last_ = 0;
    int emitting_ = 0;
    bool removed_ = false;
};
