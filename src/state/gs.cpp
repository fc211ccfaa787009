// The global state: creation and first-shown steps, sound effects, the deck's look, table set-up.
#include "state/gs.h"

#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/prefs_store.h"
#include "platform/core/random.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "state/dialogs.h"
#include "state/preloader.h"
#include "state/roster.h"

using namespace platform;

// Brings the run's parts up in two steps, then serves the screens through them. awake prepares
// what needs no stored profile, and start loads the deck, the stored data and the robots. The two
// table entries charge a key, fill playersUIInfo_ and start LoadPlayScene, which opens the play
// screen after a short wait. Sounds, deck look and pop-ups follow the settings and the catalogue
// held by the parts.
GS* GS::Inst = nullptr;

GS::GS(GSConfig c) : config_(std::move(c)) {}

GS::~GS() = default;

void GS::awake() {
    // inst_ is built with InstClaim::Later, so the claim happens here and not during construction.
    inst_.claim();
    object().setDontDestroyOnLoad(true);
    profile_.reset(config_.INITIALCHIP);
    // Must come before startMusic below and the deck choice in start, since both read these
    // settings.
    settings_.load(prefs());
    sounds_.create(object());
    gameIconPath_ = (Paths::temporaryCachePath() / "icon.png").string();
    profile_.preparePaths();
    if (auto icon = resources().sprite("icon"); icon && icon->image) {
        std::string err;
        if (!icon->image->savePng(gameIconPath_, &err))
            logWarn("GS: cannot write the app icon: {}", err);
    }
    deck_.loadBack();
    if (settings_.isMusic()) sounds_.startMusic();
}

void GS::start() {
    deck_.loadFaces();
    robo_pic_ = resources().folder("Avatar");
    deck_.ShuffleCardAssign();
    // The standard faces are already loaded, so only the four-colour choice needs applying.
    if (settings_.isFourColourDeck()) applyDeck();
    // LoadData also counts the launch, so it has to run before liststr() is tested and sent below.
    LoadData();
    PlayersData robots;
    AddRobot(robots);
    profile_.appendRobots(std::move(robots.RoboPlayerDetails));
    if (!liststr().empty()) startCoroutine(submitTrackingQuery(liststr()), "submitTrackingQuery");
    profile_.loadPicture();
}

bool GS::internetAvail() const { return isNetworkReachable(); }

Json GS::stateJson() const {
    const PlayersData& me = profile_.data();
    Json s = Json::object();
    s["profile"] = toJson(*me.myInfo);
    s["chip"] = me.myInfo->chip;
    s["username"] = me.myInfo->username;
    s["statistics"] = toJson(me.statistics);
    s["settings"] = settings_.stateJson();
    s["flags"] = {{"isGameMidLeft", gameMidLeft_},
                  {"touchEnable", touchEnable_},
                  {"fromSplash", fromSplash_},
                  {"isProfileLock", profile_.pictureLocked()}};
    s["_totalPlayer"] = totalPlayer_;
    s["_Count"] = count_;
    Json seats = Json::array();
    for (auto& seat : playersUIInfo_)
        seats.push_back({{"username", seat.detail->username},
                         {"userId", seat.detail->userId},
                         {"chip", seat.detail->chip},
                         {"picture", seat.pp ? seat.pp->name : ""}});
    s["_playersUIInfo"] = seats;
    s["robots"] = me.RoboPlayerDetails.size();
    s["liststr"] = liststr();
    return s;
}

void GS::AuthenticateLeaderboardUser() {
    if (internetAvail()) onGamesSignInAsked_.invoke();
}

// The desktop has no store app: this app's page opens at its web listing address.
void GS::DirectRateApp() {
    openUrl(getShareRateUrl());
}

// The impulse comes before the sound check, so haptics still work with sound switched off.
void GS::PlaySFX(int id) {
    if (settings_.isHaptic()) hapticImpulse();
    if (!settings_.isSoundOn()) return;
    sounds_.play(id);
}

// touchEnable_ is true only from this call until ReEnable runs half a second later; its starting
// value is false.
void GS::TouchDisable() {
    touchEnable_ = true;
    invoke("ReEnable", 0.5, [this] { ReEnable(); });
}

void GS::ReEnable() {
    touchEnable_ = false;
}

bool GS::applyDeck() {
    if (deck_.applyFaces(settings_.isFourColourDeck())) return true;
    // Clearing the choice keeps suitPicture in step with the cards, as it reads the same setting.
    settings_.setFourColourDeck(false);
    return false;
}

