// Interface placeholder: the games-service client is being written on its own branch.
#include "services/leaderboard_manager.h"

#include "platform/log.h"
#include "state/gs.h"

LeaderboardManager* LeaderboardManager::Inst = nullptr;

LeaderboardManager::LeaderboardManager() { Inst = this; }
LeaderboardManager::~LeaderboardManager() {
    if (Inst == this) Inst = nullptr;
}
bool LeaderboardManager::socialAuthenitcated() const { return false; }
void LeaderboardManager::AuthenticateGamesService() { platform::logInfo("leaderboard: sign-in (pending)"); }
void LeaderboardManager::AuthenticateANDShowLeaderboard() {}
void LeaderboardManager::AuthenticateANDReport(double) {}

void GS::AuthenticateLeaderboardUser() {
    if (internetAvail() && LeaderboardManager::Inst) LeaderboardManager::Inst->AuthenticateGamesService();
}
