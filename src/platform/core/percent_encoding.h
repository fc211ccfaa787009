// Percent-encoding (RFC 3986) of values placed into an address or a form: every byte outside the
// unreserved set (A-Z a-z 0-9 - . _ ~) as %XX. The log's secret masking also asks for the other
// spellings a server or a browser may produce. No dependencies.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct PercentStyle {
    bool lowerHex = false;      // %2f rather than %2F
    bool everyByte = false;     // unreserved bytes escaped too
    bool plusForSpace = false;  // ' ' as '+', as form bodies write it
};

std::string percentEncode(std::string_view text, PercentStyle style = {});

}  // namespace platform
