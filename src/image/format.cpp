#include "image/format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "image/catalogue.h"
#include "image/codec.h"

namespace
{

std::string hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// Lower case with runs of blanks as one space and no blanks at the ends: how choice texts are
// compared, so "keylock  ON" is "Keylock on".
std::string folded(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The stored-bytes part of a value: "(0xNN)" for one byte, "(bytes HH HH ...)" for more.
std::string bytes_suffix(const field_format &format, const u8 *bytes)
{
    if (format.length == 1) {
        return "(0x" + hex2(bytes[0] & format.mask) + ")";
    }
    std::string text = "(bytes";
    for (std::size_t k = 0; k < format.length; ++k) {
        text += " " + hex2(bytes[k] & format.mask);
    }
    return text + ")";
}

// Splits "TEXT (0xNN)" or "TEXT (bytes HH ...)" with exactly format.length bytes; false when the
// value does not end in stored bytes.
bool split_suffix(const field_format &format, std::string_view value, std::string_view &text,
                  u8 *bytes)
{
    if (!format.quoted) {
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
    }
    if (value.empty() || value.back() != ')') {
        return false;
    }
    const std::size_t open = value.rfind('(');
    if (open == std::string_view::npos) {
        return false;
    }
    std::string_view inside = value.substr(open + 1, value.size() - open - 2);
    std::vector<int> found;
    if (format.length == 1) {
        if (inside.size() != 4 || inside[0] != '0' || (inside[1] != 'x' && inside[1] != 'X')) {
            return false;
        }
        inside.remove_prefix(2);
        const int high = hex_digit(inside[0]);
        const int low = hex_digit(inside[1]);
        if (high < 0 || low < 0) {
            return false;
        }
        found.push_back(high * 16 + low);
    } else {
        if (inside.substr(0, 5) != "bytes") {
            return false;
        }
        inside.remove_prefix(5);
        while (!inside.empty()) {
            if (inside[0] != ' ' || inside.size() < 3) {
                return false;
            }
            const int high = hex_digit(inside[1]);
            const int low = hex_digit(inside[2]);
            if (high < 0 || low < 0) {
                return false;
            }
            found.push_back(high * 16 + low);
            inside.remove_prefix(3);
        }
        if (found.size() != format.length) {
            return false;
        }
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        bytes[k] = static_cast<u8>(found[k]);
    }
    text = value.substr(0, open);
    if (format.quoted) {
        // A text field's own blanks count: exactly one space comes before the stored bytes.
        if (text.empty() || text.back() != ' ') {
            return false;
        }
        text.remove_suffix(1);
        return true;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return true;
}

bool same_bytes(const field_format &format, const u8 *a, const u8 *b)
{
    for (std::size_t k = 0; k < format.length; ++k) {
        if ((a[k] & format.mask) != (b[k] & format.mask)) {
            return false;
        }
    }
    return true;
}

// Unescapes a text as byte_text writes it ("\\", "\xNN", and "\"" for a double quote); false on
// a byte that is not printable ASCII or a broken escape.
bool unescape(std::string_view text, std::string &bytes)
{
    bytes.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == '\\') {
            if (k + 1 < text.size() && (text[k + 1] == '\\' || text[k + 1] == '"')) {
                bytes += text[++k];
                continue;
            }
            if (k + 3 < text.size() && (text[k + 1] == 'x' || text[k + 1] == 'X') &&
                hex_digit(text[k + 2]) >= 0 && hex_digit(text[k + 3]) >= 0) {
                bytes += static_cast<char>(hex_digit(text[k + 2]) * 16 + hex_digit(text[k + 3]));
                k += 3;
                continue;
            }
            return false;
        }
        if (c < 0x20 || c >= 0x7F) {
            return false;
        }
        bytes += static_cast<char>(c);
    }
    return true;
}

bool is_nibble_char(char c)
{
    return c >= '0' && c <= '?';
}

bool is_decimal(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The 100 Hz digit a frequency shows after its 1 kHz digit.
char hundred_hz_digit(char khz)
{
    return khz == '2' || khz == '7' ? '5' : '0';
}

// Splits "MMM.DDDD" into its whole part and decimals: false unless both are decimal digits within
// the given counts.
bool split_decimal(std::string_view text, std::size_t whole_digits, std::string &whole,
                   std::string &decimals)
{
    const std::size_t point = text.find('.');
    std::string_view w = text.substr(0, point);
    std::string_view d =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    while (w.size() > 1 && w[0] == '0') {
        w.remove_prefix(1);
    }
    if (w.empty() || w.size() > whole_digits || d.size() > 4 || !is_decimal(w) || !is_decimal(d)) {
        return false;
    }
    whole = std::string(whole_digits - w.size(), '0') + std::string(w);
    decimals = std::string(d) + std::string(4 - d.size(), '0');
    return true;
}

bool read_frequency(std::string_view text, u8 *out)
{
    std::string work;
    if (text.size() == 8 && text[3] == '.') {
        work = std::string(text);
        for (std::size_t k = 0; k < 8; ++k) {
            if (k != 3 && !is_nibble_char(work[k])) {
                return false;
            }
        }
    } else {
        std::string whole;
        std::string decimals;
        if (!split_decimal(text, 3, whole, decimals)) {
            return false;
        }
        work = whole + "." + decimals;
    }
    if (work[7] != hundred_hz_digit(work[6])) {
        return false;
    }
    fsave(out, work.c_str());
    return true;
}

bool read_offset(std::string_view text, u8 *out)
{
    std::string work;
    if (text.size() == 7 && text[2] == '.') {
        work = std::string(text);
        for (std::size_t k = 0; k < 7; ++k) {
            if (k != 2 && !is_nibble_char(work[k])) {
                return false;
            }
        }
    } else {
        std::string whole;
        std::string decimals;
        if (!split_decimal(text, 2, whole, decimals)) {
            return false;
        }
        work = whole + "." + decimals;
    }
    if (work[6] != '0') {
        return false;
    }
    offsave(out, work.c_str());
    return true;
}

bool read_dtmf(std::string_view text, u8 *out, std::size_t digits)
{
    if (text.size() > digits) {
        return false;
    }
    char work[17] = {};
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == 'B' || c == 'b' || dtb(c) == 11) {
            return false;
        }
        work[k] = c;
    }
    if (digits == 16) {
        dtmf16_to_bcd(out, work);
    } else {
        dtmf3_to_bcd(out, work);
    }
    return true;
}

