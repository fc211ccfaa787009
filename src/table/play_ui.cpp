// The play screen: its controller and the code that builds its objects.
#include "table/play_ui.h"

#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/engine.h"
#include "platform/focus.h"
#include "platform/log.h"
#include "platform/overlay.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "services/ads_manager.h"
#include "state/gs.h"
#include "state/preloader.h"
#include "table/fish_eye_view.h"
#include "table/trump_card.h"
#include "table/win_ui.h"

using namespace platform;

PlayUI* PlayUI::Inst = nullptr;

PlayUI::~PlayUI() {
    if (Inst == this) Inst = nullptr;
}

void PlayUI::awake() {
    Inst = this;
    if (GS::Inst) GS::Inst->setBgMute(true);
}

void PlayUI::start() {
    if (GS::Inst) _totalPlayer = GS::Inst->_totalPlayer;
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
        if (GS::Inst && i < GS::Inst->_playersUIInfo.size()) _players[i]->Init(GS::Inst->_playersUIInfo[i]);
        _players[i]->object().setActive(true);
        _players[i]->player_cards.clear();
    }
    if (DistributUI::Inst) DistributUI::Inst->_players = _players;
}

void PlayUI::GameStart() {
    if (DistributUI::Inst) DistributUI::Inst->CardassignToPlayer();
    dealer = rng().range(0, _totalPlayer);
    if (dealer < int(_players.size()) && _players[size_t(dealer)]->DealerTag)
        _players[size_t(dealer)]->DealerTag->object().setLocalScale(1);
    if (GameStartLabel) tweenScale(*GameStartLabel, {1, 1, 1}, 0.2).setEase(Ease::OutExpo);
    if (GameStartTime) GameStartTime->text = "Game Starting...";
    if (DistributUI::Inst) DistributUI::Inst->run(DistributUI::Inst->StartCardDistribution(), "StartCardDistribution");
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

void PlayUI::ShowTrumpReveal() {
    const size_t suit = size_t(hukamColor);
    if (suit >= colorImage.size() || !colorImage[suit]) return;
    Object& o = object().createChild("TrumpReveal");
    // Under the table's cards, and hidden until TrumpCard takes it up on its first showing.
    if (Object* cards = object().findChild("TableCards")) o.setSiblingIndex(cards->siblingIndex());
    o.setSize(44, 44);
    o.setPosition(hukamObj ? hukamObj->position() : Vec3{});
    o.setLocalScale(0);
    o.addComponent<ImageView>(colorImage[suit], Color{1, 1, 1, 0.9f}).raycastTarget = false;
    o.addComponent<TrumpCard>();
    Ref<Object> ref(&o);
    tweenAlpha(o, 0, 0.4).setDelay(2.1).onComplete([ref] {
        if (ref) destroy(ref.get());
    });
}

void PlayUI::onPlayingScreenButtonclick(const std::string& str) {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    DistributUI* d = DistributUI::Inst;
    if (str == "take") {
        if (!d) return;
        d->tableStatus = "Take";
        if (btnTake) btnTake->object().setActive(false);
        d->run(d->Take(0, false), "Take");
    } else if (str == "pass") {
        if (!d) return;
        if (btnPass) btnPass->object().setActive(false);
        if (d->tableStatus == "Take") {
            // The user declines a throw-in turn: the defender collects, nothing is discarded.
            d->EndThrowIn();
            return;
        }
        d->tableStatus = "Pass";
        d->run(d->Pass(0, 0), "Pass");
    } else if (str == "back") {
        if (Object* root = object().root())
            RaiseAlert(*root, "Alert", "You will lose the game, Are you sure want to leave?", {1, 2});
    } else if (str == "setting") {
        if (GS::Inst && GS::Inst->settingPrefeb)
            if (Object* root = object().root()) GS::Inst->settingPrefeb(*root);
    }
}

// ---------------- screen construction ----------------

namespace {

const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);

TextStyle onFelt(int size, bool bold = false, Color c = Color::white()) {
    return {.size = size, .bold = bold, .color = c, .align = kAlignCentre, .outline = true};
}

struct SeatLayout {
    const char* name;
    Vec2 panel;       // seat panel position
    Vec2 avatar;      // avatar inside the panel
    Vec2 cards;       // hand anchor inside the panel
    bool portrait;
    Vec2 nameOffset;  // name plate relative to the avatar
};

SPlayer& buildSeat(Object& parent, const SeatLayout& L, bool user) {
    Object& seat = parent.createChild(L.name);
    seat.setSize(10, 10);
    seat.setLocalPosition(L.panel.x, L.panel.y);
    auto& sp = seat.addComponent<SPlayer>();
    sp.isPortrait = L.portrait;

    Object& cards = seat.createChild("Cards");
    cards.setLocalPosition(L.cards.x, L.cards.y);
    cards.setSize(100, 95);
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

    Object& plate = av.createChild("NamePlate");
    plate.setLocalPosition(L.nameOffset.x, L.nameOffset.y);
    plate.setSize(150, 58);
    auto& plateImg = plate.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.9f});
    plateImg.sliceBorder = 20;
    plateImg.raycastTarget = false;
    sp.player_name = &addText(plate, "Name", user ? "You" : "", onFelt(18, true), {0, 12}, {144, 26});
    sp.player_name->shrinkToFit = true;
    addImage(plate, "KeyIcon", resources().sprite("UI/icon_key"), {-36, -13}, {22, 22}).raycastTarget = false;
    sp.player_chip = &addText(plate, "Chips", "", onFelt(16, true, kGold), {10, -13}, {80, 22});
    sp.StatusText = &addText(plate, "Status", "", onFelt(14, true), {0, -40}, {140, 20});
    seat.setActive(false);
    return sp;
}

}  // namespace

