#include "image/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/catalogue.h"
#include "image/codec.h"

namespace
{

// The digits of a field's text ("145.5125", "06.0000") as a value, none when one is not decimal.
std::optional<long> text_units(const char *text)
{
    long units = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c == '.') {
            continue;
        }
        if (*c < '0' || *c > '9') {
            return std::nullopt;
        }
        units = units * 10 + (*c - '0');
    }
    return units;
}

std::string offset_text(long units)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02ld.%04ld", units / 10000, units % 10000);
    return text;
}

// A word for a shell as it is when it needs no quoting, else in single quotes.
std::string shell_word(const std::string &word)
{
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                               "._-/+:,=@") == std::string::npos) {
        return word;
    }
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

const char *reference_text(bool six_25)
{
    return six_25 ? "6.25" : "5.00";
}

// What the checks of one channel need to know of the image.
struct checker {
    const eep &image;
    std::vector<band_range> bands;
    std::vector<check_finding> findings;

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
                   long units, bool six_25, const char *reference)
    {
        const std::string value = shown.empty() ? frequency_text(units) : shown;
        if (!on_raster(units, six_25)) {
            const bool other = on_raster(units, !six_25);
            add(bank, channel, field,
                value + " is not on the " + reference_text(six_25) + " kHz raster of the " +
                    reference + " reference" +
                    (other ? std::string(" (") + reference_text(!six_25) + " fits it)"
                           : std::string(" (neither reference fits it)")));
        }
        if (!in_bands(bands, units)) {
            add(bank, channel, field,
                value + " is outside the radio's band limits (" + bands_text(bands) + ")");
        }
    }

    void tone(int bank, int channel, const char *field, u8 tone_byte, const char *use)
    {
        if ((tone_byte & 0x80) != 0 && tone_text(tone_byte) == nullptr) {
            add(bank, channel, field,
                tone_name(tone_byte) + " names no tone of the tone list, and " + use + " is on");
        }
    }

    void channel(int bank, int channel)
    {
        const u8 *record = channel_record(image, bank, channel);
        const bool receive_625 = (record[8] & 1) != 0;
        const std::optional<long> receive = frequency_units(record);
        if (!receive) {
            add(bank, channel, "receive frequency", "its bytes are not decimal digits");
        } else {
            frequency(bank, channel, "receive frequency", "", *receive, receive_625, "receive");
        }
        if (bank <= 3) {
            const std::optional<long> transmit = frequency_units(record + 3);
            if (!transmit) {
                add(bank, channel, "transmit frequency", "its bytes are not decimal digits");
            } else {
                frequency(bank, channel, "transmit frequency", "", *transmit, (record[9] & 1) != 0,
                          "transmit");
            }
        } else {
            const std::optional<long> offset = offset_units(record + 3);
            if (!offset) {
                add(bank, channel, "offset", "its bytes are not decimal digits");
            } else if (*offset > offset_limit) {
                add(bank, channel, "offset",
                    offset_text(*offset) + " is beyond 15.999 MHz, the most the radio takes");
            } else if (receive && *offset != 0) {
                // The channel transmits on its frequency shifted by the offset, on the same
                // reference (with no offset, on the frequency itself, checked above).
                const bool plus = (record[9] & 1) != 0;
                const long transmit = plus ? *receive + *offset : *receive - *offset;
                const std::string sum = "the transmit frequency " + frequency_text(*receive) +
                                        (plus ? " + " : " - ") + offset_text(*offset);
                const std::string shown = sum + " = " + frequency_text(transmit);
                if (transmit < 0) {
                    add(bank, channel, "offset", sum + " is below 0 MHz");
                } else {
                    frequency(bank, channel, "offset", shown, transmit, receive_625, "receive");
                }
            }
        }
        tone(bank, channel, "receive tone", record[6], "decode");
        tone(bank, channel, "transmit tone", record[7], "encode");
    }

    // What the radio does with a channel: its bytes, with a tone that is off left out, and in
    // banks 4 and 5 the shift of no offset.
    static std::string meaning(int bank, const u8 *record)
    {
        std::string key(reinterpret_cast<const char *>(record), 10);
        for (int k : {6, 7}) {
            if ((key[k] & 0x80) == 0) {
                key[k] = static_cast<char>(key[k] & 0x40);
            }
        }
        key[8] = static_cast<char>(key[8] & 1);
        key[9] = static_cast<char>(key[9] & 1);
        if (bank > 3 && offset_units(record + 3) == 0L) {
            key[9] = 0;
        }
        return key;
    }

    void alike(int bank)
    {
        const u8 *flags = bank_flags(image, bank);
        for (int c = 0; c < channels_of_bank(bank); ++c) {
            if (flags[c] == 0) {
                continue;
            }
            const std::string mine = meaning(bank, channel_record(image, bank, c));
            for (int e = 0; e < c; ++e) {
                if (flags[e] != 0 && meaning(bank, channel_record(image, bank, e)) == mine) {
                    char other[16];
                    std::snprintf(other, sizeof other, "%03d", e);
                    add(bank, c, "",
                        std::string("the same channel as channel ") + other + " of the bank");
                    break;
                }
            }
        }
    }
};

} // namespace

