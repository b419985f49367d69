#include "image/bank_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/check.h"
#include "image/codec.h"

namespace
{

// Byte places shared by both record kinds.
constexpr int frequency_at = 0; // RXF or VHF
constexpr int transmit_at = 3;  // TXF or OFFSET
constexpr int receive_tone_at = 6;
constexpr int transmit_tone_at = 7;
constexpr int receive_reference_at = 8;
constexpr int last_at = 9; // TRN_REF or SHIFT

// The highest frequency a field shows, 999.9999 MHz, in 100 Hz units.
constexpr long highest_frequency = 9999999;

bool is_123(int bank)
{
    return bank <= 3;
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

u8 with_bit_0(u8 old, int bit)
{
    return static_cast<u8>((old & 0xFE) | (bit & 0x01));
}

// Why frequencies tuned with one reference cannot stay on it; no refusal when they lie on its
// raster. The first is the side's frequency; a second is the transmit frequency a banks 4-5
// offset reaches.
channel_refusal raster_refusal(int side, const std::vector<long> &frequencies, int reference)
{
    channel_refusal r;
    if (all_on_raster(frequencies, reference)) {
        return r;
    }
    r.side = side;
    std::size_t off = 0;
    while (on_raster(frequencies[off], reference != 0)) {
        ++off;
    }
    // In banks 4-5 the second frequency is the transmit frequency the offset reaches.
    const bool transmit = off == 1;
    const std::string what = (transmit ? "Transmit " : "") + frequency_text(frequencies[off]);
    const int other = reference != 0 ? 0 : 1;
    if (!all_on_raster(frequencies, other) && on_raster(frequencies[off], other != 0)) {
        r.offset = true;
        r.text = "No reference fits both " + frequency_text(frequencies[0]) + " and transmit " +
                 frequency_text(frequencies[1]);
        return r;
    }
    r.reference = all_on_raster(frequencies, other);
    r.offset = transmit && !r.reference;
    r.text = what + " " + raster_fault(frequencies[off], reference != 0);
    return r;
}

channel_refusal refused(int side, std::string text, bool offset = false)
{
    channel_refusal r;
    r.side = side;
    r.offset = offset;
    r.text = std::move(text);
    return r;
}

paste_outcome refuse(std::string *why, paste_outcome outcome, const std::string &text)
{
    if (why != nullptr) {
        *why = text;
    }
    return outcome;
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

const char *const cannot_paste = ": this channel cannot be pasted";

} // namespace

std::optional<long> transmit_of(long frequency, long offset, bool plus)
{
    const long transmit = plus ? frequency + offset : frequency - offset;
    if (transmit < 0 || transmit > highest_frequency) {
        return std::nullopt;
    }
    return transmit;
}

channel_refusal judge_channel(int bank, const u8 *record, int sides)
{
    const int receive_reference = record[receive_reference_at] & 0x01;
    if ((sides & receive_side) != 0) {
        const std::optional<long> frequency = frequency_units(record + frequency_at);
        if (!frequency) {
            return refused(receive_side, "The frequency's digits are not decimal: type one");
        }
        std::vector<long> tuned{*frequency};
        if (!is_123(bank)) {
            const std::optional<long> offset = offset_units(record + transmit_at);
            if (!offset) {
                return refused(receive_side, "The offset's digits are not decimal: type one", true);
            }
            if (*offset != 0) {
                const std::optional<long> transmit =
                    transmit_of(*frequency, *offset, (record[last_at] & 0x01) != 0);
                if (!transmit) {
                    return refused(receive_side,
                                   "The offset takes the transmit frequency out of "
                                   "000.0000-999.9999",
                                   true);
                }
                tuned.push_back(*transmit);
            }
        }
        channel_refusal r = raster_refusal(receive_side, tuned, receive_reference);
        if (r.side != 0) {
            return r;
        }
    }
    if ((sides & transmit_side) != 0 && is_123(bank)) {
        const std::optional<long> transmit = frequency_units(record + transmit_at);
        if (!transmit) {
            return refused(transmit_side, "The transmit frequency's digits are not decimal");
        }
        channel_refusal r = raster_refusal(transmit_side, {*transmit}, record[last_at] & 0x01);
        if (r.side != 0) {
            // One frequency on this side: name it as the transmit frequency.
            r.text = "Transmit " + r.text;
            return r;
        }
    }
    return {};
}

paste_outcome paste_channel(eep &image, const channel_copy &copy, int bank, int k, std::string *why)
{
    u8 *target = channel_record(image, bank, k);
    if (!copy.in_use) {
        if (is_123(bank)) {
            blank_channel_123(reinterpret_cast<ch *>(target));
        } else {
            blank_channel_45(reinterpret_cast<cb_ch *>(target));
        }
        channel_flag(image, bank, k) = 0;
        return paste_outcome::freed;
    }
    const u8 *from = copy.record;
    const std::optional<long> receive = frequency_units(from + frequency_at);
    const std::optional<long> other =
        is_123(copy.bank) ? frequency_units(from + transmit_at) : offset_units(from + transmit_at);
    if (!receive || !other) {
        return refuse(why, paste_outcome::not_a_number,
                      std::string("Not a valid frequency") + cannot_paste);
    }
    for (int at : {receive_tone_at, transmit_tone_at}) {
        if (tone_text(from[at]) == nullptr) {
            return refuse(why, paste_outcome::tone_not_in_list,
                          "Tone " + tone_name(from[at]) + " names no tone" + cannot_paste);
        }
    }
    u8 result[16];
    std::memcpy(result, target, sizeof result);
    std::memcpy(result + frequency_at, from + frequency_at, 3);
    result[receive_tone_at] = from[receive_tone_at];
    result[transmit_tone_at] = from[transmit_tone_at];
    result[receive_reference_at] =
        with_bit_0(result[receive_reference_at], from[receive_reference_at]);

    const std::string offset_refused = "Offset over 15.999 MHz: banks 4-5 cannot hold this channel";
    if (is_123(copy.bank) == is_123(bank)) {
        if (!is_123(bank) && *other > offset_limit) {
            return refuse(why, paste_outcome::offset_too_large, offset_refused);
        }
        std::memcpy(result + transmit_at, from + transmit_at, 3);
        result[last_at] = with_bit_0(result[last_at], from[last_at]);
    } else if (is_123(copy.bank)) {
        // Banks 4-5 tune both frequencies with one reference: the one that fits both.
        const long offset = *other - *receive;
        const long size = offset < 0 ? -offset : offset;
        if (size > offset_limit) {
            return refuse(why, paste_outcome::offset_too_large, offset_refused);
        }
        const int reference = fitting_reference({*receive, *other}, from[receive_reference_at] & 1);
        if (reference < 0) {
            const channel_refusal r =
                raster_refusal(receive_side, {*receive, *other}, from[receive_reference_at] & 0x01);
            return refuse(why, paste_outcome::off_raster, r.text);
        }
        if (size % 10 != 0) {
            std::string text = frequency_text(size).substr(1);
            return refuse(why, paste_outcome::not_storable,
                          "Offset " + text + " cannot be stored" + cannot_paste);
        }
        store_offset(result + transmit_at, size / 10);
        result[last_at] = with_bit_0(result[last_at], offset > 0 ? 1 : 0);
        result[receive_reference_at] = with_bit_0(result[receive_reference_at], reference);
    } else {
        const std::optional<long> transmit =
            transmit_of(*receive, *other, (from[last_at] & 0x01) != 0);
        if (!transmit) {
            return refuse(why, paste_outcome::transmit_out_of_range,
                          std::string("Transmit frequency out of range") + cannot_paste);
        }
        if (!frequency_holds(*transmit)) {
            return refuse(why, paste_outcome::not_storable,
                          "Transmit " + frequency_text(*transmit) + " cannot be stored" +
                              cannot_paste);
        }
        store_frequency(result + transmit_at, *transmit / 10);
        const int given = from[receive_reference_at] & 0x01;
        const int reference = fitting_reference({*transmit}, given);
        result[last_at] = with_bit_0(result[last_at], reference < 0 ? given : reference);
    }
    // The target's editor would take the channel, both its sides as new.
    const channel_refusal r = judge_channel(bank, result, both_sides);
    if (r.side != 0) {
        return refuse(why, paste_outcome::off_raster, r.text);
    }
    std::memcpy(target, result, sizeof result);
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

namespace
{

struct sort_entry {
    u8 record[16];
    u8 flag;
};

// The order of sort_bank: in use first, by receive frequency; equals keep their order.
void sort_entries(std::vector<sort_entry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const sort_entry &a, const sort_entry &b) {
        const bool a_used = a.flag != 0;
        const bool b_used = b.flag != 0;
        if (a_used != b_used) {
            return a_used;
        }
        return a_used && sort_key(a.record) < sort_key(b.record);
    });
}

} // namespace

void sort_bank(eep &image, int bank)
{
    const int count = channels_of_bank(bank);
    std::vector<sort_entry> entries(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        std::memcpy(entries[k].record, channel_record(image, bank, k), 16);
        entries[k].flag = channel_flag(image, bank, k);
    }
    sort_entries(entries);
    for (int k = 0; k < count; ++k) {
        std::memcpy(channel_record(image, bank, k), entries[k].record, 16);
        channel_flag(image, bank, k) = entries[k].flag;
    }
}

void sort_marked_channels(eep &image, int bank, const unsigned char *marked)
{
    std::vector<int> places;
    std::vector<sort_entry> entries;
    for (int k = 0; k < channels_of_bank(bank); ++k) {
        if (marked[k] != 0) {
            places.push_back(k);
            sort_entry e{};
            std::memcpy(e.record, channel_record(image, bank, k), 16);
            e.flag = channel_flag(image, bank, k);
            entries.push_back(e);
        }
    }
    sort_entries(entries);
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::memcpy(channel_record(image, bank, places[i]), entries[i].record, 16);
        channel_flag(image, bank, places[i]) = entries[i].flag;
    }
}

