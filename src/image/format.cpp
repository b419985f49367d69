/*
 * Translates between the stored bytes of a radio field and the text a person reads or types, by
 * way of field_format objects that carry the functions for one kind of field. For output,
 * exact_text shows the bytes and adds them in parentheses when the text alone would not read back
 * to them. For input, read_value splits off such stored bytes or hands the text to the format's
 * own read, and store_value then merges the result into the field under the format's mask.
 * Frequencies and offsets are calculated as whole numbers of 100 Hz, so 145.5125 MHz is 1455125.
 * The fixed formats are built at their first use and handed out by reference.
 */
#include "image/format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "image/codec.h"
#include "platform/outcome.h"
#include "platform/safe_text.h"

namespace
{

// Only the low byte is kept, so the result is two digits long whatever is passed.
std::string hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// Gives -1 for anything but a hex digit, so callers test for a negative value before they combine
// two digits.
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
    // Bits outside the mask are cleared first, so they never appear as part of this field's value.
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
    // In a quoted field a trailing blank is content, so only the other kinds are trimmed before
    // the closing parenthesis is looked for.
    if (!format.quoted) {
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
    }
    if (value.empty() || value.back() != ')') {
        return false;
    }
    // The last parenthesis is the one that counts, so a text with parentheses of its own, as "A
    // (B) (0x05)", is split before "(0x05)".
    const std::size_t open = value.rfind('(');
    if (open == std::string_view::npos) {
        return false;
    }
    // Leaves out both parentheses: in "X (0x05)" open is 2 and the size 8, so 4 characters from
    // position 3 are taken, "0x05".
    std::string_view inside = value.substr(open + 1, value.size() - open - 2);
    std::vector<int> found;
    if (format.length == 1) {
        // Exactly four characters are accepted, so "0x5" and "0x005" do not count as stored bytes
        // and the whole value is treated as plain text.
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
            // Each byte takes one blank and two digits, three characters in all; a doubled blank
            // or a single digit ends the attempt.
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
        // A different number of bytes is not reported here: the value is then read as text, and
        // the format's own read decides about it.
        if (found.size() != format.length) {
            return false;
        }
    }
    // `bytes` is filled before the last check on a quoted text, so after a false result both
    // outputs may have changed and must not be used.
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

// Compares under the mask, so two bytes that differ only in bits outside the field count as equal.
bool same_bytes(const field_format &format, const u8 *a, const u8 *b)
{
    for (std::size_t k = 0; k < format.length; ++k) {
        if ((a[k] & format.mask) != (b[k] & format.mask)) {
            return false;
        }
    }
    return true;
}

// Unescapes a text as byte_text writes it ("\\", "\xNN", and "\"" for a double quote); fails on
// a byte that is not printable ASCII or a broken escape, the message saying which.
platform::outcome unescape(std::string_view text, std::string &bytes)
{
    // On failure `bytes` holds what was read up to the fault, so callers use it only after
    // success.
    bytes.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == '\\') {
            // The increment steps over the escaped character, and the loop's own increment then
            // goes past it.
            if (k + 1 < text.size() && (text[k + 1] == '\\' || text[k + 1] == '"')) {
                bytes += text[++k];
                continue;
            }
            // Both digits must be there: "\x4" at the end of the text falls through to the failure
            // below. "\x41" gives the byte 0x41 and moves on by four characters in all.
            if (k + 3 < text.size() && (text[k + 1] == 'x' || text[k + 1] == 'X') &&
                hex_digit(text[k + 2]) >= 0 && hex_digit(text[k + 3]) >= 0) {
                bytes += static_cast<char>(hex_digit(text[k + 2]) * 16 + hex_digit(text[k + 3]));
                k += 3;
                continue;
            }
            // For a lone backslash at the end substr simply yields that one character.
            return platform::outcome::failure(
                platform::quoted_value(text.substr(k, 2)) +
                " is no escape (\\\\ is a backslash, \\\" a double quote, \\xNN a byte)");
        }
        if (c < 0x20 || c >= 0x7F) {
            // The whole character, when it is one of several bytes (UTF-8).
            std::size_t end = k + 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. Taking them along lets the
            // message quote the character whole instead of a broken first byte.
            while (c >= 0x80 && end < text.size() &&
                   (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
                ++end;
            }
            return platform::outcome::failure(platform::quoted_value(text.substr(k, end - k)) +
                                              " is not one of the radio's characters (printable "
                                              "ASCII; write any other byte as \\xNN)");
        }
        bytes += static_cast<char>(c);
    }
    return platform::outcome::done();
}

// The sixteen ASCII characters from '0' to '?' stand for the nibbles 0 to 15, so a stored nibble
// of 12 is written '<'. This lets a field with digits above 9 still have a text.
bool is_nibble_char(char c)
{
    return c >= '0' && c <= '?';
}

// An empty text passes, which split_decimal relies on for ".6" and "145", where one side of the
// point has no digits.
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
    // A 1 kHz digit of 2 or 7 stands for 2.5 or 7.5 kHz: 145.512 shows as 145.5125, while 145.513
    // shows as 145.5130.
    return khz == '2' || khz == '7' ? '5' : '0';
}

