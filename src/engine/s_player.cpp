// Seat view: name, chips, role, glow, the "out" mark and a robot's fan.
#include "engine/s_player.h"

#include <algorithm>
#include <cmath>

#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "platform/core/i18n.h"
#include "platform/core/tween.h"
#include "platform/media/resources.h"

using namespace platform;

// Shows one seat from what it is told: Init fills in the name, count and picture, UpdateStatus the
// role, ShowOut the finishing mark, and ResetUserCards spreads the card views. Those views are
// looked up among the children of tmpCardParent when needed, so the fan follows the objects there
// and not player_cards. Widgets are tested for null before use, so a seat may be built without
// some of them.
SPlayer::SPlayer(DistributUI& round) : round_(&round) {}

void SPlayer::awake() {
    _status = UserStatus::NONE;
    player_cards.clear();
    if (StatusText) StatusText->text.clear();
}

// A destroyed child can still be listed under the parent; counting it would leave a hole in the
// fan.
const std::vector<CardCell*>& SPlayer::playerCardList() const {
    cardViews_.clear();
    if (!tmpCardParent) return cardViews_;
    for (auto& ch : tmpCardParent->children())
        if (!ch->destroyed())
            if (auto* c = ch->getComponent<CardCell>()) cardViews_.push_back(c);
    return cardViews_;
}

int SPlayer::seatIndex() const {
    const DistributUI* d = round_.get();
    if (!d) return -1;
    auto& ps = d->_players;
    auto it = std::find(ps.begin(), ps.end(), this);
    return it == ps.end() ? -1 : int(it - ps.begin());
}

void SPlayer::Init(const TablePlayerUIInfo& info) {
    if (!info.detail) return;
    RoundHost* host = round_ ? round_->host() : nullptr;
    if (player_name)
        player_name->text = host ? host->FilterTxt(info.detail->username) : info.detail->username;
    // Written the language's way, and again when it changes.
    if (player_chip)
        player_chip->say([chip = info.detail->chip, round = round_] {
            // The label may be written again after the round has gone, so the weak reference is
            // tested and plain digits stand in.
            RoundHost* h = round ? round->host() : nullptr;
            return h ? h->FormatNumber(chip) : std::to_string(chip);
        });
    if (player_profile) {
        player_profile->sprite = info.pp;
        player_profile->color = info.pp ? Color::white() : Color::rgba8(0x3a, 0x5a, 0x48);
    }
}

void SPlayer::UpdateStatus(UserStatus status) {
    _status = status;
    if (StatusText)
        StatusText->say([status] {
            return std::string(status == UserStatus::ATTACK    ? tr("ATTACK")
                               : status == UserStatus::DEFENCE ? tr("DEFENCE")
                                                               : "");
        });
    if (roleIcon) {
        roleIcon->object().setActive(status != UserStatus::NONE);
        if (!roleSprites_[0]) {
            roleSprites_[0] = resources().sprite("UI/role_attack");
            roleSprites_[1] = resources().sprite("UI/role_defence");
        }
        // NONE also selects the attack picture, which does not show because the tag was switched
        // off above.
        roleIcon->sprite = roleSprites_[status == UserStatus::DEFENCE ? 1 : 0];
    }
}

void SPlayer::ResetUserCards() {
    const auto& views = playerCardList();
    const int n = int(views.size());
    const int d = n - 6;
    // Fewer cards spread wider: 2 cards lie 41 apart, 6 lie 25, 9 lie 16 and 12 lie 13.
    float gap = n <= 6 ? 25.f + 4.f * float(6 - n) : n <= 9 ? 25.f - 3.f * float(d) : 25.f - 2.f * float(d);
    const bool inOrder = tmpCardParent && viewsLastInOrder(*tmpCardParent, views);
    for (int i = 0; i < n; ++i) {
        Object& o = views[size_t(i)]->object();
        if (!inOrder) o.setAsLastSibling();
        // Centres the fan on the parent: 3 cards with a gap of 37 go to -37, 0 and 37.
        float off = (float(i) - float(n - 1) / 2.f) * gap;
        Vec3 to = isPortrait ? Vec3{0, off, 0} : Vec3{off, 0, 0};
        tweenMoveLocal(o, to, 0.15);
    }
    if (!tmpCardParent) return;
    float length = n > 0 ? std::fabs(float(n - 1) * gap) + 70.f : 70.f;
    tmpCardParent->setSize(isPortrait ? Vec2{100, length} : Vec2{length, 95});
}

void SPlayer::ShowOut(int place) {
    if (place == outPlace_) return;
    outPlace_ = place;
    static const Msg kPlaces[] = {NC_("place", "1st"), NC_("place", "2nd"), NC_("place", "3rd"),
                                  NC_("place", "4th")};
    // Places past 4 read as 4th. Clearing leaves the old words in place, since the marker is
    // hidden.
    if (outText && place > 0)
        outText->say([m = kPlaces[std::clamp(place, 1, 4) - 1]] {
            return fill(tr("OUT · {place}"), {{"place", tr(m)}});
        });
    if (outMarker) outMarker->setActive(place > 0);
    if (player_profile) player_profile->color.a = place > 0 ? 0.45f : 1.f;
}
