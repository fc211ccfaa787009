// The global state: creation and first-shown steps, sound effects, the deck, table set-up.
#include "state/gs.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/media/audio.h"
#include "platform/media/overlay.h"
#include <filesystem>
#include "platform/core/prefs_store.h"
#include "platform/core/random.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "state/preloader.h"
#include "state/roster.h"

using namespace platform;

GS* GS::Inst = nullptr;

GS::GS(GSConfig c) : config(std::move(c)) {}

GS::~GS() {
    if (Inst == this) Inst = nullptr;
}

void GS::awake() {
    Inst = this;
    object().setDontDestroyOnLoad(true);
    myProfile = PlayersData();
    card_colors = CardColor();
    INITIALCHIP = config.INITIALCHIP;
    myProfile.myInfo->chip = INITIALCHIP;
    BaseXmlFile = config.BaseXmlFile;
    _shareTxt = config._shareTxt;
    isVibrateOn = prefs().getInt("vibrate", 0) == 1;
    isSoundOn = prefs().getInt("sound", 1) == 1;
    isMusic = prefs().getInt("music", 0) == 1;
    isHaptic = prefs().getInt("haptic", 1) == 1;
    isFourColourDeck = prefs().getInt("fourColourDeck", 0) == 1;
    isLargeCards = prefs().getInt("largeCards", 0) == 1;
    // Anything but the integer 0 or 1 (a text value reads as -1) means Classic robots.
    const int32_t level = prefs().hasKey("robotLevel") ? prefs().getInt("robotLevel", -1) : 0;
    robotLevel = level == 1 ? RobotLevel::Strong : RobotLevel::Classic;
    if (level != 0 && level != 1) logWarn("GS: the stored robot level is not 0 or 1; Classic robots");
    houseRules = {.passingOn = prefs().getInt("rulePassingOn", 0) == 1,
                  .everyoneAdds = prefs().getInt("ruleEveryoneAdds", 0) == 1,
                  .handLimit = prefs().getInt("ruleHandLimit", 0) == 1};
    // Anything but 24, 36 or 52 (a text value reads as -1) means the 36-card deck.
    const int32_t deck = prefs().getInt("ruleDeck", 36);
    houseRules.deck = uint8_t(deckSizeAllowed(deck) ? deck : 36);
    if (!deckSizeAllowed(deck)) logWarn("GS: the stored deck size is not 24, 36 or 52; 36 cards");

    SFX = &object().createChild("SFX").addComponent<AudioSource>();
    BgSfx = &object().createChild("BgSfx").addComponent<AudioSource>();
    for (int id = 0; id < 3; ++id) {
        std::string file = resources().file("Sounds/sfx_" + std::to_string(id) + ".wav").string();
        std::shared_ptr<AudioClip> clip = AudioSource::audio() ? AudioSource::audio()->loadClip(file) : nullptr;
        if (clip) _Clips.push_back(clip);
    }
    GameIconPath = (Paths::temporaryCachePath() / "icon.png").string();
    tempProfilePath = (Paths::persistentDataPath() / "profilepic.png").string();
    if (auto icon = resources().sprite("icon"); icon && icon->image) {
        std::string err;
        if (!icon->image->savePng(GameIconPath, &err)) logWarn("GS: cannot write the app icon: {}", err);
    }
    defaultPic = resources().sprite("UI/default_profile");
    cardBack = resources().sprite("UI/card_back");
    if (AudioSource::audio()) {
        cardClip = AudioSource::audio()->loadClip(resources().file("Sounds/card.wav").string());
        musicTrack = AudioSource::audio()->loadMusic(resources().file("Music/music.wav").string());
    }
    if (isMusic) startMusic();
}

void GS::start() {
    OriginalCard = resources().folder("Cards");
    robo_pic = resources().folder("Avatar");
    ShuffleCardAssign();
    if (isFourColourDeck) applyDeck();
    LoadData();
    AddRobot(myProfile);
    if (!liststr.empty()) startCoroutine(submitTrackingQuery(liststr), "submitTrackingQuery");
    // The user's picture file: the default picture on a fresh install.
    std::error_code ec;
    if (!std::filesystem::exists(tempProfilePath, ec) && defaultPic && defaultPic->image) {
        std::string err;
        if (!defaultPic->image->savePng(tempProfilePath, &err)) logWarn("GS: cannot write the profile picture: {}", err);
    }
    myProfile.myInfo->profileUrl = tempProfilePath;
    std::string err;
    if (auto img = Image::load(tempProfilePath, &err)) {
        profilePic = Sprite::make(img, "profilepic");
    } else {
        // A picture file that cannot be read leaves the default picture on show; the file stays.
        logWarn("GS: cannot read the profile picture ({}); showing the default", err);
        profilePic = defaultPic;
    }
}

void GS::startMusic() {
    if (Audio* a = AudioSource::audio(); a && musicTrack && !a->musicPlaying()) a->playMusic(*musicTrack, true, 0.5f);
}

