// The result overlay: rows per seat, settlement, advert roll, Continue and Exit.
#include "table/win_ui.h"

#include <algorithm>
#include <random>

#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/physics2d.h"
#include "platform/core/random.h"
#include "platform/core/tween.h"
#include "platform/desktop/ad_views.h"
#include "platform/media/resources.h"
#include "services/ads_manager.h"
#include "state/gs.h"
#include "state/preloader.h"
#include "table/destroy_pan_split.h"
#include "table/rotate.h"

using namespace platform;

// Shows the outcome of a finished game on an overlay that is built once per table and filled anew
// for each game. BuildResultOverlay makes the root with its fade, and BuildResultContent fills the
// row vectors of SoloWinCell, where index i means the same row in each of them. Per game,
// OpenWinUI fits the panel to the seat count, starts the fade, has AddSoloWinCell write the rows
// and settle the user's keys and counts, and then rolls for an advert. When seat 0 came first,
// AddSoloWinCell calls back into EnableSpark through WinUI::Inst.
void BuildResultContent(Object& o, WinUI& win, DistributUI& round);

WinUI* WinUI::Inst = nullptr;

// inst_ is declared last, so it is destroyed first, while the other members still exist.
WinUI::~WinUI() = default;

void WinUI::awake() {
    inst_.claim();
    rectTrans = gameObject();
}

// Clears two fields only; alpha, scale, row count and row texts are set afresh by the next
// OpenWinUI.
void WinUI::resetForReuse() {
    isOpen = false;
    advertChoice.clear();
}

// Does nothing until BuildResultOverlay has set _UI.
void WinUI::changeAlpha(float val) {
    if (_UI) _UI->alpha = val;
}

void WinUI::EnableSpark() {
    for (ParticleBurst* p : winParticles) p->emit();
    // Falling sparks from each burst. Their draws come from a generator of their own, so that a
    // decoration never moves the game's shared random sequence.
    Engine* e = object().engine();
    // The bursts above go off in any case; the falling sparks are left out without the catcher,
    // which is there to end their fall.
    if (!sparkCatcher || !e) return;
    // Seeded from the frame number, so a win reached on the same frame draws the same sparks
    // again.
    std::minstd_rand gen(uint32_t(e->clock().frameCount()) + 1);
    auto draw = [&gen](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(gen);
    };
    for (ParticleBurst* p : winParticles) {
        for (size_t i = 0; i < 14; ++i) {
            Object& s = object().createChild("FallingSpark");
            float size = draw(16, 28);
            s.setSize(size, size);
            // The spark is a child of the overlay and not of the burst, so it has to be moved to
            // the burst's place.
            s.setPosition(p->object().position());
            // The colours go round in turn: with the builder's three, spark 3 is gold again. The
            // test for an empty list also keeps the modulo from dividing by zero.
            Color colour = p->colors.empty() ? p->color : p->colors[i % p->colors.size()];
            s.addComponent<ImageView>(p->sprite, colour).raycastTarget = false;
            s.addComponent<Collider2D>();
            auto& body = s.addComponent<Body2D>();
            // The vertical speed starts upwards and gravity turns it: at 520 up and 900 down a
            // spark rises for about 0.58 s, some 150 units, before it falls.
            body.velocity = {draw(-340, 340), draw(120, 520)};
            body.gravity = -900;
            auto& spin = s.addComponent<Rotate>();
            spin.isYAxis = false;
            spin.isZAxis = true;
            spin.speed = draw(-4, 4);
        }
    }
}

// Call it once per finished game: each call counts a game in the statistics and may add keys.
void WinUI::OpenWinUI() {
    isOpen = true;
    if (AdsManager::Inst) AdsManager::Inst->NETA_BannerVisibility(false, true);
    // Fitted before the overlay is activated, so that it does not appear with the height of an
    // earlier game.
    if (soloWincell && GS::Inst) soloWincell->FitRows(GS::Inst->_totalPlayer());
    object().setActive(true);
    object().setLocalScale(1);
    // Alpha goes to 0 in the same call that activates the overlay; otherwise it could show at full
    // strength before the tween's first step.
    changeAlpha(0);
    tweenValue(object(), 0, 1, 0.5).onUpdate([this](float v) { changeAlpha(v); });
    // The rows and the settlement come before the advert, so the keys are booked by the time one
    // covers the screen.
    if (soloWincell) soloWincell->AddSoloWinCell();
    int r = rng().range(0, 100);
    advertChoice = ResultAdvertRoll(r);
    logInfo("result: advert roll {} -> {}", r, advertChoice);
}

