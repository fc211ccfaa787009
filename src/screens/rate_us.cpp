// The rate-us prompt: controller, template and the lobby's moment to ask.
#include "screens/rate_us.h"
#include "screens/popup_frame.h"

#include <algorithm>

#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "state/date_text.h"
#include "state/gs.h"

using namespace platform;

// Shows a modal prompt, remembers when the user has gone to rate, and decides when the lobby may
// raise it. MakeRateUs builds the tree and fills the component's pointers, which start() then
// needs for the opening motion; the buttons call back through OnStarClick and OnrateUsClick.
// Closing runs from onCloseScreen through closePopup to CloseScreen, which destroys the object.
// MaybeAskFromLobby reaches the template through GS, which also holds the game count and the asked
// flag between lobby visits.
RateUs* RateUs::Inst = nullptr;

RateUs::RateUs() = default;
RateUs::~RateUs() = default;

void RateUs::start() {
    openPopup(object(), motion(), [this] { onAnimCompleted(); });
}

void RateUs::onAnimCompleted() {
    // Closing may begin before the opening motion has ended; the button then stays as it is
    // instead of popping in on a leaving panel.
    if (!closing_) popCloseButton(closeBtn);
}

void RateUs::OnStarClick(int _star) {
    // Only shown: the choice is neither stored nor changes what "submit" does.
    for (int i = 0; i < 5; ++i)
        if (star[size_t(i)]) star[size_t(i)]->sprite = Stars[i <= _star ? 0 : 1];
    // _star counts from 0 and chosen_ from 1: a tap on index 2 fills stars 0 to 2 and stores 3.
    chosen_ = std::clamp(_star + 1, 0, 5);
}

void RateUs::OnrateUsClick(const std::string& str) {
    if (str == "submit") {
        PrefsStore& p = prefs();
        p.setInt("rate", 1);
        p.setString("rateDate", FormatLocalDateTime(localDateTimeNow()));
        // Saved before the store page opens, so the "rate" key that stops MaybeAskFromLobby is
        // already written when the user leaves the game.
        p.save();
        if (GS::Inst) openUrl(GS::Inst->getShareRateUrl());
    } else if (str == "close") {
        onCloseScreen();
    }
}

void RateUs::onCloseScreen() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // A second click still plays the sound but starts no second closing motion, so CloseScreen is
    // not queued twice.
    if (closing_) return;
    closing_ = true;
    closePopup(object(), motion(), [this] { CloseScreen(); });
}

PopupMotion RateUs::motion() {
    return {popup, closeBtn, [this](float v) { ValueUpdateAlpha(v); }};
}

void RateUs::CloseScreen() { destroy(gameObject()); }

bool RateUs::MaybeAskFromLobby(Object& lobbyRoot, const std::string& arrival) {
    // Games finished when the lobby was last shown; the first showing of a run only records it.
    GS* gs = GS::Inst;
    if (!gs) return false;
    int played = gs->myProfile().statistics.soloGamePlay;
    // A negative count means no lobby showing has been recorded yet. With 2 recorded and 3 played
    // this is true; with -1 recorded and 5 played it is false, and 5 becomes the new mark.
    bool finishedOne = gs->gamesAtLastLobby() >= 0 && played > gs->gamesAtLastLobby();
    // Moved on before the checks below, so a finished game gives one chance to ask: if an advert
    // came with this arrival, the next chance needs another finished game.
    gs->setGamesAtLastLobby(played);
    if (gs->rateUsAsked() || !finishedOne || played < kGamesBeforeAsking) return false;
    if (prefs().hasKey("rate")) return false;
    // Not on top of what the lobby's arrival already brought (an advert, an offer).
    if (arrival != "none") return false;
    if (!gs->rateUsPrefeb()) return false;
    gs->setRateUsAsked();
    gs->rateUsPrefeb()(lobbyRoot);
    logInfo("rate-us: asking after {} finished games", played);
    return true;
}

// ---------------- template ----------------

RateUs& MakeRateUs(Object& parent) {
    const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
    Object& o = parent.createChild("RateUs");
    auto& fade = addModalBackdrop(o);
    auto& ui = o.addComponent<RateUs>();
    ui.rateUI = &fade;
    ui.Stars = {resources().sprite("UI/star_full"), resources().sprite("UI/star_empty")};
    Ref<RateUs> ref(&ui);

    Object& panel = addPopupPanel(o, "Popup", {640, 400});
    panel.setLocalScale(0.6f);
    ui.popup = &panel;
    addTitleBar(panel, N_("Enjoying Mirel?"), {.height = 72, .textSize = 34, .textWidth = 520});
    addText(panel, "Msg", N_("Tap the stars and tell others what you think of the game."),
            {.size = 22, .color = kCharcoal, .wrapWidth = 540, .align = kAlignCentre}, {0, 70},
            {560, 70});
    Object& row = panel.createChild("Stars");
    row.setSize(460, 90);
    row.setLocalPosition(0, -20);
    for (int i = 0; i < 5; ++i) {
        // Centres run from -176 to 176 in steps of 88, which leaves 12 between buttons 76 wide.
        // Each starts with the empty sprite, so Stars must be filled before this loop.
        auto& b = addButton(row, "Star" + std::to_string(i), "star" + std::to_string(i + 1), ui.Stars[1],
                            {(float(i) - 2) * 88.f, 0}, {76, 76});
        ui.star[size_t(i)] = b.object().getComponent<ImageView>();
        b.onClick.push_back([ref, i] {
            if (ref) ref->OnStarClick(i);
        });
    }
    auto& submit = addButton(panel, "SubmitButton", "submit",
                             resources().sprite("UI/button_primary"), {0, -135}, {240, 64},
                             N_("Rate Now"), {.size = 26, .bold = true, .color = kCharcoal}, 24);
    submit.onClick.push_back([ref] {
        if (ref) ref->OnrateUsClick("submit");
    });
    auto& close = addButton(panel, "CloseButton", "close", resources().sprite("UI/icon_close"), {290, 170}, {60, 60});
    close.object().setLocalScale(0.4f);
    close.onClick.push_back([ref] {
        if (ref) ref->OnrateUsClick("close");
    });
    ui.closeBtn = &close.object();
    return ui;
}
