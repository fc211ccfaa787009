// ObjectTemplates: how the pop-ups are made. The app's wiring sets each template once its
// builder exists; a lower layer (a screen, the backend client's more-games page) only asks for
// one, so it never names the pop-up's class. An unset template is empty: callers check.
#pragma once

#include <functional>

#include "platform/core/object.h"

// An object template: builds a pop-up under the given parent and returns its root.
using ObjectTemplate = std::function<platform::Object&(platform::Object& parent)>;

class ObjectTemplates {
public:
    const ObjectTemplate& profilePrefeb() const { return profile_; }    // the profile screen
    const ObjectTemplate& settingPrefeb() const { return setting_; }    // the settings screen
    const ObjectTemplate& rateUsPrefeb() const { return rateUs_; }      // the rate-us prompt
    const ObjectTemplate& rulePrefeb() const { return rule_; }          // the web-page screen
    const ObjectTemplate& FeedBackPrefeb() const { return feedBack_; }  // the feedback form
    const ObjectTemplate& FreeChips() const { return freeChips_; }      // the free-keys screen
    const ObjectTemplate& moregameUI() const { return moreGames_; }     // the more-games screen

    void setProfilePrefeb(ObjectTemplate t) { profile_ = std::move(t); }
    void setSettingPrefeb(ObjectTemplate t) { setting_ = std::move(t); }
    void setRateUsPrefeb(ObjectTemplate t) { rateUs_ = std::move(t); }
    void setRulePrefeb(ObjectTemplate t) { rule_ = std::move(t); }
    void setFeedBackPrefeb(ObjectTemplate t) { feedBack_ = std::move(t); }
    void setFreeChips(ObjectTemplate t) { freeChips_ = std::move(t); }
    void setMoregameUI(ObjectTemplate t) { moreGames_ = std::move(t); }

private:
    ObjectTemplate profile_, setting_, rateUs_, rule_, feedBack_, freeChips_, moreGames_;
};
