// Draws the engine's tree onto a canvas: layers in order, each object after its parent and
// before its later siblings, fade groups multiplying alpha, masks clipping their children.
#pragma once

#include "platform/core/math.h"

namespace platform {

class Canvas;
class Engine;

struct RenderStats {
    int objectsVisited = 0;
    int graphicsDrawn = 0;
};

RenderStats renderEngine(Engine& engine, Canvas& canvas, Color background = Color::black());

}  // namespace platform
