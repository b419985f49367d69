#include "image/catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "image/codec.h"

namespace
{

constexpr const char *step_list[8] = {" 5.0", "10.0", "12.5", "15.0",
                                      "20.0", "25.0", "30.0", "50.0"};
constexpr const char *tot_list[16] = {"000", "030", "060", "090", "120", "150", "180", "210",
                                      "240", "270", "300", "330", "360", "390", "420", "450"};
constexpr const char *ani_send_texts[4] = {"Not Used", "PTT push", "PTT release",
                                           "PTT push&release"};

std::string printf_text(const char *format, unsigned value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string hex_byte(u8 value)
{
    return printf_text("%02X", value);
}

// Bytes as hex pairs with a space between them.
std::string hex_bytes(const u8 *bytes, std::size_t length)
{
    std::string text;
    for (std::size_t k = 0; k < length; ++k) {
        if (k > 0) {
            text += ' ';
        }
        text += hex_byte(bytes[k]);
    }
    return text;
}

std::string address(std::size_t offset)
{
    return printf_text("0x%03X", static_cast<unsigned>(offset));
}

// "bytes 0x006-0x007" or "byte 0x040".
std::string range_name(std::size_t offset, std::size_t length)
{
    if (length == 1) {
        return "byte " + address(offset);
    }
    return "bytes " + address(offset) + "-" + address(offset + length - 1);
}

// A choice the panel shows for a whole range of stored values: the stored byte is added when it
// is not the one the panel writes back for that choice.
std::string choice(const char *text, u8 stored, u8 written)
{
    std::string shown = text;
    if (stored != written) {
        shown += " (0x" + hex_byte(stored) + ")";
    }
    return shown;
}

std::string off_on(u8 stored, const char *off, const char *on)
{
    return stored == 0 ? choice(off, stored, 0) : choice(on, stored, 1);
}

std::string frequency_text(const u8 *field)
{
    char work[9];
    fload(work, field);
    return work;
}

std::string offset_text(const u8 *field)
{
    char work[8];
    offload(work, field);
    return work;
}

std::string trim_right(std::string text)
{
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string dtmf16_text(const u8 *field)
{
    char work[16];
    bcd16_to_dtmf(work, field);
    return trim_right(std::string(work, sizeof work));
}

std::string dtmf3_text(const u8 *field)
{
    char work[3];
    bcd3_to_dtmf(work, field);
    return trim_right(std::string(work, sizeof work));
}

std::string channel_name(int channel)
{
    return printf_text("%03u", static_cast<unsigned>(channel));
}

// Splits a byte run at the 16-byte rows of the memory, so no line of the dump or the diff grows
// past one row of bytes.
std::vector<byte_run> rows_of(const byte_run &run)
{
    std::vector<byte_run> rows;
    std::size_t at = run.offset;
    const std::size_t end = run.offset + run.length;
    while (at < end) {
        const std::size_t row_end = std::min(end, (at / 16 + 1) * 16);
        rows.push_back({at, row_end - at});
        at = row_end;
    }
    return rows;
}

class catalogue_builder
{
  public:
    explicit catalogue_builder(const eep &image) : image_(image) {}

    void add(std::vector<std::string> path, std::string label, std::string text, const void *field,
             std::size_t length, bool quoted = false, bool shown = true)
    {
        const auto offset = static_cast<std::size_t>(static_cast<const u8 *>(field) -
                                                     image_bytes(image_));
        fields_.push_back(
            {std::move(path), std::move(label), std::move(text), quoted, shown, offset, length});
    }

    std::vector<image_field> take() { return std::move(fields_); }

  private:
    const eep &image_;
    std::vector<image_field> fields_;
};

void add_channel_fields(catalogue_builder &out, const eep &image, int bank, int channel)
{
    const u8 *record = channel_record(image, bank, channel);
    const u8 *flags = bank_flags(image, bank);
    const bool shown = bank_in_use(image, bank) && flags[channel] != 0;
    const std::string b = std::to_string(bank);
    const std::string c = channel_name(channel);
    const std::string prefix = "bank " + b + " channel " + c + " ";
    auto add = [&](const char *key, const char *label, std::string text, const u8 *field,
                   std::size_t length) {
        out.add({"banks", b, "channels", c, key}, prefix + label, std::move(text), field, length,
                false, shown);
    };
    out.add({"banks", b, "channels", c, "in_use"}, prefix + "in use",
            off_on(flags[channel], "no", "yes"), flags + channel, 1, false, false);

    const u8 rcv_ts = record[6];
    const u8 trn_ts = record[7];
    add("receive_frequency", "receive frequency", frequency_text(record), record, 3);
    add("receive_decode", "receive decode", (rcv_ts & 0x80) ? "Dec" : "None", record + 6, 1);
    add("receive_tone", "receive tone", tone_name(rcv_ts), record + 6, 1);
    add("receive_scrambler", "receive scrambler", (rcv_ts & 0x40) ? "Scrbl" : "None", record + 6,
        1);
    add("receive_reference", "receive reference", (record[8] & 1) ? "6.25" : "5.00", record + 8,
        1);
    if (bank <= 3) {
        add("transmit_frequency", "transmit frequency", frequency_text(record + 3), record + 3, 3);
    } else {
        add("offset", "offset", offset_text(record + 3), record + 3, 3);
    }
    add("transmit_encode", "transmit encode", (trn_ts & 0x80) ? "Enc" : "None", record + 7, 1);
    add("transmit_tone", "transmit tone", tone_name(trn_ts), record + 7, 1);
    add("transmit_scrambler", "transmit scrambler", (trn_ts & 0x40) ? "Scrbl" : "None",
        record + 7, 1);
    if (bank <= 3) {
        add("transmit_reference", "transmit reference", (record[9] & 1) ? "6.25" : "5.00",
            record + 9, 1);
    } else {
        add("shift", "shift", (record[9] & 1) ? "+" : "-", record + 9, 1);
    }
}

void add_bank_fields(catalogue_builder &out, const eep &image, int bank)
{
    const std::string b = std::to_string(bank);
    const std::string prefix = "bank " + b + " ";
    const u8 &info = (&image.BANK1_INF)[bank - 1];
    const bank_record &record = image.BANK[bank - 1];
    out.add({"banks", b, "name"}, prefix + "name", byte_text(record.NAME, 5), record.NAME, 5,
            true);
    const char *mode = "Not used";
    if (bank <= 3) {
        if ((info & 0x03) == 2) {
            mode = "Used SMP";
        } else if ((info & 0x03) == 3) {
            mode = "Used DUP";
        }
    } else if (info & 0x01) {
        mode = "Used";
    }
    out.add({"banks", b, "use_mode"}, prefix + "use mode", mode, &info, 1);
    out.add({"banks", b, "dsq_feature"}, prefix + "DSQ feature",
            (info & 0x80) ? "Available" : "Not available", &info, 1);
    const u8 &step = image.STEP[bank - 1];
    out.add({"banks", b, "step_frequency"}, prefix + "step frequency",
            choice(step_name(step).c_str(), step, static_cast<u8>(step & 0x07)), &step, 1);
    for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
        add_channel_fields(out, image, bank, channel);
    }
}

void add_general_fields(catalogue_builder &out, const eep &image)
{
    auto add = [&](const char *key, const char *label, std::string text, const u8 *field,
                   std::size_t length, bool quoted = false) {
        out.add({"general", key}, label, std::move(text), field, length, quoted);
    };
    add("landline_call", "Landline Call",
        image.TEL_SND == 0x81 ? "1*" : choice("2*", image.TEL_SND, 0x82), &image.TEL_SND, 1);
    add("key_lock", "Key lock", off_on(image.KEY_LOCK, "Keylock off", "Keylock on"),
        &image.KEY_LOCK, 1);
    // A stored value the panel offers no choice for shows as "code N".
    auto level = [](u8 stored) {
        return printf_text(stored < 8 ? "%02u" : "code %u", stored);
    };
    add("bell_level", "Bell level", level(image.BELL), &image.BELL, 1);
    add("volume_level", "Volume level", level(image.VOL), &image.VOL, 1);
    add("ani_sent_upon", "ANI sent upon",
        image.ANI_TIMING < 4 ? ani_send_texts[image.ANI_TIMING]
                             : printf_text("code %u", image.ANI_TIMING),
        &image.ANI_TIMING, 1);
    add("ani_data", "ANI data", dtmf16_text(image.ANI_16), image.ANI_16, 8, true);
    add("dsq_code", "DSQ code", dtmf3_text(image.ANI_3), image.ANI_3, 2, true);
    add("beep", "Beep", off_on(image.BEEP, "beep off", "beep on"), &image.BEEP, 1);
    add("transmit_power", "Transmit power", off_on(image.TX_POWER, "Low", "High"),
        &image.TX_POWER, 1);
}

void add_general2_fields(catalogue_builder &out, const eep &image)
{
    auto add = [&](const char *key, const char *label, std::string text, const u8 *field,
                   std::size_t length, bool quoted = false) {
        out.add({"general_2", key}, label, std::move(text), field, length, quoted);
    };
    add("cloning", "Cloning", off_on(image.CLONE, "Allowed", "Not allowed"), &image.CLONE, 1);
    add("tot", "TOT", image.TOT < 16 ? tot_list[image.TOT] : printf_text("code %u", image.TOT),
        &image.TOT, 1);
    add("dtmf_burst_time", "DTMF burst-time", off_on(image.DTMF_BURST, "60 ms", "120 ms"),
        &image.DTMF_BURST, 1);
    add("busy_channel_lock_out", "Busy Channel Lock Out", off_on(image.BCLO, "Off", "On"),
        &image.BCLO, 1);
    const u8 mid = image.CALL_MID;
    add("middle_code", "Middle code",
        mid <= 9 || mid == 14 || mid == 15 ? std::string(1, dtmf_t[mid])
                                           : printf_text("code %u", mid),
        &image.CALL_MID, 1);
    add("delay_for_1st_digit_dtmf", "Delay for 1st digit DTMF",
        off_on(image.CALL_WAIT, "400 ms", "1000 ms"), &image.CALL_WAIT, 1);
    add("password_feature", "Password feature", off_on(image.PASSWORD_FLG, "Off", "On"),
        &image.PASSWORD_FLG, 1);
    const std::size_t length =
        std::find(image.PASSWORD, image.PASSWORD + 6, 0) - image.PASSWORD;
    add("password", "Password", byte_text(image.PASSWORD, length), image.PASSWORD, 6, true);
}

void add_factory_fields(catalogue_builder &out, const eep &image)
{
    auto add = [&](const char *key, const char *label, std::string text, const u8 *field,
                   std::size_t length) {
        out.add({"factory", key}, label, std::move(text), field, length);
    };
    auto side = [](u8 stored) {
        return stored == 0 ? std::string("low")
                           : stored == 1 ? std::string("up") : printf_text("code %u", stored);
    };
    add("intermediate_frequency", "intermediate frequency", frequency_text(image.IF), image.IF,
        3);
    add("vhf_heterodyne_side", "VHF heterodyne side", side(image.VHF_HETERO), &image.VHF_HETERO,
        1);
    add("uhf_heterodyne_side", "UHF heterodyne side", side(image.UHF_HETERO), &image.UHF_HETERO,
        1);
    add("phone_vhf_transmit_upper_limit", "phone mode VHF transmit upper limit",
        frequency_text(image.PV_HIGH), image.PV_HIGH, 3);
    add("phone_vhf_transmit_lower_limit", "phone mode VHF transmit lower limit",
        frequency_text(image.PV_LOW), image.PV_LOW, 3);
    add("phone_uhf_receive_upper_limit", "phone mode UHF receive upper limit",
        frequency_text(image.PU_HIGH), image.PU_HIGH, 3);
    add("phone_uhf_receive_lower_limit", "phone mode UHF receive lower limit",
        frequency_text(image.PU_LOW), image.PU_LOW, 3);
    add("transceiver_vhf_transmit_upper_limit", "transceiver mode VHF transmit upper limit",
        frequency_text(image.TV_HIGH), image.TV_HIGH, 3);
    add("transceiver_vhf_transmit_lower_limit", "transceiver mode VHF transmit lower limit",
        frequency_text(image.TV_LOW), image.TV_LOW, 3);
}

void add_dialer_fields(catalogue_builder &out, const eep &image)
{
    for (int m = 0; m < 100; ++m) {
        const dialer_record &record = image.DIALER[m];
        const std::string number = printf_text("%03u", static_cast<unsigned>(m + 1));
        const std::string prefix = "dialer memory " + number + " ";
        out.add({"dialer", number, "digits"}, prefix + "digits", dtmf16_text(record.MEM),
                record.MEM, 8, true);
        out.add({"dialer", number, "comment"}, prefix + "comment", byte_text(record.COM, 8),
                record.COM, 8, true);
    }
}

// The fields of the memory map that no panel shows, by their map names, as hex.
void add_other_fields(catalogue_builder &out, const eep &image)
{
    auto add = [&](const char *name, const u8 *field, std::size_t length) {
        out.add({"other", name}, name, hex_bytes(field, length), field, length);
    };
    add("START_INF", &image.START_INF, 1);
    const char *trk_on[5] = {"TEL_BANK", "SGL_BANK", "CVT_BANK", "CVT_CH", "MODE"};
    for (int k = 0; k < 5; ++k) {
        out.add({"other", std::string("TRK_ON.") + trk_on[k]}, std::string("TRK_ON.") + trk_on[k],
                hex_bytes(&image.TRK_ON.TEL_BANK + k, 1), &image.TRK_ON.TEL_BANK + k, 1);
    }
    const char *trk_off[7] = {"TEL_BANK", "TEL_CH", "SGL_BANK", "SGL_CH",
                              "CVT_BANK", "CVT_CH", "MODE"};
    for (int k = 0; k < 7; ++k) {
        out.add({"other", std::string("TRK_OFF.") + trk_off[k]},
                std::string("TRK_OFF.") + trk_off[k], hex_bytes(&image.TRK_OFF.TEL_BANK + k, 1),
                &image.TRK_OFF.TEL_BANK + k, 1);
    }
    add("CHECK1", &image.CHECK1, 1);
    add("WP", &image.WP, 1);
    add("DSORT_IDX_CH", image.DSORT_IDX_CH, sizeof image.DSORT_IDX_CH);
    add("DSORT_IDX_SP", &image.DSORT_IDX_SP, 1);
    add("DSORT_IDX_SHARP", &image.DSORT_IDX_SHARP, 1);
    add("DSORT_IDX_ASTER", &image.DSORT_IDX_ASTER, 1);
    add("DSORT_IDX_NUM", image.DSORT_IDX_NUM, sizeof image.DSORT_IDX_NUM);
    add("DSORT_IDX_ALPHA", image.DSORT_IDX_ALPHA, sizeof image.DSORT_IDX_ALPHA);
    add("DSORT_IDX_LCH", &image.DSORT_IDX_LCH, 1);
    add("DOBJ_CNT_SP", &image.DOBJ_CNT_SP, 1);
    add("DOBJ_CNT_SHARP", &image.DOBJ_CNT_SHARP, 1);
    add("DOBJ_CNT_ASTER", &image.DOBJ_CNT_ASTER, 1);
    add("DOBJ_CNT_NUM", image.DOBJ_CNT_NUM, sizeof image.DOBJ_CNT_NUM);
    add("DOBJ_CNT_ALPHA", image.DOBJ_CNT_ALPHA, sizeof image.DOBJ_CNT_ALPHA);
    add("CHECK2", &image.CHECK2, 1);
}

std::string shown_text(const image_field &field)
{
    return field.quoted ? "\"" + field.text + "\"" : field.text;
}

std::vector<std::string> unnamed_row_names_and_texts(const eep &image,
                                                     std::vector<std::string> *texts)
{
    std::vector<std::string> names;
    for (const byte_run &run : unnamed_runs()) {
        for (const byte_run &row : rows_of(run)) {
            names.push_back(range_name(row.offset, row.length));
            texts->push_back(hex_bytes(image_bytes(image) + row.offset, row.length));
        }
    }
    return names;
}

} // namespace

int channels_of_bank(int bank)
{
    return bank <= 3 ? 20 : 10;
}

u8 bank_info(const eep &image, int bank)
{
    return (&image.BANK1_INF)[bank - 1];
}

bool bank_in_use(const eep &image, int bank)
{
    const u8 info = bank_info(image, bank);
    return bank <= 3 ? (info & 0x03) >= 2 : (info & 0x01) != 0;
}

const u8 *bank_flags(const eep &image, int bank)
{
    switch (bank) {
    case 1: return image.BANK1_FLG;
    case 2: return image.BANK2_FLG;
    case 3: return image.BANK3_FLG;
    case 4: return image.BANK4_FLG;
    default: return image.BANK5_FLG;
    }
}

u8 *bank_flags(eep &image, int bank)
{
    return const_cast<u8 *>(bank_flags(static_cast<const eep &>(image), bank));
}

const u8 *channel_record(const eep &image, int bank, int channel)
{
    if (bank <= 3) {
        return reinterpret_cast<const u8 *>(&image.B_CH[bank - 1][channel]);
    }
    const cb_ch *records = bank == 4 ? image.B4_CH : image.B5_CH;
    return reinterpret_cast<const u8 *>(&records[channel]);
}

u8 *channel_record(eep &image, int bank, int channel)
{
    return const_cast<u8 *>(channel_record(static_cast<const eep &>(image), bank, channel));
}

std::string tone_name(u8 tone_byte)
{
    const char *text = tone_text(tone_byte);
    if (text == nullptr) {
        return printf_text("?%02u", tone_byte & 0x3Fu);
    }
    return text[0] == ' ' ? text + 1 : text;
}

std::string step_name(u8 step_code)
{
    const char *text = step_list[step_code & 0x07];
    return text[0] == ' ' ? text + 1 : text;
}

std::string byte_text(const u8 *bytes, std::size_t length)
{
    std::string text;
    for (std::size_t k = 0; k < length; ++k) {
        const u8 c = bytes[k];
        if (c == '\\') {
            text += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            text += "\\x" + hex_byte(c);
        }
    }
    return text;
}

std::vector<image_field> image_catalogue(const eep &image)
{
    catalogue_builder out(image);
    for (int bank = 1; bank <= bank_count; ++bank) {
        add_bank_fields(out, image, bank);
    }
    add_general_fields(out, image);
    add_general2_fields(out, image);
    add_factory_fields(out, image);
    add_dialer_fields(out, image);
    add_other_fields(out, image);
    return out.take();
}

const std::vector<byte_run> &unnamed_runs()
{
    static const std::vector<byte_run> runs = [] {
        eep blank{};
        std::array<bool, eeprom_size> named{};
        for (const image_field &field : image_catalogue(blank)) {
            for (std::size_t k = 0; k < field.length; ++k) {
                named[field.offset + k] = true;
            }
        }
        std::vector<byte_run> found;
        for (std::size_t k = 0; k < eeprom_size; ++k) {
            if (named[k]) {
                continue;
            }
            if (!found.empty() && found.back().offset + found.back().length == k) {
                ++found.back().length;
            } else {
                found.push_back({k, 1});
            }
        }
        return found;
    }();
    return runs;
}

std::string dump_text(const eep &image)
{
    const std::vector<image_field> fields = image_catalogue(image);
    std::string out;
    auto line = [&](const std::string &text) {
        out += trim_right(text);
        out += '\n';
    };
    auto find = [&](const std::vector<std::string> &path) -> const std::string & {
        for (const image_field &field : fields) {
            if (field.path == path) {
                return field.text;
            }
        }
        static const std::string none;
        return none;
    };
    auto field_line = [&](const image_field &field) {
        line(field.label + ": " + shown_text(field));
    };
    auto section = [&](const char *group, const char *title) {
        out += std::string("# ") + title + "\n";
        for (const image_field &field : fields) {
            if (field.path[0] == group && field.shown) {
                field_line(field);
            }
        }
        out += '\n';
    };

    out += "# banks\n";
    for (int bank = 1; bank <= bank_count; ++bank) {
        const std::string b = std::to_string(bank);
        int used = 0;
        for (const image_field &field : fields) {
            if (field.path[0] == "banks" && field.path[1] == b && field.path.size() == 3) {
                field_line(field);
            }
        }
        std::string rows;
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            const std::string c = channel_name(channel);
            auto f = [&](const char *key) -> const char * {
                return find({"banks", b, "channels", c, key}).c_str();
            };
            if (!bank_in_use(image, bank) || bank_flags(image, bank)[channel] == 0) {
                continue;
            }
            ++used;
            char row[200];
            if (bank <= 3) {
                std::snprintf(row, sizeof row,
                              "  %-4s %-9s %-5s %-8s %-6s %-5s %-9s %-5s %-8s %-6s %s", c.c_str(),
                              f("receive_frequency"), f("receive_decode"), f("receive_tone"),
                              f("receive_scrambler"), f("receive_reference"),
                              f("transmit_frequency"), f("transmit_encode"), f("transmit_tone"),
                              f("transmit_scrambler"), f("transmit_reference"));
            } else {
                std::snprintf(row, sizeof row,
                              "  %-4s %-9s %-5s %-8s %-6s %-5s %-8s %-6s %-5s %-8s %s", c.c_str(),
                              f("receive_frequency"), f("receive_decode"), f("receive_tone"),
                              f("receive_scrambler"), f("receive_reference"), f("offset"),
                              f("shift"), f("transmit_encode"), f("transmit_tone"),
                              f("transmit_scrambler"));
            }
            rows += trim_right(row) + "\n";
        }
        line("bank " + b + " channels in use: " + std::to_string(used));
        if (used > 0) {
            if (bank <= 3) {
                line("  chan receive   dec   tone     scrbl  ref   transmit  enc   tone     "
                     "scrbl  ref");
            } else {
                line("  chan frequency dec   tone     scrbl  ref   offset   shift  enc   tone "
                     "    scrbl");
            }
            out += rows;
        }
    }
    out += '\n';
    section("general", "general data");
    section("general_2", "general data 2");
    section("factory", "factory data");
    out += "# dialer memories: number, digits, comment\n";
    for (int m = 1; m <= 100; ++m) {
        const std::string number = printf_text("%03u", static_cast<unsigned>(m));
        line("  " + number + " \"" + find({"dialer", number, "digits"}) + "\" \"" +
             find({"dialer", number, "comment"}) + "\"");
    }
    out += '\n';
    section("other", "fields no panel shows");
    out += "# bytes no field names\n";
    std::vector<std::string> texts;
    const std::vector<std::string> names = unnamed_row_names_and_texts(image, &texts);
    for (std::size_t k = 0; k < names.size(); ++k) {
        line(names[k] + ": " + texts[k]);
    }
    return out;
}

