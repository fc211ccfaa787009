// Resources: the built asset folders (Cards/, Avatar/, UI/, ...) beside the program, loaded as
// sprites named after their files, folder contents in name order; and text resources.
// Pictures are decoded once and shared.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/media/image.h"

namespace platform {

class Resources {
public:
    void setRoot(std::filesystem::path root) { root_ = std::move(root); }
    const std::filesystem::path& root() const { return root_; }

    // "UI/panel" or "UI/panel.png"; null (logged once per name) when missing or undecodable.
    std::shared_ptr<Sprite> sprite(const std::string& relPath);
    // Every picture of a folder, in name order, each named after its file without extension.
    std::vector<std::shared_ptr<Sprite>> folder(const std::string& relFolder);
    // A text resource (configuration text shipped with the build).
    std::optional<std::string> text(const std::filesystem::path& path) const;
    std::filesystem::path file(const std::string& relPath) const { return root_ / relPath; }
    size_t loadedCount() const { return cache_.size(); }

private:
    std::shared_ptr<Sprite> load(const std::string& relPath);
    std::filesystem::path root_;
    std::unordered_map<std::string, std::shared_ptr<Sprite>> byName_;
    std::unordered_map<std::string, std::shared_ptr<Sprite>> cache_;
    std::unordered_map<std::string, bool> missing_;
};

Resources& resources();  // the app's shared instance

}  // namespace platform
