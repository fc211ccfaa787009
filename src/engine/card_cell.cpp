// Card view input: taps lift and lower, a double tap or a drag throws.
#include "engine/card_cell.h"

#include <algorithm>
#include <cmath>

#include "engine/distribut_ui.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/prefs_store.h"
#include "platform/core/random.h"
#include "platform/core/tween.h"
#include "platform/media/pause_under_popups.h"
#include "platform/media/resources.h"

using namespace platform;

CardCell::CardCell(DistributUI& round) : round_(&round) {}

void CardCell::awake() {
    _recttransform = gameObject();
    if (!card_Img) card_Img = object().getComponent<ImageView>();
    if (!card_Btn) card_Btn = object().getComponent<Button>();
    blank_ = CARD();
    _card = &blank_;
}

RoundHost* CardCell::roundHost() const {
    return round() ? round()->host() : nullptr;
}

RoundTable* CardCell::roundTable() const {
    return round() ? round()->table() : nullptr;
}

bool CardCell::userTurn() const {
    RoundTable* t = roundTable();
    return t && t->myTurn();
}

bool CardCell::dealing() const {
    return round() && round()->isDistribution;
}

void CardCell::onEnable() {
    // The cell keeps the host it subscribed with, to unsubscribe from the same event.
    tapHost_ = round() ? round()->hostLink() : LinkRef<RoundHost>();
    if (RoundHost* h = tapHost_.get())
        tapToken_ = h->cardTaps().subscribe([this](const std::string& nm) { OncardTap(nm); });
}

void CardCell::onDisable() {
    if (RoundHost* h = tapHost_.get(); h && tapToken_) h->cardTaps().unsubscribe(tapToken_);
    tapToken_ = 0;
    tapHost_ = {};
    if (dragged_) endDrag();
}

void CardCell::setCard(CARD* card) {
    _card = card ? card : &blank_;
    object().setName(_card->card_name.empty() ? "Card" : _card->card_name);
}

void CardCell::madeAgain() {
    Object& o = object();
    o.setName("Card");
    o.setLocalPosition({0, 0, 0});
    o.setLocalEulerAngles({0, 0, 0});
    o.setLocalScale(1);
    if (card_Img) {
        card_Img->sprite = deckCard;
        card_Img->color = Color::white();
    }
    if (card_Btn) card_Btn->interactable = true;
    setEnabled(true);  // the trump's view lies disabled under the talon
    cardUpFactor = 10;
    isAbleToclick = true;
    cardinitY = 0;
    isCardUp = false;
    lastTimeClick = 0;
    liftedByPointer_ = false;
    dragged_ = false;
    refusedClickAt_ = -1;
    shaking_ = false;
}

void CardCell::showFace() {
    if (card_Img && _card && _card->card_sprite) card_Img->sprite = _card->card_sprite;
}

void CardCell::showBack() {
    if (card_Img) card_Img->sprite = deckCard;
}

void CardCell::showNormalTint() {
    if (RoundHost* h = roundHost(); card_Img && h) card_Img->color = h->cardTint(CardTint::Normal);
}

void CardCell::broadcastTap() {
    if (RoundHost* h = roundHost(); h && _card) h->cardTaps().invoke(_card->card_name);
}

namespace {
// Every card view hears every tap: names of one length mostly differ in their last character
// (the rank), which settles it without comparing the rest.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && (a.empty() || a.back() == b.back()) && a == b;
}
}  // namespace

void CardCell::OncardTap(const std::string& nm) {
    if (!_card) return;
    liftedByPointer_ = false;
    if (sameName(nm, _card->card_name)) {
        if (isCardUp)
            CardDown();
        else
            CardUp();
        isCardUp = !isCardUp;
    } else if (isCardUp) {
        isCardUp = false;
        CardDown();
    }
}

void CardCell::CardUp() {
    if (RoundHost* h = roundHost(); card_Img && h)
        card_Img->color = h->cardTint(CardTint::Selected);
    tweenValue(object(), cardinitY, cardinitY + cardUpFactor, 0.1)
        .setEase(Ease::OutExpo)
        .onUpdate([this](float v) { updateCardPosition(v); })
        .onComplete([this] { onCompleteCardAnim(); });
}

void CardCell::CardDown() {
    tweenValue(object(), cardinitY + cardUpFactor, cardinitY, 0.1)
        .setEase(Ease::InExpo)
        .onUpdate([this](float v) { updateCardPosition(v); })
        .onComplete([this] { onCompleteCardAnim(); });
}

