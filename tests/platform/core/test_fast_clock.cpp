// The fast mode: a driver that jumps over frames in which nothing is due must see the same
// callbacks in the same frames, the same end state, and tween steps that the frame-by-frame run
// also passes. The driver here is the one headless runs use: n = ceil(t / frame - 1e-6) frames.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/tween.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

// What one run leaves behind, in a form that lets two runs be compared frame by frame.
struct Record {
    std::vector<std::pair<std::string, int64_t>> events;    // what happened, in which frame
    std::map<std::string, std::map<int64_t, float>> steps;  // tween -> frame -> value passed
    // The map above keeps one value per frame, while this list grows with each step. If a tween
    // steps twice in one frame, the list becomes longer than the map, which the test checks.
    std::map<std::string, std::vector<int64_t>> stepOrder;  // tween -> frames of its steps
    Vec3 finalPosition{};
    float finalAlpha = -1, finalScale = -1;
    int stepCalls = 0;
};

class Scenario : public Component {
  public:
    explicit Scenario(Record& r) : rec(r) {}
    Record& rec;

    void event(const std::string& what) { rec.events.emplace_back(what, frame()); }
    void stepValue(const std::string& tween, float v) {
        rec.steps[tween][frame()] = v;
        rec.stepOrder[tween].push_back(frame());
    }
    int64_t frame() const { return object().engine()->clock().frameCount(); }

    // Up to frame rounding, the waits end at 0.3, 0.55 and 1.05 s of real time. The next 0.2 s run
    // at half speed and end at about 1.45 s, and then the child sequence runs.
    Sequence mainLine() {
        Engine& e = *object().engine();
        co_await WaitForSeconds(0.3);
        event("waited 0.3");
        co_await WaitForSecondsRealtime(0.25);
        event("waited real 0.25");
        Object& mover = object().createChild("Mover");
        // The tween is not awaited. It runs alongside the 0.5 s wait and ends first, after 0.4 s.
        tweenMoveLocal(mover, {100, 0, 0}, 0.4)
            .setEase(Ease::OutBack)
            .onUpdateVec3([this](Vec3 v) { stepValue("move", v.x); })
            .onComplete([this] { event("move done"); });
        co_await WaitForSeconds(0.5);
        event("waited 0.5");
        e.clock().setTimeScale(0.5f);
        co_await WaitForSeconds(0.2);  // 0.4 s of real time
        event("slow wait");
        e.clock().setTimeScale(1);
        co_await childLine();
        event("child returned");
    }
    Sequence childLine() {
        for (int i = 0; i < 3; ++i) {
            // Something is due in each of these frames, so the fast run may not jump over them.
            co_await NextFrame();
            event("next frame");
        }
        co_await WaitForSeconds(0.13);
        event("child waited");
    }
};

// Plays the scenario for a fixed number of frames. The two modes differ only in how many frames
// each step covers.
Record runScenario(bool fast, int64_t totalFrames) {
    Engine e;
    Record rec;
    Object& root = e.screenRoot().createChild("Root");
    Scenario& s = root.addComponent<Scenario>(rec);
    FadeGroup& group = root.addComponent<FadeGroup>();
    s.startCoroutine(s.mainLine());
    s.invoke("once", 0.7, [&] { s.event("invoked"); });
    int repeats = 0;
    s.invokeRepeating("repeat", 0.1, 0.35, [&] {
        s.event("repeat");
        // Cancels the repeating call from inside its own fourth run.
        if (++repeats == 4) s.cancelInvoke("repeat");
    });
    tweenValue(root, 0, 1, 1.0)
        .setDelay(0.2)
        .setEase(Ease::InOutBack)
        .onUpdate([&](float v) { s.stepValue("value", v); })
        .onComplete([&] {
            s.event("value done");
            // Starts from the completion callback, so if the first tween ended in another frame,
            // all of these steps would shift with it. It ignores the time scale, so the half-speed
            // stretch does not slow it down.
            tweenScale(root, {3, 3, 3}, 0.6)
                .setIgnoreTimeScale()
                .setEase(Ease::OutBounce)
                .onUpdateVec3([&](Vec3 v) { s.stepValue("scale", v.x); })
                .onComplete([&] { s.event("scale done"); });
        });
    tweenAlpha(root, 0, 1.5).onUpdate([&](float v) { s.stepValue("alpha", v); });

    while (e.clock().frameCount() < totalFrames) {
        int64_t left = totalFrames - e.clock().frameCount();
        int64_t n = 1;
        if (fast) {
            double t = e.realSecondsUntilNextEvent();
            // A negative time means that nothing is pending, so the rest of the run is taken in
            // one step.
            if (t < 0)
                n = left;
            else if (t > kFrameSeconds)
                n = int64_t(std::ceil(t / kFrameSeconds - 1e-6));
            // Keeps a jump from passing the last frame, so both runs stop at the same frame count.
            n = std::min(n, left);
        }
        e.step(double(n) * kFrameSeconds, n);
        ++rec.stepCalls;
    }
    rec.finalPosition = root.findChild("Mover")->localPosition();
    rec.finalAlpha = group.alpha;
    rec.finalScale = root.localScale().x;
    return rec;
}

TEST(FastClock, SkippingIdleFramesChangesNothingObservable) {
    constexpr int64_t kFrames = 240;
    Record slow = runScenario(false, kFrames);
    Record fast = runScenario(true, kFrames);

    EXPECT_EQ(slow.stepCalls, kFrames);
    // With 240 frames, the fast run must need fewer than 80 steps.
    EXPECT_LT(fast.stepCalls, kFrames / 3) << "the fast run should skip most frames";
    EXPECT_EQ(fast.events, slow.events);
    ASSERT_EQ(slow.events.size(), 17u);  // every piece of the scenario ran to its end
    EXPECT_EQ(slow.events.back().first, "scale done");

    EXPECT_NEAR(fast.finalPosition.x, 100, 1e-4);
    EXPECT_EQ(fast.finalPosition, slow.finalPosition);
    EXPECT_EQ(fast.finalAlpha, slow.finalAlpha);
    EXPECT_EQ(fast.finalScale, slow.finalScale);
    EXPECT_EQ(fast.finalScale, 3);

    for (const auto& [tween, values] : fast.steps) {
        SCOPED_TRACE(tween);
        const auto& reference = slow.steps.at(tween);
        // The loop goes over the fast run's steps because they are a subset: the slow run may have
        // frames that the fast one skipped, but not the reverse.
        for (const auto& [frame, v] : values) {
            auto it = reference.find(frame);
            ASSERT_NE(it, reference.end())
                << "step in frame " << frame << " the slow run never made";
            EXPECT_NEAR(v, it->second, 1e-4) << "frame " << frame;
        }
        // The last step is the end value, in the same frame, once.
        EXPECT_EQ(fast.stepOrder.at(tween).back(), slow.stepOrder.at(tween).back());
        EXPECT_EQ(values.rbegin()->second, reference.rbegin()->second);
        EXPECT_EQ(fast.stepOrder.at(tween).size(), values.size());
    }
    // The four tweens are move, value, scale and alpha. Without this count, a tween that never
    // stepped in the fast run would go unnoticed by the loop above.
    EXPECT_EQ(fast.steps.size(), 4u);
}

}  // namespace
}  // namespace platform
