// User-interface components that draw or sound: image, text, input field, particle burst, audio
// source (the button, fade group, mask and scroll view, which draw nothing, are in
// core/controls.h). Graphics draw in their object's rectangle through the canvas; the tree walk
// in render.cpp calls draw() in sibling order, so later siblings are drawn on top and win hit
// tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/controls.h"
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

// What a graphic needs to draw itself (core/controls.h): the canvas, its object's world matrix
// (canvas units) and the product of the fade groups above it.
struct DrawContext {
    Canvas& canvas;
    Affine world;
    float alpha;
};

// The four screen corners (TL, TR, BR, BL) of a local rectangle under a world matrix.
std::array<Vec2, 4> screenCorners(const Affine& world, Rect local);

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
    std::unique_ptr<BuiltSettings> builtSettings() const override;
    // Sets the object's size to the sprite's at the given scale (assets are drawn at 2x).
    void setNativeSize(float scale = 0.5f);
};

class TextView final : public Label {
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
    void sayAgain() override;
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
    std::unique_ptr<BuiltSettings> builtSettings() const override;

private:
    friend class TextSettings;
    std::string said_;  // what the source said last
};

class InputField final : public TextEntry {
public:
    InputField() { roles_ |= kRolePointer; }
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
    bool focused() const override { return focused_; }
    void activate() override;  // takes the keyboard focus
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
    // Put back with no particle in flight.
    std::unique_ptr<BuiltSettings> builtSettings() const override;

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
    std::unique_ptr<BuiltSettings> builtSettings() const override;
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
