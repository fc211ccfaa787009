// Timelines on the virtual clock: a paused subtree's waits, calls by name and tweens stand still
// and then go on exactly as in a run without the pause, while the rest of the tree goes on; what
// is scheduled into a paused subtree waits too; nothing held counts for the fast mode; pauses
// nest. And PauseUnderPopups: which pop-ups hold its object.
#include "platform/core/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/tween.h"
#include "platform/media/pause_under_popups.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

// Waits of every kind and a repeating call, each noted with the frame it ran in.
class Busy : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void start() override {
        startCoroutine(steps());
        invokeRepeating("tick", 0.25, 0.25, [this] { note("tick"); });
    }
    void note(const std::string& what) {
        log->push_back(object().name() + " " + what + " @" +
                       std::to_string(object().engine()->clock().frameCount()));
    }

private:
    Sequence steps() {
        co_await WaitForSeconds(0.5);
        note("game");
        co_await WaitForSecondsRealtime(0.5);
        note("real");
        co_await NextFrame();
        note("next");
    }
};

struct Trace {
    std::vector<std::string> held, outside;  // the two subtrees' notes
    std::vector<float> heldX, outsideX;      // a tweened position, frame by frame
    std::vector<float> heldXWhilePaused;
};

// Two subtrees doing the same; `held` is paused for `pauseFrames` frames from frame 20 on. Halfway
// into the pause (at frame 20 without one), something outside schedules a call into it.
Trace play(int pauseFrames) {
    Engine e;
    Trace run;
    Object& held = e.screenRoot().createChild("held");
    Object& outside = e.screenRoot().createChild("outside");
    const TimelineId id = e.giveOwnTimeline(held);
    Busy* busy[2];
    Object* mover[2];
    for (int i = 0; i < 2; ++i) {
        Object& root = i == 0 ? held : outside;
        busy[i] = &root.createChild("busy").addComponent<Busy>();
        busy[i]->log = i == 0 ? &run.held : &run.outside;
        mover[i] = &root.createChild("mover");
        tweenMoveLocal(*mover[i], {100, 0, 0}, 1.0).setEase(Ease::InOutQuad);
    }
    for (int frame = 1; frame <= 200 + pauseFrames; ++frame) {
        const bool paused = pauseFrames > 0 && frame >= 20 && frame < 20 + pauseFrames;
        if (pauseFrames > 0 && frame == 20) e.pauseTimeline(id);
        if (pauseFrames > 0 && frame == 20 + pauseFrames) e.resumeTimeline(id);
        if (frame == 20 + pauseFrames / 2)
            busy[0]->invoke("late", 0.2, [b = busy[0]] { b->note("late"); });
        e.step(kFrameSeconds);
        (paused ? run.heldXWhilePaused : run.heldX).push_back(mover[0]->localPosition().x);
        run.outsideX.push_back(mover[1]->localPosition().x);
    }
    return run;
}

// "name what @frame" with the frame moved back by `shift` from frame `from` on.
std::vector<std::string> shifted(const std::vector<std::string>& log, int from, int shift) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        const size_t at = line.rfind('@');
        const int frame = std::stoi(line.substr(at + 1));
        out.push_back(line.substr(0, at + 1) +
                      std::to_string(frame >= from ? frame - shift : frame));
    }
    return out;
}

TEST(Timelines, APausedSubtreeGoesOnExactlyAsIfThePauseHadNotHappened) {
    const Trace plain = play(0);
    const Trace paused = play(1800);  // 30 s
    // The held subtree: everything after the pause's start comes 1800 frames later, in the same
    // order; the call scheduled into it while it stood still came as if at the pause's start.
    EXPECT_EQ(shifted(paused.held, 20, 1800), plain.held);
    EXPECT_EQ(paused.heldX, plain.heldX);
    ASSERT_EQ(paused.heldXWhilePaused.size(), 1800u);
    for (float x : paused.heldXWhilePaused)
        ASSERT_EQ(x, plain.heldX[18]);  // where frame 19 left it
    EXPECT_EQ(std::count_if(plain.held.begin(), plain.held.end(),
                            [](const std::string& l) { return l.starts_with("busy late"); }),
              1);
    // The rest of the tree never stopped.
    EXPECT_EQ(std::vector<std::string>(paused.outside.begin(),
                                       paused.outside.begin() + long(plain.outside.size())),
              plain.outside);
    EXPECT_FLOAT_EQ(paused.outsideX[100], plain.outsideX[100]);
}

