// Interface placeholder: the review prompt is being written on its own branch.
#include "services/in_app_review_manager.h"

#include "platform/log.h"

InAppReviewManager* InAppReviewManager::Inst = nullptr;

InAppReviewManager::InAppReviewManager() { Inst = this; }
InAppReviewManager::~InAppReviewManager() {
    if (Inst == this) Inst = nullptr;
}
void InAppReviewManager::RATE_GAME() { platform::logInfo("review: prompt (pending)"); }
void InAppReviewManager::DirectlyOpen() {}
