// Shared by the in-process app tests: a headless app on a fresh data folder of its own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"
#include "platform/desktop/ad_views.h"
#include "platform/media/widgets.h"
#include "table/play_ui.h"
#include "table/robot_move.h"

namespace mirel::testing {

// A data folder under the temporary directory, removed when the holder goes.
struct ScratchDir {
    explicit ScratchDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// What the app is handed when only its rolls are the test's.
inline AppDeps drawingFrom(Draws& draws) {
    AppDeps deps;
    deps.draws = &draws;
    return deps;
}

// The app as `mirel --headless` would start it, initialised (nothing has run a frame yet), with
// the test's fakes in `deps` (which must outlive it), in the language `lang` (--lang; empty:
// a headless run's English).
inline std::unique_ptr<App> makeHeadlessApp(const std::filesystem::path& dataDir,
                                            std::optional<uint64_t> seed = {}, int table = 0,
                                            AppDeps deps = {}, std::string lang = {}) {
    AppOptions o;
    o.headless = true;
    o.script = "-";
    o.dataDir = dataDir;
    o.seed = seed;
    o.table = table;
    o.lang = std::move(lang);
    auto app = std::make_unique<App>(o, std::move(deps));
    if (!app->init()) return nullptr;
    return app;
}

// One frame, as a user who closes every full-screen advert as soon as it takes clicks (the
// app-open advert of a second run, say): the table stands still under them.
inline void stepClosingAdverts(App& app) {
    platform::Engine& e = app.engine();
    if (platform::AdvertView* ad = platform::topFullScreenAdvert(e); ad && ad->closable())
        ad->close();
    e.step(platform::kFrameSeconds);
}

// Seat 0's move on its turn by the robots' rule, straight on the controls: the chosen card's
// view throws it, no card presses Take (defending) or Pass (attacking) when it is offered.
inline void playSeat0ByTheRule(RobotMove& chooser) {
    DistributUI& d = *DistributUI::Inst;
    SPlayer* me = d._players[0];
    CARD* c = me->_status == UserStatus::ATTACK
                  ? chooser.GetAttackCard(me->player_cards, d.tableDeckCardList, d.trump())
                  : chooser.GetDefenceCard(me->player_cards, d.tableDeckCardList, d.trump());
    if (c->card_type == CardType::N) {
        platform::Button* b =
            me->_status == UserStatus::DEFENCE ? PlayUI::Inst->btnTake : PlayUI::Inst->btnPass;
        if (b->gameObject()->activeInHierarchy()) b->press();
        return;
    }
    for (CardCell* v : d.UserCards)
        if (v->_card == c) {
            v->ThrowCard();
            return;
        }
}

}  // namespace mirel::testing
