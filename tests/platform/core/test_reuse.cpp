// Using objects again instead of destroying and building them: a retired object is gone for
// everything but its pool (hooks, handles, tweens, calls, sequences) and comes back as if just
// created; a screen loaded over itself with a reset keeps its objects, put back as built, with the
// hooks of a destruction and a creation, and loses what it gained meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/core/tween.h"
#include "platform/media/widgets.h"
#include "recorder.h"

namespace platform {
namespace {

Sequence logAfter(Log& log, double seconds) {
    co_await WaitForSeconds(seconds);
    log.push_back("waited");
}

TEST(Reuse, ARetiredObjectIsGoneForAllButItsPoolAndComesBackNew) {
    Log log;
    Engine e;
    Object& parent = e.screenRoot().createChild("Hand");
    parent.createChild("First");
    Object& card = parent.createChild("Card");
    auto& hooks = card.addComponent<Recorder>(log, "card");
    e.step(kFrameSeconds);
    takeLifeCycle(log);
    Ref<Object> handle(&card);
    bool completed = false, called = false;
    tweenMoveLocal(card, {50, 0, 0}, 0.5).onComplete([&] { completed = true; });
    hooks.invoke("later", 0.2, [&] { called = true; });
    hooks.startCoroutine(logAfter(log, 0.2));

    e.step(kFrameSeconds);
    std::unique_ptr<Object> kept = e.retire(card);
    ASSERT_TRUE(kept);
    EXPECT_EQ(takeLifeCycle(log), (Log{"card:onDisable", "card:onDestroy"}));
    EXPECT_FALSE(handle);
    EXPECT_EQ(parent.childCount(), 1u);
    EXPECT_EQ(e.findPath("Hand/Card"), nullptr);
    const float x = kept->localPosition().x;
    for (int i = 0; i < 60; ++i) e.step(kFrameSeconds);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.empty());  // the sequence ended with its component's first life
    EXPECT_FLOAT_EQ(kept->localPosition().x, x);

    // Back at the end of another parent, as if made there: awake, onEnable, start next frame.
    Object& table = e.screenRoot().createChild("Table");
    table.createChild("Slot");
    Object& back = e.revive(std::move(kept), table);
    EXPECT_EQ(&back, &card);
    EXPECT_EQ(table.child(1), &card);
    EXPECT_EQ(takeLifeCycle(log), (Log{"card:awake", "card:onEnable"}));
    e.step(kFrameSeconds);
    EXPECT_EQ(takeLifeCycle(log), (Log{"card:start"}));
    EXPECT_FALSE(handle);  // an old handle stays dead; a new one lives
    EXPECT_TRUE(Ref<Object>(&card));
    EXPECT_EQ(e.findPath("Table/Card"), &card);
    EXPECT_EQ(e.retire(e.screenRoot()), nullptr);  // never a layer root
}

TEST(Reuse, AScreenLoadedOverItselfIsPutBackAsBuilt) {
    Log log;
    Engine e;
    int built = 0, resets = 0;
    Ref<Recorder> panelHooks;
    e.registerScreen(
        "Play",
        [&](Object& root) {
            ++built;
            Object& panel = root.createChild("Panel");
            panel.setLocalPosition(10, 20);
            panelHooks = &panel.addComponent<Recorder>(log, "panel");
            addText(panel, "Label", "", {}, {0, 0}, {100, 20});
            Object& hidden = root.createChild("Hidden");
            hidden.addComponent<Recorder>(log, "hidden");
            hidden.setActive(false);
            root.createChild("Last");
            Object& music = root.createChild("Music");
            music.setDontDestroyOnLoad(true);
            music.setLocalPosition(5, 5);
        },
        [&](Object&) { ++resets; });
    ASSERT_TRUE(e.loadScreenNow("Play"));
    e.step(kFrameSeconds);
    takeLifeCycle(log);

    // A game changes what was built and adds objects of its own.
    Object* panel = e.findPath("Play/Panel");
    Object* hidden = e.findPath("Play/Hidden");
    panel->setLocalPosition(300, 0);
    panel->setAsLastSibling();
    panel->getComponentInChildren<TextView>()->text = "Game Starting...";
    hidden->setActive(true);
    e.screenRoot().createChild("Popup");
    e.findPath("Play/Music")->setLocalPosition(100, 50);
    bool completed = false;
    tweenScale(*panel, {2, 2, 2}, 1).onComplete([&] { completed = true; });
    takeLifeCycle(log);

    ASSERT_TRUE(e.loadScreen("Play"));
    e.step(kFrameSeconds);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(resets, 1);
    // Shown during the game, the hidden one starts in that frame. Then each component hears the
    // end of its old life (in the order the game left the objects in)
    // and the start of the new one (in the order they were built); the one on the object built
    // hidden wakes, as when it was made, and is not enabled.
    EXPECT_EQ(takeLifeCycle(log),
              (Log{"hidden:start", "hidden:onDisable", "panel:onDisable", "panel:onDestroy",
                   "hidden:onDestroy", "panel:awake", "panel:onEnable", "hidden:awake"}));
    EXPECT_EQ(e.findPath("Play/Panel"), panel);  // the same objects, put back
    EXPECT_EQ(e.screenRoot().child(0), panel);
    EXPECT_FLOAT_EQ(panel->localPosition().x, 10);
    EXPECT_EQ(panel->getComponentInChildren<TextView>()->text, "");
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(e.findPath("Play/Popup"), nullptr);  // what the game added is gone
    EXPECT_EQ(e.screenRoot().childCount(), 3u);
    EXPECT_TRUE(panelHooks);  // handles taken by the build still hold
    // A survivor of screen changes leaves as it would for another screen, and stays as it is.
    Object* music = e.findPath("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->parent(), &e.persistentRoot());
    EXPECT_FLOAT_EQ(music->position().x, 100);
    e.step(kFrameSeconds);
    EXPECT_EQ(takeLifeCycle(log), (Log{"panel:start"}));
    for (int i = 0; i < 90; ++i) e.step(kFrameSeconds);
    EXPECT_FALSE(completed);
    EXPECT_FLOAT_EQ(panel->localScale().x, 1);
}

}  // namespace
}  // namespace platform
