/*
 * Turns a key code into a printable label, trying the named table first and then the low byte as a
 * character.
 */
#include "platform/keys.h"

#include <cstdio>

namespace platform
{

std::string key_name(std::uint16_t key)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(key));
    for (const key_name_entry &k : key_names) {
        if (k.code == key) {
            return std::string(k.name) + " (" + code + ")";
        }
    }
    const unsigned low = key & 0xFFu;
    if (key == 0) {
        return std::string("no key (") + code + ")";
    }
    if (low >= 0x20 && low < 0x7F) {
        return "'" + std::string(1, static_cast<char>(low)) + "' (" + code + ")";
    }
    // The low byte counts from 'A': 0x240A has 10 there, giving Ctrl-J.
    if (low >= 0x01 && low <= 0x1A) {
        return "Ctrl-" + std::string(1, static_cast<char>('A' + low - 1)) + " (" + code + ")";
    }
    return code;
}

} // namespace platform
