// Keyboard focus: the reading order of Tab and the arrows, the topmost modal layer as the scope,
// Enter and Escape by role, key handlers and pollers before the defaults, the focus row, fields,
// the focus coming back when a pop-up closes, covered close buttons and toasts off the buttons.
#include "platform/core/focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/media/overlay.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

using Log = std::vector<std::string>;

// A card-like item of a focus row: records focus and submit.
class Item : public Component, public FocusListener {
public:
    explicit Item(Log& log, bool accepts = true) : accepts_(accepts), log_(log) {}
    void onKeyFocus(bool f) override { log_.push_back(object().name() + (f ? ":in" : ":out")); }
    bool onKeySubmit() override {
        log_.push_back(object().name() + ":submit");
        return true;
    }
    bool acceptsKeyFocus() const override { return accepts_; }
    bool accepts_;

private:
    Log& log_;
};

class Poller : public Component {
public:
    explicit Poller(std::string key) : key_(std::move(key)) {}
    void update() override {
        if (object().engine()->input().keyPressedThisFrame(key_)) ++seen;
    }
    int seen = 0;

private:
    std::string key_;
};

class Eater : public Component, public KeyHandler {
public:
    void onEnable() override { object().engine()->input().focusManager().addKeyHandler(*this); }
    bool onKey(const std::string& key) override {
        keys.push_back(key);
        return key == "x";
    }
    Log keys;
};

class FocusTest : public ::testing::Test {
protected:
    // A button at a canvas position (y up) that logs its presses.
    Button& button(Object& parent, const std::string& name, Vec2 pos, std::string word = "") {
        Button& b = addButton(parent, name, word.empty() ? name : word, nullptr, pos, {100, 50});
        b.onClick.push_back([this, name] { log.push_back(name); });
        return b;
    }
    // A pop-up: a full-canvas raycast backdrop with a fade group at `alpha`.
    Object& popup(Object& parent, const std::string& name, float alpha = 1) {
        Object& o = parent.createChild(name);
        o.setSize(kCanvasWidth, kCanvasHeight);
        o.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0.5f});
        o.addComponent<FadeGroup>().alpha = alpha;
        return o;
    }
    void key(const std::string& k) {
        in.keyDown(k);
        frame();
    }
    void frame() { e.step(kFrameSeconds); }
    std::string focusName() {
        Object* f = fm.focused();
        return f ? f->name() : "";
    }
    Log take() { return std::exchange(log, {}); }

    Log log;
    Engine e;
    InputRouter& in = e.input();
    FocusManager& fm = in.focusManager();
};

TEST_F(FocusTest, TabWalksTheButtonsInReadingOrderAndWraps) {
    Object& s = e.screenRoot();
    // Two rows, built out of order; the second row's buttons sit a little apart in height.
    button(s, "BottomRight", {300, -200});
    button(s, "TopRight", {300, 200});
    button(s, "BottomLeft", {-300, -190});
    button(s, "TopLeft", {-300, 200});
    Button& off = button(s, "Disabled", {0, 0});
    off.interactable = false;
    frame();
    Log order;
    for (int i = 0; i < 5; ++i) {
        key("tab");
        order.push_back(focusName());
    }
    EXPECT_EQ(order, (Log{"TopLeft", "TopRight", "BottomLeft", "BottomRight", "TopLeft"}));
    key("shift+tab");
    EXPECT_EQ(focusName(), "BottomRight");
    // The arrows go to the nearest button that way, and nowhere when there is none.
    key("up");
    EXPECT_EQ(focusName(), "TopRight");
    key("left");
    EXPECT_EQ(focusName(), "TopLeft");
    key("left");
    EXPECT_EQ(focusName(), "TopLeft");
    key("down");
    EXPECT_EQ(focusName(), "BottomLeft");
    key("space");
    EXPECT_EQ(take(), (Log{"BottomLeft"}));
}

