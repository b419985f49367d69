#include "platform/keydecode.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/keys.h"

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
    // Control characters typed with Ctrl and a punctuation key.
    case 0x00: return 0x03; // Ctrl-@ (Ctrl-2)
    case 0x1C: return 0x2B; // Ctrl-backslash
    case 0x1D: return 0x1B; // Ctrl-]
    case 0x1E: return 0x07; // Ctrl-^ (Ctrl-6)
    case 0x1F: return 0x0C; // Ctrl-_ (Ctrl-minus)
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
        return keys::backspace;
    }
    return static_cast<std::uint16_t>(scan << 8 | c);
}

namespace {

constexpr unsigned char esc = 0x1B;

// The modifier parameter of a CSI sequence is 1 plus these bits.
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4, mod_meta = 8;

constexpr std::size_t longest_sequence = longest_key_sequence;

struct final_key {
    unsigned char final;
    std::uint16_t key;
};

// Keys named by the final byte of a CSI sequence (ESC [ ... final); parameters such as the
// modifier in ESC [ 1 ; 5 A do not change the key.
constexpr final_key csi_finals[] = {
    {'A', keys::up},   {'B', keys::down}, {'C', keys::right},     {'D', keys::left},
    {'H', keys::home}, {'F', keys::end},  {'Z', keys::shift_tab}, {'P', keys::f1},
    {'Q', keys::f2},   {'R', keys::f3},   {'S', keys::f4}, // with a modifier
};

// Keys of SS3 sequences (ESC O final): cursor keys in application mode, F1-F4, keypad Enter,
// rxvt's Ctrl-cursor keys.
constexpr final_key ss3_finals[] = {
    {'A', keys::up},   {'B', keys::down}, {'C', keys::right},     {'D', keys::left},
    {'a', keys::up},   {'b', keys::down}, {'c', keys::right},     {'d', keys::left},
    {'H', keys::home}, {'F', keys::end},  {'P', keys::f1},        {'Q', keys::f2},
    {'R', keys::f3},   {'S', keys::f4},   {'M', keys::pad_enter},
};

// The keypad in application mode (ESC O final) types these characters.
struct final_char {
    unsigned char final;
    char typed;
};
constexpr final_char ss3_keypad[] = {
    {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'X', '='},
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Keys of the ESC [ number ~ form (also ESC [ number ; modifier ~, and rxvt's $ ^ @ finals).
struct numbered_key {
    int number;
    std::uint16_t key;
};
constexpr numbered_key csi_numbers[] = {
    {1, keys::home}, {2, keys::ins},  {3, keys::del},  {4, keys::end},
    {5, keys::pgup}, {6, keys::pgdn}, {7, keys::home}, {8, keys::end}, // rxvt
    {11, keys::f1},  {12, keys::f2},  {13, keys::f3},  {14, keys::f4},
    {15, keys::f5},  {17, keys::f6},  {18, keys::f7},  {19, keys::f8},
    {20, keys::f9},  {21, keys::f10}, {23, keys::f11}, {24, keys::f12},
};

// The numbers of a CSI parameter string ("1;3"): a missing number counts as 1, as it does for
// the terminals. At most three are read.
struct csi_numbers_read {
    int value[3] = {1, 1, 1};
    int count = 0;
    bool ok = true;
};

csi_numbers_read read_numbers(std::string_view params)
{
    csi_numbers_read r;
    std::size_t at = 0;
    while (r.ok && r.count < 3 && at <= params.size()) {
        const std::size_t semicolon = std::min(params.find(';', at), params.size());
        if (semicolon > at) {
            auto [end, ec] =
                std::from_chars(params.data() + at, params.data() + semicolon, r.value[r.count]);
            r.ok = ec == std::errc{} && end == params.data() + semicolon;
        }
        ++r.count;
        at = semicolon + 1;
    }
    return r;
}

// The modifier bits of a modifier parameter.
int modifier_bits(int parameter)
{
    return parameter >= 1 ? parameter - 1 : 0;
}

// Backspace with a modifier, as the terminals that report modified keys send it (its code 127
// or 8): Alt-Backspace and Alt-Shift-Backspace; 0 for others.
std::uint16_t modified_backspace(int code, int modifier)
{
    const int bits = modifier_bits(modifier);
    if ((code != 127 && code != 8) || (bits & (mod_alt | mod_meta)) == 0) {
        return 0;
    }
    return (bits & mod_shift) != 0 ? keys::alt_shift_backspace : keys::alt_backspace;
}

// A key of the ESC [ number ; modifier ~ form whose modifier makes it a key of its own.
std::uint16_t modified_numbered_key(const csi_numbers_read &n)
{
    if (n.count < 2) {
        return 0;
    }
    if (n.value[0] == 27 && n.count == 3) {
        return modified_backspace(n.value[2], n.value[1]); // xterm's modifyOtherKeys form
    }
    const int bits = modifier_bits(n.value[1]);
    if (n.value[0] == 2 && (bits & mod_ctrl) != 0) {
        return keys::ctrl_ins;
    }
    if (bits == mod_shift && n.value[0] == 2) {
        return keys::shift_ins;
    }
    if (bits == mod_shift && n.value[0] == 3) {
        return keys::shift_del;
    }
    return 0;
}

// Up and Down with Alt (or Meta), or with Shift alone, in the ESC [ 1 ; modifier A form.
std::uint16_t modified_cursor_key(unsigned char final, const csi_numbers_read &n)
{
    if (n.count < 2) {
        return 0;
    }
    const int bits = modifier_bits(n.value[1]);
    if (bits == mod_shift) {
        return final == 'A' ? key_shift_up : final == 'B' ? key_shift_down : 0;
    }
    if ((bits & (mod_alt | mod_meta)) == 0) {
        return 0;
    }
    return final == 'A' ? keys::alt_up : final == 'B' ? keys::alt_down : 0;
}

template <std::size_t n>
std::uint16_t find_final(const final_key (&table)[n], unsigned char final)
{
    for (const auto &k : table) {
        if (k.final == final) {
            return k.key;
        }
    }
    return 0;
}

bool is_letter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Alt with a letter or a digit: the BIOS code with a zero low byte.
std::uint16_t alt_key_of(unsigned char c)
{
    if (is_letter(c)) {
        return static_cast<std::uint16_t>(scan_code_of_ascii(c) << 8);
    }
    if (c == '0') {
        return keys::alt_0;
    }
    if (c >= '1' && c <= '9') {
        return static_cast<std::uint16_t>(keys::alt_1 + (c - '1') * 0x100);
    }
    return 0;
}

decoded_key incomplete(bool wait_expired)
{
    // Nothing more came: the ESC was the Esc key on its own.
    return wait_expired ? decoded_key{keys::esc, 1} : decoded_key{};
}

// Pre: `bytes` starts with ESC '['.
decoded_key decode_csi(std::string_view bytes, bool wait_expired)
{
    const std::size_t n = bytes.size();
    if (n >= 3 && bytes[2] == '[') {
        // Linux console F1-F5: ESC [ [ A..E.
        if (n < 4) {
            return incomplete(wait_expired);
        }
        unsigned char f = static_cast<unsigned char>(bytes[3]);
        if (f < 0x40 || f > 0x7E) {
            return {0, 3};
        }
        std::uint16_t key =
            f >= 'A' && f <= 'E' ? static_cast<std::uint16_t>(keys::f1 + (f - 'A') * 0x100) : 0;
        return {key, 4};
    }
    std::size_t i = 2;
    while (i < n && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
        ++i;
    }
    const std::size_t params_end = i;
    bool rxvt_final = i < n && bytes[i] == '$'; // rxvt's Shift forms end in $
    if (!rxvt_final) {
        while (i < n && bytes[i] >= 0x20 && bytes[i] <= 0x2F) {
            ++i;
        }
    }
    if (i == n) {
        if (n >= longest_sequence) {
            return {0, n};
        }
        return incomplete(wait_expired);
    }
    unsigned char f = static_cast<unsigned char>(bytes[i]);
    if (!rxvt_final && (f < 0x40 || f > 0x7E)) {
        // Malformed: something other than a sequence byte came before the final byte.
        return {0, i};
    }
    const decoded_key unknown{0, i + 1};
    std::string_view params = bytes.substr(2, params_end - 2);
    if (!params.empty() && !is_digit(static_cast<unsigned char>(params[0])) && params[0] != ';') {
        return unknown; // private parameters: reports and mouse, no keys
    }
    if (i != params_end) {
        return unknown; // intermediate bytes: no key has them
    }
    if (f == '~' || f == 'u' || f == 'A' || f == 'B') {
        const csi_numbers_read n = read_numbers(params);
        if (n.ok) {
            std::uint16_t key = f == '~'   ? modified_numbered_key(n)
                                : f == 'u' ? modified_backspace(n.value[0], n.value[1])
                                           : modified_cursor_key(f, n);
            if (key != 0 || f == 'u') {
                return {key, i + 1};
            }
        }
    }
    if (f == '~' && params == "200") {
        return {paste_key, i + 1};
    }
    if (f == '~' || f == '^' || f == '@' || f == '$') {
        int number = 0;
        auto [end, ec] = std::from_chars(params.data(), params.data() + params.size(), number);
        (void)end;
        if (ec != std::errc{}) {
            return unknown;
        }
        for (const auto &k : csi_numbers) {
            if (k.number == number) {
                return {k.key, i + 1};
            }
        }
        return unknown;
    }
    return {find_final(csi_finals, f), i + 1};
}

// Pre: `bytes` starts with ESC 'O'.
decoded_key decode_ss3(std::string_view bytes, bool wait_expired)
{
    constexpr decoded_key alt_o{keys::alt_o, 2};
    const std::size_t n = bytes.size();
    std::size_t i = 2;
    // Old xterm modifier forms: ESC O 5 A, ESC O 1 ; 5 P.
    while (i < n && (is_digit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) {
        ++i;
    }
    if (i == n) {
        if (n >= longest_sequence) {
            return {0, n};
        }
        // A terminal sends its sequences at once: ESC O alone was Alt-O.
        return wait_expired ? alt_o : decoded_key{};
    }
    unsigned char f = static_cast<unsigned char>(bytes[i]);
    if (f < 0x40 || f > 0x7E) {
        return i == 2 ? alt_o : decoded_key{0, i};
    }
    if (std::uint16_t key = find_final(ss3_finals, f)) {
        return {key, i + 1};
    }
    for (const auto &k : ss3_keypad) {
        if (k.final == f) {
            return {bios_key_of_ascii(static_cast<unsigned char>(k.typed)), i + 1};
        }
    }
    return {0, i + 1};
}

// Pre: the first byte is 0x80 or above and the text is UTF-8.
decoded_key decode_utf8(std::string_view bytes, bool wait_expired)
{
    unsigned char lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return {0, 1}; // a stray continuation byte or no lead byte at all
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= bytes.size()) {
            return wait_expired ? decoded_key{0, bytes.size()} : decoded_key{};
        }
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) {
            return {0, k};
        }
    }
    // A character outside ASCII is no key of the program.
    return {0, length};
}

} // namespace

paste_scan scan_paste(std::string_view bytes)
{
    const std::size_t end = bytes.find(paste_end_mark);
    if (end != std::string_view::npos) {
        return {end, end + paste_end_mark.size(), true};
    }
    // The longest tail of the bytes that begins the end mark is held back.
    std::size_t held = std::min(bytes.size(), paste_end_mark.size() - 1);
    while (held > 0 && bytes.substr(bytes.size() - held) != paste_end_mark.substr(0, held)) {
        --held;
    }
    return {bytes.size() - held, bytes.size() - held, false};
}

decoded_key decode_key(std::string_view bytes, bool wait_expired, const key_quirks &quirks)
{
    const unsigned char b = static_cast<unsigned char>(bytes[0]);
    if (b == esc) {
        if (bytes.size() == 1) {
            return incomplete(wait_expired);
        }
        const unsigned char next = static_cast<unsigned char>(bytes[1]);
        if (next == '[') {
            return decode_csi(bytes, wait_expired);
        }
        if (next == 'O') {
            return decode_ss3(bytes, wait_expired);
        }
        if (std::uint16_t alt = alt_key_of(next)) {
            return {alt, 2};
        }
        if (next == 0x7F || (next == 0x08 && quirks.backspace_sends_ctrl_h)) {
            return {keys::alt_backspace, 2};
        }
        // Esc followed by something else: the Esc key, then the next byte on its own.
        return {keys::esc, 1};
    }
    if (b >= 0x80) {
        if (quirks.meta_sends_8bit) {
            if (b == 0xFF || (b == 0x88 && quirks.backspace_sends_ctrl_h)) {
                return {keys::alt_backspace, 1};
            }
            return {alt_key_of(b & 0x7F), 1};
        }
        if (quirks.utf8_text) {
            return decode_utf8(bytes, wait_expired);
        }
        return {0, 1};
    }
    if (b == 0x7F) {
        return {keys::backspace, 1};
    }
    if (b == 0x08) {
        return {quirks.backspace_sends_ctrl_h ? keys::backspace : keys::ctrl_backspace, 1};
    }
    return {bios_key_of_ascii(b), 1};
}

} // namespace platform
