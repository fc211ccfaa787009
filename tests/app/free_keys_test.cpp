// The free-keys pop-up in the running app: the video reward by table position, the share bonus
// when the share sheet reports shared (and nothing otherwise), the advert roll on closing, the
// toasts that answer "free", and a reward receiver that outlives its pop-up.
#include <gtest/gtest.h>

#include <filesystem>

#include "../scripted_draws.h"
#include "ads_helpers.h"
#include "app/app.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "lobby/earn_free_chips.h"
#include "lobby/lobby_rewards.h"
#include "platform/core/engine.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/overlay.h"
#include "platform/media/widgets.h"
#include "screens/alert_ui.h"
#include "services/ads_manager.h"
#include "state/gs.h"

namespace {

using namespace platform;

// The tests drive the pop-up in a fresh headless app and play the services around it themselves:
// they run the reward receiver, press buttons on the simulated share sheet, or open and close
// simulated adverts. Most set the table position or the percentage in draws_ before the action
// that draws it, so the outcome is known in advance. Results are read from the profile's chip
// count, the stored preference, the open alerts and the lobby event log. That log lives outside
// the app, so it has to be emptied before each test.
class FreeKeys : public ::testing::Test {
protected:
    void SetUp() override {
        lobby::lobbyEvents().clear();
        app_ = mirel::testing::makeHeadlessApp(scratch_.path, 7, 0, drawingFrom(draws_));
        ASSERT_TRUE(app_);
        app_->advance(3.3);
        ASSERT_TRUE(DashboardUI::Inst);
        // Several tests expect exactly one alert or none, so whatever opened during start has to
        // go first.
        closeAlerts();
    }
    void TearDown() override {
        // The override is set outside the app and would otherwise carry over into the next test.
        setNetworkOverride(std::nullopt);
        app_.reset();
    }
    // The pointers lead into the live screen tree; fetch the list again after closing an alert or
    // advancing the clock.
    std::vector<AlertUI*> alerts() {
        std::vector<AlertUI*> out;
        app_->engine().screenRoot().getComponentsInChildren(out);
        return out;
    }
    void closeAlerts() {
        // The list is built once, before the first alert closes, so changes to the tree do not
        // disturb the loop.
        for (AlertUI* a : alerts()) a->CloseScreen();
        app_->advance(0.1);
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The reference
    // holds only until the pop-up closes.
    EarnFreeChips& open() {
        DashboardUI::Inst->OnDashboardBtnClick("freechip");
        app_->advance(1.0);  // the opening animation
        EXPECT_TRUE(EarnFreeChips::Inst);
        return *EarnFreeChips::Inst;
    }
    int64_t chip() const { return GS::Inst->myProfile().myInfo->chip; }
    // The advert service hands a completed video over in the late-frame step after its close.
    void deliverReward(const OnRewardedVideoCOMPLETE& receiver) {
        app_->engine().runLate(receiver);
        // The receiver takes effect in this frame; a check made before it would still see the old
        // chip count.
        app_->advance(kFrameSeconds);
    }
    // Finds a button by its command word, not its label, and gives nullptr when the sheet has
    // none.
    Button* shareButton(const std::string& word) {
        std::vector<Button*> all;
        ShareSheet::Inst->object().getComponentsInChildren(all);
        for (Button* b : all)
            if (b->command == word) return b;
        return nullptr;
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (auto& t : Overlay::Inst->toastHistory()) out.push_back(t.text);
        return out;
    }

    mirel::testing::ScratchDir scratch_{"mirel-freekeys"};
    mirel::testing::ScriptedDraws draws_;  // before the app, which draws from it
    // Declared last and so destroyed first, while the draws and the scratch directory still exist.
    std::unique_ptr<mirel::App> app_;
};

TEST_F(FreeKeys, AVideoPaysTheAmountAtTheDrawnPositionAndClosesWithoutARoll) {
    // Amounts by position: position 3 pays 1, which needs the singular "key", and position 10 pays
    // 9, the largest.
    const std::vector<int64_t> table{2, 6, 3, 1, 2, 5, 7, 8, 3, 1, 9, 4, 2};
    for (size_t pos = 0; pos < table.size(); ++pos) {
        draws_.positionIs = int(pos);
        // Emptied each round, so the check below sees this round's draws alone.
        draws_.positionCounts.clear();
        EarnFreeChips& ui = open();
        const int64_t before = chip();
        deliverReward(ui.rewardReceiver());
        // One draw, out of 13 positions: a table of another length fails here even if the amounts
        // tried still match.
        EXPECT_EQ(draws_.positionCounts, std::vector<int>{13});
        EXPECT_EQ(chip(), before + table[pos]) << pos;
        EXPECT_FALSE(EarnFreeChips::Inst) << "closed at once";
        // Paid keys are in the store already, not only at the next pause.
        EXPECT_EQ(prefs().getString("chip"), std::to_string(chip()));
        EXPECT_EQ(DashboardUI::Inst->userChip->text, GS::Inst->FormatNumber(chip()));
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0]->Title->text, "Rewarded");
        // One key is "1 key", every other amount the message as it always was.
        const std::string got =
            "You got " + std::to_string(table[pos]) + (table[pos] == 1 ? " key " : " keys ");
        EXPECT_NE(alerts()[0]->Msg->text.find(got + "from view ad."), std::string::npos)
            << alerts()[0]->Msg->text;
        closeAlerts();
    }
    // The log is not emptied between rounds, so this covers all the payments above.
    for (const auto& e : lobby::lobbyEvents())
        EXPECT_NE(e.kind, "advert") << "no roll after a watched video";
}

