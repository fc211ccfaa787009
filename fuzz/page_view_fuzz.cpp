// Fuzz target: a web page for the page view, read and laid out. The first byte picks the view's
// width; the rest is the page. Links are resolved against a fixed address on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/log.h"
#include "platform/media/text.h"
#include "platform/pages/page_view.h"

using namespace platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogLevel(LogLevel::Error);
    // Fonts are found and opened once, before the first input, and released at exit: neither
    // is a leak of one input.
    (void)measureText(TextStyle{}, "warm up");
    (void)measureText(TextStyle{.bold = true}, "warm up");
    std::atexit(shutdownText);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const float width = 120.f + float(data[0]) * 4.f;
    const std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
    PageDocument doc = parseHtml(html);
    PageLayout layout =
        layoutPage(doc, width, PageTheme{}, "http://127.0.0.1:8420/rules/mirel?det=11#top");
    // Nothing is placed left of the page, and no text is wider than a line (long words are cut;
    // a list number of up to 12 characters may be).
    for (const PageSegment& s : layout.segments)
        if (s.box.x < 0 || (s.box.w > width && s.text.size() > 12)) __builtin_trap();
    return 0;
}
