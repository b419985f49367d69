/*
 * Escapes text in a single pass, byte by byte, so a multibyte character becomes several escapes.
 */
#include "platform/safe_text.h"

namespace platform
{

std::string terminal_safe(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would otherwise give negative indexes into
        // digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

} // namespace platform
