// RateUs: the rate-us prompt — five stars, a submit button that sends the user to the store
// listing and remembers that ("rate" = 1, "rateDate" = now as "YYYY-MM-DD HH:MM:SS"), and a close
// button. The timers of the lobby forget both keys after a week, and the lobby may ask again.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/popup_frame.h"
#include "platform/media/sprite.h"
#include "platform/media/widgets.h"

class RateUs : public platform::Component {
public:
    static RateUs* Inst;
    RateUs();
    ~RateUs() override;

    std::array<platform::ImageView*, 5> star{};
    std::array<std::shared_ptr<platform::Sprite>, 2> Stars;  // [0] filled, [1] empty
    platform::Object* closeBtn = nullptr;
    platform::Object* popup = nullptr;
    platform::FadeGroup* rateUI = nullptr;

    void OnStarClick(int _star);
    void OnrateUsClick(const std::string& str);
    void onCloseScreen();
    void CloseScreen();
    void ValueUpdateAlpha(float val) {
        if (rateUI) rateUI->alpha = val;
    }
    void onAnimCompleted();

    // Stars shown filled (0 when none was tapped), for the driver's state.
    int chosenStars() const { return chosen_; }
    platform::Json stateJson() const { return {{"stars", chosen_}}; }

    void start() override;
    std::string_view typeName() const override { return "RateUs"; }

    // When the lobby asks: the user has finished at least `kGamesBeforeAsking` games, has never
    // been sent to rate (no "rate" key), has not been asked in this run, and the lobby's arrival
    // (DashboardUI::arrival) brought nothing else ("none"). Raises the prompt on `lobbyRoot` and
    // returns true when it did.
    static constexpr int kGamesBeforeAsking = 3;
    static bool MaybeAskFromLobby(platform::Object& lobbyRoot, const std::string& arrival);

private:
    platform::PopupMotion motion();
    int chosen_ = 0;
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<RateUs> inst_{this};
};

// The rate-us template: the prompt as the last child of `parent`.
RateUs& MakeRateUs(platform::Object& parent);
