// Easing curves (anchored values, end points, symmetry, continuity, overshoot) and tweens on the
// virtual clock: values over time, delay, callback order, cancel, dead targets, time scale.
#include "platform/core/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

// Tests easing curves by evaluating them directly, then tweens by running them on an Engine
// stepped frame by frame. The curve tests call evaluateEase on chosen or swept times. The tween
// tests share a fixture with one engine and one target object: they start tweens, advance the
// virtual clock with frames(), and then read properties, callback records or the running count.
// Timing is counted in frames of a sixtieth of a second, so a 0.5 s tween takes 30 steps. A new
// curve has to be added to this list for the end point and continuity sweep to cover it.
const Ease kAllEases[] = {
    Ease::Linear,      Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad,
    Ease::InExpo,      Ease::OutExpo,   Ease::InOutExpo,  Ease::InBack,
    Ease::OutBack,     Ease::InOutBack, Ease::InBounce,   Ease::OutBounce,
    Ease::InOutBounce, Ease::InElastic, Ease::OutElastic, Ease::InOutElastic,
};

TEST(TweenEasing, ValuesAtChosenTimes) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // The values follow from the curve formulas. InQuad at 0.5 is 0.5 squared, or 0.25, and InExpo
    // there is 2 to the power -5, or 1/32. The first half of an in-out curve is often the "in"
    // curve at half size and double speed: InOutExpo at 0.25 is half of 1/32. InOutBack and
    // InOutElastic don't follow that halving, so their values can't be derived from the InBack and
    // InElastic rows.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InExpo, 0.5f, 1.f / 32},
        {Ease::OutExpo, 0.5f, 31.f / 32},
        {Ease::InOutExpo, 0.25f, 1.f / 64},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::InOutElastic, 0.25f, 0.0119694f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(evaluateEase(c.ease, c.t), c.expected, 1e-5) << easeName(c.ease) << " " << c.t;
}

TEST(TweenEasing, EndPointsContinuityAndClamping) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(std::string(easeName(e)));
        EXPECT_NEAR(evaluateEase(e, 0), 0, 1e-6);
        EXPECT_NEAR(evaluateEase(e, 1), 1, 1e-6);
        // Times outside 0 to 1 must give exactly the end value, hence the equality here, while the
        // ends themselves may carry a little float error.
        EXPECT_EQ(evaluateEase(e, -0.5f), 0);
        EXPECT_EQ(evaluateEase(e, 1.5f), 1);
        // No jumps anywhere, including where piecewise curves join and next to the ends.
        float prev = evaluateEase(e, 0);
        for (int i = 1; i <= 1000; ++i) {
            float v = evaluateEase(e, i / 1000.f);
            // With steps of 0.001 in time, a change of 0.05 means a slope of 50, so steep but
            // continuous curves like the elastic ones pass and a real jump does not. The ASSERT
            // ends the whole test at the first jump, so later curves are not reported in that run.
            ASSERT_LT(std::fabs(v - prev), 0.05f) << "at t=" << i / 1000.f;
            prev = v;
        }
    }
}

TEST(TweenEasing, InOutSymmetryAndInIsMirroredOut) {
    // These curves are point-symmetric about (0.5, 0.5): InOutQuad gives 0.125 at 0.25 and 0.875
    // at 0.75, which add up to 1.
    const Ease inOut[] = {Ease::InOutQuad, Ease::InOutExpo, Ease::InOutBack, Ease::InOutBounce,
                          Ease::InOutElastic};
    // Each "in" curve is its "out" curve turned by half a turn: InQuad at 0.5 is 0.25, and 1 minus
    // OutQuad at 0.5 is 1 - 0.75, the same.
    const std::pair<Ease, Ease> mirrored[] = {{Ease::InQuad, Ease::OutQuad},
                                              {Ease::InExpo, Ease::OutExpo},
                                              {Ease::InBack, Ease::OutBack},
                                              {Ease::InBounce, Ease::OutBounce},
                                              {Ease::InElastic, Ease::OutElastic}};
    for (int i = 1; i < 100; ++i) {
        float t = i / 100.f;
        for (Ease e : inOut)
            EXPECT_NEAR(evaluateEase(e, t) + evaluateEase(e, 1 - t), 1, 2e-4) << easeName(e) << t;
        for (auto [in, out] : mirrored)
            EXPECT_NEAR(evaluateEase(in, t), 1 - evaluateEase(out, 1 - t), 2e-4)
                << easeName(in) << t;
    }
}