TEST_F(FocusTest, TheTopmostPopUpIsTheScopeAndItsRolesTakeEnterAndEscape) {
    Object& s = e.screenRoot();
    button(s, "Lobby", {0, -300});
    Object& below = popup(s, "Settings");
    button(below, "SettingsClose", {400, 250}, "close");
    Object& top = popup(s, "Alert");
    Button& yes = button(top, "Yes", {-120, 0}, "x");
    yes.keyRole = KeyRole::Default;
    Button& no = button(top, "No", {120, 0}, "y");
    no.keyRole = KeyRole::Dismiss;
    frame();
    EXPECT_EQ(fm.topBlocker(), &top);
    EXPECT_FALSE(fm.reachable(below));
    std::vector<Object*> want{&yes.object(), &no.object()};
    EXPECT_EQ(fm.focusables(), want);
    key("return");
    EXPECT_EQ(take(), (Log{"Yes"})) << "Enter with nothing focused: the default button";
    key("escape");
    EXPECT_EQ(take(), (Log{"No"}));
    EXPECT_EQ(focusName(), "Yes")
        << "once the keyboard is in use, the layer's default button is focused";
    key("tab");
    key("return");
    EXPECT_EQ(take(), (Log{"No"})) << "Enter on the focused button presses that one";

    // Transparent, the alert takes no input (as for the pointer): the settings are the scope.
    top.getComponent<FadeGroup>()->alpha = 0;
    frame();
    EXPECT_EQ(fm.topBlocker(), &below);
    EXPECT_EQ(fm.focused(), nullptr);
    top.setActive(false);
    frame();
    key("escape");
    EXPECT_EQ(take(), (Log{"SettingsClose"}));
}

TEST_F(FocusTest, PollersAndKeyHandlersTakeTheKeyBeforeItsDefault) {
    Object& s = e.screenRoot();
    Object& p = popup(s, "Help");
    button(p, "Close", {0, 0}, "close");
    Poller& poller = p.addComponent<Poller>("escape");
    Eater& eater = s.createChild("Eater").addComponent<Eater>();
    frame();
    key("escape");
    EXPECT_EQ(poller.seen, 1);
    EXPECT_TRUE(take().empty()) << "the pop-up that polls for the back key handles it alone";
    key("x");
    key("tab");
    EXPECT_EQ(eater.keys, (Log{"escape", "x", "tab"}));
    EXPECT_EQ(focusName(), "Close") << "a key the handler leaves takes its default meaning";
}

TEST_F(FocusTest, TheRowPicksItsItemsWithArrowsAndDigitsAndTabSkipsThem) {
    Object& s = e.screenRoot();
    Object& hand = s.createChild("Hand");
    hand.setSize(600, 160);
    hand.setLocalPosition(0, -250);
    hand.addComponent<FocusRow>();
    Log items;
    for (const char* n : {"C", "A", "B"}) {
        // Named out of screen order: A is leftmost, then B, then C.
        float x = n[0] == 'A' ? -200.f : n[0] == 'B' ? 0.f : 200.f;
        Object& card = addButton(hand, n, "card", nullptr, {x, 0}, {110, 160}).object();
        card.addComponent<Item>(items);
    }
    button(s, "Take", {0, -100});
    frame();
    key("right");
    EXPECT_EQ(focusName(), "A");
    key("right");
    key("right");
    key("right");
    EXPECT_EQ(focusName(), "C");
    key("home");
    EXPECT_EQ(focusName(), "A");
    key("3");
    EXPECT_EQ(focusName(), "C");
    key("9");
    EXPECT_EQ(focusName(), "C") << "no ninth item: the focus stays";
    key("return");
    EXPECT_EQ(items, (Log{"A:in", "A:out", "B:in", "B:out", "C:in", "C:out", "A:in", "A:out",
                          "C:in", "C:submit"}));
    key("tab");
    EXPECT_EQ(focusName(), "Take") << "Tab goes over the buttons, not the row's items";

    // An item that leaves the row hands the focus to the one now in its place.
    key("2");
    hand.find("B")->getComponent<Item>()->accepts_ = false;
    frame();
    EXPECT_EQ(focusName(), "C");
}

TEST_F(FocusTest, ClosingAPopUpGivesTheFocusBackAndAPointerPressEndsIt) {
    Object& s = e.screenRoot();
    button(s, "Left", {-200, 0});
    button(s, "Right", {200, 0});
    frame();
    key("tab");
    key("tab");
    ASSERT_EQ(focusName(), "Right");
    Object& dlg = popup(e.overlayRoot(), "Dialog");
    button(dlg, "Ok", {0, -100}, "ok");
    frame();
    frame();
    EXPECT_EQ(focusName(), "Ok") << "a new pop-up's default button takes the focus";
    destroy(&dlg);
    frame();
    frame();
    EXPECT_EQ(focusName(), "Right");
    EXPECT_EQ(fm.stateJson(), "Right");
    in.pointerDown({10, 10});
    in.pointerUp({10, 10});
    frame();
    EXPECT_EQ(fm.focused(), nullptr);
    EXPECT_EQ(fm.stateJson(), nullptr);
}

