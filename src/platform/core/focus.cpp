// Keyboard focus: the reachable controls, moving over them, their default keys, the ring, and
// the close buttons of covered pop-ups.
#include "platform/core/focus.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform {

namespace {

// Controls whose centres lie this close along the way count as one row for the arrows.
constexpr float kRowTolerance = 40;

// Words of the platform's own overlays (dialogs, adverts, the consent form, the share sheet,
// the log viewer).
constexpr std::string_view kPlatformDefaultWords[] = {"ok", "yes", "send"};
constexpr std::string_view kPlatformDismissWords[] = {"close", "cancel", "decline"};

bool coversCanvas(const Rect& r) {
    return r.x <= 1 && r.y <= 1 && r.x + r.w >= kCanvasWidth - 1 && r.y + r.h >= kCanvasHeight - 1;
}

// A modal blocker: an enabled graphic that takes raycasts over the whole canvas. Backdrops are
// sized to the canvas, so anything smaller is passed over before its screen rectangle is asked.
bool isBlocker(const Object& o) {
    if (!o.canvasSized()) return false;
    for (auto& c : o.components())
        if (c->enabled() && c->hasRole(kRoleGraphic) &&
            static_cast<Graphic*>(c.get())->raycastTarget)
            return coversCanvas(o.screenRect());
    return false;
}

}  // namespace

bool isModalBlocker(const Object& o) {
    return isBlocker(o);
}

namespace {

// Whether the pointer's rules let anything below `o` take input: a fade group that lets
// raycasts through, or (unless `structural`) one that is transparent, hides the subtree.
bool passes(const Object& o, bool structural) {
    for (auto& c : o.components()) {
        if (!c->enabled() || !c->hasRole(kRoleFadeGroup)) continue;
        auto* fg = static_cast<FadeGroup*>(c.get());
        if (!fg->blocksRaycasts) return false;
        if (!structural && fg->alpha <= 0.001f) return false;
    }
    return true;
}

// The last blocker in drawing order below `o`.
Object* lastBlockerIn(Object& o, bool structural) {
    if (!o.activeSelf() || o.destroyed() || !passes(o, structural)) return nullptr;
    const auto& kids = o.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Object* b = lastBlockerIn(**it, structural)) return b;
    return isBlocker(o) ? &o : nullptr;
}

// Every blocker in drawing order among the children of `o`, pop-ups fading in or out included.
// Pop-ups are canvas-sized objects of a layer, or of a canvas-sized object in it (a pop-up's own
// pop-up, a pop-up's holder); only those are entered, so that a table whose cards move every
// frame is not walked card by card each time. What it walks is Object::atLayerTop.
void blockersIn(const Object& o, bool layerRoot, std::vector<Object*>& out) {
    for (auto& ch : o.children()) {
        const bool big = ch->canvasSized();
        if (!big && !layerRoot) continue;
        if (!ch->activeSelf() || ch->destroyed() || !passes(*ch, true)) continue;
        if (big && isBlocker(*ch)) out.push_back(ch.get());
        blockersIn(*ch, false, out);
    }
}

// The chain from the layer root down to `o`.
std::vector<const Object*> chainOf(const Object& o) {
    std::vector<const Object*> chain;
    for (const Object* p = &o; p; p = p->parent()) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

Vec2 centreOf(const Object& o) {
    return o.screenRect().centre();
}

// Reading order: rows from the top (centres within 24 px count as one row), left to right.
void sortReadingOrder(std::vector<Object*>& v) {
    std::stable_sort(v.begin(), v.end(),
                     [](Object* a, Object* b) { return centreOf(*a).y < centreOf(*b).y; });
    size_t start = 0;
    while (start < v.size()) {
        size_t end = start + 1;
        const float rowY = centreOf(*v[start]).y;
        while (end < v.size() && centreOf(*v[end]).y - rowY < 24.f) ++end;
        std::stable_sort(v.begin() + long(start), v.begin() + long(end),
                         [](Object* a, Object* b) { return centreOf(*a).x < centreOf(*b).x; });
        start = end;
    }
}

template <class T>
T* listenerOf(const Object& o) {
    for (auto& c : o.components())
        if (auto* l = dynamic_cast<T*>(c.get()); l && c->isActiveAndEnabled()) return l;
    return nullptr;
}

bool isRowItem(const Object& o) {
    const Object* p = o.parent();
    if (!p) return false;
    auto* row = p->getComponent<FocusRow>();
    return row && row->isActiveAndEnabled();
}

// Scrolls the nearest scroll view above `o` until `o` lies inside its window.
void scrollIntoView(Object& o) {
    for (Object* p = o.parent(); p; p = p->parent()) {
        auto* sv = p->getComponent<ScrollView>();
        if (!sv || !sv->isActiveAndEnabled()) continue;
        const Rect view = p->screenRect(), r = o.screenRect();
        const float margin = 8;
        if (r.y + r.h > view.y + view.h)
            sv->setOffset(sv->offset() + (r.y + r.h - (view.y + view.h)) + margin);
        else if (r.y < view.y)
            sv->setOffset(sv->offset() - (view.y - r.y) - margin);
        return;
    }
}

}  // namespace

