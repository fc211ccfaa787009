// A component that writes down every life-cycle hook it hears, for the engine's tests (hook
// order at creation, destruction, screen changes and reuse). Relies on platform/object.h.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace platform {

using Log = std::vector<std::string>;

// Writes "<tag>:<hook>" for every hook it receives.
class Recorder : public Component {
public:
    Recorder(Log& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void awake() override { put("awake"); }
    void onEnable() override { put("onEnable"); }
    void start() override { put("start"); }
    void update() override {
        put("update");
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { put("lateUpdate"); }
    void onDisable() override { put("onDisable"); }
    void onDestroy() override { put("onDestroy"); }
    std::function<void()> onUpdate;

private:
    void put(const char* hook) { log_.push_back(tag_ + ":" + hook); }
    Log& log_;
    std::string tag_;
};

inline Log take(Log& log) {
    return std::exchange(log, {});
}

// The log without the per-frame hooks (update, lateUpdate).
inline Log takeLifeCycle(Log& log) {
    Log out;
    for (std::string& entry : take(log))
        if (!entry.ends_with(":update") && !entry.ends_with(":lateUpdate"))
            out.push_back(std::move(entry));
    return out;
}

}  // namespace platform
