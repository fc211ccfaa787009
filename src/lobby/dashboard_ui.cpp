// The lobby screen: controller and construction.
#include "lobby/dashboard_ui.h"

#include "lobby/earn_free_chips.h"
#include "lobby/lobby_rewards.h"
#include "lobby/timer_controller.h"
#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/resources.h"
#include "screens/alert_ui.h"
#include "screens/rate_us.h"
#include "screens/web_view_ui.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/in_app_review_manager.h"
#include "services/in_app_update_manager.h"
#include "services/ip_manager.h"
#include "services/leaderboard_manager.h"
#include "state/gs.h"
#include "state/preloader.h"

using namespace platform;

// Builds the lobby and turns its buttons into pop-ups, shares, web pages and games. BuildDashboard
// makes the widgets and ties the buttons, by a word or a table index, to one DashboardUI. That
// component claims Inst and subscribes to GS in awake, then start reads how the player arrived,
// chooses what to show, and resets those flags for the next arrival. The key count on screen is a
// copy taken from the profile, so code that changes the keys must call SetuserDetail afterwards.
DashboardUI* DashboardUI::Inst = nullptr;

namespace {
// Kept untranslated and passed through tr where it is shown, so it follows the language in use at
// that moment. The launch prompt and the leaderboard button share it.
const Msg kSignInInvitation =
    N_("Sign in to the Mirel games service to safeguard your progress of game data");
}

DashboardUI::~DashboardUI() {
    stopHearing();
}

// The lobby hears GS's asks from its awake until its destruction, at the latest.
void DashboardUI::stopHearing() {
    // The reference is empty when GS went first, and then there is nothing left to unsubscribe
    // from. Resetting it afterwards makes a second call do nothing, which is needed because
    // onDestroy and the destructor both come here.
    if (asks_) {
        asks_->OnFreeChipsAsked().unsubscribe(freeChipsToken_);
        asks_->OnPlayAsked().unsubscribe(playToken_);
    }
    asks_.reset();
}

void DashboardUI::awake() {
    // The guard was constructed with InstClaim::Later, so Inst is taken here and not in the
    // constructor.
    inst_.claim();
    GS* gs = GS::Inst;
    if (!gs) return;
    gs->setBgMute(!gs->isMusic());
    stopHearing();  // never twice
    // The tokens belong to this GS. It is remembered so that stopHearing unsubscribes from the
    // same object, even if GS::Inst has changed by then.
    asks_ = gs;
    Ref<DashboardUI> self(this);
    freeChipsToken_ = gs->OnFreeChipsAsked().subscribe([self] {
        // The template may be empty, so it is tested before being called with the lobby as parent.
        if (self && GS::Inst && GS::Inst->FreeChips()) GS::Inst->FreeChips()(self->object());
    });
    playToken_ = gs->OnPlayAsked().subscribe([self] {
        // Goes past onPlayingOptionsClick, so the table size stays as GS already holds it.
        if (self) self->PlayGAME(Varient::Classic);
    });
}

void DashboardUI::onEnable() {
    if (Engine* e = object().engine()) e->input().focusManager().addKeyHandler(*this);
}

bool DashboardUI::onKey(const std::string& key) {
    Engine* e = object().engine();
    // Any other key, a pending screen load or something covering the lobby returns false, meaning
    // the key was not used here. Without the load test the quit question could be raised on a
    // screen about to be replaced.
    if (key != "escape" || !e || e->screenLoadPending() ||
        !e->input().focusManager().reachable(object()))
        return false;
    AskQuit();
    return true;
}

void DashboardUI::AskQuit() {
    if (!GS::Inst) return;
    GS::Inst->PlaySFX(0);
    GS::Inst->OnDialogConfirm(
        tr("Quit Mirel"), tr("Leave the game for now? Your keys and statistics are kept."),
        tr("Quit"), tr("Stay"),
        [] {
            // Captures nothing and looks the engine up when the answer comes, so it does not
            // depend on the lobby still being there.
            if (Engine* engine = Engine::current()) engine->requestQuit();
        },
        nullptr);
}

