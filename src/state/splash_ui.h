// SplashUI: the first screen of the app. The logo on the felt for three seconds while the global
// state starts, then the lobby.
#pragma once

#include "platform/core/inst_guard.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/widgets.h"

class SplashUI : public platform::Component {
public:
    static SplashUI* Inst;
    ~SplashUI() override;

    platform::FadeGroup* logoObj = nullptr;

    void ScreenAlpha(float val) {
        if (logoObj) logoObj->alpha = val;
    }
    platform::Sequence Run();

    void awake() override { inst_.claim(); }
    void start() override;
    std::string_view typeName() const override { return "SplashUI"; }

private:
    // The last member (platform/inst_guard.h).
    platform::InstGuard<SplashUI> inst_{this, platform::InstClaim::Later};
};

void BuildSplashScreen(platform::Object& root);