bool move_marked_channels(eep &image, int bank, unsigned char *marked, int step)
{
    const int count = channels_of_bank(bank);
    const int end = step < 0 ? 0 : count - 1;
    if (marked[end] != 0) {
        return false;
    }
    // Moving up, the channels are taken from the top; moving down, from the bottom, so that each
    // swaps with a neighbour that is not marked (the block before it has moved on already).
    for (int n = 0; n < count; ++n) {
        const int k = step < 0 ? n : count - 1 - n;
        if (marked[k] != 0) {
            swap_channels(image, bank, k, k + step);
            std::swap(marked[k], marked[k + step]);
        }
    }
    return true;
}

block_paste_result paste_channels(eep &image, const channel_copy *copies, int count, int bank,
                                  int k)
{
    block_paste_result result;
    if (k < 0 || count < 1 || k + count > channels_of_bank(bank)) {
        result.outcome = block_paste_outcome::not_fitting;
        return result;
    }
    eep work = image;
    for (int i = 0; i < count; ++i) {
        const paste_outcome outcome = paste_channel(work, copies[i], bank, k + i, &result.why);
        if (outcome != paste_outcome::pasted && outcome != paste_outcome::freed) {
            result.outcome = block_paste_outcome::refused;
            result.refused_at = k + i;
            return result;
        }
        result.why.clear();
    }
    image = work;
    return result;
}
