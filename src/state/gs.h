// GS: the global state of the run. One instance, created with the first screen on an object that
// survives every screen change: settings flags, the profile and statistics, the robot roster, the
// seat set-up of the current table, the deck, the card tints, sound effects and the shared
// helpers. It is the round engine's RoundHost (engine/round_links.h). Relies on the platform layer
// for sound, preferences, resources and time.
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
#include "platform/core/http_client.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/audio.h"
#include "platform/media/widgets.h"
#include "state/backend_config.h"
#include "state/records.h"
#include "state/utilities.h"

// Values supplied with the build (configuration), handed over by the app at creation.
struct GSConfig {
    int64_t INITIALCHIP = 50;
    std::string BaseXmlFile;  // the robot roster text (JSON)
    std::string _shareTxt;
    std::string game_keyword;
    std::string storeListingUrlBase;
};

// One entry of the more-games catalogue (all texts).
struct MoreGames {
    std::string Appname;
    std::string keyword;
    std::string AppIconUrl;
    std::string AppUrl;
    std::string bundleName;
};

// An object template: builds a pop-up under the given parent and returns its root.
using ObjectTemplate = std::function<platform::Object&(platform::Object& parent)>;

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

// The longest name, in characters, that the profile lets a player type; a stored one is read
// back no longer.
inline constexpr std::size_t kUsernameCharacters = 20;

class GS : public platform::Component, public RoundHost {
public:
    static GS* Inst;
    explicit GS(GSConfig config);
    ~GS() override;

    // --- configuration ---
    GSConfig config;
    std::vector<std::shared_ptr<platform::AudioClip>> _Clips;  // sound effects by id
    platform::AudioSource* BgSfx = nullptr;  // background music player
    platform::AudioSource* SFX = nullptr;    // sound-effect player
    std::shared_ptr<platform::Sprite> defaultPic;
    std::shared_ptr<platform::AudioClip> cardClip;  // the card views' throw and draw sound
    std::shared_ptr<platform::MusicTrack> musicTrack;  // what the background player plays
    // The background player: started at creation when music is on; muted and unmuted by screens.
    void setBgMute(bool mute);
    void startMusic();
    std::shared_ptr<platform::Sprite> cardBack;     // the deck's back, shown on face-down views
    std::string BaseXmlFile;
    std::string _shareTxt;

    // --- settings flags (preference keys "haptic", "music", "vibrate", "sound") ---
    bool isProfileLock = true;
    // The robots' level (preference key "robotLevel": 0 Classic, 1 Strong); a game keeps the
    // level it was dealt with.
    RobotLevel robotLevel = RobotLevel::Classic;
    // The house rules the next game is dealt with (preference keys "rulePassingOn",
    // "ruleEveryoneAdds", "ruleHandLimit": 0 or 1; "ruleDeck": 24, 36 or 52); a game keeps the
    // rules it was dealt with.
    Rules houseRules;
    bool isHaptic = true;
    bool isMusic = false;
    bool isVibrateOn = false;
    bool isSoundOn = true;
    // The deck and the card size (preference keys "fourColourDeck", "largeCards"): faces from
    // the four-colour deck, and the hand and table cards drawn larger (PlayUI::ApplyCardScale).
    bool isFourColourDeck = false;
    bool isLargeCards = false;
    bool fromSplash = true;
    // The rate-us prompt's memory of this run: asked yet, and games finished at the last lobby.
    bool rateUsAsked = false;
    int32_t gamesAtLastLobby = -1;

    // --- object templates (set by the app's wiring; empty until their screen exists) ---
    ObjectTemplate profilePrefeb;
    ObjectTemplate settingPrefeb;
    ObjectTemplate rateUsPrefeb;
    ObjectTemplate rulePrefeb;
    ObjectTemplate FeedBackPrefeb;
    ObjectTemplate FreeChips;
    ObjectTemplate moregameUI;

    // --- asks of the layers above, which subscribe while they exist (state/ may not name them) ---
    platform::Event<> OnFreeChipsAsked;  // the lobby opens the free-keys pop-up on itself
    platform::Event<> OnPlayAsked;       // the lobby starts a Classic game (no lobby: nobody hears)
    platform::Event<> OnGamesSignInAsked;  // the games service starts its sign-in
    // The deck's faces or the card size changed in the settings: the play table shows it at once.
    platform::Event<> OnCardLookChanged;

