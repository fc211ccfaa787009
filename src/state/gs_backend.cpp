// Interface placeholder: the backend client is being written on its own branch.
#include "platform/log.h"
#include "state/gs.h"

using namespace platform;

Sequence GS::submitTrackingQuery(std::vector<std::string> BodyParams) {
    for (auto& c : BodyParams) logInfo("backend: counter {} (pending)", c);
    co_return;
}
void GS::GetMoreGamesFromServer() {}
void GS::MoreGameClick(const MoreGames& moreGames) { logInfo("backend: tap {} (pending)", moreGames.keyword); }
void GS::onFeedbackFormSubmission(Json) {}
std::string GS::getGameRuleUrl() const { return {}; }
void GS::OpenMoreGames(Object&) {}
