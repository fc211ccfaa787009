// The profile pop-up: controller, photo handling and construction.
#include "lobby/profile_ui.h"
#include "screens/popup_frame.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#include "lobby/dashboard_ui.h"
#include "lobby/lobby_rewards.h"
#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/tween.h"
#include "platform/desktop/gallery.h"
#include "platform/media/cropper.h"
#include "platform/media/image.h"
#include "platform/media/resources.h"
#include "state/gs.h"

using namespace platform;

// Builds and runs the lobby's profile overlay. BuildProfileUI creates the objects, stores pointers
// to them in the component and ties the buttons to its handlers through weak handles; start() then
// opens the pop-up and fills it from GS. A rename goes through the text field's filter into the GS
// profile, and a picked photo goes from file checks through a worker job and a coroutine to
// TextureSetProfile, which saves it before showing it. On closing, OpenProfileScreen(false) sets
// closing_ and plays the animation, after which CloseScreen destroys the overlay and rolls for an
// advert.
ProfileUI* ProfileUI::Inst = nullptr;

namespace {

const Msg kNoInternet = N_("Please check your internet connection!");
const Msg kNoVideo = N_("We are preparing reward based video ads for you, Please try again later.");
const Msg kBadPicture =
    N_("That file could not be used as a picture. Please choose a PNG or JPEG image.");
const Msg kNotSaved = N_("The new picture could not be saved. Your old picture is kept.");

// Larger files are refused before they are read: no photo the app can use comes near this.
constexpr uintmax_t kMaxPictureFileBytes = 32u << 20;

// Works on single bytes: every byte of a non-ASCII UTF-8 letter is 0x80 or above and fails each
// range, so such a letter disappears whole instead of leaving a broken half behind.
bool nameCharAllowed(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-';
}

// Text of nothing but spaces ends with a == b and gives an empty string, which onUpdateUserName
// takes as "keep the old name". The casts matter because std::isspace is undefined for negative
// char values.
std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The whole text must be one number: "12" gives 12, while "12a", an empty text or a value too big
// for int64_t gives 0.
int64_t wholeNumber(const std::string& text) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && p == text.data() + text.size() ? v : 0;
}

}  // namespace

ProfileUI::~ProfileUI() = default;

// Needs the pointers that BuildProfileUI stores. OpenProfileScreen(true) fills in the name, keys
// and picture, so only the statistics are left to set here.
void ProfileUI::start() {
    if (UpdateName) UpdateName->object().setActive(false);
    OpenProfileScreen(true);
    setStatisticsData();
}

void ProfileUI::update() {
    Engine* e = object().engine();
    if (e && Popup && e->input().focusManager().backPressedFor(*Popup)) OpenProfileScreen(false);
}

void ProfileUI::OpenProfileScreen(bool isEnable) {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    if (isEnable) {
        SetProfileData();
        // The callback runs later, when the user may already be closing the pop-up; the closing_
        // test keeps the close button from popping up in the middle of that.
        openPopup(object(), motion(), [this] {
            if (!closing_) popCloseButton(closeBtn);
        });
        return;
    }
    if (closing_) return;  // one closing animation, one advert roll
    // Nothing sets this back to false: once closing starts, the overlay ends in CloseScreen and is
    // not opened again.
    closing_ = true;
    closePopup(object(), motion(), [this] { CloseScreen(); });
}

// The close buttons shrink evenly here, not with the settings' overshoot.
PopupMotion ProfileUI::motion() const {
    return {Popup, closeBtn, alphaOf(profileUI), Ease::Linear};
}

PopupMotion ProfileUI::chooserMotion() const {
    return {uploadProfilePopup, uploadProfilecloseBtn, alphaOf(uploadProfileUI), Ease::Linear};
}

void ProfileUI::SetProfileData() {
    GS* gs = GS::Inst;
    if (!gs) return;
    if (txt_ProfileName) txt_ProfileName->text = gs->myProfile().myInfo->username;
    // The lambda holds a copy of the key count, so the text shows the count as of this call; a
    // later change needs another SetProfileData().
    if (txt_ProfileChips)
        txt_ProfileChips->say(
            [chip = gs->myProfile().myInfo->chip] { return ::FormatNumber(chip); });
    if (ProfileImage) ProfileImage->sprite = gs->profilePic();
}

