// The geometry of the banks and channels in the memory image: how many channels a bank has,
// where a channel's record and used flag are, which byte of a record holds what, and the bits of
// the bank information, tone, reference and shift bytes, with the values the radio reads of them.
// Every face (the panels, the text form, CSV, paste, check and the clean-up after a load) takes
// them from here. Pure functions, but for the clean-up after a load and the unsaved-changes test
// of the working image, which apply the same rules; nothing here draws.
#pragma once

#include <cstddef>

#include "image/eep.h"

constexpr int bank_count = 5;
// Banks 1 to 3 hold 20 channels with a transmit frequency each (records `ch`), banks 4 and 5 hold
// 10 channels with an offset and a shift (records `cb_ch`).
constexpr int channels_123 = 20;
constexpr int channels_45 = 10;
constexpr int most_channels = channels_123;
// True for banks 1 to 3, the banks of `ch` records.
constexpr bool has_transmit_frequency(int bank)
{
    return bank <= 3;
}
// 20 channels for banks 1 to 3, 10 for banks 4 and 5.
int channels_of_bank(int bank);

// A channel record: 16 bytes, the channel's data in the first 10, reserved bytes after them.
constexpr std::size_t channel_record_size = 16;
constexpr std::size_t channel_data_size = 10;
static_assert(channel_data_size == offsetof(ch, dum) && channel_data_size == offsetof(cb_ch, dum));
// Where each field lies in a record.
constexpr std::size_t at_receive_frequency = 0;  // RXF, VHF: 3 bytes
constexpr std::size_t at_transmit_frequency = 3; // TXF of banks 1-3: 3 bytes
constexpr std::size_t at_offset = 3;             // OFFSET of banks 4-5: 3 bytes
constexpr std::size_t at_receive_tone = 6;       // RCV_TS
constexpr std::size_t at_transmit_tone = 7;      // TRN_TS
constexpr std::size_t at_receive_reference = 8;  // RCV_REF
constexpr std::size_t at_transmit_reference = 9; // TRN_REF of banks 1-3
constexpr std::size_t at_shift = 9;              // SHIFT of banks 4-5

// A tone byte (RCV_TS, TRN_TS): bit 7 turns the decoder (encoder) on, bit 6 the scrambler, and
// bits 0-5 index the tone list (39 to 63 name no tone).
constexpr u8 tone_on_bit = 0x80;
constexpr u8 scrambler_bit = 0x40;
constexpr u8 tone_index_mask = 0x3F;
// A reference byte (RCV_REF, TRN_REF): the radio reads bit 0 only, 6.25 kHz when set and
// 5.00 kHz when clear; the other bits are kept as they are.
constexpr u8 reference_625_bit = 0x01;
// The shift byte of banks 4-5: the radio reads bit 0 only, plus when set and minus when clear.
constexpr u8 shift_plus_bit = 0x01;

// A bank's step frequency byte (`STEP`): the radio reads the step code in bits 0-2 (the step
// list's entry); the other bits are kept as they are.
constexpr u8 step_code_mask = 0x07;

// A channel-used flag (`BANK1_FLG` to `BANK5_FLG`, one byte a channel): 0 is a free channel, any
// other value holds one; the editors write 1.
constexpr u8 flag_free = 0;
constexpr u8 flag_used = 1;

// The bank information byte (`BANK1_INF` to `BANK5_INF`): bit 7 the DSQ feature, the use mode in
// bits 0-1 (banks 1 to 3: 0 not used, 2 used SMP, 3 used DUP) or bit 0 (banks 4 and 5: 0 not
// used, 1 used); the other bits are kept as they are.
constexpr u8 dsq_bit = 0x80;
constexpr u8 use_mode_mask_123 = 0x03;
constexpr u8 use_mode_mask_45 = 0x01;
constexpr u8 mode_off = 0;
constexpr u8 mode_used_45 = 1;
constexpr u8 mode_smp = 2;
constexpr u8 mode_dup = 3;
// Mode 1 in a bank 1 to 3 is a value no panel writes. The bank information panel shows it as
// "Not used" and the radio does not offer the bank's channels, yet the clean-up after a load
// counts it as on and keeps the channels marked in use: only mode 0 empties a bank. So a bank is
// "in use" (`bank_in_use`) from mode 2 up, and "kept" (`bank_kept_by_clean_up`) from mode 1 up.
constexpr u8 mode_odd_123 = 1;

// The mode bits of a bank: 0x03 for banks 1 to 3, 0x01 for banks 4 and 5.
u8 use_mode_mask(int bank);
// The bank's info byte, and its use mode (the info byte's mode bits).
u8 bank_info(const eep &image, int bank);
const u8 *bank_info_byte(const eep &image, int bank);
u8 *bank_info_byte(eep &image, int bank);
u8 use_mode(const eep &image, int bank);
// In use as the bank information panel shows it and the radio offers it: "Used SMP" or "Used
// DUP" for banks 1 to 3 (modes 2 and 3), "Used" for banks 4 and 5 (mode 1).
bool bank_in_use(const eep &image, int bank);
// The clean-up after a load keeps the channels of a bank whose mode is not 0 (mode 1 included).
bool bank_kept_by_clean_up(const eep &image, int bank);

const u8 *bank_flags(const eep &image, int bank);
u8 *bank_flags(eep &image, int bank);
// A channel marked in use: its flag is not 0, whether its bank is in use or not.
bool channel_marked(const eep &image, int bank, int channel);
// How many channels of the bank are marked in use.
int channels_marked(const eep &image, int bank);
// A channel in use: marked in use, and its bank is in use.
bool channel_in_use(const eep &image, int bank, int channel);

// The 16-byte record of channel `channel` (0-based) of a bank; a `ch` for banks 1 to 3 and a
// `cb_ch` for banks 4 and 5.
const u8 *channel_record(const eep &image, int bank, int channel);
u8 *channel_record(eep &image, int bank, int channel);
// Puts the blank channel pattern into a record of the bank's kind (`blank_channel_123` or
// `blank_channel_45`); the reserved bytes keep their values.
void blank_channel_record(u8 *record, int bank);
// Frees a channel as the channel list's Del does: the blank pattern and flag 0.
void free_channel(eep &image, int bank, int channel);

// The blank channel records: the data bytes 0 (banks 4 and 5: offset 06.0000), the reserved
// bytes kept.
void blank_channel_123(ch *channel);
void blank_channel_45(cb_ch *channel);

// The working image's channels (EEPROM, against the kept image EEPROM_KEPT).
// Blanks the channels of banks that are off and of empty slots, after a load. An image that held
// no unsaved changes still holds none after it.
void ch_init();
// True when the working image differs from the kept one: leaving now would lose changes.
bool image_unsaved();
