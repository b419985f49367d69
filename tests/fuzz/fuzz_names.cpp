// File names as the file list shows them, on arbitrary bytes: one cell per character, so never
// more cells than bytes and never a NUL cell; printable ASCII stays as it is. And as the command
// line's messages show them: printable ASCII only, each other byte as \xNN, nothing cut; and
// quoted as a value, cut to a line on a whole character with the length after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/safe_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view name(reinterpret_cast<const char *>(data), size);
    const std::string cells = platform::cp437_of_utf8(name);
    if (cells.size() > name.size() || cells.find('\0') != std::string::npos) {
        std::abort();
    }
    bool ascii = true;
    for (unsigned char c : name) {
        ascii = ascii && c >= 0x20 && c < 0x7F;
    }
    if (ascii && cells != name) {
        std::abort();
    }
    const std::string shown = platform::terminal_safe(name);
    std::size_t escaped = 0;
    for (unsigned char c : shown) {
        if (c < 0x20 || c >= 0x7F) {
            std::abort();
        }
    }
    for (unsigned char c : name) {
        escaped += c >= 0x20 && c < 0x7F ? 0 : 1;
    }
    if (shown.size() != name.size() + 3 * escaped || (ascii && shown != name)) {
        std::abort();
    }
    // Quoted in a message: whole when its escaped text fits, else cut to a prefix of it that
    // ends on no part of an escape, followed by its length.
    const std::string quoted = platform::quoted_value(name);
    if (shown.size() <= platform::quoted_limit) {
        if (quoted != "\"" + shown + "\"") {
            std::abort();
        }
    } else {
        const std::string tail = "...\" (" + std::to_string(name.size()) + " bytes)";
        if (quoted.size() < tail.size() + 1 || quoted[0] != '"' ||
            quoted.compare(quoted.size() - tail.size(), tail.size(), tail) != 0) {
            std::abort();
        }
        // The shown part: the escaped text of the name's first bytes, as much as fits.
        const std::size_t cut = quoted.size() - 1 - tail.size();
        std::size_t whole = 0;
        std::size_t taken = 0;
        while (taken < name.size() &&
               whole + platform::terminal_safe(name.substr(taken, 1)).size() <= cut) {
            whole += platform::terminal_safe(name.substr(taken++, 1)).size();
        }
        if (whole != cut || cut > platform::quoted_limit || cut + 4 <= platform::quoted_limit ||
            quoted.compare(1, cut, shown, 0, cut) != 0) {
            std::abort();
        }
    }
    return 0;
}
