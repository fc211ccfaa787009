// The advert roll of the pop-ups and the lobby when they close: r uniform in 0..99; half of
// dxProb (whole-number division) at least r shows the interstitial-only advert, else dxProb at
// least r the interstitial. What each close of the settings and the help asked of the adverts is
// kept for the driver's state. Relies on GS (dxProb) and AdsManager.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screens/draws.h"

namespace CloseAdvert {

// One roll: the number drawn, the dxProb it was compared with and what it chose
// ("interstitialOnly", "interstitial" or "none").
struct Outcome {
    int r = 0;
    int dxProb = 0;
    std::string choice;
};
// Draws r, shows the advert it chose; records nothing (each caller keeps its own record).
Outcome Draw(Draws& draws);

// Draw for `screen`, logged and kept in History(); returns the choice.
std::string Roll(Draws& draws, std::string_view screen);
// Shows or hides the banner for `screen` (not destroying it) and records it.
void Banner(std::string_view screen, bool visible);

// The last steps asked, oldest first, as "<screen>:<step>" ("settings:banner",
// "help:interstitialOnly", "settings:none"); at most 20 are kept.
const std::vector<std::string>& History();
void ClearHistory();

}  // namespace CloseAdvert
