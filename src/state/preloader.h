// Preloader: a screen's loading overlay (a dimmed backdrop with a turning spinner) that covers
// the waits between screens. It hides itself 15 s after it was last shown.
#pragma once

#include "platform/core/inst_guard.h"
#include "platform/core/object.h"

class Preloader : public platform::Component {
public:
    static Preloader* Inst;
    ~Preloader() override;

    platform::Object* child = nullptr;  // the overlay's own object
    platform::Object* spinner = nullptr;

    void PreloaderOnOff(bool isOn);
    void DisablePreloader() { PreloaderOnOff(false); }
    bool isShown() const { return child && child->activeSelf(); }

    void awake() override;
    void update() override;
    std::string_view typeName() const override { return "Preloader"; }

private:
    // The last member (platform/inst_guard.h).
    platform::InstGuard<Preloader> inst_{this, platform::InstClaim::Later};
};

// Adds the overlay (hidden) as the last child of a screen root.
Preloader& AddPreloader(platform::Object& root);