std::shared_ptr<Sprite> GS::suitPicture(int suit) const {
    return deck_.suitPicture(settings_.isFourColourDeck(), suit);
}

std::shared_ptr<Sprite> GS::robotPicture(int32_t userId) const {
    // For userId 7 the sprite must be named exactly "U_7".
    std::string want = "U_" + std::to_string(userId);
    for (auto& sp : robo_pic_)
        if (sp && sp->name == want) return sp;
    return nullptr;
}

void GS::AddRobot(PlayersData& _data) {
    std::string error;
    // A roster error is logged, not passed on: start appends whatever robots were read before it.
    if (!ParseRoster(config_.BaseXmlFile, _data.RoboPlayerDetails, &error))
        logError("GS: robot roster: {} ({} robots loaded)", error, _data.RoboPlayerDetails.size());
}

void GS::LoadGameWithTableInfo(int /*_betIndex*/) {
    profile_.addKeys(-1, "table entry");
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    playersUIInfo_.clear();
    // Shuffling first makes the three robots taken below a fresh draw for each table.
    profile_.shuffleRobots();
    const PlayersData& me = profile_.data();
    TablePlayerUIInfo mine;
    mine.detail = me.myInfo;
    mine.pp = getUserProfilePicture();
    playersUIInfo_.push_back(mine);
    // Seat 0 is the player and seats 1 to 3 are robots. With only two robots the last seat is
    // still added, left at its defaults, so the list always has four entries.
    for (size_t i = 0; i < 3; ++i) {
        TablePlayerUIInfo seat;
        if (i < me.RoboPlayerDetails.size()) {
            seat.detail = me.RoboPlayerDetails[i];
            seat.pp = robotPicture(seat.detail->userId);
        }
        playersUIInfo_.push_back(seat);
    }
    startCoroutine(LoadPlayScene(), "LoadPlayScene");
}

// The given seats are used as they are, with no shuffle, so the same opponents stay in the same
// places.
void GS::LoadGameWithExistingTableInfo(int /*_index*/, std::vector<TablePlayerUIInfo> _array) {
    profile_.addKeys(-1, "table entry, same table");
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    playersUIInfo_ = std::move(_array);
    startCoroutine(LoadPlayScene(), "LoadPlayScene");
}

Sequence GS::LoadPlayScene() {
    // The seats are set before this sequence starts; the wait of 1.0 to 1.3 seconds leaves the
    // preloader on view.
    co_await WaitForSecondsRealtime(rng().range(1.0f, 1.3f));
    LoadNextScene("Play");
}

void GS::LoadNextScene(const std::string& name) {
    if (Engine* e = object().engine()) e->loadScreen(name);
}

void GS::OpenMoreGames(Object& _parent) {
    // Two or more games open the pop-up, none while online opens the web page, and exactly one, or
    // none while offline, opens the developer page. A missing template is only logged; it does not
    // fall back to the developer page.
    if (backend_._moreGames().size() >= 2) {
        if (templates_.moregameUI())
            templates_.moregameUI()(_parent);
        else
            logWarn("backend: no more-games template");
    } else if (backend_._moreGames().empty() && internetAvail()) {
        if (!templates_.rulePrefeb()) {
            logWarn("backend: no web-page template for the more-games page");
            return;
        }
        if (auto* web = templates_.rulePrefeb()(_parent).getComponent<WebPage>())
            web->init(platform::tr("More Games"), backend_.getMoreGamePageUrl());
    } else {
        openUrl(backend_.storeDeveloperPageUrl());
    }
}

std::string GS::getShareRateUrl() const {
    // The two parts are joined without a separator, so the configured base must end right where
    // the identifier begins.
    return config_.storeListingUrlBase + packageId();
}

void GS::ShowToastMsg(const std::string& str, int duration) {
    showToast(str, duration);
}

void GS::OnDialogInfo(const std::string& title, const std::string& msg, const std::string& okBtn,
                      std::function<void()> okCallback) {
    showInfoDialog(title, msg, okBtn, std::move(okCallback));
}

void GS::OnDialogConfirm(const std::string& title, const std::string& msg, const std::string& yesBtn,
                         const std::string& noBtn, std::function<void()> yesCallback,
                         std::function<void()> noCallback) {
    showConfirmDialog(title, msg, yesBtn, noBtn, std::move(yesCallback), std::move(noCallback));
}
