// Cost of one robot decision on a 36-card hand (the whole deck, in hand order): a lead on an
// empty table, a throw-in against a table of two ranks, and a defence that has to fall back to
// a trump. Budget: 100 ns median each, with no allocation per decision.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "engine/card.h"
#include "table/robot_move.h"

namespace {

class Deal {
  public:
    Deal() {
        for (int suit = 0; suit < 4; ++suit) {
            for (int rank = 6; rank <= 14; ++rank) hand.push_back(add(CardType(suit), rank));
        }
    }
    CARD* add(CardType type, int32_t value) {
        CARD& card = store_.emplace_back();
        card.card_type = type;
        card.card_value = value;
        return &card;
    }
    std::vector<CARD*> hand;

  private:
    std::deque<CARD> store_;
};

void attackOnEmptyTable(benchmark::State& state) {
    Deal deal;
    const std::vector<CARD*> table;
    RobotMove robot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(robot.GetAttackCard(deal.hand, table, CardType::K));
    }
}
BENCHMARK(attackOnEmptyTable);

void attackThrowIn(benchmark::State& state) {
    Deal deal;
    const std::vector<CARD*> table{deal.add(CardType::S, 13), deal.add(CardType::K, 14)};
    RobotMove robot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(robot.GetAttackCard(deal.hand, table, CardType::K));
    }
}
BENCHMARK(attackThrowIn);

void defenceWithTrump(benchmark::State& state) {
    Deal deal;
    const std::vector<CARD*> table{deal.add(CardType::F, 14)};
    RobotMove robot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(robot.GetDefenceCard(deal.hand, table, CardType::K));
    }
}
BENCHMARK(defenceWithTrump);

}  // namespace