// Tries three thresholds in turn and takes the first that is at least r. With winningProb 50,
// dxProb 60 and compulsoryProb 80, r = 40 gives the video, 55 an interstitial, 70 the
// interstitial-only call and 90 none.
std::string WinUI::ResultAdvertRoll(int r) {
    GS* gs = GS::Inst;
    AdsManager* ads = AdsManager::Inst;
    if (!gs) return "none";
    // The video only when one can actually be shown; otherwise the roll goes on to the
    // interstitials. It pays nothing here, so the receiver is cleared and its countdown says so.
    if (gs->winningProb() >= r && ads && ads->isRewardAdAvailable() && ads->isAdsVisible()) {
        ads->onRewardCompletCallback = nullptr;
        Engine* engine = gs->object().engine();
        // The top advert is noted before and after the call, so that only a video opened by this
        // call is marked as paying nothing, and not one that was already up.
        AdvertView* before = engine ? topFullScreenAdvert(*engine) : nullptr;
        ads->showRewardAd();
        AdvertView* shown = engine ? topFullScreenAdvert(*engine) : nullptr;
        if (shown && shown != before && shown->params().format == AdFormat::Rewarded)
            shown->setPaysReward(false);
        return "rewarded";
    }
    // Also reached when the first threshold covers r but no video can be shown: with the values
    // above, r = 40 then gives an interstitial.
    if (gs->dxProb() >= r) {
        if (ads) ads->showInterstitialAd();
        return "interstitial";
    }
    if (gs->compulsoryProb() >= r) {
        if (ads) ads->showInterstitialOnlyAd();
        return "interstitialOnly";
    }
    return "none";
}

void WinUI::onContinueBtnClick() {
    if (!GS::Inst) return;
    GS::Inst->PlaySFX(0);
    // Checked before anything is loaded: a user without keys stays on the result, where Exit still
    // works.
    if (GS::Inst->myProfile().myInfo->chip <= 0) {
        GS::Inst->ShowToastMsg(tr("You do not enough key to continue !"), 2);
        return;
    }
    GS::Inst->LoadGameWithExistingTableInfo(0, GS::Inst->_playersUIInfo());
}

void WinUI::onExitBtnClick() {
    if (!GS::Inst) return;
    GS::Inst->PlaySFX(0);
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    // The loader is up before the wait begins. GotoDashboard tests GS::Inst again because it runs
    // 0.6 to 0.8 s later.
    invoke("GotoDashboard", rng().range(0.6f, 0.8f), [this] { GotoDashboard(); });
}

void WinUI::GotoDashboard() {
    if (GS::Inst) GS::Inst->LoadNextScene("Dashboard");
}

namespace {
// The result panel's rows and margins: the banner across the top edge, the buttons at the foot.
constexpr float kRowPitch = 84;
constexpr float kFirstRowBelowTop = 120;  // from the panel's top edge to the first row's centre
constexpr float kButtonsAboveFoot = 60;
// With one row, 274 - 120 - 60 leaves 94 between the row's centre and the buttons' centre. Each
// further row adds one pitch, so the gap under the last row stays the same.
constexpr float kPanelForOneRow = 274;
}  // namespace

void SoloWinCell::start() {
    FitRows(GS::Inst ? GS::Inst->_totalPlayer() : 4);
}

// Recomputes the layout from the panel's centre. For n = 2 the height is 274 + 84 = 358, which
// puts the rows at 59 and -25, the banners at 171 and the buttons at -119. playersList must hold
// at least one row, since the clamp needs an upper bound no lower than 1.
void SoloWinCell::FitRows(int n) {
    n = std::clamp(n, 1, int(playersList.size()));
    for (size_t i = 0; i < playersList.size(); ++i) playersList[i]->setActive(int(i) < n);
    const float height = kPanelForOneRow + kRowPitch * float(n - 1);
    Object& panel = object();
    panel.setSize(panel.size().x, height);
    for (size_t i = 0; i < playersList.size(); ++i)
        playersList[i]->setLocalPosition(0, height / 2 - kFirstRowBelowTop - kRowPitch * float(i));
    // Both banners are moved, shown or not, because the winner is only known later, in
    // AddSoloWinCell.
    for (Object* b : winnerTag) b->setLocalPosition(0, height / 2 - 8);
    // Only y changes; x keeps Continue and Exit side by side.
    for (Object* b : buttons)
        b->setLocalPosition(b->localPosition().x, -height / 2 + kButtonsAboveFoot);
}

SoloWinCell::SoloWinCell(DistributUI& round) : round_(&round) {}