TEST_F(FocusTest, AFieldTakesTypingButTabAndEscapeStillMoveOn) {
    Object& s = e.screenRoot();
    Object& p = popup(s, "Form");
    Object& fo = p.createChild("Name");
    fo.setSize(300, 50);
    fo.setLocalPosition(0, 100);
    fo.addComponent<ImageView>();
    InputField& field = fo.addComponent<InputField>();
    Button& send = button(p, "Send", {0, -100}, "send");
    send.shortcut = "s";
    button(p, "Close", {300, 250}, "close");
    frame();
    // Into the form: its default button first, then on in reading order.
    key("tab");
    EXPECT_EQ(focusName(), "Send");
    key("tab");
    key("tab");
    ASSERT_EQ(focusName(), "Name");
    EXPECT_TRUE(field.focused()) << "the focus reaching a field starts its editing";
    key("s");
    EXPECT_TRUE(take().empty()) << "typing stays in the field";
    key("tab");
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(focusName(), "Send");
    key("s");
    EXPECT_EQ(take(), (Log{"Send"}));
    key("shift+tab");
    EXPECT_TRUE(field.focused());
    key("escape");
    EXPECT_EQ(take(), (Log{"Close"}));
}

TEST_F(FocusTest, TabGoesOnFromAFieldClickedInto) {
    Object& p = popup(e.screenRoot(), "Form");
    InputField* fields[2];
    for (int i = 0; i < 2; ++i) {
        Object& fo = p.createChild(i ? "Subject" : "Email");
        fo.setSize(300, 50);
        fo.setLocalPosition(0, 150.f - 100.f * float(i));
        fo.addComponent<ImageView>();
        fields[i] = &fo.addComponent<InputField>();
    }
    button(p, "Send", {0, -150}, "send");  // the form's default button
    frame();
    // The pointer clicks into the first field (no ring); Tab takes the next field, not the
    // default button, and Shift+Tab from there comes back.
    in.pointerDown({640, 360 - 150});
    frame();
    in.pointerUp({640, 360 - 150});
    frame();
    ASSERT_TRUE(fields[0]->focused());
    key("tab");
    EXPECT_EQ(focusName(), "Subject");
    EXPECT_TRUE(fields[1]->focused());
    EXPECT_FALSE(fields[0]->focused());
    key("shift+tab");
    EXPECT_EQ(focusName(), "Email");
}

TEST_F(FocusTest, ACoveredPopUpShowsNoCloseButtonUntilTheTopOneGoes) {
    Object& s = e.screenRoot();
    Object& lower = popup(s, "Settings");
    Button& lowerClose = button(lower, "Close", {400, 250}, "close");
    frame();
    Object& upper = popup(lower, "Feedback");
    button(upper, "Close", {300, 250}, "close");
    frame();
    auto* hide = lowerClose.object().getComponent<FadeGroup>();
    ASSERT_NE(hide, nullptr);
    EXPECT_TRUE(hide->enabled());
    EXPECT_EQ(hide->alpha, 0);
    EXPECT_FALSE(lowerClose.isInteractable());
    destroy(&upper);
    frame();
    frame();
    EXPECT_FALSE(hide->enabled());
    EXPECT_TRUE(lowerClose.isInteractable());
}

TEST_F(FocusTest, AToastKeepsClearOfTheButtonsOnScreen) {
    Object& ov = e.overlayRoot().createChild("Overlay");
    ov.setSize(kCanvasWidth, kCanvasHeight);
    Overlay& overlay = ov.addComponent<Overlay>();
    frame();
    overlay.showToast("first");
    frame();
    Object* t = ov.findChild("Toast");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->localPosition().y, -250) << "the bottom while nothing is there";
    // A button where the toast stands moves it: at once for the next toast, and for this one.
    button(e.screenRoot(), "Pass", {0, -250});
    frame();
    EXPECT_NE(t->localPosition().y, -250);
    const Rect tr = t->screenRect(), br = e.screenRoot().findChild("Pass")->screenRect();
    EXPECT_TRUE(tr.y > br.y + br.h || tr.y + tr.h < br.y);
}

}  // namespace
}  // namespace platform
