#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace builder {

// A 64-bit FNV-1a digest as 16 hex digits: enough to tell whether what makes
// an output changed, not a defence against anyone.
inline std::string digest(const std::string& data) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace builder
