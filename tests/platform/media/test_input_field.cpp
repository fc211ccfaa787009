// What typing puts into an input field: printable characters of well-formed UTF-8 up to the
// field's limit. A broken sequence ends what is taken, and UTF-8 that is ill-formed in the strict
// sense (an overlong form, a surrogate, a code point past U+10FFFF) counts as broken: it could
// otherwise smuggle a character past a filter that looks at the decoded text, or reach a store
// that refuses it.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

TEST(InputField, TakesWellFormedCharactersAndStopsAtTheFirstIllFormedSequence) {
    Engine e;
    Object& o = e.screenRoot().createChild("Name");
    o.setSize(300, 50);
    InputField& field = o.addComponent<InputField>();
    field.characterLimit = 5;
    e.step(kFrameSeconds);
    struct Case {
        const char* what;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"letters of one to four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x83\x8F",
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x83\x8F"},
        {"controls are dropped, the rest goes on", "a\tb\x7Fz", "abz"},
        {"up to the limit in characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"a stray byte", "ab\xFFxy", "ab"},
        {"a cut sequence", "ab\xE2\x82", "ab"},
        {"'/' overlong in two bytes", "ab\xC0\xAFxy", "ab"},
        {"'/' overlong in three", "ab\xE0\x80\xAFxy", "ab"},
        {"a NUL overlong in two (a filter that stops at NUL misses it)", "ab\xC0\x80xy", "ab"},
        {"a surrogate", "ab\xED\xA0\x80xy", "ab"},
        {"past U+10FFFF", "ab\xF4\x90\x80\x80xy", "ab"},
    };
    for (const Case& c : cases) {
        field.setText("");
        field.activate();
        ASSERT_TRUE(field.focused());
        e.input().textInput(c.typed);
        e.step(kFrameSeconds);
        EXPECT_EQ(field.text(), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace platform
