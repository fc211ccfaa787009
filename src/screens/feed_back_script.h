// FeedBackScript: the feedback form opened from the settings screen. The user writes an e-mail
// address, a subject and a message; send hands them to GS's backend client (which shows the
// confirmation dialog once the request completes) and closes the form at once. Built in code
// (BuildFeedBackForm); relies on GS and the platform's input fields and tweens.
#pragma once

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"

class FeedBackScript : public platform::Component {
public:
    static FeedBackScript* Inst;
    FeedBackScript();
    ~FeedBackScript() override;

    platform::FadeGroup* BlurBG = nullptr;
    platform::Object* popup = nullptr;
    platform::InputField* subject = nullptr;
    platform::InputField* message = nullptr;
    platform::InputField* email = nullptr;

    void onSendMessage();
    void onClosePopup();
    void close();
    void ValueUpdateAlphaBG(float val) {
        if (BlurBG) BlurBG->alpha = val;
    }
    bool closing() const { return closing_; }
    // The form's part of the driver's `state` ("backend"."feedback" while it is open).
    platform::Json stateJson() const;

    void start() override;
    std::string_view typeName() const override { return "FeedBackScript"; }

private:
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<FeedBackScript> inst_{this};
};

// The feedback template (GS::FeedBackPrefeb): the form as the last child of `parent`.
platform::Object& BuildFeedBackForm(platform::Object& parent);
