// Fuzz target: one line of a headless script, split into its words the way the driver does, and
// every word read as a number the way commands take one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/script_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    for (const std::string& word : mirel::parseScriptLine(line))
        if (auto v = mirel::scriptNumber(word); v && !std::isfinite(*v)) __builtin_trap();
    return 0;
}
