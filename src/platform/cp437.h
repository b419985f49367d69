// Code page 437: the glyph of every character code, for presenting cells.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 text of the glyph for a code page 437 code; NUL and 0xFF show as a blank.
std::string_view cp437_glyph(unsigned char code);

// Unicode code point of the glyph.
char32_t cp437_codepoint(unsigned char code);

// UTF-8 text (a host file name) as code page 437 cells: each character that code page 437 has
// becomes its code, any other character, a control character and every byte that is not part
// of well-formed UTF-8 becomes "?". One cell per character.
std::string cp437_of_utf8(std::string_view text);

} // namespace platform
