// The player's language and the texts said in it; see i18n.h.
#include "platform/core/i18n.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/mo_catalogue.h"

namespace platform {

namespace {

// U+00A0, so that a number never breaks across two lines.
constexpr std::string_view kNbsp = "\u00a0";

// Each row holds the code, the language's own name, the decimal mark and the group separator.
// English must stay first: the default and the fallback both take entry 0. Pointers into this
// table identify a language, so setLanguage can compare them directly.
constexpr Language kLanguages[] = {
    {"en", "English", ".", ","},      {"ru", "Русский", ",", kNbsp},
    {"uk", "Українська", ",", kNbsp}, {"pl", "Polski", ",", kNbsp},
    {"de", "Deutsch", ",", "."},      {"fr", "Français", ",", kNbsp},
    {"es", "Español", ",", "."},      {"pt_BR", "Português (Brasil)", ",", "."},
    {"tr", "Türkçe", ",", "."},
};

struct State {
    std::filesystem::path dir;
    std::string choice;
    const Language* spoken = &kLanguages[0];
    // Points into loaded below, so it must be set again whenever that map is cleared.
    const MoCatalogue* catalogue = nullptr;  // null: English, as written
    // Every catalogue read so far, by code (null: none could be read). Kept for the whole run,
    // so that a translation handed out stays valid after the language changes again.
    std::map<std::string, std::unique_ptr<MoCatalogue>, std::less<>> loaded;
    Event<> changed;
    std::string key;  // scratch for context lookups
};

// Built on first use, so it is ready even when another file's static initialiser asks for a text.
State& state() {
    static State s;
    return s;
}

// Returns the language's catalogue, reading it from disk only the first time. A failure is stored
// as null as well, so a missing file is warned about once and not tried again until
// setCatalogueDir clears the map.
const MoCatalogue* catalogueFor(const Language& lang) {
    State& s = state();
    if (lang.code == "en") return nullptr;
    if (auto it = s.loaded.find(lang.code); it != s.loaded.end()) return it->second.get();
    const std::filesystem::path file = s.dir / std::string(lang.code) / "LC_MESSAGES" / "mirel.mo";
    std::unique_ptr<MoCatalogue> cat;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        logWarn("i18n: no catalogue for {} at {}; its texts are said in English", lang.code,
                file.string());
    } else {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (auto parsed = MoCatalogue::parse(bytes.str()))
            cat = std::make_unique<MoCatalogue>(std::move(*parsed));
        else
            logWarn("i18n: {} is not a message catalogue; {} texts are said in English",
                    file.string(), lang.code);
    }
    // The pointer is taken before the move leaves cat empty. It stays good as the map grows,
    // because the map owns the catalogue through a unique_ptr.
    const MoCatalogue* out = cat.get();
    s.loaded.emplace(std::string(lang.code), std::move(cat));
    return out;
}

// "pt_BR.UTF-8@euro" -> "pt_BR".
std::string_view localeName(std::string_view entry) {
    // Without an encoding or modifier cut is npos, and substr returns the entry whole.
    const size_t cut = entry.find_first_of(".@");
    return entry.substr(0, cut);
}

// The encoding is dropped first, so "C.UTF-8" counts as C too.
bool isCLocale(std::string_view locale) {
    const std::string_view name = localeName(locale);
    return name == "C" || name == "POSIX";
}

// The shipped language an entry names, or null. "en..." is English.
const Language* match(std::string_view entry) {
    const std::string_view name = localeName(entry);
    if (name.empty()) return nullptr;
    // Three tries, from exact to loose: "pt_BR.UTF-8" matches its full code; "de_AT" fails that
    // and matches "de"; "pt_PT" fails both and matches the first shipped code whose language part
    // is "pt", which is "pt_BR".
    if (const Language* l = findLanguage(name)) return l;
    const std::string_view lang = name.substr(0, name.find('_'));
    if (const Language* l = findLanguage(lang)) return l;
    for (const Language& l : kLanguages)
        if (l.code.substr(0, l.code.find('_')) == lang) return &l;
    return nullptr;
}

// The forms stored for a key, or null when the source text should be used. A non-null result has a
// non-empty first form, so tr and trc take front() without checking.
const std::vector<std::string>* lookup(std::string_view key) {
    const MoCatalogue* cat = state().catalogue;
    if (!cat) return nullptr;
    const auto* forms = cat->find(key);
    // msgfmt keeps untranslated entries out, but an empty translation means none too.
    return forms && !forms->empty() && !forms->front().empty() ? forms : nullptr;
}

void appendGrouped(std::string& out, uint64_t magnitude) {
    const std::string digits = std::to_string(magnitude);
    const std::string_view group = language().group;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: 1234567 gets one
        // before the 2 (six left) and one before the 5 (three left). The i > 0 test keeps 123 from
        // starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.append(group);
        out.push_back(digits[i]);
    }
}

}  // namespace

std::span<const Language> languages() {
    return kLanguages;
}

const Language* findLanguage(std::string_view code) {
    for (const Language& l : kLanguages)
        if (l.code == code) return &l;
    return nullptr;
}

void setCatalogueDir(std::filesystem::path dir) {
    State& s = state();
    s.dir = std::move(dir);
    // Catalogues are read from the new place; the one in use is read again from there.
    s.loaded.clear();
    s.catalogue = catalogueFor(*s.spoken);
}

const std::filesystem::path& catalogueDir() {
    return state().dir;
}

