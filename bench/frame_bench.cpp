// Cost of one headless frame without drawing: a pointer move routed through hit tests and
// hover, 200 objects of which 50 have an update hook and 50 a waiting sequence, and 100 tweens
// kept running (each restarts when it completes). Budget: 50 microseconds median.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/tween.h"
#include "platform/media/widgets.h"

namespace {

using namespace platform;

// Times one engine step after a pointer move, on a screen filled with objects that carry different
// kinds of work. The components supply update hooks, suspended coroutines and pointer handlers,
// while tweens restart themselves from their completion callbacks. An untimed step runs first so
// that start-up work stays out of the figures, and the tween count is checked at the end.
class Spinner : public Component {
  public:
    float angle = 0;
    void update() override {
        angle += 90.f * float(object().engine()->clock().deltaTime());
        object().setLocalEulerAngles({0, 0, angle});
    }
};

class Pulser : public Component {
  public:
    int beats = 0;
    Sequence beat(double every) {
        for (;;) {
            co_await WaitForSeconds(every);
            ++beats;
        }
    }
};

class Hover : public Component, public PointerHandler {
  public:
    int seen = 0;
    unsigned handledEvents() const override { return kPointerEnter | kPointerExit; }
    void onPointerEnter(const PointerEvent&) override { ++seen; }
    void onPointerExit(const PointerEvent&) override { ++seen; }
};

// Gives each object an endless chain of single tweens: completion calls this again with i + 1. For
// i = 30 the target is (1110 % 1000 - 500, 1590 % 600 - 300) = (-390, 90), reached in 0.4 s. The
// callback holds o by reference, so the object must outlive its tween.
void startLoop(Object& o, int i) {
    float x = float((i * 37) % 1000 - 500);
    float y = float((i * 53) % 600 - 300);
    tweenMoveLocal(o, {x, y, 0}, 0.3 + 0.01 * (i % 20))
        .setEase(i % 2 ? Ease::OutBack : Ease::InOutQuad)
        .onComplete([&o, i] { startLoop(o, i + 1); });
}

void BM_HeadlessFrame(benchmark::State& state) {
    Engine e;
    Object& screen = e.screenRoot();
    for (int i = 0; i < 200; ++i) {
        Object& panel = screen.createChild("Object" + std::to_string(i));
        panel.setSize(60, 40);
        panel.setLocalPosition(float((i % 20) * 60 - 600), float((i / 20) * 60 - 300));
        if (i % 4 == 0) panel.addComponent<Spinner>();
        if (i % 4 == 1) {
            auto& p = panel.addComponent<Pulser>();
            // Periods run from 0.2 to 0.5 s, so the sequences do not all wake in the same frame.
            p.startCoroutine(p.beat(0.2 + 0.05 * (i % 7)));
        }
        if (i % 2 == 0) {
            panel.addComponent<ImageView>();
            panel.addComponent<Hover>();
        }
        if (i < 100) startLoop(panel, i);
    }
    e.step(kFrameSeconds);  // starts
    int frame = 0;
    for (auto _ : state) {
        // One sweep takes 240 frames; frame 60 gives t = 0.25 and a pointer near (370, 560).
        float t = float(frame++ % 240) / 240.f;
        e.input().pointerMove({100 + 1080 * t, 360 + 200 * std::sin(6.28f * t)});
        e.step(kFrameSeconds);
    }
    if (e.tweens().running() != 100) state.SkipWithError("tweens did not keep running");
    state.counters["tweens"] = double(e.tweens().running());
    state.counters["objects"] = double(e.objectCount());
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