// ---------------- the scan ----------------

// The controls the keyboard can reach, in drawing order: active, enabled, interactable buttons
// and input fields drawn at or above the topmost blocker, not hidden by a fade group, inside the
// window of any mask above them unless a scroll view can bring them into it.
struct FocusManager::Scan {
    struct Entry {
        Object* object;
        Button* button;
        TextEntry* field;
        bool rowItem;
    };
    std::vector<Entry> entries;
    Object* blocker = nullptr;
    bool structural = false;
    bool after = false;

    void visit(Object& o, const Rect* mask, bool scrollable) {
        if (!o.activeSelf() || o.destroyed() || !passes(o, structural)) return;
        if (&o == blocker) after = true;
        Rect clip{};
        bool masked = false;
        for (auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (c->hasRole(kRoleMask)) {
                clip = o.screenRect();
                masked = true;
            }
            if (dynamic_cast<ScrollView*>(c.get())) scrollable = true;
        }
        if (after) consider(o, mask, scrollable);
        for (auto& ch : o.children()) visit(*ch, masked ? &clip : mask, scrollable);
    }

    void consider(Object& o, const Rect* mask, bool scrollable) {
        Button* b = o.getComponent<Button>();
        TextEntry* f = o.getComponent<TextEntry>();
        if (b && !(b->isActiveAndEnabled() && b->isInteractable())) b = nullptr;
        if (f && !(f->isActiveAndEnabled() && f->interactable)) f = nullptr;
        if (!b && !f) return;
        const Rect r = o.screenRect();
        if (r.w < 2 || r.h < 2) return;
        const Vec2 c = r.centre();
        if (mask && !scrollable &&
            !(c.x >= mask->x && c.x <= mask->x + mask->w && c.y >= mask->y &&
              c.y <= mask->y + mask->h))
            return;
        entries.push_back({&o, b, f, isRowItem(o)});
    }
};

// ---------------- FocusRow ----------------

std::vector<Object*> FocusRow::items() const {
    std::vector<Object*> v;
    for (auto& ch : object().children()) {
        if (ch->destroyed() || !ch->activeInHierarchy()) continue;
        if (auto* l = listenerOf<FocusListener>(*ch); l && l->acceptsKeyFocus())
            v.push_back(ch.get());
    }
    std::stable_sort(v.begin(), v.end(),
                     [](Object* a, Object* b) { return centreOf(*a).x < centreOf(*b).x; });
    return v;
}

void FocusRow::onEnable() {
    if (Engine* e = object().engine()) e->input().focusManager().addKeyHandler(*this);
}

void FocusRow::focusItem(const std::vector<Object*>& row, size_t index) {
    Engine* e = object().engine();
    if (!e || row.empty()) return;
    index = std::min(index, row.size() - 1);
    lastIndex_ = index;
    lastFocused_ = row[index];
    e->input().focusManager().setFocus(row[index]);
}

