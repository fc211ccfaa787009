// The robot roster read from config/robots.json: a JSON array of {"id", "un", "chip"} where
// "chip" is a number or a string of decimal digits. The generator draws one avatar per entry.
// Relies on nlohmann::json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

struct Robot {
    int id = 0;
    std::string name;
    std::int64_t chip = 0;
};

// Parses roster text; on a malformed roster logs `source` and the reason and returns empty.
// Ids must be positive and unique, since they name the avatar files.
std::optional<std::vector<Robot>> parseRoster(const std::string& text, const std::string& source);
std::optional<std::vector<Robot>> loadRoster(const std::filesystem::path& file);

}  // namespace assetgen