void DashboardUI::start() {
    // The remembered answers expire first: the steps below decide on the sign-in choice.
    if (TimerController::Inst) TimerController::Inst->CheckExpiryOnce();
    SetuserDetail();
    GS* gs = GS::Inst;
    if (!gs) return;
    if (gs->fromSplash()) {
        arrival = "freshInstall";
        FreshInstall();
        if (InAppUpdateManager::Inst) InAppUpdateManager::Inst->CheckForAppUpdate();
    } else {
        auto draw = [this] { return setup_.draws.percent(); };
        int r = draw();
        arrival = "none";
        AdsManager* ads = AdsManager::Inst;
        // A low roll after a game left midway draws a second time. With r = 12, a second draw of
        // 40 brings the interstitial, while 20 brings the reward offer if such an advert is ready;
        // if none is, arrival stays "none".
        if (r < 30 && gs->isGameMidLeft()) {
            int r2 = draw();
            if (r2 > 25) {
                // arrival names the branch that was chosen, even when there is no ads manager to
                // act on it.
                arrival = "interstitial";
                if (ads) ads->showInterstitialAd();
            } else if (ads && ads->isRewardAdAvailable()) {
                arrival = "oops";
                if (Object* root = object().root())
                    RaiseAlert(*root, tr("Oops!"),
                               tr("You have lost keys, Now get free keys by watch reward video."),
                               {3, 1});
            }
        } else if (r <= 5 && !gs->isGameMidLeft()) {
            // Reached when the game was not left midway: with that flag set, a roll this low has
            // already gone to the first branch.
            arrival = "review";
            if (InAppReviewManager::Inst) InAppReviewManager::Inst->RATE_GAME();
        } else if (r >= 30 && r <= 60 && gs->isGameMidLeft()) {
            // Takes rolls from 30 to 60, both included, after a game left midway. A roll of 61 or
            // more brings nothing.
            arrival = "interstitialOnly";
            if (ads) ads->showInterstitialOnlyAd();
        }
        logInfo("dashboard: arrival roll {} -> {}", r, arrival);
    }
    // Both flags are written after the branches above have read them; moved earlier, the first
    // showing would be taken for a return from a game.
    gs->setFromSplash(false);
    gs->setGameMidLeft(true);
    if (AdsManager::Inst) AdsManager::Inst->NETA_BannerVisibility(false, true);
    // The rate-us prompt: only after a finished game, when the arrival brought nothing else.
    RateUs::MaybeAskFromLobby(object(), arrival);
}

void DashboardUI::SetuserDetail() {
    GS* gs = GS::Inst;
    if (!gs) return;
    if (profilePic) profilePic->sprite = gs->profilePic();
    // The count is captured by value. A rewrite in another language repeats the same number, and a
    // new balance appears after the next call of SetuserDetail.
    if (userChip)
        userChip->say([chip = gs->myProfile().myInfo->chip] { return ::FormatNumber(chip); });
    if (userName) userName->text = gs->myProfile().myInfo->username;
    // A refresh is more than a redraw: it also passes the count to the leaderboard service.
    if (LeaderboardManager::Inst)
        LeaderboardManager::Inst->AuthenticateANDReport(double(gs->myProfile().myInfo->chip));
}

void DashboardUI::FreshInstall() {
    int a = prefs().getInt("playgames_notify", 0);
    int b = prefs().getInt("playgames", 0);
    if (b == 1) {
        if (GS::Inst) GS::Inst->AuthenticateLeaderboardUser();
    } else {
        // Spaces the sign-in invitation further apart as the counter grows. It is shown at counts
        // 0, 2 and 4, then at 5, then at 10, 20, 30 and so on.
        int d = a < 5 ? 2 : a < 10 ? 5 : 10;
        if (a % d == 0) {
            if (Object* root = object().root())
                RaiseAlert(*root, tr("Leaderboard"), tr(kSignInInvitation), {5, 6});
        }
    }
    if (AnalyticsManager::Inst) {
        Json obj = Json::object();
        obj["user_open"] = "Yes";
        obj["user_open_ipv4"] = setup_.device.GetIP(ADDRESSFAM::IPv4);
        obj["user_open_ipv6"] = setup_.device.GetIP(ADDRESSFAM::IPv6);
        obj["scr_game_fresh"] = prefs().getInt("playgames", 0) == 1 ? "No" : "Yes";
        AnalyticsManager::Inst->CustomeEvents("fresh_installs", obj);
    }
    // Advances whether or not the player is signed in, and after the test above has used the old
    // value. A player who signs out later therefore meets the wider spacing.
    prefs().setInt("playgames_notify", a + 1);
    prefs().save();
}

