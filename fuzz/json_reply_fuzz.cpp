// Fuzz target: a reply body of the maker's server or the games service. The body goes through
// the app's one JSON entry point and then through every reader of such replies: the counter
// lookup's count and location, the games service's sign-in, score and top list, the update check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/json.h"
#include "platform/desktop/games_service.h"
#include "quiet_log.h"
#include "services/in_app_update_manager.h"
#include "state/utilities.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (auto j = parseJson(body)) {
        // What the counter lookup reads; printing recurses once per level, like copying.
        (void)checkINTParseAndGetValue(*j, "count", 0);
        if (j->is_object() && j->contains("location") && (*j)["location"].is_string())
            (void)(*j)["location"].get<std::string>();
        (void)j->dump();
        Json copy = *j;
        (void)(copy == *j);
    }
    for (long status : {200L, 400L, 404L}) {
        HttpResponse r;
        r.transportOk = true;
        r.status = status;
        r.body = body;
        std::string error;
        (void)GamesService::parseSignIn(r, &error);
        (void)GamesService::parseScore(r, &error);
        (void)GamesService::parseTop(r, &error);
        (void)ServerUpdateService::ReadReply(r, "1.0.0");
    }
    return 0;
}