    // --- run-time state ---
    PlayersData myProfile;
    std::vector<std::shared_ptr<platform::Sprite>> OriginalCard;
    std::vector<std::shared_ptr<platform::Sprite>> robo_pic;
    std::shared_ptr<platform::Sprite> profilePic;
    CardColor card_colors;
    std::vector<TablePlayerUIInfo> _playersUIInfo;
    int32_t _Count = 0;
    int32_t _totalPlayer = 4;
    std::vector<std::string> liststr;
    platform::Event<const std::string&> OnCardTap;
    bool isGameMidLeft = false;
    bool touchEnable = false;
    int64_t INITIALCHIP = 50;
    std::vector<CARD*> totalCards;  // the deck of the run, in its shuffled order

    // --- derived values ---
    bool internetAvail() const;
    int32_t dxProb() const;
    int32_t winningProb() const;
    int32_t compulsoryProb() const;
    std::shared_ptr<platform::Sprite> getUserProfilePicture() const { return profilePic; }
    // The global state's part of the driver's `state`: the profile, statistics, settings, flags
    // and the table set-up, as members of the top level.
    platform::Json stateJson() const;

    // --- operations ---
    void PlaySFX(int id) override;
    void TouchDisable();
    void ReEnable();
    void CardTap(const std::string& nm) { OnCardTap.invoke(nm); }
    void ShuffleCardAssign();
    // Puts the faces of the deck chosen by isFourColourDeck on the 36 cards. When the
    // four-colour faces are not installed the cards keep the standard ones, the flag is
    // cleared and one line is logged; false then.
    bool applyDeck();
    // The suit badge of the deck in use (Suits/ or SuitsFourColour/), by CardType value 0..4.
    std::shared_ptr<platform::Sprite> suitPicture(int suit) const;
    template <class T>
    void ShuffleList(std::vector<T>& list) { ::ShuffleList(list); }
    template <class T>
    void Shuffle(std::vector<T>& array) { ::Shuffle(array); }

    // Table set-up and the hand-over to the play screen.
    void AddRobot(PlayersData& _data);
    void LoadGameWithTableInfo(int _betIndex);
    void LoadGameWithExistingTableInfo(int _index, std::vector<TablePlayerUIInfo> _array);
    platform::Sequence LoadPlayScene();
    void LoadNextScene(const std::string& name);

    // The maker's endpoints (gs_backend.cpp). Each request is a sequence the caller starts on an
    // object of its own choosing (GS itself for anything that must outlive a screen).
    std::vector<MoreGames> _moreGames;
    platform::Sequence submitTrackingQuery(std::vector<std::string> BodyParams);
    void GetMoreGamesFromServer();
    void MoreGameClick(const MoreGames& moreGames);
    void onFeedbackFormSubmission(platform::Json form);
    std::string getGameRuleUrl() const;
    // A page of the maker's in the player's language: its address with "lang=<code>" added,
    // unless the language is English, the pages' own.
    static std::string pageUrlInLanguage(const std::string& url);
    void OpenMoreGames(platform::Object& _parent);
    // --- the maker's endpoints (configuration from config/backend.json; gs_backend.cpp) ---
    ChooseSERVER _server = ChooseSERVER::Live;
    std::vector<std::string> _serverUrls;  // counter endpoint bases, indexed by _server
    std::string feedbackServerURL;
    std::string moreGameServerURL;
    std::string moreGameClickServerURL;
    std::string moreGamePageUrlBase;
    std::string gameRuleUrlBase;
    std::string storeDeveloperPageUrl;
    std::string token;  // the access token: never logged, shown or stored unmasked
    std::string game_keyword;
    BackendConfig backendConfig;  // time-outs and the icon size cap
    // Takes the endpoint configuration and the access token (registered as a log secret).
    void applyBackendConfig(const BackendConfig& c, std::string accessToken);
    // The platform's numeric code, sent as "device_type" and "det".
    int32_t getDeviceDet() const;
    // Applies a catalogue reply (absent when the reply was not JSON).
    void MoreGameDataSplit(const std::optional<platform::Json>& data);
    // The more-games page shown when the catalogue is empty.
    std::string getMoreGamePageUrl() const;
    // The in-app log viewer, switched on by the catalogue reply.
    void showReporterObj();
    // The backend client's part of the driver's `state` ("backend"): the requests, the catalogue
    // and its percentages, the location and whether a token is set (never the token).
    platform::Json backendStateJson() const;
    // Sends one request of the backend client with the configured time-outs, recorded for
    // `state`; *out receives the reply. Awaited as a child of the caller's sequence.
    platform::Sequence backendSend(std::string kind, platform::HttpRequest request, platform::HttpResponse* out);
    // The backend client's POST: `body` as JSON to `url` through backendSend, with the JSON content
    // type and then `headers`.
    platform::Sequence postJson(std::string kind, std::string url, platform::Json body,
                                platform::HttpResponse* out,
                                std::vector<std::pair<std::string, std::string>> headers = {});
    platform::Sequence DataSendToServer(std::string action, platform::Json form);
    platform::Sequence DataSendToServerMore(std::string action, platform::Json form);
    platform::Sequence DataFeedbackSendToServer(std::string action, platform::Json form);

