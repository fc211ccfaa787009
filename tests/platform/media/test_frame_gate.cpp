// The draw-or-skip rule on the virtual clock: a still tree draws its first frame and then none;
// a running tween draws every frame until it ends; each kind of visible change draws exactly
// one frame; a change nobody can see draws none; a lost window draws the next frame anyway.
#include "platform/media/frame_gate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/tween.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

class FrameGateTest : public ::testing::Test {
protected:
    FrameGateTest() {
        card.setSize(80, 116);
        picture = Image::create(8, 8, Color::rgba8(200, 30, 30));
        cardView = &card.addComponent<ImageView>(Sprite::make(picture, "card"));
        label.setSize(300, 40);
        label.setLocalPosition(0, -200);
        text = &label.addComponent<TextView>("Your attack", TextStyle{});
    }
    // Steps n frames; how many of them the gate would draw.
    int drawnOver(int n) {
        int drawn = 0;
        for (int i = 0; i < n; ++i) {
            e.step(kFrameSeconds);
            drawn += gate.needsDrawing(e, Color::black()) ? 1 : 0;
        }
        return drawn;
    }

    Engine e;
    FrameGate gate;
    Object& card = e.screenRoot().createChild("Card");
    Object& label = e.screenRoot().createChild("Label");
    std::shared_ptr<Image> picture;
    ImageView* cardView = nullptr;
    TextView* text = nullptr;
};

TEST_F(FrameGateTest, AStillScreenDrawsItsFirstFrameAndThenNone) {
    EXPECT_EQ(drawnOver(1), 1);
    EXPECT_EQ(drawnOver(600), 0);
    EXPECT_EQ(gate.drawn(), 1u);
    EXPECT_EQ(gate.skipped(), 600u);
}

TEST_F(FrameGateTest, ARunningTweenDrawsEveryFrameUntilItEnds) {
    drawnOver(1);
    tweenMoveLocal(card, {300, 0, 0}, 0.5);  // 30 frames
    EXPECT_EQ(drawnOver(30), 30);
    EXPECT_EQ(card.localPosition().x, 300);
    EXPECT_EQ(drawnOver(60), 0);
    // A tween waiting out its delay moves nothing yet.
    tweenScale(card, {2, 2, 1}, 0.25).setDelay(0.5);
    EXPECT_EQ(drawnOver(30), 0);
    EXPECT_EQ(drawnOver(15), 15);
    EXPECT_EQ(drawnOver(10), 0);
}

TEST_F(FrameGateTest, EachVisibleChangeDrawsOneFrame) {
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"text", [&] { text->text = "Beat the 8 or take"; }},
        {"picture pixels", [&] { picture->fill(Color::rgba8(30, 30, 200)); }},
        {"tint", [&] { cardView->color = Color::rgba8(128, 128, 128); }},
        {"position", [&] { card.setLocalPosition(5, 0); }},
        {"hidden object", [&] { label.setActive(false); }},
        {"new object", [&] { e.screenRoot().createChild("Badge").addComponent<ImageView>(); }},
        {"sprite swap", [&] { cardView->sprite = Sprite::make(Image::create(8, 8), "back"); }},
    };
    drawnOver(1);
    for (const Change& c : changes) {
        c.apply();
        EXPECT_EQ(drawnOver(3), 1) << c.what;
    }
}

TEST_F(FrameGateTest, AChangeUnderAnInvisibleFadeGroupDrawsNothing) {
    Object& hidden = e.screenRoot().createChild("Hidden");
    hidden.addComponent<FadeGroup>().alpha = 0;
    Object& inside = hidden.createChild("Inside");
    inside.setSize(50, 50);
    inside.addComponent<ImageView>();
    drawnOver(1);
    inside.setLocalPosition(100, 100);
    EXPECT_EQ(drawnOver(3), 0);
}

TEST_F(FrameGateTest, ALostWindowPictureIsDrawnAgain) {
    drawnOver(1);
    gate.invalidate();  // a resize, an expose, fullscreen
    EXPECT_EQ(drawnOver(3), 1);
}

}  // namespace
}  // namespace platform