std::optional<long> frequency_units(const u8 *field)
{
    char work[9];
    fload(work, field);
    return text_units(work);
}

std::optional<long> offset_units(const u8 *field)
{
    char work[8];
    offload(work, field);
    return text_units(work);
}

std::string frequency_text(long units)
{
    char text[32];
    std::snprintf(text, sizeof text, "%03ld.%04ld", units / 10000, units % 10000);
    return text;
}

bool on_raster(long units, bool six_25)
{
    return six_25 ? (units * 2) % 125 == 0 : units % 50 == 0;
}

std::vector<band_range> radio_bands(const eep &image)
{
    static const u8 blank_high[3] = {0x95, 0x99, 0x99};
    static const u8 blank_low[3] = {0x00, 0x00, 0x00};
    const u8 *const limits[3][2] = {{image.PV_LOW, image.PV_HIGH},
                                    {image.PU_LOW, image.PU_HIGH},
                                    {image.TV_LOW, image.TV_HIGH}};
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
        if (low && high && *low <= *high) {
            bands.push_back({*low, *high});
        }
    }
    std::sort(bands.begin(), bands.end(),
              [](const band_range &a, const band_range &b) { return a.low < b.low; });
    std::vector<band_range> joined;
    for (const band_range &b : bands) {
        if (!joined.empty() && b.low <= joined.back().high) {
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
    return bank <= 3 ? "Used DUP" : "Used";
}

std::string bank_on_advice(int bank, const std::string &file)
{
    const std::string b = std::to_string(bank);
    const std::string f = shell_word(file);
    return "turn it on with: printf 'bank " + b + " use mode: " + bank_on_mode(bank) +
           "\\n' | rq417 load - --into " + f + " -o " + f +
           " --force (or in the screen program: Bank data, Bank" + b + ", " +
           (bank <= 3 ? "Used SMP or Used DUP" : "Used") + ", F10, then save)";
}

std::string finding_text(const check_finding &finding)
{
    return finding.field + ": " + finding.what;
}

std::vector<check_finding> check_image(const eep &image)
{
    checker c{image, radio_bands(image), {}};
    for (int bank = 1; bank <= bank_count; ++bank) {
        const u8 *flags = bank_flags(image, bank);
        const bool on = bank_in_use(image, bank);
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            if (flags[channel] == 0) {
                continue;
            }
            if (!on) {
                c.add(bank, channel, "in use",
                      "yes, but bank " + std::to_string(bank) +
                          " is not in use: the radio does not offer the channel");
                continue;
            }
            c.channel(bank, channel);
        }
        if (on) {
            c.alike(bank);
        }
    }
    std::stable_sort(c.findings.begin(), c.findings.end(),
                     [](const check_finding &a, const check_finding &b) {
                         return a.bank != b.bank ? a.bank < b.bank : a.channel < b.channel;
                     });
    return c.findings;
}

namespace
{

// The value a frequency field shows for `khz` once stored: the codec's own store and load.
long stored_units(long khz)
{
    u8 field[3];
    fsave(field, frequency_text(khz * 10).c_str());
    return frequency_units(field).value_or(-1);
}

} // namespace

storable_values nearest_storable(long units)
{
    constexpr long last_khz = 999999;
    const long khz = std::clamp(units / 10, 0L, last_khz);
    const long here = stored_units(khz);
    storable_values v{-1, -1};
    if (here <= units) {
        v.below = here;
    } else if (khz > 0) {
        v.below = stored_units(khz - 1);
    }
    if (here >= units) {
        v.above = here;
    } else if (khz < last_khz) {
        v.above = stored_units(khz + 1);
    }
    return v;
}
