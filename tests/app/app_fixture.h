// Shared by the in-process app tests: a headless app on a fresh data folder of its own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"

namespace mirel::testing {

// A data folder under the temporary directory, removed when the holder goes.
struct ScratchDir {
    explicit ScratchDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// What the app is handed when only its rolls are the test's.
inline AppDeps drawingFrom(Draws& draws) {
    AppDeps deps;
    deps.draws = &draws;
    return deps;
}

// The app as `mirel --headless` would start it, initialised (nothing has run a frame yet), with
// the test's fakes in `deps` (which must outlive it).
inline std::unique_ptr<App> makeHeadlessApp(const std::filesystem::path& dataDir,
                                            std::optional<uint64_t> seed = {}, int table = 0,
                                            AppDeps deps = {}) {
    AppOptions o;
    o.headless = true;
    o.script = "-";
    o.dataDir = dataDir;
    o.seed = seed;
    o.table = table;
    auto app = std::make_unique<App>(o, std::move(deps));
    if (!app->init()) return nullptr;
    return app;
}

}  // namespace mirel::testing
