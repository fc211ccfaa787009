// The screen's 2D collisions, as small as the decorations need: box colliders (an object's
// rectangle on the canvas, axis-aligned) and bodies that fly under a velocity and gravity. A
// moving body tests the box it swept this step against the enabled resting colliders of its
// engine (those without a body), so a jump of many frames (the headless fast mode) still meets
// what lies in between; each new contact calls onCollisionEnter2D on both objects. Two bodies
// pass through each other (a shower of sparks costs one test a spark), and resting colliders
// never meet. Relies on object.h (transforms, components) and the engine's clock.
#pragma once

#include <vector>

#include "platform/core/life.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class Collider2D;

// Implemented by components that want to hear of contacts of their object's collider.
class CollisionHandler {
public:
    virtual ~CollisionHandler() = default;
    virtual void onCollisionEnter2D(Collider2D& other) = 0;
};

// A box the size of its object's rectangle, placed where the object is drawn.
class Collider2D final : public Component {
public:
    ~Collider2D() override;
    Rect box() const;  // screen pixels (y down), the rectangle's axis-aligned bounds
    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "Collider2D"; }

    // The enabled colliders of an engine, in the order they were enabled.
    static std::vector<Collider2D*> enabledIn(const Engine* engine);

private:
    friend class Body2D;
    bool moving_ = false;  // a Body2D moves its object
};

// Moves its object each frame: position by velocity, velocity by gravity, both exact for the
// step's length (so a long step lands where as many short ones would). Needs a Collider2D on
// the same object to meet anything.
class Body2D final : public Component {
public:
    Vec2 velocity{};    // canvas units per second, y up
    float gravity = 0;  // canvas units per second squared, y up (negative falls)

    void onEnable() override;
    void update() override;
    void onDisable() override;
    std::string_view typeName() const override { return "Body2D"; }

private:
    std::vector<Ref<Collider2D>> touching_;  // contacts already reported
};

}  // namespace platform
