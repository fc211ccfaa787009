// Seat 0's player for the table's random-input test and fuzz target: input through the real
// input path, as a person gives it — taps, double taps and drags on cards, clicks where Take and
// Pass are drawn (shown or not), keys — and the robots' rule played the same way, so that games
// end. Where the choices come from is the caller's (a seeded generator, the fuzzer's bytes); every
// frame it runs is the caller's `step`, which checks the table.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>

#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/round_model.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/media/widgets.h"
#include "table/play_ui.h"

namespace mirel::testing {

class TablePlayer {
public:
    // `draw` gives the player's choices; `step` runs one frame.
    TablePlayer(platform::Engine& engine, std::function<uint32_t()> draw,
                std::function<void()> step)
        : engine_(engine), draw_(std::move(draw)), step_(std::move(step)) {}

    int below(int n) { return n > 0 ? int(draw_() % uint32_t(n)) : 0; }

    // A point of the view that no later card covers (hands overlap left to right).
    std::optional<platform::Vec2> visiblePoint(platform::Object& view) {
        platform::Rect r = view.screenRect();
        for (float fx : {0.06f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            platform::Vec2 p{r.x + r.w * fx, r.y + r.h * 0.5f};
            if (engine_.input().hitTest(p) == &view) return p;
        }
        return std::nullopt;
    }
    void click(platform::Vec2 p) {
        auto& in = engine_.input();
        in.pointerMove(p);
        in.pointerDown(p);
        in.pointerUp(p);
    }
    // Where a button is drawn, shown or not: a click there when it is hidden lands on the table.
    void clickButton(platform::Button* b) {
        if (b) click(b->object().screenRect().centre());
    }
    void clickTake() { clickButton(PlayUI::Inst ? PlayUI::Inst->btnTake : nullptr); }
    void clickPass() { clickButton(PlayUI::Inst ? PlayUI::Inst->btnPass : nullptr); }
    void key(const char* name) { engine_.input().keyDown(name); }

    CardCell* randomUserCard() {
        DistributUI* d = DistributUI::Inst;
        if (!d || d->UserCards.empty()) return nullptr;
        return d->UserCards[size_t(below(int(d->UserCards.size())))];
    }
    // A card of the user's that matches a rank on the table; any card when none does.
    CardCell* cardOfATableRank() {
        DistributUI* d = DistributUI::Inst;
        if (!d) return nullptr;
        for (CardCell* v : d->UserCards)
            for (const CARD* t : d->tableDeckCardList)
                if (v->_card && v->_card->card_value == t->card_value) return v;
        return randomUserCard();
    }
    // Two clicks two frames apart: well inside the double-tap interval.
    void doubleTap(CardCell* c) {
        if (!c) return;
        if (auto p = visiblePoint(c->object())) {
            click(*p);
            step_();
            step_();
            click(*p);
        }
    }
    void drag(CardCell* c) {
        if (!c) return;
        auto p = visiblePoint(c->object());
        if (!p) return;
        auto& in = engine_.input();
        in.pointerMove(*p);
        in.pointerDown(*p);
        step_();
        for (int i = 1; i <= 3; ++i) {
            in.pointerMove(*p + platform::Vec2{0, -30.f * float(i)});
            step_();
        }
        in.pointerUp(*p + platform::Vec2{0, -90});
    }

    // Any input at all, now.
    void randomInput() {
        static const char* kKeys[] = {"t", "p", "1",      "2",     "3",    "4",
                                      "5", "6", "return", "space", "left", "right"};
        switch (below(8)) {
            case 0:
            case 1:
                doubleTap(randomUserCard());
                break;
            case 2:
                if (CardCell* c = randomUserCard())
                    if (auto p = visiblePoint(c->object())) click(*p);
                break;
            case 3:
                drag(randomUserCard());
                break;
            case 4:
                clickTake();
                break;
            case 5:
                clickPass();
                break;
            default:
                key(kKeys[below(int(std::size(kKeys)))]);
                break;
        }
    }

    // The robots' rule for the user (the rules model's Classic answer, house rules included),
    // played through the input path, and now and then a declined throw-in, as a player who would
    // rather keep its cards; false when there was nothing to press (the hand still moving into
    // place, a control not offered).
    bool ruleMove() {
        DistributUI& d = *DistributUI::Inst;
        const RoundState& model = d.model();
        if (model.pending.seat != 0) return false;
        platform::Button* pass = PlayUI::Inst->btnPass;
        if (model.pending.turn == Turn::ThrowIn && below(3) == 0 &&
            pass->object().activeInHierarchy()) {
            clickButton(pass);
            return true;
        }
        const CardId move = RoundModel::classicAnswer(model);
        if (move == kNoCardId || isPassOn(move)) {
            platform::Button* b = isPassOn(move)                       ? PlayUI::Inst->btnPassOn
                                  : model.pending.turn == Turn::Defend ? PlayUI::Inst->btnTake
                                                                       : pass;
            if (!b->object().activeInHierarchy()) return false;
            clickButton(b);
            return true;
        }
        const CARD* c = d.cardOf(move);
        for (CardCell* v : d.UserCards)
            if (v->_card == c) {
                if (!visiblePoint(v->object())) return false;
                doubleTap(v);
                return true;
            }
        return false;
    }

private:
    platform::Engine& engine_;
    std::function<uint32_t()> draw_;
    std::function<void()> step_;
};

}  // namespace mirel::testing
