/*
 * Converts between UTF-8 text and the one-byte codes of code page 437. Text is decoded one
 * character at a time, and each code point is looked up in the table to find its code; the other
 * direction is a plain index by code. Whatever cannot be decoded or has no code becomes a question
 * mark, so a conversion always yields a result. The two tables describe the same 256 codes, once
 * as UTF-8 strings and once as code points.
 */
#include "platform/cp437.h"

namespace platform {

namespace {

// Rows of 16 codes; 0x00-0x1F are the PC's pictures, 0x7F the house.
constexpr std::string_view glyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// Index for index the same characters as glyphs, so a change to one table must be made in the
// other as well.
constexpr char32_t codepoints[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,
};

// The code that shows a code point, or 0 when code page 437 has none. 0x00 and 0xFF stand for
// blanks in the table; the blank is 0x20, and 0xFF is the no-break space.
unsigned char code_of_codepoint(char32_t cp)
{
    // Printable ASCII has the same value in both sets and needs no search.
    if (cp >= 0x20 && cp < 0x7F) {
        return static_cast<unsigned char>(cp);
    }
    // The table has a plain blank at 0xFF, so the search could not find the no-break space.
    if (cp == 0x00A0) {
        return 0xFF;
    }
    if (cp < 0x20 || cp == 0x7F) {
        return 0; // a control character is no glyph
    }
    // The pictures below 0x20 and the house at 0x7F are found here too: U+263A gives 0x01, U+2302
    // gives 0x7F. Only exact matches count: the micro sign U+00B5 gives 0xE6, while the Greek mu
    // U+03BC has no code.
    for (int code = 1; code < 0xFF; ++code) {
        if (code != 0x20 && codepoints[code] == cp) {
            return static_cast<unsigned char>(code);
        }
    }
    return 0;
}

// Decodes one well-formed UTF-8 character at the front of `text`; 0 bytes when there is none.
std::size_t decode_utf8(std::string_view text, char32_t &cp)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // Reads the first byte without a length test, so text must not be empty; the loop in
    // cp437_of_utf8 sees to that.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong forms. The mask keeps the
    // lead byte's payload bits.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as malformed; this test also keeps the
    // loop below inside the text.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, shifted to 0xC0, and
        // 0x29 joins it to give U+00E9.
        cp = cp << 6 | (byte(k) & 0x3F);
    }
    // The lead byte alone does not exclude these: E0 80 80 would give 0, F4 90 80 80 would give
    // 0x110000 and ED A0 80 would give the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0; // overlong, past Unicode, or a surrogate
    }
    return length;
}

} // namespace

std::string cp437_of_utf8(std::string_view text)
{
    std::string cells;
    while (!text.empty()) {
        char32_t cp = 0;
        const std::size_t used = decode_utf8(text, cp);
        // Only one byte is dropped, so decoding picks up again at the next valid lead byte. A lone
        // E2 98 at the end of the text gives two question marks.
        if (used == 0) {
            cells += '?';
            text.remove_prefix(1);
            continue;
        }
        const unsigned char code = code_of_codepoint(cp);
        // Control characters come back as 0 and so turn into question marks as well, line breaks
        // and tabs included. Each decoded character takes one cell, so a combining accent becomes
        // a question mark of its own.
        cells += code != 0 ? static_cast<char>(code) : '?';
        text.remove_prefix(used);
    }
    return cells;
}

// An unsigned char cannot exceed 255, so the index needs no range test. The view points at a
// string literal and stays valid for the whole run.
std::string_view cp437_glyph(unsigned char code)
{
    return glyphs[code];
}

// Not a full inverse of the search: U+00A0 is stored as 0xFF, which comes back from here as
// U+0020.
char32_t cp437_codepoint(unsigned char code)
{
    return codepoints[code];
}

} // namespace platform
