// Key codes as the tests compare them: a failure prints each key by its name and code
// ("Alt-S (0x1F00)"), from the platform's table of key names.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/keys.h"

struct key_code {
    std::uint16_t code;
};

inline bool operator==(key_code a, key_code b)
{
    return a.code == b.code;
}
inline bool operator!=(key_code a, key_code b)
{
    return a.code != b.code;
}
inline std::ostream &operator<<(std::ostream &out, key_code k)
{
    return out << platform::key_name(k.code);
}
