// The script driver in-process: word splitting, answers for each kind of command, and the
// virtual clock's fast mode giving the same state as frame-by-frame stepping.
#include "app/script_driver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "platform/object.h"
#include "platform/overlay.h"

namespace {

using mirel::ScriptDriver;

TEST(ScriptDriverWords, SplitsOnBlanksAndKeepsQuotedGroups) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"wait 1.5", {"wait", "1.5"}},
        {"  click   A/B  ", {"click", "A/B"}},
        {"type Panel/Name \"Mila Hart\"", {"type", "Panel/Name", "Mila Hart"}},
        {"type F \"say \\\"hi\\\"\"", {"type", "F", "say \"hi\""}},
        {"type F \"\"", {"type", "F", ""}},
    };
    for (auto& c : cases) EXPECT_EQ(ScriptDriver::tokenize(c.line), c.words) << c.line;
}

class InProcessApp : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("mirel-app-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        mirel::AppOptions o;
        o.headless = true;
        o.script = "-";
        o.dataDir = dir_;
        app_ = std::make_unique<mirel::App>(o);
        ASSERT_TRUE(app_->init());
    }
    void TearDown() override {
        app_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::unique_ptr<mirel::App> app_;
};

TEST_F(InProcessApp, FastAndFrameByFrameWaitsReachTheSameState) {
    ScriptDriver d(*app_, false);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(d.execute("press start"));
    app_->fastMode = false;
    ASSERT_TRUE(d.execute("wait 0.3"));
    auto* panel = app_->engine().findPath("Overlay/Dialog/Panel");
    ASSERT_NE(panel, nullptr);
    float slowScale = panel->localScale().x;
    ASSERT_TRUE(d.execute("press ok"));
    app_->fastMode = true;
    ASSERT_TRUE(d.execute("press start"));
    ASSERT_TRUE(d.execute("wait 0.3"));
    auto* panel2 = app_->engine().findPath("Overlay/Dialog/Panel");
    ASSERT_NE(panel2, nullptr);
    EXPECT_FLOAT_EQ(panel2->localScale().x, slowScale);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(d.failed());
    ASSERT_TRUE(platform::Overlay::Inst);
    EXPECT_EQ(platform::Overlay::Inst->dialogHistory().size(), 2u);
}

TEST_F(InProcessApp, InactiveAndMissingTargetsAnswerErrors) {
    ScriptDriver d(*app_, true);
    app_->engine().findPath("PlayButton")->setActive(false);
    testing::internal::CaptureStdout();
    d.execute("click PlayButton");
    d.execute("press start");
    d.execute("wait -1");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("object is inactive: PlayButton"), std::string::npos) << out;
    EXPECT_NE(out.find("no active interactable button with command word 'start'"), std::string::npos) << out;
    EXPECT_NE(out.find("wait needs a positive time"), std::string::npos) << out;
    EXPECT_TRUE(d.failed());
}

}  // namespace
