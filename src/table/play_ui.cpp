// The play screen: its controller and the code that builds its objects.
#include "table/play_ui.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/round_model.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"
#include "platform/core/focus.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/core/random.h"
#include "platform/core/tween.h"
#include "platform/media/overlay.h"
#include "platform/media/pause_under_popups.h"
#include "platform/media/resources.h"
#include "screens/alert_ui.h"
#include "services/ads_manager.h"
#include "state/gs.h"
#include "state/preloader.h"
#include "table/fish_eye_view.h"
#include "table/robot_move.h"
#include "table/table_status.h"
#include "table/trump_card.h"
#include "table/win_ui.h"

using namespace platform;

PlayUI* PlayUI::Inst = nullptr;

namespace {

// Card sizes on the 1280x720 canvas. The card template is 110x160, the hand's size; robot fans
// and table cards keep the scales the round engine gives them (0.65 and 0.6) on anchors scaled
// so that they come to 56x82 and 80x116. Large cards make the hand and the table 15 % larger,
// which the layout leaves room for.
constexpr float kRobotFanScale = 56.f / (110.f * 0.65f);
constexpr float kTableScale = 80.f / (110.f * 0.6f);
constexpr float kLargeCards = 1.15f;
// The hand's height: large cards sit lower so that a lifted card stays clear of the Take and
// Pass buttons while the hand's lower edge stays on screen.
constexpr float kHandY = -255.f;
constexpr float kLargeHandY = -264.f;

}  // namespace

PlayUI::~PlayUI() {
    stopHearing();
}

// The table hears the settings' card-look changes from its awake until its destruction (a reused
// screen is destroyed and woken again, so never twice).
void PlayUI::stopHearing() {
    if (looks_) looks_->OnCardLookChanged().unsubscribe(lookToken_);
    looks_.reset();
    if (languageToken_) languageChanged().unsubscribe(languageToken_);
    languageToken_ = 0;
}

void PlayUI::useRound(DistributUI& round) {
    round_ = &round;
}

void PlayUI::awake() {
    inst_.claim();
    GS* gs = GS::Inst;
    if (!gs) return;
    gs->setBgMute(true);
    stopHearing();
    looks_ = gs;
    Ref<PlayUI> self(this);
    // The status line is written from parts; in another language it is written again from the
    // moment it last described.
    languageToken_ = languageChanged().subscribe([self] {
        if (self && self->statusLine && TableStatusText(self->said_, self->statusScratch_))
            self->statusLine->text = self->statusScratch_;
    });
    lookToken_ = gs->OnCardLookChanged().subscribe([self] {
        if (!self) return;
        self->RefreshCardFaces();
        self->ApplyCardScale();
    });
}

void PlayUI::start() {
    if (GS::Inst) _totalPlayer = GS::Inst->_totalPlayer();
    InitPlayUI();
    GameStart();
    SetPlayer2Pos();
}

void PlayUI::InitPlayUI() {
    _players.clear();
    if (_totalPlayer == 2) {
        _players = {AllUserList[0], AllUserList[2]};
    } else {
        for (int i = 0; i < _totalPlayer && i < int(AllUserList.size()); ++i) _players.push_back(AllUserList[size_t(i)]);
    }
    for (size_t i = 0; i < _players.size(); ++i) {
        if (GS::Inst && i < GS::Inst->_playersUIInfo().size())
            _players[i]->Init(GS::Inst->_playersUIInfo()[i]);
        _players[i]->object().setActive(true);
        _players[i]->player_cards.clear();
    }
    if (DistributUI* d = round_.get()) d->_players = _players;
    layoutTable();
    resetGlance();
}

void PlayUI::layoutTable() {
    // The talon, with the trump turned across under it and the trump badge on its left, sits in
    // the free corner above the left-hand robot when there is one, else at the left end of the
    // table's row; the discard likewise on the right.
    const bool leftSeat = _totalPlayer >= 3, rightSeat = _totalPlayer >= 4;
    const Vec2 talon = leftSeat ? Vec2{-440, 222} : Vec2{-480, 60};
    if (talonObj) talonObj->setLocalPosition(talon.x, talon.y);
    if (trumpSlotObj) trumpSlotObj->setLocalPosition(talon.x + 56, talon.y);
    if (hukamObj) hukamObj->setLocalPosition(talon.x - (leftSeat ? 108.f : 110.f), talon.y);
    if (discardObj)
        discardObj->setLocalPosition(rightSeat ? 440.f : 480.f, rightSeat ? 222.f : 60.f);
    ApplyCardScale();
}

