// The simulation driver: seat 0's moves go through the input router like a player's.
#include "app/simulate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/app.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/house_rules.h"
#include "engine/round_model.h"
#include "engine/s_player.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/desktop/ad_views.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/robot_move.h"
#include "table/robot_players.h"
#include "table/seat_rules.h"
#include "table/win_ui.h"

namespace mirel {

using namespace platform;

namespace {

constexpr double kTickSeconds = kFrameSeconds / 1000;

struct Totals {
    std::vector<int> wins, losses;
    std::vector<int> outright;  // first out while another seat was left holding cards
    int draws = 0;
    long bouts = 0, takes = 0, throwIns = 0;
    int64_t gameTicks = 0;  // of kTickSeconds
};

// A point of the view that no later card covers: hands overlap left to right, so a strip along
// the card's left edge is its own. Checked with one hit test; other points only when it fails.
std::optional<Vec2> visiblePoint(Engine& e, Object& view) {
    Rect r = view.screenRect();
    Vec2 first{r.x + std::min(8.f, r.w * 0.1f), r.y + r.h * 0.5f};
    if (e.input().hitTest(first) == &view) return first;
    for (float fx : {0.3f, 0.5f, 0.7f, 0.9f}) {
        Vec2 p{r.x + r.w * fx, r.y + r.h * 0.5f};
        if (e.input().hitTest(p) == &view) return p;
    }
    return std::nullopt;
}

// A proportion k of n with its 95 % Wilson score interval.
Json rateWithInterval(int k, int n) {
    if (n <= 0) return Json{{"rate", 0.0}, {"low", 0.0}, {"high", 0.0}};
    const double z = 1.959963984540054, p = double(k) / n, z2n = z * z / n;
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n)) / (1 + z2n);
    // Clamped around p: at 0 or n out of n the rounding would otherwise put a bound past the rate.
    return Json{{"rate", p},
                {"low", std::clamp(centre - half, 0.0, p)},
                {"high", std::clamp(centre + half, p, 1.0)}};
}

// The levels of the seats for --robots (or the rules for --opponents), applied to the app's robot
// settings for the run and put back afterwards.
class RobotLevels {
public:
    RobotLevels(RobotPlayers::Settings& settings, const SimulateOptions& o)
        : settings_(settings), saved_(settings) {
        auto& s = settings_;
        s.robots = o.robots == "strong" ? RobotLevel::Strong : RobotLevel::Classic;
        s.userSeat = o.robots == "strong" || o.robots == "mixed" ? RobotLevel::Strong : RobotLevel::Classic;
        if (!o.opponents.empty()) {
            s.opponents = seatRuleNamed(o.opponents).value_or(SeatRule::Classic);
            s.userRule = seatRuleNamed(o.seat0.empty() ? "strong" : o.seat0).value_or(SeatRule::Strong);
        }
        if (o.worlds) s.budget = {*o.worlds, 0};
        if (o.thinkMs) s.budget = {0, *o.thinkMs / 1000.0};
        // On the virtual clock a robot's thinking wait ends at once: each seat gets its whole
        // budget of processor time instead, as seat 0, asked on the spot, does.
        s.fullBudget = o.thinkMs.has_value();
        s.onDecision = [this](const SearchReport& r) { decisions_.push_back(r); };
    }
    ~RobotLevels() { settings_ = saved_; }
    RobotLevels(const RobotLevels&) = delete;
    RobotLevels& operator=(const RobotLevels&) = delete;
    bool userSeatSearches() const {
        return settings_.userRule ? *settings_.userRule != SeatRule::Classic
                                  : settings_.userSeat == RobotLevel::Strong;
    }