void GS::setBgMute(bool mute) {
    if (BgSfx) BgSfx->mute = mute;
    if (Audio* a = AudioSource::audio()) {
        if (!mute) startMusic();
        a->setMusicMuted(mute);
    }
}

bool GS::internetAvail() const { return isNetworkReachable(); }

Json GS::stateJson() const {
    Json s = Json::object();
    s["profile"] = toJson(*myProfile.myInfo);
    s["chip"] = myProfile.myInfo->chip;
    s["username"] = myProfile.myInfo->username;
    s["statistics"] = toJson(myProfile.statistics);
    s["settings"] = {{"isSoundOn", isSoundOn},
                     {"isMusic", isMusic},
                     {"isVibrateOn", isVibrateOn},
                     {"isHaptic", isHaptic},
                     {"robotLevel", robotLevelName(robotLevel)},
                     {"houseRules", rulesCode(houseRules)}};
    s["flags"] = {{"isGameMidLeft", isGameMidLeft},
                  {"touchEnable", touchEnable},
                  {"fromSplash", fromSplash},
                  {"isProfileLock", isProfileLock}};
    s["_totalPlayer"] = _totalPlayer;
    s["_Count"] = _Count;
    Json seats = Json::array();
    for (auto& seat : _playersUIInfo)
        seats.push_back({{"username", seat.detail->username},
                         {"userId", seat.detail->userId},
                         {"chip", seat.detail->chip},
                         {"picture", seat.pp ? seat.pp->name : ""}});
    s["_playersUIInfo"] = seats;
    s["robots"] = myProfile.RoboPlayerDetails.size();
    s["liststr"] = liststr;
    return s;
}

void GS::AuthenticateLeaderboardUser() {
    if (internetAvail()) OnGamesSignInAsked.invoke();
}

// The desktop has no store app: this app's page opens at its web listing address.
void GS::DirectRateApp() {
    openUrl(getShareRateUrl());
}

int32_t GS::dxProb() const { return prefs().getInt("dxProb", 60); }
int32_t GS::winningProb() const { return prefs().getInt("winningProb", 50); }
int32_t GS::compulsoryProb() const { return prefs().getInt("compulsoryProb", 80); }

void GS::PlaySFX(int id) {
    if (isHaptic) hapticImpulse();
    if (!isSoundOn) return;
    if (id < 0 || id >= int(_Clips.size()) || !SFX) return;
    SFX->clip = _Clips[size_t(id)];
    SFX->play();  // cuts off a sound still playing on this player
}

void GS::TouchDisable() {
    touchEnable = true;
    invoke("ReEnable", 0.5, [this] { ReEnable(); });
}

void GS::ReEnable() { touchEnable = false; }

void GS::ShuffleCardAssign() {
    totalCards.clear();
    deckStorage_.clear();
    badFaces_.clear();
    if (OriginalCard.size() < 36)
        logError("GS: the card folder holds {} faces; a deck needs 36", OriginalCard.size());
    for (size_t i = 0; i < 36 && i < OriginalCard.size(); ++i) {
        auto card = std::make_unique<CARD>();
        card->card_sprite = OriginalCard[i];
        if (!card->setCardDetail()) {
            badFaces_.push_back(card->card_name);
            logError("GS: card face '{}' breaks the naming rule (suit letter, separator, rank digits)",
                     card->card_name);
        }
        totalCards.push_back(card.get());
        deckStorage_.push_back(std::move(card));
    }
    ShuffleList(totalCards);
    // The house rules' decks, built from the same records (each game shuffles its own copy, so
    // these take nothing more from the shared generator): 24 cards, nine to the ace, and 52, the
    // 36 and the twos to fives drawn apart.
    deck24_.clear();
    for (CARD* c : totalCards)
        if (c->card_value >= 9) deck24_.push_back(c);
    deck52_.clear();
    lowFaces_ = resources().folder("CardsLow");
    if (lowFaces_.size() == 16) {
        deck52_ = totalCards;
        for (const auto& face : lowFaces_) {
            auto card = std::make_unique<CARD>();
            card->card_sprite = face;
            card->setCardDetail();
            deck52_.push_back(card.get());
            deckStorage_.push_back(std::move(card));
        }
    }
}

const std::vector<CARD*>& GS::deckOf(int cards) const {
    if (cards == 24 && deck24_.size() == 24) return deck24_;
    if (cards == 52 && deck52_.size() == 52) return deck52_;
    return totalCards;
}

namespace {
// The four-colour set, drawn by the asset generator beside the standard one (docs/assets.md).
constexpr const char* kFourColourCards = "CardsFourColour";
constexpr const char* kFourColourSuits = "SuitsFourColour";
}  // namespace

