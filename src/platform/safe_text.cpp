/*
 * Escapes outside bytes one at a time through a single routine, which the two bounded forms share
 * to build their output piece by piece and stop at the limit.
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
        // Where char is signed, a byte such as 0xE9 is negative and would index digits out of
        // range.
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

namespace
{

// The escaped value in `quote`s, cut to quoted_limit characters with its length after it.
std::string shown_value(std::string_view value, const char *quote)
{
    std::string shown = quote;
    // The opening quote is added in, so it uses up none of the 64 characters.
    const std::size_t limit = shown.size() + quoted_limit;
    std::size_t taken = 0;
    for (; taken < value.size(); ++taken) {
        const std::string piece = terminal_safe(value.substr(taken, 1));
        // An escape goes in whole or not at all: after 62 characters, \x0a would make 66, so the
        // cut comes at 62.
        if (shown.size() + piece.size() > limit) {
            break;
        }
        shown += piece;
    }
    if (taken == value.size()) {
        return shown + quote;
    }
    return shown + "..." + quote + " (" + std::to_string(value.size()) + " bytes)";
}

} // namespace

std::string quoted_value(std::string_view value)
{
    return shown_value(value, "\"");
}

std::string bounded_name(std::string_view name)
{
    return shown_value(name, "");
}

} // namespace platform