TEST_F(FreeKeys, ClosingWithoutAVideoRollsForAnAdvert) {
    struct Case {
        int r;
        const char* choice;
    };
    // 30 and 31 stand on either side of the border between the first two choices; 61 is already in
    // the range that shows nothing.
    for (const Case& c :
         {Case{30, "interstitialOnly"}, Case{31, "interstitial"}, Case{61, "none"}}) {
        draws_.percentAfter = c.r;
        open();
        EarnFreeChips::Inst->OnFreeChipsBtnClick("close");
        // Inst is still set here because closing takes time; the pop-up itself must ignore the
        // repeat.
        EarnFreeChips::Inst->OnFreeChipsBtnClick("close");  // a second tap while closing: one roll
        app_->advance(0.5);
        EXPECT_FALSE(EarnFreeChips::Inst);
        // Exactly one event also shows that opening logs nothing.
        ASSERT_EQ(lobby::lobbyEvents().size(), 1u) << c.r;
        EXPECT_EQ(lobby::lobbyEvents()[0].source, "EarnFreeChips");
        EXPECT_EQ(lobby::lobbyEvents()[0].choice, c.choice) << c.r;
        lobby::lobbyEvents().clear();
    }
}

TEST_F(FreeKeys, AShareReportedSharedPaysTheBonusAndAnnouncesItOneSecondLater) {
    const std::vector<int64_t> table{50, 100, 200, 250, 300, 300, 400, 250, 150, 100};
    for (size_t pos = 0; pos < table.size(); ++pos) {
        draws_.positionIs = int(pos);
        open();
        const int64_t before = chip();
        EarnFreeChips::Inst->OnFreeChipsBtnClick("share");
        const ShareRecord& rec = ShareSheet::Inst->history().back();
        EXPECT_EQ(rec.subject, "Mirel" + appVersion());  // no separator here
        EXPECT_EQ(rec.text, GS::Inst->_shareTxt() + GS::Inst->getShareRateUrl());
        EXPECT_EQ(rec.file, GS::Inst->GameIconPath());
        ASSERT_TRUE(shareButton("send"));
        shareButton("send")->press();
        // One frame is enough to pay and close; only the announcement waits.
        app_->advance(kFrameSeconds);
        EXPECT_FALSE(EarnFreeChips::Inst);
        EXPECT_EQ(chip(), before + table[pos]) << pos;
        // The dashboard holds the amount, as the pop-up is already gone when the alert opens.
        EXPECT_EQ(DashboardUI::Inst->shareAmount, table[pos]);
        // Stored before the announcement, so leaving the app during that second does not lose the
        // bonus.
        EXPECT_EQ(prefs().getString("chip"), std::to_string(chip()));
        EXPECT_TRUE(alerts().empty());
        app_->advance(1.0);
        ASSERT_EQ(alerts().size(), 1u) << pos;
        EXPECT_EQ(alerts()[0]->Title->text, "Rewarded");
        EXPECT_NE(alerts()[0]->Msg->text.find(std::to_string(table[pos]) + " keys"),
                  std::string::npos);
        closeAlerts();
    }
}

TEST_F(FreeKeys, AShareNotSharedOrUnknownClosesThePopUpAndPaysNothing) {
    // Cancelled on the sheet.
    open();
    const int64_t before = chip();
    EarnFreeChips::Inst->OnFreeChipsBtnClick("share");
    shareButton("cancel")->press();
    // Longer than the one-second delay of the bonus alert, so a wrongly scheduled one would show
    // by now.
    app_->advance(1.5);
    EXPECT_FALSE(EarnFreeChips::Inst);
    // The sheet could not tell.
    open();
    // Calls the dashboard's callback directly, without going through the sheet.
    DashboardUI::Inst->nativeShareCallBack(ShareResult::Unknown, "");
    app_->advance(1.5);
    EXPECT_FALSE(EarnFreeChips::Inst);
    EXPECT_EQ(chip(), before);
    EXPECT_TRUE(alerts().empty());
    for (const auto& e : lobby::lobbyEvents()) EXPECT_NE(e.kind, "reward");
}