bool GS::applyDeck() {
    const std::vector<std::shared_ptr<Sprite>>* faces = &OriginalCard;
    const std::vector<std::shared_ptr<Sprite>>* low = &lowFaces_;
    bool ok = true;
    if (isFourColourDeck) {
        if (fourColourFaces_.empty()) fourColourFaces_ = resources().folder(kFourColourCards);
        if (fourColourLowFaces_.empty())
            fourColourLowFaces_ = resources().folder(std::string(kFourColourCards) + "Low");
        if (fourColourFaces_.size() < 36) {
            logWarn(
                "GS: the four-colour deck is not installed ({} faces in {}/); standard faces kept",
                fourColourFaces_.size(), kFourColourCards);
            isFourColourDeck = false;
            ok = false;
        } else {
            faces = &fourColourFaces_;
            if (fourColourLowFaces_.size() == lowFaces_.size()) low = &fourColourLowFaces_;
        }
    }
    for (auto& card : deckStorage_)
        for (const auto* set : {faces, low})
            for (const auto& face : *set)
                if (face && face->name == card->card_name) {
                    card->card_sprite = face;
                    break;
                }
    return ok;
}

std::shared_ptr<Sprite> GS::suitPicture(int suit) const {
    const std::string name = std::string(1, "LSFKN"[std::clamp(suit, 0, 4)]);
    if (isFourColourDeck)
        if (auto s = resources().sprite(std::string(kFourColourSuits) + "/suit_" + name)) return s;
    return resources().sprite("Suits/suit_" + name);
}

std::shared_ptr<Sprite> GS::robotPicture(int32_t userId) const {
    std::string want = "U_" + std::to_string(userId);
    for (auto& sp : robo_pic)
        if (sp && sp->name == want) return sp;
    return nullptr;
}

void GS::AddRobot(PlayersData& _data) {
    std::string error;
    if (!ParseRoster(BaseXmlFile, _data.RoboPlayerDetails, &error))
        logError("GS: robot roster: {} ({} robots loaded)", error, _data.RoboPlayerDetails.size());
}

void GS::LoadGameWithTableInfo(int /*_betIndex*/) {
    myProfile.myInfo->chip -= 1;
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    _playersUIInfo.clear();
    Shuffle(myProfile.RoboPlayerDetails);
    TablePlayerUIInfo me;
    me.detail = myProfile.myInfo;
    me.pp = getUserProfilePicture();
    _playersUIInfo.push_back(me);
    for (size_t i = 0; i < 3; ++i) {
        TablePlayerUIInfo seat;
        if (i < myProfile.RoboPlayerDetails.size()) {
            seat.detail = myProfile.RoboPlayerDetails[i];
            seat.pp = robotPicture(seat.detail->userId);
        }
        _playersUIInfo.push_back(seat);
    }
    startCoroutine(LoadPlayScene(), "LoadPlayScene");
}

void GS::LoadGameWithExistingTableInfo(int /*_index*/, std::vector<TablePlayerUIInfo> _array) {
    myProfile.myInfo->chip -= 1;
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    _playersUIInfo = std::move(_array);
    startCoroutine(LoadPlayScene(), "LoadPlayScene");
}

Sequence GS::LoadPlayScene() {
    co_await WaitForSecondsRealtime(rng().range(1.0f, 1.3f));
    LoadNextScene("Play");
}

void GS::LoadNextScene(const std::string& name) {
    if (Engine* e = object().engine()) e->loadScreen(name);
}

Color GS::cardTint(CardTint which) {
    const std::string& hex = which == CardTint::NormalDisable ? card_colors.NormalDisable
                             : which == CardTint::Selected    ? card_colors.Selected
                             : which == CardTint::Trump       ? card_colors.Trump
                                                              : card_colors.Normal;
    // Every card view asks at every change of its look: the colour of each tint is kept with the
    // text it was parsed from.
    CardTintCache& cached = cardTints_[size_t(which)];
    if (!cached.known || cached.text != hex) cached = {true, hex, tint(hex)};
    return cached.color;
}

Color GS::tint(const std::string& hex) {
    for (auto& [text, c] : tints_)
        if (text == hex) return c;
    Color c = ::HexToColor(hex);
    tints_.emplace_back(hex, c);
    return c;
}

std::string GS::getShareRateUrl() const { return config.storeListingUrlBase + packageId(); }

void GS::ShowToastMsg(const std::string& str, int duration) {
    if (Overlay::Inst) Overlay::Inst->showToast(str, duration);
}

void GS::OnDialogInfo(const std::string& title, const std::string& msg, const std::string& okBtn,
                      std::function<void()> okCallback) {
    if (!Overlay::Inst) return;
    Overlay::Inst->showDialog(title, msg, {okBtn}, [cb = std::move(okCallback)](const std::string&) {
        if (cb) cb();
    });
}

void GS::OnDialogConfirm(const std::string& title, const std::string& msg, const std::string& yesBtn,
                         const std::string& noBtn, std::function<void()> yesCallback,
                         std::function<void()> noCallback) {
    if (!Overlay::Inst) return;
    Overlay::Inst->showDialog(title, msg, {yesBtn, noBtn},
                              [yes = std::move(yesCallback), no = std::move(noCallback)](const std::string& word) {
                                  if (word == "yes") {
                                      if (yes) yes();
                                  } else if (no) {
                                      no();
                                  }
                              });
}
