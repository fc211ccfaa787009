// Interface placeholder: being written on its own branch.
#include "services/ip_manager.h"

std::string IPManager::GetIP(ADDRESSFAM) { return {}; }