void ProfileUI::setStatisticsData() {
    GS* gs = GS::Inst;
    if (!gs) return;
    const Statistics& s = gs->myProfile().statistics;
    if (txt_ProfileGamesPlay) txt_ProfileGamesPlay->text = std::to_string(s.soloGamePlay);
    if (txt_ProfileGamesWon) txt_ProfileGamesWon->text = std::to_string(s.soloGameWon);
    // Reads the two number texts back from their views, so it has to come after both have been set
    // above. The lambda copies the strings and does not depend on the views afterwards.
    if (txt_Success && txt_ProfileGamesWon && txt_ProfileGamesPlay)
        txt_Success->say([won = txt_ProfileGamesWon->text, played = txt_ProfileGamesPlay->text] {
            return Calculaterate(won, played);
        });
    // Makes the text function for one robot level. The counts are copied, but the pattern is kept
    // as a bare pointer, so it must point to text that lives as long as the function, as a string
    // literal does.
    auto perLevel = [](const char* pattern, int32_t played, int32_t won) {
        return [pattern, played, won] {
            return fill(tr(pattern),
                        {{"won", formatInteger(won)}, {"played", formatInteger(played)}});
        };
    };
    if (txt_ClassicGames)
        txt_ClassicGames->say(perLevel(N_("Classic robots: {won} of {played} won").id,
                                       s.classicGamePlay, s.classicGameWon));
    if (txt_StrongGames)
        txt_StrongGames->say(perLevel(N_("Strong robots: {won} of {played} won").id,
                                      s.strongGamePlay, s.strongGameWon));
}

std::string ProfileUI::Calculaterate(const std::string& got, const std::string& from) {
    int64_t played = wholeNumber(from);
    // Tested before the division: no games played, or a text that is not a number, gives 0
    // percent. With 7 won of 9 played, 700 / 9 gives 77.
    if (played == 0) return formatPercent(0);
    return formatPercent(wholeNumber(got) * 100 / played);
}

// One button does both jobs, and editing_ tells which: the first click swaps the name label for
// the text field, filled with the current name, and the next one saves and swaps them back.
void ProfileUI::onUpdateUserName() {
    GS* gs = GS::Inst;
    if (gs) gs->PlaySFX(0);
    if (!UpdateName || !gs) return;
    if (!editing_) {
        editing_ = true;
        UpdateName->object().setActive(true);
        UpdateName->setText(gs->myProfile().myInfo->username);
        UpdateName->activate();
        if (editImage) editImage->sprite = editName[1];
        if (txt_ProfileName) txt_ProfileName->object().setActive(false);
        return;
    }
    // Cleared before the field is touched, so a submit notification arriving from here on finds
    // editing() false and cannot start a new edit.
    editing_ = false;
    std::string name = trimmed(UpdateName->text());
    // An empty name is not saved; the editor still closes and the old name stays. "  Ann " is
    // saved as "Ann".
    if (!name.empty()) {
        gs->profile().setUsername(name);
        if (txt_ProfileName) txt_ProfileName->text = name;
        // Comes after setUsername so that the dashboard is refreshed once the profile holds the
        // new name.
        if (DashboardUI::Inst) DashboardUI::Inst->SetuserDetail();
    }
    UpdateName->deactivate();
    UpdateName->object().setActive(false);
    UpdateName->setText("");
    if (txt_ProfileName) txt_ProfileName->object().setActive(true);
    if (editImage) editImage->sprite = editName[0];
}

// Runs on each change of the field and writes back only the allowed characters: "Ann_3!" becomes
// "Ann3". Filtering the result again changes nothing, which is what ends the chain of
// notifications.
void ProfileUI::onUsernameValueChanged() {
    if (!UpdateName) return;
    std::string kept;
    for (char c : UpdateName->text())
        if (nameCharAllowed(static_cast<unsigned char>(c))) kept += c;
    UpdateName->setText(kept);  // no change: no further notification
}

// Needs both an active object and a scale above zero; onUploadProfileClose resets both, but only
// when its animation has ended, so the chooser counts as open until then unless the animation
// itself takes its scale to zero.
bool ProfileUI::chooserOpen() const {
    return uploadProfileUI && uploadProfileUI->object().activeSelf() &&
           uploadProfileUI->object().localScale().x > 0;
}