TEST(Timelines, HeldCallsWaitForNothingInTheFastModeAndPausesNest) {
    Engine e;
    Object& held = e.screenRoot().createChild("held");
    auto& busy = held.addComponent<Busy>();
    std::vector<std::string> log;
    busy.log = &log;
    const TimelineId id = e.giveOwnTimeline(held);
    e.step(kFrameSeconds);  // starts: a wait of 0.5 s, a call in 0.25 s
    e.step(kFrameSeconds);
    ASSERT_GT(e.realSecondsUntilNextEvent(), 0);
    e.pauseTimeline(id);
    e.pauseTimeline(id);
    EXPECT_TRUE(e.timelines().paused(id));
    EXPECT_LT(e.realSecondsUntilNextEvent(), 0);  // nothing is due while it stands still
    for (int i = 0; i < 600; ++i) e.step(kFrameSeconds);
    e.resumeTimeline(id);
    EXPECT_TRUE(e.timelines().paused(id));  // one pause still in force
    for (int i = 0; i < 60; ++i) e.step(kFrameSeconds);
    EXPECT_TRUE(log.empty());
    e.resumeTimeline(id);
    EXPECT_NEAR(e.timelines().pausedSeconds(id), 11.0, 1e-9);
    const double next = e.realSecondsUntilNextEvent();
    EXPECT_NEAR(next, 0.25 - 1.0 / 60, 1e-9);  // the call (made at frame 1) is as far off as it was
}

// A pop-up: a full-canvas backdrop that takes raycasts.
Object& popup(Object& parent, const std::string& name) {
    Object& o = parent.createChild(name);
    o.setSize(kCanvasWidth, kCanvasHeight);
    o.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0.5f});
    return o;
}

TEST(PauseUnderPopups, HoldsItsObjectOnlyUnderAPopupDrawnOverIt) {
    Engine e;
    Object& table = e.screenRoot().createChild("Table");
    table.setSize(kCanvasWidth, kCanvasHeight);
    auto& pause = table.addComponent<PauseUnderPopups>();
    const TimelineId id = table.ownTimeline();
    ASSERT_NE(id, 0u);
    auto paused = [&] {
        e.step(kFrameSeconds);
        return e.timelines().paused(id);
    };
    Object& below = popup(e.screenRoot(), "Below");
    below.setSiblingIndex(0);  // drawn before the table
    EXPECT_FALSE(paused());
    Object& inside = popup(table, "Inside");
    EXPECT_FALSE(paused());
    destroy(inside);
    Object& result = popup(e.screenRoot(), "Result");
    pause.except.push_back(&result);
    EXPECT_FALSE(paused());
    Object& alert = popup(e.screenRoot(), "Alert");
    EXPECT_TRUE(paused());
    EXPECT_EQ(pause.holder(), &alert);
    // Fading out, it still holds; gone, it lets go.
    alert.addComponent<FadeGroup>().alpha = 0;
    EXPECT_TRUE(paused());
    destroy(alert);
    EXPECT_TRUE(paused());  // destroyed at the end of that frame
    EXPECT_FALSE(paused());
    // Any layer above counts: an advert over the screen.
    Object& advert = popup(e.overlayRoot(), "Advert");
    EXPECT_TRUE(paused());
    advert.setActive(false);
    EXPECT_FALSE(paused());
    // Disabled while holding, it lets go.
    advert.setActive(true);
    EXPECT_TRUE(paused());
    pause.setEnabled(false);
    EXPECT_FALSE(e.timelines().paused(id));
}

}  // namespace
}  // namespace platform
