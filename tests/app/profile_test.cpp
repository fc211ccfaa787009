// The profile pop-up in the running app: renaming with the character filter, the statistics, the
// photo lock for the run, pictures that must be refused, a picture that is taken, and closing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../scripted_draws.h"
#include "ads_helpers.h"
#include "app/app.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "lobby/lobby_rewards.h"
#include "lobby/profile_ui.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/gallery.h"
#include "platform/media/image.h"
#include "platform/media/overlay.h"
#include "platform/media/widgets.h"
#include "screens/alert_ui.h"
#include "state/gs.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string rather than an error, so a missing file and
// an empty one read alike. The tests compare two such readings to show that the picture on disk
// kept its bytes.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Appends v with its high byte first, the order PNG uses for lengths, sizes and checksums: 30000
// is 0x7530 and goes out as 00 00 75 30.
void putBe32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xff));
}

// A PNG signature and header announcing w x h, with an IDAT far too small for it.
std::string pngClaiming(uint32_t w, uint32_t h) {
    // The lengths given with the literals here and below matter: some of them hold zero bytes, at
    // which a string built without a length would stop.
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    putBe32(chunk, w);
    putBe32(chunk, h);
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    // The length counts only the chunk's data, 4 + 4 + 5 = 13 bytes, and not the four letters of
    // its type. The checksum below does cover the type, which is why chunk starts with it.
    putBe32(out, 13);
    out += chunk;
    putBe32(out,
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()))));
    // A complete chunk without data: four bytes of zero length, four of type and four of checksum
    // make the 12. The header is therefore well formed, and the size it announces is what a reader
    // meets first.
    out += std::string("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
    return out;
}

// Each test gets its own data folder and an app already in the lobby with no pop-up open. The
// folder belongs to the fixture and not to the app, so a test can quit and call launch() again to
// see what a second run finds there.
class Profile : public ::testing::Test {
protected:
    void SetUp() override { launch(); }
    void TearDown() override { app_.reset(); }
    void launch() {
        // The old app goes before the new one is made on the same folder, and the event list,
        // which lives outside the app, is emptied so that a test counts only its own run's events.
        app_.reset();
        lobby::lobbyEvents().clear();
        app_ = mirel::testing::makeHeadlessApp(scratch_.path, 3, 0, drawingFrom(draws_));
        ASSERT_TRUE(app_);
        app_->advance(3.3);
        ASSERT_TRUE(DashboardUI::Inst);
        // Alerts that stand open after start-up are closed, so that tests begin at the bare lobby.
        // They are gathered first, which keeps the walk through the tree apart from the closing.
        std::vector<AlertUI*> alerts;
        app_->engine().screenRoot().getComponentsInChildren(alerts);
        for (AlertUI* a : alerts) a->CloseScreen();
        app_->advance(0.1);
    }
    // Goes through the dashboard's button as a player would, then lets a second pass for the
    // pop-up to appear. The check is an EXPECT because ASSERT only works in functions returning
    // void. The reference must not be used once the pop-up has closed, when Inst becomes null.
    ProfileUI& open() {
        DashboardUI::Inst->OnDashboardBtnClick("profile");
        app_->advance(1.0);
        EXPECT_TRUE(ProfileUI::Inst);
        return *ProfileUI::Inst;
    }
    void openChooser() {
        ProfileUI::Inst->onEditProfilepicture();
        app_->advance(1.0);
    }
    Json chooserButtons() { return ProfileUI::Inst->stateJson()["chooser"]["buttons"]; }
    // Lifts the photo lock by running the reward's receiver directly, with no video shown. The
    // profile must be open, since the receiver is taken from it, and a frame passes before the
    // caller looks at the result.
    void unlock() {
        app_->engine().runLate(ProfileUI::Inst->rewardReceiver());
        app_->advance(kFrameSeconds);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        fs::path p = scratch_.path / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is handed out.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (auto& t : Overlay::Inst->toastHistory()) out.push_back(t.text);
        return out;
    }
    fs::path picturePath() const { return GS::Inst->tempProfilePath(); }
    // A temporary file of the picture's durable write left beside it.
    bool temporaryLeft() const {
        // rfind with position 0 can match only at the start of the name, so this is a prefix test:
        // whatever follows ".tmp" still counts as a leftover.
        for (const auto& e : fs::directory_iterator(picturePath().parent_path()))
            if (e.path().filename().string().rfind(picturePath().filename().string() + ".tmp", 0) == 0)
                return true;
        return false;
    }

