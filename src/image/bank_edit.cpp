/*
 * Changes channels inside the image: judges a record, pastes, swaps, sorts and moves channels,
 * each time treating the record and its in-use flag as one channel. Two record layouts meet here:
 * banks 1-3 hold a transmit frequency with its own reference, banks 4-5 an offset with a shift
 * direction, and pasting converts between them. A paste builds its result aside, has it judged by
 * the same check that serves an edited channel, and writes it only when that check passes. A block
 * paste repeats this on a copy of the whole image, so it takes effect completely or not at all.
 */
#include "image/bank_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/check.h"
#include "image/codec.h"

namespace
{

// The highest frequency a field shows, 999.9999 MHz, in 100 Hz units: a transmit frequency an
// offset reaches beyond it cannot be shown.
constexpr long highest_frequency = 9999999;

// Writes a value into a field of a record through the field model, which keeps the bits the
// field does not read (a reference's and the shift's bits 7-1); the value is one the field holds.
void put_field(int bank, u8 *record, const char *key, long value)
{
    // The key must name a field of this bank's layout, as the lookup's result is used directly;
    // callers therefore choose between "transmit_reference" and "shift" by bank.
    const channel_field *field = find_channel_field(bank, key);
    field->format->put(value, record + field->at);
}

// Bit 0 of the byte after the receive reference: the transmit reference of banks 1-3, the shift
// of banks 4-5 (plus when set).
int last_bit(const u8 *record)
{
    return record[at_transmit_reference] & reference_625_bit;
}

// In banks 4-5 this bit governs the transmit frequency as well, because the bit after it holds the
// shift there.
int receive_reference_of(const u8 *record)
{
    return record[at_receive_reference] & reference_625_bit;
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
    // A side other than 0 is what marks a refusal: callers test only that, so it is set before any
    // return that carries a text.
    r.side = side;
    std::size_t off = 0;
    // The loop needs no bound, since the return above leaves at least one frequency off this
    // raster.
    while (on_raster(frequencies[off], reference != 0)) {
        ++off;
    }
    // In banks 4-5 the second frequency is the transmit frequency the offset reaches.
    const bool transmit = off == 1;
    const std::string what = (transmit ? "Transmit " : "") + frequency_text(frequencies[off]);
    const int other = reference != 0 ? 0 : 1;
    // Switching would cure the frequency found but put the other one off. This can only be true
    // with two frequencies: with one, the two conditions contradict each other, so frequencies[1]
    // is not read for a single-frequency side.
    if (!all_on_raster(frequencies, other) && on_raster(frequencies[off], other != 0)) {
        r.offset = true;
        r.text = "No reference fits both " + frequency_text(frequencies[0]) + " and transmit " +
                 frequency_text(frequencies[1]);
        return r;
    }
    // Tells the caller whether switching to the other reference alone would cure the fault. The
    // offset is blamed only when it would not and the frequency at fault is the transmit one.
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

// Lets a refusal be returned in one statement; the text is dropped when the caller passed null for
// it.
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
    // The third byte is the most significant. Bytes 00 50 45 give 0x455000, which sorts above
    // 0x445000 just as 455000 does above 445000, so no decoding is needed.
    return static_cast<long>(record[2]) << 16 | static_cast<long>(record[1]) << 8 | record[0];
}

const char *const cannot_paste = ": this channel cannot be pasted";

} // namespace

// All values are in 100 Hz units. 145.6000 MHz is 1456000; with an offset of 6000 and minus it
// gives 1450000. A result below 0 or above 9999999 gives no value.
std::optional<long> transmit_of(long frequency, long offset, bool plus)
{
    const long transmit = plus ? frequency + offset : frequency - offset;
    if (transmit < 0 || transmit > highest_frequency) {
        return std::nullopt;
    }
    return transmit;
}

