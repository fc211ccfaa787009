// SPlayer: one seat at the table. Holds the hand as data (player_cards, which every rule reads),
// shows the player's name, chips, role and turn glow, fans a robot's face-down card views, and
// marks a player who has gone out with the place they finished in. Names and key counts are
// written by the round engine's host (FilterTxt, FormatNumber); the seat is made for one round
// engine, which it asks.
#pragma once

#include <vector>

#include "engine/card.h"
#include "engine/player_info.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"

class CardCell;
class DistributUI;

class SPlayer final : public platform::Component {
public:
    // A seat of `round` (held weakly: a seat outliving the engine at shut-down asks nothing).
    explicit SPlayer(DistributUI& round);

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

    // The card views under tmpCardParent, in child order, listed anew on every call into storage
    // the seat keeps (valid until the next call).
    const std::vector<CardCell*>& playerCardList() const;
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
    platform::Ref<DistributUI> round_;
    int outPlace_ = 0;
    mutable std::vector<CardCell*> cardViews_;  // playerCardList's answer
    // The role tag's pictures, attack and defence, looked up on the first change of role.
    std::shared_ptr<platform::Sprite> roleSprites_[2];
};
