// The set-up of a fuzz target that needs nothing but a quiet log: readers report each refusal,
// and a line per input would slow the fuzzer down and bury its own output. Include it once.
#pragma once

#include "platform/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::setLogLevel(platform::LogLevel::Error);
    return 0;
}