// How a decimal number of MHz reads.
enum class number_form { ok, not_a_number, too_large, too_fine };

// Splits a decimal number of MHz ("145.5", "0145.500000", ".6") into its whole part, padded to
// `whole_digits`, and four decimals. Digits past the fourth decimal must be zero: the value is
// taken when its number is one the field holds and refused when it would have to be rounded.
number_form split_decimal(std::string_view text, std::size_t whole_digits, std::string &whole,
                          std::string &decimals)
{
    // Without a point `find` gives npos, and substr then takes the whole text as the part before
    // it.
    const std::size_t point = text.find('.');
    std::string_view w = text.substr(0, point);
    std::string_view d =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // At least one side needs digits, so an empty text and a lone "." are no numbers.
    if ((w.empty() && d.empty()) || !is_decimal(w) || !is_decimal(d)) {
        return number_form::not_a_number;
    }
    // Leading zeros go before the length is checked, so "0145.5" still fits three whole digits.
    while (!w.empty() && w[0] == '0') {
        w.remove_prefix(1);
    }
    if (w.size() > whole_digits) {
        return number_form::too_large;
    }
    // Looks only at digits past the fourth: "145.51250" is taken and "145.51255" is refused.
    for (std::size_t k = 4; k < d.size(); ++k) {
        if (d[k] != '0') {
            return number_form::too_fine;
        }
    }
    d = d.substr(0, 4);
    // Pads on the left here and on the right below: "7.6" with two whole digits becomes "07" and
    // "6000".
    whole = std::string(whole_digits - w.size(), '0') + std::string(w);
    decimals = std::string(d) + std::string(4 - d.size(), '0');
    return number_form::ok;
}

const char *const too_fine_reason =
    "it would have to be rounded (the radio keeps 1 kHz steps, so no digit past the fourth "
    "decimal but 0)";

// The text of a packed field in its fixed form ("145.5125", "07.6000"), as the dump writes it
// even for digits above 9; else the decimal number, made fixed. A failure when it is neither,
// with the reason when one is worth saying.
platform::outcome fixed_form(std::string_view text, std::size_t whole_digits, std::string &work)
{
    // Whole digits, the point and four decimals: 8 characters for a frequency, 7 for an offset.
    const std::size_t size = whole_digits + 5;
    if (text.size() == size && text[whole_digits] == '.') {
        bool nibbles = true;
        for (std::size_t k = 0; k < size; ++k) {
            nibbles = nibbles && (k == whole_digits || is_nibble_char(text[k]));
        }
        // A text already in the fixed form is taken unchanged, so characters above '9' survive;
        // split_decimal would refuse them.
        if (nibbles) {
            work = std::string(text);
            return platform::outcome::done();
        }
    }
    std::string whole;
    std::string decimals;
    switch (split_decimal(text, whole_digits, whole, decimals)) {
    case number_form::ok:
        work = whole + "." + decimals;
        return platform::outcome::done();
    case number_form::too_fine:
        return platform::outcome::failure(too_fine_reason);
    default:
        // Numbers that are too large and texts that are no number give no reason of their own;
        // read_value then answers with what the field accepts.
        return platform::outcome::failure({});
    }
}

// The value of a fixed text ("145.5220"), none when a digit is not decimal.
std::optional<long> text_units(const std::string &work)
{
    // Skipping the point makes the result a count of 100 Hz: "145.5220" becomes 1455220.
    long units = 0;
    for (char c : work) {
        if (c == '.') {
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        units = units * 10 + (c - '0');
    }
    return units;
}

// Accepts only a text that the stored field would show again unchanged. The check comes before
// fsave, so a refused text leaves `out` alone.
platform::outcome read_frequency(std::string_view text, u8 *out)
{
    std::string work;
    if (platform::outcome fixed = fixed_form(text, 3, work); !fixed) {
        return fixed;
    }
    // In "145.5125" character 6 is the 1 kHz digit and character 7 the 100 Hz digit, which is not
    // free but follows from the one before it.
    if (work[7] != hundred_hz_digit(work[6])) {
        const std::optional<long> units = text_units(work);
        // Digits above 9 have no value to compute neighbours from, so this failure carries no
        // reason.
        if (!units) {
            return platform::outcome::failure({});
        }
        // For "145.5120" the message says it would show as 145.5125 and names 145.5110 and
        // 145.5125 as the nearest.
        return platform::outcome::failure("the radio keeps 1 kHz steps, so it would show as " +
                                          frequency_text(shown_frequency(*units)) + "; " +
                                          nearest_frequencies_text(*units));
    }
    fsave(out, work.c_str());
    return platform::outcome::done();
}

platform::outcome read_offset(std::string_view text, u8 *out)
{
    std::string work;
    if (platform::outcome fixed = fixed_form(text, 2, work); !fixed) {
        return fixed;
    }
    // Character 6 is the 100 Hz digit, as in "07.6005". Unlike a frequency, an offset has no
    // implied 5, so only 0 is accepted.
    if (work[6] != '0') {
        std::string why = "its 100 Hz digit is not stored";
        const std::optional<long> units = text_units(work);
        if (units) {
            why += "; " + nearest_offsets_text(*units);
        }
        return platform::outcome::failure(std::move(why));
    }
    offsave(out, work.c_str());
    return platform::outcome::done();
}

platform::outcome read_dtmf(std::string_view text, u8 *out, std::size_t digits)
{
    if (text.size() > digits) {
        return platform::outcome::failure(std::to_string(text.size()) +
                                          " digits where the field holds " +
                                          std::to_string(digits));
    }
    // Room for 16 digits and a terminator. The zeros end the text wherever the digits stop.
    char work[17] = {};
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // Tested ahead of the general check so that B gets its own reason: its nibble is the end
        // mark.
        if (c == 'B' || c == 'b') {
            return platform::outcome::failure("B cannot be stored, it ends the digits");
        }
        // The value 11 from dtb is taken to mean that the character is no digit, the same number
        // as the end mark nibble B.
        if (dtb(c) == 11) {
            return platform::outcome::failure("'" + std::string(1, c) + "' is not a DTMF digit");
        }
        work[k] = c;
    }
    if (digits == 16) {
        dtmf16_to_bcd(out, work);
    } else {
        dtmf3_to_bcd(out, work);
    }
    return platform::outcome::done();
}

