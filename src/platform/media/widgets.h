// User-interface components: image, text, button, input field, fade group, scroll bar and
// scroll view, particle burst, audio source. Graphics draw in their object's rectangle through
// the canvas; the tree walk in render.cpp calls draw() in sibling order, so later siblings are
// drawn on top and win hit tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/i18n.h"
#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/media/image.h"
#include "platform/media/text.h"

namespace platform {

class Audio;
class AudioClip;
class Canvas;

// What a graphic needs to draw itself: the canvas, its object's world matrix (canvas units) and
// the product of the fade groups above it.
struct DrawContext {
    Canvas& canvas;
    Affine world;
    float alpha;
};

// The four screen corners (TL, TR, BR, BL) of a local rectangle under a world matrix.
std::array<Vec2, 4> screenCorners(const Affine& world, Rect local);

class Graphic : public Component {
public:
    Graphic() { roles_ |= kRoleGraphic; }
    Color color = Color::white();
    bool raycastTarget = true;
    virtual void draw(DrawContext& ctx) = 0;
    std::string_view typeName() const override { return "Graphic"; }
};

class ImageView final : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;  // none: a plain rectangle in `color`
    bool preserveAspect = false;
    // Nine-slice border in source pixels (0 = stretched whole) and how many canvas units one
    // source pixel of the border takes (0.5 for pictures drawn at twice their size).
    float sliceBorder = 0;
    float sliceScale = 0.5f;
    // Horizontal fill from the left, 0..1 (timers and progress bars).
    float fillAmount = 1;
    // A full-canvas picture that goes on past the canvas (a screen's felt): a window whose shape
    // is not the canvas's shows it across the whole window, and the canvas the part of it that
    // lies under the canvas (Canvas::fillBeyondCanvas).
    bool fillsWindow = false;

    ImageView() = default;
    explicit ImageView(std::shared_ptr<Sprite> s, Color c = Color::white()) : sprite(std::move(s)) {
        color = c;
    }
    void draw(DrawContext& ctx) override;
    std::string_view typeName() const override { return "Image"; }
    // Sets the object's size to the sprite's at the given scale (assets are drawn at 2x).
    void setNativeSize(float scale = 0.5f);
};

class TextView final : public Graphic {
public:
    std::string text;
    TextStyle style;
    // Vertical placement inside the rectangle: 0 top, 1 middle, 2 bottom.
    int verticalAlign = 1;
    // Shrinks the font (down to minSize) until the text fits the rectangle's width (and wrapped
    // lines its height); a line that still does not fit ends in an ellipsis.
    bool shrinkToFit = false;
    // A line too wide for the rectangle, or wrapped lines too many for it, show their end after
    // an ellipsis (the text of a field being typed in, whose caret must stay in view).
    bool keepEnd = false;
    int minSize = 14;
    // Where a text of the program's own comes from: set (with say()), the label is said again
    // from it whenever the player's language changes, unless its text was replaced since.
    std::function<std::string()> source;

    TextView() { raycastTarget = false; }
    TextView(std::string t, TextStyle s) : text(std::move(t)), style(s) {
        raycastTarget = false;
        color = s.color;
    }
    // Sets the text from `from`, now and at each change of language.
    TextView& say(std::function<std::string()> from);
    // Said again from its source, when it has one and still shows what the source said.
    void sayAgain();
    // How the label draws its text: the font size (after any shrinking), the text as shown (the
    // whole text, or a part with an ellipsis), and the size it takes.
    struct Layout {
        int size = 0;
        std::string shown;
        Vec2 extent;
    };
    Layout layout() const;
    void draw(DrawContext& ctx) override;
    std::string_view typeName() const override { return "Text"; }

private:
    friend class BuiltState;
    std::string said_;  // what the source said last
};

// Alpha applied to every graphic below it; a group that does not block raycasts, or whose
// alpha is 0, takes no pointer input anywhere below it.
class FadeGroup final : public Component {
public:
    FadeGroup() { roles_ |= kRoleFadeGroup; }
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    std::string_view typeName() const override { return "FadeGroup"; }
};

