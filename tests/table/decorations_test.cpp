// The play screen's decorations on the virtual clock: the trump reveal's fly-in, the steady turn,
// the alternating pictures, and the catcher that destroys what collides with it (with the 2D
// collisions under it, also across one long step of the fast mode).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/core/easing.h"
#include "platform/core/engine.h"
#include "platform/core/physics2d.h"
#include "platform/media/widgets.h"
#include "table/destroy_pan_split.h"
#include "table/fish_eye_view.h"
#include "table/rotate.h"
#include "table/trump_card.h"

namespace {

using namespace platform;

// Counts the contacts its object's collider reports (into a count that outlives it).
struct ContactCounter : Component, CollisionHandler {
    explicit ContactCounter(int& n) : contacts(n) {}
    int& contacts;
    void onCollisionEnter2D(Collider2D&) override { ++contacts; }
};

void runFor(Engine& e, double seconds) {
    for (int i = 0; i < int(std::lround(seconds * 60)); ++i) e.step(kFrameSeconds);
}

TEST(Decorations, TheTrumpCardFliesToTheOriginWhileSettlingToThreeTimesItsScale) {
    Engine e;
    Object& o = e.screenRoot().createChild("Reveal");
    o.setSize(40, 40);
    o.setPosition({-400, 150, 0});
    auto& t = o.addComponent<TrumpCard>();
    EXPECT_EQ(TrumpCard::Inst, &t);
    e.step(kFrameSeconds);  // first shown: blown up at once, the tweens begin
    EXPECT_NEAR(o.localScale().x, 8, 0.05f);
    // 0.8 s into the motion (48 frames after the first showing).
    runFor(e, 0.8);
    float posK = evaluateEase(Ease::InOutBounce, 0.8f / 2.f),
          scaleK = evaluateEase(Ease::InOutElastic, 0.8f / 1.6f);
    EXPECT_NEAR(o.position().x, -400 + 400 * posK, 0.5f);
    EXPECT_NEAR(o.position().y, 150 - 150 * posK, 0.5f);
    EXPECT_NEAR(o.localScale().x, 8 - 5 * scaleK, 0.01f);
    runFor(e, 0.8);  // 1.6 s: the scale is done, the motion is not
    EXPECT_NEAR(o.localScale().x, 3, 1e-4f);
    EXPECT_GT(std::fabs(o.position().x), 1);
    runFor(e, 0.4);
    EXPECT_NEAR(o.position().x, 0, 1e-3f);
    EXPECT_NEAR(o.position().y, 0, 1e-3f);
    destroy(o);
    e.step(kFrameSeconds);
    EXPECT_EQ(TrumpCard::Inst, nullptr);
}

TEST(Decorations, RotateAddsItsSpeedTimesAHundredDegreesASecondToTheChosenAxes) {
    struct Case {
        bool x, y, z;
        float speed;
        Vec3 after1s;  // from the starting angles (10, 20, 30)
    };
    const Case cases[] = {
        {false, true, false, 1, {10, 120, 30}},  // the defaults
        {true, false, true, 2, {210, 20, 230}},
        {false, false, true, -0.5f, {10, 20, -20}},
    };
    for (const Case& c : cases) {
        Engine e;
        Object& o = e.screenRoot().createChild("Spinner");
        o.setLocalEulerAngles({10, 20, 30});
        auto& r = o.addComponent<Rotate>();
        r.isXAxis = c.x;
        r.isYAxis = c.y;
        r.isZAxis = c.z;
        r.speed = c.speed;
        e.step(kFrameSeconds);             // first shown; its first frame adds one frame's turn
        o.setLocalEulerAngles({0, 0, 0});  // someone else's change is overwritten next frame
        runFor(e, 59.0 / 60);
        Vec3 a = o.localEulerAngles();
        EXPECT_NEAR(a.x, c.after1s.x, 1e-3f) << c.speed;
        EXPECT_NEAR(a.y, c.after1s.y, 1e-3f) << c.speed;
        EXPECT_NEAR(a.z, c.after1s.z, 1e-3f) << c.speed;
    }
    Rotate fresh;
    EXPECT_TRUE(fresh.isYAxis && !fresh.isXAxis && !fresh.isZAxis && fresh.speed == 1);
}

TEST(Decorations, FishEyeViewShowsElementZeroThenOneEvery08SecondsAlsoWhileHidden) {
    Engine e;
    auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>(),
         own = std::make_shared<Sprite>();
    Object& o = e.screenRoot().createChild("Ring");
    auto& img = o.addComponent<ImageView>(own);
    auto& f = o.addComponent<fishEyeView>();
    f._img = &img;
    f._sprite = {a, b};
    e.step(kFrameSeconds);  // first shown at 1/60 s
    runFor(e, 0.8 - 1.0 / 60);
    EXPECT_EQ(img.sprite, own);
    e.step(kFrameSeconds);  // 0.8 s after the first showing
    EXPECT_EQ(img.sprite, a);
    runFor(e, 0.8);
    EXPECT_EQ(img.sprite, b);
    o.setActive(false);
    runFor(e, 0.8);  // 2.4 s: the beat runs on while hidden
    o.setActive(true);
    e.step(kFrameSeconds);
    EXPECT_EQ(img.sprite, a);
    e.step(0.8, 48);  // one long fast-mode step
    EXPECT_EQ(img.sprite, b);
}

TEST(Decorations, TheCatcherDestroysWhatFallsOntoItEvenInOneLongStep) {
    Engine e;
    Object& floor = e.screenRoot().createChild("Catcher");
    floor.setLocalPosition(0, -400);
    floor.setSize(1000, 40);
    floor.addComponent<Collider2D>();
    floor.addComponent<DestroyPanSplit>();
    auto body = [&](const char* name, Vec2 at, Vec2 velocity, float gravity) -> Object& {
        Object& s = e.screenRoot().createChild(name);
        s.setSize(20, 20);
        s.setLocalPosition(at.x, at.y);
        s.addComponent<Collider2D>();
        auto& b = s.addComponent<Body2D>();
        b.velocity = velocity;
        b.gravity = gravity;
        return s;
    };
    Object& falls = body("Falls", {0, 0}, {50, 200}, -900);
    Object& rises = body("Rises", {100, 0}, {0, 300}, 0);
    Object& wide = body("Wide", {900, 0}, {0, 0}, -900);         // falls past the catcher's end
    Object& jumps = body("Jumps", {-200, 2500}, {0, -2000}, 0);  // crosses it within the long step
    body("Twin", {-200, 2500}, {0, -2000}, 0);  // overlaps Jumps all the way: bodies pass through
    int jumpsContacts = 0;
    jumps.addComponent<ContactCounter>(jumpsContacts);
    Object& resting = e.screenRoot().createChild("Resting");  // a collider that does not move
    resting.setLocalPosition(0, -400);
    resting.setSize(20, 20);
    resting.addComponent<Collider2D>();
    Ref<Object> f(&falls), r(&rises), w(&wide), j(&jumps), s(&resting), c(&floor);

    // Falls: y(t) = 200t - 450t^2 reaches the catcher's top (-380) + its half size (10) at t ~ 1.19
    // s.
    runFor(e, 1.1);
    EXPECT_TRUE(f);
    EXPECT_TRUE(j);
    e.step(0.5, 30);  // one long step: every body lands past or through the catcher
    e.step(kFrameSeconds);
    EXPECT_FALSE(f);
    EXPECT_FALSE(j);
    EXPECT_EQ(jumpsContacts, 1);  // the catcher only
    EXPECT_TRUE(r);
    EXPECT_TRUE(w);
    EXPECT_TRUE(s);
    EXPECT_TRUE(c);
    EXPECT_NEAR(rises.position().y, 300 * (1.1 + 0.5 + 1.0 / 60), 0.5);
}

}  // namespace
