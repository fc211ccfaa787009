// Widget behaviour and drawing.
#include "platform/media/widgets.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/media/audio.h"
#include "platform/media/canvas.h"

namespace platform {

// The corners go top left, top right, bottom right, bottom left. Local y grows upwards, so the top
// edge is r.y + r.h. Each corner passes through the matrix on its own, which keeps rotation and
// skew. The sliced drawing below relies on entries 0 and 2 being opposite corners.
std::array<Vec2, 4> screenCorners(const Affine& m, Rect r) {
    return {canvasToScreen(m.apply({r.x, r.y + r.h})),
            canvasToScreen(m.apply({r.x + r.w, r.y + r.h})),
            canvasToScreen(m.apply({r.x + r.w, r.y})), canvasToScreen(m.apply({r.x, r.y}))};
}

namespace {

// True when the matrix only moves and scales, without mirroring. Nine-slice drawing takes a plain
// rectangle built from two corners, which could not express a turned or skewed one.
bool axisAligned(const Affine& m) {
    return std::fabs(m.b) < 1e-5f && std::fabs(m.c) < 1e-5f && m.a > 0 && m.d > 0;
}

Color withAlpha(Color c, float a) {
    c.a *= a;
    return c;
}

}  // namespace

// ---------------- ImageView ----------------

void ImageView::setNativeSize(float scale) {
    if (sprite) object().setSize(sprite->width() * scale, sprite->height() * scale);
}

// The fields to keep are named one by one, so a field added to ImageView is not covered until it
// is listed here.
std::unique_ptr<BuiltSettings> ImageView::builtSettings() const {
    return std::make_unique<
        FieldSettings<ImageView, &ImageView::sprite, &ImageView::color, &ImageView::raycastTarget,
                      &ImageView::preserveAspect, &ImageView::sliceBorder, &ImageView::sliceScale,
                      &ImageView::fillAmount>>(*this);
}

void ImageView::draw(DrawContext& ctx) {
    Color tint = withAlpha(color, ctx.alpha);
    // A Button on the same object colours its picture by its state. The test for a transparent
    // result comes after this, so either factor can hide the image.
    if (auto* b = object().getComponent<Button>()) tint = tint * b->stateTint();
    if (tint.a <= 0.001f) return;
    Rect r = object().localRect();
    // Only the width shrinks, so the left edge stays put: a 200 wide rectangle at 0.25 becomes 50
    // wide. A negative amount counts as 0 and ends at the next test, which also keeps zero out of
    // the aspect division further down.
    if (fillAmount < 1) r.w *= std::max(0.f, fillAmount);
    if (r.w <= 0 || r.h <= 0) return;
    if (!sprite || !sprite->image) {
        ctx.canvas.fillQuad(screenCorners(ctx.world, r), tint);
        return;
    }
    if (fillsWindow) {
        // The region is changed on a copy, because the sprite is shared with its other holders.
        // This branch returns before slicing, aspect and fill are looked at.
        Sprite part = *sprite;
        part.region = ctx.canvas.groundPart(*sprite);
        ctx.canvas.drawImage(part, screenCorners(ctx.world, r), tint);
        return;
    }
    // A turned, skewed or mirrored object falls through to the stretched drawing below. The border
    // scale is multiplied by the world's horizontal scale, so it grows with the object: 0.5 under
    // a scale of 2 gives 1.
    if (sliceBorder > 0 && axisAligned(ctx.world)) {
        auto c = screenCorners(ctx.world, r);
        Rect dst{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
        ctx.canvas.drawImageSliced(*sprite, dst, sliceBorder, sliceScale * ctx.world.a, tint);
        return;
    }
    // Fits the picture inside the rectangle and centres it. A square sprite in a 200x100 rectangle
    // has sa 1 and ra 2, so w becomes 100 and x moves by 50; in a 100x200 one the height is cut to
    // 100 and y moves by 50.
    if (preserveAspect && sprite->width() > 0 && sprite->height() > 0) {
        float sa = sprite->width() / sprite->height();
        float ra = r.w / r.h;
        if (ra > sa) {
            float w = r.h * sa;
            r.x += (r.w - w) / 2;
            r.w = w;
        } else {
            float h = r.w / sa;
            r.y += (r.h - h) / 2;
            r.h = h;
        }
    }
    if (fillAmount < 1) {
        Sprite part = *sprite;
        // The source is cut by the same fraction as the rectangle, so the picture is uncovered
        // from the left and not squeezed: at 0.25, a 400 pixel wide region gives its first 100
        // pixels.
        Rect src = sprite->sourceRect();
        src.w *= std::max(0.f, fillAmount);
        part.region = src;
        ctx.canvas.drawImage(part, screenCorners(ctx.world, r), tint);
        return;
    }
    ctx.canvas.drawImage(*sprite, screenCorners(ctx.world, r), tint);
}

// ---------------- TextView ----------------

TextView& TextView::say(std::function<std::string()> from) {
    // The text and the record of what the source said start out equal, and sayAgain() takes that
    // equality as the sign that nobody has replaced the text since. A null source leaves both
    // empty.
    source = std::move(from);
    said_ = source ? source() : std::string();
    text = said_;
    return *this;
}

void TextView::sayAgain() {
    if (!source || text != said_) return;
    said_ = source();
    text = said_;
}

// A label's text as built, with what its source said then; said again, the record follows the
// language, so that a screen used again after a change of language comes back in the new one.
class TextSettings final : public BuiltSettings {
public:
    explicit TextSettings(const TextView& t)
        : value_(t.text),
          style_(t.style),
          color_(t.color),
          raycastTarget_(t.raycastTarget),
          shrinkToFit_(t.shrinkToFit),
          verticalAlign_(t.verticalAlign),
          minSize_(t.minSize),
          source_(t.source),
          said_(t.said_) {}
    void restore(Component& c) const override {
        // The cast requires a TextView, the type whose builtSettings() makes this object. Text and
        // record are put back together, since a mismatch between them would stop the label from
        // following the language.
        auto& t = static_cast<TextView&>(c);
        if (t.text != value_) t.text = value_;
        if (t.said_ != said_) t.said_ = said_;
        // A controller may have given the label another source since; the built one is back.
        if (source_ || t.source) t.source = source_;
        t.style = style_;
        t.color = color_;
        t.raycastTarget = raycastTarget_;
        t.shrinkToFit = shrinkToFit_;
        t.verticalAlign = verticalAlign_;
        t.minSize = minSize_;
    }
    void sayAgain() override {
        if (!source_) return;
        // This has to be compared before said_ is overwritten. A built text that differed from its
        // source is kept, while the record still moves on to the new language.
        const bool shown = value_ == said_;
        said_ = source_();
        if (shown) value_ = said_;
    }

private:
    std::string value_;
    TextStyle style_;
    Color color_;
    bool raycastTarget_, shrinkToFit_;
    int verticalAlign_, minSize_;
    std::function<std::string()> source_;
    std::string said_;
};

std::unique_ptr<BuiltSettings> TextView::builtSettings() const {
    return std::make_unique<TextSettings>(*this);
}

namespace {

// The style a label draws in: its colour opaque (alpha goes through the tint so that cached
// pictures are shared) and its wrapping resolved against its rectangle.
TextStyle drawnStyle(const TextView& t, Rect r) {
    TextStyle s = t.style;
    s.color = t.color;
    s.color.a = 1;
    // A negative wrap width stands for the rectangle's own width. Zero is kept and means a single
    // unwrapped line to layout().
    if (s.wrapWidth < 0) s.wrapWidth = r.w;
    return s;
}

}  // namespace

// The style should have wrapping off, as the caller in layout() arranges, or a long word could be
// measured as several lines. Repeated separators give empty pieces, which are skipped, and an
// empty text gives 0. Splitting on bytes cannot cut a character, because UTF-8 never uses the
// space or newline byte inside a longer sequence.
float widestWord(const TextStyle& style, std::string_view utf8) {
    float widest = 0;
    size_t at = 0;
    while (at < utf8.size()) {
        const size_t end = std::min(utf8.find_first_of(" \n", at), utf8.size());
        if (end > at) widest = std::max(widest, measureText(style, utf8.substr(at, end - at)).x);
        at = end + 1;
    }
    return widest;
}

// Works in stages: the text is limited to what could show, the font shrinks if allowed, and what
// still does not fit is shortened. The result is computed afresh on each call, and draw() must use
// the size, text and extent together.
TextView::Layout TextView::layout() const {
    const Rect r = object().localRect();
    TextStyle s = drawnStyle(*this, r);
    Layout out;
    // No more of the text than the label could show is laid out or drawn, however long it is.
    const std::string_view all = showableText(s, text, {r.w, r.h}, keepEnd);
    Vec2 size = measureText(s, all);
    if (shrinkToFit) {
        // Wrapped lines shrink until they are few enough for the rectangle's height too, and
        // until their longest word fits a line: a word is never broken across two.
        auto tooLong = [&] {
            if (s.wrapWidth <= 0) return false;
            TextStyle one = s;
            one.wrapWidth = 0;
            return widestWord(one, all) > s.wrapWidth;
        };
        // Goes down one size at a time and measures again; from 20 with a minSize of 14 that is at
        // most six steps. Height counts only for wrapped text. The word test comes last because it
        // measures each word, and it sees the current size since the lambda captures s by
        // reference.
        while ((size.x > r.w || (s.wrapWidth > 0 && size.y > r.h) || tooLong()) &&
               s.size > minSize) {
            --s.size;
            size = measureText(s, all);
        }
    }
    out.size = s.size;
    // Still too wide (a long name from the network, say): the line ends in an ellipsis rather
    // than running over its neighbours and out of its panel.
    if ((shrinkToFit || keepEnd) && size.x > r.w && s.wrapWidth == 0 &&
        all.find('\n') == std::string_view::npos) {
        // Only a single unwrapped line gets here. The extent is measured again because draw()
        // aligns by it, and the shortened text is narrower than the full one.
        out.shown = fitLine(s, all, r.w, keepEnd);
        out.extent = measureText(s, out.shown);
    } else if (keepEnd && s.wrapWidth > 0 && size.y > r.h) {
        // A box of wrapped lines being typed in shows the lines that end in the caret.
        out.shown = fitTail(s, all, r.h);
        out.extent = measureText(s, out.shown);
    } else {
        out.shown = std::string(all);
        out.extent = size;
    }
    return out;
}

void TextView::draw(DrawContext& ctx) {
    if (text.empty()) return;
    const Rect r = object().localRect();
    {
        // A text that cannot show (a line of a long page scrolled away) is not even rendered:
        // a page's lines would otherwise all be kept in the text cache while it is open.
        const auto c = screenCorners(ctx.world, r);
        // Grows a bounding box from the first corner, so turned labels are covered too. The far
        // edges are taken before x and y move, as width and height are relative to them: from x 10
        // and width 0, a point at 4 gives far edge 10, x 4 and width 6.
        Rect box{c[0].x, c[0].y, 0, 0};
        for (const Vec2& p : c) {
            const float x1 = std::max(box.x + box.w, p.x), y1 = std::max(box.y + box.h, p.y);
            box.x = std::min(box.x, p.x);
            box.y = std::min(box.y, p.y);
            box.w = x1 - box.x;
            box.h = y1 - box.y;
        }
        if (ctx.canvas.hidden(box)) return;
    }
    const Layout l = layout();
    TextStyle s = drawnStyle(*this, r);
    s.size = l.size;
    auto img = renderText(s, l.shown);
    if (!img) return;
    const Vec2 size = l.extent;
    float x = r.x;
    // Placement uses the measured extent, and left alignment is the starting value. With y up, a
    // 20 high text in a 100 high rectangle sits 40 above the bottom edge for middle and 80 for
    // top; an unknown verticalAlign also gives middle.
    if (s.align == kAlignCentre) x = r.x + (r.w - size.x) / 2;
    if (s.align == kAlignRight) x = r.x + r.w - size.x;
    float y = r.y + (r.h - size.y) / 2;              // middle
    if (verticalAlign == 0) y = r.y + r.h - size.y;  // top (y up)
    if (verticalAlign == 2) y = r.y;                 // bottom
    Sprite sp;
    sp.image = img;
    // The colour is already in the rendered picture, so the tint is white and carries only the
    // alpha.
    Color tint{1, 1, 1, color.a * ctx.alpha};
    if (tint.a <= 0.001f) return;
    ctx.canvas.drawImage(sp, screenCorners(ctx.world, {x, y, size.x, size.y}), tint);
}

// ---------------- InputField ----------------

void InputField::setText(const std::string& t) {
    // An unchanged text notifies nobody, which also ends the recursion when a listener sets the
    // same value again. The views are refreshed before the listeners run, and these run from a
    // copy of the list so that one may add or remove listeners.
    if (t == text_) return;
    text_ = t;
    refresh();
    auto listeners = onValueChanged;
    for (auto& fn : listeners) fn(text_);
}

void InputField::activate() {
    if (!interactable || !isActiveAndEnabled()) return;
    if (Engine* e = object().engine()) e->input().setFocus(this);
    focused_ = true;
    refresh();
}

void InputField::deactivate() {
    // When the input system holds this field as its focus, the focus is released there. A field
    // that is merely marked focused, such as one activated without an engine, ends its editing
    // directly.
    if (Engine* e = object().engine(); e && e->input().focus() == this)
        e->input().setFocus(nullptr);
    else if (focused_)
        onFocusLost();
}

void InputField::onTextInput(const std::string& utf8) {
    if (!focused_) return;
    // Characters collect in a copy and are set once, so a long input causes one notification.
    std::string t = text_;
    std::string_view in = utf8;
    while (!in.empty()) {
        const auto [cp, n] = base::decodeUtf8(in);
        if (n == 0) break;  // malformed input: stop at the broken byte
        bool printable = cp >= 0x20 && cp != 0x7f;
        bool ok = accept ? accept(cp) : printable;
        // The filter narrows the printable test but cannot override it, so control characters are
        // dropped even if accepted. Characters over the limit are dropped too: with a limit of 5,
        // "abcd" plus "xy" gives "abcdx".
        if (ok && printable && (characterLimit == 0 || base::utf8Length(t) < characterLimit))
            t.append(in.substr(0, n));
        in.remove_prefix(n);
    }
    setText(t);
}

void InputField::onEditKey(const std::string& key) {
    if (!focused_) return;
    if (key == "backspace" && !text_.empty()) {
        std::string t = text_;
        // Steps back to the first byte of the last character, so a two-byte letter goes as a
        // whole. This is one code point: a separate combining accent is removed before its letter.
        size_t i = t.size() - 1;
        while (i > 0 && !base::isCharacterStart(t[i])) --i;
        t.erase(i);
        setText(t);
    } else if (key == "return" || key == "enter") {
        Ref<InputField> self(this);  // a listener may close the form and the field with it
        // Editing ends first, so the onEndEdit listeners run before the onSubmit ones.
        deactivate();
        if (!self) return;
        auto listeners = onSubmit;
        for (auto& fn : listeners) fn(text_);
    }
}

void InputField::onFocusLost() {
    // The guard and the early reset make onEndEdit fire once per editing, even if a listener calls
    // deactivate() again.
    if (!focused_) return;
    focused_ = false;
    refresh();
    auto listeners = onEndEdit;
    for (auto& fn : listeners) fn(text_);
}

void InputField::onDisable() {
    deactivate();
}

void InputField::refresh() {
    if (textView) textView->text = text_;
    if (placeholder) placeholder->object().setActive(text_.empty() && !focused_);
}

void InputField::lateUpdate() {
    // A caret after the text while focused, blinking on real time.
    if (!textView) return;
    // The bar shows in the first half of each second: at 12.3 but not at 12.7. It is added to the
    // view's text and never to text_, so listeners do not see it. The view is rewritten on each
    // call, so a text set on it from elsewhere does not last.
    bool caret = focused_ && std::fmod(object().engine()->clock().realtime(), 1.0) < 0.5;
    textView->text = caret ? text_ + "|" : text_;
    textView->keepEnd = true;  // what is being typed stays in view
}

// ---------------- ParticleBurst ----------------

std::unique_ptr<BuiltSettings> ParticleBurst::builtSettings() const {
    struct Settings final : BuiltSettings {
        // No field is recorded: restoring empties the flight and leaves count, speeds and colours
        // as they are then.
        void restore(Component& c) const override { static_cast<ParticleBurst&>(c).clear(); }
    };
    return std::make_unique<Settings>();
}

void ParticleBurst::emit() {
    particles_.clear();
    // A negative count would turn into a huge size_t without the clamp; with it, the burst is
    // simply empty.
    particles_.reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        // The direction covers the full circle in radians, and half the speed is added upwards. At
        // speed 200, a particle thrown straight up starts at 300 and one thrown straight down at
        // -100. Spin and starting angle are in degrees.
        float ang = rng().range(0.f, 6.2831853f);
        float sp = rng().range(speedMin, speedMax);
        Color c = colors.empty() ? color : colors[size_t(rng().range(0, int(colors.size())))];
        particles_.push_back({{0, 0},
                              {std::cos(ang) * sp, std::sin(ang) * sp + sp * 0.5f},
                              0,
                              rng().range(-360.f, 360.f),
                              rng().range(0.f, 360.f),
                              c});
    }
}

void ParticleBurst::update() {
    if (particles_.empty()) return;
    float dt = float(object().engine()->clock().deltaTime());
    for (auto& p : particles_) {
        p.age += dt;
        // Speed changes before position, so the move uses the new speed: 300 with gravity -500
        // over 0.02 s becomes 290 and moves 5.8.
        p.vel.y += gravity * dt;
        p.pos = p.pos + p.vel * dt;
        p.angle += p.spin * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [this](const Particle& p) { return p.age >= lifetime; }),
                     particles_.end());
}

