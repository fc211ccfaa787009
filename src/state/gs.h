// GS: the global state of the run. One instance, created with the first screen on an object that
// survives every screen change. It is made of parts, each owning its data and saving it where
// saving is due: the settings (settings.h), the profile and its store (profile.h), the backend
// client (backend_client.h), the card look and the deck (card_deck.h), the sounds (sounds.h) and
// the object templates of the pop-ups (object_templates.h). GS itself keeps the seat set-up of
// the current table and the run's flags, starts everything in order, and is the round engine's
// RoundHost (engine/round_links.h). The names under "forwarding names" are the parts' data as
// GS has always shown them, read-only; changes go through the parts' functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/card.h"
#include "engine/round_links.h"
#include "platform/core/event.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/audio.h"
#include "platform/media/widgets.h"
#include "state/backend_client.h"
#include "state/card_deck.h"
#include "state/object_templates.h"
#include "state/profile.h"
#include "state/records.h"
#include "state/settings.h"
#include "state/sounds.h"
#include "state/utilities.h"

// Values supplied with the build (configuration), handed over by the app at creation.
struct GSConfig {
    int64_t INITIALCHIP = 50;
    std::string BaseXmlFile;  // the robot roster text (JSON)
    std::string _shareTxt;
    std::string storeListingUrlBase;
};

// The web-page pop-up that rulePrefeb builds, as GS asks it for a page (screens/web_view_ui.h
// implements it; state/ may not name it).
class WebPage {
public:
    virtual void init(const std::string& titleVal, const std::string& URL) = 0;

protected:
    ~WebPage() = default;
};

// Name of the first screen of the app, on which pausing stores nothing.
inline constexpr const char* kSplashScreen = "Splash";

class GS : public platform::Component, public RoundHost {
public:
    static GS* Inst;
    explicit GS(GSConfig config);
    ~GS() override;

    // --- the parts ---
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    Profile& profile() { return profile_; }
    const Profile& profile() const { return profile_; }
    BackendClient& backend() { return backend_; }
    const BackendClient& backend() const { return backend_; }
    CardDeck& deck() { return deck_; }
    const CardDeck& deck() const { return deck_; }
    Sounds& sounds() { return sounds_; }
    const Sounds& sounds() const { return sounds_; }
    ObjectTemplates& templates() { return templates_; }
    const ObjectTemplates& templates() const { return templates_; }

    // --- forwarding names: configuration ---
    const std::string& BaseXmlFile() const { return config_.BaseXmlFile; }
    const std::string& _shareTxt() const { return config_._shareTxt; }
    int64_t INITIALCHIP() const { return profile_.initialKeys(); }
    const std::string& GameIconPath() const { return gameIconPath_; }
    // --- forwarding names: settings ---
    bool isHaptic() const { return settings_.isHaptic(); }
    bool isMusic() const { return settings_.isMusic(); }
    bool isVibrateOn() const { return settings_.isVibrateOn(); }
    bool isSoundOn() const { return settings_.isSoundOn(); }
    // --- forwarding names: the profile and its store ---
    const PlayersData& myProfile() const { return profile_.data(); }
    const std::shared_ptr<platform::Sprite>& profilePic() const { return profile_.picture(); }
    const std::shared_ptr<platform::Sprite>& defaultPic() const {
        return profile_.defaultPicture();
    }
    const std::string& tempProfilePath() const { return profile_.picturePath(); }
    bool isProfileLock() const { return profile_.pictureLocked(); }
    const std::vector<std::string>& liststr() const { return profile_.launchCounters(); }
    std::shared_ptr<platform::Sprite> getUserProfilePicture() const { return profile_.picture(); }
    // --- forwarding names: the backend client ---
    ChooseSERVER _server() const { return backend_._server(); }
    const std::vector<std::string>& _serverUrls() const { return backend_._serverUrls(); }
    const std::string& feedbackServerURL() const { return backend_.feedbackServerURL(); }
    const std::string& moreGameServerURL() const { return backend_.moreGameServerURL(); }
    const std::string& moreGameClickServerURL() const { return backend_.moreGameClickServerURL(); }
    const std::string& token() const { return backend_.token(); }
    const std::string& game_keyword() const { return backend_.game_keyword(); }
    const std::vector<MoreGames>& _moreGames() const { return backend_._moreGames(); }
    // --- forwarding names: the deck and the card look ---
    const std::vector<std::shared_ptr<platform::Sprite>>& OriginalCard() const {
        return deck_.OriginalCard();
    }
    const std::vector<CARD*>& totalCards() const { return deck_.totalCards(); }
    const CardColor& card_colors() const { return deck_.card_colors(); }
    // --- forwarding names: sounds and templates ---
    const std::vector<std::shared_ptr<platform::AudioClip>>& _Clips() const {
        return sounds_._Clips();
    }
    const platform::AudioSource* BgSfx() const { return sounds_.BgSfx(); }
    const platform::AudioSource* SFX() const { return sounds_.SFX(); }
    const ObjectTemplate& profilePrefeb() const { return templates_.profilePrefeb(); }
    const ObjectTemplate& settingPrefeb() const { return templates_.settingPrefeb(); }
    const ObjectTemplate& rateUsPrefeb() const { return templates_.rateUsPrefeb(); }
    const ObjectTemplate& rulePrefeb() const { return templates_.rulePrefeb(); }
    const ObjectTemplate& FeedBackPrefeb() const { return templates_.FeedBackPrefeb(); }
    const ObjectTemplate& FreeChips() const { return templates_.FreeChips(); }
    const ObjectTemplate& moregameUI() const { return templates_.moregameUI(); }

