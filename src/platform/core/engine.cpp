// Frame stepping, roots, screens and the per-frame component lists.
#include "platform/core/engine.h"

#include <algorithm>
#include <utility>

#include "platform/core/built_state.h"
#include "platform/core/controls.h"
#include "platform/core/i18n.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"

namespace platform {
namespace {
Engine* gCurrent = nullptr;
const char* kRootNames[3] = {"Screen", "PersistentLayer", "OverlayLayer"};
}  // namespace

Engine* Engine::current() {
    return gCurrent;
}

Engine::Engine()
    : tweens_(std::make_unique<TweenManager>(clock_, &timelines_)),
      input_(std::make_unique<InputRouter>(*this)) {
    scheduler_.setTimelines(&timelines_);
    previous_ = gCurrent;
    gCurrent = this;
    for (int i = 0; i < 3; ++i) {
        roots_[i] = std::make_unique<Object>(kRootNames[i]);
        roots_[i]->setSize(kCanvasWidth, kCanvasHeight);
        roots_[i]->adoptEngine(this);
    }
    languageToken_ = languageChanged().subscribe([this] { sayTextsAgain(); });
}

void Engine::sayTextsAgain() {
    // Inactive objects too: a pop-up's hidden page or a seat not shown yet comes up in the
    // language spoken then.
    std::vector<Label*> texts;
    for (auto& r : roots_)
        if (r) r->getComponentsInChildren<Label>(texts, true);
    for (Label* t : texts) t->sayAgain();
    if (built_) built_->sayAgain();
}

Engine::~Engine() {
    languageChanged().unsubscribe(languageToken_);
    // Destroy the tree while the scheduler and tweens still exist; hooks see a whole engine.
    for (int i = 2; i >= 0; --i) {
        if (!roots_[i]) continue;
        auto r = std::move(roots_[i]);
        for (auto& ch : r->children_) ch->markDestroyed();
        // onDisable/onDestroy for everything still alive
        std::vector<std::unique_ptr<Object>> kids = std::move(r->children_);
        for (auto& k : kids) destroyNow(std::move(k));
    }
    updaters_.clear();
    lateUpdaters_.clear();
    tweens_->clear();
    scheduler_.clear();
    gCurrent = previous_;
}

Object& Engine::root(Layer layer) {
    return *roots_[int(layer)];
}

void Engine::registerScreen(const std::string& name, ScreenFactory factory, ScreenReset reset) {
    screens_[name] = std::move(factory);
    resets_[name] = std::move(reset);
}

bool Engine::loadScreen(const std::string& name) {
    if (!screens_.count(name)) {
        logError("engine: no screen named '{}'", name);
        return false;
    }
    pendingScreen_ = name;
    return true;
}

bool Engine::loadScreenNow(const std::string& name) {
    if (!loadScreen(name)) return false;
    applyScreenChange();
    return true;
}

void Engine::applyScreenChange() {
    if (pendingScreen_.empty()) return;
    std::string name = std::move(pendingScreen_);
    pendingScreen_.clear();
    Object& screen = root(Layer::Screen);
    // Survivors move to the persistent root first, keeping their place on screen.
    for (size_t i = 0; i < screen.children_.size();) {
        Object* ch = screen.children_[i].get();
        if (ch->dontDestroyOnLoad() && !ch->destroyQueued_) {
            ch->setParent(&persistentRoot(), true);
        } else {
            ++i;
        }
    }
    if (auto r = resets_.find(name);
        name == currentScreen_ && r != resets_.end() && r->second && built_ && !built_->empty()) {
        resetScreen(screen, name, r->second);
        return;
    }
    std::vector<std::unique_ptr<Object>> old = std::move(screen.children_);
    screen.children_.clear();
    for (auto& o : old) o->markDestroyed();
    for (auto& o : old) destroyNow(std::move(o));
    // Components the old screen put on the root itself go with it too.
    auto rootComponents = std::move(screen.components_);
    screen.components_.clear();
    screen.componentRoles_ = 0;
    for (auto& c : rootComponents) {
        if (c->enabledCalled_) unregisterEnabled(c.get());
        c->stopAllCoroutines();
        c->cancelInvoke();
    }
    for (auto& c : rootComponents) {
        if (c->awoken_) c->onDestroy();
        c->life_.kill();
    }
    rootComponents.clear();
    Object::markBoundsStaleUp(&screen);  // its children and its own components are gone
    bumpTree();
    currentScreen_ = name;
    screen.setName(name);
    logInfo("engine: screen '{}' loaded", name);
    screens_[name](screen);
    if (auto r = resets_.find(name); r != resets_.end() && r->second) {
        if (!built_) built_ = std::make_unique<BuiltState>();
        built_->take(screen);
    } else if (built_) {
        built_->clear();
    }
}

namespace {
void preOrder(Object& top, std::vector<Object*>& out, std::vector<Object*>& stack) {
    out.clear();
    stack.assign(1, &top);
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        for (size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
    }
}
}  // namespace

void Engine::endComponents(const std::vector<Object*>& order) {
    for (Object* o : order) {
        for (auto& c : o->components_) {
            if (c->enabledCalled_) unregisterEnabled(c.get());
            c->stopAllCoroutines();
            c->cancelInvoke();
        }
        tweens_->cancel(*o);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (auto& c : (*it)->components_)
            if (c->awoken_) c->onDestroy();
}

void Engine::resetScreen(Object& screen, const std::string& name, const ScreenReset& reset) {
    bumpTree();
    std::vector<Object*>& order = resetOrder_;
    preOrder(screen, order, resetStack_);
    endComponents(order);
    // Which components had woken: those the factory made on active objects, and those shown
    // since. The same ones wake again once the reset is done (a mark on each, which a component
    // made meanwhile starts without).
    for (Object* o : order)
        for (auto& c : o->components_) {
            c->wakeAgain_ = c->awoken_;
            c->awoken_ = false;
            c->started_ = false;
        }
    currentScreen_ = name;
    logInfo("engine: screen '{}' loaded", name);
    reset(screen);
    // Whatever else the screen gained since it was built goes now, and the rest stands as built.
    destroyUnrecorded(screen);
    applyDestructions();
    built_->restore();
    // Wake in tree order, each component as attach would: awake, then onEnable when it is
    // enabled on an active object. Components the reset made have woken already.
    preOrder(screen, order, resetStack_);
    for (Object* o : order) {
        const bool active = o->activeInHierarchy();
        for (auto& c : o->components_) {
            const bool wasAwake = std::exchange(c->wakeAgain_, false);
            if (c->awoken_) continue;
            if (!active && !wasAwake) continue;
            c->awoken_ = true;
            c->awake();
            if (active && c->enabled_ && c->life_.alive()) registerEnabled(c.get());
        }
    }
    Object::markBoundsStaleUp(&screen);
    bumpTree();
}

void Engine::destroyUnrecorded(Object& o) {
    for (size_t i = 0; i < o.childCount();) {
        Object* ch = o.child(i);
        if (built_->recorded(*ch)) {
            destroyUnrecorded(*ch);
            ++i;
        } else {
            ch->markDestroyed();
            destroyNow(ch->detach());
        }
    }
}

std::unique_ptr<Object> Engine::retire(Object& obj) {
    for (int i = 0; i < 3; ++i)
        if (&obj == roots_[i].get()) return nullptr;
    if (!obj.parent_ || obj.destroyQueued_ || obj.destroyed()) return nullptr;
    bumpTree(obj);
    // The walk's lists are kept from one retirement to the next, unless a hook below retires
    // from inside this one.
    std::vector<Object*> ownOrder, ownStack;
    const bool nested = retiring_;
    retiring_ = true;
    std::vector<Object*>& order = nested ? ownOrder : retireOrder_;
    preOrder(obj, order, nested ? ownStack : retireStack_);
    endComponents(order);
    for (Object* o : order) {
        for (auto& c : o->components_) {
            c->awoken_ = false;
            c->started_ = false;
            c->wakeAgain_ = false;
            c->life_.renew();
        }
        o->life_.renew();
        o->builtStamp_ = 0;  // a new object to a record of the screen as built
        for (auto& t : o->tweenChannel_) t = nullptr;
    }
    retiring_ = nested;
    std::unique_ptr<Object> self = obj.detach();
    self->adoptEngine(nullptr);
    return self;
}

Object& Engine::revive(std::unique_ptr<Object> obj, Object& parent) {
    Object& o = *obj;
    bumpTree(parent);
    o.parent_ = &parent;
    parent.children_.push_back(std::move(obj));
    o.adoptEngine(this);
    o.transformChanged();
    Object::markBoundsStaleUp(&parent);
    if (parent.activeInHierarchy()) o.propagateActivation(true);
    return o;
}

void Engine::queueDestroy(Object* obj) {
    if (!obj || obj->destroyQueued_) return;
    bumpTree(*obj);
    for (int i = 0; i < 3; ++i)
        if (obj == roots_[i].get()) return;
    obj->markDestroyed();
    destroyQueue_.push_back(obj);
}

void Engine::destroyNow(std::unique_ptr<Object> obj) {
    if (!obj) return;
    ++treeVersion_;  // out of the tree already: its parent's list changed at detach
    // onDisable then onDestroy, children first within each object's subtree walk. The walk's
    // lists are the engine's own, kept from one destruction to the next, unless a hook below
    // destroys at once from inside this one.
    std::vector<Object*> ownOrder, ownStack;
    const bool nested = destroying_;
    destroying_ = true;
    std::vector<Object*>& order = nested ? ownOrder : destroyOrder_;
    std::vector<Object*>& stack = nested ? ownStack : destroyStack_;
    order.clear();
    stack.assign(1, obj.get());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    for (Object* o : order) {
        o->destroyQueued_ = true;
        for (auto& c : o->components_) {
            if (c->enabledCalled_) unregisterEnabled(c.get());
            c->stopAllCoroutines();
            c->cancelInvoke();
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (auto& c : (*it)->components_) {
            if (c->awoken_) c->onDestroy();
            c->life_.kill();
        }
    for (Object* o : order) {
        o->life_.kill();
        if (o->ownTimeline_ != 0) endTimeline(*o);
    }
    order.clear();
    destroying_ = nested;
    obj.reset();
}

TimelineId Engine::giveOwnTimeline(Object& o) {
    if (o.ownTimeline_ == 0) o.ownTimeline_ = timelines_.create();
    return o.ownTimeline_;
}

void Engine::pauseTimeline(TimelineId id) {
    if (!timelines_.pause(id)) return;
    scheduler_.hold(id);
    tweens_->timingChanged();
}

void Engine::resumeTimeline(TimelineId id) {
    if (!timelines_.resume(id)) return;
    scheduler_.release(id);
    tweens_->timingChanged();
}

void Engine::endTimeline(Object& o) {
    const TimelineId id = std::exchange(o.ownTimeline_, 0);
    // Whatever still waits on it (calls of components that moved away) goes on on the clock.
    scheduler_.forget(id);
    tweens_->forget(id);
    timelines_.release(id);
}

void Engine::applyDestructions() {
    while (!destroyQueue_.empty()) {
        // Swapped with a spare list so that both keep their storage; what the destructions queue
        // goes to the emptied list and is applied in the next round.
        std::vector<Object*> queue = std::move(destroyBatch_);
        queue.clear();
        queue.swap(destroyQueue_);
        for (Object* o : queue) {
            // Objects queued and then destroyed with an ancestor in the same pass are gone.
            bool underQueued = false;
            for (Object* p = o->parent_; p; p = p->parent_)
                if (std::find(queue.begin(), queue.end(), p) != queue.end()) underQueued = true;
            if (underQueued) continue;
            if (!o->parent_) continue;
            destroyNow(o->detach());
        }
        destroyBatch_ = std::move(queue);
    }
}

void Engine::registerEnabled(Component* c) {
    if (c->enabledCalled_) return;
    c->enabledCalled_ = true;
    c->onEnable();
    if (!c->enabledCalled_) return;  // disabled from its own onEnable
    if (c->hooks_ & kHookUpdate) updaters_.push_back(c);
    if (c->hooks_ & kHookLateUpdate) lateUpdaters_.push_back(c);
    if (!c->started_) {
        // A component without start and per-frame hooks has nothing to wait for.
        if (c->hooks_ & (kHookStart | kHookUpdate | kHookLateUpdate))
            pendingStart_.push_back(Ref<Component>(c));
        else
            c->started_ = true;
    }
}

void Engine::unregisterEnabled(Component* c) {
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    if (c->hooks_ & kHookUpdate) {
        auto it = std::find(updaters_.begin(), updaters_.end(), c);
        if (it != updaters_.end()) *it = nullptr;
        updatersDirty_ = true;
    }
    if (c->hooks_ & kHookLateUpdate) {
        auto it = std::find(lateUpdaters_.begin(), lateUpdaters_.end(), c);
        if (it != lateUpdaters_.end()) *it = nullptr;
        updatersDirty_ = true;
    }
    c->onDisable();
}

void Engine::runStarts() {
    if (pendingStart_.empty()) return;
    // Swapped with a spare list, so that both keep their storage (as the late actions do);
    // components enabled by these starts wait for the next frame's.
    std::vector<Ref<Component>> list = std::move(startBatch_);
    list.clear();
    list.swap(pendingStart_);
    for (auto& ref : list) {
        Component* c = ref.get();
        if (!c || c->started_ || !c->enabledCalled_) {
            if (c && !c->started_ && !c->enabledCalled_) continue;  // starts when enabled again
            continue;
        }
        c->started_ = true;
        c->start();
    }
    list.clear();
    startBatch_ = std::move(list);
}

void Engine::runHook(std::vector<Component*>& list, unsigned bit) {
    // Components added during the walk wait for the next frame (they have not started).
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_) continue;
        if (bit == kHookUpdate)
            c->update();
        else
            c->lateUpdate();
    }
}

void Engine::compact(std::vector<Component*>& list) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

void Engine::runLate(std::function<void()> fn) {
    lateActions_.push_back(std::move(fn));
}

void Engine::step(double realDelta, int64_t frames) {
    inFrame_ = true;
    clock_.advance(realDelta, frames);
    timelines_.advance();
    scheduler_.beginFrame();
    for (auto& hook : frameHooks_) hook();
    input_->process();
    runStarts();
    runHook(updaters_, kHookUpdate);
    scheduler_.run(clock_);
    tweens_->step();
    runHook(lateUpdaters_, kHookLateUpdate);
    while (!lateActions_.empty()) {
        // As with destructions: a spare list keeps its storage, actions queued meanwhile wait
        // for the next round.
        std::vector<std::function<void()>> actions = std::move(lateBatch_);
        actions.clear();
        actions.swap(lateActions_);
        for (auto& a : actions) a();
        actions.clear();
        lateBatch_ = std::move(actions);
    }
    input_->endFrame();
    applyDestructions();
    applyScreenChange();
    if (updatersDirty_) {
        compact(updaters_);
        compact(lateUpdaters_);
        updatersDirty_ = false;
    }
    inFrame_ = false;
}

double Engine::realSecondsUntilNextEvent() const {
    if (!pendingStart_.empty() || !lateActions_.empty() || !destroyQueue_.empty() ||
        !pendingScreen_.empty() || input_->hasQueuedEvents())
        return 0;
    double a = scheduler_.realSecondsUntilNext(clock_);
    double b = tweens_->realSecondsUntilNext();
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

void Engine::forEachEnabled(const std::function<void(Component&)>& fn) {
    // Collect first: a hook may create or destroy objects.
    std::vector<Ref<Component>> all;
    for (auto& r : roots_) {
        std::vector<Component*> comps;
        r->getComponentsInChildren<Component>(comps, false);
        for (auto* c : comps) all.emplace_back(c);
    }
    for (auto& ref : all)
        if (Component* c = ref.get(); c && c->isActiveAndEnabled()) fn(*c);
}

void Engine::broadcastPause(bool paused) {
    forEachEnabled([paused](Component& c) { c.onApplicationPause(paused); });
}

void Engine::broadcastQuit() {
    forEachEnabled([](Component& c) { c.onApplicationQuit(); });
}

size_t Engine::objectCount() const {
    size_t n = 0;
    std::vector<const Object*> stack;
    for (auto& r : roots_) stack.push_back(r.get());
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        ++n;
        for (auto& ch : o->children()) stack.push_back(ch.get());
    }
    return n;
}

Object* Engine::findPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // A leading layer or screen name addresses that root itself.
    for (int i = 2; i >= 0; --i) {
        const Object& r = *roots_[i];
        if (first == r.name() || first == kRootNames[i]) {
            if (rest.empty()) return const_cast<Object*>(&r);
            if (Object* o = r.find(rest)) return o;
        }
    }
    // Otherwise the topmost layer first, the last child first within it (what is on top).
    for (int i = 2; i >= 0; --i) {
        const Object& r = *roots_[i];
        for (auto it = r.children().rbegin(); it != r.children().rend(); ++it) {
            Object* ch = it->get();
            if (ch->destroyQueued_ || ch->name() != first) continue;
            if (rest.empty()) return ch;
            if (Object* o = ch->find(rest); o && o != ch) return o;
        }
    }
    return nullptr;
}

}  // namespace platform
