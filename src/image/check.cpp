/*
 * Walks the banks of an image and gathers a finding for each marked channel setting the radio
 * would not honour. check_image builds one checker holding the image and its joined band limits,
 * then runs the field checks per channel and the search for duplicates once per bank that is on; a
 * bank that is off gets just one finding for each marked channel. The checks append to one shared
 * list, which is sorted by bank and channel at the end. The band helpers and the advice on turning
 * a bank on also stand alone for other callers.
 */
#include "image/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/catalogue.h"
#include "image/codec.h"

namespace
{

// A word for a shell as it is when it needs no quoting, else in single quotes.
std::string shell_word(const std::string &word)
{
    // An empty word goes on to the quoting below and becomes '', since an unquoted empty word
    // would vanish from the command line.
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                               "._-/+:,=@") == std::string::npos) {
        return word;
    }
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            // A single quote cannot stand inside single quotes, so the quoting is closed, an
            // escaped quote added and the quoting opened again: a'b becomes 'a'\''b'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// What the checks of one channel need to know of the image.
struct checker {
    // Held by reference, so the image must outlive the checker. The order of these three members
    // is the order of the initializer in check_image.
    const eep &image;
    std::vector<band_range> bands;
    std::vector<check_finding> findings;

    // The name is built like the labels of the diff, with the 0-based channel padded to three
    // digits. An empty field leaves the bare channel name, for findings about the channel as a
    // whole.
    void add(int bank, int channel, const std::string &field, const std::string &what)
    {
        char name[40];
        std::snprintf(name, sizeof name, "bank %d channel %03d", bank, channel);
        findings.push_back(
            {bank, channel, field.empty() ? name : std::string(name) + " " + field, what});
    }

    // A frequency the radio receives or transmits on: on its reference's raster and in a band.
    // `shown` says where the value comes from when the field itself is not it.
    void frequency(int bank, int channel, const std::string &field, const std::string &shown,
                   long units, bool six_25)
    {
        // Only the wording depends on `shown`; both tests below work on `units`. They are
        // independent, so one frequency can give two findings.
        const std::string value = shown.empty() ? frequency_text(units) : shown;
        if (!on_raster(units, six_25)) {
            add(bank, channel, field, value + " " + raster_fault(units, six_25));
        }
        if (!in_bands(bands, units)) {
            add(bank, channel, field,
                value + " is outside the radio's band limits (" + bands_text(bands) + ")");
        }
    }

    void tone(int bank, int channel, const char *field, u8 tone_byte, const char *use)
    {
        // A bad index counts only while the tone's on bit is set, because a tone that is off has
        // no effect on the channel.
        if ((tone_byte & tone_on_bit) != 0 && tone_names_none(tone_byte)) {
            add(bank, channel, field,
                tone_name(tone_byte) + " names no tone of the tone list, and " + use + " is on");
        }
    }

    // The channel's fields by what the radio reads of them.
    void channel(int bank, int channel)
    {
        auto value = [&](const char *key) { return channel_value(image, bank, channel, key); };
        // Comparing an empty optional with 1 gives false, so a reference without a value counts as
        // not 6.25.
        const bool receive_625 = value("receive_reference") == 1L;
        const std::optional<long> receive = value("receive_frequency");
        if (!receive) {
            add(bank, channel, "receive frequency", "its bytes are not decimal digits");
        } else {
            frequency(bank, channel, "receive frequency", "", *receive, receive_625);
        }
        if (has_transmit_frequency(bank)) {
            const std::optional<long> transmit = value("transmit_frequency");
            if (!transmit) {
                add(bank, channel, "transmit frequency", "its bytes are not decimal digits");
            } else {
                frequency(bank, channel, "transmit frequency", "", *transmit,
                          value("transmit_reference") == 1L);
            }
        } else {
            // The offset cases exclude one another: unreadable digits, then an offset too large,
            // and only then the shifted frequency. That last step also needs a readable receive
            // frequency, whose absence was reported above.
            const std::optional<long> offset = value("offset");
            if (!offset) {
                add(bank, channel, "offset", "its bytes are not decimal digits");
            } else if (offset_beyond_radio(*offset)) {
                add(bank, channel, "offset",
                    offset_text(*offset) + " is beyond 15.999 MHz, the most the radio takes");
            } else if (receive && *offset != 0) {
                // The channel transmits on its frequency shifted by the offset, on the same
                // reference (with no offset, on the frequency itself, checked above).
                const bool plus = value("shift") == 1L;
                // For example, 435 MHz with an offset of 7.6 MHz transmits on 442.6 MHz with the
                // plus shift and on 427.4 MHz without it.
                const long transmit = plus ? *receive + *offset : *receive - *offset;
                const std::string sum = "the transmit frequency " + frequency_text(*receive) +
                                        (plus ? " + " : " - ") + offset_text(*offset);
                const std::string shown = sum + " = " + frequency_text(transmit);
                // A negative result is reported as the bare sum and skips the raster and band
                // tests, which would only add findings to a frequency that cannot exist.
                if (transmit < 0) {
                    add(bank, channel, "offset", sum + " is below 0 MHz");
                } else {
                    frequency(bank, channel, "offset", shown, transmit, receive_625);
                }
            }
        }
        // The tone bytes are taken raw from the record because the check needs the on bit and the
        // tone index together.
        const u8 *record = channel_record(image, bank, channel);
        tone(bank, channel, "receive tone", record[at_receive_tone], "decode");
        tone(bank, channel, "transmit tone", record[at_transmit_tone], "encode");
    }