std::string dtmf_show(const u8 *bytes, std::size_t digits)
{
    char work[16];
    if (digits == 16) {
        bcd16_to_dtmf(work, bytes);
    } else {
        bcd3_to_dtmf(work, bytes);
    }
    // Built with an explicit length, so `work` needs no terminator; the blanks at the end are then
    // dropped, and a field without digits shows as an empty text.
    std::string text(work, digits);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Takes the format by value and returns it, so a note can be added in the expression that
// initialises a static format.
field_format with_note(field_format f, std::function<std::string(const u8 *)> note)
{
    f.note = std::move(note);
    return f;
}

// The digits of a DTMF field that holds more than its digits tell (nibbles after the end mark,
// the unread low nibble of the DSQ code's second byte).
std::string dtmf_note(const u8 *bytes, std::size_t digits)
{
    // Eight bytes serve both kinds: sixteen digits fill them all, three digits use the first two.
    u8 read[8] = {};
    const std::string shown = dtmf_show(bytes, digits);
    const std::size_t length = digits == 16 ? 8 : 2;
    // Converts the shown digits back and compares. Equal bytes mean the text tells everything, and
    // the empty result says there is nothing to note.
    if (read_dtmf(shown, read, digits) && std::memcmp(read, bytes, length) == 0) {
        return {};
    }
    return held_note("\"" + shown + "\"", "bytes");
}

// Sets the members a format of several bytes needs; what is not set here keeps the default of
// field_format, and callers add value, put or note afterwards.
field_format made(std::size_t length, bool quoted, std::function<std::string(const u8 *)> show,
                  std::function<platform::outcome(std::string_view, u8 *)> read,
                  std::string accepts)
{
    field_format f;
    f.length = length;
    f.quoted = quoted;
    f.show = std::move(show);
    f.read = std::move(read);
    f.accepts = std::move(accepts);
    return f;
}

std::string too_long(std::size_t given, std::size_t length)
{
    return std::to_string(given) + " characters where the field holds " + std::to_string(length);
}

field_format make_text_format(std::size_t length)
{
    field_format f;
    f.length = length;
    f.quoted = true;
    // The length is captured by value because these functions live on in the format after this
    // call has returned.
    f.show = [length](const u8 *bytes) { return byte_text(bytes, length); };
    f.read = [length](std::string_view text, u8 *out) {
        std::string bytes;
        if (platform::outcome unescaped = unescape(text, bytes); !unescaped) {
            return unescaped;
        }
        // Counts bytes after unescaping, so "\x41" is one character. The check also keeps the
        // memcpy below inside the field.
        if (bytes.size() > length) {
            return platform::outcome::failure(too_long(bytes.size(), length));
        }
        // Filling with blanks first pads a short text: "AB" in a field of five is stored with
        // three blanks after it.
        std::memset(out, ' ', length);
        std::memcpy(out, bytes.data(), bytes.size());
        return platform::outcome::done();
    };
    // Reports the first byte that cannot be typed. A note is a sentence without its subject, hence
    // the blank at its start.
    f.note = [length](const u8 *bytes) -> std::string {
        for (std::size_t k = 0; k < length; ++k) {
            if (bytes[k] < 0x20 || bytes[k] >= 0x7F) {
                return " cannot type the byte \\x" + hex2(bytes[k]);
            }
        }
        return {};
    };
    f.accepts = "up to " + std::to_string(length) +
                " characters in double quotes (\\xNN for a byte that is not printable ASCII, "
                "\\\\ for a backslash, \\\" for a double quote)";
    return f;
}

// Reads hex bytes separated by blanks; a failure with the reason when they are not exactly
// `length`.
platform::outcome read_hex(std::string_view text, u8 *out, std::size_t length)
{
    std::size_t count = 0;
    std::size_t k = 0;
    while (k < text.size()) {
        if (text[k] == ' ' || text[k] == '\t') {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
            ++end;
        }
        const std::string_view pair = text.substr(k, end - k);
        if (pair.size() != 2 || hex_digit(pair[0]) < 0 || hex_digit(pair[1]) < 0) {
            return platform::outcome::failure(platform::quoted_value(pair) +
                                              " is not a byte in hex");
        }
        // Surplus bytes are counted but not stored, so `out` is never overrun and the message
        // below can give the full number.
        if (count < length) {
            out[count] = static_cast<u8>(hex_digit(pair[0]) * 16 + hex_digit(pair[1]));
        }
        ++count;
        k = end;
    }
    // An empty text ends up here with a count of 0. On any failure `out` may hold part of the
    // bytes.
    if (count != length) {
        return platform::outcome::failure(std::to_string(count) +
                                          (count == 1 ? " byte" : " bytes") +
                                          " where the field has " + std::to_string(length));
    }
    return platform::outcome::done();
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
    f.read = [length](std::string_view text, u8 *out) { return read_hex(text, out, length); };
    f.accepts = std::to_string(length) + (length == 1 ? " byte" : " bytes") + " in hex, as \"FF\"" +
                (length > 1 ? " with a space between bytes" : "");
    return f;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Gives texts a common form, so that case, spacing and the way a number is written do not matter
// in a comparison: "5.00 kHz" and "5khz" both become "5 khz", and "07" becomes "7".
std::string choice_key(std::string_view text)
{
    std::string key;
    std::size_t k = 0;
    // Tokens are joined by one space, wherever blanks stood or did not stand in the text.
    auto add = [&key](const std::string &token) { key += (key.empty() ? "" : " ") + token; };
    while (k < text.size()) {
        const char c = text[k];
        if (is_blank(c)) {
            ++k;
            continue;
        }
        // A point begins a number only when a digit follows, so ".6" becomes "0.6" while a point
        // elsewhere is a token of its own.
        if (is_digit(c) || (c == '.' && k + 1 < text.size() && is_digit(text[k + 1]))) {
            std::size_t end = k;
            while (end < text.size() && is_digit(text[end])) {
                ++end;
            }
            std::string whole(text.substr(k, end - k));
            std::string fraction;
            // A point right after the digits belongs to the number even with nothing behind it:
            // "5." gives the same key as "5".
            if (end < text.size() && text[end] == '.') {
                std::size_t f = end + 1;
                while (f < text.size() && is_digit(text[f])) {
                    ++f;
                }
                fraction = std::string(text.substr(end + 1, f - end - 1));
                end = f;
            }
            // For a number of zeros only, find_first_not_of returns npos; the minimum turns that
            // into erasing everything, and the "0" is put back below.
            whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
            while (!fraction.empty() && fraction.back() == '0') {
                fraction.pop_back();
            }
            add((whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction));
            k = end;
            continue;
        }
        if (is_letter(c)) {
            std::size_t end = k;
            std::string word;
            while (end < text.size() && is_letter(text[end])) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[end])));
                ++end;
            }
            add(word);
            k = end;
            continue;
        }
        // Any other character is kept as a token, so signs such as '-' or '+' still tell two
        // choices apart.
        add(std::string(1, c));
        ++k;
    }
    return key;
}