void ProfileUI::showChooserButtons() {
    // Without a GS the upload counts as locked, the same answer stateJson() gives. The video
    // button and the two photo buttons are never active together.
    bool locked = !GS::Inst || GS::Inst->isProfileLock();
    if (btnWatchAds) btnWatchAds->setActive(locked);
    if (btnCamera) btnCamera->setActive(!locked);
    if (btnGallery) btnGallery->setActive(!locked);
}

void ProfileUI::onEditProfilepicture() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    if (!uploadProfileUI || !uploadProfilePopup) return;
    showChooserButtons();
    Object& chooser = uploadProfileUI->object();
    chooser.setActive(true);
    chooser.setLocalScale(1);
    // The panel and its close button may still have the scale an earlier opening left them with,
    // so both start again from zero. The chooser itself must be active and at full scale, or its
    // growing panel would not be seen.
    uploadProfilePopup->setLocalScale(0);
    if (uploadProfilecloseBtn) uploadProfilecloseBtn->setLocalScale(0);
    openPopup(chooser, chooserMotion(), [this] { popCloseButton(uploadProfilecloseBtn); });
}

void ProfileUI::OnProfileSelectUIClick(const std::string& str) {
    GS* gs = GS::Inst;
    if (gs) gs->PlaySFX(0);
    if (!gs) return;
    // A photo source may answer after this pop-up is gone, so its callback holds a weak handle and
    // not `this`.
    Ref<ProfileUI> self(this);
    if (str == "ad") {
        if (!gs->internetAvail()) {
            gs->ShowToastMsg(tr(kNoInternet), 2);
            return;
        }
        AdsManager* ads = AdsManager::Inst;
        if (ads && ads->isRewardAdAvailable()) {
            // The receiver is set before the video starts, so it is in place whenever the video
            // ends. The chooser stays open on this path, and rewardVideoCompleteCallback then
            // swaps its buttons.
            ads->onRewardCompletCallback = rewardReceiver();
            ads->showRewardAd();
        } else {
            gs->ShowToastMsg(tr(kNoVideo), 2);
        }
    } else if (str == "camera") {
        if (Gallery::Inst)
            Gallery::Inst->takePicture(640,
                                       [self](const std::string& p) { onPhotoPicked(self, p); });
        // The chooser closes without waiting for an answer; the photo arrives through
        // onPhotoPicked, which needs the profile pop-up but not the chooser.
        onUploadProfileClose();
    } else if (str == "gallery") {
        if (Gallery::Inst) {
            Gallery::Inst->pickImage(tr("Select a PNG image"), "image/png",
                                     [self](const std::string& p) { onPhotoPicked(self, p); });
            logInfo("Permission result: {}", Gallery::Inst->permissionState());
        }
        onUploadProfileClose();
    }
}

void ProfileUI::onUploadProfileClose() {
    if (!uploadProfileUI || !uploadProfilePopup) return;
    Object& chooser = uploadProfileUI->object();
    closePopup(chooser, chooserMotion(), [this] {
        // The overlay's pointer is looked at again because this runs when the animation ends, not
        // when it is asked for.
        if (!uploadProfileUI) return;
        uploadProfileUI->object().setLocalScale(0);
        uploadProfileUI->object().setActive(false);
    });
}

OnRewardedVideoCOMPLETE ProfileUI::rewardReceiver() {
    Ref<ProfileUI> self(this);
    return [self] {
        // If the pop-up was closed during the video, the handle is empty: nothing is unlocked and
        // no reward is recorded.
        if (self) self->rewardVideoCompleteCallback();
    };
}

void ProfileUI::rewardVideoCompleteCallback() {
    if (GS::Inst) GS::Inst->profile().unlockPicture();  // for the rest of the run
    // The reward here is the unlock, so the amount is 0 keys; r and choice keep their "no roll"
    // values.
    lobby::lobbyEvents().push_back({"reward", "ProfileUI", 0, -1, ""});
    logInfo("profile: photo upload unlocked for this run");
    // Comes after unlockPicture() so that an open chooser changes from the video button to camera
    // and gallery at once.
    showChooserButtons();
}

