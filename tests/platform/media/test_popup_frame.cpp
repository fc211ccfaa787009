// The pop-ups' open and close motion on the virtual clock: when the panel is up and `opened`
// runs, where everything stands when the panel is gone and `closed` runs, and where it all ends
// when the pop-up stays (a chooser hidden, not destroyed) or has no panel.
#include "platform/media/popup_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/tween.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

class PopupMotionTest : public ::testing::Test {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.step(kFrameSeconds);
    }
    PopupMotion motion(Ease closeButtonEase = Ease::OutBack) {
        return {&panel, &close, alphaOf(&fade), closeButtonEase};
    }
    Engine e;
    Object& root = e.screenRoot().createChild("Popup");
    FadeGroup& fade = addModalBackdrop(root);
    Object& panel = root.createChild("Panel");
    Object& close = panel.createChild("CloseButton");
};

TEST_F(PopupMotionTest, OpensWithTheBackdropFirstThenThePanelThenTheCloseButton) {
    panel.setLocalScale(0.6f);
    close.setLocalScale(0.4f);
    int opened = 0;
    openPopup(root, motion(), [&] {
        ++opened;
        popCloseButton(&close);
    });
    frames(12);  // 0.2 s: the backdrop is in, the panel still growing
    EXPECT_EQ(fade.alpha, 1);
    EXPECT_EQ(opened, 0);
    frames(12);  // 0.4 s: the panel is up
    EXPECT_EQ(panel.localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(close.localScale(), (Vec3{0.4f, 0.4f, 0.4f}));
    frames(30);  // the close button's 0.5 s
    EXPECT_EQ(close.localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(e.tweens().running(), 0u);
}

TEST_F(PopupMotionTest, ClosedRunsOnceWhenThePanelIsGoneWithTheFadesCutShort) {
    fade.alpha = 1;
    int closed = 0;
    float alphaAtClose = -1, buttonAtClose = -1;
    closePopup(root, motion(Ease::Linear), [&] {
        ++closed;
        alphaAtClose = fade.alpha;
        buttonAtClose = close.localScale().x;
        destroy(root);
    });
    frames(11);
    EXPECT_EQ(closed, 0);
    EXPECT_GT(panel.localScale().x, 0);
    frames(1);  // 0.2 s
    EXPECT_EQ(closed, 1);
    EXPECT_NEAR(alphaAtClose, 0.5f, 1e-4);   // halfway through its 0.4 s
    EXPECT_NEAR(buttonAtClose, 0.6f, 1e-4);  // 0.2 of its 0.5 s, evenly
    // The pop-up went with its tweens: nothing more runs.
    frames(60);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(e.tweens().running(), 0u);
}

TEST_F(PopupMotionTest, APopupThatStaysEndsFadedWithPanelAndButtonAtNothing) {
    fade.alpha = 1;
    struct Case {
        Ease buttonEase;
        float buttonAtQuarterSecond;  // the shrink at 0.25 s of its 0.5 s
    };
    // Evenly, or overshooting below nothing as the settings' button does.
    for (Case c :
         {Case{Ease::Linear, 0.5f}, Case{Ease::OutBack, 1 - evaluateEase(Ease::OutBack, 0.5f)}}) {
        SCOPED_TRACE(std::string(easeName(c.buttonEase)));
        panel.setLocalScale(1);
        close.setLocalScale(1);
        fade.alpha = 1;
        int closed = 0;
        closePopup(root, motion(c.buttonEase), [&] { ++closed; });
        frames(15);
        EXPECT_NEAR(close.localScale().x, c.buttonAtQuarterSecond, 1e-4);
        frames(45);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(panel.localScale(), (Vec3{0, 0, 0}));
        EXPECT_EQ(close.localScale(), (Vec3{0, 0, 0}));
        EXPECT_EQ(fade.alpha, 0);
        EXPECT_EQ(e.tweens().running(), 0u);
    }
}

TEST_F(PopupMotionTest, WithoutAPanelClosedRunsAtOnceAndOpenedNever) {
    int opened = 0, closed = 0;
    openPopup(root, {nullptr, nullptr, alphaOf(&fade)}, [&] { ++opened; });
    frames(60);
    EXPECT_EQ(fade.alpha, 1);
    EXPECT_EQ(opened, 0);
    closePopup(root, {nullptr, nullptr, alphaOf(&fade)}, [&] { ++closed; });
    EXPECT_EQ(closed, 1);
    frames(30);
    EXPECT_EQ(fade.alpha, 0);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace platform
