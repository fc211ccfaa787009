// BuiltState: how a subtree stood when it was built — every object's name, transform, activity
// and place among its siblings, every component's enabled flag and the widgets' own settings
// (pictures, colours, texts, button and fade settings, sound settings) — so that a screen used
// again can be put back as built (Engine's screen reset); particle bursts are put back with no
// particle in flight. The widgets record their own settings (Component::builtSettings);
// controllers put their own fields back themselves. Activity and enabled flags are put back
// without running any hook: whoever restores wakes the components afterwards. Relies on
// platform/core/object.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class BuiltState {
public:
    // Records `top` and its subtree as they stand now (replacing an earlier record).
    void take(Object& top);
    void clear();
    bool empty() const { return objects_.empty(); }
    // Whether `o` is one of the recorded objects (and still alive).
    bool recorded(const Object& o) const;
    // Puts every recorded object that is still alive and still under the top back as recorded:
    // under its recorded parent, in its recorded place among its recorded siblings (objects
    // gained since are to be gone first: they would stand between them). An object that has left
    // the subtree (a survivor of a screen change, one taken into a pool) is left alone. Allocates
    // nothing unless a text grew.
    void restore() const;
    // The recorded texts that come from a source of their own said again, in the language spoken
    // now: a screen used again after a change of language comes back in the new one.
    void sayAgain();

private:
    struct ObjectState {
        Ref<Object> object;
        Ref<Object> parent;  // none for the top
        std::string name;
        Vec3 position, euler, scale;
        Vec2 size, pivot, anchor;
        bool active = true;
        int index = 0;          // among the recorded siblings; -1 for the top
        int parentRecord = -1;  // the parent's entry in objects_; -1 for the top
    };
    struct ComponentState {
        Ref<Component> component;
        bool enabled = true;
        uint32_t record = 0;                      // the owner's entry in objects_
        std::unique_ptr<BuiltSettings> settings;  // a widget's own, else none
    };
    // Whether a component of the object recorded at `record` is still under the top (after
    // restore's moves).
    bool ours(uint32_t record, const Component* c) const { return c && under_[record] == 1; }
    Ref<Object> top_;
    std::vector<ObjectState> objects_;  // pre-order
    // Each recorded object carries this record's stamp (Object::builtStamp_) while it lives
    // untouched; a retired object loses it, as a handle to it reads dead.
    uint32_t stamp_ = 0;
    // restore's scratch: whether each record's object is still under the top.
    mutable std::vector<char> under_;
    std::vector<ComponentState> components_;
};

}  // namespace platform
