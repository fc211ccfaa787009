// EarnFreeChips: the free-keys pop-up on the lobby. A rewarded video pays a few keys, sharing the
// app pays more when the share sheet reports the content as shared (the lobby's
// nativeShareCallBack pays that); closing without a video rolls for an advert. The video's
// reward and the closing roll draw from the Draws it is made with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/popup_frame.h"
#include "platform/media/widgets.h"
#include "screens/draws.h"
#include "services/ads_manager.h"

class EarnFreeChips : public platform::Component {
public:
    static EarnFreeChips* Inst;
    explicit EarnFreeChips(Draws& draws) : draws_(draws) {}
    ~EarnFreeChips() override;

    platform::Object* closeBtn = nullptr;
    platform::Object* popup = nullptr;
    platform::FadeGroup* freeCoinsUI = nullptr;
    bool isadWatched = false;
    std::vector<int32_t> _values{2, 6, 3, 1, 2, 5, 7, 8, 3, 1, 9, 4, 2};  // the video reward table

    void OnFreeChipsBtnClick(const std::string& str);
    void rewardVideoCompleteCallback();
    // The reward receiver as the advert service stores it: bound to this overlay through a weak
    // handle, so a video that ends after the overlay has gone pays nothing.
    OnRewardedVideoCOMPLETE rewardReceiver();
    void onCloseScreen();
    void CloseFreeChips();
    void ValueUpdateAlpha(float val) {
        if (freeCoinsUI) freeCoinsUI->alpha = val;
    }
    void onAnimCompleted();

    bool closing() const { return closing_; }
    // The pop-up's part of the driver's `state` ("freeKeys").
    platform::Json stateJson() const;

    void awake() override { inst_.claim(); }
    void start() override;
    std::string_view typeName() const override { return "EarnFreeChips"; }

private:
    platform::PopupMotion motion();
    Draws& draws_;
    bool closing_ = false;  // the closing animation has begun
    bool closed_ = false;   // CloseFreeChips has run; the overlay only waits for its destruction
    // The last member (platform/inst_guard.h).
    platform::InstGuard<EarnFreeChips> inst_{this, platform::InstClaim::Later};
};

// The free-keys template: the overlay as the last child of `parent` (the lobby's object).
platform::Object& BuildEarnFreeChips(platform::Object& parent, Draws& draws);