void DashboardUI::OnDashboardBtnClick(const std::string& str) {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    if (str == "profile" || str == "setting" || str == "freechip") {
        // Each opens its pop-up as a child of the lobby.
        GS* gs = GS::Inst;
        // Holds the address of a template owned by GS, so these accessors must return references.
        // It stays null without GS, and an empty template opens nothing.
        const ObjectTemplate* t = !gs                ? nullptr
                                  : str == "profile" ? &gs->profilePrefeb()
                                  : str == "setting" ? &gs->settingPrefeb()
                                                     : &gs->FreeChips();
        if (t && *t) (*t)(object());
    } else if (str == "leaderboard") {
        if (LeaderboardManager::Inst && LeaderboardManager::Inst->socialAuthenitcated()) {
            LeaderboardManager::Inst->AuthenticateANDShowLeaderboard();
        } else if (Object* root = object().root()) {
            AlertUI& a = RaiseAlert(*root, tr("Leaderboard"), tr(kSignInInvitation), {5, 6});
            // Unlike the launch prompt, the one raised from the button hides the alert's first
            // button.
            a.ButtonObjs[0]->setActive(false);
        }
    } else if (str == "rate") {
        if (GS::Inst) openUrl(GS::Inst->getShareRateUrl());
    } else if (str == "share") {
        // The lobby's share pays nothing; its outcome is not observed.
        if (ShareSheet::Inst && GS::Inst)
            ShareSheet::Inst->share(
                GS::Inst->GameIconPath(), std::string("Mirel") + "\t" + appVersion(),
                GS::Inst->_shareTxt() + "\t" + GS::Inst->getShareRateUrl(), nullptr);
    } else if (str == "rules") {
        // Running the template creates the pop-up; the title and page address can be given to it
        // only after that.
        if (GS::Inst && GS::Inst->rulePrefeb())
            if (auto* web = GS::Inst->rulePrefeb()(object()).getComponent<WebViewUI>())
                web->init(tr("GAME RULES"), GS::Inst->getGameRuleUrl());
    } else if (str == "moregame") {
        if (!GS::Inst) return;
        // With no list and no connection the store page is all there is to open, and offline
        // that shows nothing: say why.
        if (GS::Inst->_moreGames().size() < 2 && !GS::Inst->internetAvail())
            GS::Inst->ShowToastMsg(tr(kMoreGamesOffline), 2);
        // Runs after the offline message too, so the toast explains the result without blocking
        // the command.
        GS::Inst->OpenMoreGames(object());
    }
}

void DashboardUI::onPlayingOptionsClick(int index) {
    GS* gs = GS::Inst;
    if (!gs || gs->touchEnable()) return;
    gs->TouchDisable();
    gs->PlaySFX(0);
    // Index 0, 1 or 2 becomes a table of 2, 3 or 4. This has to come before PlayGAME, which puts
    // the table size into its tracking query.
    gs->setTotalPlayer(index + 2);
    PlayGAME(Varient::Classic);
}

void DashboardUI::PlayGAME(Varient /*gameVarient*/) {
    GS* gs = GS::Inst;
    if (!gs) return;
    // Tests the balance without taking anything from it. The test comes before the preloader is
    // raised, or the preloader would be up together with the alert.
    if (gs->myProfile().myInfo->chip <= 0) {
        if (Object* root = object().root())
            RaiseAlert(*root, tr("Alert"), tr("You does not have key to join table."), {3, 1});
        return;
    }
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    gs->LoadGameWithTableInfo(0);
    // Started on gs and not on this component, so the query is not tied to the lobby that the load
    // is about to leave. A three-seat game is reported as "P3P".
    gs->startCoroutine(gs->submitTrackingQuery(
                           {"no_of_games_played", "P" + std::to_string(gs->_totalPlayer()) + "P"}),
                       "submitTrackingQuery");
}

// Plays the sound and raises the alert, nothing more. Callers add the keys to the profile first.
void DashboardUI::ChipsAddAnimation(int64_t chips) {
    if (GS::Inst) GS::Inst->PlaySFX(2);
    if (Object* root = object().root())
        RaiseAlert(*root, tr("Rewarded"), rewardMessage(chips), {0});
}

void DashboardUI::OnCompletedIncrease() {
    if (IncreaseChipsText) IncreaseChipsText->object().setActive(false);
    SetuserDetail();
}