bool FocusRow::onKey(const std::string& key) {
    Engine* e = object().engine();
    if (!e) return false;
    FocusManager& fm = e->input().focusManager();
    if (!fm.reachable(object())) return false;
    const auto row = items();
    if (row.empty()) return false;
    Object* f = fm.focused();
    auto it = std::find(row.begin(), row.end(), f);
    const bool inRow = it != row.end();
    const size_t at = inRow ? size_t(it - row.begin()) : 0;
    if (key == "left") {
        focusItem(row, inRow ? (at > 0 ? at - 1 : 0) : row.size() - 1);
    } else if (key == "right") {
        focusItem(row, inRow ? at + 1 : 0);
    } else if (key == "home") {
        focusItem(row, 0);
    } else if (key == "end") {
        focusItem(row, row.size() - 1);
    } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
        size_t n = size_t(key[0] - '1');
        if (n < row.size()) focusItem(row, n);
    } else if ((key == "return" || key == "space") && inRow) {
        if (auto* l = listenerOf<FocusListener>(*f)) l->onKeySubmit();
    } else {
        return false;
    }
    return true;
}

void FocusRow::lateUpdate() {
    if (!lastFocused_) return;
    Engine* e = object().engine();
    if (!e) return;
    FocusManager& fm = e->input().focusManager();
    if (fm.focused() != lastFocused_.get()) {
        // The focus went elsewhere (Tab, the pointer, a pop-up): the row no longer holds it.
        lastFocused_.reset();
        return;
    }
    const auto row = items();
    if (std::find(row.begin(), row.end(), lastFocused_.get()) != row.end()) return;
    // The focused item left the row (a card thrown): its neighbour takes the focus.
    lastFocused_.reset();
    if (!row.empty() && fm.keyboardMode()) focusItem(row, lastIndex_);
}

// ---------------- the ring ----------------

bool ringDrawnWithItem(const Object& o) {
    const Object* p = o.parent();
    return p && p->getComponent<FocusRow>() && listenerOf<FocusListener>(o);
}

// ---------------- FocusManager ----------------

FocusManager::FocusManager(Engine& engine) : engine_(engine) {
    for (auto w : kPlatformDefaultWords) defaultWords_.emplace(w);
    for (auto w : kPlatformDismissWords) dismissWords_.emplace(w);
}

FocusManager::~FocusManager() = default;

void FocusManager::addDefaultWords(std::initializer_list<std::string_view> words) {
    for (auto w : words) defaultWords_.emplace(w);
}

void FocusManager::addDismissWords(std::initializer_list<std::string_view> words) {
    for (auto w : words) dismissWords_.emplace(w);
}

void FocusManager::addKeyHandler(Component& handler) {
    std::erase_if(handlers_, [&](const Ref<Component>& r) { return !r || r.get() == &handler; });
    handlers_.emplace_back(&handler);
}

bool FocusManager::offerKey(const std::string& key) {
    // Newest first; a handler may add or remove handlers, so the list is copied.
    std::vector<Ref<Component>> list = handlers_;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Component* c = it->get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<KeyHandler*>(c); h && h->onKey(key)) {
            keyboardMode_ = true;
            return true;
        }
    }
    return false;
}

Object* FocusManager::topBlocker(bool structural) {
    const int i = structural ? 1 : 0;
    const int64_t frame = engine_.clock().frameCount();
    const uint64_t tree = engine_.treeVersion();
    if (cacheFrame_[i] == frame && cacheTree_[i] == tree) return cacheBlocker_[i].get();
    Object* found = nullptr;
    for (int layer = 2; layer >= 0 && !found; --layer)
        found = lastBlockerIn(engine_.root(Layer(layer)), structural);
    cacheFrame_[i] = frame;
    cacheTree_[i] = tree;
    cacheBlocker_[i] = found;
    return found;
}

bool FocusManager::reachable(const Object& o, bool structural) {
    if (o.destroyed() || !o.activeInHierarchy()) return false;
    for (const Object* p = &o; p; p = p->parent())
        if (!passes(*p, structural)) return false;
    return drawnAtOrAbove(o, topBlocker(structural));
}

bool FocusManager::backPressedFor(const Object& part) {
    return reachable(part) && engine_.input().keyPressedThisFrame("escape");
}