    // The searching decisions' processor and elapsed time and deals: median, 99th percentile,
    // maximum; all of them, and seat 0's and the robot seats' apart.
    Json figures() const {
        Json all = figuresOf([](const SearchReport&) { return true; });
        all["seat0"] = figuresOf([](const SearchReport& r) { return r.seat == 0; });
        all["robots"] = figuresOf([](const SearchReport& r) { return r.seat != 0; });
        return all;
    }

private:
    template <class Which>
    Json figuresOf(Which which) const {
        std::vector<double> ms, wallMs;
        std::vector<int> worlds;
        int solved = 0;
        for (const SearchReport& r : decisions_) {
            if (!which(r)) continue;
            ms.push_back(r.cpuSeconds * 1000);
            wallMs.push_back(r.wallSeconds * 1000);
            worlds.push_back(r.worlds);
            solved += r.solved ? 1 : 0;
        }
        std::sort(ms.begin(), ms.end());
        std::sort(wallMs.begin(), wallMs.end());
        std::sort(worlds.begin(), worlds.end());
        // Nearest rank: the smallest value with at least q of them at or below it.
        auto at = [](const auto& v, double q) {
            if (v.empty()) return decltype(v[0] + 0){0};
            return v[std::min(v.size(), std::max<size_t>(1, size_t(std::ceil(q * double(v.size()))))) - 1];
        };
        const auto& b = settings_.budget;
        return Json{{"searched", ms.size()},
                    {"budget", b.worlds > 0 ? Json{{"worlds", b.worlds}} : Json{{"cpuMs", b.cpuSeconds * 1000}}},
                    {"cpuMsMedian", at(ms, 0.5)},
                    {"cpuMsP99", at(ms, 0.99)},
                    {"cpuMsMax", ms.empty() ? 0 : ms.back()},
                    {"wallMsMedian", at(wallMs, 0.5)},
                    {"wallMsP99", at(wallMs, 0.99)},
                    {"worldsMedian", at(worlds, 0.5)},
                    {"worldsMin", worlds.empty() ? 0 : worlds.front()},
                    {"solved", solved}};
    }

    RobotPlayers::Settings& settings_;
    RobotPlayers::Settings saved_;
    std::vector<SearchReport> decisions_;
};

// The deal of game `game` of a paired run: the deck shuffled by a generator of its own, seeded
// from the run's seed and the game, as face names for DistributUI::setDealOrder.
std::vector<std::string> pairedDeal(uint64_t seed, int game, int deck) {
    std::vector<std::string> names;
    for (CardId id : deckIds(deck))
        names.push_back(std::string(1, "LSFK"[suitOf(id)]) + "_" + std::to_string(rankOf(id)));
    SearchRng rng(mixSeed(seed, uint64_t(game), 0x6465616cu));
    for (size_t i = names.size() - 1; i > 0; --i) std::swap(names[i], names[rng.below(uint32_t(i + 1))]);
    return names;
}

class Runner {
public:
    Runner(App& app, const SimulateOptions& o) : app_(app), e_(app.engine()), o_(o) {}

