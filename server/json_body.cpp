// The depth-limited, duplicate-refusing JSON parser (see json_body.h): a SAX handler that builds
// the document on an explicit stack.
#include "server/json_body.h"

#include <unordered_set>
#include <vector>

namespace mirel::server {

namespace {

// Builds a JSON document from the parser's events without recursion. Scalars go through put and
// containers through open, and both use slot to place the value in the tree; open also pushes the
// container and a fresh key set, which close pops together. A callback that returns false stops
// the parse, and the first error recorded is the one parseJsonBody reports.
class Builder {
public:
    explicit Builder(std::size_t depthLimit) : depthLimit_(depthLimit) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v); }
    bool string(Json::string_t& v) { return put(std::move(v)); }
    // JSON text has no binary values; the SAX interface requires the method.
    bool binary(Json::binary_t&) { return fail(JsonBodyError::Syntax); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& k) {
        if (!keys_.back().insert(k).second) return fail(JsonBodyError::DuplicateKey);
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return fail(JsonBodyError::Syntax);
    }

    Json root;
    JsonBodyError error = JsonBodyError::None;

private:
    bool fail(JsonBodyError e) {
        if (error == JsonBodyError::None) error = e;
        return false;
    }
    // The new value's place: the root, the next array element or the member of the last key.
    Json& slot(Json&& v) {
        // Nothing is open only for the document's outermost value.
        if (stack_.empty()) {
            root = std::move(v);
            return root;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return top.back();
        }
        // key_ is used before a child opens, so keys inside the child may overwrite it.
        Json& member = top[key_];
        member = std::move(v);
        return member;
    }
    template <class V>
    bool put(V&& v) {
        // Parentheses matter: braces could wrap the value in an array.
        slot(Json(std::forward<V>(v)));
        return true;
    }
    bool open(Json&& container) {
        // With a limit of 32, the 33rd nested container is refused; scalars do not count.
        if (stack_.size() >= depthLimit_) return fail(JsonBodyError::TooDeep);
        // Parents are not touched while a child is open, so the pointers stay valid.
        stack_.push_back(&slot(std::move(container)));
        // Arrays get a set too, unused, so that keys_.back() belongs to the innermost container.
        keys_.emplace_back();
        return true;
    }
    bool close() {
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }

    std::size_t depthLimit_;
    // Points into root, outermost first, so a Builder must not be copied or moved during a parse.
    std::vector<Json*> stack_;
    std::vector<std::unordered_set<std::string>> keys_;
    std::string key_;
};

}  // namespace

std::optional<Json> parseJsonBody(std::string_view text, JsonBodyError* error,
                                  std::size_t depthLimit) {
    Builder b(depthLimit);
    // Strict by default: text after the document is a syntax error.
    const bool ok = Json::sax_parse(text, &b);
    if (!ok || b.error != JsonBodyError::None) {
        if (error) *error = b.error == JsonBodyError::None ? JsonBodyError::Syntax : b.error;
        return std::nullopt;
    }
    if (error) *error = JsonBodyError::None;
    // root is a member, not a local, so without the move it would be copied.
    return std::move(b.root);
}

}  // namespace mirel::server