bool FocusManager::drawnAtOrAbove(const Object& o, const Object* b) const {
    if (!b || b == &o) return true;
    // Drawing order is the tree's pre-order: o is at or above b unless it comes first.
    const auto ca = chainOf(o), cb = chainOf(*b);
    if (ca.front() != cb.front()) {
        auto layerOf = [&](const Object* root) {
            for (int l = 0; l < 3; ++l)
                if (&engine_.root(Layer(l)) == root) return l;
            return -1;
        };
        return layerOf(ca.front()) > layerOf(cb.front());
    }
    size_t i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i]) ++i;
    if (i == cb.size()) return true;   // b is an ancestor of o
    if (i == ca.size()) return false;  // o is an ancestor of b: drawn under it
    return ca[i]->siblingIndex() > cb[i]->siblingIndex();
}

FocusManager::Scan FocusManager::scanControls(bool structural) {
    Scan scan;
    scan.structural = structural;
    scan.blocker = topBlocker(structural);
    scan.after = scan.blocker == nullptr;
    for (int layer = 0; layer < 3; ++layer) scan.visit(engine_.root(Layer(layer)), nullptr, false);
    return scan;
}

std::vector<Object*> FocusManager::focusables() {
    const Scan scan = scanControls(false);
    std::vector<Object*> v;
    for (auto& e : scan.entries)
        if (!e.rowItem && (!e.button || e.button->focusable)) v.push_back(e.object);
    sortReadingOrder(v);
    return v;
}

bool FocusManager::isRole(const Button& b, KeyRole role) const {
    switch (b.keyRole) {
        case KeyRole::Auto:
            return role == KeyRole::Default ? defaultWords_.count(b.command) != 0
                                            : dismissWords_.count(b.command) != 0;
        case KeyRole::DefaultAndDismiss:
            return true;
        case KeyRole::None:
            return false;
        default:
            return b.keyRole == role;
    }
}

Button* FocusManager::roleButton(KeyRole role) {
    const Scan scan = scanControls(false);
    // The topmost such button: the last one drawn.
    for (auto it = scan.entries.rbegin(); it != scan.entries.rend(); ++it)
        if (it->button && isRole(*it->button, role)) return it->button;
    return nullptr;
}

Button* FocusManager::defaultButton() {
    return roleButton(KeyRole::Default);
}
Button* FocusManager::dismissButton() {
    return roleButton(KeyRole::Dismiss);
}

std::vector<Rect> FocusManager::reachableButtonRects() {
    const Scan scan = scanControls(true);
    std::vector<Rect> rects;
    for (auto& e : scan.entries)
        if (e.button) rects.push_back(e.object->screenRect());
    return rects;
}

Object* FocusManager::focused() {
    Object* f = focused_.get();
    if (f && (f->destroyed() || !f->activeInHierarchy())) {
        focused_.reset();
        return nullptr;
    }
    return f;
}

void FocusManager::ensureRing() {
    if (ring_ && !ring_->destroyed()) {
        if (ring_->parent() && ring_->parent()->children().back().get() != ring_.get())
            ring_->setAsLastSibling();
        return;
    }
    Object& o = engine_.overlayRoot().createChild("FocusRing");
    o.setSize(kCanvasWidth, kCanvasHeight);
    o.addComponent<FocusRingView>();
    ring_ = &o;
}

void FocusManager::setFocus(Object* o) {
    Object* old = focused();
    if (old == o) return;
    focused_ = o;
    if (old)
        if (auto* l = listenerOf<FocusListener>(*old)) l->onKeyFocus(false);
    if (!o) return;
    keyboardMode_ = true;
    // A field takes the typing once the focus reaches it; leaving one ends its editing.
    InputRouter& in = engine_.input();
    if (Component* editing = in.focus(); editing && editing->gameObject() != o)
        in.setFocus(nullptr);
    if (auto* field = o->getComponent<TextEntry>(); field && !field->focused()) field->activate();
    ensureRing();
    scrollIntoView(*o);
    if (auto* l = listenerOf<FocusListener>(*o)) l->onKeyFocus(true);
}

void FocusManager::pointerPressed() {
    keyboardMode_ = false;
    remembered_.clear();
    setFocus(nullptr);
}

