// Interface placeholder: the analytics sinks are being written on their own branch.
#include "services/analytics_manager.h"

#include "platform/log.h"

AnalyticsManager* AnalyticsManager::Inst = nullptr;

AnalyticsManager::AnalyticsManager() { Inst = this; }
AnalyticsManager::~AnalyticsManager() {
    if (Inst == this) Inst = nullptr;
}
void AnalyticsManager::CustomeEvents(const std::string& ename, const platform::Json&) {
    platform::logInfo("analytics: {} (pending)", ename);
}