    mirel::testing::ScratchDir scratch_{"mirel-profile"};
    mirel::testing::ScriptedDraws draws_;  // before the app, which draws from it
    std::unique_ptr<mirel::App> app_;
};

TEST_F(Profile, RenamingFiltersWhatIsTypedAndTrimsWhatIsSaved) {
    ProfileUI& ui = open();
    struct Case {
        const char* typed;
        const char* field;  // what the field holds after the filter
        const char* saved;  // the name afterwards
    };
    // The rows build on each other, because the pop-up stays open and each starts from the name
    // the row before saved: the blank row expects "Bob" only because "Bob" was saved just above
    // it. Blanks pass the filter and are trimmed on saving, not while typing.
    const Case cases[] = {
        {"Ana_Lee!", "AnaLee", "AnaLee"},
        {"  Bob  ", "  Bob  ", "Bob"},
        {"   ", "   ", "Bob"},  // only blanks: the old name stays
        {"Jean-Luc 2", "Jean-Luc 2", "Jean-Luc 2"},
        {"Zoë\tÅsa", "Zosa", "Zosa"},  // letters outside A-Z and tabs are dropped
    };
    for (const Case& c : cases) {
        // The same call starts editing and, made a second time below, saves and ends it.
        ui.onUpdateUserName();
        ASSERT_TRUE(ui.editing());
        EXPECT_TRUE(ui.UpdateName->object().activeSelf());
        EXPECT_TRUE(ui.UpdateName->focused());
        EXPECT_EQ(ui.UpdateName->text(),
                  GS::Inst->myProfile().myInfo->username);  // filled with the current name
        EXPECT_EQ(ui.editImage->sprite, ui.editName[1]);
        // The field opens holding the current name, so it is emptied first; otherwise the result
        // would mix the old name with the typed one. The text then goes in through the engine's
        // input, and a frame passes before the field is read.
        ui.UpdateName->setText("");
        app_->engine().input().textInput(c.typed);
        app_->advance(kFrameSeconds);
        EXPECT_EQ(ui.UpdateName->text(), c.field) << c.typed;
        ui.onUpdateUserName();
        EXPECT_FALSE(ui.editing());
        EXPECT_FALSE(ui.UpdateName->object().activeSelf());
        EXPECT_EQ(ui.UpdateName->text(), "");
        EXPECT_EQ(ui.editImage->sprite, ui.editName[0]);
        EXPECT_EQ(GS::Inst->myProfile().myInfo->username, c.saved) << c.typed;
        EXPECT_EQ(ui.txt_ProfileName->text, c.saved);
        EXPECT_EQ(DashboardUI::Inst->userName->text, c.saved);
    }
}

TEST_F(Profile, EnterSavesTheNameBeingTyped) {
    ProfileUI& ui = open();
    ui.onUpdateUserName();
    ui.UpdateName->setText("");
    // The text and the Enter key are sent with no frame between them, so the name must be complete
    // by the time Enter saves it.
    app_->engine().input().textInput("Mira");
    app_->engine().input().keyDown("return");
    app_->advance(kFrameSeconds);
    EXPECT_FALSE(ui.editing());
    EXPECT_FALSE(ui.UpdateName->object().activeSelf());
    EXPECT_EQ(GS::Inst->myProfile().myInfo->username, "Mira");
    EXPECT_EQ(ui.editImage->sprite, ui.editName[0]);
}