void FocusManager::press(Object& o) {
    if (auto* l = listenerOf<FocusListener>(o); l && l->onKeySubmit()) return;
    if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled() && b->isInteractable()) {
        b->press();
        return;
    }
    if (auto* f = o.getComponent<TextEntry>()) f->activate();
}

void FocusManager::moveSequential(int step) {
    auto list = focusables();
    if (list.empty()) return;
    Object* f = focused();
    // A field clicked into is where Tab goes on from, though the pointer left no ring on it.
    if (Component* editing = engine_.input().focus(); !f && editing) f = editing->gameObject();
    auto it = std::find(list.begin(), list.end(), f);
    size_t next;
    if (it == list.end()) {
        // Into a layer with nothing focused: its default button first, else the first (or last).
        Button* d = defaultButton();
        auto dit = d ? std::find(list.begin(), list.end(), d->gameObject()) : list.end();
        if (dit == list.end())
            dit = std::find_if(list.begin(), list.end(), [](Object* o) {
                const Button* b = o->getComponent<Button>();
                return b && b->focusFirst;
            });
        next = dit != list.end() ? size_t(dit - list.begin()) : (step > 0 ? 0 : list.size() - 1);
    } else {
        next = (size_t(it - list.begin()) + list.size() + size_t(step)) % list.size();
    }
    setFocus(list[next]);
}

void FocusManager::moveSpatial(Vec2 dir) {
    auto list = focusables();
    Object* f = focused();
    if (!f || std::find(list.begin(), list.end(), f) == list.end()) {
        moveSequential(dir.x + dir.y > 0 ? 1 : -1);
        return;
    }
    const Vec2 c = centreOf(*f);
    // The nearest row (or column) that way first, and in it the control nearest the line of
    // travel: Down from the lobby's header reaches the play options before the bottom row, even
    // where a bottom button lies closer to the line.
    struct Candidate {
        Object* o;
        float along, across;
    };
    std::vector<Candidate> ahead;
    float nearest = 0;
    for (Object* o : list) {
        if (o == f) continue;
        const Vec2 d = centreOf(*o) - c;
        const float along = d.x * dir.x + d.y * dir.y;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (along < 1 || across > 2.5f * along) continue;
        ahead.push_back({o, along, across});
        if (ahead.size() == 1 || along < nearest) nearest = along;
    }
    Object* best = nullptr;
    float bestScore = 0;
    for (const Candidate& k : ahead) {
        if (k.along > nearest + kRowTolerance) continue;
        if (!best || k.across < bestScore) {
            best = k.o;
            bestScore = k.across;
        }
    }
    // Nothing within the cone: the nearest along the way, keeping close to the line of travel.
    if (!best) {
        for (Object* o : list) {
            if (o == f) continue;
            const Vec2 d = centreOf(*o) - c;
            const float along = d.x * dir.x + d.y * dir.y;
            const float across = std::fabs(d.x * dir.y - d.y * dir.x);
            if (along < 1) continue;
            const float score = along + 2.5f * across;
            if (!best || score < bestScore) {
                best = o;
                bestScore = score;
            }
        }
    }
    if (best) setFocus(best);
}

void FocusManager::defaultKey(const std::string& key) {
    keyboardMode_ = true;
    if (key == "tab" || key == "shift+tab") {
        moveSequential(key == "tab" ? 1 : -1);
    } else if (key == "left" || key == "right" || key == "up" || key == "down") {
        // Screen pixels: y grows downwards.
        moveSpatial(key == "left"    ? Vec2{-1, 0}
                    : key == "right" ? Vec2{1, 0}
                    : key == "up"    ? Vec2{0, -1}
                                     : Vec2{0, 1});
    } else if (key == "return" || key == "space") {
        keyboardMode_ = true;
        if (Object* f = focused(); f && reachable(*f)) {
            press(*f);
        } else if (key == "return") {
            if (Button* b = defaultButton()) b->press();
        }
    } else if (key == "escape") {
        if (Button* b = dismissButton()) b->press();
    } else if (key.size() == 1) {
        auto list = focusables();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (auto* b = (*it)->getComponent<Button>(); b && b->shortcut == key) {
                b->press();
                return;
            }
    }
}

