// Rearranging the channels of a bank in an image: pasting a copied channel (across the two
// record kinds, banks 1-3 with a transmit frequency and banks 4-5 with an offset and a shift),
// moving a channel one place and sorting a bank. Data only: the channel lists call these and
// show the outcome.
#pragma once

#include <cstddef>

#include "image/catalogue.h"
#include "image/eep.h"

// A copied channel: its record as it was and the bank it came from, which tells its kind.
struct channel_copy {
    bool held = false;
    int bank = 0;
    u8 record[16] = {};
};

enum class paste_outcome {
    pasted,
    // A banks 1-3 channel whose transmit frequency lies more than 15.999 MHz from its receive
    // frequency: banks 4-5 cannot hold the offset.
    offset_too_large,
    // A banks 4-5 channel whose offset and shift give a transmit frequency below 000.000 or
    // above 999.999 MHz.
    transmit_out_of_range,
    // A frequency or offset with a digit that is not decimal: nothing to reckon with.
    not_a_number,
};

// The largest offset banks 4-5 hold, in kHz.
constexpr long largest_offset_khz = 15999;

// Pastes `copy` onto channel k of bank b, which becomes in use. What is written is what the
// channel editors write: frequencies, tone bytes, bit 0 of the reference and shift bytes; the
// reserved bytes and bits of the target keep their values. Across the kinds the transmit side
// is reckoned: a banks 1-3 channel gives an offset and a shift, a banks 4-5 channel a transmit
// frequency, with a transmit reference that fits it. Anything but `pasted` leaves the image as
// it was.
paste_outcome paste_channel(eep &image, const channel_copy &copy, int bank, int k);

// Swaps channels k and j of bank b, records and used flags whole.
void swap_channels(eep &image, int bank, int k, int j);

// Sorts bank b: the channels in use first, by receive frequency, then the free ones, each in the
// order it had among equals; records and used flags move whole.
void sort_bank(eep &image, int bank);
