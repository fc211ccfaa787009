// Tree walk for drawing; world matrices are composed on the way down, never recomputed.
#include "platform/render.h"

#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/widgets.h"

namespace platform {
namespace {

// Draws a subtree in painter's order, so children cover their parent's graphics; an inactive or
// destroyed object drops out with everything below it.
void drawObject(Object& o, Canvas& canvas, const Affine& parentWorld, float parentAlpha, RenderStats& st) {
    if (!o.activeSelf() || o.destroyed()) return;
    ++st.objectsVisited;
    Affine world = parentWorld * o.localMatrix();
    float alpha = parentAlpha;
    bool clip = false;
    // Alpha and clip are settled over all components before any graphic is drawn, so a fade group
    // listed after a graphic still fades it: parent 0.5 times group 0.5 gives 0.25.
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (c->hasRole(kRoleFadeGroup)) alpha *= static_cast<FadeGroup*>(c.get())->alpha;
        if (c->hasRole(kRoleMask)) clip = true;
    }
    if (alpha <= 0.001f) return;
    for (auto& c : o.components()) {
        if (!c->enabled() || !c->hasRole(kRoleGraphic)) continue;
        DrawContext ctx{canvas, world, alpha};
        static_cast<Graphic*>(c.get())->draw(ctx);
        ++st.graphicsDrawn;
    }
    // Pushed after the object's own graphics, so a mask clips only its children; the early returns
    // come before this, keeping push and pop paired.
    if (clip) canvas.pushClip(o.screenRect());
    for (size_t i = 0; i < o.childCount(); ++i) drawObject(*o.child(i), canvas, world, alpha, st);
    if (clip) canvas.popClip();
}

}  // namespace

RenderStats renderEngine(Engine& engine, Canvas& canvas, Color background) {
    RenderStats st;
    canvas.beginFrame();
    canvas.clear(background);
    for (int layer = 0; layer < 3; ++layer) {
        Object& root = engine.root(Layer(layer));
        for (size_t i = 0; i < root.childCount(); ++i) drawObject(*root.child(i), canvas, root.localMatrix(), 1.f, st);
    }
    return st;
}

}  // namespace platform