void PlayUI::ApplyCardScale() {
    const bool large = GS::Inst && GS::Inst->settings().isLargeCards();
    if (userHand) {
        userHand->setLocalScale(large ? kLargeCards : 1.f);
        userHand->setLocalPosition(0, large ? kLargeHandY : kHandY);
    }
    tableScalePending_ = true;
    if (!round_ || round_->_tableDeckCardlist.empty()) applyTableScale();
}

void PlayUI::applyTableScale() {
    tableScalePending_ = false;
    if (tableCards)
        tableCards->setLocalScale(
            kTableScale * (GS::Inst && GS::Inst->settings().isLargeCards() ? kLargeCards : 1.f));
}

void PlayUI::RefreshCardFaces() {
    for (size_t i = 0; i < colorImage.size() && i < 5; ++i)
        if (GS::Inst) colorImage[i] = GS::Inst->suitPicture(int(i));
    if (hukamImage && hukamObj && hukamObj->activeSelf() && size_t(hukamColor) < colorImage.size())
        hukamImage->sprite = colorImage[size_t(hukamColor)];
    // Only the cards that show their face now: a card still face down keeps its back.
    std::vector<CardCell*> cells;
    object().getComponentsInChildren(cells, true);
    for (CardCell* c : cells)
        if (c->card_Img && c->card_Img->sprite && c->card_Img->sprite != c->deckCard) c->showFace();
}

// ---------------- the table at a glance ----------------

PlayUI::Glance PlayUI::glanceNow() const {
    Glance g;
    const DistributUI* d = round_.get();
    if (!d) return g;
    g.dealing = d->isDistribution;
    g.over = WinUI::Inst && WinUI::Inst->isOpen;
    // Compared at a fixed length, which needs no call (the status is "Take", "Pass" or none).
    g.take = d->tableStatus.size() == 4 && std::memcmp(d->tableStatus.data(), "Take", 4) == 0;
    g.myTurn = isMyTurn;
    g.talonEmpty = d->_totalCards.empty();
    g.slot = d->_tableDeckInex;
    g.tableCards = int(d->tableDeckCardList.size());
    for (const CARD* c : d->tableDeckCardList) g.userOnTable += c->_deckindex == 0 ? 1 : 0;
    g.discarded = d->discardedCount();
    g.finished = int(d->_winnerUserSeat.size());
    for (size_t i = 0; i < d->_players.size() && i < 16; ++i) {
        const SPlayer* p = d->_players[i];
        if (p->glowImage && p->glowImage->activeSelf()) g.turn = int(i);
        g.roles |= uint32_t(p->_status) << (2 * i);
        if (p->player_cards.empty()) g.emptyHands |= 1u << i;
    }
    return g;
}

void PlayUI::lateUpdate() {
    // After every step of the frame, so that what the driver reads after a `wait` is current.
    const Glance now = glanceNow();
    if (now == glance_) return;
    const Glance was = glance_;
    glance_ = now;
    refreshGlance(was);
}

