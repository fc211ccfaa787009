// The headless script driver: one command a line, one JSON answer a line on standard output,
// flushed at once, so that a program can drive the app through a pipe. The language is
// documented in docs/script.md.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"

namespace platform {
class Object;
}

namespace mirel {

class App;

// One line of a script as the driver reads it: no words for a blank line or a comment ('#'
// first), else its words (ScriptDriver::tokenize) after trailing CR and LF are dropped. The
// first word is the command. Pure, so that it can be fuzzed on its own.
std::vector<std::string> parseScriptLine(const std::string& raw);
// A word read as a number the way commands take one (the whole word, finite); none otherwise.
std::optional<double> scriptNumber(const std::string& word);

class ScriptDriver {
public:
    ScriptDriver(App& app, bool keepGoing) : app_(app), keepGoing_(keepGoing) {}
    // Runs one line; false when the run must stop (a failed command without --keep-going, or quit).
    bool execute(const std::string& line);
    bool failed() const { return failures_ > 0; }

    // Splits a command line into words; double quotes group words, backslash escapes in quotes.
    static std::vector<std::string> tokenize(const std::string& line);
    // The key a `key` word names ("back" is "escape", "enter" is "return"; letters, digits, the
    // arrows, "tab", "shift+tab", "space", "home", "end", "f11", ...), or empty when it names none.
    static std::string keyName(const std::string& word);
    // The object tree below an object as the `tree` command prints it.
    static platform::Json treeJson(const platform::Object& o);

private:
    platform::Json run(const std::vector<std::string>& args, const std::string& rest);
    platform::Object* target(const std::string& path);
    void clickAt(platform::Object& o);
    platform::Vec2 pointOn(platform::Object& o);

    App& app_;
    bool keepGoing_;
    int failures_ = 0;
};

}  // namespace mirel