// Counts the insertions, deletions, replacements and swaps of neighbours that turn one text into
// the other. Any distance above `limit` comes back as limit + 1, which lets the work stop early.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // The distance is at least the difference in length, so such a pair needs no table.
    if ((n > m ? n - m : m - n) > limit) {
        return limit + 1;
    }
    // Three rows of the table: the one two back is for a swap of two neighbours.
    std::vector<std::size_t> rows(3 * (m + 1));
    std::size_t *before = rows.data();
    std::size_t *last = before + (m + 1);
    std::size_t *row = last + (m + 1);
    // The row for an empty first text: reaching j characters takes j insertions.
    for (std::size_t j = 0; j <= m; ++j) {
        last[j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            // For "ab" and "ba" this gives 0 + 1 = 1 where single changes would need 2. A swap
            // costs no less than the entry it passes over in the row between, so the early exit
            // below stays correct.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
            least = std::min(least, row[j]);
        }
        if (least > limit) {
            return limit + 1; // every path through this row is already too long
        }
        // Rotates the three rows without copying. The oldest becomes the next row to fill, and
        // each of its entries is written before it is read.
        std::size_t *spare = before;
        before = last;
        last = row;
        row = spare;
    }
    // After the rotation the finished row is `last`; for an empty first text it is still the
    // starting row.
    return std::min(last[m], limit + 1);
}

// Compares the normalised keys but returns the name as it is written in the list, or an empty text
// when nothing is close enough. Of equally close names the first one wins.
std::string nearest_name(std::string_view word, const std::vector<std::string> &known)
{
    const std::string typed = choice_key(word);
    std::string best;
    std::size_t best_distance = 0;
    for (const std::string &name : known) {
        const std::string key = choice_key(name);
        // A slip or two, fewer in short names: "ab" is not a mistyped "Low".
        const std::size_t limit =
            std::min<std::size_t>(3, std::max<std::size_t>(1, key.size() / 4));
        const std::size_t gap =
            key.size() > typed.size() ? key.size() - typed.size() : typed.size() - key.size();
        if (gap > limit) {
            continue;
        }
        const std::size_t d = edit_distance(typed, key, limit);
        if (d <= limit && (best.empty() || d < best_distance)) {
            best = name;
            best_distance = d;
        }
    }
    return best;
}