void ParticleBurst::draw(DrawContext& ctx) {
    if (particles_.empty()) return;
    for (auto& p : particles_) {
        // Life runs from 1 to 0. The factor 1.5 with the clamp keeps full opacity for the first
        // third of the lifetime, then fades evenly to nothing.
        float life = 1 - p.age / lifetime;
        Color c = withAlpha(p.color, ctx.alpha * std::clamp(life * 1.5f, 0.f, 1.f));
        float a = p.angle * 3.14159265f / 180.f;
        float cs = std::cos(a), sn = std::sin(a);
        // The square is centred on the origin, so the particle turns about its own middle before
        // it is moved to its position and then placed by the object's matrix.
        Affine local{cs, sn, -sn, cs, p.pos.x, p.pos.y};
        Affine m = ctx.world * local;
        Rect r{-size / 2, -size / 2, size, size};
        if (sprite && sprite->image)
            ctx.canvas.drawImage(*sprite, screenCorners(m, r), c);
        else
            ctx.canvas.fillQuad(screenCorners(m, r), c);
    }
}

// ---------------- AudioSource ----------------

namespace {
// One pointer shared by all sources, null until setAudio() is called. It is not owned here, so the
// player must outlive its use or be reset to null.
Audio*& audioSlot() {
    static Audio* a = nullptr;
    return a;
}
}  // namespace