std::string dump_json(const eep &image)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const image_field &field : image_catalogue(image)) {
        if (!field.shown) {
            continue;
        }
        nlohmann::ordered_json *node = &document;
        for (const std::string &key : field.path) {
            node = &(*node)[key];
        }
        *node = field.text;
    }
    // Every bank has its channels object, empty when none is in use.
    for (int bank = 1; bank <= bank_count; ++bank) {
        nlohmann::ordered_json &channels = document["banks"][std::to_string(bank)]["channels"];
        if (channels.is_null()) {
            channels = nlohmann::ordered_json::object();
        }
    }
    nlohmann::ordered_json &unnamed = document["unnamed"];
    unnamed = nlohmann::ordered_json::object();
    std::vector<std::string> texts;
    const std::vector<std::string> names = unnamed_row_names_and_texts(image, &texts);
    for (std::size_t k = 0; k < names.size(); ++k) {
        // "bytes 0x006-0x007" is keyed "0x006-0x007".
        unnamed[names[k].substr(names[k].find(' ') + 1)] = texts[k];
    }
    return document.dump(2) + "\n";
}

std::vector<std::string> diff_lines(const eep &a, const eep &b)
{
    const std::vector<image_field> fa = image_catalogue(a);
    const std::vector<image_field> fb = image_catalogue(b);
    std::vector<std::string> lines;
    std::array<bool, eeprom_size> explained{};
    std::array<int, eeprom_size> owner;
    owner.fill(-1);
    for (std::size_t k = 0; k < fa.size(); ++k) {
        for (std::size_t n = 0; n < fa[k].length; ++n) {
            if (owner[fa[k].offset + n] < 0) {
                owner[fa[k].offset + n] = static_cast<int>(k);
            }
        }
        if (fa[k].text == fb[k].text) {
            continue;
        }
        lines.push_back(fa[k].label + ": " + shown_text(fa[k]) + " -> " + shown_text(fb[k]));
        for (std::size_t n = 0; n < fa[k].length; ++n) {
            explained[fa[k].offset + n] = true;
        }
    }
    // Changed bytes no changed text tells: bits the panels do not show, and the reserved bytes.
    // A run of them stays within one field (or one unnamed run) and one 16-byte row.
    const u8 *ba = image_bytes(a);
    const u8 *bb = image_bytes(b);
    std::size_t k = 0;
    while (k < eeprom_size) {
        if (ba[k] == bb[k] || explained[k]) {
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        while (end < eeprom_size && end % 16 != 0 && ba[end] != bb[end] && !explained[end] &&
               owner[end] == owner[k]) {
            ++end;
        }
        std::string line = range_name(k, end - k);
        if (owner[k] >= 0) {
            // Every field reading these bytes, as the catalogue lists them.
            std::string names;
            for (const image_field &field : fa) {
                if (field.offset <= k && k < field.offset + field.length) {
                    names += (names.empty() ? "" : ", ") + field.label;
                }
            }
            line += " (" + names + ")";
        }
        lines.push_back(line + ": " + hex_bytes(ba + k, end - k) + " -> " +
                        hex_bytes(bb + k, end - k));
        k = end;
    }
    return lines;
}
