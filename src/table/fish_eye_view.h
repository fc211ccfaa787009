// fishEyeView: a decoration that alternates its image's pictures: 0.8 s after it is first shown,
// and every 0.8 s after that, `_img` shows the next of `_sprite` elements 0, 1, 0, 1, …
// (starting with element 0). The beat counts game time from the first showing and runs on
// while the object is hidden, as a repeating call would. It affects nothing in the game.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/media/sprite.h"
#include "platform/media/widgets.h"

class fishEyeView : public platform::Component {
public:
    static constexpr double kBeatSeconds = 0.8;

    std::vector<std::shared_ptr<platform::Sprite>> _sprite;
    platform::ImageView* _img = nullptr;

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "fishEyeView"; }

private:
    double shownAt_ = 0;  // game time of the first showing
    long beats_ = 0;      // beats already shown
};
