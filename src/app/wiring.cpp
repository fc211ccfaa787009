// The app's wiring of each subsystem: its configuration file, the objects it lives on, the
// templates GS holds for its pop-ups, and what the driver's `state` shows of it.
#include "app/app.h"

#include <SDL.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "app/script_driver.h"
#include "engine/distribut_ui.h"
#include "lobby/dashboard_ui.h"
#include "lobby/earn_free_chips.h"
#include "lobby/lobby_rewards.h"
#include "lobby/profile_ui.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/prefs_store.h"
#include "platform/core/random.h"
#include "platform/desktop/ad_views.h"
#include "platform/desktop/consent.h"
#include "platform/desktop/gallery.h"
#include "platform/desktop/platform_info.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/overlay.h"
#include "platform/media/render.h"
#include "platform/media/resources.h"
#include "platform/media/text.h"
#include "platform/media/widgets.h"
#include "screens/alert_ui.h"
#include "screens/close_advert.h"
#include "screens/draws.h"
#include "screens/feed_back_script.h"
#include "screens/help_ui.h"
#include "screens/house_rules_ui.h"
#include "screens/leaderboard_view.h"
#include "screens/more_game_ui.h"
#include "screens/rate_us.h"
#include "screens/setting_ui.h"
#include "screens/web_view_ui.h"
#include "services/ad_network_a_manager.h"
#include "services/ad_network_b_manager.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/gdpr_script.h"
#include "services/in_app_review_manager.h"
#include "services/in_app_update_manager.h"
#include "services/leaderboard_manager.h"
#include "services/services_config.h"
#include "services/social_event_manager.h"
#include "state/backend_config.h"
#include "state/gs.h"
#include "state/splash_ui.h"
#include "table/play_ui.h"
#include "table/robot_players.h"
#include "table/win_ui.h"

