// Object tree and frame loop: life-cycle hook order, activation, the end-of-frame destroy queue,
// screen changes, path lookup and re-parenting that keeps the on-screen placement.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "recorder.h"

namespace platform {
namespace {

// Each expectation goes through take, which swaps the log for an empty one, so it sees only the
// hooks heard since the take before it. An extra hook therefore fails at the step that caused it.
TEST(EngineHooks, OrderFromCreationThroughDestruction) {
    Log log;  // outlives the engine, whose teardown still logs hooks
    Engine e;
    Object& o = e.screenRoot().createChild("A");
    o.addComponent<Recorder>(log, "a");
    EXPECT_EQ(take(log), (Log{"a:awake", "a:onEnable"}));  // creation is immediate

    // The first step runs start just before update; the second step has no start, because it runs
    // once per component and not once per frame.
    e.step(kFrameSeconds);
    EXPECT_EQ(take(log), (Log{"a:start", "a:update", "a:lateUpdate"}));
    e.step(kFrameSeconds);
    EXPECT_EQ(take(log), (Log{"a:update", "a:lateUpdate"}));

    o.setActive(false);
    EXPECT_EQ(take(log), (Log{"a:onDisable"}));
    e.step(kFrameSeconds);
    EXPECT_TRUE(log.empty());
    o.setActive(true);
    EXPECT_EQ(take(log), (Log{"a:onEnable"}));  // no second awake or start
    e.step(kFrameSeconds);
    EXPECT_EQ(take(log), (Log{"a:update", "a:lateUpdate"}));

    destroy(o);
    EXPECT_TRUE(log.empty());  // queued, not yet applied
    e.step(kFrameSeconds);
    // A destroyed object still gets its whole last frame. The queue is applied after lateUpdate,
    // and an object that is active at that point hears onDisable before onDestroy.
    EXPECT_EQ(take(log), (Log{"a:update", "a:lateUpdate", "a:onDisable", "a:onDestroy"}));
    e.step(kFrameSeconds);
    EXPECT_TRUE(log.empty());
}

TEST(EngineHooks, ComponentDisabledBeforeStartStartsWhenEnabledAgain) {
    Log log;
    Engine e;
    auto& r = e.screenRoot().createChild("A").addComponent<Recorder>(log, "a");
    // awake and onEnable have already run inside addComponent, so this adds only onDisable. The
    // step that follows must not use up the pending start, which is why start shows up after the
    // second onEnable.
    r.setEnabled(false);
    e.step(kFrameSeconds);
    EXPECT_EQ(take(log), (Log{"a:awake", "a:onEnable", "a:onDisable"}));
    r.setEnabled(true);
    e.step(kFrameSeconds);
    EXPECT_EQ(take(log), (Log{"a:onEnable", "a:start", "a:update", "a:lateUpdate"}));
}

TEST(EngineHooks, CreatedInactiveAwakesOnlyWhenFirstActivated) {
    Log log;
    Engine e;
    // Both ways of creating an inactive object: under an inactive parent, and switched off first.
    Object& parent = e.screenRoot().createChild("Parent");
    // The parent has to be inactive before the child gets its recorder. On an active object
    // addComponent would log awake and onEnable at once, and the empty log expected below would
    // fail.
    parent.setActive(false);
    parent.createChild("Child").addComponent<Recorder>(log, "child");
    Object& off = e.screenRoot().createChild("Off");
    off.setActive(false);
    off.addComponent<Recorder>(log, "off");
    e.step(kFrameSeconds);
    EXPECT_TRUE(log.empty());

    parent.setActive(true);
    off.setActive(true);
    // The order follows the two setActive calls: each one runs awake and then onEnable for its own
    // recorder before it returns.
    EXPECT_EQ(take(log), (Log{"child:awake", "child:onEnable", "off:awake", "off:onEnable"}));
    e.step(kFrameSeconds);
    // The phases run across the whole tree: both starts, then both updates, then both lateUpdates.
    // Within a phase the order is that of the tree, with Parent's child ahead of Off.
    EXPECT_EQ(take(log), (Log{"child:start", "off:start", "child:update", "off:update",
                              "child:lateUpdate", "off:lateUpdate"}));
}

TEST(EngineHooks, ChildOfInactiveParentKeepsItsOwnFlag) {
    Log log;
    Engine e;
    Object& parent = e.screenRoot().createChild("Parent");
    Object& child = parent.createChild("Child");
    child.addComponent<Recorder>(log, "c");
    // Drops the awake and onEnable that adding the recorder logged, so the checks below see only
    // activation changes.
    take(log);
    child.setActive(false);
    // The child is already off by its own flag, so switching the parent off and on leaves its
    // effective state unchanged. The single onDisable expected below comes from the child's own
    // setActive.
    parent.setActive(false);
    parent.setActive(true);
    EXPECT_EQ(take(log), (Log{"c:onDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    parent.setActive(false);
    child.setActive(true);  // still under an inactive parent
    EXPECT_TRUE(log.empty());
    // Both flags are now true for the first time since the child was switched off, so onEnable is
    // due here and not at the child's own setActive above.
    parent.setActive(true);
    EXPECT_EQ(take(log), (Log{"c:onEnable"}));
}

TEST(EngineHooks, ComponentAddedDuringUpdateStartsNextFrame) {
    Log log;
    Engine e;
    Object& o = e.screenRoot().createChild("A");
    auto& a = o.addComponent<Recorder>(log, "a");
    e.step(kFrameSeconds);
    bool added = false;
    // The callback is set after the first step, so B appears in the second frame, in the middle of
    // a's update. std::exchange returns the old flag and sets it, so later updates create no
    // further B.
    a.onUpdate = [&] {
        if (!std::exchange(added, true)) o.createChild("B").addComponent<Recorder>(log, "b");
    };
    take(log);
    e.step(kFrameSeconds);
    // B wakes at once, even inside another component's update, but gets no start, update or
    // lateUpdate in that frame.
    EXPECT_EQ(take(log), (Log{"a:update", "b:awake", "b:onEnable", "a:lateUpdate"}));
    e.step(kFrameSeconds);
    // b:start comes ahead of a:update although a is the older component, because pending starts
    // are handled before the first update of a frame.
    EXPECT_EQ(take(log), (Log{"b:start", "a:update", "b:update", "a:lateUpdate", "b:lateUpdate"}));
}

TEST(EngineDestroy, SubtreeGoesAtFrameEndChildrenFirstAndRefsClear) {
    Log log;
    Engine e;
    Object& parent = e.screenRoot().createChild("Parent");
    parent.addComponent<Recorder>(log, "parent");
    Object& child = parent.createChild("Child");
    child.addComponent<Recorder>(log, "child");
    // The handles do not keep their targets alive; they turn false once the objects are gone,
    // which the end of the test checks.
    Ref<Object> parentRef(&parent), childRef(&child);
    e.step(kFrameSeconds);
    take(log);

    destroy(child);  // queued twice over: on its own and with its parent
    destroy(parent);
    destroy(parent);
    EXPECT_EQ(e.findPath("Parent"), nullptr);  // lookups stop finding it at once
    EXPECT_EQ(parent.findChild("Child"), nullptr);
    EXPECT_TRUE(parentRef);  // but it is still usable until the frame ends
    e.step(kFrameSeconds);
    // The step logs the frame's updates first, so only the last four entries are compared. Each
    // hook must appear there once per object, however often the object was queued. onDisable goes
    // from parent to child, onDestroy from child to parent.
    Log tail(log.end() - 4, log.end());
    EXPECT_EQ(tail,
              (Log{"parent:onDisable", "child:onDisable", "child:onDestroy", "parent:onDestroy"}));
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(e.screenRoot().childCount(), 0u);
}

TEST(EngineDestroy, DestroyFromOnDestroyAndOfARootAreHandled) {
    Engine e;
    Object& a = e.screenRoot().createChild("A");
    Object& b = e.screenRoot().createChild("B");
    Ref<Object> bRef(&b);
    // Queues another object from inside onDestroy, so the destroy queue grows while it is being
    // worked through.
    struct Chain : Component {
        Object* other = nullptr;
        void onDestroy() override { destroy(other); }
    };
    a.addComponent<Chain>().other = &b;
    // The call must have no effect: the later steps and the final childCount still use this root.
    destroy(e.screenRoot());  // roots are never destroyed
    destroy(a);
    e.step(kFrameSeconds);
    EXPECT_FALSE(bRef);  // queued while the queue was being applied: still gone this frame
    EXPECT_EQ(e.screenRoot().childCount(), 0u);
}

TEST(EngineScreens, LoadQueuesChangeKeepsSurvivorsAndBuildsNewScreen) {
    Log log;
    Engine e;
    // The builder runs when the screen is loaded, not when it is registered, and fills the root it
    // is handed. It captures the log by reference, so the log has to exist for as long as the
    // screen can be loaded.
    e.registerScreen("Menu", [&](Object& root) {
        root.createChild("Panel").addComponent<Recorder>(log, "panel");
        Object& music = root.createChild("Music");
        music.setDontDestroyOnLoad(true);
        music.setLocalPosition(100, 50);
        music.addComponent<Recorder>(log, "music");
    });
    e.registerScreen("Play", [&](Object& root) { root.createChild("Table"); });
    // A name that was never registered is refused with false.
    EXPECT_FALSE(e.loadScreen("Nowhere"));
    // loadScreenNow switches before it returns, so the new screen can be looked up without a step.
    // loadScreen, used further down, only marks the change as pending until the next step.
    ASSERT_TRUE(e.loadScreenNow("Menu"));
    EXPECT_EQ(e.currentScreen(), "Menu");
    ASSERT_NE(e.findPath("Menu/Panel"), nullptr);
    Object* music = e.findPath("Music");
    e.step(kFrameSeconds);
    take(log);

    ASSERT_TRUE(e.loadScreen("Play"));
    EXPECT_TRUE(e.screenLoadPending());
    EXPECT_EQ(e.currentScreen(), "Menu");
    e.step(kFrameSeconds);
    EXPECT_EQ(e.currentScreen(), "Play");
    EXPECT_FALSE(e.screenLoadPending());
    // The old screen's objects get their last hooks; the survivor gets none.
    EXPECT_EQ(std::count(log.begin(), log.end(), "panel:onDestroy"), 1);
    // The log was emptied before the change, so this count covers just the step that switched
    // screens.
    EXPECT_EQ(std::count(log.begin(), log.end(), "music:onDisable"), 0);
    EXPECT_EQ(e.findPath("Panel"), nullptr);
    EXPECT_NE(e.findPath("Play/Table"), nullptr);
    // Comparing pointers shows that the survivor is the same object and not a rebuilt one. The
    // assertion must stop the test on a mismatch, since the pointer is used right after.
    ASSERT_EQ(e.findPath("Music"), music);
    EXPECT_EQ(music->parent(), &e.persistentRoot());
    EXPECT_FLOAT_EQ(music->position().x, 100);
    EXPECT_FLOAT_EQ(music->position().y, 50);
}

TEST(EnginePaths, LookupByPathAndLayer) {
    Engine e;
    e.registerScreen("Dashboard", [](Object& root) {
        root.createChild("Panel").createChild("Ok");
        // Inner is renamed after creation, and the lookup below finds it under its new name.
        root.createChild("Dup").createChild("Inner").setName("InScreen");
    });
    ASSERT_TRUE(e.loadScreenNow("Dashboard"));
    Object& dialog = e.overlayRoot().createChild("Dialog");
    Object& ok = dialog.createChild("Body").createChild("Ok");
    e.overlayRoot().createChild("Dup").createChild("InOverlay");
    // A second sibling with the same name. The overlay root now holds Dialog at index 0, the older
    // Dup at 1 and this one at 2, which is what child(1) in the table relies on.
    Object& later = e.overlayRoot().createChild("Dup");
    later.createChild("InLater");

    // The table stores a pointer into this string, so the string must be a named local that
    // outlives the loop, not a temporary.
    const std::string overlayName = e.overlayRoot().name();
    Object* panelOk = e.screenRoot().find("Panel/Ok");
    ASSERT_NE(panelOk, nullptr);
    struct Case {
        const char* path;
        Object* expected;
    };
    // A path that fails under one match is tried under the next. For Dup/InOverlay the last Dup
    // holds only InLater, so the search goes back to the older Dup and finds it there.
    // Dup/InScreen fails in both overlay siblings and is then found in the screen layer.
    const Case cases[] = {
        {"Dialog/Body/Ok", &ok},
        {"/Dialog/Body/Ok", &ok},
        {"Dialog/Body/Nope", nullptr},
        {"Panel/Ok", panelOk},
        {"Dashboard/Panel/Ok", panelOk},          // the screen's name
        {"Screen/Panel/Ok", panelOk},             // the layer's name
        {overlayName.c_str(), &e.overlayRoot()},  // a layer root itself
        {"Dup", &later},                          // topmost layer, last sibling first
        {"Dup/InOverlay", later.parent()->child(1)->child(0)},
        {"Dup/InScreen", e.screenRoot().child(1)->child(0)},  // falls through to a lower layer
        {"", nullptr},
        {"Missing", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(e.findPath(c.path), c.expected) << c.path;
    // path leaves out the layer's name, and its result can be passed straight back to findPath.
    EXPECT_EQ(ok.path(), "Dialog/Body/Ok");
    EXPECT_EQ(e.findPath(ok.path()), &ok);
}

TEST(EngineReparent, KeepWorldHoldsPlacementAndActivationFollowsNewParent) {
    Log log;
    Engine e;
    Object& a = e.screenRoot().createChild("A");
    a.setLocalPosition(200, -100);
    // Both parents scale evenly on the two axes. Uneven scaling combined with rotation would shear
    // the item, which a local position, angle and scale cannot express.
    a.setLocalScale(2);
    a.setLocalEulerAngles({0, 0, 90});
    Object& b = e.screenRoot().createChild("B");
    b.setLocalPosition(-300, 40);
    b.setLocalScale(0.5f);
    b.setLocalEulerAngles({0, 0, -30});
    Object& item = a.createChild("Item");
    item.setLocalPosition(10, 20);
    item.setLocalEulerAngles({0, 0, 15});
    item.addComponent<Recorder>(log, "item");
    // Item turns 90 + 15 = 105 degrees at scale 2 under A. To look the same under B, which has -30
    // degrees and scale 0.5, it needs a local angle of 135 degrees and a local scale of 4.
    Vec3 before = item.position();
    float angle = item.worldAngleZ();
    Vec2 scale = item.worldScale();
    Rect rect = item.screenRect();

    // B is switched off before the move, so the re-parenting itself has to send onDisable to the
    // item.
    b.setActive(false);
    take(log);
    item.setParent(&b, true);
    EXPECT_EQ(item.parent(), &b);
    EXPECT_EQ(a.childCount(), 0u);
    EXPECT_EQ(take(log), (Log{"item:onDisable"}));
    // The placement passes through the new parent's inverse in floating point, so it is compared
    // with a tolerance and not exactly.
    EXPECT_NEAR(item.position().x, before.x, 1e-3);
    EXPECT_NEAR(item.position().y, before.y, 1e-3);
    EXPECT_NEAR(item.worldAngleZ(), angle, 1e-4);
    EXPECT_NEAR(item.worldScale().x, scale.x, 1e-5);
    EXPECT_NEAR(item.worldScale().y, scale.y, 1e-5);
    EXPECT_NEAR(item.screenRect().x, rect.x, 1e-2);
    EXPECT_NEAR(item.screenRect().w, rect.w, 1e-2);

    b.setActive(true);
    EXPECT_EQ(take(log), (Log{"item:onEnable"}));
    Vec3 local = item.localPosition();
    item.setParent(&a, false);  // local values kept as they are
    EXPECT_EQ(item.localPosition(), local);

    // Item would become a child of its own child. The refusal must leave the old parent in place.
    item.setParent(&item.createChild("Grandchild"));  // refused: a cycle
    EXPECT_EQ(item.parent(), &a);
}

TEST(EngineRefs, AHandleStaysDeadWhenItsTargetsStorageIsReused) {
    // Handles check a generation, not a pointer: objects and components made after a death take
    // over the dead ones' slots (and often their memory), which must not revive the old handles.
    Engine e;
    std::vector<Ref<Object>> dead;
    std::vector<Ref<Component>> deadParts;
    for (int i = 0; i < 50; ++i) {
        Object& o = e.screenRoot().createChild("Old");
        dead.emplace_back(&o);
        deadParts.emplace_back(&o.addComponent<Component>());
        // destroy only queues, so all fifty objects are alive together until the step below and no
        // storage is reused within this loop.
        destroy(o);
    }
    e.step(kFrameSeconds);
    std::vector<Ref<Object>> fresh;
    for (int i = 0; i < 50; ++i) {
        Object& o = e.screenRoot().createChild("New");
        o.addComponent<Component>();
        fresh.emplace_back(&o);
    }
    for (auto& r : dead) EXPECT_FALSE(r);
    for (auto& r : deadParts) EXPECT_FALSE(r);
    for (auto& r : fresh) EXPECT_TRUE(r);
    // A copy carries over the dead generation, so it is as dead as the handle it came from.
    Ref<Object> copy = dead.front();
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(Ref<Object>() == nullptr);
}

// Three types for the lookup: Derived can answer for Base, while Other shares nothing with them
// but Component.
class Base : public Component {};
class Derived : public Base {};
class Other final : public Component {};

TEST(EngineComponents, LookupByExactTypeAndByBaseClass) {
    Engine e;
    Object& o = e.screenRoot().createChild("O");
    Other& other = o.addComponent<Other>();
    Derived& derived = o.addComponent<Derived>();
    // Added after Derived on purpose: a lookup that took the first component convertible to Base
    // would return the Derived one here.
    Base& base = o.addComponent<Base>();
    EXPECT_EQ(o.getComponent<Other>(), &other);
    EXPECT_EQ(o.getComponent<Derived>(), &derived);
    EXPECT_EQ(o.getComponent<Base>(), &base);  // the exact type first, then the first derived one
    Object& p = e.screenRoot().createChild("P");
    p.addComponent<Other>();
    Derived& onlyDerived = p.addComponent<Derived>();
    for (int i = 0; i < 2; ++i) {  // the second time from what the first lookup learnt
        EXPECT_EQ(p.getComponent<Base>(), &onlyDerived);
        // No component here is exactly a Component, so the first one in the list answers, which is
        // the Other.
        EXPECT_EQ(p.getComponent<Component>(), p.components().front().get());
        EXPECT_EQ(e.screenRoot().getComponent<Base>(), nullptr);
    }
}

}  // namespace
}  // namespace platform
