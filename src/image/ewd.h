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

// Reads channel table text into `image`: true when all 256 data lines were good. On a format
// error it returns false with the lines before the fault stored, so callers read into a scratch
// image and take it only on success.
bool parse_ewd(std::string_view text, eep &image);
