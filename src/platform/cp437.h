// Code page 437: the glyph of every character code, for presenting cells.
#pragma once

#include <string_view>

namespace platform {

// UTF-8 text of the glyph for a code page 437 code; NUL and 0xFF show as a blank.
std::string_view cp437_glyph(unsigned char code);

// Unicode code point of the glyph.
char32_t cp437_codepoint(unsigned char code);

} // namespace platform