// Clips the drawing of the object's children to its rectangle (and hit tests to it).
class Mask final : public Component {
public:
    Mask() { roles_ |= kRoleMask; }
    std::string_view typeName() const override { return "Mask"; }
};

class Button final : public Component, public PointerHandler {
public:
    bool interactable = true;
    std::string command;  // the command word that handlers and the script driver use
    std::vector<std::function<void()>> onClick;
    // Keyboard (platform/focus.h): what Enter and Escape do to it when nothing is focused, a key
    // that presses it while it can be reached ("t"), and whether Tab stops on it.
    KeyRole keyRole = KeyRole::Auto;
    std::string shortcut;
    bool focusable = true;
    bool focusFirst = false;  // where Tab starts on its layer when nothing is focused yet
    Color normalTint = Color::white();
    Color pressedTint = {0.82f, 0.82f, 0.82f, 1};
    float disabledAlpha = 0.4f;
    // Under the pointer an interactable button darkens halfway to its pressed look; one that
    // keeps its look when pressed (a card, which shows its state by its own tints) keeps it.

    Button() { roles_ |= kRolePointer; }
    explicit Button(std::string cmd) : command(std::move(cmd)) { roles_ |= kRolePointer; }
    unsigned handledEvents() const override {
        return kPointerDown | kPointerUp | kPointerClick | kPointerEnter | kPointerExit;
    }
    void onPointerEnter(const PointerEvent&) override { hovered_ = true; }
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerExit(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;
    // Same as an accepted click: the engine's buttonClicks(), then the listeners.
    void press();
    bool pressed() const { return pressed_; }
    bool hovered() const { return hovered_; }  // the pointer is over it
    // Whether the button and every fade group above it let it act.
    bool isInteractable() const;
    // Pressed and disabled looks, multiplied into the button's own image when drawn.
    Color stateTint() const;
    std::string_view typeName() const override { return "Button"; }

    void onDisable() override { pressed_ = hovered_ = false; }

private:
    bool pressed_ = false;
    bool hovered_ = false;
};

class InputField final : public Component, public PointerHandler, public TextReceiver {
public:
    InputField() { roles_ |= kRolePointer; }
    bool interactable = true;
    size_t characterLimit = 0;             // 0 = none (counted in characters, not bytes)
    TextView* textView = nullptr;          // shows the value
    TextView* placeholder = nullptr;       // shown while empty
    std::function<bool(char32_t)> accept;  // character filter; null accepts all printable
    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;
    // Enter pressed while typing, after the editing ended: a form's answer (sign in, save).
    std::vector<std::function<void(const std::string&)>> onSubmit;

    const std::string& text() const { return text_; }
    void setText(const std::string& t);  // notifies onValueChanged when it changes
    bool focused() const { return focused_; }
    void activate();  // takes the keyboard focus
    void deactivate();

    unsigned handledEvents() const override { return kPointerClick; }
    void onPointerClick(const PointerEvent&) override { activate(); }
    void onTextInput(const std::string& utf8) override;
    void onEditKey(const std::string& key) override;
    void onFocusLost() override;
    void lateUpdate() override;
    void onDisable() override;
    std::string_view typeName() const override { return "InputField"; }

private:
    void refresh();
    std::string text_;
    bool focused_ = false;
};

// A vertical or horizontal bar whose handle (a child object) shows and sets a value in 0..1.
class ScrollBar final : public Component, public PointerHandler {
public:
    ScrollBar() { roles_ |= kRolePointer; }
    bool vertical = true;
    float value = 0;          // 0 = top (vertical) or left
    float handleSize = 0.2f;  // fraction of the track
    Object* handle = nullptr;
    std::vector<std::function<void(float)>> onValueChanged;

