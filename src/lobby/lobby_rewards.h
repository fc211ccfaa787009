// What the lobby's pop-ups share: the draws behind rewards and the closing advert roll (a test
// may supply its own numbers), and the record of rewards paid and adverts rolled that the
// driver's `state` shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace lobby {

// A whole number in 0..99 for percentage rolls; the shared generator unless a test sets it.
extern std::function<int()> drawPercent;
// A position in 0..count-1 of a reward table; the shared generator unless a test sets it.
extern std::function<int(int count)> drawPosition;

int percent();
int position(int count);

// One entry of the record: a reward receiver's call ("EarnFreeChips", "ProfileUI", "share") with
// what it paid, or a closing roll ("advert") with r and what it chose.
struct LobbyEvent {
    std::string kind;    // "reward" or "advert"
    std::string source;  // the receiver or the pop-up that closed
    int64_t amount = 0;  // keys paid (rewards)
    int r = -1;          // the drawn number (adverts)
    std::string choice;  // "interstitialOnly", "interstitial" or "none" (adverts)
};
std::vector<LobbyEvent>& lobbyEvents();
platform::Json lobbyEventsJson();

// The roll when a pop-up closes: r in 0..99; half of dxProb (whole-number division) at least r
// shows the interstitial-only advert, else dxProb at least r the interstitial. Returns the choice.
std::string RollClosingAdvert(const std::string& source);

}  // namespace lobby