TEST_F(Profile, StatisticsShowGamesAndTheSuccessRate) {
    // The games are counted before the pop-up opens, so it has them to show from the start. Two
    // wins in seven are 28.57 percent, shown as 28%: the fraction is cut off. The keys are rounded
    // instead, 123456 becoming 123.5K.
    for (int i = 0; i < 7; ++i) GS::Inst->profile().countGame(RobotLevel::Classic, "standard");
    for (int i = 0; i < 2; ++i) GS::Inst->profile().countWin(RobotLevel::Classic, "standard");
    GS::Inst->profile().setKeys(123456, "test set-up");
    open();
    Json s = app_->stateJson()["profileScreen"];
    EXPECT_EQ(s["gamesPlayed"], "7");
    EXPECT_EQ(s["gamesWon"], "2");
    EXPECT_EQ(s["success"], "28%");
    EXPECT_EQ(s["keys"], "123.5K");
}

TEST_F(Profile, PhotoUploadIsLockedUntilOneVideoForTheRestOfTheRunOnly) {
    open();
    openChooser();
    EXPECT_TRUE(ProfileUI::Inst->chooserOpen());
    EXPECT_EQ(chooserButtons(), Json::array({"ad"}));
    // With no video left to play, the button has to answer with its toast, and the chooser keeps
    // its single "ad" button until unlock() below.
    mirel::testing::emptyRewardedSlots();
    ProfileUI::Inst->OnProfileSelectUIClick("ad");  // no video is ready: a toast, still open
    EXPECT_EQ(toasts().back(),
              "We are preparing reward based video ads for you, Please try again later.");
    EXPECT_TRUE(ProfileUI::Inst->chooserOpen());
    unlock();
    EXPECT_FALSE(GS::Inst->isProfileLock());
    EXPECT_EQ(chooserButtons(), Json::array({"camera", "gallery"}));
    // Closed and opened again in the same run: still unlocked.
    draws_.percentAfter = 99;
    ProfileUI::Inst->OpenProfileScreen(false);
    app_->advance(0.5);
    ASSERT_FALSE(ProfileUI::Inst);
    open();
    openChooser();
    EXPECT_EQ(chooserButtons(), Json::array({"camera", "gallery"}));
    // A new run starts locked again.
    app_->quit();
    // The new run uses the same data folder, so finding the lock back in place shows that the
    // unlocking is not carried over by anything stored there.
    launch();
    open();
    openChooser();
    EXPECT_EQ(chooserButtons(), Json::array({"ad"}));
}

TEST_F(Profile, AReceiverBoundToAClosedProfileUnlocksNothing) {
    draws_.percentAfter = 99;
    open();
    // Taken while the pop-up is still there and run only after it has gone, as happens when a
    // reward arrives late. The run must neither crash nor lift the lock.
    OnRewardedVideoCOMPLETE receiver = ProfileUI::Inst->rewardReceiver();
    ProfileUI::Inst->OpenProfileScreen(false);
    app_->advance(0.5);
    ASSERT_FALSE(ProfileUI::Inst);
    app_->engine().runLate(receiver);
    app_->advance(kFrameSeconds);
    EXPECT_TRUE(GS::Inst->isProfileLock());
}

