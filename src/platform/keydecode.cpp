#include "platform/keydecode.h"

#include <cctype>

namespace platform {

unsigned char scan_code_of_ascii(unsigned char c)
{
    static constexpr unsigned char letters[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (c >= 'a' && c <= 'z') {
        return letters[c - 'a'];
    }
    if (c >= 'A' && c <= 'Z') {
        return letters[c - 'A'];
    }
    if (c >= '1' && c <= '9') {
        return static_cast<unsigned char>(0x02 + (c - '1'));
    }
    switch (c) {
    case '0': case ')': return 0x0B;
    case '!': return 0x02;
    case '@': return 0x03;
    case '#': return 0x04;
    case '$': return 0x05;
    case '%': return 0x06;
    case '^': return 0x07;
    case '&': return 0x08;
    case '*': return 0x09;
    case '(': return 0x0A;
    case '-': case '_': return 0x0C;
    case '=': case '+': return 0x0D;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return 0x39;
    case 0x1B: return 0x01;
    case 0x08: case 0x7F: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0D: return 0x1C;
    default: return 0;
    }
}

std::uint16_t bios_key_of_ascii(unsigned char c)
{
    if (c >= 0x80) {
        return 0;
    }
    if (c >= 0x01 && c <= 0x1A && c != 0x08 && c != 0x09 && c != 0x0D) {
        // Ctrl-letter: the letter's scan code with the control character.
        return static_cast<std::uint16_t>(scan_code_of_ascii(static_cast<unsigned char>('a' + c - 1)) << 8 | c);
    }
    unsigned char scan = scan_code_of_ascii(c);
    if (c == 0x7F) {
        return 0x0E08;
    }
    return static_cast<std::uint16_t>(scan << 8 | c);
}

decoded_key decode_key(std::string_view bytes, bool wait_expired, const key_quirks &quirks)
{
    (void)quirks;
    unsigned char b = static_cast<unsigned char>(bytes[0]);
    if (b == 0x1B) {
        if (bytes.size() == 1) {
            return wait_expired ? decoded_key{0x011B, 1} : decoded_key{};
        }
    }
    return {bios_key_of_ascii(b), 1};
}

} // namespace platform
