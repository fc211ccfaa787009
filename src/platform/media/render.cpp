// Tree walk for drawing; world matrices are composed on the way down, never recomputed. Draws the
// focus ring too, which the keyboard focus (core/focus.h) places and only the canvas can draw.
#include "platform/media/render.h"

#include "platform/core/engine.h"
#include "platform/core/focus.h"
#include "platform/media/canvas.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

const Color kRingGold = Color::rgba8(0xe8, 0xb6, 0x4c);
const Color kRingEdge = Color{0.08f, 0.08f, 0.08f, 0.75f};

void frameAround(Canvas& canvas, Rect r, float pad, float width, Color c) {
    const Rect o{r.x - pad, r.y - pad, r.w + 2 * pad, r.h + 2 * pad};
    canvas.fillRect({o.x, o.y, o.w, width}, c);
    canvas.fillRect({o.x, o.y + o.h - width, o.w, width}, c);
    canvas.fillRect({o.x, o.y + width, width, o.h - 2 * width}, c);
    canvas.fillRect({o.x + o.w - width, o.y + width, width, o.h - 2 * width}, c);
}

Color faded(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

// The ring of an item of a FocusRow, inside the item's edges.
void drawFocusRingInside(Canvas& canvas, Rect r, float alpha) {
    frameAround(canvas, r, 0, 5, faded(kRingEdge, alpha));
    frameAround(canvas, r, -1, 3, faded(kRingGold, alpha));
}

// The full-canvas ring (FocusRingView) around the focused control, unless the control's ring is
// drawn with it.
void drawFocusRing(const Object& ring, Canvas& canvas, float alpha) {
    Engine* e = ring.engine();
    if (!e) return;
    Object* target = e->input().focusManager().focused();
    if (!target || ringDrawnWithItem(*target)) return;
    const Rect r = target->screenRect();
    frameAround(canvas, r, 9, 2,
                faded(kRingEdge, alpha));  // a dark edge keeps the gold readable on gold buttons
    frameAround(canvas, r, 7, 4, faded(kRingGold, alpha));
    frameAround(canvas, r, 3, 1, faded(kRingEdge, alpha));
}

// The alpha the object's fade groups leave of its parent's, and whether it clips its children.
float ownAlpha(const Object& o, float parentAlpha, bool& clip) {
    float alpha = parentAlpha;
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (c->hasRole(kRoleFadeGroup)) alpha *= static_cast<FadeGroup*>(c.get())->alpha;
        if (c->hasRole(kRoleMask)) clip = true;
    }
    return alpha;
}

// What the window's bars beside or above the canvas show: the last full-canvas picture that goes
// on past the canvas (a screen's felt), under the plain full-canvas fills drawn after it (a
// pop-up's dimmed backdrop, an advert's ground), so that a dimmed canvas does not sit between
// bright bars. `flat` is the same in one colour, over the background, for a frame without such
// a picture; `over` the fills since the picture, as one colour laid over it.
struct Beyond {
    const ImageView* ground = nullptr;
    Color groundTint;
    Color flat;
    float overR = 0, overG = 0, overB = 0, overA = 0;  // premultiplied
};

void coverWalk(const Object& o, float parentAlpha, Beyond& b) {
    if (!o.activeSelf() || o.destroyed()) return;
    bool clip = false;
    const float alpha = ownAlpha(o, parentAlpha, clip);
    if (alpha <= 0.001f) return;
    for (auto& comp : o.components()) {
        if (!comp->enabled() || !comp->hasRole(kRoleGraphic)) continue;
        const auto* img = dynamic_cast<const ImageView*>(comp.get());
        if (!img || img->fillAmount < 1 || (img->sprite && !img->fillsWindow)) continue;
        const Rect r = o.screenRect();
        if (r.x > 0.5f || r.y > 0.5f || r.x + r.w < kCanvasWidth - 0.5f ||
            r.y + r.h < kCanvasHeight - 0.5f)
            continue;
        const float a = img->color.a * alpha;
        if (img->sprite) {
            b.ground = img;
            b.groundTint = {img->color.r, img->color.g, img->color.b, a};
            b.overR = b.overG = b.overB = b.overA = 0;
            continue;
        }
        Color& c = b.flat;
        c = {c.r + (img->color.r - c.r) * a, c.g + (img->color.g - c.g) * a,
             c.b + (img->color.b - c.b) * a, 1};
        b.overR = img->color.r * a + b.overR * (1 - a);
        b.overG = img->color.g * a + b.overG * (1 - a);
        b.overB = img->color.b * a + b.overB * (1 - a);
        b.overA = a + b.overA * (1 - a);
    }
    for (size_t i = 0; i < o.childCount(); ++i) coverWalk(*o.child(i), alpha, b);
}

void drawObject(Object& o, Canvas& canvas, const Affine& parentWorld, float parentAlpha,
                RenderStats& st, const Object* ringWith) {
    if (!o.activeSelf() || o.destroyed()) return;
    ++st.objectsVisited;
    Affine world = parentWorld * o.localMatrix();
    bool clip = false;
    const float alpha = ownAlpha(o, parentAlpha, clip);
    if (alpha <= 0.001f) return;
    for (auto& c : o.components()) {
        if (!c->enabled() || !c->hasRole(kRoleGraphic)) continue;
        if (c->typeId() == componentTypeId<FocusRingView>()) {
            drawFocusRing(o, canvas, alpha);
        } else {
            DrawContext ctx{canvas, world, alpha};
            static_cast<Graphic*>(c.get())->draw(ctx);
        }
        ++st.graphicsDrawn;
    }
    if (clip) canvas.pushClip(o.screenRect());
    for (size_t i = 0; i < o.childCount(); ++i)
        drawObject(*o.child(i), canvas, world, alpha, st, ringWith);
    if (clip) canvas.popClip();
    if (&o == ringWith) drawFocusRingInside(canvas, o.screenRect(), alpha);
}

}  // namespace

RenderStats renderEngine(Engine& engine, Canvas& canvas, Color background) {
    RenderStats st;
    canvas.beginFrame();
    Beyond beyond;
    beyond.flat = background;
    for (int layer = 0; layer < 3; ++layer) coverWalk(engine.root(Layer(layer)), 1.f, beyond);
    canvas.clear(beyond.flat);
    if (beyond.ground) {
        const float a = beyond.overA;
        const Color over = a > 0.001f
                               ? Color{beyond.overR / a, beyond.overG / a, beyond.overB / a, a}
                               : Color{0, 0, 0, 0};
        canvas.fillBeyondCanvas(*beyond.ground->sprite, beyond.groundTint, over);
    }
    const Object* focused = engine.input().focusManager().focused();
    const Object* ringWith = focused && ringDrawnWithItem(*focused) ? focused : nullptr;
    for (int layer = 0; layer < 3; ++layer) {
        Object& root = engine.root(Layer(layer));
        for (size_t i = 0; i < root.childCount(); ++i)
            drawObject(*root.child(i), canvas, root.localMatrix(), 1.f, st, ringWith);
    }
    return st;
}

}  // namespace platform
