// The translation module: reading catalogues (the shipped ones and hand-made, damaged ones),
// plural rules, the language the environment asks for, texts filled and numbers written the
// language's way, labels said again when the language changes, and the shipped catalogues
// themselves: every placeholder kept, every letter in the font.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/built_state.h"
#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/mo_catalogue.h"
#include "platform/media/text.h"
#include "platform/media/widgets.h"

using namespace platform;

namespace {

// Each test starts and ends in English, with the build's catalogues.
class I18n : public ::testing::Test {
protected:
    void SetUp() override {
        setCatalogueDir(MIREL_TEST_LOCALE);
        setLanguage("en");
    }
    void TearDown() override { setLanguage("en"); }
};

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A catalogue as msgfmt lays it out (header, then the two tables, then the strings), in either
// byte order; the header entry comes first, as its empty key sorts first.
std::string moImage(const std::vector<std::pair<std::string, std::string>>& messages,
                    bool bigEndian) {
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
    };
    const uint32_t n = uint32_t(messages.size());
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    u32(0x950412de);
    u32(0);
    u32(n);
    u32(originals);
    u32(translations);
    u32(0);
    u32(0);
    std::string strings;
    std::vector<uint32_t> table;
    for (int side = 0; side < 2; ++side)
        for (const auto& m : messages) {
            const std::string& s = side == 0 ? m.first : m.second;
            table.push_back(uint32_t(s.size()));
            table.push_back(at + uint32_t(strings.size()));
            strings += s;
            strings.push_back('\0');
        }
    for (uint32_t v : table) u32(v);
    return out + strings;
}

}  // namespace