    int run() {
        std::ofstream log;
        if (!o_.logFile.empty()) {
            log.open(o_.logFile, std::ios::trunc);
            if (!log) {
                std::cerr << "mirel: cannot write " << o_.logFile << "\n";
                return 2;
            }
        }
        t_.wins.assign(size_t(o_.players), 0);
        GameEvents& events = app_.playSetup().events;
        struct LabelClear {  // the label names this run's games only
            std::string& label;
            ~LabelClear() { label.clear(); }
        } labelClear{events.label};
        RobotLevels levels(app_.playSetup().robots, o_);
        // Every game of the run at the house rules asked for, the player's own choice put back
        // afterwards.
        struct RulesFor {
            std::optional<Rules>& slot;
            std::optional<Rules> saved;
            ~RulesFor() { slot = saved; }
        } rulesFor{app_.playSetup().rules, app_.playSetup().rules};
        if (!o_.rules.empty()) {
            const std::optional<Rules> rules = parseRulesCode(o_.rules);
            if (!rules) {
                std::cerr << "mirel: unknown house rule in '" << o_.rules << "'\n";
                return 2;
            }
            app_.playSetup().rules = *rules;
        }
        userStrong_ = levels.userSeatSearches();
        // Nobody listens: the simulated table plays silently (every effect would only queue on
        // a mixer that the virtual clock outruns).
        if (GS::Inst) {
            GS::Inst->settings().setSoundOn(false);
            GS::Inst->settings().setHaptic(false);
        }
        t_.losses.assign(size_t(o_.players), 0);
        t_.outright.assign(size_t(o_.players), 0);
        // Each event is written as it comes, straight from the engine's lists; the subscription
        // ends with this run, whichever way it returns.
        std::string line;
        GameEvents::Subscription logging;
        if (log.is_open()) {
            logging = events.listen([&](const GameEvent& ev) {
                line.assign("{\"game\":");
                line += std::to_string(game_);
                line += ',';
                appendGameEventMembers(line, ev);
                line += "}\n";
                log.write(line.data(), std::streamsize(line.size()));
            });
        }
        auto wallStart = std::chrono::steady_clock::now();
        for (game_ = 0; game_ < o_.games; ++game_) {
            events.label = "(seed " + std::to_string(rng().seedValue()) + ", game " +
                           std::to_string(game_) + ")";
            if (!playOne()) {
                std::cerr << "mirel: game " << game_ << " did not finish " << events.label << "\n";
                return 1;
            }
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        Json out = Json::object();
        out["games"] = o_.games;
        out["players"] = o_.players;
        out["seed"] = rng().seedValue();
        out["wins"] = t_.wins;
        out["losses"] = t_.losses;
        out["draws"] = t_.draws;
        double g = std::max(1, o_.games);
        out["averageBouts"] = double(t_.bouts) / g;
        out["takesPerGame"] = double(t_.takes) / g;
        out["throwInsPerGame"] = double(t_.throwIns) / g;
        out["averageGameSeconds"] = double(t_.gameTicks) * kTickSeconds / g;
        out["stepsPerGame"] = double(stepCalls_) / g;
        out["advertsClosed"] = advertsClosed_;
        out["wallSeconds"] = wall;
        out["gamesPerSecond"] = wall > 0 ? double(o_.games) / wall : 0;
        if (!o_.rules.empty()) out["rules"] = rulesCode(*app_.playSetup().rules);
        if (!o_.robots.empty() || !o_.opponents.empty()) {
            if (!o_.robots.empty()) out["robots"] = o_.robots;
            if (!o_.opponents.empty()) {
                out["opponents"] = o_.opponents;
                out["seat0"] = o_.seat0.empty() ? "strong" : o_.seat0;
            }
            out["paired"] = o_.paired;
            out["outrightWins"] = t_.outright;
            Json winRate = Json::array(), lossRate = Json::array();
            for (int s = 0; s < o_.players; ++s) {
                winRate.push_back(rateWithInterval(t_.wins[size_t(s)], o_.games));
                lossRate.push_back(rateWithInterval(t_.losses[size_t(s)], o_.games));
            }
            out["winRate"] = winRate;
            out["lossRate"] = lossRate;
            if (o_.robots != "classic") out["strongDecisions"] = levels.figures();
        }
        std::cout << out.dump() << std::endl;
        return 0;
    }

private:
    // Figures of the game just ended, read from the round engine before the next one starts.
    void countGame() {
        DistributUI& d = *DistributUI::Inst;
        const auto& order = d._winnerUserSeat;
        bool everyoneOut = true;
        for (SPlayer* p : d._players) everyoneOut = everyoneOut && p->player_cards.empty();
        if (!order.empty()) t_.wins[size_t(order.front())] += 1;
        if (everyoneOut)
            ++t_.draws;
        else if (!order.empty()) {
            t_.losses[size_t(order.back())] += 1;
            t_.outright[size_t(order.front())] += 1;
        }
        t_.bouts += d.bouts();
        t_.takes += d.takes();
        t_.throwIns += d.throwIns();
        // Counted in thousandths of a frame, which game time moves in whole frames of: a sum of
        // doubles would also depend on how far the clock had run before each game (an advert
        // between games moves it), not only on the games themselves.
        t_.gameTicks += std::llround((e_.clock().time() - d.dealtAt()) / kTickSeconds);
    }

    void step() {
        double next = e_.realSecondsUntilNextEvent();
        int64_t n = 1;
        if (next > kFrameSeconds) {
            // The ceiling of a positive number, without the library call: its truncation, one
            // up when that fell short.
            const double frames = next / kFrameSeconds - 1e-6;
            int64_t whole = int64_t(frames);
            if (double(whole) < frames) ++whole;
            n = std::max<int64_t>(1, whole);
        }
        e_.step(double(n) * kFrameSeconds, n);
        steps_ += n;
        ++stepCalls_;
    }

    void click(Vec2 p) {
        auto& in = e_.input();
        in.pointerMove(p);
        in.pointerDown(p);
        in.pointerUp(p);
        e_.step(kFrameSeconds);
    }

    bool clickButton(Button* b) {
        if (!b || !b->gameObject()->activeInHierarchy() || !b->isInteractable()) return false;
        click(b->object().screenRect().centre());
        return true;
    }

    // The topmost full-screen advert on screen, if any (adverts are children of the overlay
    // root, later ones on top). Looked at before every move, so it allocates nothing, and it
    // compares the exact type only: adverts are made as AdvertView itself (ad_views.cpp), and a
    // lookup that also tries the types derived from it costs more than the rest of the check.
    // What it looks at (the overlay root's children, their activity, their components) changes
    // only with the engine's top version, so an answer of none holds until that moves.
    AdvertView* openAdvert() {
        static const ComponentTypeId advert = componentTypeId<AdvertView>();
        if (noAdvertKnown_ && noAdvertAt_ == e_.topVersion()) return nullptr;
        Object& overlay = e_.overlayRoot();
        for (size_t i = overlay.childCount(); i-- > 0;) {
            Object* o = overlay.child(i);
            if (o->destroyed() || !o->activeSelf()) continue;
            for (auto& c : o->components())
                if (c->typeId() == advert) {
                    noAdvertKnown_ = false;
                    return static_cast<AdvertView*>(c.get());
                }
        }
        noAdvertKnown_ = true;
        noAdvertAt_ = e_.topVersion();
        return nullptr;
    }

    // Seat 0's player closes an advert as a player does: with its close control, once that
    // shows and would take the click (the advert fades in, and a click on a transparent advert
    // would fall through to the table below). Until then the clock runs on.
    void closeAdvert(AdvertView& ad) {
        Button* close = ad.closeButton;
        if (ad.closable() && close && close->object().activeInHierarchy()) {
            Vec2 p = close->object().screenRect().centre();
            for (Object* h = e_.input().hitTest(p); h; h = h->parent()) {
                if (h != &close->object()) continue;
                click(p);
                ++advertsClosed_;
                return;
            }
        }
        step();
    }

    // Seat 0's move on its turn: the strategy's card on its data list, thrown with a double tap
    // (or a drag every third move), or Take / Pass.
    void userMove() {
        DistributUI& d = *DistributUI::Inst;
        SPlayer* me = d._players[0];
        const CardType trump = d.trump();
        // House rules: the rules model's Classic answer, which knows them (passing on included).
        const CardId move = userStrong_              ? d.robotMove(0)
                            : !d.rules().isDefault() ? RoundModel::classicAnswer(d.model())
                                                     : kNoCardId;
        if (isPassOn(move)) {
            if (!clickButton(PlayUI::Inst->btnPassOn)) step();
            return;
        }
        CARD* c = userStrong_ || !d.rules().isDefault()
                      ? (move == kNoCardId ? noCard() : d.cardOf(move))
                  : me->_status == UserStatus::ATTACK
                      ? chooser_.GetAttackCard(me->player_cards, d.tableDeckCardList, trump)
                      : chooser_.GetDefenceCard(me->player_cards, d.tableDeckCardList, trump);
        if (c->card_type == CardType::N) {
            Button* b = me->_status == UserStatus::DEFENCE ? PlayUI::Inst->btnTake : PlayUI::Inst->btnPass;
            if (!clickButton(b)) step();
            return;
        }
        CardCell* view = nullptr;
        for (CardCell* v : d.UserCards)
            if (v->_card == c) view = v;
        std::optional<Vec2> p = view ? visiblePoint(e_, view->object()) : std::nullopt;
        if (!p) {
            step();  // the hand is still moving into place
            return;
        }
        auto& in = e_.input();
        if (++moves_ % 3 == 0) {
            in.pointerMove(*p);
            in.pointerDown(*p);
            e_.step(kFrameSeconds);
            for (int i = 1; i <= 3; ++i) {
                in.pointerMove(*p + Vec2{0, -30.f * float(i)});
                e_.step(kFrameSeconds);
            }
            in.pointerUp(*p + Vec2{0, -90});
            e_.step(kFrameSeconds);
        } else {
            // Two taps two frames apart: well inside the double-tap interval.
            click(*p);
            e_.step(kFrameSeconds);
            if (PlayUI::Inst && PlayUI::Inst->isMyTurn) click(*p);
        }
    }

    bool playOne() {
        GS& gs = *GS::Inst;
        const int dealtBefore = app_.playSetup().events.gamesDealt;
        // The simulation pays the entry.
        if (gs.profile().keys() < 1) gs.profile().setKeys(gs.INITIALCHIP(), "simulation refill");
        gs.setTotalPlayer(o_.players);
        if (WinUI::Inst && WinUI::Inst->isOpen) {
            // The overlay takes input once it has faded in, and the advert its roll may have put
            // over it is closed first.
            for (int i = 0; i < 600 && WinUI::Inst->_UI && WinUI::Inst->_UI->alpha < 1; ++i) step();
            for (int i = 0; i < 600; ++i) {
                AdvertView* ad = openAdvert();
                if (!ad) break;
                closeAdvert(*ad);
            }
            Object* cont = e_.findPath("Result/Panel/ContinueButton");
            uint64_t clicks = e_.input().clickCount();
            if (!cont || !clickButton(cont->getComponent<Button>()) || e_.input().clickCount() == clicks) return false;
        } else {
            gs.LoadGameWithTableInfo(0);
        }
        const int64_t limit = steps_ + 60LL * 60 * 60 * 4;  // four hours of game time
        std::vector<std::string> deal;
        if (o_.paired)
            deal = pairedDeal(rng().seedValue(), game_,
                              app_.playSetup().rules ? app_.playSetup().rules->deck : 36);
        while (!(app_.playSetup().events.gamesDealt > dealtBefore && WinUI::Inst &&
                 WinUI::Inst->isOpen)) {
            if (steps_ > limit) return false;
            // Until this game is dealt (a new table forgets an order given before it was reset).
            if (!deal.empty() && DistributUI::Inst && app_.playSetup().events.gamesDealt == dealtBefore)
                DistributUI::Inst->setDealOrder(deal);
            if (AdvertView* ad = openAdvert())
                closeAdvert(*ad);
            else if (PlayUI::Inst && PlayUI::Inst->isMyTurn && DistributUI::Inst && !DistributUI::Inst->isDistribution)
                userMove();
            else
                step();
        }
        countGame();
        return true;
    }

    CARD* noCard() {
        noCard_ = CARD{};
        noCard_.card_type = CardType::N;
        return &noCard_;
    }

    [[maybe_unused]] App& app_;
    CARD noCard_;
    Engine& e_;
    SimulateOptions o_;
    Totals t_;
    RobotMove chooser_;
    int game_ = 0;
    int64_t steps_ = 0;
    int64_t stepCalls_ = 0;
    int moves_ = 0;
    int advertsClosed_ = 0;
    bool userStrong_ = false;
    bool noAdvertKnown_ = false;  // openAdvert found none at top version noAdvertAt_
    uint64_t noAdvertAt_ = 0;
};

}  // namespace

int runSimulate(App& app, const SimulateOptions& options) { return Runner(app, options).run(); }

}  // namespace mirel
