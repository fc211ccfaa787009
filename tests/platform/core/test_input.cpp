// Pointer routing: delivery at the next frame, click against drag past the threshold, enter and
// exit along the tree, the topmost raycast target, ignored targets, and buttons.
#include "platform/core/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

using Log = std::vector<std::string>;

// A component that writes each pointer event it receives to a shared log as "tag:event", so a test
// can compare the exact sequence. The bits given at construction decide which events it claims to
// handle, and thereby whether the router stops at it or goes on to an ancestor.
class Probe : public Component, public PointerHandler {
  public:
    Probe(Log& log, std::string tag, unsigned bits)
        : log_(log), tag_(std::move(tag)), bits_(bits) {}
    unsigned handledEvents() const override { return bits_; }
    void onPointerEnter(const PointerEvent& e) override { put("enter", e); }
    void onPointerExit(const PointerEvent& e) override { put("exit", e); }
    void onPointerDown(const PointerEvent& e) override { put("down", e); }
    void onPointerUp(const PointerEvent& e) override { put("up", e); }
    void onPointerClick(const PointerEvent& e) override { put("click", e); }
    void onBeginDrag(const PointerEvent& e) override { put("beginDrag", e); }
    void onDrag(const PointerEvent& e) override { put("drag", e); }
    void onEndDrag(const PointerEvent& e) override { put("endDrag", e); }
    // A copy of the latest event of any kind, so after a frame it describes only the last one
    // delivered.
    PointerEvent last;

  private:
    void put(const char* what, const PointerEvent& e) {
        log_.push_back(tag_ + ":" + what);
        last = e;
    }
    // Held by reference, so the log has to outlive the probe. Tests therefore declare the log
    // before the engine that owns the tree.
    Log& log_;
    std::string tag_;
    unsigned bits_;
};

constexpr unsigned kAll =
    kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kPointerClick | kAllDrag;
constexpr Vec2 kCentre{640, 360};  // screen centre: inside every box built at (0, 0)

// Gives each test an engine of its own, a log and the input router. Events are queued through
// `in`, delivered by frame() and read back with take().
class InputTest : public ::testing::Test {
  protected:
    // A raycast target of the given size centred at a canvas position.
    Object& box(Object& parent, const std::string& name, Vec2 pos = {0, 0},
                Vec2 size = {100, 100}) {
        // The ImageView makes the box something the hit test can find; an object without a graphic
        // is passed over.
        Object& o = parent.createChild(name);
        o.setLocalPosition(pos.x, pos.y);
        o.setSize(size);
        o.addComponent<ImageView>();
        return o;
    }
    // Hands over the log and leaves it empty, so each comparison covers only the events since the
    // previous one.
    Log take() { return std::exchange(log, {}); }
    void frame() { e.step(kFrameSeconds); }

    // Declared before the engine because members are destroyed in reverse order: the probes in the
    // tree refer to it until the engine is gone. `in` comes after `e` for the matching reason, as
    // it binds to the engine's router.
    Log log;
    Engine e;
    InputRouter& in = e.input();
};

TEST_F(InputTest, ClickIsDeliveredNextFrameStampedWithItsRealTime) {
    Object& b = box(e.screenRoot(), "B");
    Probe& p = b.addComponent<Probe>(log, "b", kAll);
    // Two idle frames put the click in the third one, so its expected time is 3 * kFrameSeconds.
    // At half speed in that last frame, game time would come to only 2.5 frames, which tells the
    // two clocks apart.
    frame();
    frame();
    e.clock().setTimeScale(0.5f);  // game time and real time differ
    in.pointerDown(kCentre);
    in.pointerUp(kCentre);
    EXPECT_TRUE(log.empty());
    // Input waiting in the queue means the next frame is due at once, so the time until the next
    // event is zero.
    EXPECT_EQ(e.realSecondsUntilNextEvent(), 0);
    frame();
    // No move was sent, yet enter comes first: the press itself brings the pointer onto the box.
    EXPECT_EQ(take(), (Log{"b:enter", "b:down", "b:up", "b:click"}));
    EXPECT_DOUBLE_EQ(p.last.clickTime, 3 * kFrameSeconds);
    EXPECT_DOUBLE_EQ(p.last.clickTime, e.clock().realtime());
    EXPECT_EQ(p.last.clickCount, 1);
    EXPECT_EQ(in.lastClickTarget(), &b);
}

