// The more-games pop-up and its tiles.
#include "screens/more_game_ui.h"
#include "screens/popup_frame.h"

#include <cmath>

#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "screens/close_advert.h"
#include "services/analytics_manager.h"

using namespace platform;

namespace {

// Shows the global state's list of games as a scrolling grid of tiles and opens a game's address
// when its tile is pressed. The builder makes the frame and hands over the function that makes a
// tile; start() then runs a coroutine that slides the panel up and adds the tiles one by one.
// Closing fades and slides back, and when the fade ends the object is destroyed and the advert's
// draw is called.
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kFelt = Color::rgba8(0x1f, 0x6b, 0x43);

constexpr float kPanelW = 980, kPanelH = 600;
constexpr int kColumns = 4;
// Four tiles and three gaps take 4 * 210 + 3 * 20 = 900, within the scroll area's 980 - 40 = 940.
// Check this sum before changing the columns or sizes.
constexpr float kTileW = 210, kTileH = 220, kGap = 20;
// The panel waits below the canvas until the opening move brings it up.
constexpr float kHiddenY = -720;

MoregameCell& BuildCell(Object& parent) {
    Object& o = parent.createChild("MoregameCell");
    o.setSize(kTileW, kTileH);
    // Anchor and pivot are both at the top centre, so placeCell() can count down from the
    // content's top edge and outwards from its middle.
    o.setAnchor({0.5f, 1});
    o.setPivot({0.5f, 1});
    auto& bg = o.addComponent<ImageView>(resources().sprite("UI/panel"), Color::rgba8(0xff, 0xff, 0xff));
    bg.sliceBorder = 24;
    auto& cell = o.addComponent<MoregameCell>();

    Object& tile = o.createChild("IconTile");
    tile.setSize(150, 150);
    tile.setLocalPosition(0, 22);
    tile.addComponent<ImageView>(resources().sprite("UI/button_green"), kFelt).sliceBorder = 24;
    cell._img = &MakeIMGLoader(tile, "IMGLoader", {0, 0}, {132, 132});
    // The placeholder is kept only if its sprite was found, which is why the next line tests the
    // list before taking the first.
    if (auto ph = resources().sprite("UI/icon_moregames")) cell._icons.push_back(ph);
    if (!cell._icons.empty()) cell._img->icon->sprite = cell._icons[0];
    cell._img->icon->color = Color{1, 1, 1, 0.4f};  // the placeholder is muted under its spinner

    cell.appName = &addText(o, "AppName", "", {.size = 20, .bold = true, .color = kCharcoal, .align = kAlignCentre},
                            {0, -80}, {kTileW - 20, 40});
    cell.appName->shrinkToFit = true;

    // The whole tile is the button.
    auto& b = o.addComponent<Button>("moregame_app");
    Ref<MoregameCell> ref(&cell);
    b.onClick.push_back([ref] {
        if (ref) ref->OnAppBtnClick();
    });
    return cell;
}

}  // namespace

// ---------------- MoregameCell ----------------

void MoregameCell::Init() {
    // Reads `_game`, so the caller must set it first.
    if (_img) _img->LoadIMG(_game.AppIconUrl);
    if (appName) appName->text = _game.Appname;
}

void MoregameCell::OnAppBtnClick() {
    // Without the global state the press does nothing at all; the address is not opened either.
    if (!GS::Inst) return;
    GS::Inst->MoreGameClick(_game);
    GS::Inst->PlaySFX(0);
    // A game without a bundle name is not reported, but its address still opens below.
    if (!_game.bundleName.empty() && AnalyticsManager::Inst) {
        Json obj = Json::object();
        obj["user_action"] = "url";
        obj["scr_game_start"] = "No";
        obj["game_name"] = _game.keyword;
        obj["game_url"] = _game.AppUrl;
        obj["game_icon"] = _game.AppIconUrl;
        AnalyticsManager::Inst->CustomeEvents("more_game_cell", obj);
    }
    openUrl(_game.AppUrl);
}

// ---------------- MoreGameUI ----------------

MoreGameUI* MoreGameUI::Inst = nullptr;

MoreGameUI::MoreGameUI(Draws& draws) : draws_(draws) {}

MoreGameUI::~MoreGameUI() = default;

void MoreGameUI::start() {
    // Noted before the coroutine moves the panel: this is the hidden place below the canvas that
    // the closing move returns to.
    if (Popup) oldpos = Popup->localPosition();
    startCoroutine(Open(), "MoreGameOpen");
}

