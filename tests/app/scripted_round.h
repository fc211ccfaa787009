// The round engine on scripted deals, for the tests of the round engine and of the house rules:
// a test states the hands (seat 0 is the user, played by the test; the other seats are robots,
// whose rule is deterministic) and the talon, deals them in that order and follows the game event
// by event.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/json.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/win_ui.h"

namespace mirel::testing {

using Cards = std::vector<std::string>;
using platform::Button;
using platform::Json;
using platform::kFrameSeconds;

class ScriptedRound : public ::testing::Test {
protected:
    void TearDown() override {
        listening_.reset();
        app_.reset();
    }
    void listen() {
        listening_ = app_->playSetup().events.listen(
            [this](const GameEvent& ev) { events_.push_back(toJson(ev)); });
    }

    // A table of hands.size() seats, dealt hands (seat by seat) and then the talon, whose last
    // card is the trump.
    void deal(const std::vector<Cards>& hands, const Cards& talon, const Rules& rules = {}) {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 1, int(hands.size()));
        ASSERT_TRUE(app_);
        if (!rules.isDefault()) app_->playSetup().rules = rules;
        listen();
        Cards order;
        for (const Cards& h : hands) order.insert(order.end(), h.begin(), h.end());
        order.insert(order.end(), talon.begin(), talon.end());
        // The play screen is built at the end of one frame and deals at the start of the next.
        const int dealt = app_->playSetup().events.gamesDealt;
        for (int i = 0; i < 60 * 30 && !DistributUI::Inst; ++i) app_->engine().step(kFrameSeconds);
        ASSERT_TRUE(DistributUI::Inst);
        ASSERT_EQ(app_->playSetup().events.gamesDealt, dealt);
        ASSERT_TRUE(DistributUI::Inst->setDealOrder(order));
        app_->engine().step(kFrameSeconds);
        ASSERT_EQ(events_.size(), 1u);
        for (size_t s = 0; s < hands.size(); ++s) {
            Cards held;
            for (auto& c : events_[0]["hands"][s]) held.push_back(c.get<std::string>());
            std::sort(held.begin(), held.end());
            Cards want = hands[s];
            std::sort(want.begin(), want.end());
            ASSERT_EQ(held, want) << "seat " << s;
        }
    }

    bool myTurn() const {
        return PlayUI::Inst && PlayUI::Inst->isMyTurn && DistributUI::Inst &&
               !DistributUI::Inst->isDistribution;
    }
    bool over() const { return WinUI::Inst && WinUI::Inst->isOpen; }

    // Steps until the user's turn (true) or the end of the game (false).
    bool untilMyTurn() {
        for (int i = 0; i < 60 * 120; ++i) {
            if (myTurn()) return true;
            if (over()) return false;
            mirel::testing::stepClosingAdverts(*app_);  // a second run opens with one
        }
        ADD_FAILURE() << "neither the user's turn nor the end came";
        return false;
    }
    // The user's turn: throws the named card, which must be playable.
    void play(const std::string& card) {
        ASSERT_TRUE(untilMyTurn()) << "no turn for " << card;
        for (CardCell* v : DistributUI::Inst->UserCards)
            if (v->_card && v->_card->card_name == card) {
                ASSERT_TRUE(v->card_Btn && v->card_Btn->interactable) << card << " is not playable";
                v->ThrowCard();
                return;
            }
        FAIL() << card << " is not in the user's hand";
    }
    // The user's turn: presses Take or Pass.
    void press(const std::string& word) {
        ASSERT_TRUE(untilMyTurn()) << "no turn for " << word;
        Button* b = word == "take"     ? PlayUI::Inst->btnTake
                    : word == "passon" ? PlayUI::Inst->btnPassOn
                                       : PlayUI::Inst->btnPass;
        ASSERT_TRUE(b->gameObject()->activeInHierarchy()) << word << " is not offered";
        b->press();
    }
    // Steps until the first event of the kind after those already seen; nullptr if none came.
    const Json* until(const std::string& kind) {
        for (int i = 0; i < 60 * 120; ++i) {
            for (; seen_ < events_.size(); ++seen_)
                if (events_[seen_]["event"] == kind) return &events_[seen_++];
            if (over() && seen_ == events_.size()) return nullptr;
            mirel::testing::stepClosingAdverts(*app_);
        }
        return nullptr;
    }
    // The events of one kind so far, as compact JSON text without the "event" member (members in
    // the engine's order), easy to compare and to read on failure.
    std::vector<std::string> all(const std::string& kind) const {
        std::vector<std::string> out;
        for (const Json& ev : events_)
            if (ev["event"] == kind) {
                Json e = ev;
                e.erase("event");
                out.push_back(e.dump());
            }
        return out;
    }
    std::vector<std::string> hand(int seat) const {
        std::vector<std::string> out;
        for (CARD* c : DistributUI::Inst->_players[size_t(seat)]->player_cards)
            out.push_back(c->card_name);
        std::sort(out.begin(), out.end());
        return out;
    }

    mirel::testing::ScratchDir dir_{"mirel-round"};
    std::unique_ptr<mirel::App> app_;
    GameEvents::Subscription listening_;
    std::vector<Json> events_;
    size_t seen_ = 0;
};

}  // namespace mirel::testing