namespace {

// The path and the exact reason go to the log only; the user sees one general message whatever
// went wrong.
void refusePicture(const std::string& why) {
    logWarn("profile: picture refused: {}", why);
    if (GS::Inst) GS::Inst->ShowToastMsg(tr(kBadPicture), 2);
}

// Waits for the decode, fit and crop on the picture worker, a few milliseconds a frame.
Sequence showPickedPhoto(ProfileUI* ui, ImageDecodeJob job, std::string path) {
    while (!job.waitFor(decodeWaitPerFrame())) co_await NextFrame();
    // A null result covers a failed decode as well as a failed fit or crop, and the profile is
    // left untouched.
    std::string why;
    auto cropped = job.result(&why);
    if (!cropped) {
        refusePicture(path + ": " + why);
        co_return;
    }
    ui->TextureSetProfile(cropped);
}

}  // namespace

// The checks go from cheap to costly: size, file type, reading, then decoding. A size that cannot
// be found is not an error yet, since the file type test that follows refuses a missing file.
void ProfileUI::onPhotoPicked(Ref<ProfileUI> self, const std::string& path) {
    if (path.empty()) return;  // cancelled
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxPictureFileBytes) {
        refusePicture(path + ": file of " + std::to_string(size) + " bytes is too large");
        return;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        refusePicture(path + ": no such file");
        return;
    }
    // The size limit is handed to the read as well, because the file could have changed since it
    // was measured.
    auto bytes = readFile(path, kMaxPictureFileBytes);
    if (!bytes) {
        refusePicture(path + ": cannot be read");
        return;
    }
    // Tested only after the file checks, so a bad file brings up the toast even if the pop-up has
    // closed meanwhile; a good one is then simply dropped.
    if (!self) return;
    // The file's structure and size are checked before a pixel is decoded; the decode, the fit
    // and the crop run off the main thread.
    auto job = ImageDecodeJob::start(
        std::move(*bytes), {}, [](std::shared_ptr<Image> image, std::string& why) {
            // Runs on the worker, so it uses only the image and `why` and must not touch the
            // pop-up or GS. A failed fit skips the crop, which would otherwise dereference null,
            // and ends as the same null result.
            auto fitted = fitLargestSide(image, 640);
            auto cropped = fitted ? cropToCircle(*fitted, CropSettings{}) : nullptr;
            if (!cropped) why = "the picture could not be cropped";
            return cropped;
        });
    // The job and path are moved or copied into the coroutine because it goes on over later
    // frames, after this call has returned.
    self->startCoroutine(showPickedPhoto(self.get(), std::move(job), path), "showPickedPhoto");
}

void ProfileUI::TextureSetProfile(std::shared_ptr<Image> _tex) {
    GS* gs = GS::Inst;
    if (!gs || !_tex) return;
    // Written first: the picture on screen and the file must not disagree after a failure.
    std::string why;
    std::string png = _tex->encodePng(&why);
    // Tested from left to right, so nothing is written without both image data and a path. If only
    // the path is missing, `why` is empty and the log says "no picture path".
    if (png.empty() || gs->tempProfilePath().empty() ||
        !writeFileAtomic(gs->tempProfilePath(), png, &why)) {
        logError("profile: cannot save the picture: {}", why.empty() ? "no picture path" : why);
        gs->ShowToastMsg(tr(kNotSaved), 2);
        return;
    }
    auto sprite = Sprite::make(_tex, "profilepic");
    sprite->pivot = {0.5f, 0.5f};
    if (ProfileImage) ProfileImage->sprite = sprite;
    // The pop-up and the profile share one sprite. It is stored in the profile before the
    // dashboard is told to refresh.
    gs->profile().setPicture(sprite);
    if (DashboardUI::Inst) DashboardUI::Inst->SetuserDetail();
    logInfo("profile: new picture {}x{}", _tex->width(), _tex->height());
}

// Runs as the closing animation's last step, and closing_ lets that animation start only once, so
// there is one roll for each closing.
void ProfileUI::CloseScreen() {
    destroy(gameObject());
    lobby::RollClosingAdvert(draws_, "ProfileUI");
}

