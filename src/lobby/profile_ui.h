// ProfileUI: the profile pop-up on the lobby. Shows the user's name, picture, keys and game
// statistics; renames the user through a filtered text field; replaces the picture with a photo
// from the camera or the gallery, cropped to a circle. Photo upload is locked at the start of
// every run (GS::isProfileLock) until one rewarded video has been watched. Closing rolls for an
// advert from the Draws it is made with.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/image.h"
#include "platform/media/popup_frame.h"
#include "platform/media/widgets.h"
#include "screens/draws.h"
#include "services/ads_manager.h"

class ProfileUI : public platform::Component {
public:
    static ProfileUI* Inst;
    explicit ProfileUI(Draws& draws) : draws_(draws) {}
    ~ProfileUI() override;

    platform::Object* closeBtn = nullptr;
    platform::FadeGroup* profileUI = nullptr;
    platform::Object* Popup = nullptr;
    platform::InputField* UpdateName = nullptr;  // shown only while the name is being edited
    platform::ImageView* ProfileImage = nullptr;
    platform::TextView* txt_ProfileName = nullptr;
    platform::TextView* txt_ProfileChips = nullptr;
    platform::TextView* txt_ProfileGamesPlay = nullptr;
    platform::TextView* txt_ProfileGamesWon = nullptr;
    platform::TextView* txt_Success = nullptr;
    // Games played and won against each robot level, under the tiles.
    platform::TextView* txt_ClassicGames = nullptr;
    platform::TextView* txt_StrongGames = nullptr;
    platform::ImageView* editImage = nullptr;
    std::array<std::shared_ptr<platform::Sprite>, 2> editName;  // 0: edit icon, 1: save icon
    platform::Object* uploadProfilecloseBtn = nullptr;
    platform::FadeGroup* uploadProfileUI = nullptr;
    platform::Object* uploadProfilePopup = nullptr;
    platform::Object* btnGallery = nullptr;
    platform::Object* btnCamera = nullptr;
    platform::Object* btnWatchAds = nullptr;

    void OpenProfileScreen(bool isEnable);
    void SetProfileData();
    void setStatisticsData();
    // The success rate text of two number texts: won * 100 / played, the fraction dropped.
    static std::string Calculaterate(const std::string& got, const std::string& from);
    void onUpdateUserName();
    void onUsernameValueChanged();
    void onEditProfilepicture();
    void OnProfileSelectUIClick(const std::string& str);
    void onUploadProfileClose();
    void rewardVideoCompleteCallback();
    // The reward receiver as the advert service stores it, bound through a weak handle.
    OnRewardedVideoCOMPLETE rewardReceiver();
    void TextureSetProfile(std::shared_ptr<platform::Image> _tex);
    void CloseScreen();

    // What a photo source answered (empty: cancelled): the file is checked, decoded, fitted to
    // 640 px, cropped to a circle and, if `self` is still open, made the user's picture. A file
    // that cannot be used is refused with a toast and changes nothing.
    static void onPhotoPicked(platform::Ref<ProfileUI> self, const std::string& path);

    bool editing() const { return editing_; }
    bool chooserOpen() const;
    platform::Json stateJson() const;

    void awake() override { inst_.claim(); }
    void start() override;
    void update() override;
    std::string_view typeName() const override { return "ProfileUI"; }

private:
    platform::PopupMotion motion() const;
    platform::PopupMotion chooserMotion() const;
    void showChooserButtons();
    Draws& draws_;
    bool editing_ = false;
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<ProfileUI> inst_{this, platform::InstClaim::Later};
};

// The profile template: the overlay as the last child of `parent` (the lobby's object).
platform::Object& BuildProfileUI(platform::Object& parent, Draws& draws);
