// CardCell: the view of one card and the user's touches on it. A single tap lifts the card (and
// lowers any other), a second tap on the same card within 0.4 s or a drag throws it. Which cards
// may be thrown is decided by the round engine, through the button's interactable flag and its
// rules (DistributUI::userMayThrow); the view is made for one round engine, which it asks. The
// pointer passing onto a card lifts it, and passing off again lowers it unless a tap chose it. A
// card of the hand held with the button follows the pointer, lifted over the others; released, it
// goes to the table when it may be thrown and back to its place in the hand otherwise. A card that
// may not be thrown, dragged, double-tapped or submitted from the keyboard, gives a short shake
// instead of nothing. The taps, tints and sounds come from the round engine's host
// (engine/round_links.h). The keyboard's focus on a card (the hand's row, platform/focus.h) lifts
// and lowers it the same way, and Enter or Space on it takes the double tap's path.
#pragma once

#include <memory>
#include <vector>

#include "engine/card.h"
#include "engine/round_links.h"
#include "platform/core/focus.h"
#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"

class DistributUI;

class CardCell final : public platform::Component, public platform::PointerHandler, public platform::FocusListener {
public:
    // A view of the cards of `round`, the round engine whose rules and host it asks (it holds it
    // weakly: a view outliving the engine at shut-down asks nothing).
    explicit CardCell(DistributUI& round);

    platform::AudioSource* _sound = nullptr;
    std::vector<std::shared_ptr<platform::AudioClip>> _clips;
    float cardUpFactor = 10;
    platform::Object* _recttransform = nullptr;
    std::shared_ptr<platform::Sprite> deckCard;  // the card back
    platform::ImageView* card_Img = nullptr;
    platform::Button* card_Btn = nullptr;
    CARD* _card = nullptr;
    bool isAbleToclick = true;
    float cardinitY = 0;
    bool isCardUp = false;
    double lastTimeClick = 0;

    void OncardTap(const std::string& nm);
    void CardUp();
    void CardDown();
    void updateCardPosition(float value);
    void onCompleteCardAnim();
    void ThrowCard();

    // Shows a card: the view's object takes the card's name, so that scripts can address it
    // (Table/UserHand/L_6).
    void setCard(CARD* card);

    // A view taken from the pool, before it is put back on the screen: as MakeCardView made it.
    void madeAgain();

    // Face or back picture.
    void showFace();
    void showBack();
    // The plain `Normal` tint of a card that is no longer in the user's hand (table, discard).
    void showNormalTint();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    unsigned handledEvents() const override {
        return platform::kPointerEnter | platform::kPointerExit | platform::kPointerClick |
               platform::kAllDrag;
    }
    void onPointerEnter(const platform::PointerEvent&) override;
    void onPointerExit(const platform::PointerEvent&) override;
    void onPointerClick(const platform::PointerEvent& e) override;
    void onBeginDrag(const platform::PointerEvent& e) override;
    void onDrag(const platform::PointerEvent& e) override;
    void onEndDrag(const platform::PointerEvent&) override;
    // The keyboard: focus as the pointer passing on and off, Enter as the double tap.
    void onKeyFocus(bool focused) override;
    bool onKeySubmit() override;
    bool acceptsKeyFocus() const override { return isAbleToclick; }
    std::string_view typeName() const override { return "CardCell"; }

    // The card is being held with the pointer.
    bool dragged() const { return dragged_; }
    // The shake of a card that may not be thrown: 0.35 s about the screen axis.
    void Refuse();

    // How much larger a held card is than in the hand.
    static constexpr float kHeldScale = 1.08f;

private:
    // The round engine and what it was linked to; null once they are gone.
    DistributUI* round() const { return round_.get(); }
    RoundHost* roundHost() const;
    RoundTable* roundTable() const;
    bool userTurn() const;
    bool dealing() const;  // the engine is dealing: no card lifts or goes
    platform::Ref<DistributUI> round_;
    // The click's and the drag's test: the card may be thrown now.
    bool mayThrow() const;
    // A pop-up is over the table (it stands still under it): nothing of the hand acts.
    bool tableHeld() const;
    void broadcastTap();
    int tapToken_ = 0;
    LinkRef<RoundHost> tapHost_;    // whose card taps it hears
    bool liftedByPointer_ = false;  // up because the pointer came onto it, not through a tap
    // The drag: where the card lay and in which place among its siblings, and where the pointer
    // holds it (the card's position less the pointer's, canvas units).
    bool dragged_ = false;
    platform::Vec3 restPosition_{};
    int restSibling_ = 0;
    platform::Vec2 grip_{};
    void endDrag();
    double refusedClickAt_ = -1;  // the last click on a card that may not be thrown
    bool shaking_ = false;
    CARD blank_;  // the blank card a new view shows until it is dealt
};

// Whether the views are the last children of `parent`, in this order. Putting each last in turn
// would then leave the children as they are, and a hand laid out again mostly stands so.
bool viewsLastInOrder(const platform::Object& parent, const std::vector<CardCell*>& views);

// Builds a card view (the card template) of `round` under `parent`: 110x160, face down.
CardCell& MakeCardView(platform::Object& parent, DistributUI& round);