void DashboardUI::nativeShareCallBack(ShareResult result, const std::string& shareTarget) {
    // Destroys the pop-up directly instead of through CloseFreeChips, so a share is not followed
    // by the closing advert roll.
    if (EarnFreeChips::Inst) destroy(EarnFreeChips::Inst->gameObject());
    logInfo("dashboard: share outcome {} (target '{}')", shareResultName(result), shareTarget);
    if (result != ShareResult::Shared || !GS::Inst) return;
    GS* gs = GS::Inst;
    // The table's length bounds the drawn index, so entries can be added or removed freely. The
    // free-keys pop-up prints the range as 50 to 400 on its own, and that text must be kept in
    // step with the table.
    shareAmount = shareBonus[size_t(lobby::position(setup_.draws, int(shareBonus.size())))];
    gs->profile().addKeys(shareAmount, "share bonus");
    lobby::lobbyEvents().push_back({"reward", "share", shareAmount, -1, ""});
    SetuserDetail();
    // The keys are already in the profile, so the delay holds back the message alone. RewardAlert
    // reads the amount from shareAmount when it runs, which is why it is a member and not a local.
    invoke("RewardAlert", 1.0, [this] { RewardAlert(); });
}

std::string DashboardUI::rewardMessage(int64_t chips) {
    // The reward alert's words, as they always were for every amount but one.
    return fill(trn("Congratulation! \n You got {n} key from view ad.",
                    "Congratulation! \n You got {n} keys from view ad.", chips),
                {{"n", formatInteger(chips)}});
}

void DashboardUI::RewardAlert() {
    ChipsAddAnimation(shareAmount);
}

// ---------------- construction ----------------

