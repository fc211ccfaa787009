// Game events: the text a log line is written from must be the JSON the events mean, member for
// member (names that need escaping included); the hub hands each event to the listeners of the
// moment, and a subscription ends with its holder, also from inside a listener or after the hub.
#include "engine/game_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

CARD named(const std::string& name) {
    CARD c;
    c.card_name = name;
    return c;
}

TEST(GameEvents, LogTextIsTheJsonOfEveryKind) {
    CARD s9 = named("S_9"), k7 = named("K_7"), odd = named("L\"6\\\n\x01");
    std::vector<CARD*> seat0 = {&s9, &odd}, seat1 = {&k7}, talon = {&k7, &s9};
    std::vector<int32_t> order = {2, 0, 1};
    GameEvent deal{.kind = GameEventKind::Deal, .card = &k7, .players = 2, .cards = talon};
    deal.hands[0] = seat0;
    deal.hands[1] = seat1;
    const GameEvent events[] = {
        deal,
        {.kind = GameEventKind::Deal, .players = 0},  // no talon: no trump card
        {.kind = GameEventKind::Throw,
         .seat = 1,
         .role = UserStatus::DEFENCE,
         .card = &odd,
         .slot = 3,
         .cover = true,
         .takeStatus = false},
        {.kind = GameEventKind::Take, .seat = 2, .cards = seat0},
        {.kind = GameEventKind::Pass, .seat = 0, .cards = {}},
        {.kind = GameEventKind::Draw, .seat = 3, .card = &s9},
        {.kind = GameEventKind::End, .order = order},
    };
    for (const GameEvent& e : events) {
        std::string text = "{";
        appendGameEventMembers(text, e);
        text += "}";
        EXPECT_EQ(text, toJson(e).dump());
        EXPECT_EQ(platform::Json::parse(text), toJson(e));
    }
    std::string line;
    appendGameEventMembers(line, events[2]);
    EXPECT_EQ(
        line,
        R"("event":"throw","seat":1,"role":"DEFENCE","card":"L\"6\\\n\u0001","slot":3,"cover":true,)"
        R"("takeStatus":false)");
}

TEST(GameEvents, ListenersHearWhileTheyHoldTheirSubscription) {
    GameEvent draw{.kind = GameEventKind::Draw, .seat = 1};
    auto hub = std::make_unique<GameEvents>();
    std::vector<std::string> heard;
    GameEvents::Subscription late;
    GameEvents::Subscription once = hub->listen([&](const GameEvent&) {
        heard.push_back("once");
        once.reset();  // ends its own subscription while it hears
        late = hub->listen([&](const GameEvent&) { heard.push_back("late"); });
    });
    auto always = hub->listen([&](const GameEvent&) { heard.push_back("always"); });
    EXPECT_TRUE(hub->listened());
    hub->emit(draw);
    EXPECT_EQ(heard, (std::vector<std::string>{"once", "always"}));  // the new one from the next
    heard.clear();
    hub->emit(draw);
    EXPECT_EQ(heard, (std::vector<std::string>{"always", "late"}));
    { GameEvents::Subscription moved = std::move(always); }
    heard.clear();
    hub->emit(draw);
    EXPECT_EQ(heard, (std::vector<std::string>{"late"}));
    hub.reset();  // a subscription may outlive its hub
    late.reset();
}

}  // namespace
