// Reading the services configuration leniently: a bad member is logged and left at its default.
#include "services/services_config.h"

#include "platform/core/config_reader.h"
#include "platform/desktop/event_sink.h"

namespace {

// Builds the services configuration from parsed JSON on top of the struct's defaults. The reader
// fills each member it accepts, and sink names must also pass as plain file names before they
// replace the default.
void readSink(platform::ConfigReader& r, const char* key, std::string& out) {
    std::string v = out;
    if (!r.text(key, v)) return;
    if (platform::isPlainFileName(v))
        out = v;
    else
        r.refuse(key, "a plain file name", "\"" + out + "\"");
}

}  // namespace

ServicesConfig ServicesConfig::fromJson(const platform::Json& j, const std::string& backend) {
    ServicesConfig c;
    platform::ConfigReader r(j, "services.json");
    r.text("pushAppId", c.pushAppId);
    r.text("leaderBoardID", c.leaderBoardID);
    r.boolean("isDebugLogEnabled", c.isDebugLogEnabled);
    r.text("gamesServiceBase", c.gamesServiceBase);
    r.text("updateCheckBase", c.updateCheckBase);
    readSink(r, "analyticsSink", c.analyticsSink);
    readSink(r, "socialSink", c.socialSink);
    // Applied after the file's members have been read, so a given backend wins over both bases in
    // the file; an empty one changes nothing.
    if (!backend.empty()) {
        c.gamesServiceBase = backend;
        c.updateCheckBase = backend;
    }
    return c;
}