// Builds a format from the one function that shows a byte, by running it over each value the mask
// allows and turning the result into a lookup from text to value. Reading therefore accepts what
// showing produces, without a second table to keep in step.
field_format choice_format(std::function<std::string(u8)> show_byte, u8 mask, std::string accepts)
{
    // The texts by their keys and the lowest value showing each, built once.
    auto texts = std::make_shared<std::map<std::string, u8>>();
    auto names = std::make_shared<std::vector<std::string>>();
    bool codes = false;
    for (unsigned v = 0; v < 256; ++v) {
        // Skips values with bits outside the mask. A mask of 0x03 leaves 0 to 3, and 0x80 leaves
        // 0x00 and 0x80: the values stay in their place in the byte.
        if ((v & ~static_cast<unsigned>(mask)) != 0) {
            continue;
        }
        const std::string text = show_byte(static_cast<u8>(v));
        // A text with its stored byte attached marks a value the choice itself would not write, so
        // it is not offered for reading.
        if (text.find(" (0x") != std::string::npos) {
            continue;
        }
        // emplace keeps the first entry of a key, and values run upwards, so the lowest one
        // showing a text is the one stored for it.
        if (texts->emplace(choice_key(text), static_cast<u8>(v)).second) {
            // Texts of the form "code N" can be read back but are left out of the names, so they
            // are neither listed nor suggested.
            if (text.rfind("code ", 0) == 0) {
                codes = true;
            } else {
                names->push_back(text);
            }
        }
    }
    if (accepts.empty()) {
        // Long lists are cut to the first two and the last name.
        if (names->size() > 16) {
            accepts = names->front() + ", " + (*names)[1] + ", ..., " + names->back();
        } else {
            for (std::size_t k = 0; k < names->size(); ++k) {
                // Joins as "A, B or C": nothing before the first, " or " before the last, a comma
                // otherwise.
                accepts += (k == 0 ? "" : k + 1 == names->size() ? " or " : ", ") + (*names)[k];
            }
        }
        if (codes) {
            accepts += " (or code N, a stored value the panel has no choice for)";
        }
    }
    field_format f;
    f.mask = mask;
    // The text shows what the radio reads; a stored byte other than the one the choice writes
    // is told by the exact text (`exact_text`), not by the text.
    f.show = [show_byte, mask](const u8 *bytes) {
        std::string shown = show_byte(bytes[0] & mask);
        const std::size_t held = shown.find(" (0x");
        if (held != std::string::npos) {
            shown.erase(held);
        }
        return shown;
    };
    // The lambda shares ownership of the table, so copies of the format keep it alive. The value
    // found lies within the mask; the other bits are left to store_value.
    f.read = [texts](std::string_view text, u8 *out) {
        const auto found = texts->find(choice_key(text));
        if (found == texts->end()) {
            return platform::outcome::failure({});
        }
        out[0] = found->second;
        return platform::outcome::done();
    };
    f.accepts = accepts;
    f.suggest = [names](std::string_view text) { return nearest_name(text, *names); };
    // By default the number is made of all the bits in the mask; a later call to set_reads can
    // change that.
    set_reads(f, mask);
    f.note = [show_byte, mask](const u8 *bytes) -> std::string {
        const std::string shown = show_byte(bytes[0] & mask);
        if (shown.rfind("code ", 0) == 0) {
            return " has no choice for this value";
        }
        const std::size_t held = shown.find(" (0x");
        if (held != std::string::npos) {
            return held_note(shown.substr(0, held), "byte");
        }
        return {};
    };
    // Choices that are the numbers of a run, as the levels' 00 to 07.
    bool run = names->size() > 1;
    for (std::size_t k = 0; run && k < names->size(); ++k) {
        const std::string &name = (*names)[k];
        run = !name.empty() && name.size() <= 4 &&
              name.find_first_not_of("0123456789") == std::string::npos &&
              std::stoi(name) == std::stoi(names->front()) + static_cast<int>(k);
    }
    if (run) {
        f.range = names->front() + "-" + names->back();
    }
    return f;
}

// Sets up value and put for a number held in the bits of `reads`, which must be adjacent. With
// 0x30 the shift is 4: a byte of 0x25 has the value 2, and putting 3 makes it 0x35.
void set_reads(field_format &format, u8 reads)
{
    format.reads = reads;
    unsigned shift = 0;
    while (shift < 8 && ((reads >> shift) & 1u) == 0) {
        ++shift;
    }
    format.value = [reads, shift](const u8 *bytes) -> std::optional<long> {
        return static_cast<long>((bytes[0] & reads) >> shift);
    };
    format.put = [reads, shift](long value, u8 *bytes) {
        // The largest number is the mask moved down, 3 for 0x30. A refused value leaves the byte
        // unchanged.
        if (value < 0 || value > (reads >> shift)) {
            return false;
        }
        const auto bits = static_cast<u8>(static_cast<unsigned>(value) << shift);
        // Replaces only the bits in `reads`, so neighbouring fields in the same byte survive.
        bytes[0] = static_cast<u8>((bytes[0] & ~reads) | bits);
        return true;
    };
}

