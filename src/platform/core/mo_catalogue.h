// A compiled message catalogue (the .mo files msgfmt writes) read into memory, and the plural
// rule of its header ("Plural-Forms: nplurals=3; plural=(n%10==1 ? 0 : ...);"). Reads outside
// files: every offset is checked against the file, a rule is parsed to a bounded depth, and a
// file that breaks either gives an empty catalogue, never a crash. Relies on the standard library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// The header's plural rule: which of the catalogue's forms a count takes.
class PluralRule {
public:
    struct Node;
    PluralRule();  // English: two forms, the first for 1
    ~PluralRule();
    PluralRule(PluralRule&&) noexcept;
    PluralRule& operator=(PluralRule&&) noexcept;
    // The rule of a "Plural-Forms" value; nothing when it cannot be read.
    static std::optional<PluralRule> parse(std::string_view pluralForms);
    int forms() const { return forms_; }
    // The form for n, always in 0..forms()-1 (a rule that answers outside that range, or divides
    // by zero, gives form 0).
    int formFor(uint64_t n) const;

private:
    int forms_ = 2;
    std::unique_ptr<Node> expr_;
};

class MoCatalogue {
public:
    // The catalogue in a .mo file's bytes (either byte order); nothing when they are not one.
    static std::optional<MoCatalogue> parse(std::string_view bytes);
    // The translations of a message (key: the context, '\x04', the text; or the text alone):
    // one for a simple message, one per plural form for a plural one; null when there is none.
    const std::vector<std::string>* find(std::string_view key) const;
    const PluralRule& plural() const { return plural_; }
    size_t size() const { return messages_.size(); }
    // Every message's key and translations, for checks over a whole catalogue.
    template <class Fn>
    void forEach(Fn&& fn) const {
        for (const auto& [key, forms] : messages_) fn(key, forms);
    }
    // The value of one header field ("Language", "Plural-Forms"), empty when absent.
    std::string headerField(std::string_view name) const;

private:
    // Looked up by a view of the key: a translation asked for every frame allocates nothing.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<std::string>, KeyHash, std::equal_to<>> messages_;
    std::string header_;
    PluralRule plural_;
};

}  // namespace platform
