// Reading the services configuration leniently: a bad member is logged and left at its default.
#include "services/services_config.h"

#include "platform/event_sink.h"
#include "platform/log.h"

namespace {

void readText(const platform::Json& j, const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (j[key].is_string())
        out = j[key].get<std::string>();
    else
        platform::logWarn("services: \"{}\" is not a text; using \"{}\"", key, out);
}

void readSink(const platform::Json& j, const char* key, std::string& out) {
    std::string v = out;
    readText(j, key, v);
    if (platform::isPlainFileName(v))
        out = v;
    else
        platform::logWarn("services: \"{}\" must be a plain file name; using \"{}\"", key, out);
}

}  // namespace

ServicesConfig ServicesConfig::fromJson(const platform::Json& j, const std::string& backend) {
    ServicesConfig c;
    if (j.is_object()) {
        readText(j, "pushAppId", c.pushAppId);
        readText(j, "leaderBoardID", c.leaderBoardID);
        if (j.contains("isDebugLogEnabled") && j["isDebugLogEnabled"].is_boolean())
            c.isDebugLogEnabled = j["isDebugLogEnabled"].get<bool>();
        readText(j, "gamesServiceBase", c.gamesServiceBase);
        readText(j, "updateCheckBase", c.updateCheckBase);
        readSink(j, "analyticsSink", c.analyticsSink);
        readSink(j, "socialSink", c.socialSink);
    }
    if (!backend.empty()) {
        c.gamesServiceBase = backend;
        c.updateCheckBase = backend;
    }
    return c;
}
