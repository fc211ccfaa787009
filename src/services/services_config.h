// Configuration of the outside-service controllers, read from config/services.json (supplied
// with the build) and handed to each controller at creation. `--backend URL` replaces the base
// of the games service and of the update check.
#pragma once

#include <string>

#include "platform/core/json.h"
#include "platform/desktop/platform_info.h"

struct ServicesConfig {
    std::string pushAppId;
    std::string leaderBoardID;
    bool isDebugLogEnabled = false;
    std::string gamesServiceBase = platform::kDefaultServerBase;
    std::string updateCheckBase = platform::kDefaultServerBase;
    std::string analyticsSink = "analytics.jsonl";  // file names in the persistent data folder
    std::string socialSink = "social_events.jsonl";

    // Members of the wrong type, and sink names that are not plain file names, keep their
    // defaults (logged). A non-empty backend replaces both server bases.
    static ServicesConfig fromJson(const platform::Json& j, const std::string& backend = {});
};