TEST(InputRouting, PressBecomesADragOnlyPastTheThreshold) {
    struct Case {
        std::vector<float> moves;  // x offsets from the press point, each in its own frame
        Log expected;              // after the press, including the release at the last point
    };
    // The limit itself counts as a drag: 9.9 units away is still a click, 10 is not. In {5, 10}
    // the first move yields no event, and the second yields both beginDrag and the first drag in
    // one frame.
    const Case cases[] = {
        {{}, {"b:up", "b:click"}},
        {{5, 9.9f, 0}, {"b:up", "b:click"}},
        {{5, 10}, {"b:beginDrag", "b:drag", "b:up", "b:endDrag"}},
        // Back at the press point: still no click after a drag.
        {{30, 0}, {"b:beginDrag", "b:drag", "b:drag", "b:up", "b:endDrag"}},
    };
    for (const Case& c : cases) {
        Log lg;
        Engine local;
        Object& b = local.screenRoot().createChild("B");
        // Wide enough that the largest offset, 30, stays on the box, so a missing click comes from
        // the drag and not from leaving the target.
        b.setSize(200, 100);
        b.addComponent<ImageView>();
        // Enter and exit are masked out to leave only press and drag events in the log.
        b.addComponent<Probe>(lg, "b", kAll & ~(kPointerEnter | kPointerExit));
        local.input().pointerDown(kCentre);
        local.step(kFrameSeconds);
        // The press gets a frame of its own and is checked here, then cleared, so each expected
        // list starts after it.
        EXPECT_EQ(lg, (Log{"b:down"}));
        lg.clear();
        Vec2 at = kCentre;
        for (float dx : c.moves) {
            at = {kCentre.x + dx, kCentre.y};
            local.input().pointerMove(at);
            local.step(kFrameSeconds);
        }
        local.input().pointerUp(at);
        local.step(kFrameSeconds);
        EXPECT_EQ(lg, c.expected) << c.moves.size() << " moves";
        // A gesture that ended as a drag leaves no click target; the last expected entry tells
        // which kind it was.
        EXPECT_EQ(local.input().lastClickTarget(), c.expected.back() == "b:click" ? &b : nullptr);
    }
}

TEST_F(InputTest, DragEventsCarryPressPointAndDeltaAndGoToTheNearestDragHandler) {
    Object& list = box(e.screenRoot(), "List", {0, 0}, {300, 300});
    Probe& scroller = list.addComponent<Probe>(log, "list", kAllDrag);
    Object& item = box(list, "Item");
    // The item takes presses but no drag events, so the drag has to go up to the list while down
    // and up stay with the item.
    item.addComponent<Probe>(log, "item", kPointerDown | kPointerUp | kPointerClick);
    // All three inputs fall into one frame and still arrive in order as separate events. The first
    // move, 20 units, is already past the threshold.
    in.pointerDown(kCentre);
    in.pointerMove({640, 380});
    in.pointerMove({640, 390});
    frame();
    EXPECT_EQ(take(), (Log{"item:down", "list:beginDrag", "list:drag", "list:drag"}));
    EXPECT_EQ(scroller.last.pressPosition, kCentre);
    // The delta runs from the previous move, 390 - 380 = 10, and not from the press point, which
    // would give 30.
    EXPECT_EQ(scroller.last.delta, (Vec2{0, 10}));
    EXPECT_TRUE(scroller.last.dragging);
    in.pointerUp({640, 390});
    frame();
    // The item still gets its up event, but no click, because the gesture turned into a drag of
    // the list.
    EXPECT_EQ(take(), (Log{"item:up", "list:endDrag"}));
}

TEST_F(InputTest, EnterAndExitFollowTheNestedTargets) {
    Object& outer = box(e.screenRoot(), "Outer", {0, 0}, {200, 200});
    outer.addComponent<Probe>(log, "outer", kPointerEnter | kPointerExit);
    // Half of Inner is 25 and half of Outer 100. An offset of 10 thus stays inside both, 80 leaves
    // only Inner, and the corner point leaves both.
    box(outer, "Inner", {0, 0}, {50, 50})
        .addComponent<Probe>(log, "inner", kPointerEnter | kPointerExit);
    in.pointerMove(kCentre);
    frame();
    // Enter runs from the outer object inwards. Moving onto a child is no exit for its parent, so
    // Outer gets its exit only once the pointer has left it too.
    EXPECT_EQ(take(), (Log{"outer:enter", "inner:enter"}));
    in.pointerMove({kCentre.x + 10, kCentre.y});
    frame();
    EXPECT_TRUE(log.empty());
    in.pointerMove({kCentre.x + 80, kCentre.y});
    frame();
    EXPECT_EQ(take(), (Log{"inner:exit"}));
    in.pointerMove({10, 10});
    frame();
    EXPECT_EQ(take(), (Log{"outer:exit"}));
}

