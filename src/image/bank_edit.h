// Rearranging the channels of a bank in an image: pasting a copied channel (across the two
// record kinds, banks 1-3 with a transmit frequency and banks 4-5 with an offset and a shift),
// moving a channel one place and sorting a bank; and the rules a channel must meet to be stored,
// which the channel editors' OK and the paste both apply. Data only: the channel lists and the
// editors call these and show the outcome.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "image/catalogue.h"
#include "image/eep.h"

// A copied channel: its record as it was, the bank it came from, which tells its kind, and
// whether it was in use (a free channel pastes as a free channel).
struct channel_copy {
    bool held = false;
    int bank = 0;
    bool in_use = true;
    u8 record[channel_record_size] = {};
};

// ---- What a channel must meet to be stored ----
// Frequencies are in 100 Hz units, as `frequency_units` gives them; a reference is bit 0 of a
// reference byte: 0 for 5.00 kHz, 1 for 6.25 kHz.

// The rasters and the reference that fits (`all_on_raster`, `fitting_reference`) are the field
// model's (image/format.h).
// The transmit frequency of a channel of banks 4-5: its frequency shifted by its offset (plus or
// minus); none when that falls below 000.0000 or above 999.9999 MHz.
std::optional<long> transmit_of(long frequency, long offset, bool plus);

// The sides of a channel, as far as the radio tunes them: the receive side (in banks 4-5 the
// frequency, the offset, the shift and the one reference) and the transmit side of banks 1-3
// (the transmit frequency and its reference).
enum channel_sides { receive_side = 1, transmit_side = 2, both_sides = 3 };

struct channel_refusal {
    int side = 0; // the side refused; 0 when the channel may be stored
    // What to change: the reference (the other one fits), else the frequency, or in banks 4-5
    // the offset when the transmit frequency it reaches is what does not fit.
    bool reference = false;
    bool offset = false;
    std::string text; // why, for the user
};
// What the channel editors' OK refuses of a record of bank b, judging the sides in `sides` (the
// ones the user changed: an untouched side is left as it is): a frequency whose digits are not
// decimal, a frequency off the raster of its reference, a transmit frequency of banks 4-5 out of
// range. Tones are the editors' own concern, as the lists they pick them from.
channel_refusal judge_channel(int bank, const u8 *record, int sides);

// ---- Paste, move and sort ----

enum class paste_outcome {
    pasted,
    // The copy was a free channel: the target was freed, as Del does.
    freed,
    // A banks 1-3 channel whose transmit frequency lies more than 15.999 MHz from its receive
    // frequency: banks 4-5 cannot hold the offset.
    offset_too_large,
    // A banks 4-5 channel whose offset and shift give a transmit frequency below 000.000 or
    // above 999.999 MHz.
    transmit_out_of_range,
    // A frequency or offset with a digit that is not decimal: nothing to reckon with.
    not_a_number,
    // Across the kinds, the reckoned offset or transmit frequency cannot be stored as it is
    // (the 100 Hz digit is not stored): the channel would not mean what the copy meant.
    not_storable,
    // A stored tone index that names no tone: the editors store only tones of the list.
    tone_not_in_list,
    // A frequency off the raster of its reference, as the channel editors' OK refuses it.
    off_raster,
};

// The largest offset banks 4-5 hold, in kHz.
constexpr long largest_offset_khz = 15999;

// Pastes `copy` onto channel k of bank b, through the rules of the target's channel editor: the
// result is a channel its OK would take, or nothing changes. A copy of a free channel frees the
// target (its record blanked, as Del does). Otherwise the target becomes in use with what the
// channel editors write: frequencies, tone bytes, bit 0 of the reference and shift bytes; the
// reserved bytes and bits of the target keep their values. Across the kinds the transmit side
// is reckoned: a banks 1-3 channel gives an offset and a shift, with the one reference that fits
// both its frequencies; a banks 4-5 channel gives a transmit frequency, with a transmit
// reference that fits it. Anything but `pasted` and `freed` leaves the image as it was, and
// `why` (when given) gets the text that says why.
paste_outcome paste_channel(eep &image, const channel_copy &copy, int bank, int k,
                            std::string *why = nullptr);

// Swaps channels k and j of bank b, records and used flags whole.
void swap_channels(eep &image, int bank, int k, int j);

// Sorts bank b: the channels in use first, by receive frequency, then the free ones, each in the
// order it had among equals; records and used flags move whole.
void sort_bank(eep &image, int bank);

// ---- Blocks of channels ----
// `marked` holds one byte per channel of bank b, nonzero for a channel of the block.

// Sorts the marked channels of bank b among themselves, in the order sort_bank gives: the
// channels in use first, by receive frequency, then the free ones. The places of the block stay
// the same; the other channels do not move.
void sort_marked_channels(eep &image, int bank, const unsigned char *marked);

// Moves every marked channel of bank b one place up (`step` -1) or down (+1), each swapping with
// the neighbour that is not marked, records and used flags whole; `marked` moves with them.
// False, and nothing moved, when a marked channel is already at that end of the bank.
bool move_marked_channels(eep &image, int bank, unsigned char *marked, int step);

// Pastes `copies` onto channels k, k + 1, ... of bank b, each with paste_channel and its rules
// (a free copy frees its target). The block is refused whole: `not_fitting` when it runs past
// the bank's last channel, else at the first channel paste_channel refuses, with `refused_at`
// its channel and `why` the reason; the image is then as it was.
enum class block_paste_outcome { pasted, not_fitting, refused };
struct block_paste_result {
    block_paste_outcome outcome = block_paste_outcome::pasted;
    int refused_at = -1;
    std::string why;
};
block_paste_result paste_channels(eep &image, const channel_copy *copies, int count, int bank,
                                  int k);