void PlayUI::refreshGlance(const Glance& was) {
    DistributUI* d = round_.get();
    if (!d) return;
    // Cards the user put on the table since the last look: within a bout the table only grows,
    // and two bouts are never a frame apart.
    if (throwsSoFar_ < kHintThrows && glance_.tableCards > was.tableCards &&
        glance_.userOnTable > was.userOnTable) {
        throwsSoFar_ = std::min(kHintThrows, throwsSoFar_ + glance_.userOnTable - was.userOnTable);
        prefs().setInt(kThrowCountKey, throwsSoFar_);
        prefs().save();
    }
    if (statusLine) {
        TableMoment& m = moment_;
        m.dealing = glance_.dealing;
        m.over = glance_.over;
        m.turn = glance_.turn;
        m.take = glance_.take;
        m.slot = glance_.slot;
        const size_t n = d->_players.size();
        m.names.resize(n);
        m.roles.resize(n);
        m.handSizes.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const SPlayer* p = d->_players[i];
            // The names stay the same all game: compared, not copied, at every look.
            if (p->player_name && m.names[i] != p->player_name->text)
                m.names[i] = p->player_name->text;
            m.roles[i] = p->_status;
            m.handSizes[i] = int(p->player_cards.size());
        }
        m.table.assign(d->tableDeckCardList.begin(), d->tableDeckCardList.end());
        const RoundState& model = d->model();
        m.toBeat = d->cardOf(RoundModel::cardToBeat(model));
        m.boutCap = model.rules.handLimit && model.bout.limit > 0 ? model.bout.limit : 5;
        m.userMayPassOn = d->userMayPassOn();
        m.openAttacks =
            model.table.size() == int(m.table.size()) ? model.bout.attacks - model.bout.covers : -1;
        if (TableStatusText(m, statusScratch_) && statusScratch_ != statusLine->text) {
            statusLine->text = statusScratch_;
            said_ = m;
        }
    }
    if (throwHint)
        throwHint->object().setActive(glance_.myTurn && !glance_.dealing && !glance_.over &&
                                      throwsSoFar_ < kHintThrows);
    // A seat is out once its hand is empty with nothing left to draw; its place is where it
    // stands in the finishing order (which no longer changes then).
    const auto& order = d->_winnerUserSeat;
    for (size_t i = 0; i < d->_players.size(); ++i) {
        int place = 0;
        if (glance_.talonEmpty && d->_players[i]->player_cards.empty()) {
            auto at = std::find(order.begin(), order.end(), int32_t(i));
            if (at != order.end()) place = int(at - order.begin()) + 1;
        }
        d->_players[i]->ShowOut(place);
    }
    if (discardStack && glance_.discarded > 0) discardStack->setActive(true);
    if (tableScalePending_ && glance_.tableCards == 0) applyTableScale();
}

void PlayUI::resetGlance() {
    glance_ = Glance{};
    throwsSoFar_ = prefs().getInt(kThrowCountKey, 0);
    if (statusLine) statusLine->text.clear();
    if (throwHint) throwHint->object().setActive(false);
    if (discardStack) discardStack->setActive(false);
    for (SPlayer* p : AllUserList) p->ShowOut(0);
}

void PlayUI::addStateJson(Json& round) const {
    round["dealer"] = dealer;
    round["statusLine"] = statusLine ? statusLine->text : "";
    round["throwHint"] = throwHint && throwHint->object().activeSelf();
    round["rulesLabel"] = rulesLabel && rulesLabel->object().activeSelf() ? rulesLabel->text : "";
    Json out = Json::array();
    for (const SPlayer* p : _players) out.push_back(p->outPlace());
    round["outPlaces"] = out;
    if (auto* hold = object().getComponent<PauseUnderPopups>()) round["onHold"] = hold->holding();
}

void PlayUI::GameStart() {
    DistributUI* d = round_.get();
    if (d) d->CardassignToPlayer();
    if (rulesLabel && d) {
        const Rules& rules = d->rules();
        if (rules.isDefault())
            rulesLabel->say(nullptr);
        else
            rulesLabel->say([rules] {
                return fill(tr("House rules: {rules}"), {{"rules", ::rulesLabel(rules)}});
            });
        rulesLabel->object().setActive(!rules.isDefault());
    }
    dealer = rng().range(0, _totalPlayer);
    if (dealer < int(_players.size()) && _players[size_t(dealer)]->DealerTag)
        _players[size_t(dealer)]->DealerTag->object().setLocalScale(1);
    if (GameStartLabel) tweenScale(*GameStartLabel, {1, 1, 1}, 0.2).setEase(Ease::OutExpo);
    if (GameStartTime) GameStartTime->say([] { return std::string(tr("Game Starting...")); });
    if (d) d->run(d->StartCardDistribution(), "StartCardDistribution");
}

