// Card view input: taps lift and lower, a double tap or a drag throws.
#include "engine/card_cell.h"

#include <cmath>

#include "engine/distribut_ui.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/prefs_store.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "state/gs.h"
#include "table/play_ui.h"

using namespace platform;

void CardCell::awake() {
    _recttransform = gameObject();
    if (!card_Img) card_Img = object().getComponent<ImageView>();
    if (!card_Btn) card_Btn = object().getComponent<Button>();
    blank_ = CARD();
    _card = &blank_;
}

void CardCell::onEnable() {
    if (GS::Inst) tapToken_ = GS::Inst->OnCardTap.subscribe([this](const std::string& nm) { OncardTap(nm); });
}

void CardCell::onDisable() {
    if (GS::Inst && tapToken_) GS::Inst->OnCardTap.unsubscribe(tapToken_);
    tapToken_ = 0;
}

void CardCell::setCard(CARD* card) {
    _card = card ? card : &blank_;
    object().setName(_card->card_name.empty() ? "Card" : _card->card_name);
}

void CardCell::showFace() {
    if (card_Img && _card && _card->card_sprite) card_Img->sprite = _card->card_sprite;
}

void CardCell::showBack() {
    if (card_Img) card_Img->sprite = deckCard;
}

void CardCell::showNormalTint() {
    if (card_Img && GS::Inst) card_Img->color = GS::Inst->tint(GS::Inst->card_colors.Normal);
}

void CardCell::broadcastTap() {
    if (GS::Inst && _card) GS::Inst->OnCardTap.invoke(_card->card_name);
}

void CardCell::OncardTap(const std::string& nm) {
    if (!_card) return;
    liftedByPointer_ = false;
    if (nm == _card->card_name) {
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
    if (card_Img && GS::Inst) card_Img->color = GS::Inst->tint(GS::Inst->card_colors.Selected);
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
    if (isCardUp || !card_Img || !GS::Inst) return;
    const CardColor& cc = GS::Inst->card_colors;
    bool playable = card_Btn && card_Btn->interactable;
    bool trump = PlayUI::Inst && _card && _card->card_type == PlayUI::Inst->hukamColor;
    card_Img->color = GS::Inst->tint(!playable ? cc.NormalDisable : trump ? cc.Trump : cc.Normal);
}

void CardCell::onPointerEnter(const PointerEvent&) {
    if (!isAbleToclick) return;
    if (DistributUI::Inst && DistributUI::Inst->isDistribution) return;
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

bool CardCell::mayThrow() const {
    return isAbleToclick && card_Btn && card_Btn->interactable && PlayUI::Inst && PlayUI::Inst->isMyTurn;
}

void CardCell::onPointerClick(const PointerEvent& e) {
    if (!mayThrow()) return;
    // Click times are frame times; the margin keeps 0.4 s apart from reading as 0.39999.
    if (std::fabs(e.clickTime - lastTimeClick) < 0.4 - kTimeEpsilon) {
        ThrowCard();
    } else {
        broadcastTap();
        if (GS::Inst) {
            int showCount = prefs().getInt("showCount", 0);
            int r = rng().range(0, 10);
            if (r <= 3 && showCount <= 4 && GS::Inst->_Count > 3) {
                prefs().setInt("showCount", showCount + 1);
                GS::Inst->ShowToastMsg("Double tap or Swipe to throw card.", 2);
                prefs().save();
            }
            GS::Inst->_Count += 1;
        }
    }
    lastTimeClick = e.clickTime;
}

void CardCell::onEndDrag(const PointerEvent&) {
    if (mayThrow()) ThrowCard();
}

void CardCell::onKeyFocus(bool focused) {
    if (focused)
        onPointerEnter(PointerEvent{});
    else
        onPointerExit(PointerEvent{});
}

bool CardCell::onKeySubmit() {
    // The second tap of a double tap, with its test; a card that may not be thrown stays.
    if (mayThrow()) ThrowCard();
    return true;
}

void CardCell::ThrowCard() {
    cancelTweens(object());
    isAbleToclick = false;
    if (GS::Inst) GS::Inst->_Count = 0;
    if (PlayUI::Inst) PlayUI::Inst->isMyTurn = false;
    isCardUp = false;
    onCompleteCardAnim();
    if (DistributUI::Inst) DistributUI::Inst->UserThrowCard(this);
}

CardCell& MakeCardView(Object& parent) {
    Object& o = parent.createChild("Card");
    o.setSize(110, 160);
    auto back = GS::Inst ? GS::Inst->cardBack : resources().sprite("UI/card_back");
    auto& img = o.addComponent<ImageView>(back);
    auto& btn = o.addComponent<Button>("card");
    // The card's own tints show whether it may be played; the button adds no look of its own.
    btn.disabledAlpha = 1;
    btn.pressedTint = Color::white();
    auto& snd = o.addComponent<AudioSource>();
    auto& cell = o.addComponent<CardCell>();
    cell.card_Img = &img;
    cell.card_Btn = &btn;
    cell._sound = &snd;
    cell.deckCard = back;
    std::shared_ptr<AudioClip> cardClip = GS::Inst ? GS::Inst->cardClip : nullptr;
    cell._clips = {cardClip, cardClip};
    snd.clip = cardClip;
    snd.volume = 0.6f;
    return cell;
}