// Puts a small masking rectangle on the target's parent, away from the target.
Mask& maskAway(Object& target) {
    // The target must have a parent, since the mask goes there.
    Object& holder = *target.parent();
    holder.setSize(10, 10);
    holder.setLocalPosition(300, 0);
    // The offsets cancel, 300 - 300 = 0, so the target stays under the screen centre while the
    // 10-unit mask sits 300 away. Only the clipping can then make the test miss it.
    target.setLocalPosition(-300, 0);
    return holder.addComponent<Mask>();
}

TEST(InputRouting, TopmostEligibleTargetWins) {
    struct Case {
        const char* what;
        std::function<void(Object& top)> change;
        // False means that the hit falls through to Bottom, not that nothing is hit.
        bool topHit;
    };
    const Case cases[] = {
        {"later sibling on top", [](Object&) {}, true},
        {"inactive", [](Object& t) { t.setActive(false); }, false},
        {"inactive parent", [](Object& t) { t.parent()->setActive(false); }, false},
        {"faded out", [](Object& t) { t.addComponent<FadeGroup>().alpha = 0; }, false},
        {"faded group on the parent",
         [](Object& t) { t.parent()->addComponent<FadeGroup>().alpha = 0; }, false},
        {"not blocking raycasts",
         [](Object& t) { t.addComponent<FadeGroup>().blocksRaycasts = false; }, false},
        {"faded group disabled",
         [](Object& t) {
             // Zero alpha alone would take the target out of the hit test, but a disabled group
             // has no say, so Top is still hit.
             auto& g = t.addComponent<FadeGroup>();
             g.alpha = 0;
             g.setEnabled(false);
         },
         true},
        {"half faded", [](Object& t) { t.addComponent<FadeGroup>().alpha = 0.5f; }, true},
        {"no raycast", [](Object& t) { t.getComponent<ImageView>()->raycastTarget = false; },
         false},
        {"image disabled", [](Object& t) { t.getComponent<ImageView>()->setEnabled(false); },
         false},
        {"moved away", [](Object& t) { t.setLocalPosition(300, 0); }, false},
        {"edge-on",
         [](Object& t) {
             // A quarter turn about the vertical axis leaves the rectangle with no width as seen
             // from the front, so no point can lie on it.
             t.setLocalEulerAngles({0, 90, 0});
         },
         false},
        {"clipped by a mask", [](Object& t) { maskAway(t); }, false},
        {"mask disabled", [](Object& t) { maskAway(t).setEnabled(false); }, true},
    };
    for (const Case& c : cases) {
        Engine local;
        Object& bottom = local.screenRoot().createChild("Bottom");
        bottom.addComponent<ImageView>();
        // Holder carries no graphic and is never a hit itself. It gives Top a parent that the
        // cases can deactivate, fade or mask without touching Bottom.
        Object& holder = local.screenRoot().createChild("Holder");
        Object& top = holder.createChild("Top");
        top.addComponent<ImageView>();
        c.change(top);
        EXPECT_EQ(local.input().hitTest(kCentre), c.topHit ? &top : &bottom) << c.what;
    }
}

TEST_F(InputTest, OverlayAndChildrenAreAboveAndTextIsTransparent) {
    Object& screenBox = box(e.screenRoot(), "Screen");
    Object& child = box(screenBox, "Child", {0, 0}, {20, 20});
    // A child lies above its parent. At 30 units off the centre the point is past the child's half
    // width of 10 but within the parent's 50, so the parent is hit.
    EXPECT_EQ(in.hitTest(kCentre), &child);
    EXPECT_EQ(in.hitTest({kCentre.x + 30, kCentre.y}), &screenBox);
    Object& overlayBox = box(e.overlayRoot(), "Dialog");
    Object& label = overlayBox.createChild("Label");
    // Text does not take part in the hit test here, so a label never takes a click from the box
    // under it.
    label.addComponent<TextView>();
    EXPECT_EQ(in.hitTest(kCentre), &overlayBox);
    // The roots themselves are no targets, so a point on empty space gives null.
    EXPECT_EQ(in.hitTest({10, 10}), nullptr);
    // Nearest handler up the tree: the dialog's.
    overlayBox.addComponent<Probe>(log, "dialog", kPointerClick);
    in.pointerDown(kCentre);
    in.pointerUp(kCentre);
    frame();
    EXPECT_EQ(take(), (Log{"dialog:click"}));
}