    // --- the table set-up and the run's flags (kept by GS) ---
    const std::vector<std::shared_ptr<platform::Sprite>>& robo_pic() const { return robo_pic_; }
    const std::vector<TablePlayerUIInfo>& _playersUIInfo() const { return playersUIInfo_; }
    int32_t _totalPlayer() const { return totalPlayer_; }
    void setTotalPlayer(int32_t seats) { totalPlayer_ = seats; }
    int32_t _Count() const { return count_; }
    bool isGameMidLeft() const { return gameMidLeft_; }
    void setGameMidLeft(bool left) { gameMidLeft_ = left; }
    bool touchEnable() const { return touchEnable_; }
    bool fromSplash() const { return fromSplash_; }
    void setFromSplash(bool fromSplash) { fromSplash_ = fromSplash; }
    // The rate-us prompt's memory of this run: asked yet, and games finished at the last lobby.
    bool rateUsAsked() const { return rateUsAsked_; }
    void setRateUsAsked() { rateUsAsked_ = true; }
    int32_t gamesAtLastLobby() const { return gamesAtLastLobby_; }
    void setGamesAtLastLobby(int32_t games) { gamesAtLastLobby_ = games; }

    // --- asks of the layers above, which subscribe while they exist (state/ may not name them) ---
    platform::Event<>& OnFreeChipsAsked() {
        return onFreeChipsAsked_;
    }  // the lobby opens the free-keys pop-up
    platform::Event<>& OnPlayAsked() {
        return onPlayAsked_;
    }  // the lobby starts a Classic game (no lobby: nobody hears)
    platform::Event<>& OnGamesSignInAsked() {
        return onGamesSignInAsked_;
    }  // the games service starts its sign-in
    // The deck's faces or the card size changed in the settings: the play table shows it at once.
    platform::Event<>& OnCardLookChanged() { return onCardLookChanged_; }
    platform::Event<const std::string&>& OnCardTap() { return onCardTap_; }

    // --- derived values ---
    bool internetAvail() const;
    int32_t getDeviceDet() const { return backend_.getDeviceDet(); }
    int32_t dxProb() const { return backend_.dxProb(); }
    int32_t winningProb() const { return backend_.winningProb(); }
    int32_t compulsoryProb() const { return backend_.compulsoryProb(); }
    // The global state's part of the driver's `state`: the profile, statistics, settings, flags
    // and the table set-up, as members of the top level.
    platform::Json stateJson() const;
    platform::Json backendStateJson() const { return backend_.backendStateJson(); }

    // --- operations ---
    // Sound effect `id`, under the sound setting, with the haptic impulse when haptics are on.
    void PlaySFX(int id) override;
    // The background player: started at creation when music is on; muted and unmuted by screens.
    void setBgMute(bool mute) { sounds_.setBgMute(mute); }
    void startMusic() { sounds_.startMusic(); }
    void TouchDisable();
    void ReEnable();
    void CardTap(const std::string& nm) { onCardTap_.invoke(nm); }
    void ShuffleCardAssign() { deck_.ShuffleCardAssign(); }
    // Puts the faces of the deck chosen in the settings on the cards. When the four-colour faces
    // are not installed the cards keep the standard ones and the choice is cleared; false then.
    bool applyDeck();
    // The suit badge of the deck in use (Suits/ or SuitsFourColour/), by CardType value 0..4.
    std::shared_ptr<platform::Sprite> suitPicture(int suit) const;
    template <class T>
    void ShuffleList(std::vector<T>& list) { ::ShuffleList(list); }
    template <class T>
    void Shuffle(std::vector<T>& array) { ::Shuffle(array); }

    // Table set-up and the hand-over to the play screen. Each charges the table's one key.
    void AddRobot(PlayersData& _data);
    void LoadGameWithTableInfo(int _betIndex);
    void LoadGameWithExistingTableInfo(int _index, std::vector<TablePlayerUIInfo> _array);
    platform::Sequence LoadPlayScene();
    void LoadNextScene(const std::string& name);