void PlayUI::SetPlayer2Pos() {
    // With adverts on, the banner takes the top right and the opposite seat moves clear of it.
    if (AdsManager::Inst && AdsManager::Inst->isAdsVisible()) {
        AdsManager::Inst->NETA_ShowBanner(AdPosition::TopRight);
        if (player2Pos) player2Pos->setLocalPosition(player2PosRef[1]);
    } else if (player2Pos) {
        player2Pos->setLocalPosition(player2PosRef[0]);
    }
}

namespace {

// Canvas-space bounds (lower-left corner, y up) of the rectangles of `o` and everything under it,
// shown or not: where a control is or may come to be drawn.
void addBounds(const Object& o, Rect& r, bool& any) {
    const Rect local = o.localRect();
    const Affine& m = o.worldMatrix();
    for (Vec2 c : {Vec2{local.x, local.y}, Vec2{local.x + local.w, local.y},
                   Vec2{local.x, local.y + local.h}, Vec2{local.x + local.w, local.y + local.h}}) {
        const Vec2 p = m.apply(c);
        if (!any) {
            r = {p.x, p.y, 0, 0};
            any = true;
            continue;
        }
        const float x1 = std::max(r.x + r.w, p.x), y1 = std::max(r.y + r.h, p.y);
        r.x = std::min(r.x, p.x);
        r.y = std::min(r.y, p.y);
        r.w = x1 - r.x;
        r.h = y1 - r.y;
    }
    for (auto& ch : o.children()) addBounds(*ch, r, any);
}

}  // namespace

void PlayUI::ShowTrumpReveal() {
    const size_t suit = size_t(hukamColor);
    if (suit >= colorImage.size() || !colorImage[suit]) return;
    Object& o = object().createChild("TrumpReveal");
    // Under the table's cards, and hidden until TrumpCard takes it up on its first showing.
    if (Object* cards = object().findChild("TableCards")) o.setSiblingIndex(cards->siblingIndex());
    const Vec2 size{34, 34};
    o.setSize(size);
    // It flies in from as near the trump badge as it can while the whole flight, at its largest,
    // stays on the canvas and off the table's controls.
    std::vector<Rect> controls;
    for (const char* name : {"BackButton", "SettingButton", "TrumpBadge", "Talon", "TrumpSlot",
                             "Discard", "TakeButton", "PassButton", "PassOnButton"})
        if (Object* c = object().findChild(name)) {
            Rect r;
            bool any = false;
            addBounds(*c, r, any);
            if (any) controls.push_back(r);
        }
    const Vec3 badge = hukamObj ? hukamObj->position() : Vec3{};
    const Vec2 from = TrumpCard::ClearStart({badge.x, badge.y}, size, controls);
    o.setPosition({from.x, from.y, 0});
    o.setLocalScale(0);
    o.addComponent<ImageView>(colorImage[suit], Color{1, 1, 1, 0.9f}).raycastTarget = false;
    o.addComponent<TrumpCard>();
    Ref<Object> ref(&o);
    tweenAlpha(o, 0, 0.4).setDelay(2.1).onComplete([ref] {
        if (ref) destroy(ref.get());
    });
}

void PlayUI::resetForReuse() {
    _players.clear();
    isMyTurn = false;
    _totalPlayer = 4;
    hukamColor = CardType::F;
    dealer = -1;
}

void PlayUI::showTrump(CardType suit) {
    hukamColor = suit;
    size_t idx = size_t(suit);
    if (hukamImage && idx < colorImage.size()) hukamImage->sprite = colorImage[idx];
    if (hukamObj) hukamObj->setActive(true);
    ShowTrumpReveal();
}

void PlayUI::hideTrumpBadge() {
    if (hukamObj) hukamObj->setActive(false);
}

void PlayUI::showPass(bool on) {
    if (btnPass) btnPass->object().setActive(on);
}

void PlayUI::showTake(bool on) {
    if (btnTake) btnTake->object().setActive(on);
}

