// The free-keys pop-up: controller and construction.
#include "lobby/earn_free_chips.h"
#include "screens/popup_frame.h"

#include "lobby/dashboard_ui.h"
#include "lobby/lobby_rewards.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/resources.h"
#include "state/gs.h"

using namespace platform;

// Runs the free-keys pop-up from its opening motion to its destruction. A watched video is paid
// here, while a share is handed to the lobby, which pays for it and destroys the pop-up. closing_
// marks that the closing motion has begun and closed_ that the pop-up is finished, so repeated
// presses and late callbacks do not close or pay twice. BuildEarnFreeChips makes the widgets and
// ties the buttons to OnFreeChipsBtnClick by word.
EarnFreeChips* EarnFreeChips::Inst = nullptr;

EarnFreeChips::~EarnFreeChips() = default;

void EarnFreeChips::start() {
    openPopup(object(), motion(), [this] { onAnimCompleted(); });
}

void EarnFreeChips::onAnimCompleted() {
    // The opening motion can end after closing has begun; popping the button then would work
    // against its shrinking.
    if (!closing_) popCloseButton(closeBtn);
}

// The ads service keeps this callback and may call it after the pop-up is gone, so it holds a weak
// reference and then does nothing.
OnRewardedVideoCOMPLETE EarnFreeChips::rewardReceiver() {
    Ref<EarnFreeChips> self(this);
    return [self] {
        if (self) self->rewardVideoCompleteCallback();
    };
}

void EarnFreeChips::OnFreeChipsBtnClick(const std::string& str) {
    GS* gs = GS::Inst;
    if (gs) gs->PlaySFX(0);
    if (!gs || closed_) return;
    if (str == "free") {
        // Tested before the advert, so an offline player is told about the connection and not that
        // videos are being prepared.
        if (!gs->internetAvail()) {
            gs->ShowToastMsg(tr("Please check your internet connection!"), 2);
            return;
        }
        AdsManager* ads = AdsManager::Inst;
        if (!ads || !ads->isRewardAdAvailable()) {
            gs->ShowToastMsg(
                tr("We are preparing reward based video ads for you, Please try again later."), 2);
            return;
        }
        // Set before the advert is shown, so that its completion finds the receiver in place.
        ads->onRewardCompletCallback = rewardReceiver();
        ads->showRewardAd();
    } else if (str == "share") {
        if (!ShareSheet::Inst) return;
        // No separator between the parts here (the lobby's own share uses a tab).
        Ref<DashboardUI> lobby(DashboardUI::Inst);
        // The outcome goes to the lobby and not to this object, because handling it destroys the
        // pop-up.
        ShareSheet::Inst->share(gs->GameIconPath(), std::string("Mirel") + appVersion(),
                                gs->_shareTxt() + gs->getShareRateUrl(),
                                [lobby](ShareResult result, const std::string& target) {
                                    if (lobby) lobby->nativeShareCallBack(result, target);
                                });
    } else if (str == "close") {
        onCloseScreen();
    }
}

void EarnFreeChips::rewardVideoCompleteCallback() {
    if (closed_) return;  // one reward per overlay, even if the service reports twice
    GS* gs = GS::Inst;
    if (!gs) return;
    // Must be set before CloseFreeChips runs, which reads it to spare the player a closing advert
    // after a video.
    isadWatched = true;
    int32_t amount = _values[size_t(lobby::position(draws_, int(_values.size())))];
    gs->profile().addKeys(amount, "rewarded video");
    lobby::lobbyEvents().push_back({"reward", "EarnFreeChips", amount, -1, ""});
    logInfo("free keys: video reward {}", amount);
    // The keys are paid by now, with or without a lobby. The header is refreshed before the alert,
    // so it shows the new count behind it.
    if (DashboardUI::Inst) {
        DashboardUI::Inst->SetuserDetail();
        DashboardUI::Inst->ChipsAddAnimation(amount);
    }
    CloseFreeChips();
}

Json EarnFreeChips::stateJson() const {
    return {{"isadWatched", isadWatched}, {"closing", closing_}};
}

void EarnFreeChips::onCloseScreen() {
    if (closing_ || closed_) return;
    // Blocks a second press while the motion plays. closed_ follows when the motion ends.
    closing_ = true;
    closePopup(object(), motion(), [this] { CloseFreeChips(); });
}

// The close button shrinks evenly here, not with the settings' overshoot.
PopupMotion EarnFreeChips::motion() {
    // Opening and closing share this description, so both move the same panel, button and fade.
    return {popup, closeBtn, [this](float v) { ValueUpdateAlpha(v); }, Ease::Linear};
}

