// Resource loading from the asset folders.
#include "platform/media/resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace platform {

// Turns relative names into shared sprites through two maps. sprite() looks up the name exactly as
// asked; on a miss, load() completes it to a file key and looks there, so "UI/panel" and
// "UI/panel.png" end in one Sprite. Keys that failed to load are remembered as well, and folder()
// fetches through sprite(), sharing the same entries. text() keeps nothing and reads its file on
// every call.
Resources& resources() {
    static Resources r;
    return r;
}

std::shared_ptr<Sprite> Resources::sprite(const std::string& relPath) {
    // Screens ask for the same names every time they are built: answer those from one lookup.
    if (auto it = byName_.find(relPath); it != byName_.end()) return it->second;
    auto sp = load(relPath);
    // Null is not stored here; a repeated failure is answered by missing_ in load().
    if (sp) byName_[relPath] = sp;
    return sp;
}

std::shared_ptr<Sprite> Resources::load(const std::string& relPath) {
    std::string key = relPath;
    // The length test must come first: below 4 the subtraction wraps around and substr would
    // throw.
    if (key.size() < 4 || (key.substr(key.size() - 4) != ".png" && key.substr(key.size() - 4) != ".jpg"))
        key += ".png";
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (missing_.count(key)) return nullptr;
    std::string err;
    auto img = Image::load((root_ / key).string(), &err);
    if (!img) {
        logWarn("resources: cannot load {}: {}", key, err);
        missing_[key] = true;
        return nullptr;
    }
    // stem() drops folder and extension: "UI/panel.png" gives "panel".
    auto sp = Sprite::make(img, std::filesystem::path(key).stem().string());
    cache_[key] = sp;
    return sp;
}

std::vector<std::shared_ptr<Sprite>> Resources::folder(const std::string& relFolder) {
    std::vector<std::shared_ptr<Sprite>> out;
    std::error_code ec;
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(root_ / relFolder, ec)) {
        if (!entry.is_regular_file()) continue;
        auto ext = entry.path().extension().string();
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") names.push_back(entry.path().filename().string());
    }
    if (ec) {
        logWarn("resources: cannot read folder {}: {}", relFolder, ec.message());
        return out;
    }
    // Directory iteration has no specified order; this one compares bytes, so "10.png" precedes
    // "2.png".
    std::sort(names.begin(), names.end());
    for (auto& n : names)
        if (auto sp = sprite(relFolder + "/" + n)) out.push_back(sp);
    return out;
}

std::optional<std::string> Resources::text(const std::filesystem::path& path) const {
    std::ifstream in(path.is_absolute() ? path : root_ / path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace platform