std::unique_ptr<BuiltSettings> AudioSource::builtSettings() const {
    return std::make_unique<FieldSettings<AudioSource, &AudioSource::clip, &AudioSource::volume,
                                          &AudioSource::mute, &AudioSource::loop>>(*this);
}

void AudioSource::setAudio(Audio* a) {
    audioSlot() = a;
}
Audio* AudioSource::audio() {
    return audioSlot();
}

// Without a clip or a player nothing changes, and a sound already running goes on. When muted, the
// earlier sound is still stopped but no new one starts.
void AudioSource::play() {
    if (!clip || !audio()) return;
    stop();
    if (mute) return;
    channel_ = audio()->playClip(*clip, volume);
}

// The channel is not recorded, so one-shots can overlap, and stop() and isPlaying() do not concern
// them.
void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c || !audio() || mute) return;
    audio()->playClip(*c, volume * volumeScale);
}

void AudioSource::stop() {
    if (channel_ >= 0 && audio()) audio()->stopChannel(channel_);
    // A negative number means no channel. Resetting it even without a player lets stop() be called
    // repeatedly, as play() and onDestroy() do.
    channel_ = -1;
}

bool AudioSource::isPlaying() const {
    return channel_ >= 0 && audio() && audio()->isPlaying(channel_);
}

