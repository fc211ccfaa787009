// What the round engine, its seats and its card views need of the layers above them, as
// interfaces owned here: the global state (RoundHost, implemented by GS), the play screen
// (RoundTable, implemented by PlayUI) and the result screen (RoundResult, implemented by WinUI).
// The screen that builds the round engine hands them in; engine/ names none of those layers.
// Relies on the platform layer only.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/card.h"
#include "engine/house_rules.h"
#include "engine/player_info.h"
#include "engine/robot_level.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/media/audio.h"

// A weak handle to an interface that a component implements: it reads null once the component is
// gone (like platform::Ref, which it uses), so a view that outlives the global state at shut-down
// finds nothing instead of freed memory.
template <class I>
class LinkRef {
public:
    LinkRef() = default;
    LinkRef(std::nullptr_t) {}
    template <class C>
    requires std::derived_from<C, I> && std::derived_from<C, platform::Component> LinkRef(C* c)
        : iface_(c), owner_(c) {}

    I* get() const { return owner_ ? iface_ : nullptr; }
    I* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    I* iface_ = nullptr;
    platform::Ref<platform::Component> owner_;
};

// The four card tints of the global state's `card_colors`, which the card views take their look
// from.
enum class CardTint { Normal, NormalDisable, Selected, Trump };

// What the round engine needs of the global state (GS).
class RoundHost {
public:
    // --- the table set-up ---
    virtual int32_t tableSeats() const = 0;                               // GS._totalPlayer
    virtual const std::vector<CARD*>& deckCards() const = 0;              // GS.totalCards
    // The deck of a game of `cards` cards (a house rule's 24 or 52; 36 is deckCards()); the
    // 36-card deck when that one is not there.
    virtual const std::vector<CARD*>& deckOf(int cards) const = 0;
    virtual const std::vector<TablePlayerUIInfo>& seatSetUp() const = 0;  // GS._playersUIInfo
    virtual RobotLevel chosenRobotLevel() const = 0;                      // GS.robotLevel
    virtual Rules chosenRules() const = 0;  // the house rules the next game is dealt with
    // The game reached its result (GS.isGameMidLeft = false).
    virtual void gameReachedResult() = 0;

    // --- settings and feedback ---
    virtual bool soundEffectsOn() const = 0;  // GS.isSoundOn
    virtual bool vibrationOn() const = 0;     // GS.isVibrateOn
    virtual void PlaySFX(int id) = 0;
    virtual void ShowToastMsg(const std::string& str, int duration) = 0;

    // --- card views ---
    virtual platform::Event<const std::string&>& cardTaps() = 0;  // GS.OnCardTap
    virtual int32_t& singleTapCount() = 0;                        // GS._Count
    virtual platform::Color cardTint(CardTint tint) = 0;          // from GS.card_colors
    virtual std::shared_ptr<platform::Sprite> cardBackSprite() const = 0;
    virtual std::shared_ptr<platform::AudioClip> cardSound() const = 0;  // throw and draw

    // --- seats ---
    virtual std::string FormatNumber(int64_t num) const = 0;
    virtual std::string FilterTxt(const std::string& s) const = 0;

protected:
    ~RoundHost() = default;
};

// The play screen's state that the round engine and the card views read and write (PlayUI's
// isMyTurn, hukamColor, btnPass, btnTake, GameStartLabel and the trump badge).
class RoundTable {
public:
    virtual bool myTurn() const = 0;  // PlayUI.isMyTurn
    virtual void setMyTurn(bool on) = 0;
    virtual CardType trumpSuit() const = 0;  // PlayUI.hukamColor
    // The trump is turned up: its suit is kept, the badge shows the suit's picture and the
    // reveal flies in over the table.
    virtual void showTrump(CardType suit) = 0;
    virtual void hideTrumpBadge() = 0;
    virtual void showPass(bool on) = 0;  // PlayUI.btnPass
    virtual void showTake(bool on) = 0;  // PlayUI.btnTake
    // The Pass-on control (house rule passing on): offered beside Take while the user may pass
    // the attack on.
    virtual void showPassOn(bool on) = 0;
    // The deal begins: the game-start label folds away.
    virtual void hideGameStartLabel() = 0;

protected:
    ~RoundTable() = default;
};

// The result hand-off at the game's end: what the result screen shows and counts.
class RoundResult {
public:
    virtual void OpenWinUI() = 0;

protected:
    ~RoundResult() = default;
};