std::string dtmf_show(const u8 *bytes, std::size_t digits)
{
    char work[16];
    if (digits == 16) {
        bcd16_to_dtmf(work, bytes);
    } else {
        bcd3_to_dtmf(work, bytes);
    }
    std::string text(work, digits);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

field_format made(std::size_t length, bool quoted, std::function<std::string(const u8 *)> show,
                  std::function<bool(std::string_view, u8 *)> read, std::string accepts)
{
    field_format f;
    f.length = length;
    f.quoted = quoted;
    f.show = std::move(show);
    f.read = std::move(read);
    f.accepts = std::move(accepts);
    return f;
}

field_format make_text_format(std::size_t length)
{
    field_format f;
    f.length = length;
    f.quoted = true;
    f.show = [length](const u8 *bytes) { return byte_text(bytes, length); };
    f.read = [length](std::string_view text, u8 *out) {
        std::string bytes;
        if (!unescape(text, bytes) || bytes.size() > length) {
            return false;
        }
        std::memset(out, ' ', length);
        std::memcpy(out, bytes.data(), bytes.size());
        return true;
    };
    f.accepts = "up to " + std::to_string(length) +
                " characters in double quotes (\\xNN for a byte that is not printable ASCII, "
                "\\\\ for a backslash, \\\" for a double quote)";
    return f;
}

field_format make_hex_format(std::size_t length)
{
    field_format f;
    f.length = length;
    f.show = [length](const u8 *bytes) {
        std::string text;
        for (std::size_t k = 0; k < length; ++k) {
            text += (k > 0 ? " " : "") + hex2(bytes[k]);
        }
        return text;
    };
    f.read = [length](std::string_view text, u8 *out) {
        std::size_t count = 0;
        std::size_t k = 0;
        while (k < text.size()) {
            if (text[k] == ' ' || text[k] == '\t') {
                ++k;
                continue;
            }
            if (count == length || k + 1 >= text.size() || hex_digit(text[k]) < 0 ||
                hex_digit(text[k + 1]) < 0 ||
                (k + 2 < text.size() && text[k + 2] != ' ' && text[k + 2] != '\t')) {
                return false;
            }
            out[count++] = static_cast<u8>(hex_digit(text[k]) * 16 + hex_digit(text[k + 1]));
            k += 2;
        }
        return count == length;
    };
    f.accepts = std::to_string(length) + (length == 1 ? " byte" : " bytes") + " in hex, as \"FF\"" +
                (length > 1 ? " with a space between bytes" : "");
    return f;
}

} // namespace

field_format choice_format(std::function<std::string(u8)> show_byte, u8 mask, std::string accepts)
{
    // The texts and the lowest value showing each, built once.
    auto texts = std::make_shared<std::map<std::string, u8>>();
    std::vector<std::string> names;
    bool codes = false;
    for (unsigned v = 0; v < 256; ++v) {
        if ((v & ~static_cast<unsigned>(mask)) != 0) {
            continue;
        }
        const std::string text = show_byte(static_cast<u8>(v));
        if (text.find(" (0x") != std::string::npos) {
            continue;
        }
        if (texts->emplace(folded(text), static_cast<u8>(v)).second) {
            if (text.rfind("code ", 0) == 0) {
                codes = true;
            } else {
                names.push_back(text);
            }
        }
    }
    if (accepts.empty()) {
        if (names.size() > 16) {
            accepts = names.front() + ", " + names[1] + ", ..., " + names.back();
        } else {
            for (std::size_t k = 0; k < names.size(); ++k) {
                accepts += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
            }
        }
        if (codes) {
            accepts += " (or code N, a stored value the panel has no choice for)";
        }
    }
    field_format f;
    f.mask = mask;
    f.show = [show_byte, mask](const u8 *bytes) { return show_byte(bytes[0] & mask); };
    f.read = [texts](std::string_view text, u8 *out) {
        const auto found = texts->find(folded(text));
        if (found == texts->end()) {
            return false;
        }
        out[0] = found->second;
        return true;
    };
    f.accepts = accepts;
    return f;
}