// ---------------- builders ----------------

ImageView& addImage(Object& parent, const std::string& name, std::shared_ptr<Sprite> sprite,
                    Vec2 pos, Vec2 size, Color tint) {
    Object& o = parent.createChild(name);
    o.setLocalPosition(pos.x, pos.y);
    o.setSize(size);
    return o.addComponent<ImageView>(std::move(sprite), tint);
}

TextView& addText(Object& parent, const std::string& name, const std::string& text, TextStyle style,
                  Vec2 pos, Vec2 size) {
    Object& o = parent.createChild(name);
    o.setLocalPosition(pos.x, pos.y);
    o.setSize(size);
    return o.addComponent<TextView>(text, style);
}

TextView& addText(Object& parent, const std::string& name, Msg text, TextStyle style, Vec2 pos,
                  Vec2 size) {
    // The empty string selects the other overload, and say() then fills in the text at once. The
    // message is captured by value because the label keeps the function after this call returns.
    return addText(parent, name, std::string(), style, pos, size).say([text] {
        return std::string(tr(text));
    });
}

Button& addButton(Object& parent, const std::string& name, const std::string& command,
                  std::shared_ptr<Sprite> background, Vec2 pos, Vec2 size, const std::string& label,
                  TextStyle labelStyle, float sliceBorder) {
    Object& o = parent.createChild(name);
    o.setLocalPosition(pos.x, pos.y);
    o.setSize(size);
    // The picture and the Button share one object, which is how ImageView::draw() finds the
    // button's state tint.
    auto& img = o.addComponent<ImageView>(std::move(background));
    img.sliceBorder = sliceBorder;
    auto& b = o.addComponent<Button>(command);
    if (!label.empty()) {
        // Left alignment is turned into centre, so a left-aligned caption cannot be asked for
        // here; right alignment is kept.
        if (labelStyle.align == kAlignLeft) labelStyle.align = kAlignCentre;
        // A caption never runs past its button, in whatever language it is said.
        addText(o, "Label", label, labelStyle, {0, 0}, size).shrinkToFit = true;
    }
    return b;
}

Button& addButton(Object& parent, const std::string& name, const std::string& command,
                  std::shared_ptr<Sprite> background, Vec2 pos, Vec2 size, Msg label,
                  TextStyle labelStyle, float sliceBorder) {
    // The empty caption makes the other overload add no label, so the one added below, which
    // follows the language, is the only one. The alignment rule is repeated because that overload
    // worked on its own copy of the style.
    Button& b = addButton(parent, name, command, std::move(background), pos, size, std::string(),
                          labelStyle, sliceBorder);
    if (labelStyle.align == kAlignLeft) labelStyle.align = kAlignCentre;
    addText(b.object(), "Label", label, labelStyle, {0, 0}, size).shrinkToFit = true;
    return b;
}

}  // namespace platform
