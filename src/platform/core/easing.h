// Easing curves as pure functions of normalised time t in [0, 1] (value 0 at t=0, 1 at t=1;
// back, elastic and bounce curves leave [0, 1] in between). Used by tweens.
#pragma once

#include <string_view>

namespace platform {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic, InOutElastic,
};

float evaluateEase(Ease ease, float t);
std::string_view easeName(Ease ease);

}  // namespace platform