    // Signs in to the games service when the device is online (through OnGamesSignInAsked).
    void AuthenticateLeaderboardUser();

    // Shared helpers.
    std::string FormatNumber(int64_t num) const override { return ::FormatNumber(num); }
    std::string FilterTxt(const std::string& s) const override { return ::FilterTxt(s); }
    platform::Color HexToColor(const std::string& hex) const { return ::HexToColor(hex); }
    // The card tints as colours, parsed once per text (the texts never change during a run).
    platform::Color tint(const std::string& hex);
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

    // Persistence of the profile, statistics and settings.
    void LoadData();
    void SaveData();
    void SavePlayerInfo();
    void SaveStatistics();
    PlayerInfo LoadPlayerInfo();
    Statistics LoadStatistics();
    // Steps 3 and 4 of LoadData: the first, repeated and daily launch counters.
    void CountLaunch();
    std::string guestName() const;
    std::string GameIconPath;
    std::string tempProfilePath;

    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
    std::string_view typeName() const override { return "GS"; }

    // --- RoundHost: what the round engine reads of the above ---
    int32_t tableSeats() const override { return _totalPlayer; }
    const std::vector<CARD*>& deckCards() const override { return totalCards; }
    const std::vector<CARD*>& deckOf(int cards) const override;
    const std::vector<TablePlayerUIInfo>& seatSetUp() const override { return _playersUIInfo; }
    RobotLevel chosenRobotLevel() const override { return robotLevel; }
    Rules chosenRules() const override { return houseRules; }
    void gameReachedResult() override { isGameMidLeft = false; }
    bool soundEffectsOn() const override { return isSoundOn; }
    bool vibrationOn() const override { return isVibrateOn; }
    platform::Event<const std::string&>& cardTaps() override { return OnCardTap; }
    int32_t& singleTapCount() override { return _Count; }
    platform::Color cardTint(CardTint which) override;
    std::shared_ptr<platform::Sprite> cardBackSprite() const override { return cardBack; }
    std::shared_ptr<platform::AudioClip> cardSound() const override { return cardClip; }

    // Face names that break the naming rule, found when the deck was built.
    const std::vector<std::string>& badCardFaces() const { return badFaces_; }

private:
    std::vector<std::unique_ptr<CARD>> deckStorage_;  // the records behind the decks
    std::vector<CARD*> deck24_, deck52_;              // the house rules' decks (from deckStorage_)
    std::vector<std::shared_ptr<platform::Sprite>> lowFaces_;  // twos to fives (CardsLow/)
    std::vector<std::shared_ptr<platform::Sprite>> fourColourLowFaces_;
    std::vector<std::shared_ptr<platform::Sprite>> fourColourFaces_;  // loaded when first chosen
    std::vector<std::string> badFaces_;
    std::vector<std::pair<std::string, platform::Color>> tints_;
    struct CardTintCache {
        bool known = false;
        std::string text;
        platform::Color color;
    };
    CardTintCache cardTints_[4];  // by CardTint
};