Sequence MoreGameUI::Open() {
    tweenValue(object(), 0, 1, 0.6).setEase(Ease::OutExpo).onUpdate([this](float v) { ValueUpdateAlpha(v); });
    if (Popup) {
        Vec3 p = Popup->position();
        tweenMove(*Popup, {p.x, 0, p.z}, 0.5).setEase(Ease::OutExpo);
    }
    // The global state and the list's size are read anew on each turn, because the coroutine waits
    // between tiles and either may change meanwhile.
    for (size_t i = 0; GS::Inst && i < GS::Inst->_moreGames().size(); ++i) {
        if (!prefeb || !_moregamecellParent) break;
        MoregameCell& cell = prefeb(*_moregamecellParent);
        cell.object().setName("MoregameCell" + std::to_string(i));
        placeCell(cell, i);
        cell._game = GS::Inst->_moreGames()[i];
        cell.Init();
        cells.push_back(&cell);
        co_await WaitForSecondsRealtime(0.2);
    }
}

void MoreGameUI::placeCell(MoregameCell& cell, size_t index) {
    // Index 5 gives column 1 and row 1: x = (1 - 1.5) * 230 = -115 and y = -10 - 240 = -250.
    // Subtracting 1.5 centres the four columns round 0.
    size_t col = index % kColumns, row = index / kColumns;
    float x = (float(col) - float(kColumns - 1) / 2.f) * (kTileW + kGap);
    float y = -kGap / 2 - float(row) * (kTileH + kGap);
    cell.object().setLocalPosition(x, y);
    // The scrolled content is as tall as its rows.
    Vec2 s = _moregamecellParent->size();
    // The height only grows: row 0 makes it 240, row 1 480, row 2 720. The view is 490 high, so
    // scrolling is needed from the third row on.
    _moregamecellParent->setSize(s.x, std::max(s.y, float(row + 1) * (kTileH + kGap)));
}

void MoreGameUI::OnMoreGameCloseClick() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // A second press still makes the sound but starts no second close.
    if (closing_) return;
    closing_ = true;
    // The end hangs on the fade, which at 0.6 s outlasts the panel's move of 0.4 s, so the panel
    // is out of sight before the object goes.
    tweenValue(object(), 1, 0, 0.6).setEase(Ease::OutExpo).onUpdate([this](float v) { ValueUpdateAlpha(v); })
        .onComplete([this] { CloseScreen(); });
    if (Popup) tweenMoveLocal(*Popup, oldpos, 0.4).setEase(Ease::InOutExpo);
}

void MoreGameUI::CloseScreen() {
    destroy(gameObject());
    CloseAdvert::Draw(draws_);
}

Json MoreGameUI::stateJson() const {
    Json list = Json::array();
    for (MoregameCell* cell : cells)
        list.push_back({{"name", cell->appName ? cell->appName->text : ""},
                        {"keyword", cell->_game.keyword},
                        {"iconLoaded", cell->_img && cell->_img->isLoaded},
                        {"spinner", cell->_img && cell->_img->_rectLoader &&
                                        cell->_img->_rectLoader->activeSelf()}});
    return {{"open", true}, {"cells", list}};
}

Object& BuildMoreGameUI(Object& parent, Draws& draws) {
    Object& o = parent.createChild("MoreGameUI");
    auto& fade = addModalBackdrop(o);
    auto& ui = o.addComponent<MoreGameUI>(draws);
    ui._BG = &fade;
    ui.prefeb = BuildCell;

    Object& panel = addPopupPanel(o, "Popup", {kPanelW, kPanelH});
    panel.setLocalPosition(0, kHiddenY);
    ui.Popup = &panel;

    // addTitleBar() returns the title's text, so the bar is the parent of its object. The close
    // button is placed in the bar's own coordinates, where y = 0 is the middle.
    Object& bar = *addTitleBar(panel, N_("More Games")).object().parent();
    auto& close = addButton(bar, "Close", "close", resources().sprite("UI/icon_close"), {kPanelW / 2 - 44, 0}, {52, 52});
    Ref<MoreGameUI> ref(&ui);
    close.onClick.push_back([ref] {
        if (ref) ref->OnMoreGameCloseClick();
    });

    Object& view = panel.createChild("Scroll");
    view.setSize(kPanelW - 40, kPanelH - 110);
    view.setLocalPosition(0, -30);
    view.addComponent<Mask>();
    // A faint backing that takes the pointer, so that the gaps between the tiles belong to the
    // scroll area too.
    view.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0.04f}).raycastTarget = true;
    auto& sv = view.addComponent<ScrollView>();
    Object& content = view.createChild("Content");
    content.setAnchor({0.5f, 1});
    content.setPivot({0.5f, 1});
    // Starts with no height; placeCell() stretches it as rows are added.
    content.setSize(kPanelW - 40, 0);
    sv.content = &content;
    ui._moregamecellParent = &content;
    return o;
}
