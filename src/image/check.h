// What the radio would not do as an image has it written: channels whose frequency is not on
// their reference's raster or outside the radio's band limits, offsets beyond what the editor
// takes, tones in use that name no tone, channels in use in a bank that is not, and two channels
// of one bank alike. Each finding is named by the field names `diff` uses. Pure functions over an
// image; nothing here draws. The rules are shared with the channel list import.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/eep.h"

// Frequencies and offsets are counted in 100 Hz units (145.5125 MHz is 1455125).

// The value of a stored frequency field, none when a digit is not decimal.
std::optional<long> frequency_units(const u8 *field);
// The value of a stored offset field (banks 4 and 5), none when a digit is not decimal.
std::optional<long> offset_units(const u8 *field);
// The text of a value as the frequency fields show it: "145.5125".
std::string frequency_text(long units);

// Largest offset the channel editor of banks 4 and 5 takes: 15.999 MHz.
constexpr long offset_limit = 159990;

// True when the frequency lies on the raster of a reference: multiples of 5.00 kHz, or of
// 6.25 kHz when `six_25`.
bool on_raster(long units, bool six_25);

// One of the radio's bands: a range of frequencies, both ends included.
struct band_range {
    long low;
    long high;
};
// The radio's bands by its factory data: the phone mode VHF, phone mode UHF and transceiver mode
// ranges of the image, overlapping ones joined, in order. Empty when they limit nothing: all six
// limits are the blank image's (000.0000-999.9950), or none of the ranges reads as frequencies.
std::vector<band_range> radio_bands(const eep &image);
// True when no bands are given or the frequency lies in one of them.
bool in_bands(const std::vector<band_range> &bands, long units);
// "136.0000-174.0000, 400.0000-470.0000 MHz".
std::string bands_text(const std::vector<band_range> &bands);

// The use mode that turns a bank on, as the text form writes it: "Used DUP" for banks 1 to 3,
// "Used" for banks 4 and 5.
const char *bank_on_mode(int bank);
// How a user turns a bank on, from the command line (a partial text loaded into the image file
// `file`, shell-quoted) and in the screen program.
std::string bank_on_advice(int bank, const std::string &file);

struct check_finding {
    int bank;
    int channel;       // 0-based
    std::string field; // as diff names it: "bank 1 channel 003 receive frequency"
    std::string what;  // what the radio would not do, and why
};

// "FIELD: WHAT".
std::string finding_text(const check_finding &finding);

// Every finding of the image, by bank and channel. The channels checked are those in use; a bank
// that is not in use holding a channel marked in use is a finding of its own.
std::vector<check_finding> check_image(const eep &image);

// The frequencies nearest `units` that a frequency field stores and shows again as they are
// (the 100 Hz digit is not stored: it shows as 5 after a 1 kHz digit of 2 or 7, else as 0),
// below and above it; -1 where the field holds none on that side. A value the field stores as
// it is gives itself on both sides. The screen names them when it refuses a typed frequency.
struct storable_values {
    long below;
    long above;
};
storable_values nearest_storable(long units);