// Rows go by seat, places by the order of finishing: _winnerUserSeat lists seat numbers, first
// place first. For {2, 0, 1} seat 0 is shown as 2nd, seat 1 as 3rd and seat 2 as 1st.
void SoloWinCell::AddSoloWinCell() {
    const DistributUI* round = round_.get();
    if (!GS::Inst || !round) return;
    Profile& profile = GS::Inst->profile();
    const RobotLevel level = round->robotsLevel();
    const std::string rules = rulesCode(round->rules());
    profile.countGame(level, rules);
    const auto& order = round->_winnerUserSeat;
    const auto& seats = round->_players;
    // -1 stands for "nobody" and matches no row, so an empty order marks no winner.
    int first = order.size() > 0 ? order[0] : -1;
    int second = order.size() > 1 ? order[1] : -1;
    for (size_t i = 0; i < order.size() && i < userNames.size() && i < seats.size(); ++i) {
        SPlayer* s = seats[i];
        // The user's row says "You" in whatever language is spoken; a robot's name is a name.
        if (i == 0)
            userNames[i]->say([] { return std::string(tr("You")); });
        else
            userNames[i]->text = s->player_name ? s->player_name->text : "";
        profileImgs[i]->sprite = s->player_profile ? s->player_profile->sprite : nullptr;
        winGlow[i]->setActive(int(i) == first);
        if (i < keySpin.size()) keySpin[i]->setEnabled(int(i) == first);
        // The runner-up's "1" needs more than two seats; in a game of two the loser's row shows
        // "0".
        keyTexts[i]->text = int(i) == first ? "2" : (int(i) == second && seats.size() > 2) ? "1" : "0";
        auto place = std::find(order.begin(), order.end(), int32_t(i));
        static const Msg kPlaces[] = {NC_("place", "1st"), NC_("place", "2nd"), NC_("place", "3rd"),
                                      NC_("place", "4th")};
        if (i < placeTexts.size()) {
            if (place == order.end()) {
                placeTexts[i]->say(nullptr);
            } else {
                // Places past the fourth are held at the last entry, which keeps the index inside
                // the table.
                const Msg m = kPlaces[std::min<size_t>(3, size_t(place - order.begin()))];
                placeTexts[i]->say([m] { return std::string(tr(m)); });
            }
        }
    }
    if (winnerTag.size() >= 2) {
        winnerTag[0]->setActive(first == 0);
        winnerTag[1]->setActive(first != 0);
    }
    if (bannerTexts.size() >= 2) {
        // The same index picks the banner shown above and its text. Banner 0 keeps the "You win!"
        // it was built with, so the branches below deal only with the other one.
        headline = bannerTexts[first == 0 ? 0 : 1];
        if (first > 0 && size_t(first) < seats.size() && seats[size_t(first)]->player_name &&
            !seats[size_t(first)]->player_name->text.empty())
            headline->say([name = seats[size_t(first)]->player_name->text] {
                return fill(tr("{name} wins"), {{"name", name}});
            });
        else if (first != 0)
            headline->say([] { return std::string(tr("Game over")); });
    }
    // Keys and the win are booked for seat 0 alone, as the profile is the user's.
    if (first == 0) {
        profile.addKeys(2, "game won");
        profile.countWin(level, rules);
        if (WinUI::Inst) WinUI::Inst->EnableSpark();
    }
}

// ---------------- construction ----------------

WinUI& BuildResultOverlay(Object& root, DistributUI& round) {
    Object& o = root.createChild("Result");
    o.setSize(kCanvasWidth, kCanvasHeight);
    auto& win = o.addComponent<WinUI>();
    auto& fade = o.addComponent<FadeGroup>();
    win._UI = &fade;
    // Takes the clicks over the whole canvas, so that they do not reach the table beneath.
    auto& dim = o.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0.55f});
    dim.raycastTarget = true;
    o.setActive(false);
    // Built with the screen, hidden: Continue plays the next game on this same screen, put back
    // as built (ResetPlayScreen), so the rows are made once per table, not once per game.
    BuildResultContent(o, win, round);
    return win;
}

