// The more-games pop-up: the maker's other games from the catalogue, one tile per game, coming
// in one by one; a tap records it, reports it and opens the game's store link. Closing fades the
// list out and rolls for an advert (from the Draws it is made with). Built in code
// (BuildMoreGameUI); relies on GS's catalogue and backend client, IMGLoader for the icons,
// AdsManager and AnalyticsManager.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/widgets.h"
#include "screens/draws.h"
#include "state/gs.h"
#include "state/img_loader.h"

class MoregameCell : public platform::Component {
public:
    IMGLoader* _img = nullptr;
    std::vector<std::shared_ptr<platform::Sprite>> _icons;  // placeholders; the first is shown
    platform::TextView* appName = nullptr;
    MoreGames _game;

    void Init();
    void OnAppBtnClick();
    std::string_view typeName() const override { return "MoregameCell"; }
};

class MoreGameUI : public platform::Component {
public:
    static MoreGameUI* Inst;
    explicit MoreGameUI(Draws& draws);
    ~MoreGameUI() override;

    platform::Object* _moregamecellParent = nullptr;
    platform::FadeGroup* _BG = nullptr;
    platform::Object* Popup = nullptr;
    std::function<MoregameCell&(platform::Object& parent)> prefeb;  // the row template
    platform::Vec3 oldpos{};
    std::vector<MoregameCell*> cells;  // in creation order

    void OnMoreGameCloseClick();
    void CloseScreen();
    void ValueUpdateAlpha(float val) {
        if (_BG) _BG->alpha = val;
    }

    // The pop-up's part of the driver's `state` ("backend"."moreGames" while it is open).
    platform::Json stateJson() const;

    void start() override;
    std::string_view typeName() const override { return "MoreGameUI"; }

private:
    platform::Sequence Open();
    void placeCell(MoregameCell& cell, size_t index);
    Draws& draws_;
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<MoreGameUI> inst_{this};
};

// The more-games template (GS::moregameUI): the pop-up as the last child of `parent`.
platform::Object& BuildMoreGameUI(platform::Object& parent, Draws& draws);
