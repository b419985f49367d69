// The channel table file format (.EWD): a header line and 256 lines of hex, CR LF line ends.
#pragma once

#include <string>
#include <string_view>

#include "image/eep.h"

constexpr const char *ewd_header = "GW418:EEPROM(24LC32/Microchip)";
constexpr std::size_t ewd_file_size = 10016;

// The whole file text of an image.
std::string ewd_text(const eep &image);

// Hex value of a string's leading hex digits; a character that is not a hex digit ends the number
// and counts as a zero digit in its own place.
unsigned int htoi(const char *s);
// htoi of the first `length` (at most 19) characters of s.
unsigned int hi2(const char *s, int length);

// Where a text stops being a channel table: its line (counted from 1, the header being line 1)
// and what is wrong there, in words.
struct ewd_fault {
    int line = 0;
    std::string reason;
};

// Reads channel table text into `image`: true when all 256 data lines were good. A data line is
// its four-digit address, ":" and exactly 32 hex digits (either case), nothing else. On a format
// error it returns false with the lines before the fault stored, so callers read into a scratch
// image and take it only on success; `fault`, when given, tells the line and the reason.
bool parse_ewd(std::string_view text, eep &image, ewd_fault *fault = nullptr);

// "NAME:LINE: reason", the form in which a command reports a fault of a file it read.
std::string ewd_fault_text(const std::string &name, const ewd_fault &fault);

// True when a text is meant as a channel table file: by its header, or, since the reader does
// not examine the header, by a second line that begins with an address and its colon, which no
// line of a text of dump has.
bool looks_like_ewd(std::string_view text);
