// HelpUI: the help pop-up — five illustrated pages that teach the game and its keys, turned by
// swiping sideways (more than 200 pixels) or with Left and Right, a row of page dots, a play-now
// button that starts a game from the lobby, and a close button (also the back key). Closing rolls
// for an advert from the Draws it is made with.
#pragma once

#include <string>
#include <vector>

#include "platform/core/focus.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"
#include "screens/draws.h"

class HelpUI : public platform::Component,
               public platform::KeyHandler,
               public platform::PointerHandler {
public:
    static HelpUI* Inst;
    explicit HelpUI(Draws& draws);
    ~HelpUI() override;

    platform::ScrollBar* _scrolbar = nullptr;
    std::vector<platform::ImageView*> Rounds;
    platform::FadeGroup* _blurBG = nullptr;
    platform::FadeGroup* helpOBJ = nullptr;
    platform::Vec2 touchPos{};
    float noOfPage = 3;
    float page = 0;

    void OnPlaynowBtnClick();
    void onHelpClose();
    void scrollValue(float newVal);
    void ValueUpdateAlphaBG(float val) {
        if (_blurBG) _blurBG->alpha = val;
    }
    void ValueUpdateAlphaOBJ(float val) {
        if (helpOBJ) helpOBJ->alpha = val;
    }
    void CloseScreen();

    // The page strip that the scroll bar moves, and the width of one page.
    platform::Object* pageStrip = nullptr;
    float pageWidth = 0;
    bool closing() const { return closing_; }
    // The pop-up's part of the driver's `state` ("help").
    platform::Json stateJson() const;

    // Goes one page on (1), back (-1) or stays (0), then scrolls to the page.
    void turnPage(int direction);
    // Goes to page `index` (kept within the pages), then scrolls to it: a dot's click.
    void showPage(int index);
    bool onKey(const std::string& key) override;
    // The wheel over the pop-up turns the pages: towards the user the next one.
    unsigned handledEvents() const override { return platform::kScroll; }
    void onScroll(const platform::PointerEvent& e) override;
    // The page arrows, shown only where there is a page that way.
    platform::Button* prevButton = nullptr;
    platform::Button* nextButton = nullptr;

    void onEnable() override;
    void start() override;
    void update() override;
    std::string_view typeName() const override { return "HelpUI"; }

private:
    void refreshDots();
    Draws& draws_;
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<HelpUI> inst_{this};
};

// The help template: the pop-up as the last child of `parent`. The play-now button shows only
// where there is a lobby to start the game from.
HelpUI& MakeHelpUI(platform::Object& parent, Draws& draws);
