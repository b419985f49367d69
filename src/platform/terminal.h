// The terminal backend: the user's terminal through ncursesw.
//
// The video array is presented on the terminal's alternate screen, sending only the cells that
// changed; keys are read as bytes and decoded by decode_key. The terminal is given back on every
// way out: shut_down, exit, the terminating signals and the crash signals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/outcome.h"
#include "platform/video.h"

namespace platform {

// Takes over the terminal on standard input and output, setting `terminal` to its backend; a
// failure with a message for the user (e.g. "rq417: standard input is not a terminal") when that
// is not possible, `terminal` left null. Only one terminal backend exists at a time.
outcome make_terminal_backend(std::unique_ptr<backend> &terminal);

// The pieces of the presentation that are plain functions, so they can be checked alone.

enum class cursor_look { hidden, underline, block };

// Look of a BIOS cursor shape word: bit 0x2000 hides it; a start scan line below the top
// (0x0607, 0x0B0C) is an underline, a start line at the top (0x0007, 0x000C) a block.
cursor_look cursor_look_of_shape(std::uint16_t shape);

enum class colour_depth { mono, eight, sixteen };

// How one attribute is shown at a colour depth.
struct cell_look {
    int fg = 0; // curses colour number (not used in mono)
    int bg = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool blank = false; // the character is not visible: drawn as a blank
};

// Colour: CGA colours mapped to the curses ones; bright foregrounds as colours 8-15 (sixteen)
// or as bold (eight). Mono, as a monochrome adapter shows it: any background reverses, a bright
// foreground is bold, a foreground equal to the background is invisible.
cell_look cell_look_of_attribute(unsigned char attr, colour_depth depth);

// What stands for a code page 437 character the locale cannot show: a letter of the VT100
// line-drawing set (`acs`) for lines, shades, arrows and a few symbols, else an ASCII character.
struct glyph_fallback {
    char ch;
    bool acs;
};
glyph_fallback fallback_of_code(unsigned char code);

} // namespace platform
