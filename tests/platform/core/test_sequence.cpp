// Sequences and calls scheduled by name, on the virtual clock: when each wait resumes, child
// sequences, abandonment (destroy, deactivate, stop), real against game time, invoke/cancel.
#include "platform/core/sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace platform {
namespace {

using Log = std::vector<std::string>;

// Steps an Engine by hand in frames of fixed length and checks in which frame a waiting coroutine
// or a named call goes on. The helper coroutines report through references to the test's variables
// or a component's fields, which must therefore outlive any step that could resume them. Frame
// numbers come from the current engine, and each test case builds its own, so counting starts
// afresh and the first step is frame 1. A frame lasts 1/60 s, which turns a wait of 0.1 s into 6
// frames.
int64_t frameNow() {
    return Engine::current()->clock().frameCount();
}

void stepFrames(Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.step(kFrameSeconds);
}

// Sets a flag when destroyed: shows that a coroutine frame was torn down.
struct Guard {
    bool* destroyed;
    // Runs when the coroutine body ends normally as well as when its frame is destroyed early, so
    // the tests pair it with a separate `resumed` flag to tell the two apart.
    ~Guard() { *destroyed = true; }
};

enum class Wait { Game, Real, Next };

// `kind` and `seconds` are copied into the coroutine frame, but resumedAt stays a reference. It is
// written only after the wait, so a sequence still waiting or abandoned leaves the caller's -1 in
// place.
Sequence waitOnce(Wait kind, double seconds, int64_t& resumedAt) {
    switch (kind) {
        case Wait::Game:
            co_await WaitForSeconds(seconds);
            break;
        case Wait::Real:
            co_await WaitForSecondsRealtime(seconds);
            break;
        case Wait::Next:
            co_await NextFrame();
            break;
    }
    resumedAt = frameNow();
}

// Starts its sequence from update() of the first frame it is updated in.
class StartsInUpdate : public Component {
  public:
    Wait kind = Wait::Next;
    double seconds = 0;
    int64_t startedAt = -1, resumedAt = -1;
    void update() override {
        // startedAt doubles as the "already started" mark: -1 until the first update, a frame
        // number afterwards. Without this check each update would start another sequence.
        if (startedAt >= 0) return;
        startedAt = frameNow();
        startCoroutine(waitOnce(kind, seconds, resumedAt));
    }
};

struct WaitCase {
    Wait kind;
    double seconds;
    int64_t frame;  // frame in which the sequence goes on
};

TEST(SequenceWaits, ResumeFrameFromOutsideAFrame) {
    // These start before the first step, at frame 0. A zero or negative wait still costs one
    // frame, like NextFrame. A wait ends in the first frame whose time has reached it: 0.051 s is
    // 3.06 frames, hence frame 4.
    const WaitCase cases[] = {
        {Wait::Next, 0, 1},     {Wait::Game, 0, 1},
        {Wait::Game, -1, 1},    {Wait::Game, kFrameSeconds, 1},
        {Wait::Game, 0.05, 3},  // three frames exactly, despite rounding of the summed deltas
        {Wait::Game, 0.051, 4}, {Wait::Game, 0.5, 30},
        {Wait::Real, 0.1, 6},   {Wait::Real, 1.0, 60},
    };
    for (const WaitCase& c : cases) {
        Engine e;
        auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
        int64_t resumedAt = -1;
        comp.startCoroutine(waitOnce(c.kind, c.seconds, resumedAt));
        // Even a zero or negative wait must suspend rather than run on inside startCoroutine.
        EXPECT_EQ(resumedAt, -1);
        stepFrames(e, 70);
        EXPECT_EQ(resumedAt, c.frame) << int(c.kind) << " " << c.seconds;
        EXPECT_EQ(comp.runningCoroutines(), 0u);
    }
}

TEST(SequenceWaits, ResumeFrameWhenStartedDuringUpdate) {
    // Here the wait begins in frame 1 and is counted from there: 0.05 s is three frames, so 1 + 3
    // = 4, and 0.1 s of real time gives 1 + 6 = 7.
    const WaitCase cases[] = {
        {Wait::Next, 0, 2},
        {Wait::Game, kFrameSeconds, 2},
        {Wait::Game, 0.05, 4},
        {Wait::Real, 0.1, 7},
    };
    for (const WaitCase& c : cases) {
        Engine e;
        auto& comp = e.screenRoot().createChild("A").addComponent<StartsInUpdate>();
        comp.kind = c.kind;
        comp.seconds = c.seconds;
        stepFrames(e, 10);
        EXPECT_EQ(comp.startedAt, 1);
        EXPECT_EQ(comp.resumedAt, c.frame) << int(c.kind) << " " << c.seconds;
    }
}

Sequence childWaits(Log& log) {
    log.push_back("child begins " + std::to_string(frameNow()));
    co_await WaitForSeconds(0.2);
    log.push_back("child ends " + std::to_string(frameNow()));
}

Sequence childAtOnce(Log& log) {
    log.push_back("instant child " + std::to_string(frameNow()));
    // The co_return is what makes this function a coroutine, since it has no wait of its own.
    co_return;
}

Sequence parentSeq(Log& log) {
    co_await WaitForSeconds(0.1);
    log.push_back("parent " + std::to_string(frameNow()));
    // The child starts in the frame the parent reaches this line, and the parent goes on in the
    // frame the child ends, so awaiting adds no frame of its own.
    co_await childWaits(log);
    log.push_back("parent after child " + std::to_string(frameNow()));
    co_await childAtOnce(log);
    co_await NextFrame();
    log.push_back("parent done " + std::to_string(frameNow()));
}

TEST(SequenceChild, AwaitedChildRunsToItsEndThenParentGoesOn) {
    Engine e;
    auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
    Log log;
    SequenceHandle h = comp.startCoroutine(parentSeq(log));
    stepFrames(e, 30);
    // 0.1 s brings the parent to frame 6, the child's 0.2 s adds 12 and gives 18, the instant
    // child costs nothing, and NextFrame leads to 19.
    EXPECT_EQ(log, (Log{"parent 6", "child begins 6", "child ends 18", "parent after child 18",
                        "instant child 18", "parent done 19"}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(comp.runningCoroutines(), 0u);
}

Sequence throwingChild() {
    // Waiting first makes the exception come out of a later engine step instead of the
    // startCoroutine call.
    co_await NextFrame();
    throw std::runtime_error("broken");
}

Sequence parentOfThrower(bool& continued) {
    co_await throwingChild();
    continued = true;
}

TEST(SequenceChild, ExceptionInChildStopsTheWholeSequence) {
    Engine e;
    auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
    bool continued = false;
    SequenceHandle h = comp.startCoroutine(parentOfThrower(continued), "thrower");
    // The engine has to contain the exception: if it left step(), the test would fail here.
    stepFrames(e, 3);
    EXPECT_FALSE(continued);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(comp.runningCoroutines(), 0u);
}

Sequence guarded(bool& torn, bool& resumed) {
    Guard g{&torn};
    co_await WaitForSeconds(1);
    resumed = true;
}

Sequence guardedParent(bool& parentTorn, bool& childTorn, bool& resumed) {
    Guard g{&parentTorn};
    // Parent and child share `resumed`, so a single flag shows whether either of them got past its
    // wait.
    co_await guarded(childTorn, resumed);
    resumed = true;
}

TEST(SequenceAbandon, DestroyTearsDownEveryFrameAtFrameEnd) {
    Engine e;
    Object& o = e.screenRoot().createChild("A");
    auto& comp = o.addComponent<Component>();
    bool parentTorn = false, childTorn = false, resumed = false;
    comp.startCoroutine(guardedParent(parentTorn, childTorn, resumed));
    e.step(kFrameSeconds);
    destroy(o);
    // destroy() only marks the object; the coroutine frames live until the end of the next step.
    EXPECT_FALSE(parentTorn);
    e.step(kFrameSeconds);
    EXPECT_TRUE(parentTorn);
    EXPECT_TRUE(childTorn);
    // 90 frames are 1.5 s, well past the 1 s wait, so a sequence left alive by mistake would have
    // set `resumed`.
    stepFrames(e, 90);
    EXPECT_FALSE(resumed);
}

TEST(SequenceAbandon, DeactivationAndStopAbandonAtOnce) {
    Engine e;
    Object& o = e.screenRoot().createChild("A");
    auto& comp = o.addComponent<Component>();
    bool tornA = false, tornB = false, tornC = false, resumed = false;
    comp.startCoroutine(guarded(tornA, resumed));
    SequenceHandle b = comp.startCoroutine(guarded(tornB, resumed));
    EXPECT_TRUE(b.running());
    b.stop();
    // No step has run yet, so the Guard exists only because startCoroutine runs the body up to its
    // first wait at once. stop() destroys that frame before it returns.
    EXPECT_TRUE(tornB);
    EXPECT_FALSE(b.running());
    // Stopping through a handle ends that one sequence; the other one on the same component goes
    // on waiting.
    EXPECT_FALSE(tornA);
    b.stop();  // a second stop is harmless

    o.setActive(false);
    EXPECT_TRUE(tornA);
    // Activating the object again does not bring back the abandoned sequence, but the component
    // can start new ones.
    o.setActive(true);
    comp.startCoroutine(guarded(tornC, resumed));
    comp.stopAllCoroutines();
    EXPECT_TRUE(tornC);
    stepFrames(e, 90);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(comp.runningCoroutines(), 0u);
}

struct SelfStopper : Component {
    SequenceHandle handle;
    bool torn = false, afterStop = false, resumed = false;
    bool viaStopAll = false;
    Sequence run() {
        Guard g{&torn};
        // This wait lets startCoroutine return, so that `handle` has been assigned before the body
        // uses it.
        co_await NextFrame();
        if (viaStopAll)
            stopAllCoroutines();
        else
            handle.stop();
        afterStop = true;  // the current step still finishes, up to the next wait
        // The stopped sequence suspends here, and its frame is destroyed instead of being kept for
        // the 0.1 s.
        co_await WaitForSeconds(0.1);
        resumed = true;
    }
};

TEST(SequenceAbandon, SequenceThatStopsItselfIsNotResumed) {
    for (bool viaStopAll : {false, true}) {
        Engine e;
        auto& s = e.screenRoot().createChild("A").addComponent<SelfStopper>();
        s.viaStopAll = viaStopAll;
        s.handle = s.startCoroutine(s.run());
        e.step(kFrameSeconds);
        EXPECT_TRUE(s.afterStop);
        EXPECT_TRUE(s.torn);  // reaped as soon as it suspended
        EXPECT_FALSE(s.handle.running());
        stepFrames(e, 20);
        EXPECT_FALSE(s.resumed);
        EXPECT_EQ(s.runningCoroutines(), 0u);
    }
}

TEST(SequenceTime, GameWaitsFreezeAtTimeScaleZeroRealWaitsRun) {
    Engine e;
    auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
    e.clock().setTimeScale(0);
    int64_t game = -1, real = -1, invoked = -1;
    comp.startCoroutine(waitOnce(Wait::Game, 0.1, game));
    comp.startCoroutine(waitOnce(Wait::Real, 0.1, real));
    comp.invoke("later", 0.1, [&] { invoked = frameNow(); });
    stepFrames(e, 30);
    // Real time ignores the scale, so 0.1 s still ends in frame 6, while the game clock stays at 0
    // and holds both the game wait and the invoke.
    EXPECT_EQ(real, 6);
    EXPECT_EQ(game, -1);
    EXPECT_EQ(invoked, -1);
    EXPECT_DOUBLE_EQ(e.clock().time(), 0);

    e.clock().setTimeScale(0.5f);  // 0.1 s of game time takes 12 frames now
    stepFrames(e, 12);
    // 30 frozen frames plus 12 at half speed: nothing of the 0.1 s was used up during the freeze.
    EXPECT_EQ(game, 42);
    EXPECT_EQ(invoked, 42);
}

TEST(SequenceOrder, CallsDueTogetherRunInSchedulingOrder) {
    Engine e;
    auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
    Log log;
    comp.invoke("first", 0.1, [&] { log.push_back("first"); });
    int64_t seqAt = -1;
    // The log and the frame number are passed as parameters, not captured. The closure is a
    // temporary that dies at the end of this statement, so captures would dangle after the first
    // wait, whereas parameters are kept in the coroutine frame.
    comp.startCoroutine([](Log& l, int64_t& at) -> Sequence {
        co_await WaitForSeconds(0.1);
        at = frameNow();
        l.push_back("sequence");
    }(log, seqAt));
    comp.invoke("third", 0.1, [&] { log.push_back("third"); });
    // Scheduled last but due first: the due time decides, and scheduling order only settles ties.
    comp.invoke("earlier", 0.05, [&] { log.push_back("earlier"); });
    stepFrames(e, 10);
    EXPECT_EQ(log, (Log{"earlier", "first", "sequence", "third"}));
    EXPECT_EQ(seqAt, 6);
}

TEST(SequenceInvoke, InvokeOnceCancelByNameAndAll) {
    Engine e;
    Object& o = e.screenRoot().createChild("A");
    auto& comp = o.addComponent<Component>();
    std::vector<int64_t> calls;
    comp.invoke("a", 0.1, [&] { calls.push_back(frameNow()); });
    // Negative values mark calls that must never run, so one showing up in `calls` tells which
    // cancellation failed.
    comp.invoke("b", 0.1, [&] { calls.push_back(-1); });
    comp.invoke("c", 0.2, [&] { calls.push_back(-2); });
    comp.invoke("d", 0.2, [&] { calls.push_back(-3); });
    EXPECT_TRUE(comp.isInvoking("a"));
    comp.cancelInvoke("b");
    EXPECT_FALSE(comp.isInvoking("b"));
    // Eight frames pass the 0.1 s calls, due in frame 6, but not the 0.2 s ones, due in frame 12.
    // "c" and "d" are thus still pending when cancelInvoke() without a name drops them.
    stepFrames(e, 8);
    EXPECT_EQ(calls, (std::vector<int64_t>{6}));
    EXPECT_FALSE(comp.isInvoking("a"));
    comp.cancelInvoke();
    EXPECT_FALSE(comp.isInvoking("c"));

    comp.invoke("gone", 0.1, [&] { calls.push_back(-4); });
    // The pending call must go with its object; 30 more frames would have reached its 0.1 s.
    destroy(o);
    stepFrames(e, 30);
    EXPECT_EQ(calls, (std::vector<int64_t>{6}));
}

TEST(SequenceInvoke, RepeatingKeepsToItsScheduleAndCanCancelItself) {
    struct Case {
        double delay, rate;
        std::vector<int64_t> frames;  // calls within the first 30 frames
    };
    // Due times are multiples of the rate, not counted from the frame of the last call. At 0.11 s
    // they fall at 6.6, 13.2, 19.8 and 26.4 frames, rounded up to 7, 14, 20 and 27; counting from
    // frame 1 would give 8 instead of 7.
    const Case cases[] = {
        {0.05, 0.1, {3, 9, 15, 21, 27}},
        // Not a whole number of frames: calls at 0, 0.11, 0.22, ... without drifting later.
        {0, 0.11, {1, 7, 14, 20, 27}},
        {0.1, 0, {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                  19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},  // a zero rate repeats once a
                                                                     // frame, never in a loop
    };
    for (const Case& c : cases) {
        Engine e;
        auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
        std::vector<int64_t> frames;
        comp.invokeRepeating("tick", c.delay, c.rate, [&] { frames.push_back(frameNow()); });
        stepFrames(e, 30);
        EXPECT_EQ(frames, c.frames) << c.delay << " " << c.rate;
        EXPECT_TRUE(comp.isInvoking("tick"));
    }

    Engine e;
    auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
    int count = 0;
    comp.invokeRepeating("tick", 0, 0.1, [&] {
        // The third call cancels its own name while it is running, and that must also prevent the
        // repeat that would follow it.
        if (++count == 3) comp.cancelInvoke("tick");
    });
    stepFrames(e, 60);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(comp.isInvoking("tick"));
}

TEST(SequenceInvoke, ACallThatSchedulesItselfAgainAndNamesSharedByCalls) {
    // The way a deal hands out cards: each call schedules the next under the same name.
    Engine e;
    auto& comp = e.screenRoot().createChild("A").addComponent<Component>();
    std::vector<int64_t> deals;
    // A lambda cannot name itself, so it goes through this std::function, captured by reference.
    // The variable must therefore outlive the whole chain of calls.
    std::function<void()> dealOne = [&] {
        deals.push_back(frameNow());
        // The size is tested after the push, so the fifth call schedules nothing and the chain
        // ends in frame 15, leaving the name free.
        if (deals.size() < 5) comp.invoke("deal", 0.05, dealOne);
    };
    comp.invoke("deal", 0.05, dealOne);
    stepFrames(e, 30);
    EXPECT_EQ(deals, (std::vector<int64_t>{3, 6, 9, 12, 15}));
    EXPECT_FALSE(comp.isInvoking("deal"));

    // Several pending calls of one name are all cancelled by it; a repeating call that
    // schedules more calls while it runs keeps repeating.
    int once = 0, ticks = 0;
    comp.invoke("x", 0.1, [&] { ++once; });
    comp.invoke("x", 0.2, [&] { ++once; });
    comp.invokeRepeating("tick", 0, 0.1, [&] {
        ++ticks;
        comp.invoke("extra" + std::to_string(ticks), 1.0, [] {});
    });
    comp.cancelInvoke("x");
    EXPECT_FALSE(comp.isInvoking("x"));
    // The repeating call was made at frame 30, so it runs in frames 31, 36, 42, 48, 54 and 60, six
    // times by frame 61. The "extra" calls lie 1 s ahead and are still pending then.
    stepFrames(e, 31);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(ticks, 6);
    EXPECT_TRUE(comp.isInvoking("tick"));
}

}  // namespace
}  // namespace platform