TEST(TweenEasing, OutBackOvershootsByAboutATenth) {
    float peak = 0;
    // The peak lies somewhere inside the curve, so it is found by sampling 1001 points rather than
    // by knowing its time.
    for (int i = 0; i <= 1000; ++i) peak = std::max(peak, evaluateEase(Ease::OutBack, i / 1000.f));
    EXPECT_GT(peak, 1.09f);
    EXPECT_LT(peak, 1.11f);
}

class TweenTest : public ::testing::Test {
  protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.step(kFrameSeconds);
    }
    // The engine must stay declared before obj, because members are initialized in order and obj
    // is created under this engine's screen root.
    Engine e;
    Object& obj = e.screenRoot().createChild("Target");
};

TEST_F(TweenTest, EachKindMovesItsPropertyToTheExactEnd) {
    Object& parent = e.screenRoot().createChild("Parent");
    parent.setLocalPosition(100, 100);
    Object& child = parent.createChild("Child");
    Object& faded = e.screenRoot().createChild("Faded");
    FadeGroup& group = faded.addComponent<FadeGroup>();
    ImageView& image = obj.addComponent<ImageView>();

    // If this target were taken as a local position, the child would end up shifted by its
    // parent's own position. The checks on child.position() below would catch that.
    tweenMove(child, {-50, 20, 0}, 0.5);  // world target under a moved parent
    tweenMoveLocal(obj, {60, 0, 0}, 0.5);
    Object& scaled = e.screenRoot().createChild("Scaled");
    tweenScale(scaled, {2, 3, 1}, 0.5);
    tweenRotateLocal(faded, {0, 0, 90}, 0.5);
    // This object has a FadeGroup, so the alpha goes to the group. The next call's target has none
    // and changes its image colour instead.
    tweenAlpha(faded, 0, 0.5);
    tweenAlpha(obj, 0.5f, 0.5);  // no fade group: the image's colour
    // 15 of 30 frames is halfway, and with no ease set the values are halfway too: x from 0 to 60
    // is at 30, the angle from 0 to 90 is at 45.
    frames(15);
    EXPECT_NEAR(obj.localPosition().x, 30, 1e-3);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4);
    EXPECT_NEAR(faded.localEulerAngles().z, 45, 1e-3);
    frames(15);
    // The end value must be hit exactly, not just approached by float sums. The child's world
    // position is computed through its parent, so it gets a tolerance.
    EXPECT_EQ(obj.localPosition(), (Vec3{60, 0, 0}));
    EXPECT_NEAR(child.position().x, -50, 1e-3);
    EXPECT_NEAR(child.position().y, 20, 1e-3);
    EXPECT_EQ(scaled.localScale(), (Vec3{2, 3, 1}));
    EXPECT_EQ(faded.localEulerAngles(), (Vec3{0, 0, 90}));
    EXPECT_EQ(group.alpha, 0);
    EXPECT_EQ(image.color.a, 0.5f);
    EXPECT_EQ(e.tweens().running(), 0u);
}

