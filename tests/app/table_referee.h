// A referee beside a live table: it reads only what the round engine shows (the hands, the talon,
// the table, the discard count, the finishing order) and the game events, never the rules model,
// so that it judges the engine from outside. After every frame: every card is in one place (a card
// is on the table and in the taker's hand at once only while a take's cards fly to the taker), no
// card is in two hands, and the finishing order names no seat twice. For every event: a thrown
// card came from the thrower's hand, an added or thrown-in card matches a rank on the table, a
// cover beats the card it covers, a bout holds at most six attack cards, a take moves the whole
// table to the taker, a draw takes the talon's top card, and the end lists every seat once, in
// the order of the engine's finishing order. At the end the whole game is replayed in the rules
// model from its deal, each seat's answer read off the log (its card when the log's next throw,
// take or pass is that seat's throw, else no card): every answer must be one the rules allow, and
// the replay must throw the same cards in the same order and end in the same finishing order — an
// engine that acted outside the rules, or a model that drifted from the engine, parts there.
// Shared by the random-player test, the robots' tests and the table's fuzz target.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/distribut_ui.h"
#include "engine/game_event.h"
#include "engine/round_model.h"
#include "engine/s_player.h"

namespace mirel::testing {

class TableReferee {
public:
    // The first fault seen, empty while there is none.
    const std::string& fault() const { return fault_; }
    bool ok() const { return fault_.empty(); }
    int eventsSeen() const { return events_; }
    int gamesReplayed() const { return replayed_; }
    // Declines of a throw-in turn the replays found (the user's Pass while a defender takes).
    int declinesReplayed() const { return declines_; }

    // The engine's lists after a frame.
    void checkTable(const DistributUI& d) {
        if (!ok() || d._players.empty()) return;
        std::map<const CARD*, int> inHand;
        for (size_t s = 0; s < d._players.size(); ++s)
            for (const CARD* c : d._players[s]->player_cards)
                if (!inHand.emplace(c, int(s)).second)
                    return fail("a card in two hands: " + c->card_name);
        std::map<const CARD*, int> seen;
        for (const CARD* c : d._totalCards)
            if (++seen[c] > 1 || inHand.count(c))
                return fail("a talon card also elsewhere: " + c->card_name);
        int taker = -1;
        for (const CARD* c : d.tableDeckCardList) {
            if (++seen[c] > 1) return fail("a card twice on the table: " + c->card_name);
            auto h = inHand.find(c);
            if (h == inHand.end()) continue;
            // Only a take's cards on their way to the taker: all of the table, into one hand.
            if (taker >= 0 && taker != h->second)
                return fail("table cards in two hands: " + c->card_name);
            taker = h->second;
        }
        if (taker >= 0)
            for (const CARD* c : d.tableDeckCardList)
                if (!inHand.count(c)) return fail("a table card left behind by a take");
        size_t distinct = inHand.size() + d._totalCards.size() + size_t(d.discardedCount());
        for (const CARD* c : d.tableDeckCardList) distinct += inHand.count(c) ? 0 : 1;
        if (int(distinct) != deckSize_ && deckSize_ > 0)
            return fail(std::to_string(distinct) + " cards in hands, talon, table and discard");
        std::vector<int32_t> order = d._winnerUserSeat;
        std::sort(order.begin(), order.end());
        if (std::adjacent_find(order.begin(), order.end()) != order.end())
            return fail("a seat twice in the finishing order");
    }

