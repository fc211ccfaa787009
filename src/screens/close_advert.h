// The advert step shared by the pop-ups that roll for an advert when they close (settings, help):
// r uniform in 0..99; dxProb halved >= r shows the interstitial-only advert, else dxProb >= r the
// interstitial. What each close asked of the adverts is kept for the driver's state.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace CloseAdvert {

// Runs the roll for `screen` and returns what it chose: "interstitialOnly", "interstitial", "none".
std::string Roll(std::string_view screen);
// Shows or hides the banner for `screen` (not destroying it) and records it.
void Banner(std::string_view screen, bool visible);

// Where the whole numbers 0..99 come from: the shared generator, or a test's.
extern std::function<int()> drawPercent;
// The last steps asked, oldest first, as "<screen>:<step>" ("settings:banner",
// "help:interstitialOnly", "settings:none"); at most 20 are kept.
const std::vector<std::string>& History();
void ClearHistory();

}  // namespace CloseAdvert