// Views that are not set give empty texts, so this can be called on a partly built pop-up. Only
// active buttons are listed: ["ad"] while locked, ["camera", "gallery"] once unlocked and the
// chooser has refreshed them.
Json ProfileUI::stateJson() const {
    Json buttons = Json::array();
    for (auto [b, w] : {std::pair{btnWatchAds, "ad"}, std::pair{btnCamera, "camera"},
                        std::pair{btnGallery, "gallery"}})
        if (b && b->activeSelf()) buttons.push_back(w);
    return {{"name", txt_ProfileName ? txt_ProfileName->text : ""},
            {"editing", editing_},
            {"nameField", UpdateName ? UpdateName->text() : ""},
            {"keys", txt_ProfileChips ? txt_ProfileChips->text : ""},
            {"gamesPlayed", txt_ProfileGamesPlay ? txt_ProfileGamesPlay->text : ""},
            {"gamesWon", txt_ProfileGamesWon ? txt_ProfileGamesWon->text : ""},
            {"success", txt_Success ? txt_Success->text : ""},
            {"classicGames", txt_ClassicGames ? txt_ClassicGames->text : ""},
            {"strongGames", txt_StrongGames ? txt_StrongGames->text : ""},
            {"picture", ProfileImage && ProfileImage->sprite ? ProfileImage->sprite->name : ""},
            {"isProfileLock", GS::Inst ? GS::Inst->isProfileLock() : true},
            {"chooser", {{"open", chooserOpen()}, {"buttons", buttons}}},
            {"closing", closing_}};
}

// ---------------- construction ----------------

namespace {

const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kKeyGold = Color::rgba8(0x9a, 0x6b, 0x12);

Object& addPanel(Object& parent, const std::string& name, Vec2 size, Msg title) {
    Object& panel = addPopupPanel(parent, name, size);
    // Starts at zero scale so that nothing shows before the opening animation grows it.
    panel.setLocalScale(0);
    // Keeps 160 units of the width clear of title text, leaving room for the close button: 740 of
    // 900 for the profile, 480 of 640 for the chooser.
    addTitleBar(panel, title, {.textWidth = size.x - 160});
    return panel;
}

// One statistic: a tile with the number above its label.
TextView& addStat(Object& parent, const std::string& name, float x, Msg label) {
    // Returns the number's view, not the tile, because setStatisticsData only rewrites the number;
    // the "0" stands until then.
    Object& tile = parent.createChild(name);
    tile.setSize(160, 120);
    tile.setLocalPosition(x, 0);
    tile.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.18f})
        .sliceBorder = 20;
    TextView& value = addText(tile, "Value", "0",
                              {.size = 36, .bold = true, .color = kCharcoal, .align = kAlignCentre},
                              {0, 18}, {150, 50});
    addText(tile, "Label", label,
            {.size = 16, .bold = true, .color = {0.35f, 0.35f, 0.35f, 1}, .align = kAlignCentre},
            {0, -32}, {150, 24})
        .shrinkToFit = true;
    return value;
}

}  // namespace