TEST_F(FreeKeys, FreeAnswersWithAToastWhenOfflineOrWhenNoVideoIsReady) {
    open();
    setNetworkOverride(false);
    EarnFreeChips::Inst->OnFreeChipsBtnClick("free");
    // Back online, so the second tap gets past the network check and meets the empty slots.
    setNetworkOverride(true);
    mirel::testing::emptyRewardedSlots();
    EarnFreeChips::Inst->OnFreeChipsBtnClick("free");
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{
                  "Please check your internet connection!",
                  "We are preparing reward based video ads for you, Please try again later."}));
    EXPECT_TRUE(EarnFreeChips::Inst) << "the pop-up stays open";
    // A refused tap leaves no receiver registered that a later video could pay through.
    EXPECT_FALSE(AdsManager::Inst->onRewardCompletCallback);
}

// Through the simulated networks: a video closed early pays nothing and leaves the pop-up open;
// the next one, watched to its end, pays, closes the pop-up and is stored at once.
TEST_F(FreeKeys, ARealVideoPaysOnlyWhenWatchedToTheEnd) {
    open();
    // Without a loaded video, "free" would only answer with a toast.
    ASSERT_TRUE(mirel::testing::waitForRewardedVideo(*app_));
    const int64_t before = chip();
    EarnFreeChips::Inst->OnFreeChipsBtnClick("free");
    app_->advance(0.1);
    auto views = mirel::testing::openAdverts(*app_);
    ASSERT_EQ(views.size(), 1u);
    // Well short of the 15.5 s that the finished video below is given.
    app_->advance(5.5);
    mirel::testing::openAdverts(*app_).front()->close();
    app_->advance(0.2);
    EXPECT_EQ(chip(), before);
    ASSERT_TRUE(EarnFreeChips::Inst) << "an unfinished video keeps the pop-up";

    // The first video is used up, so the second tap needs another one loaded.
    ASSERT_TRUE(mirel::testing::waitForRewardedVideo(*app_));
    EarnFreeChips::Inst->OnFreeChipsBtnClick("free");
    app_->advance(0.1);
    ASSERT_TRUE(mirel::testing::watchAndClose(*app_, 15.5));
    // The position is not set in this test, so only the table's bounds hold: at least 1 key, at
    // most 9.
    EXPECT_GT(chip(), before);
    EXPECT_LE(chip(), before + 9);
    EXPECT_FALSE(EarnFreeChips::Inst);
    EXPECT_EQ(prefs().getString("chip", ""), std::to_string(chip()));
}

TEST_F(FreeKeys, AReceiverBoundToAClosedPopUpPaysNothing) {
    // Above the 61 that chooses no advert, so the closing roll puts nothing on the screen.
    draws_.percentAfter = 99;
    EarnFreeChips& ui = open();
    // Kept as a copy, because ui no longer refers to a live pop-up once the closing is done.
    OnRewardedVideoCOMPLETE receiver = ui.rewardReceiver();
    const int64_t before = chip();
    ui.OnFreeChipsBtnClick("close");
    app_->advance(0.5);
    ASSERT_FALSE(EarnFreeChips::Inst);
    deliverReward(receiver);  // the video ends after the pop-up has gone
    EXPECT_EQ(chip(), before);
    EXPECT_TRUE(alerts().empty());
    // Reported twice on an open pop-up: paid once.
    EarnFreeChips& again = open();
    OnRewardedVideoCOMPLETE r2 = again.rewardReceiver();
    // Both reports are handed over before the frame runs, so the second cannot be turned away
    // merely for coming in a later frame.
    app_->engine().runLate(r2);
    app_->engine().runLate(r2);
    app_->advance(kFrameSeconds);
    EXPECT_EQ(lobby::lobbyEvents().back().kind, "reward");
    int rewards = 0;
    // Counted by kind, since the closing roll above has left an event of its own in the log.
    for (const auto& e : lobby::lobbyEvents()) rewards += e.kind == "reward";
    EXPECT_EQ(rewards, 1);
}

TEST_F(FreeKeys, TheDriverSeesThePopUpAndItsButtons) {
    open();
    Json s = app_->stateJson();
    ASSERT_TRUE(s.contains("freeKeys"));
    EXPECT_EQ(s["freeKeys"]["isadWatched"], false);
    for (const char* path :
         {"EarnFreeChips/Popup/VideoOffer/FreeButton", "EarnFreeChips/Popup/ShareOffer/ShareButton",
          "EarnFreeChips/Popup/CloseButton"})
        EXPECT_TRUE(app_->engine().screenRoot().find(path)) << path;
    // The button must carry the same word that OnFreeChipsBtnClick takes for closing.
    EXPECT_EQ(app_->engine()
                  .screenRoot()
                  .find("EarnFreeChips/Popup/CloseButton")
                  ->getComponent<Button>()
                  ->command,
              "close");
}

}  // namespace