TEST_F(Profile, PicturesThatCannotBeUsedAreRefusedAndChangeNothing) {
    const std::string valid = Image::create(64, 64, {1, 0, 0, 1})->encodePng();
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;  // the reason in the log
    };
    const Case cases[] = {
        {"notes.png", "just some words, not a picture\n", "not a PNG or JPEG"},
        {"truncated.png", valid.substr(0, valid.size() / 2), "truncated PNG"},
        {"empty.png", "", "empty file"},
        {"huge.png", pngClaiming(30000, 30000),
         "too large"},  // refused on its header, never decoded
        {"missing.png", "", "no such file"},
    };
    open();
    unlock();
    // The file's bytes, the sprite and the stored path are noted once, before the first row, so
    // every refusal is measured against the same starting state.
    const std::string before = readAll(picturePath());
    auto oldPic = GS::Inst->profilePic();
    const std::string oldUrl = GS::Inst->myProfile().myInfo->profileUrl;
    for (const Case& c : cases) {
        // The "missing.png" row is never written, so its path names a file that does not exist;
        // the other rows are written to the scratch folder first.
        std::string path = std::string(c.name) == "missing.png" ? (scratch_.path / c.name).string()
                                                                : write(c.name, c.bytes);
        size_t toastCount = toasts().size();
        // Without this, a reason logged for an earlier row could satisfy the search for this one.
        clearRecentLogLines();
        ProfileUI::onPhotoPicked(Ref<ProfileUI>(ProfileUI::Inst), path);
        app_->advance(0.1);  // the decode runs off the main thread
        // Exactly one toast for each refusal. This is an ASSERT because back() below needs a list
        // that is not empty.
        ASSERT_EQ(toasts().size(), toastCount + 1) << c.name;
        EXPECT_EQ(toasts().back(),
                  "That file could not be used as a picture. Please choose a PNG or JPEG image.");
        bool logged = false;
        for (auto& l : recentLogLines(20)) logged |= l.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.name;
        // This compares pointers: the very same sprite must still be in use, not a reloaded copy
        // that looks the same.
        EXPECT_EQ(GS::Inst->profilePic(), oldPic) << c.name;
        EXPECT_EQ(ProfileUI::Inst->ProfileImage->sprite, oldPic);
        EXPECT_EQ(GS::Inst->myProfile().myInfo->profileUrl, oldUrl);
        EXPECT_EQ(readAll(picturePath()), before) << c.name;
        EXPECT_FALSE(temporaryLeft());
    }
}

TEST_F(Profile, APictureThatCannotBeWrittenKeepsTheOldOneAndTheLogSaysWhy) {
    open();
    unlock();
    auto oldPic = GS::Inst->profilePic();
    const std::string oldUrl = GS::Inst->myProfile().myInfo->profileUrl;
    // The picture's name is taken by a folder: the durable write fails at its rename.
    fs::remove(picturePath());
    // create_directory returns true only if it made the folder, which proves that the name was
    // free and is now taken.
    ASSERT_TRUE(fs::create_directory(picturePath()));
    clearRecentLogLines();
    ProfileUI::Inst->TextureSetProfile(Image::create(64, 64, {0, 1, 0, 1}));
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), "The new picture could not be saved. Your old picture is kept.");
    int lines = 0;
    // Each matching line adds one, so the check below fails if the failure is logged twice as well
    // as if it is not logged.
    for (auto& l : recentLogLines(20)) lines += l.find("cannot save the picture") != std::string::npos;
    EXPECT_EQ(lines, 1);
    bool why = false;
    for (auto& l : recentLogLines(20)) why |= l.find("rename failed") != std::string::npos;
    EXPECT_TRUE(why);
    EXPECT_EQ(GS::Inst->profilePic(), oldPic);
    EXPECT_EQ(ProfileUI::Inst->ProfileImage->sprite, oldPic);
    EXPECT_EQ(GS::Inst->myProfile().myInfo->profileUrl, oldUrl);
    EXPECT_FALSE(temporaryLeft());
    fs::remove(picturePath());
}