void PlayUI::showPassOn(bool on) {
    if (!btnPassOn || !btnTake) return;
    btnPassOn->object().setActive(on);
    // Side by side while both are offered; Take alone stands in the middle.
    btnTake->object().setLocalPosition(on ? -112.f : 0.f, btnTake->object().localPosition().y);
}

void PlayUI::hideGameStartLabel() {
    if (GameStartLabel) tweenScale(*GameStartLabel, {1, 0, 1}, 0.2);
}

void PlayUI::onPlayingScreenButtonclick(const std::string& str) {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    DistributUI* d = round_.get();
    if (str == "take") {
        // Acts only while the rules let the user take; a press after the turn ended (the button
        // not yet hidden, or in the same frame as the card that ended it) changes nothing.
        if (!d || !d->userMayTake()) return;
        d->tableStatus = "Take";
        if (btnTake) btnTake->object().setActive(false);
        d->UserTake();
    } else if (str == "passon") {
        if (!d || !d->userMayPassOn()) return;
        showPassOn(false);
        d->UserPassOn();
    } else if (str == "pass") {
        if (!d || !d->userMayPass()) return;
        if (btnPass) btnPass->object().setActive(false);
        // While the defender takes, the user's Pass ends only the user's own throw-in.
        if (!d->userThrowingIn()) d->tableStatus = "Pass";
        d->UserPass();
    } else if (str == "back") {
        if (Object* root = object().root())
            RaiseAlert(*root, tr("Alert"),
                       tr("You will lose the game, Are you sure want to leave?"), {1, 2});
    } else if (str == "setting") {
        if (GS::Inst && GS::Inst->settingPrefeb())
            if (Object* root = object().root()) GS::Inst->settingPrefeb()(*root);
    }
}

// ---------------- screen construction ----------------

void ResetPlayScreen(Object& /*root*/) {
    if (PlayUI::Inst) PlayUI::Inst->resetForReuse();
    if (DistributUI::Inst) DistributUI::Inst->resetForReuse();
    if (WinUI::Inst) WinUI::Inst->resetForReuse();
}

