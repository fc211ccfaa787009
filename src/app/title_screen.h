// The first screen: the game's name on the felt and one button. It exercises the whole path
// (window, input, driver, screenshot) until the game's own screens take over.
#pragma once

namespace platform {
class Object;
}

namespace mirel {

void buildTitleScreen(platform::Object& root);

}  // namespace mirel