std::string languageFromEnvironment(const LocaleEnvironment& env) {
    std::string_view locale = !env.lcAll.empty()        ? env.lcAll
                              : !env.lcMessages.empty() ? env.lcMessages
                                                        : env.lang;
    // An unset or C locale decides for English before LANGUAGE is looked at. Otherwise LANGUAGE
    // goes first: "it:fr" with a German locale gives "fr", since "it" is not shipped and is passed
    // over.
    if (locale.empty() || isCLocale(locale)) return "en";
    std::string_view list = env.language;
    while (!list.empty()) {
        const size_t colon = list.find(':');
        if (const Language* l = match(list.substr(0, colon))) return std::string(l->code);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    if (const Language* l = match(locale)) return std::string(l->code);
    return "en";
}

// The views point into the process's environment and are used up within this call; the result is a
// string of its own. An unset variable reads as empty, which the lookup treats the same way.
std::string systemLanguage() {
    auto get = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string_view(v ? v : "");
    };
    return languageFromEnvironment(
        {get("LANGUAGE"), get("LC_ALL"), get("LC_MESSAGES"), get("LANG")});
}

bool setLanguage(std::string_view choice) {
    State& s = state();
    bool ok = true;
    if (!choice.empty() && !findLanguage(choice)) {
        logWarn("i18n: no language {}; the system's is spoken", choice);
        choice = {};
        ok = false;
    }
    s.choice = std::string(choice);
    const Language* next =
        findLanguage(choice.empty() ? std::string_view(systemLanguage()) : choice);
    if (!next) next = &kLanguages[0];
    // The choice is already recorded even when nothing else changes: going from "" to "de" on a
    // German system keeps the catalogue and raises no event.
    if (next == s.spoken) return ok;
    s.spoken = next;
    s.catalogue = catalogueFor(*next);
    // Raised last, so listeners that call tr() or language() already get the new language.
    s.changed.invoke();
    return ok;
}

const std::string& languageChoice() {
    return state().choice;
}
const Language& language() {
    return *state().spoken;
}
Event<>& languageChanged() {
    return state().changed;
}

const char* tr(const char* msgid) {
    const auto* forms = lookup(msgid);
    return forms ? forms->front().c_str() : msgid;
}

// Looks up the context and the text joined by the byte 0x04, the way gettext catalogues store such
// entries. The shared key string keeps its storage between calls; the returned pointer never
// points into it, so the next lookup leaves earlier results alone.
const char* trc(const char* context, const char* msgid) {
    if (!context) return tr(msgid);
    std::string& key = state().key;
    key.assign(context).push_back('\x04');
    key.append(msgid);
    const auto* forms = lookup(key);
    return forms ? forms->front().c_str() : msgid;
}

const char* tr(Msg m) {
    return trc(m.context, m.id);
}

// The catalogue files plural entries under the singular text, so `one` is the key. When the chosen
// form is missing or empty, the English rule picks between the two source texts.
const char* trn(const char* one, const char* many, int64_t n) {
    // Negating as unsigned is defined even for the lowest int64_t, where -n would overflow. The
    // sign does not affect the form: -1 is said like 1.
    const uint64_t magnitude = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    if (const auto* forms = lookup(one)) {
        const size_t form = size_t(state().catalogue->plural().formFor(magnitude));
        if (form < forms->size() && !(*forms)[form].empty()) return (*forms)[form].c_str();
    }
    return magnitude == 1 ? one : many;
}

std::string trCount(const char* one, const char* many, int64_t n) {
    // Kept in a named string because the fill argument is only a view of it. In English 1234 with
    // "{n} keys" gives "1,234 keys".
    const std::string count = formatInteger(n);
    return fill(trn(one, many, n), {{"n", count}});
}

// Copies the pattern across, replacing known names. Inserted values are not scanned again, so
// braces inside them stay as text; when a name is given twice, the last value wins. Neither the
// pattern nor a value may be a view of out, whose storage can move as it grows.
void fillInto(std::string& out, std::string_view pattern, std::initializer_list<FillArg> args) {
    size_t i = 0;
    while (i < pattern.size()) {
        const size_t open = pattern.find('{', i);
        if (open == std::string_view::npos) break;
        const size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out.append(pattern.substr(i, open - i));
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const FillArg* arg = nullptr;
        for (const FillArg& a : args)
            if (a.first == name) arg = &a;
        if (arg) {
            out.append(arg->second);
            i = close + 1;
        } else {
            // Not one of ours: the brace stays, and the search goes on after it.
            out.push_back('{');
            // Going on just after the brace lets a later placeholder still be found: in "{x {n}"
            // the first name read is "x {n", which is unknown, so "{" is kept and {n} is then
            // filled, giving "{x 3" for 3.
            i = open + 1;
        }
    }
    out.append(pattern.substr(i));
}

std::string fill(std::string_view pattern, std::initializer_list<FillArg> args) {
    std::string out;
    fillInto(out, pattern, args);
    return out;
}

std::string formatInteger(int64_t n) {
    std::string out;
    const uint64_t magnitude = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    // The sign is written apart from the digits, so grouping never counts it: -1234 gives "-1,234"
    // in English, not a separator after the sign.
    if (n < 0) out.push_back('-');
    appendGrouped(out, magnitude);
    return out;
}

std::string formatPercent(int64_t percent) {
    // The number is grouped first and the translated pattern then places the sign, so word order
    // and spacing stay with the catalogue. Values below 0 or above 100 are written as they are.
    const std::string number = formatInteger(percent);
    // TRANSLATORS: a share in whole percent; "{percent} %" in French and German, "%{percent}" in
    // Turkish.
    return fill(tr("{percent}%"), {{"percent", number}});
}

}  // namespace platform