void FocusManager::refresh() {
    // Pop-ups come, go and change places only at the top of a layer; while two are up (or a
    // close button is hidden), what lies inside them counts too.
    if (engine_.topVersion() != coveredTop_ ||
        (watchWholeTree_ && engine_.treeVersion() != coveredTree_))
        hideCoveredCloses();
    if (!keyboardMode_ && !focused_) return;
    Object* scope = topBlocker();
    Object* f = focused();
    if (f && !reachable(*f)) {
        // Covered by a pop-up: kept for when that pop-up goes.
        remembered_.push_back({scope_, focused_});
        focused_.reset();
        if (auto* l = listenerOf<FocusListener>(*f)) l->onKeyFocus(false);
        f = nullptr;
    }
    // A scope that was a pop-up reads null once the pop-up is gone: that is a change too.
    if (scopeKnown_ && scope == scope_.get() && (scope || !scopeWasBlocker_)) return;
    scopeKnown_ = true;
    scope_ = scope;
    scopeWasBlocker_ = scope != nullptr;
    if (f || !keyboardMode_) return;
    // A new layer on top (or an old one back): the control last focused there, else its default.
    std::erase_if(remembered_, [](const Remembered& r) { return !r.focus; });
    for (auto it = remembered_.rbegin(); it != remembered_.rend(); ++it) {
        if (it->scope.get() != scope || !reachable(*it->focus)) continue;
        Object* back = it->focus.get();
        remembered_.erase(std::next(it).base());
        setFocus(back);
        return;
    }
    if (Button* d = defaultButton()) setFocus(d->gameObject());
}

void FocusManager::hideCoveredCloses() {
    // A pop-up under another pop-up shows no close button of its own: only the top one closes.
    // Pop-ups still fading in or out count.
    // Member lists, cleared rather than rebuilt: a pass runs whenever the tree changes.
    std::vector<Object*>& popups = popupsScratch_;
    std::vector<Button*>& covered = coveredScratch_;
    popups.clear();
    covered.clear();
    for (int layer = 0; layer < 3; ++layer) blockersIn(engine_.root(Layer(layer)), true, popups);
    if (popups.size() >= 2) {
        const Object* top = popups.back();
        for (size_t i = 0; i + 1 < popups.size(); ++i) {
            // A backdrop without children is a pop-up's first child: its panel is a sibling.
            Object& root = popups[i]->childCount() == 0 && popups[i]->parent()
                               ? *popups[i]->parent()
                               : *popups[i];
            std::vector<Button*>& buttons = buttonsScratch_;
            buttons.clear();
            root.getComponentsInChildren(buttons);
            for (Button* b : buttons)
                if ((b->command == "close" || b->command == "uploadclose") &&
                    !drawnAtOrAbove(b->object(), top))
                    covered.push_back(b);
        }
    }
    for (auto& h : hidden_)
        if (h.fade && h.button && std::none_of(covered.begin(), covered.end(), [&](Button* b) {
                return b->gameObject() == h.button.get();
            }))
            h.fade->setEnabled(false);
    for (Button* b : covered) {
        Object& o = b->object();
        auto it = std::find_if(hidden_.begin(), hidden_.end(),
                               [&](const Hidden& h) { return h.button.get() == &o; });
        if (it != hidden_.end()) {
            if (it->fade) it->fade->setEnabled(true);
            continue;
        }
        if (o.getComponent<FadeGroup>()) continue;  // the button's own fade is left alone
        auto& fade = o.addComponent<FadeGroup>();
        fade.alpha = 0;
        fade.interactable = false;
        fade.blocksRaycasts = false;
        hidden_.push_back({Ref<Object>(&o), Ref<Component>(&fade)});
    }
    std::erase_if(hidden_, [](const Hidden& h) { return !h.button || !h.fade; });
    coveredTree_ = engine_.treeVersion();
    coveredTop_ = engine_.topVersion();
    watchWholeTree_ = popups.size() >= 2 || !hidden_.empty();
}

Json FocusManager::stateJson() {
    Object* f = focused();
    return f ? Json(f->path()) : Json(nullptr);
}

}  // namespace platform