    // What the radio does with a channel: its bytes, with a tone that is off left out, and in
    // banks 4 and 5 the shift of no offset.
    static std::string meaning(int bank, const u8 *record)
    {
        // Works on a copy of the channel's data bytes, so clearing what has no effect leaves the
        // image untouched. Two channels count as alike when these copies are equal byte for byte.
        std::string key(reinterpret_cast<const char *>(record), channel_data_size);
        for (std::size_t k : {at_receive_tone, at_transmit_tone}) {
            if ((key[k] & tone_on_bit) == 0) {
                // Of a tone that is off only the scrambler bit survives, so channels that store
                // different unused tones still compare equal.
                key[k] = static_cast<char>(key[k] & scrambler_bit);
            }
        }
        key[at_receive_reference] =
            static_cast<char>(key[at_receive_reference] & reference_625_bit);
        // Byte 9 is the transmit reference of banks 1-3 and the shift of banks 4-5: bit 0 either
        // way.
        key[at_transmit_reference] =
            static_cast<char>(key[at_transmit_reference] &
                              (has_transmit_frequency(bank) ? reference_625_bit : shift_plus_bit));
        // Adding or subtracting zero gives the same transmit frequency, so the direction is
        // dropped. An offset with unreadable digits is not equal to 0 and keeps its shift bit.
        if (!has_transmit_frequency(bank) && offset_units(record + at_offset) == 0L) {
            key[at_shift] = 0;
        }
        return key;
    }

    // A bank "Used SMP" is a simplex bank: a channel of it that transmits on another frequency
    // than it receives on asks for a repeater shift the bank's mode does not give.
    void simplex(int bank, int channel)
    {
        if (!has_transmit_frequency(bank) || use_mode(image, bank) != mode_smp) {
            return;
        }
        const u8 *record = channel_record(image, bank, channel);
        const std::optional<long> receive = frequency_units(record + at_receive_frequency);
        const std::optional<long> transmit = frequency_units(record + at_transmit_frequency);
        // Unreadable digits are passed over here, since channel() has already reported them for
        // the same channel.
        if (receive && transmit && *receive != *transmit) {
            add(bank, channel, "transmit frequency",
                frequency_text(*transmit) + " differs from the receive frequency " +
                    frequency_text(*receive) + ", but bank " + std::to_string(bank) +
                    " is Used SMP (simplex): Used DUP makes it a bank of repeaters");
        }
    }

    // Compares each channel in use with the ones before it, so the finding lands on the later
    // channel and points back to the earlier one. The first of a set of equal channels gets no
    // finding from this check.
    void alike(int bank)
    {
        const u8 *flags = bank_flags(image, bank);
        for (int c = 0; c < channels_of_bank(bank); ++c) {
            if (flags[c] == flag_free) {
                continue;
            }
            const std::string mine = meaning(bank, channel_record(image, bank, c));
            for (int e = 0; e < c; ++e) {
                if (flags[e] != flag_free &&
                    meaning(bank, channel_record(image, bank, e)) == mine) {
                    char other[16];
                    std::snprintf(other, sizeof other, "%03d", e);
                    add(bank, c, "",
                        std::string("the same channel as channel ") + other + " of the bank");
                    // The first match is enough: if channels 003, 007 and 009 are alike, both 007
                    // and 009 name 003, and 009 gets no second finding for 007.
                    break;
                }
            }
        }
    }
};

} // namespace