TEST_F(TweenTest, EasedValuesPerStepThenExactEndThenCompletion) {
    std::vector<std::string> log;
    std::vector<float> values;
    TweenRef t = tweenValue(obj, 10, 20, 0.5).setEase(Ease::OutQuad);
    t.onUpdate([&](float v) {
         values.push_back(v);
         log.push_back("step");
     }).onComplete([&] { log.push_back("complete"); });
    EXPECT_TRUE(t.running());
    EXPECT_TRUE(isTweening(obj));
    frames(15);
    // OutQuad at half time is 0.75, so the value here is 10 + 10 * 0.75 = 17.5.
    EXPECT_NEAR(values.back(), 10 + 10 * evaluateEase(Ease::OutQuad, 0.5f), 1e-3);
    frames(20);
    // 35 frames have been stepped, but the tween lasts 30, so updates must stop there. The log
    // then holds 30 steps plus one completion, which has to come after the last step.
    ASSERT_EQ(values.size(), 30u);
    EXPECT_EQ(values.back(), 20);
    EXPECT_EQ(log.size(), 31u);
    EXPECT_EQ(log[29], "step");
    EXPECT_EQ(log[30], "complete");
    EXPECT_FALSE(t.running());
    EXPECT_FALSE(isTweening(obj));
    t.setEase(Ease::InQuad).onComplete([&] { log.push_back("late"); });  // ended: no-ops
    frames(5);
    EXPECT_EQ(log.size(), 31u);
}

TEST_F(TweenTest, DelayReadsTheStartValueWhenTheDelayEnds) {
    obj.setLocalPosition(0, 0);
    std::vector<std::pair<int64_t, float>> steps;
    tweenMoveLocal(obj, {100, 0, 0}, 0.5).setDelay(0.5).onUpdateVec3([&](Vec3 v) {
        // Recording the frame number with the value checks in one go when a step happened and what
        // it carried.
        steps.emplace_back(e.clock().frameCount(), v.x);
    });
    frames(10);
    obj.setLocalPosition(40, 0);  // moved during the delay: the tween starts from here
    frames(19);
    EXPECT_TRUE(steps.empty());
    // The 0.5 s delay covers 30 frames: 10 + 19 pass without an update, and frame 30 delivers the
    // start value, 40. Halfway, at frame 45, x is 40 + 60 / 2 = 70, and frame 60 reaches 100.
    frames(1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], (std::pair<int64_t, float>{30, 40.f}));
    frames(15);
    EXPECT_NEAR(obj.localPosition().x, 70, 1e-3);
    frames(15);
    EXPECT_EQ(steps.back(), (std::pair<int64_t, float>{60, 100.f}));
}

TEST_F(TweenTest, CancelAndDeadTargetStopSilently) {
    int calls = 0;
    auto count = [&](float) { ++calls; };
    // A completion adds 100, so one that wrongly fires can't be mistaken for an extra step in the
    // counts below.
    TweenRef a = tweenValue(obj, 0, 1, 0.5).onUpdate(count).onComplete([&] { calls += 100; });
    Object& doomed = e.screenRoot().createChild("Doomed");
    tweenMoveLocal(doomed, {50, 0, 0}, 0.5).onUpdate(count).onComplete([&] { calls += 100; });
    Object& other = e.screenRoot().createChild("Other");
    tweenScale(other, {2, 2, 2}, 0.5).onUpdate(count);
    tweenAlpha(other, 0, 0.5).onUpdate(count);
    frames(2);
    // Four counted tweens times two frames.
    EXPECT_EQ(calls, 8);

    a.cancel();
    cancelTweens(other);
    EXPECT_FALSE(a.running());
    EXPECT_FALSE(isTweening(other));
    Vec3 scale = other.localScale();
    destroy(doomed);
    frames(1);  // the doomed target still steps in the frame it is destroyed
    // Only the doomed object's move adds a call in this frame, 8 + 1, since the other three tweens
    // are cancelled.
    EXPECT_EQ(calls, 9);
    frames(60);
    EXPECT_EQ(calls, 9);
    // A cancelled tween leaves the value where it was, neither going back to the start nor jumping
    // to the end.
    EXPECT_EQ(other.localScale(), scale);
    EXPECT_EQ(e.tweens().running(), 0u);
}