TEST_F(Profile, APickedPictureIsCroppedSavedAndShownEverywhere) {
    // The photo is opaque throughout, so the transparent corner found in the saved picture below
    // comes from the app's own cropping, which leaves the centre solid.
    auto photo = Image::create(1000, 500, {0.2f, 0.4f, 0.9f, 1});
    ASSERT_TRUE(photo->savePng((scratch_.path / "photo.png").string()));
    open();
    unlock();
    openChooser();
    // Through the app's own gallery prompt, as a player does it.
    ProfileUI::Inst->OnProfileSelectUIClick("gallery");
    app_->advance(0.5);
    EXPECT_FALSE(ProfileUI::Inst->chooserOpen());
    bool permissionLogged = false;
    for (auto& l : recentLogLines(50))
        permissionLogged |= l.find("Permission result: Granted") != std::string::npos;
    EXPECT_TRUE(permissionLogged);
    Object* field = app_->engine().overlayRoot().find("Gallery/Prompt/Panel/Path");
    ASSERT_TRUE(field);
    field->getComponent<InputField>()->setText((scratch_.path / "photo.png").string());
    std::vector<Button*> buttons;
    app_->engine().overlayRoot().find("Gallery/Prompt")->getComponentsInChildren(buttons);
    for (Button* b : buttons)
        if (b->command == "ok") b->press();
    app_->advance(0.1);

    // Read back from disk, so these checks cover the file itself; the sprite held in memory is
    // checked separately after them.
    auto saved = Image::load(picturePath().string());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 320);  // 1000 x 500 fitted to 640 x 320, then its centred square
    EXPECT_EQ(saved->height(), 320);
    EXPECT_EQ(saved->pixel(0, 0).a, 0);
    EXPECT_EQ(saved->pixel(160, 160).a, 255);
    EXPECT_EQ(GS::Inst->profilePic()->image->width(), 320);
    EXPECT_EQ(ProfileUI::Inst->ProfileImage->sprite, GS::Inst->profilePic());
    EXPECT_EQ(DashboardUI::Inst->profilePic->sprite, GS::Inst->profilePic());
    EXPECT_EQ(GS::Inst->myProfile().myInfo->profileUrl, GS::Inst->tempProfilePath());
    EXPECT_EQ(prefs().getString("profileUrl"), GS::Inst->tempProfilePath());
    EXPECT_FALSE(temporaryLeft());
}

TEST_F(Profile, CancellingTheGalleryOrTheCameraChangesNothing) {
    open();
    unlock();
    auto oldPic = GS::Inst->profilePic();
    const std::string before = readAll(picturePath());
    openChooser();
    ProfileUI::Inst->OnProfileSelectUIClick("gallery");
    app_->advance(0.5);
    std::vector<Button*> buttons;
    app_->engine().overlayRoot().find("Gallery/Prompt")->getComponentsInChildren(buttons);
    for (Button* b : buttons)
        if (b->command == "cancel") b->press();
    // Choosing the gallery closed the chooser, so it is opened again for the camera.
    openChooser();
    ProfileUI::Inst->OnProfileSelectUIClick("camera");  // no camera here: a cancel
    app_->advance(0.5);
    EXPECT_FALSE(ProfileUI::Inst->chooserOpen());
    EXPECT_EQ(GS::Inst->profilePic(), oldPic);
    EXPECT_EQ(readAll(picturePath()), before);
    // The history covers the whole run, so neither of the two cancels may have shown a message.
    EXPECT_TRUE(toasts().empty());
}

TEST_F(Profile, TheBackKeyClosesWithTheAnimationAndTheAdvertRoll) {
    // Fixes the roll made on closing, so that the choice expected at the end, "interstitial", does
    // not depend on chance.
    draws_.percentAfter = 31;
    open();
    app_->engine().input().keyDown("escape");
    app_->advance(kFrameSeconds);
    ASSERT_TRUE(ProfileUI::Inst) << "still animating out";
    EXPECT_TRUE(ProfileUI::Inst->stateJson()["closing"].get<bool>());
    app_->engine().input().keyDown("escape");  // pressed again while closing: one roll
    app_->advance(0.3);
    EXPECT_FALSE(ProfileUI::Inst);
    // The size is checked before the entry is read, and a second roll from the repeated key would
    // make it 2.
    ASSERT_EQ(lobby::lobbyEvents().size(), 1u);
    EXPECT_EQ(lobby::lobbyEvents()[0].source, "ProfileUI");
    EXPECT_EQ(lobby::lobbyEvents()[0].choice, "interstitial");
}

}  // namespace