TEST(InputRouting, ButtonClicksWhenInteractableAndExposesItsCommand) {
    struct Case {
        const char* what;
        std::function<void(Button&)> change;
        // Where the pointer is released; the press is at the centre in each case.
        Vec2 release;
        bool fires;
    };
    const Case cases[] = {
        {"plain", [](Button&) {}, kCentre, true},
        {"not interactable", [](Button& b) { b.interactable = false; }, kCentre, false},
        {"group not interactable",
         [](Button& b) { b.object().parent()->addComponent<FadeGroup>().interactable = false; },
         kCentre, false},
        {"button disabled", [](Button& b) { b.setEnabled(false); }, kCentre, false},
        {"released outside", [](Button&) {}, {10, 10}, false},
    };
    for (const Case& c : cases) {
        Engine local;
        Object& panel = local.screenRoot().createChild("Panel");
        Object& o = panel.createChild("Ok");
        o.addComponent<ImageView>();
        Button& b = o.addComponent<Button>("ok");
        std::vector<std::string> heard;
        // Both kinds of listener write to one list, which also checks their order: the engine-wide
        // hook hears of the click before the button's own listeners.
        b.onClick.push_back([&] { heard.push_back("listener"); });
        local.buttonClicks().subscribe(
            [&](Button& which) { heard.push_back("hook:" + which.command); });
        c.change(b);
        local.input().pointerDown(kCentre);
        local.step(kFrameSeconds);
        // Press and release go in separate frames, so the button has taken the press before it
        // learns where the release happened.
        local.input().pointerUp(c.release);
        local.step(kFrameSeconds);
        EXPECT_EQ(heard, c.fires ? (std::vector<std::string>{"hook:ok", "listener"})
                                 : std::vector<std::string>{})
            << c.what;
        // Holds for the cases that do not fire as well: a release outside the button must not
        // leave it looking pressed.
        EXPECT_FALSE(b.pressed()) << c.what;
        if (c.fires) {
            ASSERT_NE(local.input().lastClickTarget(), nullptr);
            EXPECT_EQ(local.input().lastClickTarget()->getComponent<Button>()->command, "ok");
        }
    }
}

TEST_F(InputTest, ButtonListenerThatDestroysTheScreenIsSafe) {
    Object& o = box(e.screenRoot(), "Ok");
    Button& b = o.addComponent<Button>("ok");
    int second = 0;
    // Destroys the button's own object while the click listeners are still being run. The second
    // listener has to run all the same.
    b.onClick.push_back([&] { destroy(o); });
    b.onClick.push_back([&] { ++second; });
    in.pointerDown(kCentre);
    in.pointerUp(kCentre);
    frame();
    frame();
    EXPECT_EQ(second, 1);  // destruction waits for the frame's end
    // The router must not keep a pointer to the dead object: its last click target reads as null,
    // and the hit test no longer finds the box.
    EXPECT_EQ(in.lastClickTarget(), nullptr);
    EXPECT_EQ(in.hitTest(kCentre), nullptr);
}

// The hit test keeps world transforms and subtree bounds between calls. Checked against a plain
// walk that composes every transform afresh, over a random tree changed in every way that moves
// what lies under a point: transforms, rectangles, parents, order, activity, graphics, deaths.
Object* plainHit(Object& o, Vec2 canvas, const Affine& parentWorld) {
    // An inactive or destroyed object takes its whole subtree out of the walk.
    if (!o.activeSelf() || o.destroyed()) return nullptr;
    // The parent's transform stands on the left, so a point goes from the object's space through
    // its own matrix first and then through those of its ancestors.
    const Affine world = parentWorld * o.localMatrix();
    auto inside = [&] {
        float det = world.a * world.d - world.b * world.c;
        // An object turned edge-on or scaled to nothing has a determinant near zero and no usable
        // inverse, so it counts as containing no point.
        if (std::fabs(det) < 1e-6f) return false;
        // Takes the point back into the object's own space, where the rectangle is upright
        // whatever the rotation. All four edges count as inside.
        Vec2 l = world.inverse().apply(canvas);
        Rect r = o.localRect();
        return l.x >= r.x && l.x <= r.x + r.w && l.y >= r.y && l.y <= r.y + r.h;
    };
    bool graphic = false;
    for (auto& c : o.components()) {
        // A disabled component neither clips nor catches the pointer.
        if (!c->enabled()) continue;
        // A mask clips its own object along with everything below it, so a point outside ends the
        // walk here before any child is tried. The loop does not stop at a graphic, as a mask may
        // come later in the list.
        if (c->hasRole(kRoleMask) && !inside()) return nullptr;
        if (c->hasRole(kRoleGraphic) && static_cast<Graphic*>(c.get())->raycastTarget)
            graphic = true;
    }
    // Later siblings lie on top, so they are tried first, and every child comes before the object
    // itself.
    for (auto it = o.children().rbegin(); it != o.children().rend(); ++it)
        if (Object* hit = plainHit(**it, canvas, world)) return hit;
    return graphic && inside() ? &o : nullptr;
}

