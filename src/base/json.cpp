// The JSON entry point (see json.h): a SAX handler builds the document on an explicit stack,
// refusing the level past the limit and, when asked, a member name given twice.
#include "base/json.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace base {

namespace {

// Turns the parser's events into a Json tree without recursion: stack_ points at the containers
// still open, innermost last, and slot() puts each value into the top one. A handler that returns
// false stops the parse, and error then tells why. parseJson checks the size first, runs the parse
// and moves root out only on success, so a half-built tree never reaches the caller.
class Builder {
public:
    explicit Builder(const JsonLimits& limits) : limits_(limits) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v); }
    bool string(Json::string_t& v) { return put(std::move(v)); }
    bool binary(Json::binary_t&) { return fail(JsonError::Syntax); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& k) {
        // insert copies k, so the move below must stay after it. Without uniqueMembers the last
        // value wins: {"a":1,"a":2} gives a = 2.
        if (limits_.uniqueMembers && !keys_.back().insert(k).second)
            return fail(JsonError::DuplicateMember);
        // One key is enough at any depth: slot() uses it for the member's value before a nested
        // object can bring its own first key.
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return fail(JsonError::Syntax);
    }

    Json root;
    JsonError error = JsonError::None;

private:
    bool fail(JsonError e) {
        // The first reason is kept; a later one does not replace it.
        if (error == JsonError::None) error = e;
        return false;
    }
    // The new value's place: the root, the next array element or the member of the last key.
    Json& slot(Json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return root;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return top.back();
        }
        Json& member = top[key_];
        member = std::move(v);
        return member;
    }
    template <class V>
    bool put(V&& v) {
        slot(Json(std::forward<V>(v)));
        return true;
    }
    bool open(Json&& container) {
        // With maxDepth 2, [[1]] passes and the third bracket of [[[1]]] is refused. At zero or
        // below, no container is accepted, only a bare scalar.
        if (stack_.size() >= static_cast<std::size_t>(std::max(limits_.maxDepth, 0)))
            return fail(JsonError::TooDeep);
        // Parents are not touched while a child is open, so the pointers stay valid.
        stack_.push_back(&slot(std::move(container)));
        // Arrays get a set too, though it stays empty, so that close() can pop both stacks
        // together.
        if (limits_.uniqueMembers) keys_.emplace_back();
        return true;
    }
    bool close() {
        stack_.pop_back();
        if (limits_.uniqueMembers) keys_.pop_back();
        return true;
    }

    // Held by reference, so the limits must outlive the builder.
    const JsonLimits& limits_;
    std::vector<Json*> stack_;
    std::vector<std::unordered_set<std::string>> keys_;  // per open container, when unique
    std::string key_;
};

}  // namespace

std::optional<Json> parseJson(std::string_view text, const JsonLimits& limits, JsonError* error) {
    auto refuse = [error](JsonError e) -> std::optional<Json> {
        if (error) *error = e;
        return std::nullopt;
    };
    // A text of exactly maxBytes is still parsed.
    if (text.size() > limits.maxBytes) return refuse(JsonError::TooLarge);
    Builder b(limits);
    const bool ok = Json::sax_parse(text, &b);
    if (!ok || b.error != JsonError::None)
        return refuse(b.error == JsonError::None ? JsonError::Syntax : b.error);
    if (error) *error = JsonError::None;
    return std::optional<Json>(std::move(b.root));
}

std::string jsonErrorText(JsonError error, const JsonLimits& limits) {
    switch (error) {
        case JsonError::None:
            return {};
        case JsonError::TooLarge:
            return "larger than " + std::to_string(limits.maxBytes) + " bytes";
        case JsonError::TooDeep:
            return "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        case JsonError::DuplicateMember:
            return "a member is given twice";
        // Leaves the switch for the general text at the end.
        case JsonError::Syntax:
            break;
    }
    return "not valid JSON";
}

}  // namespace base