void BuildPlayScreen(Object& root) {
    auto& bg = addImage(root, "Background", resources().sprite("UI/felt"), {0, 0}, {kCanvasWidth, kCanvasHeight});
    bg.raycastTarget = false;
    Object& table = root.createChild("Table");
    table.setSize(kCanvasWidth, kCanvasHeight);
    auto& ui = table.addComponent<PlayUI>();
    auto& engine = table.addComponent<DistributUI>();
    engine.CardPrefeb = [](Object& parent) -> CardCell& { return MakeCardView(parent); };

    for (int i = 0; i < 4; ++i) ui.colorImage.push_back(resources().sprite(std::string("Suits/suit_") + "LSFK"[i]));
    ui.colorImage.push_back(resources().sprite("Suits/suit_N"));

    // Talon, trump slot and counter on the left; the discard on the right.
    Object& trumpSlot = table.createChild("TrumpSlot");
    trumpSlot.setLocalPosition(-368, 40);
    trumpSlot.setSize(110, 160);
    trumpSlot.setLocalEulerAngles({0, 0, 90});
    engine.backCardRef[1] = &trumpSlot;
    auto& talon = addImage(table, "Talon", resources().sprite("UI/card_back"), {-410, 40}, {110, 160});
    talon.raycastTarget = false;
    talon.object().setLocalScale(0.7f);
    engine.backCardRef[0] = &talon.object();
    auto& badge = addImage(talon.object(), "CountBadge", resources().sprite("UI/badge"), {0, 0}, {64, 64});
    badge.raycastTarget = false;
    engine.cardsCountText = &addText(badge.object(), "Count", "36", onFelt(28, true), {0, 0}, {60, 40});
    auto& discard = addImage(table, "Discard", resources().sprite("UI/discard_stack"), {420, 40}, {80, 116});
    discard.raycastTarget = false;
    discard.preserveAspect = true;
    engine.destroyCardRef = &discard.object();

    // Trump badge above the talon.
    Object& hukam = table.createChild("TrumpBadge");
    hukam.setLocalPosition(-410, 150);
    hukam.setSize(60, 60);
    addImage(hukam, "Disc", resources().sprite("UI/badge"), {0, 0}, {60, 60}).raycastTarget = false;
    ui.hukamImage = &addImage(hukam, "Suit", nullptr, {0, 0}, {40, 40});
    ui.hukamImage->raycastTarget = false;
    addText(hukam, "Label", "Trump", onFelt(14, true, kGold), {0, -42}, {90, 20});
    hukam.setActive(false);
    ui.hukamObj = &hukam;

    // Attack and cover slots across the middle.
    Object& deck = table.createChild("TableCards");
    deck.setLocalPosition(0, 30);
    deck.setSize(700, 200);
    engine.DeckcardParent = &deck;
    for (int i = 0; i < 6; ++i) {
        Object& s = deck.createChild("Slot" + std::to_string(i));
        s.setLocalPosition(-250.f + 100.f * float(i), 8);
        s.setLocalEulerAngles({0, 0, float((i % 3) - 1) * 2.f});
        s.setSize(66, 96);
        engine.deckCardRef.push_back(&s);
    }
    for (int i = 0; i < 5; ++i) {
        Object& s = deck.createChild("Cover" + std::to_string(i));
        s.setLocalPosition(-250.f + 100.f * float(i) + 14.f, -10);
        s.setLocalEulerAngles({0, 0, -14});
        s.setSize(66, 96);
        engine.deckSecondCardRef.push_back(&s);
    }

    // Seats: the user along the bottom, seat 2 opposite, seats 1 and 3 at the sides.
    const SeatLayout layouts[4] = {
        {"Seat0", {-540, -262}, {0, 20}, {0, 0}, false, {0, -64}},
        {"Seat1", {-566, 0}, {0, -46}, {6, 128}, true, {0, -64}},
        {"Seat2", {0, 282}, {-190, 0}, {40, -6}, false, {130, -20}},
        {"Seat3", {566, 0}, {0, -46}, {-6, 128}, true, {0, -64}},
    };
    for (int i = 0; i < 4; ++i) ui.AllUserList.push_back(&buildSeat(table, layouts[i], i == 0));
    ui.player2Pos = &ui.AllUserList[2]->object();
    ui.player2PosRef[0] = {0, 282, 0};
    ui.player2PosRef[1] = {-170, 282, 0};

    // The user's hand, above the seats so that cards draw over the side panels.
    Object& hand = table.createChild("UserHand");
    hand.setLocalPosition(40, -250);
    hand.setSize(650, 160);
    hand.addComponent<FocusRow>();  // Left/Right, Home/End and 1-9 pick a card, Enter throws it
    engine.UserCardParent = &hand;
    Object& left = hand.createChild("Left");
    left.setLocalPosition(-325, 0);
    left.setSize(1, 1);
    Object& right = hand.createChild("Right");
    right.setLocalPosition(325, 0);
    right.setSize(1, 1);
    engine._boundaryRect[0] = &left;
    engine._boundaryRect[1] = &right;

    // Game-start label.
    Object& label = table.createChild("GameStartLabel");
    label.setLocalPosition(0, 30);
    label.setSize(460, 90);
    auto& labelBg = label.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.95f});
    labelBg.sliceBorder = 20;
    labelBg.raycastTarget = false;
    ui.GameStartTime = &addText(label, "Text", "", onFelt(34, true, kGold), {0, 0}, {440, 60});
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
    auto& take = addButton(table, "TakeButton", "take", resources().sprite("UI/button_primary"), {0, -118}, {200, 60},
                           "Take", btnText, 24);
    hook(take, "take");
    take.shortcut = "t";
    take.object().setActive(false);
    ui.btnTake = &take;
    auto& pass = addButton(table, "PassButton", "pass", resources().sprite("UI/button_green"), {0, -118}, {200, 60},
                           "Pass", {.size = 26, .bold = true, .color = Color::white()}, 24);
    hook(pass, "pass");
    pass.shortcut = "p";
    pass.object().setActive(false);
    ui.btnPass = &pass;

    BuildResultOverlay(root);
    AddPreloader(root);
}
