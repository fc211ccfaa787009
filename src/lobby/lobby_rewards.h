// What the lobby's pop-ups share: the draw of a reward table's entry and the closing advert roll
// (from the Draws each pop-up is made with), and the record of rewards paid and adverts rolled
// that the driver's `state` shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "screens/draws.h"

namespace lobby {

// A position in 0..count-1 of a reward table; 0 for an empty table or a draw outside it.
int position(Draws& draws, int count);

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

// The closing advert roll of screens/close_advert.h for a lobby pop-up, kept in lobbyEvents().
// Returns the choice.
std::string RollClosingAdvert(Draws& draws, const std::string& source);

}  // namespace lobby