std::vector<band_range> radio_bands(const eep &image)
{
    static const u8 blank_high[3] = {0x95, 0x99, 0x99};
    static const u8 blank_low[3] = {0x00, 0x00, 0x00};
    const u8 *const limits[3][2] = {{image.PV_LOW, image.PV_HIGH},
                                    {image.PU_LOW, image.PU_HIGH},
                                    {image.TV_LOW, image.TV_HIGH}};
    // Stays true only if all three ranges hold the blank limits; a single differing byte makes the
    // stored ranges count.
    bool blank = true;
    for (const auto &range : limits) {
        blank = blank && std::memcmp(range[0], blank_low, 3) == 0 &&
                std::memcmp(range[1], blank_high, 3) == 0;
    }
    std::vector<band_range> bands;
    if (blank) {
        return bands;
    }
    for (const auto &range : limits) {
        const std::optional<long> low = frequency_units(range[0]);
        const std::optional<long> high = frequency_units(range[1]);
        // A range with unreadable digits or with its ends reversed is dropped, and the others
        // still limit. If none is left the list is empty, which in_bands takes as no limit.
        if (low && high && *low <= *high) {
            bands.push_back({*low, *high});
        }
    }
    // The joining below looks only at the last joined band, which works only when the ranges come
    // in order of their low ends.
    std::sort(bands.begin(), bands.end(),
              [](const band_range &a, const band_range &b) { return a.low < b.low; });
    std::vector<band_range> joined;
    for (const band_range &b : bands) {
        if (!joined.empty() && b.low <= joined.back().high) {
            // The larger high end is kept because a range may lie wholly inside the one before it:
            // 136-174 followed by 144-146 must stay 136-174. Ranges that share just an end are
            // joined too.
            joined.back().high = std::max(joined.back().high, b.high);
        } else {
            joined.push_back(b);
        }
    }
    return joined;
}

bool in_bands(const std::vector<band_range> &bands, long units)
{
    if (bands.empty()) {
        return true;
    }
    for (const band_range &b : bands) {
        if (units >= b.low && units <= b.high) {
            return true;
        }
    }
    return false;
}

// An empty list would give only the unit; checker::frequency calls this after in_bands has failed,
// which takes at least one band.
std::string bands_text(const std::vector<band_range> &bands)
{
    std::string text;
    for (const band_range &b : bands) {
        text += (text.empty() ? "" : ", ") + frequency_text(b.low) + "-" + frequency_text(b.high);
    }
    return text + " MHz";
}

const char *bank_on_mode(int bank)
{
    // In Used DUP the check for simplex banks does not apply, so channels with separate transmit
    // frequencies bring no such findings once the bank is on.
    return has_transmit_frequency(bank) ? "Used DUP" : "Used";
}

std::string bank_on_advice(int bank, const std::string &file, bool free_channels)
{
    const std::string b = std::to_string(bank);
    const std::string f = shell_word(file);
    // The text form's line for channels blanked as the channel list's Del leaves them.
    char freed[64];
    // The doubled backslash puts a backslash and an n into the text, not a line end, because the
    // shell's printf has to expand it. Channels count from 0, so a bank of 100 gives 000-099.
    std::snprintf(freed, sizeof freed, "bank %d channels blanked by the editor: 000-%03d\\n", bank,
                  channels_of_bank(bank) - 1);
    // The file name stands outside the quoted printf text and so carries its own quoting from
    // shell_word. The same file is both the base to load into and the output.
    return std::string(free_channels ? "turn it on with its channels freed: "
                                     : "turn it on with: ") +
           "printf 'bank " + b + " use mode: " + bank_on_mode(bank) + "\\n" +
           (free_channels ? freed : "") + "' | rq417 load - --into " + f + " -o " + f +
           " --force (or in the screen program: Bank data, Bank" + b + ", " +
           (has_transmit_frequency(bank) ? "Used SMP or Used DUP" : "Used") + ", F10, " +
           (free_channels ? "Del on each old channel of its channel list, " : "") + "then save)";
}

std::string finding_text(const check_finding &finding)
{
    return finding.field + ": " + finding.what;
}

std::vector<check_finding> check_image(const eep &image)
{
    // The bands are worked out once here and serve every channel of the image.
    checker c{image, radio_bands(image), {}};
    for (int bank = 1; bank <= bank_count; ++bank) {
        const bool on = bank_in_use(image, bank);
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            if (!channel_marked(image, bank, channel)) {
                continue;
            }
            if (!on) {
                c.add(bank, channel, "in use",
                      "yes, but bank " + std::to_string(bank) +
                          " is not in use: the radio does not offer the channel");
                // In a bank that is off the channel's contents are not checked: the single finding
                // says it is not offered at all.
                continue;
            }
            c.channel(bank, channel);
            c.simplex(bank, channel);
        }
        if (on) {
            // Runs after the loop over the channels, so its findings are appended behind those of
            // the whole bank and need the sort below to reach their channels.
            c.alike(bank);
        }
    }
    // The sort must be stable to keep the order of checks within a channel: frequencies, tones,
    // simplex, then the duplicate. A duplicate finding for channel 003 added after those of 007
    // moves up behind the other findings of 003.
    std::stable_sort(c.findings.begin(), c.findings.end(),
                     [](const check_finding &a, const check_finding &b) {
                         return a.bank != b.bank ? a.bank < b.bank : a.channel < b.channel;
                     });
    return c.findings;
}
