// Text codecs of the memory image's packed fields: frequencies and offsets in packed decimal, and
// DTMF digit strings in 4-bit codes. Pure functions over buffers the caller owns; the only state
// is the result of the last frequency and offset parse. Nothing here draws: the checks that show
// messages to the user are in editors/validate.
#pragma once

#include <cstdint>

using u8 = unsigned char;

// The CTCSS tones, 5 characters each in Hz, indexed 0-38 by the low six bits of a tone byte.
// Indexes 39-63 name no tone: look a stored index up with `tone_text`.
constexpr int tone_count = 39;
extern const char *const tone_list[tone_count];
// The tone text of a stored tone byte (its low six bits), or nullptr when they name no tone.
const char *tone_text(u8 tone_byte);

// Frequency text "ddd.dddd": the 100 Hz digit is not stored, and shown as "5" after a 1 kHz digit
// of 2 or 7, else "0". `work` holds at least 9 bytes.
void fload(char *work, const u8 *lmh);
// Stores a frequency text of the pattern ddd.dddd (as normalised by `validate_frequency`); the
// point and the 100 Hz digit are not read.
void fsave(u8 *lmh, const char *work);
// Offset text "dd.dddd", the last decimal always "0"; the high nibble of byte 2 is ignored.
// `work` holds at least 8 bytes.
void offload(char *work, const u8 *lmh);
// Stores an offset text of the pattern dd.dddd; byte 2 gets a zero high nibble.
void offsave(u8 *lmh, const char *work);

// Results of the last `convert_frequency`: whole MHz (0-999) and the fraction in 100 Hz units
// (0-9999).
extern std::uint16_t fmhz;
extern std::uint16_t fkhz;
// Parses a typed frequency: up to three significant MHz digits, an optional point, up to four
// decimals. 1 when it is a frequency (any value 000.0000 to 999.9999, the empty text too), else 0.
int convert_frequency(const char *frequency);
// The normalised text of the last successful `convert_frequency` ("%03d.%04d"), 9 bytes.
void format_frequency(char *formatted);

// Results of the last `convert_offset`: whole MHz, the fraction in 100 Hz units, and the sign
// character read ('+' when none was typed).
extern unsigned omhz;
extern unsigned okhz;
extern char osign;
// Parses a typed offset: an optional leading space, '-' or '+', up to two significant whole
// digits, an optional point, up to four decimals. 1 when well formed, else 0.
int convert_offset(const char *offset);
// How a typed offset fares against the offsets the radio takes (00.000 to 15.999 MHz).
enum class offset_check { ok, malformed, out_of_range };
// Checks a typed offset; on `ok`, `formatted` (8 bytes) holds it normalised ("%2.2d.%4.4d").
offset_check check_offset(const char *offset, char *formatted);

// Code to character of a DTMF digit; the entry of 0xB (the end mark) is never used.
extern const char dtmf_t[17];
// The 4-bit code of a typed DTMF character; anything that is not a storable digit gives 0xB.
u8 dtb(char dt);
// 16 or 3 characters, digits then spaces from the first end mark on; no terminator is written.
void bcd16_to_dtmf(char *dtmf, const u8 *bcd);
void bcd3_to_dtmf(char *dtmf, const u8 *bcd);
// Stores a terminated DTMF text: the digits up to the first character that is not a storable
// digit, end marks after. `dtmf` is read 16 (or 3) characters deep, so its buffer holds 17 (or 4)
// bytes.
void dtmf16_to_bcd(u8 *bcd, const char *dtmf);
void dtmf3_to_bcd(u8 *bcd, const char *dtmf);
