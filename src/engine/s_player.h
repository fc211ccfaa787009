// SPlayer: one seat at the table. Holds the hand as data (player_cards, which every rule reads),
// shows the player's name, chips, role and turn glow, fans a robot's face-down card views, and
// marks a player who has gone out with the place they finished in.
#pragma once

#include <vector>

#include "engine/card.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "state/records.h"

class CardCell;

class SPlayer final : public platform::Component {
public:
    platform::TextView* player_name = nullptr;
    platform::TextView* player_chip = nullptr;
    platform::TextView* StatusText = nullptr;
    platform::ImageView* player_profile = nullptr;
    platform::ImageView* DealerTag = nullptr;
    platform::Object* glowImage = nullptr;
    platform::Object* tmpCardParent = nullptr;
    platform::ImageView* roleIcon = nullptr;  // attack / defence tag beside the name
    platform::Object* outMarker = nullptr;  // "OUT · 2nd" over the picture of a player who is out
    platform::TextView* outText = nullptr;
    bool isPortrait = false;
    std::vector<CARD*> player_cards;
    UserStatus _status = UserStatus::NONE;

    // The card views under tmpCardParent, in child order (rebuilt on every call).
    std::vector<CardCell*> playerCardList() const;
    // Index in DistributUI._players, -1 when not seated.
    int seatIndex() const;

    void Init(const TablePlayerUIInfo& tablePlayerUIInfo);
    void UpdateStatus(UserStatus status);
    void ResetUserCards();
    // Marks the seat as out in `place` (1 = first out), or clears the mark (0); the picture
    // dims while it is shown.
    void ShowOut(int place);
    int outPlace() const { return outPlace_; }

    void awake() override;
    std::string_view typeName() const override { return "SPlayer"; }

private:
    int outPlace_ = 0;
};