    void onEvent(const GameEvent& ev) {
        ++events_;
        if (!ok()) return;
        switch (ev.kind) {
            case GameEventKind::Deal:
                players_ = ev.players;
                hands_.assign(size_t(players_), {});
                for (int s = 0; s < players_ && s < int(ev.hands.size()); ++s)
                    hands_[size_t(s)].assign(ev.hands[size_t(s)].begin(),
                                             ev.hands[size_t(s)].end());
                talon_.assign(ev.cards.begin(), ev.cards.end());
                dealt_ = hands_;
                dealtTalon_ = talon_;
                // The trump card: under the talon, or the last card dealt when there is no talon.
                trump_ = ev.card ? ev.card->card_type : CardType::N;
                deckSize_ = int(talon_.size()) + 6 * players_;
                table_.clear();
                attacks_ = 0;
                attackCards_.clear();
                covers_ = 0;
                rules_ = ev.rules;
                over_ = false;
                log_.clear();
                return;
            case GameEventKind::Throw:
                return onThrow(ev);
            case GameEventKind::Take: {
                if (!seat(ev.seat)) return;
                if (!sameCards(ev.cards, table_))
                    return fail("a take of other cards than the table's");
                log_.push_back({Entry::Take, int8_t(ev.seat), 0});
                auto& hand = hands_[size_t(ev.seat)];
                hand.insert(hand.end(), table_.begin(), table_.end());
                table_.clear();
                attacks_ = 0;
                attackCards_.clear();
                covers_ = 0;
                return;
            }
            case GameEventKind::Pass:
                if (!sameCards(ev.cards, table_))
                    return fail("a discard of other cards than the table's");
                log_.push_back({Entry::Pass, int8_t(ev.seat), 0});
                table_.clear();
                attacks_ = 0;
                attackCards_.clear();
                covers_ = 0;
                return;
            case GameEventKind::Draw: {
                if (!seat(ev.seat)) return;
                if (talon_.empty() || talon_.front() != ev.card)
                    return fail("a draw that is not the talon's top card");
                talon_.erase(talon_.begin());
                hands_[size_t(ev.seat)].push_back(ev.card);
                return;
            }
            case GameEventKind::End: {
                if (over_) return fail("a second end");
                over_ = true;
                std::vector<int32_t> order(ev.order.begin(), ev.order.end());
                std::sort(order.begin(), order.end());
                for (int s = 0; s < players_; ++s)
                    if (s >= int(order.size()) || order[size_t(s)] != s)
                        return fail("the finishing order does not name every seat once");
                if (int(order.size()) != players_) return fail("the finishing order is too long");
                return replay(std::vector<int32_t>(ev.order.begin(), ev.order.end()));
            }
        }
    }

private:
    void fail(const std::string& why) {
        if (fault_.empty()) fault_ = why;
    }
    bool seat(int s) {
        if (s >= 0 && s < players_) return true;
        fail("an event of seat " + std::to_string(s));
        return false;
    }
    static bool sameCards(std::span<CARD* const> a, const std::vector<const CARD*>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    bool beats(const CARD* card, const CARD* attack) const {
        if (card->card_type == attack->card_type) return card->card_value > attack->card_value;
        return card->card_type == trump_;
    }
    void onThrow(const GameEvent& ev) {
        if (!seat(ev.seat) || !ev.card) return;
        if (over_) return fail("a card after the end");
        auto& hand = hands_[size_t(ev.seat)];
        auto at = std::find(hand.begin(), hand.end(), ev.card);
        if (at == hand.end())
            return fail(ev.card->card_name + " is not in seat " + std::to_string(ev.seat) +
                        "'s hand");
        hand.erase(at);
        if (ev.cover) {
            // Attack cards are beaten in the order they lie.
            if (covers_ >= int(attackCards_.size()) ||
                !beats(ev.card, attackCards_[size_t(covers_)]))
                return fail(ev.card->card_name + " covers what it does not beat");
            ++covers_;
        } else {
            if (ev.passOn) {
                if (!rules_.passingOn || covers_ != 0 || attackCards_.empty() ||
                    attackCards_.front()->card_value != ev.card->card_value)
                    return fail(ev.card->card_name + " passes on where it may not");
            }
            attackCards_.push_back(ev.card);
            if (!table_.empty()) {
                const bool rank = std::any_of(table_.begin(), table_.end(), [&](const CARD* c) {
                    return c->card_value == ev.card->card_value;
                });
                if (!rank) return fail(ev.card->card_name + " added on no rank of the table");
            }
            if (++attacks_ > 6) return fail("more than six attack cards in a bout");
        }
        table_.push_back(ev.card);
        log_.push_back(
            {Entry::Throw, int8_t(ev.seat), ev.passOn ? passOnMove(idOf(ev.card)) : idOf(ev.card)});
    }

    std::string logText() const {
        std::string out = "; the log:";
        for (const Entry& e : log_)
            out += std::string(" ") + "TKP"[e.kind] + std::to_string(e.seat) + ":" +
                   std::to_string(int(e.card));
        return out;
    }

    static CardId idOf(const CARD* c) { return makeCardId(int(c->card_type), c->card_value); }

    // The game of the log, played again by the rules model.
    void replay(const std::vector<int32_t>& order) {
        RoundState s;
        s.players = int8_t(players_);
        for (int seat = 0; seat < players_; ++seat)
            for (const CARD* c : dealt_[size_t(seat)]) s.hands[size_t(seat)].push(idOf(c));
        for (const CARD* c : dealtTalon_) s.talon[s.talonEnd++] = idOf(c);
        if (trump_ == CardType::N) return fail("a game without a trump");
        s.trump = int8_t(trump_);
        s.rules = rules_;
        RoundModel::begin(s);
        size_t next = 0;
        int bouts = 0;
        // The bouts the replay has ended so far account for the log's takes and passes.
        auto endedBouts = [&] {
            for (; bouts < s.bouts && next < log_.size() && log_[next].kind != Entry::Throw;
                 ++bouts)
                ++next;
        };
        for (int steps = 0; !s.over; ++steps) {
            if (steps > 2000) return fail("the replay does not end");
            endedBouts();
            const int seat = s.pending.seat;
            const bool mine =
                next < log_.size() && log_[next].kind == Entry::Throw && log_[next].seat == seat;
            const CardId answer = mine ? log_[next].card : kNoCardId;
            if (!RoundModel::legal(s, seat, answer))
                return fail("the replay finds an answer of seat " + std::to_string(seat) +
                            " the rules do not allow, at entry " + std::to_string(next) +
                            " (turn " + std::to_string(int(s.pending.turn)) + ", card " +
                            std::to_string(int(answer)) + ", table " +
                            std::to_string(s.table.size()) + ")" + logText());
            if (answer == kNoCardId && s.pending.turn == Turn::ThrowIn) ++declines_;
            if (mine) ++next;
            RoundModel::play(s, answer);
        }
        endedBouts();
        if (next != log_.size())
            return fail("the replay ends after " + std::to_string(next) + " of " +
                        std::to_string(log_.size()) + " throws, takes and passes");
        const std::vector<int32_t> replayed(s.finishing.begin(),
                                            s.finishing.begin() + s.finishingSize);
        if (replayed != order) return fail("the replay ends in another finishing order");
        ++replayed_;
    }

    std::string fault_;
    int events_ = 0;
    int players_ = 0;
    CardType trump_ = CardType::N;
    std::vector<std::vector<const CARD*>> hands_;
    std::vector<const CARD*> talon_, table_;
    int attacks_ = 0;
    int deckSize_ = 0;                      // the cards of the game dealt last
    std::vector<const CARD*> attackCards_;  // this bout's, by slot
    int covers_ = 0;
    Rules rules_;
    bool over_ = false;
    struct Entry {
        enum Kind : uint8_t { Throw, Take, Pass } kind;
        int8_t seat;
        CardId card;
    };
    std::vector<Entry> log_;  // this game's throws, takes and passes, in order
    std::vector<std::vector<const CARD*>> dealt_;
    std::vector<const CARD*> dealtTalon_;
    int replayed_ = 0;
    int declines_ = 0;
};

}  // namespace mirel::testing