// The component keeps plain pointers to objects made here, all of them below `o`. The button
// handlers hold a weak handle instead, so a click that comes after the component has gone does
// nothing.
Object& BuildProfileUI(Object& parent, Draws& draws) {
    Object& o = parent.createChild("ProfileUI");
    auto& fade = addModalBackdrop(o);
    auto& ui = o.addComponent<ProfileUI>(draws);
    ui.profileUI = &fade;
    Ref<ProfileUI> ref(&ui);
    auto call = [ref](void (ProfileUI::*fn)()) {
        return [ref, fn] {
            if (ref) (ref.get()->*fn)();
        };
    };

    Object& panel = addPanel(o, "Popup", {900, 460}, N_("Profile"));
    ui.Popup = &panel;

    // The picture, in a gold ring, with its edit button.
    Object& frame = panel.createChild("Picture");
    frame.setSize(240, 240);
    // The picture covers x from -370 to -130 and the details column from -90 to 430, which leaves
    // a gap of 40 between them and 20 to the panel's right edge at 450.
    frame.setLocalPosition(-250, -40);
    ui.ProfileImage = &addImage(frame, "ProfileImage", nullptr, {0, 0}, {196, 196});
    ui.ProfileImage->preserveAspect = true;
    // The picture and the ring over it are decoration and must not catch clicks meant for the edit
    // button.
    ui.ProfileImage->raycastTarget = false;
    addImage(frame, "Ring", resources().sprite("UI/ring"), {0, 0}, {236, 236}).raycastTarget =
        false;
    auto& editPic =
        addButton(frame, "EditPicture", "editpicture", resources().sprite("UI/button_green"),
                  {84, -84}, {64, 64}, "", {}, 24);
    addImage(editPic.object(), "Icon", resources().sprite("UI/icon_camera"), {0, 0}, {40, 40})
        .raycastTarget = false;
    editPic.onClick.push_back(call(&ProfileUI::onEditProfilepicture));

    // Name, with its edit / save button and the editor that takes its place while editing.
    Object& details = panel.createChild("Details");
    details.setSize(520, 420);
    details.setLocalPosition(170, -45);
    Object& nameRow = details.createChild("NameRow");
    nameRow.setSize(520, 60);
    nameRow.setLocalPosition(0, 150);
    ui.txt_ProfileName = &addText(
        nameRow, "Name", "", {.size = 32, .bold = true, .color = kCharcoal}, {-40, 0}, {440, 56});
    ui.txt_ProfileName->shrinkToFit = true;
    Object& editor = nameRow.createChild("UpdateName");
    // Same size and place as the name label, since onUpdateUserName shows one or the other. Both
    // end at x = 180, and the edit button starts at 195.
    editor.setSize(440, 56);
    editor.setLocalPosition(-40, 0);
    editor.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.35f})
        .sliceBorder = 20;
    auto& field = editor.addComponent<InputField>();
    field.characterLimit = kUsernameCharacters;
    field.textView = &addText(editor, "Text", "", {.size = 28, .bold = true, .color = kCharcoal},
                              {0, 0}, {410, 52});
    field.placeholder = &addText(editor, "Placeholder", N_("Your name"),
                                 {.size = 28, .color = {0.5f, 0.5f, 0.5f, 1}}, {0, 0}, {410, 52});
    field.onValueChanged.push_back([ref](const std::string&) {
        if (ref) ref->onUsernameValueChanged();
    });
    field.onSubmit.push_back([ref](const std::string&) {
        // onUpdateUserName switches between editing and showing, so without the editing() test a
        // stray submit would open the editor instead of saving.
        if (ref && ref->editing()) ref->onUpdateUserName();  // Enter saves, as the button does
    });
    ui.UpdateName = &field;
    auto& editNameBtn =
        addButton(nameRow, "EditName", "editname", resources().sprite("UI/button_green"), {225, 0},
                  {60, 60}, "", {}, 24);
    // Must be filled before the icon below is made from its first entry; onUpdateUserName later
    // switches between the two.
    ui.editName = {resources().sprite("UI/icon_edit"), resources().sprite("UI/icon_save")};
    ui.editImage = &addImage(editNameBtn.object(), "Icon", ui.editName[0], {0, 0}, {38, 38});
    ui.editImage->raycastTarget = false;
    editNameBtn.onClick.push_back(call(&ProfileUI::onUpdateUserName));

    Object& keysRow = details.createChild("KeysRow");
    keysRow.setSize(520, 50);
    keysRow.setLocalPosition(0, 85);
    addImage(keysRow, "KeyIcon", resources().sprite("UI/icon_key"), {-240, 0}, {40, 40})
        .raycastTarget = false;
    ui.txt_ProfileChips = &addText(
        keysRow, "Keys", "", {.size = 30, .bold = true, .color = kKeyGold}, {-20, 0}, {400, 46});

    addText(details, "StatsHeading", N_("Statistics"),
            {.size = 20, .bold = true, .color = {0.35f, 0.35f, 0.35f, 1}}, {0, 20}, {520, 30});
    Object& stats = details.createChild("Statistics");
    stats.setSize(520, 120);
    stats.setLocalPosition(0, -65);
    // Tiles 160 wide at -175, 0 and 175 leave gaps of 15 and reach from -255 to 255, inside the
    // row's 520.
    ui.txt_ProfileGamesPlay = &addStat(stats, "GamesPlayed", -175, N_("GAMES PLAYED"));
    ui.txt_ProfileGamesWon = &addStat(stats, "GamesWon", 0, N_("GAMES WON"));
    ui.txt_Success = &addStat(stats, "SuccessRate", 175, N_("SUCCESS RATE"));
    const TextStyle perLevel{.size = 16, .color = {0.35f, 0.35f, 0.35f, 1}, .align = kAlignCentre};
    ui.txt_ClassicGames = &addText(details, "ClassicGames", "", perLevel, {-132, -148}, {250, 24});
    ui.txt_StrongGames = &addText(details, "StrongGames", "", perLevel, {132, -148}, {250, 24});
    ui.txt_ClassicGames->shrinkToFit = ui.txt_StrongGames->shrinkToFit = true;

    auto& close = addButton(panel, "CloseButton", "close", resources().sprite("UI/icon_close"),
                            {422, 202}, {60, 60});
    close.onClick.push_back([ref] {
        if (ref) ref->OpenProfileScreen(false);
    });
    // Hidden until the opening animation has ended and popCloseButton brings it in.
    close.object().setLocalScale(0);
    ui.closeBtn = &close.object();

    // The photo source chooser, hidden until the picture's edit button opens it.
    Object& chooser = o.createChild("UploadProfile");
    auto& cfade = addModalBackdrop(chooser, 0.35f);
    ui.uploadProfileUI = &cfade;
    Object& cpanel = addPanel(chooser, "Popup", {640, 340}, N_("Profile Picture"));
    ui.uploadProfilePopup = &cpanel;
    Object& lockNote = cpanel.createChild("Buttons");
    lockNote.setSize(600, 200);
    lockNote.setLocalPosition(0, -45);
    // The word is copied into the handler and must match one that OnProfileSelectUIClick compares
    // with; any other word only plays the click sound.
    auto select = [ref](const std::string& word) {
        return [ref, word] {
            if (ref) ref->OnProfileSelectUIClick(word);
        };
    };
    const TextStyle label{.size = 24, .bold = true, .color = kCharcoal};
    // This button lies across the space of the camera and gallery buttons, which works because
    // showChooserButtons never shows it with them. Its note is a child, so it hides together with
    // the button.
    auto& ads = addButton(lockNote, "WatchAds", "ad", resources().sprite("UI/button_primary"),
                          {0, -10}, {420, 72}, "", {}, 24);
    addImage(ads.object(), "Icon", resources().sprite("UI/icon_freekeys"), {-165, 0}, {44, 44})
        .raycastTarget = false;
    addText(ads.object(), "Label", N_("Watch a video to unlock"),
            {.size = 24, .bold = true, .color = kCharcoal, .align = kAlignCentre}, {22, 0},
            {330, 60})
        .shrinkToFit = true;
    addText(ads.object(), "Note", N_("Photo upload unlocks for this session after one video."),
            {.size = 16, .color = {0.3f, 0.3f, 0.3f, 1}, .align = kAlignCentre}, {0, 70}, {560, 26})
        .shrinkToFit = true;
    ads.onClick.push_back(select("ad"));
    ui.btnWatchAds = &ads.object();
    auto& camera = addButton(lockNote, "Camera", "camera", resources().sprite("UI/button_primary"),
                             {-140, 0}, {240, 110}, "", label, 24);
    addImage(camera.object(), "Icon", resources().sprite("UI/icon_camera"), {0, 16}, {52, 52})
        .raycastTarget = false;
    addText(camera.object(), "Label", N_("Camera"),
            {.size = 22, .bold = true, .color = kCharcoal, .align = kAlignCentre}, {0, -32},
            {220, 30})
        .shrinkToFit = true;
    camera.onClick.push_back(select("camera"));
    ui.btnCamera = &camera.object();
    auto& gallery =
        addButton(lockNote, "Gallery", "gallery", resources().sprite("UI/button_primary"), {140, 0},
                  {240, 110}, "", label, 24);
    addImage(gallery.object(), "Icon", resources().sprite("UI/icon_gallery"), {0, 16}, {52, 52})
        .raycastTarget = false;
    addText(gallery.object(), "Label", N_("Gallery"),
            {.size = 22, .bold = true, .color = kCharcoal, .align = kAlignCentre}, {0, -32},
            {220, 30})
        .shrinkToFit = true;
    gallery.onClick.push_back(select("gallery"));
    ui.btnGallery = &gallery.object();
    auto& uclose = addButton(cpanel, "CloseButton", "uploadclose",
                             resources().sprite("UI/icon_close"), {292, 142}, {56, 56});
    uclose.onClick.push_back([ref] {
        if (!ref) return;
        // The sound is played here and not in onUploadProfileClose, because the camera and gallery
        // clicks also call that method and have already played it.
        if (GS::Inst) GS::Inst->PlaySFX(0);
        ref->onUploadProfileClose();
    });
    uclose.object().setLocalScale(0);
    ui.uploadProfilecloseBtn = &uclose.object();
    // Starts in the state that onUploadProfileClose leaves behind, so chooserOpen() is false from
    // the beginning.
    chooser.setLocalScale(0);
    chooser.setActive(false);
    return o;
}