// The result's panel, rows, buttons and sparks.
void BuildResultContent(Object& o, WinUI& win, DistributUI& round) {
    const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);
    const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
    Object& panel = o.createChild("Panel");
    // 274 + 3 * 84 = 526, the height for four rows.
    panel.setSize(760, kPanelForOneRow + 3 * kRowPitch);
    panel.setLocalPosition(0, -20);
    auto& pimg = panel.addComponent<ImageView>(resources().sprite("UI/panel"));
    pimg.sliceBorder = 24;

    auto& cell = panel.addComponent<SoloWinCell>(round);
    win.soloWincell = &cell;
    const Msg bannerText[2] = {N_("You win!"), N_("Game over")};
    const char* bannerPic[2] = {"UI/banner_win", "UI/banner_lose"};
    // Index 0 is the win and 1 the loss in both bannerTexts and winnerTag; AddSoloWinCell relies
    // on this order.
    for (int i = 0; i < 2; ++i) {
        auto& b = addImage(panel, i == 0 ? "WinBanner" : "LoseBanner", resources().sprite(bannerPic[i]), {0, 262},
                           {620, 124});
        b.raycastTarget = false;
        auto& text = addText(b.object(), "Text", bannerText[i],
                             {.size = 40,
                              .bold = true,
                              .color = Color::white(),
                              .align = kAlignCentre,
                              .outline = true},
                             {0, 8}, {520, 60});
        text.shrinkToFit = true;
        cell.bannerTexts.push_back(&text);
        b.object().setActive(false);
        cell.winnerTag.push_back(&b.object());
    }
    // Each pass adds one entry to each row vector, which keeps their indices in step. A part left
    // out for one row would shift all the later ones.
    for (int i = 0; i < 4; ++i) {
        Object& row = panel.createChild("Row" + std::to_string(i));
        row.setSize(660, 74);
        auto& glow = addImage(row, "Glow", resources().sprite("UI/row_glow"), {0, 0}, {680, 84});
        glow.sliceBorder = 30;
        glow.raycastTarget = false;
        glow.object().setActive(false);
        cell.winGlow.push_back(&glow.object());
        auto& rowBg = addImage(row, "Back", nullptr, {0, 0}, {640, 70}, Color{0.13f, 0.32f, 0.21f, 0.10f});
        rowBg.raycastTarget = false;
        cell.placeTexts.push_back(&addText(row, "Place", "", {.size = 22, .bold = true, .color = kCharcoal},
                                           {-270, 0}, {70, 40}));
        auto& pic = addImage(row, "Picture", nullptr, {-190, 0}, {60, 60});
        pic.raycastTarget = false;
        cell.profileImgs.push_back(&pic);
        cell.userNames.push_back(&addText(row, "Name", "", {.size = 22, .bold = true, .color = kCharcoal},
                                          {20, 0}, {340, 40}));
        auto& key = addImage(row, "KeyIcon", resources().sprite("UI/icon_key"), {215, 0}, {34, 34});
        key.raycastTarget = false;
        auto& spin = key.object().addComponent<Rotate>();  // a coin's spin, for the winner's row
        spin.speed = 1.8f;
        // Two turns as the result opens, then still: a screen at rest is not redrawn.
        spin.restAfter = 1.6f;
        // Off until AddSoloWinCell turns on the one in the winner's row.
        spin.setEnabled(false);
        cell.keySpin.push_back(&spin);
        cell.keyTexts.push_back(&addText(row, "Keys", "", {.size = 26, .bold = true, .color = kCharcoal,
                                                           .align = kAlignRight}, {270, 0}, {60, 40}));
        cell.playersList.push_back(&row);
    }
    // The buttons hold the overlay through a Ref and test it on each click, so a click after it
    // has gone does nothing.
    Ref<WinUI> winRef(&win);
    auto& cont = addButton(panel, "ContinueButton", "continue",
                           resources().sprite("UI/button_primary"), {150, -220}, {240, 66},
                           N_("Continue"), {.size = 26, .bold = true, .color = kCharcoal}, 24);
    cont.onClick.push_back([winRef] {
        if (winRef) winRef->onContinueBtnClick();
    });
    auto& exit = addButton(panel, "ExitButton", "exit", resources().sprite("UI/button_secondary"),
                           {-150, -220}, {240, 66}, N_("Exit"),
                           {.size = 26, .bold = true, .color = kCharcoal}, 24);
    exit.onClick.push_back([winRef] {
        if (winRef) winRef->onExitBtnClick();
    });
    cell.buttons = {&cont.object(), &exit.object()};
    // Needs the rows, banners and buttons in their vectors, so it comes after them. It also
    // replaces the y values given above: the banners go from 262 to 255, the buttons from -220 to
    // -203.
    cell.FitRows(4);
    // Below the bottom edge, as wide as anything falling from the bursts can reach.
    Object& catcher = o.createChild("SparkCatcher");
    catcher.setLocalPosition(0, -kCanvasHeight / 2 - 60);
    // Reaches 1300 to each side. A spark from a burst at 300 has 1000 left, which at the top
    // sideways speed of 340 lasts about 2.9 s.
    catcher.setSize(2600, 60);
    catcher.addComponent<Collider2D>();
    catcher.addComponent<DestroyPanSplit>();
    win.sparkCatcher = &catcher;
    for (int i = 0; i < 2; ++i) {
        Object& p = o.createChild("Sparks" + std::to_string(i));
        p.setLocalPosition(i == 0 ? -300.f : 300.f, 230);
        auto& burst = p.addComponent<ParticleBurst>();
        burst.sprite = resources().sprite("UI/spark");
        burst.colors = {kGold, Color::white(), Color::rgba8(0xf5, 0xd7, 0x8e)};
        win.winParticles.push_back(&burst);
    }
    (void)kGold;
}
