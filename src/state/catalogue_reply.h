// Reading the more-games catalogue reply (the remote tuning values and the entries) into plain
// values, without touching the store or the screen: GS::MoreGameDataSplit applies the result.
// Relies on platform/json.h and checkINTParseAndGetValue (state/utilities.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "state/gs.h"

struct CatalogueReply {
    int32_t dxProb = 60;  // percentages, each kept within 0..100
    int32_t winningProb = 50;
    int32_t compulsoryProb = 80;
    int32_t FRONTEND_LOG = 0;
    std::vector<MoreGames> games;
    std::vector<std::string> notes;  // what was corrected or skipped, one line each
};

// Nothing when the reply must be ignored (absent, null, not an object, or its "error" is not the
// JSON value false); *why then says which.
std::optional<CatalogueReply> ReadCatalogueReply(const std::optional<platform::Json>& data,
                                                 std::string* why);