namespace {

const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kPaper = Color::rgba8(0xf7, 0xf3, 0xea);

TextStyle onFelt(int size, bool bold = false, Color c = Color::white()) {
    return {.size = size, .bold = bold, .color = c, .align = kAlignCentre, .outline = true};
}

// A seat: the avatar with its name plate under it, and for a robot the fan of its cards beside
// the avatar, clear of the plate. Positions are canvas units (origin at the centre, y up).
struct SeatLayout {
    const char* name;
    Vec2 panel;       // seat panel position
    Vec2 avatar;      // avatar inside the panel
    Vec2 cards;       // hand anchor inside the panel
    bool portrait;
    float plateWidth;  // narrower at the sides, so that the plate stays on screen
};

SPlayer& buildSeat(Object& parent, const SeatLayout& L, bool user, DistributUI& round) {
    Object& seat = parent.createChild(L.name);
    seat.setSize(10, 10);
    seat.setLocalPosition(L.panel.x, L.panel.y);
    auto& sp = seat.addComponent<SPlayer>(round);
    sp.isPortrait = L.portrait;

    Object& cards = seat.createChild("Cards");
    cards.setLocalPosition(L.cards.x, L.cards.y);
    cards.setSize(100, 95);
    cards.setLocalScale(kRobotFanScale);
    sp.tmpCardParent = &cards;

    Object& av = seat.createChild("Avatar");
    av.setLocalPosition(L.avatar.x, L.avatar.y);
    av.setSize(96, 96);
    auto& glow = addImage(av, "Glow", resources().sprite("UI/glow_ring"), {0, 0}, {140, 140});
    glow.raycastTarget = false;
    glow.object().setActive(false);
    sp.glowImage = &glow.object();
    if (!user) {
        // A robot's turn ring blinks between glowing and plain while it thinks.
        auto& blink = glow.object().addComponent<fishEyeView>();
        blink._img = &glow;
        blink._sprite = {resources().sprite("UI/glow_ring"), resources().sprite("UI/ring")};
    }
    auto& pic = addImage(av, "Picture", nullptr, {0, 0}, {88, 88});
    pic.raycastTarget = false;
    sp.player_profile = &pic;
    addImage(av, "Ring", resources().sprite("UI/ring"), {0, 0}, {104, 104}).raycastTarget = false;
    auto& dealer = addImage(av, "DealerTag", resources().sprite("UI/dealer_tag"), {38, 38}, {34, 34});
    dealer.raycastTarget = false;
    dealer.object().setLocalScale(0);
    sp.DealerTag = &dealer;
    auto& role = addImage(av, "RoleTag", resources().sprite("UI/role_attack"), {-40, 36}, {36, 36});
    role.raycastTarget = false;
    role.object().setActive(false);
    sp.roleIcon = &role;
    // Over the picture of a player who has gone out, with the place they finished in.
    auto& out =
        addImage(av, "OutMarker", resources().sprite("UI/button_primary"), {0, -4}, {96, 32});
    out.sliceBorder = 14;
    out.raycastTarget = false;
    sp.outText = &addText(out.object(), "Text", "",
                          {.size = 16, .bold = true, .color = kCharcoal, .align = kAlignCentre},
                          {0, 1}, {92, 26});
    out.object().setActive(false);
    sp.outMarker = &out.object();

    // The plate hangs from the avatar's lower edge, under the ring.
    Object& plate = av.createChild("NamePlate");
    plate.setLocalPosition(0, user ? -66.f : -72.f);
    plate.setSize(L.plateWidth, 58);
    auto& plateImg = plate.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.9f});
    plateImg.sliceBorder = 20;
    plateImg.raycastTarget = false;
    const float inner = L.plateWidth - 8;
    sp.player_name = &addText(plate, "Name", "", onFelt(18, true), {0, 12}, {inner, 26});
    if (user) sp.player_name->say([] { return std::string(tr("You")); });
    sp.player_name->shrinkToFit = true;
    addImage(plate, "KeyIcon", resources().sprite("UI/icon_key"), {-36, -13}, {22, 22}).raycastTarget = false;
    sp.player_chip = &addText(plate, "Chips", "", onFelt(16, true, kGold), {10, -13}, {80, 22});
    sp.StatusText = &addText(plate, "Status", "", onFelt(14, true), {0, -40}, {inner - 10, 20});
    sp.StatusText->shrinkToFit = true;
    sp.outText->shrinkToFit = true;
    seat.setActive(false);
    return sp;
}

}  // namespace