    // The maker's endpoints (the backend client's; each sequence is started by the caller).
    platform::Sequence submitTrackingQuery(std::vector<std::string> BodyParams) {
        return backend_.submitTrackingQuery(std::move(BodyParams));
    }
    void GetMoreGamesFromServer() { backend_.GetMoreGamesFromServer(); }
    void MoreGameClick(const MoreGames& moreGames) { backend_.MoreGameClick(moreGames); }
    void onFeedbackFormSubmission(platform::Json form) {
        backend_.onFeedbackFormSubmission(std::move(form));
    }
    std::string getGameRuleUrl() const { return backend_.getGameRuleUrl(); }
    // The catalogue's pop-up when it lists two games or more, the more-games page when it is empty
    // and the device is online, otherwise the store's developer page.
    void OpenMoreGames(platform::Object& _parent);

    // Signs in to the games service when the device is online (through OnGamesSignInAsked).
    void AuthenticateLeaderboardUser();

    // Shared helpers.
    std::string FormatNumber(int64_t num) const override { return ::FormatNumber(num); }
    std::string FilterTxt(const std::string& s) const override { return ::FilterTxt(s); }
    platform::Color HexToColor(const std::string& hex) const { return ::HexToColor(hex); }
    void ShowToastMsg(const std::string& str, int duration) override;
    // The platform's modal dialogs; a callback may be empty.
    void OnDialogInfo(const std::string& title, const std::string& msg, const std::string& okBtn,
                      std::function<void()> okCallback);
    void OnDialogConfirm(const std::string& title, const std::string& msg, const std::string& yesBtn,
                         const std::string& noBtn, std::function<void()> yesCallback,
                         std::function<void()> noCallback);
    // The store listing page of this app (configured base address + package identifier).
    std::string getShareRateUrl() const;
    // Opens this app's page in the store app; the desktop has none, so the store listing page
    // opens in the browser.
    void DirectRateApp();

    // The sprite of robot n ("U_" + n), or null.
    std::shared_ptr<platform::Sprite> robotPicture(int32_t userId) const;

    // Persistence of the profile, statistics and settings (the parts write their own keys).
    void LoadData();
    void SaveData();
    void SavePlayerInfo() { profile_.SavePlayerInfo(); }
    void SaveStatistics() { profile_.SaveStatistics(); }
    PlayerInfo LoadPlayerInfo() { return profile_.LoadPlayerInfo(); }
    Statistics LoadStatistics() { return profile_.LoadStatistics(); }

    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
    std::string_view typeName() const override { return "GS"; }

    // --- RoundHost: what the round engine reads of the above ---
    int32_t tableSeats() const override { return totalPlayer_; }
    const std::vector<CARD*>& deckCards() const override { return deck_.totalCards(); }
    const std::vector<CARD*>& deckOf(int cards) const override { return deck_.deckOf(cards); }
    const std::vector<TablePlayerUIInfo>& seatSetUp() const override { return playersUIInfo_; }
    RobotLevel chosenRobotLevel() const override { return settings_.robotLevel(); }
    Rules chosenRules() const override { return settings_.houseRules(); }
    void gameReachedResult() override { gameMidLeft_ = false; }
    bool soundEffectsOn() const override { return settings_.isSoundOn(); }
    bool vibrationOn() const override { return settings_.isVibrateOn(); }
    platform::Event<const std::string&>& cardTaps() override { return onCardTap_; }
    int32_t& singleTapCount() override { return count_; }
    platform::Color cardTint(CardTint which) override { return deck_.cardTint(which); }
    std::shared_ptr<platform::Sprite> cardBackSprite() const override { return deck_.cardBack(); }
    std::shared_ptr<platform::AudioClip> cardSound() const override { return sounds_.cardClip(); }

private:
    GSConfig config_;
    Settings settings_;
    Profile profile_;
    BackendClient backend_{*this};
    CardDeck deck_;
    Sounds sounds_;
    ObjectTemplates templates_;

    std::string gameIconPath_;
    std::vector<std::shared_ptr<platform::Sprite>> robo_pic_;
    std::vector<TablePlayerUIInfo> playersUIInfo_;
    int32_t count_ = 0;
    int32_t totalPlayer_ = 4;
    bool gameMidLeft_ = false;
    bool touchEnable_ = false;
    bool fromSplash_ = true;
    bool rateUsAsked_ = false;
    int32_t gamesAtLastLobby_ = -1;

    platform::Event<> onFreeChipsAsked_;
    platform::Event<> onPlayAsked_;
    platform::Event<> onGamesSignInAsked_;
    platform::Event<> onCardLookChanged_;
    platform::Event<const std::string&> onCardTap_;

    // The last member (platform/inst_guard.h).
    platform::InstGuard<GS> inst_{this, platform::InstClaim::Later};
};
