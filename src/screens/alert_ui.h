// AlertUI: the in-game alert box. A title, a message and buttons chosen from a fixed row of slots;
// each slot's button sends a command key that the alert carries out itself (close, leave the
// game, free keys, leaderboard sign-in or its refusal). Several alerts may be open at once.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/popup_frame.h"
#include "platform/media/widgets.h"

class AlertUI : public platform::Component {
public:
    platform::FadeGroup* alertUI = nullptr;
    platform::Object* Popup = nullptr;
    platform::TextView* Title = nullptr;
    platform::TextView* Msg = nullptr;
    std::vector<platform::Object*> ButtonObjs;  // slots 0..6, all hidden in the template

    void Init(const std::string& _title, const std::string& _msg);
    void OnAlertBtnClick(const std::string& str);
    void onCloseScreen();
    void CloseScreen();
    void LoadDashboard();
    void ValueUpdateAlpha(float val) {
        if (alertUI) alertUI->alpha = val;
    }
    void onAnimCompleted() {}
    // The alert's entry in the driver's `state` ("alerts"): title, message and shown slots.
    platform::Json stateJson() const;

    void start() override;
    std::string_view typeName() const override { return "AlertUI"; }

private:
    platform::PopupMotion motion();
    platform::Sequence Open();
    void arrangeButtons();
    bool closing_ = false;
};

// The alert template: an alert object (all slots hidden) as the last child of `parent`.
AlertUI& MakeAlert(platform::Object& parent);
// Raises an alert on a screen: the template under the screen's own object, texts, shown slots.
AlertUI& RaiseAlert(platform::Object& screen, const std::string& title, const std::string& msg,
                    std::initializer_list<int> slots);