// Returns the first fault found, the receive side before the transmit side, and leaves the record
// alone. In banks 4-5 the offset is judged with the receive side, so asking for the transmit side
// alone checks nothing there.
channel_refusal judge_channel(int bank, const u8 *record, int sides)
{
    const int receive_reference = receive_reference_of(record);
    if ((sides & receive_side) != 0) {
        const std::optional<long> frequency = frequency_units(record + at_receive_frequency);
        if (!frequency) {
            return refused(receive_side, "The frequency's digits are not decimal: type one");
        }
        std::vector<long> tuned{*frequency};
        if (!has_transmit_frequency(bank)) {
            const std::optional<long> offset = offset_units(record + at_transmit_frequency);
            if (!offset) {
                return refused(receive_side, "The offset's digits are not decimal: type one", true);
            }
            // With a zero offset the transmit frequency is the receive frequency, so the shift bit
            // does not matter and one raster check covers both.
            if (*offset != 0) {
                const std::optional<long> transmit =
                    transmit_of(*frequency, *offset, last_bit(record) != 0);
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
    if ((sides & transmit_side) != 0 && has_transmit_frequency(bank)) {
        const std::optional<long> transmit = frequency_units(record + at_transmit_frequency);
        if (!transmit) {
            return refused(transmit_side, "The transmit frequency's digits are not decimal");
        }
        channel_refusal r = raster_refusal(transmit_side, {*transmit}, last_bit(record));
        if (r.side != 0) {
            // One frequency on this side: name it as the transmit frequency.
            r.text = "Transmit " + r.text;
            return r;
        }
    }
    return {};
}

// Until the last step only local copies are changed, so a refusal leaves the target as it was. An
// unused copy is no fault: it frees the target. The text behind `why` is written only on a
// refusal.
paste_outcome paste_channel(eep &image, const channel_copy &copy, int bank, int k, std::string *why)
{
    u8 *target = channel_record(image, bank, k);
    if (!copy.in_use) {
        free_channel(image, bank, k);
        return paste_outcome::freed;
    }
    const u8 *from = copy.record;
    const std::optional<long> receive = frequency_units(from + at_receive_frequency);
    // The second frequency field is read by the layout of the bank the copy came from, not of the
    // target bank.
    const std::optional<long> other = has_transmit_frequency(copy.bank)
                                          ? frequency_units(from + at_transmit_frequency)
                                          : offset_units(from + at_offset);
    if (!receive || !other) {
        return refuse(why, paste_outcome::not_a_number,
                      std::string("Not a valid frequency") + cannot_paste);
    }
    for (int at : {at_receive_tone, at_transmit_tone}) {
        if (tone_text(from[at]) == nullptr) {
            return refuse(why, paste_outcome::tone_not_in_list,
                          "Tone " + tone_name(from[at]) + " names no tone" + cannot_paste);
        }
    }
    // Starting from the target's record keeps whatever the paste does not set, including the bits
    // put_field leaves alone.
    u8 result[channel_record_size];
    std::memcpy(result, target, sizeof result);
    std::memcpy(result + at_receive_frequency, from + at_receive_frequency, 3);
    result[at_receive_tone] = from[at_receive_tone];
    result[at_transmit_tone] = from[at_transmit_tone];
    put_field(bank, result, "receive_reference", receive_reference_of(from));

    const std::string offset_refused = "Offset over 15.999 MHz: banks 4-5 cannot hold this channel";
    if (has_transmit_frequency(copy.bank) == has_transmit_frequency(bank)) {
        if (!has_transmit_frequency(bank) && *other > offset_limit) {
            return refuse(why, paste_outcome::offset_too_large, offset_refused);
        }
        // Both banks have the same layout, so the three bytes go over undecoded, whether they are
        // a transmit frequency or an offset.
        std::memcpy(result + at_transmit_frequency, from + at_transmit_frequency, 3);
        put_field(bank, result, has_transmit_frequency(bank) ? "transmit_reference" : "shift",
                  last_bit(from));
    } else if (has_transmit_frequency(copy.bank)) {
        // Banks 4-5 tune both frequencies with one reference: the one that fits both.
        const long offset = *other - *receive;
        // The offset field holds only a size; the sign goes to the shift. Receive 145.6000 and
        // transmit 145.0000 give -6000, stored as size 6000 with shift 0.
        const long size = offset < 0 ? -offset : offset;
        if (size > offset_limit) {
            return refuse(why, paste_outcome::offset_too_large, offset_refused);
        }
        const int reference = fitting_reference({*receive, *other}, receive_reference_of(from));
        if (reference < 0) {
            // No reference fits, so the given one fails too, and this call is sure to supply a
            // text.
            const channel_refusal r =
                raster_refusal(receive_side, {*receive, *other}, receive_reference_of(from));
            return refuse(why, paste_outcome::off_raster, r.text);
        }
        // The offset is stored in whole kHz, which is 10 units: 6000 (600 kHz) passes, 125 (12.5
        // kHz) is refused rather than rounded.
        if (size % 10 != 0) {
            std::string text = frequency_text(size).substr(1);
            return refuse(why, paste_outcome::not_storable,
                          "Offset " + text + " cannot be stored" + cannot_paste);
        }
        put_field(bank, result, "offset", size);
        put_field(bank, result, "shift", offset > 0 ? 1 : 0);
        // Replaces the receive reference written earlier, as it now has to serve both frequencies.
        put_field(bank, result, "receive_reference", reference);
    } else {
        const std::optional<long> transmit = transmit_of(*receive, *other, last_bit(from) != 0);
        if (!transmit) {
            return refuse(why, paste_outcome::transmit_out_of_range,
                          std::string("Transmit frequency out of range") + cannot_paste);
        }
        if (!frequency_holds(*transmit)) {
            return refuse(why, paste_outcome::not_storable,
                          "Transmit " + frequency_text(*transmit) + " cannot be stored" +
                              cannot_paste);
        }
        put_field(bank, result, "transmit_frequency", *transmit);
        const int given = receive_reference_of(from);
        const int reference = fitting_reference({*transmit}, given);
        // When no reference fits, the given one is kept so that the judgement below refuses the
        // channel and words the reason.
        put_field(bank, result, "transmit_reference", reference < 0 ? given : reference);
    }
    // The target's editor would take the channel, both its sides as new.
    const channel_refusal r = judge_channel(bank, result, both_sides);
    // For a paste within banks 4-5 this is the first check of the transmit frequency the offset
    // reaches. Whatever the fault, the outcome is off_raster, and the text tells them apart.
    if (r.side != 0) {
        return refuse(why, paste_outcome::off_raster, r.text);
    }
    std::memcpy(target, result, sizeof result);
    bank_flags(image, bank)[k] = flag_used;
    return paste_outcome::pasted;
}

// Both places must lie in the bank. Free channels may take part, since the flag moves with the
// record.
void swap_channels(eep &image, int bank, int k, int j)
{
    u8 held[channel_record_size];
    std::memcpy(held, channel_record(image, bank, k), sizeof held);
    std::memcpy(channel_record(image, bank, k), channel_record(image, bank, j), sizeof held);
    std::memcpy(channel_record(image, bank, j), held, sizeof held);
    std::swap(bank_flags(image, bank)[k], bank_flags(image, bank)[j]);
}

namespace
{

struct sort_entry {
    u8 record[channel_record_size];
    u8 flag;
};

// The order of sort_bank: in use first, by receive frequency; equals keep their order.
void sort_entries(std::vector<sort_entry> &entries)
{
    // Two free channels compare as equal, so leftover bytes in their records cannot affect the
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const sort_entry &a, const sort_entry &b) {
        const bool a_used = a.flag != flag_free;
        const bool b_used = b.flag != flag_free;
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
        std::memcpy(entries[k].record, channel_record(image, bank, k), channel_record_size);
        entries[k].flag = bank_flags(image, bank)[k];
    }
    sort_entries(entries);
    for (int k = 0; k < count; ++k) {
        std::memcpy(channel_record(image, bank, k), entries[k].record, channel_record_size);
        bank_flags(image, bank)[k] = entries[k].flag;
    }
}

// The marked channels are sorted among their own places and the others stay put. If places 2, 5
// and 7 hold 446 MHz, a free channel and 433 MHz, they end up with 433, 446 and the free one.
void sort_marked_channels(eep &image, int bank, const unsigned char *marked)
{
    std::vector<int> places;
    std::vector<sort_entry> entries;
    for (int k = 0; k < channels_of_bank(bank); ++k) {
        if (marked[k] != 0) {
            places.push_back(k);
            sort_entry e{};
            std::memcpy(e.record, channel_record(image, bank, k), channel_record_size);
            e.flag = bank_flags(image, bank)[k];
            entries.push_back(e);
        }
    }
    sort_entries(entries);
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::memcpy(channel_record(image, bank, places[i]), entries[i].record, channel_record_size);
        bank_flags(image, bank)[places[i]] = entries[i].flag;
    }
}

// The step must be -1 or +1. Only the end place is tested, which is enough to keep each swap
// inside the bank for a step of one. When that place is marked nothing moves and the result is
// false.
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
            // The mark follows its channel to a place the loop has already passed, so no channel
            // moves twice. Marks at 2 and 3 moving up become 1 and 2.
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
    // Later copies may still be refused after earlier ones were pasted; working on a copy means
    // the image never holds half a block.
    eep work = image;
    for (int i = 0; i < count; ++i) {
        const paste_outcome outcome = paste_channel(work, copies[i], bank, k + i, &result.why);
        if (outcome != paste_outcome::pasted && outcome != paste_outcome::freed) {
            result.outcome = block_paste_outcome::refused;
            // This is the place in the bank, not the index in the copies: with k at 10, a refusal
            // of the second copy reports 11.
            result.refused_at = k + i;
            return result;
        }
        result.why.clear();
    }
    image = work;
    return result;
}
