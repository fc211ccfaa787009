// The player's language: which one is spoken, the program's own texts said in it, numbers and
// counts written its way. Texts come from gettext catalogues, <dir>/<code>/LC_MESSAGES/mirel.mo
// (compiled from po/ at build time; docs/translating.md); a text without a translation is said
// as the code writes it, in English. Names, numbers and card labels are never looked up: they
// are the {placeholders} of a translated sentence, so each language orders its own words.
//
// Marking, for xgettext (the `pot` target): tr("Settings") says a text now; N_("Settings")
// marks one that is said later (a table of labels, a label that follows a change of language);
// trc / NC_ give a context to a word that means two things; trn and trCount choose the plural
// form of a count. Command words, preference keys and file names are never marked.
// Relies on mo_catalogue.h and event.h; everything runs on the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/event.h"

namespace platform {

// A text of the program's own, kept untranslated until it is shown.
struct Msg {
    const char* id = "";
    const char* context = nullptr;
};
constexpr Msg N_(const char* id) {
    return {id, nullptr};
}
constexpr Msg NC_(const char* context, const char* id) {
    return {id, context};
}

struct Language {
    std::string_view code;  // the catalogue's folder: "ru", "pt_BR"
    std::string_view name;  // in the language itself, as its speakers look for it: "Русский"
    std::string_view decimal;  // "1.5" / "1,5"
    std::string_view group;    // between groups of three digits: "1,000" / "1 000" (no-break space)
};
// English first, then every language a catalogue ships for.
std::span<const Language> languages();
const Language* findLanguage(std::string_view code);  // null when not shipped

// Where the catalogues are: the build tree's locale/ beside the program, or share/locale of an
// installed one. Set once at start-up (nothing is read until a language is chosen).
void setCatalogueDir(std::filesystem::path dir);
const std::filesystem::path& catalogueDir();

// What the environment asks for, as gettext reads it: LANGUAGE (a list by preference, "de:fr")
// unless the locale is C or POSIX; else the locale of LC_ALL, LC_MESSAGES or LANG, the first
// set. Each entry is matched with its encoding and modifier dropped ("pt_BR.UTF-8"), then by
// its language alone ("de_AT" -> "de", "pt_PT" -> "pt_BR"); English ends the search. The code of
// a shipped language; "en" when nothing matches.
struct LocaleEnvironment {
    std::string_view language, lcAll, lcMessages, lang;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
};
std::string languageFromEnvironment(const LocaleEnvironment& env);
std::string systemLanguage();  // from this process's environment

// The player's choice: "" (the system's language) or a shipped code. Loads the catalogue, then
// raises languageChanged() when the spoken language changed. False, and the system's language
// chosen, for a code that is not shipped.
bool setLanguage(std::string_view choice);
const std::string& languageChoice();
const Language& language();  // the one spoken now
// Raised once the spoken language has changed: every label said from a text of its own is said
// again (Engine), and whatever is written from parts writes itself again.
Event<>& languageChanged();

// Translations: valid for the whole run (catalogues once loaded stay loaded), the text itself
// when the catalogue has none.
const char* tr(const char* msgid);
const char* tr(Msg m);
const char* trc(const char* context, const char* msgid);
// The plural form of a count: `one` or `many` in English, the language's own forms elsewhere.
const char* trn(const char* one, const char* many, int64_t n);
// trn with its {n} filled by the count written the language's way: trCount("{n} key", "{n} keys",
// 3).
std::string trCount(const char* one, const char* many, int64_t n);

// The {name}s of a pattern filled with their values; a name without a value stays as written,
// a lone brace is kept.
using FillArg = std::pair<std::string_view, std::string_view>;
std::string fill(std::string_view pattern, std::initializer_list<FillArg> args);
// The same, appended to `out` (which keeps its storage from one call to the next).
void fillInto(std::string& out, std::string_view pattern, std::initializer_list<FillArg> args);

// Numbers the language's way: digits grouped by threes ("12,345", "12 345", "12.345").
std::string formatInteger(int64_t n);
// "45%", "45 %", "%45": a share in whole percent.
std::string formatPercent(int64_t percent);

}  // namespace platform