void BuildDashboard(Object& root, const LobbySetup& setup) {
    const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);
    const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
    auto& ui = root.addComponent<DashboardUI>(setup);
    auto& felt = addImage(root, "Background", resources().sprite("UI/felt_lobby"), {0, 0},
                          {kCanvasWidth, kCanvasHeight});
    felt.raycastTarget = false;
    felt.fillsWindow = true;  // the felt runs on into a window's bars

    // Header: picture, name, keys across the top.
    Object& header = root.createChild("Header");
    header.setLocalPosition(0, 318);
    header.setSize(1240, 72);
    header.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.85f})
        .sliceBorder = 20;
    // The click handlers below hold this reference and test it, so a click that arrives after the
    // component has gone does nothing.
    Ref<DashboardUI> ref(&ui);
    // Made without a picture of its own: the button's ImageView becomes profilePic, which
    // SetuserDetail fills.
    auto& pic = addButton(header, "ProfilePicture", "profile", nullptr, {-580, 0}, {60, 60});
    ui.profilePic = pic.object().getComponent<ImageView>();
    pic.onClick.push_back([ref] {
        if (ref) ref->OnDashboardBtnClick("profile");
    });
    addImage(header, "Ring", resources().sprite("UI/ring"), {-580, 0}, {68, 68}).raycastTarget =
        false;
    ui.userName = &addText(header, "Name", "",
                           {.size = 22, .bold = true, .color = Color::white(), .outline = true},
                           {-370, 0}, {320, 40});
    addImage(header, "KeyIcon", resources().sprite("UI/icon_key"), {440, 0}, {38, 38})
        .raycastTarget = false;
    ui.userChip =
        &addText(header, "Keys", "",
                 {.size = 26, .bold = true, .color = kGold, .align = kAlignRight, .outline = true},
                 {530, 0}, {140, 40});
    auto& freeKeys = addButton(header, "FreeKeys", "freechip",
                               resources().sprite("UI/icon_freekeys"), {300, 0}, {56, 56});
    freeKeys.onClick.push_back([ref] {
        if (ref) ref->OnDashboardBtnClick("freechip");
    });

    // The logo is optional. Dividing both sides by 2.4 keeps its proportions.
    if (auto logo = resources().sprite("UI/logo"))
        addImage(root, "Logo", logo, {0, 150}, {logo->width() / 2.4f, logo->height() / 2.4f})
            .raycastTarget = false;

    // The three play options, each with its table size drawn as seats.
    for (int seats = 2; seats <= 4; ++seats) {
        // Places the buttons for 2, 3 and 4 seats at -280, 0 and 280.
        float x = float(seats - 3) * 280.f;
        auto& b =
            addButton(root, "Play" + std::to_string(seats), "play" + std::to_string(seats),
                      resources().sprite("UI/button_primary"), {x, -60}, {250, 150}, "", {}, 24);
        // The first Tab goes to a game rather than to the header's picture.
        b.focusFirst = seats == 2;
        addText(b.object(), "Label", std::string(),
                {.size = 30, .bold = true, .color = kCharcoal, .align = kAlignCentre}, {0, 40},
                {240, 44})
            .say([seats] { return trCount("{n} Player", "{n} Players", seats); })
            .shrinkToFit = true;
        // Seat icons stand 40 apart around the button's middle: three at -40, 0 and 40, four at
        // -60, -20, 20 and 60.
        for (int i = 0; i < seats; ++i)
            addImage(b.object(), "Seat" + std::to_string(i), resources().sprite("UI/icon_seat"),
                     {float(i) * 40.f - float(seats - 1) * 20.f, -4}, {36, 36}, kCharcoal)
                .raycastTarget = false;
        // The entry price: every game costs one key, charged when the table is set up.
        Object& price = b.object().createChild("Price");
        price.setLocalPosition(0, -46);
        price.setSize(156, 30);
        auto& pill = addImage(price, "Pill", resources().sprite("UI/nameplate"), {0, 0}, {150, 30},
                              Color{1, 1, 1, 0.8f});
        pill.sliceBorder = 14;
        pill.raycastTarget = false;
        addImage(price, "KeyIcon", resources().sprite("UI/icon_key"), {-52, 0}, {24, 24})
            .raycastTarget = false;
        // The 1 is a printed figure. Changing it does not change what a game costs.
        addText(price, "Text", std::string(),
                {.size = 18, .bold = true, .color = kGold, .align = kAlignCentre}, {14, 0},
                {100, 26})
            .say([] { return trCount("{n} key", "{n} keys", 1); })
            .shrinkToFit = true;
        // onPlayingOptionsClick adds the 2 back, so the two must change together.
        int index = seats - 2;
        b.onClick.push_back([ref, index] {
            if (ref) ref->onPlayingOptionsClick(index);
        });
    }

    // The other commands as icon buttons along the bottom.
    struct Cmd {
        // Serves as part of the object names and as the command OnDashboardBtnClick compares
        // against. A word that method does not know gives a button that plays the click sound and
        // does nothing else.
        const char* word;
        const char* icon;
        Msg label;
    };
    const Cmd cmds[] = {{"profile", "UI/icon_profile", N_("Profile")},
                        {"setting", "UI/icon_settings", N_("Settings")},
                        {"leaderboard", "UI/icon_leaderboard", N_("Leaders")},
                        {"rules", "UI/icon_rules", N_("Rules")},
                        {"share", "UI/icon_share", NC_("verb", "Share")},
                        {"rate", "UI/icon_rate", N_("Rate")},
                        {"moregame", "UI/icon_moregames", N_("More Games")}};
    Object& bar = root.createChild("Commands");
    bar.setLocalPosition(0, -270);
    bar.setSize(1000, 110);
    for (size_t i = 0; i < std::size(cmds); ++i) {
        // The 3 is the middle index of seven commands, which puts them from -420 to 420. Another
        // entry in the table needs a new middle, or the row drifts off centre.
        float x = (float(i) - 3.f) * 140.f;
        std::string word = cmds[i].word;
        auto& b = addButton(bar, std::string("Btn_") + word, word,
                            resources().sprite("UI/button_green"), {x, 10}, {84, 84}, "", {}, 24);
        addImage(b.object(), "Icon", resources().sprite(cmds[i].icon), {0, 0}, {52, 52})
            .raycastTarget = false;
        addText(bar, std::string("Label_") + word, cmds[i].label,
                {.size = 16,
                 .bold = true,
                 .color = Color::white(),
                 .align = kAlignCentre,
                 .outline = true},
                {x, -48}, {130, 24})
            .shrinkToFit = true;
        b.onClick.push_back([ref, word] {
            if (ref) ref->OnDashboardBtnClick(word);
        });
    }
    addText(root, "Version", std::string(),
            {.size = 16, .color = {1, 1, 1, 0.7f}, .align = kAlignRight}, {460, -340}, {320, 30})
        .say([] {
            return fill(tr("Version {version}"), {{"version", MIREL_VERSION}});
        });
    // Created along with the lobby because start asks TimerController::Inst to expire old answers,
    // and skips that step when there is none.
    root.createChild("TimerController").addComponent<TimerController>();
    AddPreloader(root);
}
