// Fuzz target: a compiled message catalogue (.mo) and the plural rule in its header, as the game
// reads them from its locale folder. Every form a rule picks is one the catalogue has room for.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/mo_catalogue.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto cat = platform::MoCatalogue::parse(bytes)) {
        const int forms = cat->plural().forms();
        for (uint64_t n : {0ull, 1ull, 2ull, 5ull, 11ull, 21ull, 101ull, 1000000ull, ~0ull}) {
            const int f = cat->plural().formFor(n);
            if (f < 0 || f >= forms) __builtin_trap();
        }
        cat->forEach([](const std::string&, const std::vector<std::string>& translations) {
            if (translations.empty()) __builtin_trap();
        });
    }
    // The same bytes as a header's Plural-Forms value.
    if (auto rule = platform::PluralRule::parse(bytes))
        for (uint64_t n : {0ull, 1ull, 7ull, 12ull, ~0ull})
            if (rule->formFor(n) >= rule->forms()) __builtin_trap();
    return 0;
}