TEST_F(TweenTest, GameTweensFreezeAtTimeScaleZeroUnscaledOnesRun) {
    float game = -1, real = -1;
    tweenValue(obj, 0, 1, 0.5).onUpdate([&](float v) { game = v; });
    TweenRef r =
        tweenValue(obj, 0, 1, 0.5).setIgnoreTimeScale().onUpdate([&](float v) { real = v; });
    frames(6);
    e.clock().setTimeScale(0);
    float frozen = game;
    // Together with the first 6 frames this makes 30, the full 0.5 s for the unscaled tween. The
    // game tween stays at 6/30 of its way.
    frames(24);
    EXPECT_EQ(game, frozen);
    EXPECT_EQ(real, 1);
    EXPECT_FALSE(r.running());
    EXPECT_LT(e.realSecondsUntilNextEvent(), 0);  // a frozen tween is no event to wait for
    e.clock().setTimeScale(2);
    // The game tween has 24 frames' worth of time left, which 12 frames cover at double speed.
    frames(12);
    EXPECT_EQ(game, 1);
}

TEST_F(TweenTest, RestartFromCompletionRunsOnTheSameTarget) {
    int completions = 0;
    // A std::function rather than auto, because the lambda refers to itself by name. It is
    // captured by reference, so it has to outlive the frames stepped below.
    std::function<void()> again = [&] {
        ++completions;
        tweenValue(obj, 0, 1, 0.1).onComplete(again);
    };
    tweenValue(obj, 0, 1, 0.1).onComplete(again);
    frames(60);
    // 6 frames per tween, and each restart begins stepping in the frame after its start.
    EXPECT_EQ(completions, 10);
    // The tenth completion has just started an eleventh tween, which is still running.
    EXPECT_EQ(e.tweens().running(), 1u);
}

TEST_F(TweenTest, AHandleToAFinishedTweenLeavesItsReusedStorageAlone) {
    TweenRef old = tweenValue(obj, 0, 1, 0.1);
    frames(7);
    ASSERT_FALSE(old.running());
    // The next tween takes the finished one's storage.
    float seen = -1;
    TweenRef fresh = tweenValue(obj, 0, 10, 0.5).onUpdate([&](float v) { seen = v; });
    // If these calls reached the new tween, it would wait 5 s, start from 100 or report a failure
    // on completion, so the checks below would notice.
    old.setDelay(5).setFrom(100).onComplete([] { ADD_FAILURE() << "a dead handle set this"; });
    old.cancel();
    EXPECT_TRUE(fresh.running());
    frames(30);
    EXPECT_EQ(seen, 10);
    EXPECT_FALSE(fresh.running());
}

TEST_F(TweenTest, TheWaitForTheNextTweenMomentFollowsLateChanges) {
    // What the fast clock waits for: the earliest start (in a delay) or end of a running tween.
    tweenValue(obj, 0, 1, 1.0);
    frames(1);
    EXPECT_NEAR(e.realSecondsUntilNextEvent(), 1.0 - kFrameSeconds, 1e-9);
    TweenRef soon = tweenValue(obj, 0, 1, 0.25);
    EXPECT_NEAR(e.realSecondsUntilNextEvent(), 0.25, 1e-9);
    soon.setDelay(0.5);  // now it starts in 0.5 s: that is the next moment
    EXPECT_NEAR(e.realSecondsUntilNextEvent(), 0.5, 1e-9);
    soon.cancel();
    EXPECT_NEAR(e.realSecondsUntilNextEvent(), 1.0 - kFrameSeconds, 1e-9);
    TweenRef real = tweenValue(obj, 0, 1, 0.3).setIgnoreTimeScale();
    e.clock().setTimeScale(0.5);  // game time runs at half speed: the game tween's end is 2 s off
    // The 0.3 s of the unscaled tween are not stretched by the time scale, so it comes first.
    EXPECT_NEAR(e.realSecondsUntilNextEvent(), 0.3, 1e-9);
    real.cancel();
    // 59/60 s of game time remain, and at half speed that takes twice as long in real time, about
    // 1.97 s.
    EXPECT_NEAR(e.realSecondsUntilNextEvent(), 2 * (1.0 - kFrameSeconds), 1e-9);
}

}  // namespace
}  // namespace platform
