// PauseUnderPopups: holds its object's timeline (timeline.h) still while a pop-up is drawn over
// it. A pop-up is a modal blocker (focus.h: a full-canvas raycast target such as a dimmed
// backdrop) drawn after the object, while it fades in and out too. The object's sequences, calls
// by name and tweens then wait, and go on where they stood once the last pop-up has gone. The
// object gets a timeline of its own when the component wakes. Pop-ups are looked for at the top
// of each layer only (Object::atLayerTop), as the focus manager does, so a frame costs a walk of
// a few objects. Relies on the engine and focus.h.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/life.h"
#include "platform/core/object.h"

namespace platform {

class PauseUnderPopups final : public Component {
public:
    // Blockers at or under these do not pause (an overlay that belongs to the object's own
    // flow, such as a result shown when the game is over).
    std::vector<Ref<Object>> except;

    bool holding() const { return holding_; }
    // The pop-up that holds the object now, or null.
    Object* holder() const { return holder_.get(); }
    // Whether a pop-up is over the object now, one raised since this frame's update included:
    // for input that must not act behind a pop-up before the hold has begun.
    bool covered() const { return holding_ || popupAbove() != nullptr; }

    void awake() override;
    // Before the frame's calls and tweens, so that a pop-up opened by this frame's input holds
    // them from this frame on, and one gone by the last frame's end lets them go in this one.
    void update() override;
    void onDisable() override;
    std::string_view typeName() const override { return "PauseUnderPopups"; }

private:
    Object* popupAbove() const;
    void hold(bool on);
    bool holding_ = false;
    Ref<Object> holder_;
};

}  // namespace platform