void BuildPlayScreen(Object& root, PlayScreenSetup& setup) {
    auto& bg = addImage(root, "Background", resources().sprite("UI/felt"), {0, 0}, {kCanvasWidth, kCanvasHeight});
    bg.raycastTarget = false;
    bg.fillsWindow = true;  // the felt runs on into a window's bars
    Object& table = root.createChild("Table");
    table.setSize(kCanvasWidth, kCanvasHeight);
    auto& ui = table.addComponent<PlayUI>();
    auto& engine = table.addComponent<DistributUI>();
    ui.useRound(engine);
    engine.CardPrefeb = [&engine](Object& parent) -> CardCell& {
        return MakeCardView(parent, engine);
    };

    for (int i = 0; i < 5; ++i)
        ui.colorImage.push_back(GS::Inst
                                    ? GS::Inst->suitPicture(i)
                                    : resources().sprite(std::string("Suits/suit_") + "LSFKN"[i]));

    // Talon, trump slot and trump badge; the discard. Placed for the number of seats when the
    // game's seats are chosen (PlayUI::layoutTable). The trump lies across under the talon with
    // its far end, corner index and all, well clear of it.
    Object& trumpSlot = table.createChild("TrumpSlot");
    trumpSlot.setSize(110, 160);
    trumpSlot.setLocalEulerAngles({0, 0, 90});
    engine.backCardRef[1] = &trumpSlot;
    ui.trumpSlotObj = &trumpSlot;
    auto& talon =
        addImage(table, "Talon", resources().sprite("UI/card_back"), {-480, 60}, {80, 116});
    talon.raycastTarget = false;
    talon.object().setLocalScale(0);  // shown when the deal begins
    engine.backCardRef[0] = &talon.object();
    ui.talonObj = &talon.object();
    auto& badge =
        addImage(talon.object(), "CountBadge", resources().sprite("UI/badge"), {0, 0}, {48, 48});
    badge.raycastTarget = false;
    engine.cardsCountText =
        &addText(badge.object(), "Count", "36", onFelt(22, true), {0, 0}, {46, 32});
    Object& discard = table.createChild("Discard");
    discard.setSize(80, 116);
    engine.destroyCardRef = &discard;
    ui.discardObj = &discard;
    auto& stack =
        addImage(discard, "Stack", resources().sprite("UI/discard_stack"), {0, 0}, {80, 116});
    stack.raycastTarget = false;
    stack.preserveAspect = true;
    stack.object().setActive(false);  // until the first cards are swept off
    ui.discardStack = &stack.object();

    // Trump badge beside the talon, its label above it.
    Object& hukam = table.createChild("TrumpBadge");
    hukam.setSize(56, 56);
    addImage(hukam, "Disc", resources().sprite("UI/badge"), {0, 0}, {56, 56}).raycastTarget = false;
    ui.hukamImage = &addImage(hukam, "Suit", nullptr, {0, 0}, {38, 38});
    ui.hukamImage->raycastTarget = false;
    addText(hukam, "Label", N_("Trump"), onFelt(16, true, kGold), {0, 44}, {90, 22}).shrinkToFit =
        true;
    hukam.setActive(false);
    ui.hukamObj = &hukam;

    // Attack and cover slots across the middle, the covers laid across at a slight angle.
    Object& deck = table.createChild("TableCards");
    deck.setLocalPosition(0, 50);
    deck.setSize(580, 170);
    deck.setLocalScale(kTableScale);
    engine.DeckcardParent = &deck;
    ui.tableCards = &deck;
    for (int i = 0; i < 6; ++i) {
        Object& s = deck.createChild("Slot" + std::to_string(i));
        s.setLocalPosition(-230.f + 92.f * float(i), 8);
        s.setLocalEulerAngles({0, 0, float((i % 3) - 1) * 2.f});
        s.setSize(66, 96);
        engine.deckCardRef.push_back(&s);
    }
    for (int i = 0; i < 5; ++i) {
        Object& s = deck.createChild("Cover" + std::to_string(i));
        s.setLocalPosition(-230.f + 92.f * float(i) + 14.f, -10);
        s.setLocalEulerAngles({0, 0, -14});
        s.setSize(66, 96);
        engine.deckSecondCardRef.push_back(&s);
    }

    // Seats: the user at the bottom left, seat 2 opposite, seats 1 and 3 at the sides with their
    // fans turned inwards. Seat 2 stays left of the advert banner's corner either way.
    const SeatLayout layouts[4] = {
        {"Seat0", {-560, -258}, {0, 20}, {0, 0}, false, 150},
        {"Seat1", {-568, 48}, {0, 0}, {117, -10}, true, 136},
        {"Seat2", {0, 288}, {-110, 0}, {72, 4}, false, 150},
        {"Seat3", {568, 48}, {0, 0}, {-117, -10}, true, 136},
    };
    for (int i = 0; i < 4; ++i)
        ui.AllUserList.push_back(&buildSeat(table, layouts[i], i == 0, engine));
    ui.player2Pos = &ui.AllUserList[2]->object();
    ui.player2PosRef[0] = {0, 288, 0};
    ui.player2PosRef[1] = {-60, 288, 0};

    // The user's hand, centred, above the seats so that cards draw over the side panels.
    Object& hand = table.createChild("UserHand");
    hand.setLocalPosition(0, kHandY);
    hand.setSize(650, 160);
    hand.addComponent<FocusRow>();  // Left/Right, Home/End and 1-9 pick a card, Enter throws it
    engine.UserCardParent = &hand;
    ui.userHand = &hand;
    Object& left = hand.createChild("Left");
    left.setLocalPosition(-325, 0);
    left.setSize(1, 1);
    Object& right = hand.createChild("Right");
    right.setLocalPosition(325, 0);
    right.setSize(1, 1);
    engine._boundaryRect[0] = &left;
    engine._boundaryRect[1] = &right;

    // What the table waits for, under the table's row, and the first games' hint below it.
    ui.statusLine =
        &addText(table, "StatusLine", "", onFelt(22, true, kPaper), {0, -60}, {760, 30});
    ui.statusLine->shrinkToFit = true;
    ui.throwHint = &addText(table, "ThrowHint", N_("Double-click or drag a card to play it"),
                            onFelt(16, false, Color::rgba8(0xf5, 0xd7, 0x8e)), {0, -86}, {600, 22});
    ui.throwHint->shrinkToFit = true;
    ui.throwHint->object().setActive(false);

    // Game-start label.
    Object& label = table.createChild("GameStartLabel");
    label.setLocalPosition(0, 50);
    label.setSize(460, 90);
    auto& labelBg = label.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.95f});
    labelBg.sliceBorder = 20;
    labelBg.raycastTarget = false;
    ui.GameStartTime = &addText(label, "Text", "", onFelt(34, true, kGold), {0, 0}, {440, 60});
    ui.GameStartTime->shrinkToFit = true;
    label.setLocalScale(0);
    ui.GameStartLabel = &label;

    // Buttons.
    Ref<PlayUI> uiRef(&ui);
    auto hook = [uiRef](Button& b, const std::string& word) {
        b.onClick.push_back([uiRef, word] {
            if (uiRef) uiRef->onPlayingScreenButtonclick(word);
        });
    };
    TextStyle btnText{.size = 26, .bold = true, .color = kCharcoal};
    auto& back = addButton(table, "BackButton", "back", resources().sprite("UI/icon_back"), {-600, 320}, {56, 56});
    hook(back, "back");
    back.keyRole = KeyRole::Dismiss;  // Escape raises the leave alert
    auto& setting = addButton(table, "SettingButton", "setting", resources().sprite("UI/icon_settings"), {600, 320}, {56, 56});
    hook(setting, "setting");
    auto& take = addButton(table, "TakeButton", "take", resources().sprite("UI/button_primary"),
                           {0, -128}, {200, 56}, N_("Take"), btnText, 24);
    hook(take, "take");
    take.shortcut = "t";
    take.object().setActive(false);
    ui.btnTake = &take;
    auto& pass =
        addButton(table, "PassButton", "pass", resources().sprite("UI/button_green"), {0, -128},
                  {200, 56}, N_("Pass"), {.size = 26, .bold = true, .color = Color::white()}, 24);
    hook(pass, "pass");
    pass.shortcut = "p";
    pass.object().setActive(false);
    ui.btnPass = &pass;
    auto& passOn = addButton(table, "PassOnButton", "passon", resources().sprite("UI/button_green"),
                             {112, -128}, {200, 56}, N_("Pass on"),
                             {.size = 26, .bold = true, .color = Color::white()}, 24);
    hook(passOn, "passon");
    passOn.shortcut = "o";
    passOn.object().setActive(false);
    ui.btnPassOn = &passOn;

    // The house rules of the game, in the free corner by the hand; shown only for a game that
    // has any.
    ui.rulesLabel = &addText(table, "RulesLabel", "",
                             {.size = 16,
                              .bold = true,
                              .color = Color::rgba8(0xf5, 0xd7, 0x8e),
                              .align = kAlignRight,
                              .outline = true},
                             {420, -330}, {400, 24});
    ui.rulesLabel->shrinkToFit = true;
    ui.rulesLabel->object().setActive(false);

    WinUI& win = BuildResultOverlay(root, engine);
    Preloader& loading = AddPreloader(root);
    // The game stands still while a pop-up is over the table (the leave alert, the settings, an
    // advert), and goes on where it was when the last one has gone. The result is the game's own
    // end and the loading overlay its way out, not pauses in it.
    auto& hold = table.addComponent<PauseUnderPopups>();
    hold.except = {&win.object(), &loading.object()};
    engine.link({.host = GS::Inst,
                 .table = &ui,
                 .result = &win,
                 .strategy = std::make_unique<RobotMove>(),
                 .robots = std::make_unique<RobotPlayers>(setup.robots),
                 .events = &setup.events,
                 .rules = &setup.rules});
}
