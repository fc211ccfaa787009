// HouseRulesUI: the house rules pop-up, opened from the settings. A switch for each house rule
// (passing on, everyone adds, the defender's hand as the limit), each with a line saying what it
// does, and the deck's size (24, 36 or 52 cards); the choice is the global state's and is saved
// with the other settings. A game keeps the rules it was dealt with, so on the table the pop-up
// says the change comes with the next game. Relies on the global state and the shared pop-up frame.
#pragma once

#include <functional>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/popup_frame.h"
#include "platform/media/widgets.h"

class HouseRulesUI : public platform::Component {
public:
    static HouseRulesUI* Inst;
    explicit HouseRulesUI(std::function<bool()> tableOpen);
    ~HouseRulesUI() override;

    platform::Object* Popup = nullptr;
    platform::FadeGroup* fade = nullptr;
    platform::Object* closeBtn = nullptr;
    // The "on" markers of the switches.
    platform::Object* PassingOnOnOff = nullptr;
    platform::Object* EveryoneAddsOnOff = nullptr;
    platform::Object* HandLimitOnOff = nullptr;
    // The deck size's choices, the lit one the chosen size: 24, 36, 52 cards.
    platform::Object* Deck24 = nullptr;
    platform::Object* Deck36 = nullptr;
    platform::Object* Deck52 = nullptr;

    // "passingon", "everyoneadds", "handlimit" flip a switch; "deck24", "deck36", "deck52"
    // choose the deck; "close" closes.
    void OnHouseRulesBtnClick(const std::string& str);
    void onCloseScreen();
    // The pop-up's part of the driver's `state` ("houseRulesScreen").
    platform::Json stateJson() const;

    void start() override;
    std::string_view typeName() const override { return "HouseRulesUI"; }

private:
    platform::PopupMotion motion() const;
    void showMarkers();
    std::function<bool()> tableOpen_;
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<HouseRulesUI> inst_{this};
};

// Builds the pop-up under `parent`; `tableOpen` says whether a game is on (may be empty).
HouseRulesUI& MakeHouseRulesUI(platform::Object& parent, std::function<bool()> tableOpen);