// Composes the part after the subject; `bytes` is the noun for what is kept, "byte" or "bytes".
std::string held_note(const std::string &shown, const char *bytes)
{
    return " shows it as " + shown + "; an OK that does not change the field keeps the " + bytes;
}

// Drops the 100 Hz digit and puts back the one implied by the 1 kHz digit: 1455120 becomes
// 1455125, and 1455139 becomes 1455130.
long shown_frequency(long units)
{
    const long khz = units / 10;
    const long last = khz % 10;
    return khz * 10 + ((last == 2 || last == 7) ? 5 : 0);
}

bool frequency_holds(long units)
{
    // A value can be held when showing it changes nothing, which rules out 1455120 but not
    // 1455125.
    return units >= 0 && units <= frequency_top && shown_frequency(units) == units;
}

namespace
{

// "the nearest are A and B", or "the nearest is A" when one side has none.
std::string nearest_text(long below, long above, const std::function<std::string(long)> &text)
{
    // A negative value means there is no neighbour on that side.
    if (below < 0) {
        return "the nearest is " + text(above);
    }
    if (above < 0) {
        return "the nearest is " + text(below);
    }
    return "the nearest are " + text(below) + " and " + text(above);
}

} // namespace

std::string nearest_frequencies_text(long units)
{
    // Starting inside the range saves a long search for values far outside it. Neighbouring
    // frequencies are at most 15 units apart, so either loop ends after a few steps.
    long below = std::min(units, frequency_top);
    while (below >= 0 && !frequency_holds(below)) {
        --below;
    }
    long above = std::max(units, 0L);
    while (above <= frequency_top && !frequency_holds(above)) {
        ++above;
    }
    // Beyond the top there is no upper neighbour, and -1 tells nearest_text so.
    return nearest_text(below, above > frequency_top ? -1 : above, frequency_text);
}

bool offset_holds(long units, long top)
{
    return units >= 0 && units <= top && units % 10 == 0;
}

std::string nearest_offsets_text(long units, long top)
{
    // Rounds down to a whole kHz: 76005 gives 76000 and then 76010, shown as 07.6000 and 07.6010.
    // A value beyond the top gets the top as its only neighbour.
    const long below = std::min(units / 10 * 10, top);
    const long above = below == units ? units : below + 10;
    return nearest_text(below, above > top ? -1 : above, offset_text);
}

// Goes through the shown text, so the number matches what the user sees; there is none when a
// nibble is above 9.
std::optional<long> frequency_units(const u8 *field)
{
    // Eight characters, as in "145.5125", and the terminator; an offset below needs one less.
    char work[9];
    fload(work, field);
    return text_units(work);
}

std::optional<long> offset_units(const u8 *field)
{
    char work[8];
    offload(work, field);
    return text_units(work);
}

std::string frequency_text(long units)
{
    char text[32];
    // Splits the 100 Hz count at the MHz: 1455125 gives 145 and 5125, with zeros filled in on both
    // sides.
    std::snprintf(text, sizeof text, "%03ld.%04ld", units / 10000, units % 10000);
    return text;
}

std::string offset_text(long units)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02ld.%04ld", units / 10000, units % 10000);
    return text;
}

bool offset_beyond_radio(long units)
{
    return units > offset_limit;
}

bool tone_names_none(u8 tone_byte)
{
    return tone_text(tone_byte) == nullptr;
}

bool on_raster(long units, bool six_25)
{
    // 5 kHz is 50 units, but 6.25 kHz is 62.5, so both sides are doubled to stay in whole numbers.
    // 1455125 * 2 = 2910250 divides by 125, while 1455125 leaves 25 over 50: it fits only 6.25.
    return six_25 ? (units * 2) % 125 == 0 : units % 50 == 0;
}

// Empty when the frequency fits. Otherwise it tells whether changing the reference would help or
// neither of the two fits.
std::string raster_fault(long units, bool six_25)
{
    if (on_raster(units, six_25)) {
        return {};
    }
    const char *mine = six_25 ? "6.25" : "5.00";
    const char *other = six_25 ? "5.00" : "6.25";
    if (on_raster(units, !six_25)) {
        return std::string("is not on the ") + mine + " kHz raster: reference " + other + " fits";
    }
    return fits_neither_reference;
}

// Reference 0 means the 5.00 kHz raster, any other value 6.25. An empty list fits both.
bool all_on_raster(const std::vector<long> &frequencies, int reference)
{
    return std::all_of(frequencies.begin(), frequencies.end(),
                       [reference](long units) { return on_raster(units, reference != 0); });
}

// Prefers the given reference, so frequencies that fit both cause no change. One reference must
// suit the whole list: 145.5125 needs 6.25 and 433.5050 needs 5.00, so together they give -1.
int fitting_reference(const std::vector<long> &frequencies, int given)
{
    if (all_on_raster(frequencies, given)) {
        return given;
    }
    const int other = given != 0 ? 0 : 1;
    return all_on_raster(frequencies, other) ? other : -1;
}

