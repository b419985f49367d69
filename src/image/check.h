// What the radio would not do as an image has it written: channels whose frequency is not on
// their reference's raster or outside the radio's band limits, offsets beyond what the editor
// takes, tones in use that name no tone, channels in use in a bank that is not, channels of a
// simplex bank ("Used SMP") that transmit off their receive frequency, and two channels of one
// bank alike. Each finding is named by the field names `diff` uses. Pure functions over an
// image; nothing here draws. The rules are shared with the channel list import; the readings
// of the fields (frequency_units, on_raster, ...) are the field model's, in image/format.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/eep.h"
#include "image/format.h"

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
// `file`, shell-quoted) and in the screen program; with `free_channels` the line also frees every
// channel of the bank, so none it still holds marked in use comes back.
std::string bank_on_advice(int bank, const std::string &file, bool free_channels = false);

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