void EarnFreeChips::CloseFreeChips() {
    // A reward can arrive during the closing motion and close the pop-up first; the motion's own
    // end then stops here.
    if (closed_) return;
    closed_ = true;
    if (!isadWatched) lobby::RollClosingAdvert(draws_, "EarnFreeChips");
    destroy(gameObject());
}

// ---------------- construction ----------------

namespace {

const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);

// One of the two offers: an icon, a heading, the amount line and its button.
Button& addOffer(Object& panel, const std::string& name, float x, const std::string& icon,
                 Msg heading, std::function<std::string()> amounts, const std::string& word,
                 Msg caption) {
    Object& card = panel.createChild(name);
    card.setSize(330, 290);
    card.setLocalPosition(x, -38);
    card.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.18f})
        .sliceBorder = 20;
    addImage(card, "Halo", resources().sprite("UI/glow_ring"), {0, 78}, {128, 128},
             Color{1, 1, 1, 0.7f})
        .raycastTarget = false;
    // The white icon on a dark disc inside the ring: on the pale card alone it would not read.
    addImage(card, "Disc", resources().sprite("UI/badge"), {0, 78}, {108, 108}).raycastTarget =
        false;
    addImage(card, "Icon", resources().sprite(icon), {0, 78}, {64, 64}).raycastTarget = false;
    addText(card, "Heading", heading,
            {.size = 24, .bold = true, .color = kCharcoal, .align = kAlignCentre}, {0, -5},
            {310, 34})
        .shrinkToFit = true;
    Object& row = card.createChild("Amount");
    row.setSize(310, 30);
    row.setLocalPosition(0, -42);
    addImage(row, "Key", resources().sprite("UI/icon_key"), {-92, 0}, {26, 26}).raycastTarget =
        false;
    // The amount comes as a function, not a finished string, so the line can be written again when
    // the language changes.
    addText(
        row, "Text", std::string(),
        {.size = 20, .bold = true, .color = Color::rgba8(0x6e, 0x4c, 0x0b), .align = kAlignCentre},
        {14, 0}, {200, 30})
        .say(std::move(amounts))
        .shrinkToFit = true;
    // Returned so that the caller can attach the click. Any word other than "free" names the
    // button "ShareButton".
    return addButton(card, word == "free" ? "FreeButton" : "ShareButton", word,
                     resources().sprite("UI/button_primary"), {0, -102}, {230, 62}, caption,
                     {.size = 24, .bold = true, .color = kCharcoal}, 24);
}

}  // namespace

Object& BuildEarnFreeChips(Object& parent, Draws& draws) {
    Object& o = parent.createChild("EarnFreeChips");
    auto& fade = addModalBackdrop(o);
    auto& ui = o.addComponent<EarnFreeChips>(draws);
    ui.freeCoinsUI = &fade;

    Object& panel = addPopupPanel(o, "Popup", {780, 440});
    // Starts at nothing for the opening motion to enlarge. motion() reads popup and closeBtn, so
    // both must be set before start runs.
    panel.setLocalScale(0);
    ui.popup = &panel;
    addTitleBar(panel, N_("Free Keys"));
    addText(panel, "Intro", N_("Out of keys? Earn more without paying a thing."),
            {.size = 20, .color = kCharcoal, .align = kAlignCentre}, {0, 132}, {700, 30})
        .shrinkToFit = true;

    Ref<EarnFreeChips> ref(&ui);
    auto hook = [ref](const std::string& word) {
        return [ref, word] {
            if (ref) ref->OnFreeChipsBtnClick(word);
        };
    };
    // The ranges of the reward tables, a count's plural form by its upper end.
    auto range = [](int64_t low, int64_t high) {
        // Captured by value, since the text function outlives this call.
        return [low, high] {
            return fill(trn("{low} to {high} key", "{low} to {high} keys", high),
                        {{"low", formatInteger(low)}, {"high", formatInteger(high)}});
        };
    };
    // The 1 to 9 is separate from the _values table that pays the reward, so a change to either
    // must be made in both.
    addOffer(panel, "VideoOffer", -180, "UI/icon_freekeys", N_("Watch a video"), range(1, 9),
             "free", N_("Watch"))
        .onClick.push_back(hook("free"));
    // 50 and 400 are the lowest and highest entries of DashboardUI::shareBonus.
    addOffer(panel, "ShareOffer", 180, "UI/icon_share", N_("Share the game"), range(50, 400),
             "share", NC_("verb", "Share"))
        .onClick.push_back(hook("share"));

    auto& close = addButton(panel, "CloseButton", "close", resources().sprite("UI/icon_close"),
                            {362, 192}, {60, 60});
    close.onClick.push_back(hook("close"));
    // Hidden at zero size until onAnimCompleted pops it in.
    close.object().setLocalScale(0);
    ui.closeBtn = &close.object();
    return o;
}