std::string byte_text(const u8 *bytes, std::size_t length)
{
    std::string text;
    for (std::size_t k = 0; k < length; ++k) {
        const u8 c = bytes[k];
        // The backslash is doubled because it starts an escape; unescape turns the result back
        // into the same bytes. A double quote is written as it is.
        if (c == '\\') {
            text += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            text += "\\x" + hex2(c);
        }
    }
    return text;
}

void store_value(const field_format &format, u8 *field, const u8 *value)
{
    for (std::size_t k = 0; k < format.length; ++k) {
        // Takes the masked bits from the value and the others from the field: with mask 0x3F,
        // field 0xC5 and value 0x12 the result is 0xD2.
        field[k] = static_cast<u8>((field[k] & ~format.mask) | (value[k] & format.mask));
    }
}

const field_format &text_format(std::size_t length)
{
    static const field_format five = make_text_format(5);
    static const field_format eight = make_text_format(8);
    // Only two lengths are provided, and anything other than 5 gets the format for 8.
    return length == 5 ? five : eight;
}

// Unlike the other texts, a password ends at its first zero byte and is padded with zeros, so its
// blanks are part of it.
const field_format &password_format()
{
    static const field_format f = with_note(
        made(
            6, true,
            [](const u8 *bytes) {
                // Without a zero byte `find` returns the end, so a password of six characters is
                // shown whole.
                return byte_text(bytes,
                                 static_cast<std::size_t>(std::find(bytes, bytes + 6, 0) - bytes));
            },
            [](std::string_view text, u8 *out) {
                std::string bytes;
                if (platform::outcome unescaped = unescape(text, bytes); !unescaped) {
                    return unescaped;
                }
                if (bytes.size() > 6) {
                    return platform::outcome::failure(too_long(bytes.size(), 6));
                }
                // A zero inside would cut off what follows when the field is shown again.
                if (bytes.find('\0') != std::string::npos) {
                    return platform::outcome::failure(
                        "\\x00 marks the end of the password, it cannot be inside it");
                }
                std::memset(out, 0, 6);
                std::memcpy(out, bytes.data(), bytes.size());
                return platform::outcome::done();
            },
            "up to 6 characters in double quotes (\\xNN for a byte that is not printable ASCII; no "
            "\\x00)"),
        [](const u8 *bytes) -> std::string {
            for (std::size_t k = 0; k < 6 && bytes[k] != 0; ++k) {
                if (bytes[k] < 0x20 || bytes[k] >= 0x80) {
                    return " refuses bytes below 0x20 and from 0x80 up";
                }
            }
            // A second pass, so that a refused byte anywhere is reported ahead of small letters
            // that stand before it.
            for (std::size_t k = 0; k < 6 && bytes[k] != 0; ++k) {
                if (bytes[k] >= 'a' && bytes[k] <= 'z') {
                    return " types capitals only; an OK that does not change the field keeps the "
                           "small letters";
                }
            }
            return {};
        });
    return f;
}

namespace
{

std::string digits_note(const std::optional<long> &value)
{
    return value ? std::string() : std::string(" takes decimal digits only");
}

// Writes a frequency or an offset by its fixed text, the bytes kept when they hold the value
// already (a value may be held in other bytes: nibbles the codec ignores).
bool put_packed(long units, u8 *bytes, bool offset)
{
    const std::optional<long> now = offset ? offset_units(bytes) : frequency_units(bytes);
    // A field with a digit above 9 has no value, never compares equal and is therefore rewritten.
    if (now == units) {
        return true;
    }
    // The range is checked by the callers; here it only has to come out in the fixed form that
    // offsave and fsave are given.
    char work[32];
    if (offset) {
        std::snprintf(work, sizeof work, "%02ld.%04ld", units / 10000, units % 10000);
        offsave(bytes, work);
    } else {
        std::snprintf(work, sizeof work, "%03ld.%04ld", units / 10000, units % 10000);
        fsave(bytes, work);
    }
    return true;
}

} // namespace

const field_format &frequency_format()
{
    static const field_format f = [] {
        field_format m = made(
            3, false,
            [](const u8 *bytes) {
                char work[9];
                fload(work, bytes);
                return std::string(work);
            },
            read_frequency,
            "a frequency in MHz from 000.0000 to " + frequency_text(frequency_top) +
                " in 1 kHz steps, its last digit 5 after a 1 kHz digit of 2 or 7 and 0 otherwise "
                "(145.5125, 433.5000)");
        m.value = frequency_units;
        // Takes the same values frequency_holds accepts and leaves the bytes alone on a refusal.
        m.put = [](long units, u8 *bytes) {
            if (units < 0 || units > frequency_top || shown_frequency(units) != units) {
                return false;
            }
            return put_packed(units, bytes, false);
        };
        m.note = [](const u8 *bytes) { return digits_note(frequency_units(bytes)); };
        return m;
    }();
    return f;
}

