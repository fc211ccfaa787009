// Interface placeholder: the update check is being written on its own branch.
#include "services/in_app_update_manager.h"

#include "platform/log.h"

InAppUpdateManager* InAppUpdateManager::Inst = nullptr;

InAppUpdateManager::InAppUpdateManager() { Inst = this; }
InAppUpdateManager::~InAppUpdateManager() {
    if (Inst == this) Inst = nullptr;
}
void InAppUpdateManager::CheckForAppUpdate() { platform::logInfo("update: check (pending)"); }
