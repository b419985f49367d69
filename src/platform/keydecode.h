// Decoding of terminal input into BIOS key codes.
//
// The decoder is a pure function over the bytes received so far; the caller owns the waiting.
// It tells whether the bytes form a key, need more bytes, or (once the caller's short wait for
// more has expired) what the incomplete bytes mean on their own (a lone Esc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/keys.h"

namespace platform {

// Named terminal differences.
struct key_quirks {
    // The terminal's Backspace key sends ^H (0x08), so ^H and ^? cannot be told apart: both
    // are Backspace.
    bool backspace_sends_ctrl_h = false;
    // Bytes 0x80-0xFF are Alt (8-bit meta) rather than text.
    bool meta_sends_8bit = false;
    // Text arrives as UTF-8 (the locale's character set): a multi-byte character is taken
    // whole. Otherwise every byte 0x80-0xFF stands alone.
    bool utf8_text = true;
};

// A sequence that has not ended within this many bytes is line noise, not a key: it is dropped
// instead of waited for, so the bytes held back for an unfinished key never exceed it.
constexpr std::size_t longest_key_sequence = 32;

// The code decode_key gives for the start of a bracketed paste (ESC [ 200 ~). It is no key a
// keyboard has: the bytes up to the paste's end mark are its text, which the caller collects
// with scan_paste and hands on whole, so that nothing pasted is ever taken as keys.
constexpr std::uint16_t paste_key = keys::paste;

// Shift-Up and Shift-Down have no BIOS code (the BIOS gives the arrows themselves): they get the
// arrows' scan codes with a low byte of 1. Where a panel does not ask for them they arrive as
// the plain arrows (the kit's my_getch).
constexpr std::uint16_t key_shift_up = keys::shift_up;
constexpr std::uint16_t key_shift_down = keys::shift_down;

// Where a bracketed paste's text ends in the bytes that followed its start. `text` bytes are the
// paste's own; `used` bytes (the text and, when `ended`, the end mark ESC [ 201 ~) are taken.
// Without the end mark the bytes that may be its beginning are held back (not in `text`), so a
// mark split across two reads is still found.
struct paste_scan {
    std::size_t text = 0;
    std::size_t used = 0;
    bool ended = false;
};
paste_scan scan_paste(std::string_view bytes);

// The end mark of a bracketed paste.
constexpr std::string_view paste_end_mark = "\x1b[201~";

struct decoded_key {
    std::uint16_t key = 0;  // BIOS code; 0 = bytes consumed but no key (unknown sequence)
    std::size_t used = 0;   // bytes consumed; 0 = need more bytes
};

// Pre: `bytes` is not empty. `wait_expired` is true when no further byte came within the
// Esc wait after the last one.
// Post: `used` is at most the size of `bytes`; with `used` 0 the bytes are fewer than
// longest_key_sequence. With `wait_expired` true, `used` is at least 1. Text that is no key (a
// character outside ASCII, a sequence the table does not know) is consumed whole and gives key 0.
decoded_key decode_key(std::string_view bytes, bool wait_expired, const key_quirks &quirks);

// The BIOS code of a typed ASCII character: US-layout scan code in the high byte, the
// character in the low byte ('y' 0x1579, 'Y' 0x1559, '2' 0x0332). Control characters give
// their BIOS Ctrl code; 0 for codes outside 0x00-0x7F.
std::uint16_t bios_key_of_ascii(unsigned char c);

// The scan code of the key that types an ASCII character (0 when none).
unsigned char scan_code_of_ascii(unsigned char c);

} // namespace platform
