// The robot roster text: a JSON array of {"id": int, "un": string, "chip": int or "digits"}
// turned into PlayerInfo records. Relies on platform/json.h and records.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "state/records.h"

// Appends one PlayerInfo per valid element, in array order, to out. Returns false and sets
// *error (when given) on malformed text or a non-array (nothing appended), on any element that
// is not an object, whose "id" is not a 32-bit integer number, whose "un" is not a string or
// whose "chip" is neither an integer number nor a string of decimal digits (that element is
// skipped, the others still load, and each is named by index and reason), or when fewer than
// three robots loaded. A robot's other fields keep their defaults. Never throws.
bool ParseRoster(const std::string& text, std::vector<std::shared_ptr<PlayerInfo>>& out,
                 std::string* error);
