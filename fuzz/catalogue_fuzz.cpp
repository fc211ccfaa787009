// Fuzz target: the more-games catalogue reply, through the JSON entry point and the catalogue
// reader (tuning percentages, entries, package names).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/json.h"
#include "quiet_log.h"
#include "state/catalogue_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto reply = ReadCatalogueReply(platform::parseJson(body), &why);
    if (reply) {
        for (int32_t p : {reply->dxProb, reply->winningProb, reply->compulsoryProb})
            if (p < 0 || p > 100) __builtin_trap();  // percentages are always stored within 0..100
        for (const MoreGames& g : reply->games)
            if (g.AppIconUrl.find('\\') != std::string::npos) __builtin_trap();
    }
    return 0;
}