void CardCell::updateCardPosition(float value) {
    Vec3 p = object().localPosition();
    object().setLocalPosition({p.x, value, 0});
}

void CardCell::onCompleteCardAnim() {
    if (isCardUp || !card_Img) return;
    RoundHost* h = roundHost();
    if (!h) return;
    bool playable = card_Btn && card_Btn->interactable;
    bool trump = roundTable() && _card && _card->card_type == round()->trump();
    card_Img->color = h->cardTint(!playable ? CardTint::NormalDisable
                                  : trump   ? CardTint::Trump
                                            : CardTint::Normal);
}

namespace {
// The card being held: no other card lifts under a pointer that carries one.
Ref<CardCell> gHeld;
}  // namespace

void CardCell::onPointerEnter(const PointerEvent&) {
    if (!isAbleToclick || gHeld) return;
    if (dealing()) return;
    broadcastTap();
    liftedByPointer_ = isCardUp;
}

void CardCell::onPointerExit(const PointerEvent&) {
    // A lift that only followed the pointer ends with it, so a pointer or a drag sweeping across
    // the hand leaves no card up and cyan behind; a card a tap chose stays up.
    if (!liftedByPointer_) return;
    liftedByPointer_ = false;
    if (!isCardUp || !isAbleToclick) return;
    isCardUp = false;
    CardDown();
}

bool CardCell::tableHeld() const {
    if (!gameObject()) return false;
    if (const auto* hold = object().getComponentInParent<PauseUnderPopups>())
        return hold->covered();
    const Engine* e = object().engine();
    return e && e->timelines().paused(object().timeline());
}

bool CardCell::mayThrow() const {
    return isAbleToclick && card_Btn && card_Btn->interactable && userTurn() && !tableHeld() &&
           round() && round()->userMayThrow(_card);
}

void CardCell::onPointerClick(const PointerEvent& e) {
    if (!mayThrow()) {
        // Ignored as far as the taps go (the double tap's time stays); a second click within
        // the double tap's interval says why nothing happens.
        if (!isAbleToclick || dealing()) return;
        if (refusedClickAt_ >= 0 && std::fabs(e.clickTime - refusedClickAt_) < 0.4 - kTimeEpsilon) {
            Refuse();
            refusedClickAt_ = -1;
        } else {
            refusedClickAt_ = e.clickTime;
        }
        return;
    }
    // Click times are frame times; the margin keeps 0.4 s apart from reading as 0.39999.
    if (std::fabs(e.clickTime - lastTimeClick) < 0.4 - kTimeEpsilon) {
        ThrowCard();
    } else {
        broadcastTap();
        if (RoundHost* h = roundHost()) {
            int showCount = prefs().getInt("showCount", 0);
            int r = rng().range(0, 10);
            if (r <= 3 && showCount <= 4 && h->singleTapCount() > 3) {
                prefs().setInt("showCount", showCount + 1);
                h->ShowToastMsg(tr("Double tap or Swipe to throw card."), 2);
                prefs().save();
            }
            h->singleTapCount() += 1;
        }
    }
    lastTimeClick = e.clickTime;
}

void CardCell::onBeginDrag(const PointerEvent& e) {
    // Only a card of the hand, while nothing is dealt, lifts off and follows the pointer.
    if (!isAbleToclick || !gameObject()->parent() || gHeld || dealing()) return;
    Object& o = object();
    cancelTweens(o);
    shaking_ = false;
    dragged_ = true;
    gHeld = this;
    restPosition_ = o.localPosition();
    restSibling_ = o.siblingIndex();
    const Vec3 at = o.position();
    const Vec2 press = screenToCanvas(e.pressPosition);
    grip_ = {at.x - press.x, at.y - press.y};
    // Down from a tap's or the pointer's lift: the hand's rest is where it goes back to.
    if (isCardUp) restPosition_.y = cardinitY;
    isCardUp = false;
    liftedByPointer_ = false;
    o.setLocalEulerAngles({0, 0, 0});
    o.setLocalScale(kHeldScale);
    o.setAsLastSibling();
    onDrag(e);
}

void CardCell::onDrag(const PointerEvent& e) {
    if (!dragged_) return;
    Object& o = object();
    // A layout of the hand begun meanwhile (cards taken in) must not pull the card away.
    if (isTweening(o)) cancelTweens(o);
    if (Object* p = o.parent(); p && p->child(p->childCount() - 1) != &o) o.setAsLastSibling();
    const Vec2 at = screenToCanvas(e.position);
    o.setPosition({at.x + grip_.x, at.y + grip_.y, o.position().z});
}