const field_format &text_format(std::size_t length)
{
    static const field_format five = make_text_format(5);
    static const field_format eight = make_text_format(8);
    return length == 5 ? five : eight;
}

const field_format &password_format()
{
    static const field_format f = made(
        6, true,
        [](const u8 *bytes) {
            return byte_text(bytes,
                             static_cast<std::size_t>(std::find(bytes, bytes + 6, 0) - bytes));
        },
        [](std::string_view text, u8 *out) {
            std::string bytes;
            if (!unescape(text, bytes) || bytes.size() > 6 ||
                bytes.find('\0') != std::string::npos) {
                return false;
            }
            std::memset(out, 0, 6);
            std::memcpy(out, bytes.data(), bytes.size());
            return true;
        },
        "up to 6 characters in double quotes (\\xNN for a byte that is not printable ASCII; no "
        "\\x00)");
    return f;
}

const field_format &frequency_format()
{
    static const field_format f = made(
        3, false,
        [](const u8 *bytes) {
            char work[9];
            fload(work, bytes);
            return std::string(work);
        },
        read_frequency,
        "a frequency in MHz from 000.0000 to 999.9975 in 1 kHz steps, its last digit 5 after a "
        "1 kHz digit of 2 or 7 and 0 otherwise (145.5125, 433.5000)");
    return f;
}

const field_format &offset_format()
{
    static const field_format f = made(
        3, false,
        [](const u8 *bytes) {
            char work[8];
            offload(work, bytes);
            return std::string(work);
        },
        read_offset,
        "an offset in MHz from 00.0000 to 99.9990 in 1 kHz steps, its last digit 0 (the radio "
        "uses up to 15.9990)");
    return f;
}

const field_format &dtmf16_format()
{
    static const field_format f = made(
        8, true, [](const u8 *bytes) { return dtmf_show(bytes, 16); },
        [](std::string_view text, u8 *out) { return read_dtmf(text, out, 16); },
        "up to 16 DTMF digits (0-9, A, C, D, *, #) in double quotes; B cannot be stored, it ends "
        "the digits");
    return f;
}

const field_format &dtmf3_format()
{
    static const field_format f = made(
        2, true, [](const u8 *bytes) { return dtmf_show(bytes, 3); },
        [](std::string_view text, u8 *out) { return read_dtmf(text, out, 3); },
        "up to 3 DTMF digits (0-9, A, C, D, *, #) in double quotes");
    return f;
}

const field_format &hex_format(std::size_t length)
{
    static std::map<std::size_t, std::unique_ptr<field_format>> formats;
    auto &slot = formats[length];
    if (!slot) {
        slot = std::make_unique<field_format>(make_hex_format(length));
    }
    return *slot;
}

std::string exact_text(const field_format &format, const u8 *bytes)
{
    const std::string text = format.show(bytes);
    std::vector<u8> read(format.length);
    std::string error;
    if (read_value(format, text, read.data(), error) && same_bytes(format, read.data(), bytes)) {
        return text;
    }
    return text + " " + bytes_suffix(format, bytes);
}

bool read_value(const field_format &format, std::string_view value, u8 *out, std::string &error)
{
    while (!format.quoted && !value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!format.quoted && !value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    std::string_view text;
    std::vector<u8> stored_bytes(format.length);
    u8 *stored = stored_bytes.data();
    if (split_suffix(format, value, text, stored)) {
        for (std::size_t k = 0; k < format.length; ++k) {
            if ((stored[k] & ~format.mask) != 0) {
                error = "the stored bytes " + bytes_suffix(format, stored) +
                        " set bits this field does not hold";
                return false;
            }
        }
        // The stored bytes must show as the text given with them.
        const std::string shown = format.show(stored);
        const std::string suffix = bytes_suffix(format, stored);
        std::string shown_bytes;
        std::string text_bytes;
        const bool same = format.quoted
                              ? unescape(shown, shown_bytes) && unescape(text, text_bytes) &&
                                    shown_bytes == text_bytes
                              : folded(shown) == folded(value) || folded(shown) == folded(text);
        if (!same) {
            error = "the stored bytes " + suffix + " show as \"" + shown + "\", not \"" +
                    std::string(text) + "\"";
            return false;
        }
        std::memcpy(out, stored, format.length);
        return true;
    }
    std::memset(out, 0, format.length);
    if (!format.read(value, out)) {
        error = "\"" + std::string(value) + "\" cannot be stored; it takes " + format.accepts;
        return false;
    }
    for (std::size_t k = 0; k < format.length; ++k) {
        out[k] &= format.mask;
    }
    return true;
}