const field_format &offset_format()
{
    static const field_format f = [] {
        field_format m = made(
            3, false,
            [](const u8 *bytes) {
                char work[8];
                offload(work, bytes);
                return std::string(work);
            },
            read_offset,
            "an offset in MHz from 00.0000 to 99.9990 in 1 kHz steps, its last digit 0 (the radio "
            "uses up to 15.9990)");
        m.value = offset_units;
        // Numbers follow the rule of read_offset: whole kHz only, up to what the field can hold,
        // even where that is more than the radio uses.
        m.put = [](long units, u8 *bytes) {
            if (units < 0 || units > offset_top || units % 10 != 0) {
                return false;
            }
            return put_packed(units, bytes, true);
        };
        m.note = [](const u8 *bytes) -> std::string {
            const std::optional<long> units = offset_units(bytes);
            // Without a value there is nothing to compare with the limit, so the note about digits
            // comes first.
            if (!units) {
                return digits_note(units);
            }
            if (offset_beyond_radio(*units)) {
                return " takes offsets up to 15.9990 MHz (and export refuses the channel)";
            }
            return {};
        };
        return m;
    }();
    return f;
}

// Two digits share a byte, so sixteen digits take eight bytes.
const field_format &dtmf16_format()
{
    static const field_format f =
        with_note(made(
                      8, true, [](const u8 *bytes) { return dtmf_show(bytes, 16); },
                      [](std::string_view text, u8 *out) { return read_dtmf(text, out, 16); },
                      "up to 16 DTMF digits (0-9, A, C, D, *, #) in double quotes; B cannot be "
                      "stored, it ends "
                      "the digits"),
                  [](const u8 *bytes) { return dtmf_note(bytes, 16); });
    return f;
}

const field_format &dtmf3_format()
{
    static const field_format f =
        with_note(made(
                      2, true, [](const u8 *bytes) { return dtmf_show(bytes, 3); },
                      [](std::string_view text, u8 *out) { return read_dtmf(text, out, 3); },
                      "up to 3 DTMF digits (0-9, A, C, D, *, #) in double quotes"),
                  [](const u8 *bytes) { return dtmf_note(bytes, 3); });
    return f;
}

// Builds a format the first time its length is asked for. Each lives in its own allocation and is
// not removed here, so the returned reference stays valid as the map grows.
const field_format &hex_format(std::size_t length)
{
    static std::map<std::size_t, std::unique_ptr<field_format>> formats;
    auto &slot = formats[length];
    if (!slot) {
        slot = std::make_unique<field_format>(make_hex_format(length));
    }
    return *slot;
}

// Reads its own text back as a test. Where that fails or gives other bytes, as when several stored
// values show the same text, the bytes are written after it so that nothing is lost.
std::string exact_text(const field_format &format, const u8 *bytes)
{
    const std::string text = format.show(bytes);
    std::vector<u8> read(format.length);
    if (read_value(format, text, read.data()) && same_bytes(format, read.data(), bytes)) {
        return text;
    }
    return text + " " + bytes_suffix(format, bytes);
}

// Fills `out` with a value under the mask and does not touch the field itself. After a failure
// `out` may be partly written, so callers give it a buffer of its own.
platform::outcome read_value(const field_format &format, std::string_view value, u8 *out)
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
            // Stored bytes are refused instead of being cut to the mask, so a value meant for
            // another field does not slip in.
            if ((stored[k] & ~format.mask) != 0) {
                return platform::outcome::failure("the stored bytes " +
                                                  bytes_suffix(format, stored) +
                                                  " set bits this field does not hold");
            }
        }
        // The stored bytes must show as the text given with them.
        const std::string shown = format.show(stored);
        const std::string suffix = bytes_suffix(format, stored);
        std::string shown_bytes;
        std::string text_bytes;
        // Quoted texts are compared as bytes, since "A" and "\x41" mean the same; others by
        // choice_key. The comparison with the whole value covers a shown text that itself ends in
        // parentheses.
        const bool same =
            format.quoted
                ? unescape(shown, shown_bytes).ok() && unescape(text, text_bytes).ok() &&
                      shown_bytes == text_bytes
                : choice_key(shown) == choice_key(value) || choice_key(shown) == choice_key(text);
        if (!same) {
            return platform::outcome::failure("the stored bytes " + suffix + " show as " +
                                              platform::quoted_value(shown) + ", not " +
                                              platform::quoted_value(text));
        }
        std::memcpy(out, stored, format.length);
        return platform::outcome::done();
    }
    // Starts from zeros, so bytes a format does not write have a known value.
    std::memset(out, 0, format.length);
    const platform::outcome read = format.read(value, out);
    // A short number outside a run of numbered choices is answered with the run.
    if (!read && !format.range.empty() && !value.empty() && value.size() <= 4 &&
        value.find_first_not_of("0123456789") == std::string_view::npos) {
        return platform::outcome::failure(std::string(value) + " is not one of " + format.range);
    }
    if (!read) {
        std::string error = platform::quoted_value(value) + " cannot be stored" +
                            (read.message.empty() ? "" : ": " + read.message) + "; it takes " +
                            format.accepts;
        // Not every format has a suggest function, and calling an empty std::function would throw.
        const std::string near = format.suggest ? format.suggest(value) : std::string();
        if (!near.empty()) {
            error += " (did you mean '" + near + "'?)";
        }
        return platform::outcome::failure(std::move(error));
    }
    for (std::size_t k = 0; k < format.length; ++k) {
        out[k] &= format.mask;
    }
    return platform::outcome::done();
}