void CardCell::onEndDrag(const PointerEvent&) {
    if (!dragged_) {
        if (mayThrow()) ThrowCard();
        return;
    }
    // A card let go under a pop-up that came up while it was held (the leave alert raised with
    // the back key) goes back to its place as the table goes on: the pop-up has the game's
    // attention, and nothing is played behind it.
    if (tableHeld()) {
        endDrag();
        return;
    }
    // The rule is the same as for any drag: released anywhere, a card that may be thrown goes,
    // from where it was let go; any other goes back and says so.
    if (mayThrow()) {
        dragged_ = false;
        if (gHeld.get() == this) gHeld.reset();
        ThrowCard();
        return;
    }
    endDrag();
    Refuse();
}

void CardCell::endDrag() {
    dragged_ = false;
    if (gHeld.get() == this) gHeld.reset();
    Object& o = object();
    if (Object* p = o.parent(); p && !o.destroyed())
        o.setSiblingIndex(std::min(restSibling_, int(p->childCount()) - 1));
    tweenScale(o, {1, 1, 1}, 0.15).setEase(Ease::OutQuad);
    // Back to its place, which the hand's layout knows best (it may have changed meanwhile).
    DistributUI* d = round();
    if (d && std::find(d->UserCards.begin(), d->UserCards.end(), this) != d->UserCards.end())
        d->RearrangeUserCards(false);
    else
        tweenMoveLocal(o, restPosition_, 0.25).setEase(Ease::OutQuad);
    onCompleteCardAnim();
}

void CardCell::Refuse() {
    // A few swings about the screen axis, dying away: a value tween, so that it drives no
    // property another tween of the card may be driving (the way back into the hand).
    if (shaking_) return;
    shaking_ = true;
    const float base = object().localEulerAngles().z;
    tweenValue(object(), 0, 1, 0.35)
        .onUpdate([this, base](float t) {
            Vec3 e = object().localEulerAngles();
            e.z = base + 7.f * std::sin(t * 6.f * 3.14159265f) * (1.f - t);
            object().setLocalEulerAngles(e);
        })
        .onComplete([this, base] {
            Vec3 e = object().localEulerAngles();
            e.z = base;
            object().setLocalEulerAngles(e);
            shaking_ = false;
        });
}

void CardCell::onKeyFocus(bool focused) {
    if (focused)
        onPointerEnter(PointerEvent{});
    else
        onPointerExit(PointerEvent{});
}

bool CardCell::onKeySubmit() {
    // The second tap of a double tap, with its test; a card that may not be thrown stays, and
    // shakes.
    if (mayThrow())
        ThrowCard();
    else if (isAbleToclick && !dealing())
        Refuse();
    return true;
}

void CardCell::ThrowCard() {
    // Only a card the rules let the user throw now leaves the hand; anything else (a second tap
    // after the turn ended, a key on a stale card) changes nothing.
    if (!round() || !round()->userMayThrow(_card)) return;
    cancelTweens(object());
    isAbleToclick = false;
    if (RoundHost* h = roundHost()) h->singleTapCount() = 0;
    if (RoundTable* t = roundTable()) t->setMyTurn(false);
    isCardUp = false;
    onCompleteCardAnim();
    if (DistributUI* d = round()) d->UserThrowCard(this);
}

bool viewsLastInOrder(const Object& parent, const std::vector<CardCell*>& views) {
    const auto& kids = parent.children();
    if (views.size() > kids.size()) return false;
    const size_t first = kids.size() - views.size();
    for (size_t i = 0; i < views.size(); ++i)
        if (kids[first + i].get() != views[i]->gameObject()) return false;
    return true;
}

CardCell& MakeCardView(Object& parent, DistributUI& round) {
    Object& o = parent.createChild("Card");
    o.setSize(110, 160);
    RoundHost* host = round.host();
    auto back = host ? host->cardBackSprite() : resources().sprite("UI/card_back");
    auto& img = o.addComponent<ImageView>(back);
    auto& btn = o.addComponent<Button>("card");
    // The card's own tints show whether it may be played; the button adds no look of its own.
    btn.disabledAlpha = 1;
    btn.pressedTint = Color::white();
    auto& snd = o.addComponent<AudioSource>();
    auto& cell = o.addComponent<CardCell>(round);
    cell.card_Img = &img;
    cell.card_Btn = &btn;
    cell._sound = &snd;
    cell.deckCard = back;
    std::shared_ptr<AudioClip> cardClip = host ? host->cardSound() : nullptr;
    cell._clips = {cardClip, cardClip};
    snd.clip = cardClip;
    snd.volume = 0.6f;
    return cell;
}
