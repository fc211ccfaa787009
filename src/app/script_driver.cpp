// Script commands. Every command that cannot act (unknown object, inactive object, no such
// button) answers with an error instead of doing something else.
#include "app/script_driver.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "app/app.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/overlay.h"
#include "platform/media/widgets.h"

namespace mirel {

using namespace platform;

namespace {

// Thrown by the helpers and by `run` when a command is refused. `execute` catches it through
// std::exception and copies its message into the answer's "error" member.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `what` names the argument in the error, so `wait abc` answers "bad seconds: abc".
double parseNumber(const std::string& s, const char* what) {
    if (auto v = scriptNumber(s)) return *v;
    throw CommandError(std::string("bad ") + what + ": " + s);
}

// Keeps one decimal by rounding ten times the value: 12.34 becomes 123.4, then 123, then 12.3.
Json rectJson(const Rect& r) {
    return Json::array({std::round(r.x * 10) / 10, std::round(r.y * 10) / 10, std::round(r.w * 10) / 10,
                        std::round(r.h * 10) / 10});
}

// Multiplies the alphas of the enabled fade groups on the object and on its ancestors: 0.5 on a
// panel and 0.5 on its parent give 0.25. Disabled groups leave the product alone.
float effectiveAlpha(const Object& o) {
    float a = 1;
    for (const Object* p = &o; p; p = p->parent())
        if (auto* g = p->getComponent<FadeGroup>(); g && g->enabled()) a *= g->alpha;
    return a;
}

// Topmost active, interactable button with the command word, in reverse drawing order.
Button* findButton(Object& o, const std::string& word) {
    // Testing only the object's own flag is enough, because the recursion starts at a layer root
    // and returns here for an inactive ancestor before reaching its children.
    if (!o.activeSelf() || o.destroyed()) return nullptr;
    // A fade group that is practically transparent, or that lets raycasts through, rules out its
    // whole subtree, not just a button on the same object.
    if (auto* g = o.getComponent<FadeGroup>(); g && g->enabled() && (g->alpha <= 0.001f || !g->blocksRaycasts))
        return nullptr;
    // Children are searched before the object's own button, last child first, so the button drawn
    // on top wins when several share a command word.
    for (size_t i = o.childCount(); i-- > 0;)
        if (Button* b = findButton(*o.child(i), word)) return b;
    if (auto* b = o.getComponent<Button>(); b && b->command == word && b->isActiveAndEnabled() && b->isInteractable())
        return b;
    return nullptr;
}

}  // namespace

std::optional<double> scriptNumber(const std::string& s) {
    try {
        size_t used = 0;
        double v = std::stod(s, &used);
        // `stod` stops at the first character it can't use, so the length check refuses "12abc" (2
        // of 5 characters read). The finite check refuses "inf" and "nan", which `stod` accepts.
        if (used != s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (const std::logic_error&) {
        // `stod` throws invalid_argument for a word with no number and out_of_range for one like
        // "1e999"; both derive from logic_error.
        return std::nullopt;
    }
}

std::vector<std::string> parseScriptLine(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    // Leading blanks are skipped before the test, so an indented '#' still starts a comment. A '#'
    // further along is an ordinary character of a word.
    if (first == std::string::npos || line[first] == '#') return {};
    return ScriptDriver::tokenize(line);
}

std::string ScriptDriver::keyName(const std::string& word) {
    std::string k = word;
    // The cast matters: `tolower` is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (auto& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (k == "back") return "escape";
    if (k == "enter") return "return";
    static const char* const kNamed[] = {
        "escape", "return", "space",  "tab",      "shift+tab", "left",   "right", "up", "down",
        "home",   "end",    "pageup", "pagedown", "backspace", "delete", "f11",   "f12"};
    for (const char* n : kNamed)
        if (k == n) return k;
    // Only single ASCII letters and digits get this far as keys. Other words fall through to the
    // empty string, which the `key` command turns into an error.
    if (k.size() == 1 && ((k[0] >= 'a' && k[0] <= 'z') || (k[0] >= '0' && k[0] <= '9'))) return k;
    return {};
}

std::vector<std::string> ScriptDriver::tokenize(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    // `have` records that a quote was opened in the current word, so that "" yields an empty word
    // instead of vanishing.
    bool inQuote = false, have = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuote) {
            if (c == '\\' && i + 1 < line.size()) {
                cur += line[++i];
            } else if (c == '"') {
                inQuote = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            // A quote may open in the middle of a word and doesn't end it: ab"c d"e is the single
            // word abc de.
            inQuote = true;
            have = true;
        } else if (c == ' ' || c == '\t') {
            if (have || !cur.empty()) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
        }
    }
    // Ends the last word, which has no blank after it. A quote left open is accepted, its text
    // running to the end of the line.
    if (have || !cur.empty()) out.push_back(cur);
    return out;
}

Json ScriptDriver::treeJson(const Object& o) {
    Json j = Json::object();
    j["name"] = o.name();
    j["path"] = o.path();
    j["active"] = o.activeInHierarchy();
    j["rect"] = rectJson(o.screenRect());
    Vec3 s = o.localScale();
    // The scale is the object's own, while the alpha below it includes the ancestors.
    j["scale"] = Json::array({s.x, s.y, s.z});
    j["alpha"] = effectiveAlpha(o);
    Json comps = Json::array();
    for (auto& c : o.components()) {
        comps.push_back(std::string(c->typeName()));
        // The component members are flat on the object, so with two components of a kind the later
        // one overwrites the earlier one's value.
        if (auto* t = dynamic_cast<TextView*>(c.get())) j["text"] = t->text;
        if (auto* im = dynamic_cast<ImageView*>(c.get()); im && im->sprite) j["sprite"] = im->sprite->name;
        if (auto* b = dynamic_cast<Button*>(c.get())) {
            j["interactable"] = b->isInteractable();
            j["command"] = b->command;
        }
        if (auto* f = dynamic_cast<InputField*>(c.get())) {
            j["interactable"] = f->interactable;
            j["value"] = f->text();
        }
    }
    j["components"] = comps;
    Json kids = Json::array();
    for (auto& ch : o.children())
        if (!ch->destroyed()) kids.push_back(treeJson(*ch));
    j["children"] = kids;
    return j;
}

Object* ScriptDriver::target(const std::string& path) {
    Object* o = app_.engine().findPath(path);
    if (!o) throw CommandError("no object at " + path);
    if (!o->activeInHierarchy()) throw CommandError("object is inactive: " + path);
    return o;
}

Vec2 ScriptDriver::pointOn(Object& o) {
    // The centre, unless something on top covers it there (cards in a hand overlap): then the
    // first point of the object's rectangle, left to right and top to bottom, that it owns.
    Rect r = o.screenRect();
    auto& in = app_.engine().input();
    // Climbs from the object hit to its ancestors, so a hit on a child, such as a label inside a
    // button, counts as the object's own.
    auto owns = [&](Vec2 p) {
        for (Object* h = in.hitTest(p); h; h = h->parent())
            if (h == &o) return true;
        return false;
    };
    if (owns(r.centre())) return r.centre();
    // Rows are tried from the middle height outwards, each at ten points from 5 % to 95 % of the
    // width. With x 100 and w 200 the first try is at x 110.
    for (float fy : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f})
        for (float fx = 0.05f; fx < 1.f; fx += 0.1f) {
            Vec2 p{r.x + r.w * fx, r.y + r.h * fy};
            if (owns(p)) return p;
        }
    // No sampled point belongs to the object. A click here goes to whatever covers it, which is
    // why the callers compare click counts and paths.
    return r.centre();
}

void ScriptDriver::clickAt(Object& o) {
    Vec2 c = pointOn(o);
    auto& in = app_.engine().input();
    in.pointerMove(c);
    in.pointerDown(c);
    in.pointerUp(c);
    app_.stepFrame();
}

Json ScriptDriver::run(const std::vector<std::string>& a, const std::string& rest) {
    const std::string& cmd = a[0];
    // `n` excludes the command word itself, and surplus words are not refused.
    auto need = [&](size_t n) {
        if (a.size() < n + 1) throw CommandError(cmd + " needs " + std::to_string(n) + " argument(s)");
    };
    Engine& e = app_.engine();
    InputRouter& in = e.input();

    if (cmd == "wait") {
        need(1);
        double s = parseNumber(a[1], "seconds");
        if (s < 0) throw CommandError("wait needs a positive time");
        app_.advance(s);
        return {{"time", e.clock().realtime()}};
    }
    if (cmd == "click" || cmd == "dclick") {
        need(1);
        Object* o = target(a[1]);
        // A changed count proves that this click was taken. The last path alone could be left from
        // an earlier command.
        uint64_t before = in.clickCount();
        clickAt(*o);
        Json took = in.clickCount() != before ? Json(in.lastClickPath()) : Json(nullptr);
        if (cmd == "dclick") {
            app_.advance(0.1);
            // The first click may have closed or hidden the object. The "target" answered below is
            // the one that took the first click.
            if (!o->activeInHierarchy()) throw CommandError("object went away after the first click: " + a[1]);
            clickAt(*o);
        }
        return {{"target", took}};
    }
    if (cmd == "hover") {
        need(1);
        Object* o = target(a[1]);
        Vec2 p = pointOn(*o);
        in.pointerMove(p);
        app_.stepFrame();
        Object* hit = in.hitTest(p);
        return {{"target", hit ? Json(hit->path()) : Json(nullptr)}};
    }
    if (cmd == "drag") {
        need(3);
        Object* o = target(a[1]);
        // Both offsets are parsed before the pointer goes down, so a bad number can't leave a
        // press half done.
        float dx = float(parseNumber(a[2], "dx")), dy = float(parseNumber(a[3], "dy"));
        Vec2 start = pointOn(*o);
        in.pointerMove(start);
        in.pointerDown(start);
        app_.stepFrame();
        constexpr int kSteps = 6;
        for (int i = 1; i <= kSteps; ++i) {
            // Moves by sixths of the offset, a frame after each: a dx of 60 goes 10, 20, up to 60.
            // The last move lands on the release point.
            in.pointerMove(start + Vec2{dx, dy} * (float(i) / kSteps));
            app_.stepFrame();
        }
        in.pointerUp(start + Vec2{dx, dy});
        app_.stepFrame();
        return {{"from", Json::array({start.x, start.y})}, {"to", Json::array({start.x + dx, start.y + dy})}};
    }
    if (cmd == "type") {
        need(2);
        Object* o = target(a[1]);
        auto* field = o->getComponent<InputField>();
        if (!field) throw CommandError("not an input field: " + a[1]);
        if (!field->interactable) throw CommandError("input field is not interactable: " + a[1]);
        clickAt(*o);
        if (!field->focused()) field->activate();
        // The text is the rest of the line after the path (quotes group it when needed).
        std::string text;
        // Words are joined again with single spaces, so runs of blanks survive only inside quotes.
        for (size_t i = 2; i < a.size(); ++i) text += (i > 2 ? " " : "") + a[i];
        in.textInput(text);
        app_.stepFrame();
        (void)rest;
        // Answers with what the field now holds, not with the text that was sent.
        return {{"value", field->text()}};
    }
    if (cmd == "key") {
        need(1);
        std::string k = keyName(a[1]);
        if (k.empty()) throw CommandError("unknown key: " + a[1]);
        if (k == "f12") {
            if (Overlay::Inst) Overlay::Inst->toggleLogViewer();
        } else {
            in.keyDown(k);
        }
        app_.stepFrame();
        return {{"key", k}};
    }
    if (cmd == "press") {
        need(1);
        Button* b = nullptr;
        // Layers are searched from 2 down to 0, and the first match ends the search.
        for (int layer = 2; layer >= 0 && !b; --layer) b = findButton(e.root(Layer(layer)), a[1]);
        if (!b) throw CommandError("no active interactable button with command word '" + a[1] + "'");
        // The path is taken before the click, and the button isn't touched afterwards, since its
        // own command may remove it.
        std::string path = b->object().path();
        uint64_t before = in.clickCount();
        clickAt(b->object());
        std::string took = in.clickCount() != before ? in.lastClickPath() : std::string();
        // Stricter than `click`: a click taken by another object is an error here, though that
        // object has already received it.
        if (took != path)
            throw CommandError("the click on '" + path + "' was taken by " + (took.empty() ? "nothing" : took));
        return {{"target", path}};
    }
    if (cmd == "pause") {
        app_.pause(true);
        app_.stepFrame();
        // A null result makes `execute` leave "result" out of the answer.
        return nullptr;
    }
    if (cmd == "resume") {
        app_.pause(false);
        app_.stepFrame();
        return nullptr;
    }
    if (cmd == "quit") {
        app_.quit();
        return nullptr;
    }
    if (cmd == "net") {
        need(1);
        if (a[1] != "on" && a[1] != "off") throw CommandError("net takes on or off");
        setNetworkOverride(a[1] == "on");
        return {{"network", isNetworkReachable()}};
    }
    if (cmd == "fast") {
        need(1);
        if (a[1] != "on" && a[1] != "off") throw CommandError("fast takes on or off");
        app_.fastMode = a[1] == "on";
        return {{"fast", app_.fastMode}};
    }
    if (cmd == "screenshot") {
        need(1);
        std::string err;
        if (!app_.screenshot(a[1], &err)) throw CommandError("screenshot failed: " + err);
        return {{"file", a[1]}, {"width", int(kCanvasWidth)}, {"height", int(kCanvasHeight)}};
    }
    if (cmd == "tree") {
        // With a path, an inactive object is an error; without one, the three layer roots are
        // printed with inactive descendants included.
        if (a.size() > 1) return treeJson(*target(a[1]));
        Json roots = Json::array();
        for (int layer = 0; layer < 3; ++layer) roots.push_back(treeJson(e.root(Layer(layer))));
        return roots;
    }
    if (cmd == "state") return app_.stateJson();
    throw CommandError("unknown command: " + cmd);
}

bool ScriptDriver::execute(const std::string& raw) {
    auto args = parseScriptLine(raw);
    // A blank line or a comment prints no answer, so answers match commands, not lines. This also
    // guarantees `run` its first word.
    if (args.empty()) return true;
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    Json answer = Json::object();
    answer["cmd"] = args[0];
    bool ok = true;
    try {
        Json result = run(args, line);
        answer["ok"] = true;
        if (!result.is_null()) answer["result"] = result;
    } catch (const std::exception& ex) {
        ok = false;
        // Counted even when the run keeps going, so `failed` still reports it at the end.
        ++failures_;
        answer["ok"] = false;
        answer["error"] = ex.what();
    }
    // Invalid UTF-8, which a script line can carry into an error message, is replaced; the default
    // handler would throw, and this call is outside the try block.
    std::string out = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (args[0] == "quit") return false;
    return ok || keepGoing_;
}

}  // namespace mirel
