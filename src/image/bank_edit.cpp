#include "image/bank_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Byte places shared by both record kinds.
constexpr int frequency_at = 0; // RXF or VHF
constexpr int transmit_at = 3;  // TXF or OFFSET
constexpr int receive_tone_at = 6;
constexpr int transmit_tone_at = 7;
constexpr int receive_reference_at = 8;
constexpr int last_at = 9; // TRN_REF or SHIFT

bool is_123(int bank)
{
    return bank <= 3;
}

bool decimal_byte(u8 b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

long byte_value(u8 b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// A packed frequency in kHz; false when a digit is not decimal.
bool frequency_khz(const u8 *lmh, long &khz)
{
    if (!decimal_byte(lmh[0]) || !decimal_byte(lmh[1]) || !decimal_byte(lmh[2])) {
        return false;
    }
    khz = byte_value(lmh[2]) * 10000 + byte_value(lmh[1]) * 100 + byte_value(lmh[0]);
    return true;
}

// A packed offset in kHz (byte 2 is read through its low nibble); false when a digit is not
// decimal.
bool offset_khz(const u8 *lmh, long &khz)
{
    if (!decimal_byte(lmh[0]) || !decimal_byte(lmh[1]) || (lmh[2] & 0x0F) > 9) {
        return false;
    }
    khz = (lmh[2] & 0x0F) * 10000L + byte_value(lmh[1]) * 100 + byte_value(lmh[0]);
    return true;
}

u8 packed(long two_digits)
{
    return static_cast<u8>((two_digits / 10) << 4 | (two_digits % 10));
}

void store_frequency(u8 *lmh, long khz)
{
    lmh[0] = packed(khz % 100);
    lmh[1] = packed(khz / 100 % 100);
    lmh[2] = packed(khz / 10000 % 100);
}

void store_offset(u8 *lmh, long khz)
{
    lmh[0] = packed(khz % 100);
    lmh[1] = packed(khz / 100 % 100);
    lmh[2] = static_cast<u8>(khz / 10000);
}

// A frequency in Hz: the 100 Hz digit, not stored, is 5 after a 1 kHz digit of 2 or 7.
long frequency_hz(long khz)
{
    const long last = khz % 10;
    return khz * 1000 + (last == 2 || last == 7 ? 500 : 0);
}

// Bit 0 of a reference byte for a frequency: the reference given when it fits the frequency (a
// whole number of its steps), else the other one when that fits, else the one given.
u8 fitting_reference(long khz, u8 given)
{
    const long hz = frequency_hz(khz);
    const bool fits_500 = hz % 5000 == 0;
    const bool fits_625 = hz % 6250 == 0;
    if (given != 0) {
        return fits_625 || !fits_500 ? 1 : 0;
    }
    return fits_500 || !fits_625 ? 0 : 1;
}

u8 with_bit_0(u8 old, u8 from)
{
    return static_cast<u8>((old & 0xFE) | (from & 0x01));
}

// The receive key of a channel for sorting: the packed frequency read high byte first, which
// orders decimal frequencies by value.
long sort_key(const u8 *record)
{
    return static_cast<long>(record[2]) << 16 | static_cast<long>(record[1]) << 8 | record[0];
}

u8 &channel_flag(eep &image, int bank, int k)
{
    return bank_flags(image, bank)[k];
}

} // namespace

paste_outcome paste_channel(eep &image, const channel_copy &copy, int bank, int k)
{
    const u8 *from = copy.record;
    u8 result[16];
    std::memcpy(result, channel_record(image, bank, k), sizeof result);
    std::memcpy(result + frequency_at, from + frequency_at, 3);
    result[receive_tone_at] = from[receive_tone_at];
    result[transmit_tone_at] = from[transmit_tone_at];
    result[receive_reference_at] =
        with_bit_0(result[receive_reference_at], from[receive_reference_at]);

    if (is_123(copy.bank) == is_123(bank)) {
        std::memcpy(result + transmit_at, from + transmit_at, 3);
        result[last_at] = with_bit_0(result[last_at], from[last_at]);
    } else if (is_123(copy.bank)) {
        long receive = 0;
        long transmit = 0;
        if (!frequency_khz(from + frequency_at, receive) ||
            !frequency_khz(from + transmit_at, transmit)) {
            return paste_outcome::not_a_number;
        }
        const long offset = transmit - receive;
        if (offset > largest_offset_khz || -offset > largest_offset_khz) {
            return paste_outcome::offset_too_large;
        }
        store_offset(result + transmit_at, offset < 0 ? -offset : offset);
        result[last_at] = with_bit_0(result[last_at], offset > 0 ? 1 : 0);
    } else {
        long receive = 0;
        long offset = 0;
        if (!frequency_khz(from + frequency_at, receive) ||
            !offset_khz(from + transmit_at, offset)) {
            return paste_outcome::not_a_number;
        }
        const long transmit = (from[last_at] & 0x01) != 0 ? receive + offset : receive - offset;
        if (transmit < 0 || transmit > 999999) {
            return paste_outcome::transmit_out_of_range;
        }
        store_frequency(result + transmit_at, transmit);
        const u8 reference = fitting_reference(transmit, from[receive_reference_at] & 0x01);
        result[last_at] = with_bit_0(result[last_at], reference);
    }
    std::memcpy(channel_record(image, bank, k), result, sizeof result);
    channel_flag(image, bank, k) = 1;
    return paste_outcome::pasted;
}

void swap_channels(eep &image, int bank, int k, int j)
{
    u8 held[16];
    std::memcpy(held, channel_record(image, bank, k), sizeof held);
    std::memcpy(channel_record(image, bank, k), channel_record(image, bank, j), sizeof held);
    std::memcpy(channel_record(image, bank, j), held, sizeof held);
    std::swap(channel_flag(image, bank, k), channel_flag(image, bank, j));
}

void sort_bank(eep &image, int bank)
{
    struct entry {
        u8 record[16];
        u8 flag;
    };
    const int count = channels_of_bank(bank);
    std::vector<entry> entries(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        std::memcpy(entries[k].record, channel_record(image, bank, k), 16);
        entries[k].flag = channel_flag(image, bank, k);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const entry &a, const entry &b) {
        const bool a_used = a.flag != 0;
        const bool b_used = b.flag != 0;
        if (a_used != b_used) {
            return a_used;
        }
        return a_used && sort_key(a.record) < sort_key(b.record);
    });
    for (int k = 0; k < count; ++k) {
        std::memcpy(channel_record(image, bank, k), entries[k].record, 16);
        channel_flag(image, bank, k) = entries[k].flag;
    }
}