TEST(InputRouting, CachedHitTestsAgreeWithAPlainWalkAsTheTreeChanges) {
    Engine e;
    // The fixed seed repeats the same changes on each run with the same standard library, so a
    // reported round can be reproduced.
    std::mt19937 gen(7);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); };
    // Picks an index from 0 to n - 1, so n must not be zero.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(gen); };
    std::vector<Object*> all{&e.screenRoot()};
    for (int i = 0; i < 40; ++i) {
        // The parent is any object made so far, the root included, which gives a tree of uneven
        // depth.
        Object& o = all[pick(all.size())]->createChild("N" + std::to_string(i));
        o.setSize(uni(10, 200), uni(10, 200));
        o.setLocalPosition(uni(-300, 300), uni(-200, 200));
        // Every third object gets no graphic: it can still move its children but is no target at
        // first.
        if (i % 3 != 0) o.addComponent<ImageView>();
        all.push_back(&o);
    }
    // The raw pointers in `all` would dangle once objects die; a Ref gives null instead, which
    // any() relies on to pass over the dead.
    std::vector<Ref<Object>> refs(all.begin(), all.end());
    // Returns a random living object other than the root, or null when 50 tries find none.
    // Children named "late" are not in refs, so they can be hit but are never picked directly.
    auto any = [&]() -> Object* {
        for (int tries = 0; tries < 50; ++tries)
            if (Object* o = refs[pick(refs.size())].get(); o && o != &e.screenRoot()) return o;
        return nullptr;
    };
    int hits = 0;
    for (int round = 0; round < 300; ++round) {
        Object* o = any();
        if (!o) break;
        // Most changes are followed by hit tests with no frame between, so a cache refreshed only
        // by step() would give stale answers here.
        switch (pick(12)) {
            case 0: o->setLocalPosition(uni(-400, 400), uni(-300, 300)); break;
            case 1: o->setLocalEulerAngles({0, uni(-80, 80), uni(-180, 180)}); break;
            case 2: o->setLocalScale({uni(0.2f, 2), uni(0.2f, 2), 1}); break;
            case 3: o->setSize(uni(5, 300), uni(5, 300)); break;
            case 4: o->setPivot({uni(0, 1), uni(0, 1)}); break;
            case 5: o->setAnchor({uni(0, 1), uni(0, 1)}); break;
            case 6:
                // p may lie below o, so setParent() is also asked to put an object under its own
                // descendant.
                if (Object* p = any(); p && p != o) o->setParent(p, pick(2) == 0);
                break;
            case 7: o->setActive(!o->activeSelf()); break;
            case 8: o->setSiblingIndex(int(pick(4))); break;
            case 9:
                // Flips an existing image between target and non-target, or gives the object its
                // first one.
                if (auto* g = o->getComponent<ImageView>())
                    g->raycastTarget = !g->raycastTarget;
                else
                    o->addComponent<ImageView>();
                break;
            case 10:
                // One in four of these turns destroys something, about six in 300 rounds, which
                // leaves enough of the tree to test. The step that follows carries the destruction
                // out.
                if (pick(4) == 0) destroy(o);
                e.step(kFrameSeconds);
                break;
            case 11: o->createChild("late").addComponent<ImageView>(); break;
        }
        for (int k = 0; k < 20; ++k) {
            // Half the points anywhere, half on some object's rectangle (edges included).
            Vec2 screen{uni(0, 1280), uni(0, 720)};
            // The odd turns aim at an object, since points spread over the whole screen would
            // often hit nothing.
            if (Object* t = any(); t && k % 2) {
                Rect r = t->screenRect();
                screen = {r.x + r.w * uni(0, 1), r.y + r.h * uni(0, 1)};
            }
            // hitTest() takes screen coordinates while the plain walk works in canvas units, so
            // the point is converted for the walk alone.
            Object* want = plainHit(e.screenRoot(), screenToCanvas(screen), Affine{});
            ASSERT_EQ(e.input().hitTest(screen), want)
                << "round " << round << " at " << screen.x << "," << screen.y;
            hits += want != nullptr;
        }
    }
    // Guards against an empty success: if nearly all of the up to 6000 points missed, both methods
    // would agree on null and prove little.
    EXPECT_GT(hits, 500);  // the points did land on things
}

}  // namespace
}  // namespace platform