    void setValue(float v);
    unsigned handledEvents() const override { return kPointerDown | kAllDrag; }
    void onPointerDown(const PointerEvent& e) override { setFromPointer(e.position); }
    void onDrag(const PointerEvent& e) override { setFromPointer(e.position); }
    void lateUpdate() override;  // lays out the handle
    std::string_view typeName() const override { return "ScrollBar"; }

private:
    void setFromPointer(Vec2 screen);
};

// Scrolls a content child vertically inside the object's rectangle: wheel, drag, scroll bar.
class ScrollView final : public Component, public PointerHandler {
public:
    ScrollView() { roles_ |= kRolePointer; }
    Object* content = nullptr;  // top-anchored child whose height is the scrollable length
    ScrollBar* bar = nullptr;
    float wheelStep = 60;

    float scrollRange() const;  // content height beyond the viewport
    float offset() const { return offset_; }
    void setOffset(float y);
    unsigned handledEvents() const override { return kAllDrag | kScroll; }
    // The content follows the pointer: dragging up (screen y falling) shows what lies below.
    void onDrag(const PointerEvent& e) override { setOffset(offset_ - e.delta.y); }
    void onScroll(const PointerEvent& e) override {
        setOffset(offset_ - e.scrollDelta * wheelStep);
    }
    void lateUpdate() override;
    std::string_view typeName() const override { return "ScrollView"; }

private:
    float offset_ = 0;
    bool syncing_ = false;
};

// A one-shot burst of particles drawn with one sprite; they fly out, fall and fade.
class ParticleBurst final : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    int count = 40;
    float speedMin = 150, speedMax = 450;  // canvas units per second
    float lifetime = 1.4f;
    float gravity = -500;  // canvas units per second squared (y up)
    float size = 16;
    std::vector<Color> colors;  // picked per particle; empty = `color`

    ParticleBurst() { raycastTarget = false; }
    void emit();                          // starts a new burst at the object's origin
    void clear() { particles_.clear(); }  // no particle in flight, as when it was made
    bool alive() const { return !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    void update() override;
    void draw(DrawContext& ctx) override;
    std::string_view typeName() const override { return "ParticleBurst"; }

private:
    struct Particle {
        Vec2 pos, vel;
        float age, spin, angle;
        Color color;
    };
    std::vector<Particle> particles_;
};

// Plays clips through the app's audio player (set once by the app with setAudio).
class AudioSource final : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool mute = false;
    bool loop = false;

    static void setAudio(Audio* audio);
    static Audio* audio();

    void play();
    void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
    void stop();
    bool isPlaying() const;
    std::string_view typeName() const override { return "AudioSource"; }
    void onDestroy() override { stop(); }

private:
    int channel_ = -1;
};

// The width of the widest word (between spaces and line breaks) of utf8, on one line.
float widestWord(const TextStyle& style, std::string_view utf8);

// Builders used by screen templates: an object with one widget, already sized.
ImageView& addImage(Object& parent, const std::string& name, std::shared_ptr<Sprite> sprite,
                    Vec2 pos, Vec2 size, Color tint = Color::white());
TextView& addText(Object& parent, const std::string& name, const std::string& text, TextStyle style,
                  Vec2 pos, Vec2 size);
// A label of the program's own text, said in the player's language (and again when it changes).
TextView& addText(Object& parent, const std::string& name, Msg text, TextStyle style, Vec2 pos,
                  Vec2 size);
// A button with a picture background (nine-sliced by `sliceBorder`) and a centred label.
Button& addButton(Object& parent, const std::string& name, const std::string& command,
                  std::shared_ptr<Sprite> background, Vec2 pos, Vec2 size,
                  const std::string& label = {}, TextStyle labelStyle = {}, float sliceBorder = 0);
Button& addButton(Object& parent, const std::string& name, const std::string& command,
                  std::shared_ptr<Sprite> background, Vec2 pos, Vec2 size, Msg label,
                  TextStyle labelStyle = {}, float sliceBorder = 0);

}  // namespace platform
