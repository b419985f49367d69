// File names as the file list shows them, on arbitrary bytes: one cell per character, so never
// more cells than bytes and never a NUL cell; printable ASCII stays as it is. And as the command
// line's messages show them: printable ASCII only, each other byte as \xNN, nothing cut.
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
    return 0;
}