namespace mirel {

using namespace platform;

void App::wireBackend() {
    // The backend client: endpoint addresses (rebased by --backend), time-outs, the access
    // token; the feedback form and the more-games list; requests and catalogue in `state`.
    {
        BackendConfig bc = ParseBackendConfig(loadConfigFile("backend.json"));
        if (!options_.backend.empty()) RebaseBackendConfig(bc, options_.backend);
        GS::Inst->backend().applyBackendConfig(bc, ReadAccessToken());
        GS::Inst->templates().setFeedBackPrefeb(BuildFeedBackForm);
        GS::Inst->templates().setMoregameUI(
            [&d = draws()](Object& parent) -> Object& { return BuildMoreGameUI(parent, d); });
        addStateContributor([](Json& s) {
            if (!GS::Inst) return;
            Json b = GS::Inst->backendStateJson();
            const Json closed = {{"open", false}};
            bool moreGames = MoreGameUI::Inst && !MoreGameUI::Inst->gameObject()->destroyed();
            b["moreGames"] = moreGames ? MoreGameUI::Inst->stateJson() : closed;
            bool feedback =
                FeedBackScript::Inst && !FeedBackScript::Inst->gameObject()->destroyed();
            b["feedback"] = feedback ? FeedBackScript::Inst->stateJson() : closed;
            s["backend"] = b;
        });
    }
}

void App::wireAdverts() {
    // Outside services: they live from the first screen on and survive every screen change.
    // Adverts (config/ads.json): the mediation, its two network adapters and the consent step.
    // Headless runs apply the file's "headless" overrides on top.
    {
        AdsConfigValues ads = readAdsConfig(loadConfigFile("ads.json"), options_.headless);
        GDPRScript::TestDeviceIds = ads.testDeviceIds;
        Object& root = engine_->persistentRoot();
        auto& mgr = root.createChild("AdsManager").addComponent<AdsManager>();
        mgr.configure(ads.manager);
        Object& aObj = root.createChild("AdNetworkAManager");
        auto& a = aObj.addComponent<AdNetworkAManager>(ads.networkA);
        // The cover under the app-open advert: the felt with the logo, as at start-up.
        Object& cover = aObj.createChild("OpenAdCover");
        cover.setSize(kCanvasWidth, kCanvasHeight);
        cover.addComponent<ImageView>(resources().sprite("UI/felt")).fillsWindow = true;
        addImage(cover, "Logo", resources().sprite("UI/logo"), {0, 40}, {220, 220}).raycastTarget = false;
        cover.setActive(false);
        a.openAdDummy = &cover;
        auto& b = root.createChild("AdNetworkBManager").addComponent<AdNetworkBManager>(ads.networkB);
        mgr._neta_manager = &a;
        mgr._netb_manager = &b;
        root.createChild("GDPRScript").addComponent<GDPRScript>(ConsentSettings::fromJson(ads.consent));
        addStateContributor([this](Json& s) {
            if (!AdsManager::Inst) return;
            Json ads = AdsManager::Inst->stateJson();
            if (GDPRScript::Inst) ads["consent"] = GDPRScript::Inst->stateJson();
            ads["open"] = openAdvertsJson(*engine_);
            s["ads"] = ads;
        });
    }
}

void App::wireServices() {
    // Analytics, social events, the games service and the update check (config/services.json;
    // --backend points the games service and the update check at one server).
    ServicesConfig services = ServicesConfig::fromJson(loadConfigFile("services.json"), options_.backend);
    engine_->persistentRoot().createChild("AnalyticsManager").addComponent<AnalyticsManager>(services);
    engine_->persistentRoot().createChild("SocialEventManager").addComponent<SocialEventManager>(services);

    // The games service's own interface is drawn by screens/.
    GamesServiceViews views{
        [](Object& parent, const std::string& id, const std::string& me) -> LeaderboardPanel& {
            return OpenLeaderboardView(parent, id, me);
        },
        [](Object& parent, const std::string& name, SignInAnswer onAnswer) -> Component& {
            GamesSignInPrompt& prompt = OpenGamesSignInPrompt(parent, name);
            prompt.onAnswer = std::move(onAnswer);
            return prompt;
        }};
    engine_->persistentRoot()
        .createChild("LeaderboardManager")
        .addComponent<LeaderboardManager>(services, std::move(views));

    engine_->persistentRoot()
        .createChild("InAppReviewManager")
        .addComponent<InAppReviewManager>(deps_.reviewService);

    auto update = deps_.updateService
                      ? deps_.updateService()
                      : std::make_unique<ServerUpdateService>(services.updateCheckBase);
    engine_->persistentRoot()
        .createChild("InAppUpdateManager")
        .addComponent<InAppUpdateManager>(std::move(update));
    addStateContributor([](Json& s) {
        if (AnalyticsManager::Inst) s["analytics"] = AnalyticsManager::Inst->stateJson();
        if (SocialEventManager::Inst) s["social"] = SocialEventManager::Inst->stateJson();
        if (LeaderboardManager::Inst) s["leaderboard"] = LeaderboardManager::Inst->stateJson();
        if (InAppReviewManager::Inst) s["review"] = InAppReviewManager::Inst->stateJson();
        if (InAppUpdateManager::Inst) s["update"] = InAppUpdateManager::Inst->stateJson();
    });
}

void App::wireLobbyPopups() {
    // The free-keys and profile pop-ups, and what the driver's state shows of them.
    Draws& d = draws();
    GS::Inst->templates().setFreeChips(
        [&d](Object& parent) -> Object& { return BuildEarnFreeChips(parent, d); });
    GS::Inst->templates().setProfilePrefeb(
        [&d](Object& parent) -> Object& { return BuildProfileUI(parent, d); });
    addStateContributor([](Json& s) {
        if (EarnFreeChips::Inst) s["freeKeys"] = EarnFreeChips::Inst->stateJson();
        if (ProfileUI::Inst) s["profileScreen"] = ProfileUI::Inst->stateJson();
        s["lobbyEvents"] = lobby::lobbyEventsJson();
        if (Gallery::Inst) s["gallery"] = Gallery::Inst->stateJson();
    });
}

void App::wireScreens() {
    // Settings, help, the web-page screen and rate-us (docs/screens.md). The privacy page follows
    // --backend like every other address of the maker's server.
    {
        std::string privacy =
            RebaseUrl(readPrivacyPolicyUrl(loadConfigFile("screens.json")), options_.backend);
        std::filesystem::path pages = configDir_ / "pages";
        GS& g = *GS::Inst;
        g.templates().setSettingPrefeb([privacy, &d = draws()](Object& parent) -> Object& {
            return MakeSettingUI(parent, {privacy, d, [] { return PlayUI::Inst != nullptr; }})
                .object();
        });
        g.templates().setRulePrefeb(
            [pages](Object& parent) -> Object& { return MakeWebViewUI(parent, pages).object(); });
        g.templates().setRateUsPrefeb(
            [](Object& parent) -> Object& { return MakeRateUs(parent).object(); });
        addStateContributor([](Json& s) {
            if (SettingUI::Inst) s["settingsScreen"] = SettingUI::Inst->stateJson();
            if (HouseRulesUI::Inst) s["houseRulesScreen"] = HouseRulesUI::Inst->stateJson();
            if (HelpUI::Inst) s["help"] = HelpUI::Inst->stateJson();
            if (WebViewUI::Inst) s["webView"] = WebViewUI::Inst->stateJson();
            if (RateUs::Inst) s["rateUs"] = RateUs::Inst->stateJson();
            if (GS::Inst) s["rateUsAsked"] = GS::Inst->rateUsAsked();
            s["closeAdverts"] = CloseAdvert::History();
        });
    }
}

void App::wireRobots() {
    // How long Strong robots think (docs/simulate.md, docs/screens.md): processor time in the
    // window, a fixed number of sampled deals headless, so that scripted and simulated games
    // replay the same. The search has a generator of its own, seeded from --seed when given.
    // (Read with mirel.json: app_config.cpp.)
    const double thinkMs = appConfig_.thinkMilliseconds;
    const int worlds = int(appConfig_.simulationWorlds);
    RobotPlayers::Settings& s = playSetup_->robots;
    s.budget = options_.headless ? SearchBudget{worlds, 0} : SearchBudget{0, thinkMs / 1000.0};
    s.seed = options_.seed ? *options_.seed : (uint64_t(std::random_device{}()) << 32 | std::random_device{}());
    s.robots.reset();
    s.userSeat = RobotLevel::Classic;
}

}  // namespace mirel