TEST(PluralRule, TheShippedLanguagesRulesPickTheirForms) {
    struct Case {
        const char* rule;
        std::vector<std::pair<uint64_t, int>> forms;
    };
    const char* slavic =
        "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
        "n%100>=20) ? 1 : 2);";
    const Case cases[] = {
        {slavic,
         {{0, 2},
          {1, 0},
          {2, 1},
          {4, 1},
          {5, 2},
          {11, 2},
          {12, 2},
          {21, 0},
          {22, 1},
          {25, 2},
          {111, 2},
          {1001, 0}}},
        {"nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         {{1, 0}, {2, 1}, {5, 2}, {12, 2}, {21, 2}, {22, 1}}},
        {"nplurals=2; plural=(n > 1);", {{0, 0}, {1, 0}, {2, 1}}},
        {"nplurals=2; plural=(n != 1);", {{0, 1}, {1, 0}, {2, 1}}},
        {"nplurals=1; plural=0;", {{0, 0}, {7, 0}}},
        // Answers outside the forms, and a division by zero, give the first form.
        {"nplurals=2; plural=n+5;", {{1, 0}}},
        {"nplurals=2; plural=(n != 0 && 10 / n > 2);", {{0, 0}, {2, 1}, {5, 0}}},
        {"nplurals=2; plural=10 % n;", {{0, 0}, {3, 1}}},
    };
    for (const Case& c : cases) {
        auto rule = PluralRule::parse(c.rule);
        ASSERT_TRUE(rule) << c.rule;
        for (auto [n, form] : c.forms) EXPECT_EQ(rule->formFor(n), form) << c.rule << " n=" << n;
    }
}

TEST(PluralRule, RulesThatCannotBeReadAreRefused) {
    const std::string deep =
        "nplurals=2; plural=" + std::string(5000, '(') + "n" + std::string(5000, ')') + ";";
    for (const std::string& bad :
         {std::string(""), std::string("nplurals=2;"), std::string("nplurals=0; plural=0;"),
          std::string("nplurals=2; plural=(n;"), std::string("nplurals=2; plural=n ? 1;"),
          std::string("nplurals=2; plural=n @ 1;"),
          std::string("nplurals=2; plural=99999999999999999999999;"), deep})
        EXPECT_FALSE(PluralRule::parse(bad)) << bad.substr(0, 60);
}

TEST(MoCatalogue, ReadsEitherByteOrderAndRefusesEveryTruncation) {
    const std::vector<std::pair<std::string, std::string>> messages = {
        {"", "Language: ru\nPlural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : 2);\n"},
        {"Take", "Взять"},
        {std::string("robots\x04") + "Strong", "Сильные"},
        {std::string("{n} key\0{n} keys", 16),
         std::string("{n} ключ\0{n} ключей\0{n} ключей", 41)}};
    for (bool big : {false, true}) {
        const std::string image = moImage(messages, big);
        auto cat = MoCatalogue::parse(image);
        ASSERT_TRUE(cat) << big;
        EXPECT_EQ(cat->size(), 3u);
        EXPECT_EQ(cat->headerField("Language"), "ru");
        ASSERT_TRUE(cat->find("Take"));
        EXPECT_EQ(cat->find("Take")->front(), "Взять");
        EXPECT_EQ(cat->find(std::string("robots\x04") + "Strong")->front(), "Сильные");
        ASSERT_EQ(cat->find("{n} key")->size(), 3u);
        EXPECT_EQ(cat->plural().forms(), 3);
        EXPECT_EQ(cat->plural().formFor(21), 0);
        EXPECT_FALSE(cat->find("Pass"));
        // Cut anywhere before its last terminator, the file is no catalogue; nothing is read past
        // its end (ASan would say).
        for (size_t len = 0; len + 1 < image.size(); ++len) {
            const std::string cut = image.substr(0, len);
            EXPECT_FALSE(MoCatalogue::parse(cut)) << len;
        }
    }
    // Offsets and counts that point outside the file.
    std::string lying = moImage(messages, false);
    lying[8] = char(0xff);  // a count of messages the file cannot hold
    EXPECT_FALSE(MoCatalogue::parse(lying));
    EXPECT_FALSE(MoCatalogue::parse("not a catalogue at all"));
}

TEST(LanguageFromEnvironment, FollowsGettextsOrderAndMatchesByLanguage) {
    struct Case {
        LocaleEnvironment env;
        const char* want;
    };
    const Case cases[] = {
        {{"", "", "", ""}, "en"},
        {{"", "", "", "ru_RU.UTF-8"}, "ru"},
        {{"", "", "de_AT.UTF-8", "ru_RU.UTF-8"}, "de"},             // LC_MESSAGES before LANG
        {{"", "fr_FR.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8"}, "fr"},  // LC_ALL before both
        {{"uk:ru", "", "", "en_US.UTF-8"}, "uk"},                   // LANGUAGE first
        {{"eo:pl:de", "", "", "en_GB.UTF-8"}, "pl"},                // its first shipped entry
        {{"en:de", "", "", "de_DE.UTF-8"}, "en"},                   // English is a choice too
        {{"ru", "", "", "C"}, "en"},                                // LANGUAGE is ignored under C
        {{"ru", "C.UTF-8", "", "de_DE"}, "en"},
        {{"", "", "", "POSIX"}, "en"},
        {{"", "", "", "pt_BR.UTF-8@euro"}, "pt_BR"},
        {{"", "", "", "pt_PT.UTF-8"}, "pt_BR"},  // the nearest shipped one
        {{"", "", "", "tr_TR"}, "tr"},
        {{"", "", "", "es_MX.UTF-8"}, "es"},
        {{"", "", "", "ja_JP.UTF-8"}, "en"},
        {{"xx:yy", "", "", "zz"}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageFromEnvironment(c.env), c.want)
            << c.env.language << "|" << c.env.lcAll << "|" << c.env.lcMessages << "|" << c.env.lang;
}

TEST_F(I18n, TextsCountsAndNumbersAreSaidTheLanguagesWay) {
    EXPECT_STREQ(tr("Take"), "Take");
    EXPECT_EQ(trCount("{n} key", "{n} keys", 1), "1 key");
    EXPECT_EQ(trCount("{n} key", "{n} keys", 1234), "1,234 keys");
    EXPECT_EQ(formatPercent(45), "45%");

    ASSERT_TRUE(setLanguage("ru"));
    EXPECT_EQ(language().code, "ru");
    EXPECT_STREQ(tr("Take"), "Взять");
    EXPECT_STREQ(tr(NC_("robots", "Strong")), "Сильные");
    EXPECT_EQ(trCount("{n} key", "{n} keys", 1), "1 ключ");
    EXPECT_EQ(trCount("{n} key", "{n} keys", 3), "3 ключа");
    EXPECT_EQ(trCount("{n} key", "{n} keys", 11), "11 ключей");
    EXPECT_EQ(trCount("{n} key", "{n} keys", 21), "21 ключ");
    EXPECT_EQ(formatInteger(-1234567), "-1\u00a0234\u00a0567");
    EXPECT_EQ(
        fill(tr("{name} throws in: {defender} takes"), {{"name", "Ivo"}, {"defender", "Mila"}}),
        "Ivo подкидывает: Mila берёт");

    ASSERT_TRUE(setLanguage("de"));
    EXPECT_EQ(formatInteger(1234), "1.234");
    EXPECT_EQ(formatPercent(45), "45\u00a0%");
    ASSERT_TRUE(setLanguage("tr"));
    EXPECT_EQ(formatPercent(45), "%45");
    // A text the catalogue does not have is said as written; one the code asks for by a
    // context it does not have, too.
    EXPECT_STREQ(tr("Not a text of the game"), "Not a text of the game");
    EXPECT_STREQ(trc("nowhere", "Take"), "Take");

    // A code that is not shipped speaks the system's language and says so.
    EXPECT_FALSE(setLanguage("xx"));
    EXPECT_EQ(languageChoice(), "");
}

TEST_F(I18n, FillLeavesWhatItDoesNotKnow) {
    EXPECT_EQ(fill("{a} and {b}", {{"a", "1"}}), "1 and {b}");
    EXPECT_EQ(fill("{ {a}} {", {{"a", "x"}}), "{ x} {");
    EXPECT_EQ(fill("no braces", {{"a", "x"}}), "no braces");
    EXPECT_EQ(fill("{a}{a}", {{"a", "{a}"}}), "{a}{a}");  // values are not filled again
    std::string out = "kept ";
    fillInto(out, "{n}!", {{"n", "3"}});
    EXPECT_EQ(out, "kept 3!");
}

TEST_F(I18n, AMissingOrDamagedCatalogueSpeaksEnglish) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("mirel-i18n-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "de" / "LC_MESSAGES");
    std::ofstream(dir / "de" / "LC_MESSAGES" / "mirel.mo") << "garbage";
    setCatalogueDir(dir);
    EXPECT_TRUE(setLanguage("de"));
    EXPECT_STREQ(tr("Take"), "Take");
    EXPECT_TRUE(setLanguage("fr"));  // no file at all
    EXPECT_STREQ(tr("Take"), "Take");
    std::filesystem::remove_all(dir);
}

TEST_F(I18n, LabelsAreSaidAgainWhenTheLanguageChanges) {
    Engine e;
    Object& root = e.screenRoot();
    TextView& label = addText(root, "Label", N_("Take"), {}, {0, 0}, {200, 40});
    TextView& hidden = addText(root, "Hidden", N_("Pass"), {}, {0, 0}, {200, 40});
    hidden.object().setActive(false);  // an inactive label comes up in the new language too
    TextView& name = addText(root, "Name", N_("You"), {}, {0, 0}, {200, 40});
    name.text = "Mila";  // replaced since: left alone
    TextView& fixed = addText(root, "Fixed", std::string("Ivo"), {}, {0, 0}, {200, 40});

    // A record of the tree as built (the engine keeps one of a screen it uses again, and says
    // it again with the labels).
    BuiltState built;
    built.take(root);
    ASSERT_TRUE(setLanguage("fr"));
    built.sayAgain();
    EXPECT_EQ(label.text, "Ramasser");
    EXPECT_EQ(hidden.text, "Passer");
    EXPECT_EQ(name.text, "Mila");
    EXPECT_EQ(fixed.text, "Ivo");
    // Put back as built, a label comes back in the language spoken now, with the source it was
    // built with, and follows the next change.
    label.say([] { return std::string("something else"); });
    built.restore();
    EXPECT_EQ(label.text, "Ramasser");
    EXPECT_EQ(name.text, "Mila");
    ASSERT_TRUE(setLanguage("es"));
    EXPECT_EQ(label.text, "Recoger");
    EXPECT_EQ(name.text, "Mila");
}

// Every shipped catalogue: compiled, each translation keeps the {placeholders} of its text (a
// lost one would print nothing where a name or a card goes) and only letters the font has.
TEST_F(I18n, EveryShippedCatalogueKeepsItsPlaceholdersAndFitsTheFont) {
    const std::regex placeholder("\\{[a-z]+\\}");
    auto placeholders = [&](const std::string& s) {
        std::set<std::string> out;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder);
             it != std::sregex_iterator(); ++it)
            out.insert(it->str());
        return out;
    };
    std::set<char32_t> missing;
    auto checkGlyphs = [&](const std::string& f) {
        for (size_t i = 0; i < f.size();) {
            const auto b = static_cast<unsigned char>(f[i]);
            const size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
            char32_t c = n == 1 ? b : b & (0xff >> (n + 1));
            for (size_t k = 1; k < n && i + k < f.size(); ++k) c = (c << 6) | (f[i + k] & 0x3f);
            i += n;
            if (c >= 0x20 && (!fontHasGlyph(c, false) || !fontHasGlyph(c, true))) missing.insert(c);
        }
    };
    for (const Language& l : languages()) {
        // The language's own name, shown in the setting, is drawn too.
        checkGlyphs(std::string(l.name));
        if (l.code == "en") continue;
        const auto file = std::filesystem::path(MIREL_TEST_LOCALE) / std::string(l.code) /
                          "LC_MESSAGES" / "mirel.mo";
        auto cat = MoCatalogue::parse(readAll(file));
        ASSERT_TRUE(cat) << file;
        EXPECT_GT(cat->size(), 150u) << l.code;
        cat->forEach([&](const std::string& key, const std::vector<std::string>& forms) {
            const std::string id =
                key.substr(key.find('\x04') == std::string::npos ? 0 : key.find('\x04') + 1);
            for (const std::string& f : forms) {
                EXPECT_EQ(placeholders(f), placeholders(id)) << l.code << ": " << id << " -> " << f;
                checkGlyphs(f);
            }
        });
    }
    EXPECT_TRUE(missing.empty()) << "characters the font lacks: " << missing.size();
    shutdownText();
}
