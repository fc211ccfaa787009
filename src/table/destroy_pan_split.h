// DestroyPanSplit: a decoration that destroys any object that collides with its object in the
// screen's 2D collisions (platform/physics2d.h) — the catcher under the result screen's falling
// sparks, so that none lives on once it has left the screen. Its own object needs a Collider2D.
#pragma once

#include "platform/core/object.h"
#include "platform/core/physics2d.h"

class DestroyPanSplit : public platform::Component, public platform::CollisionHandler {
public:
    void onCollisionEnter2D(platform::Collider2D& other) override;
    std::string_view typeName() const override { return "DestroyPanSplit"; }
};
