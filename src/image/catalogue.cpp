#include "image/catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "image/codec.h"

namespace
{

// Indexed by the low three bits of a step code. step_name() drops the leading space that evens out
// the widths.
constexpr const char *step_list[8] = {" 5.0", "10.0", "12.5", "15.0",
                                      "20.0", "25.0", "30.0", "50.0"};
// Indexed by the stored value, entry k being k * 30: a stored 3 shows as "090".
constexpr const char *tot_list[16] = {"000", "030", "060", "090", "120", "150", "180", "210",
                                      "240", "270", "300", "330", "360", "390", "420", "450"};
constexpr const char *ani_send_texts[4] = {"Not Used", "PTT push", "PTT release",
                                           "PTT push&release"};

// The format must take exactly one unsigned value. A result longer than 31 characters is cut.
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
    // The end is inclusive, so the length must be at least 1; a length of 0 would name an end
    // before the start.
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

// Every value but 0 reads as on, and 1 is the one written back for it, so a stored 5 shows as "On
// (0x05)" where the text is "On".
std::string off_on(u8 stored, const char *off, const char *on)
{
    return stored == 0 ? choice(off, stored, 0) : choice(on, stored, 1);
}

std::string trim_right(std::string text)
{
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// A text padded with spaces to `width` characters (a longer one as it is).
std::string padded(std::string text, int width)
{
    if (text.size() < static_cast<std::size_t>(width)) {
        text.append(static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

// Three digits with leading zeros. The same text is a path key, which dump_text() and dump_json()
// turn back into a number with stoi.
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
        // The next multiple of 16 after `at`, or the end of the run when that comes first: a run
        // of 5 bytes at 0x00E gives 2 bytes at 0x00E and 3 at 0x010.
        const std::size_t row_end = std::min(end, (at / 16 + 1) * 16);
        rows.push_back({at, row_end - at});
        at = row_end;
    }
    return rows;
}

// Collects the fields of one image in the order they are added. It keeps a reference to the image,
// which must outlive it.
class catalogue_builder
{
  public:
    explicit catalogue_builder(const eep &image) : image_(image) {}

    // The offset is worked out from the address, so `field` must point into the very image the
    // builder was made with; a pointer into a copy would give a meaningless offset.
    void add(std::vector<std::string> path, std::string label, const field_format &format,
             const void *field, bool shown = true)
    {
        const u8 *bytes = static_cast<const u8 *>(field);
        const auto offset = static_cast<std::size_t>(bytes - image_bytes(image_));
        // The entry keeps the address of the format, so a format must live as long as the
        // catalogue does. That is why the formats built here are static.
        fields_.push_back({std::move(path), std::move(label), format.show(bytes), format.quoted,
                           shown, offset, format.length, &format, format.mask,
                           exact_text(format, bytes)});
    }

    // Moves the list out, so this is the last call on a builder.
    std::vector<image_field> take() { return std::move(fields_); }

  private:
    const eep &image_;
    std::vector<image_field> fields_;
};

// The formats of the choice fields, each built once.
const field_format &off_on_format(const char *off, const char *on)
{
    // Keyed by both texts, so fields with the same pair share a format. The map holds pointers,
    // and a format handed out stays at its address as more are added.
    static std::map<std::string, std::unique_ptr<field_format>> formats;
    auto &slot = formats[std::string(off) + "|" + on];
    if (!slot) {
        // The texts are copied into the lambda, which outlives this call and so must not depend on
        // the caller's pointers.
        const std::string o = off;
        const std::string n = on;
        slot = std::make_unique<field_format>(
            choice_format([o, n](u8 v) { return off_on(v, o.c_str(), n.c_str()); }));
    }
    return *slot;
}

std::string code_text(u8 v)
{
    return printf_text("code %u", v);
}

const field_format &use_mode_format(int bank)
{
    // The mode bits are read; bit 7 is the DSQ feature's, and the bits between are held.
    static const field_format low = [] {
        field_format f = choice_format(
            [](u8 v) {
                const u8 mode = v & use_mode_mask_123;
                const u8 written = mode == mode_smp || mode == mode_dup ? mode : mode_off;
                return choice(mode == mode_smp   ? "Used SMP"
                              : mode == mode_dup ? "Used DUP"
                                                 : "Not used",
                              v, written);
            },
            static_cast<u8>(~dsq_bit));
        set_reads(f, use_mode_mask_123);
        return f;
    }();
    static const field_format high = [] {
        field_format f = choice_format(
            [](u8 v) {
                const u8 mode = v & use_mode_mask_45;
                return choice(mode == mode_used_45 ? "Used" : "Not used", v, mode);
            },
            static_cast<u8>(~dsq_bit));
        set_reads(f, use_mode_mask_45);
        return f;
    }();
    return has_transmit_frequency(bank) ? low : high;
}

const field_format &dsq_format()
{
    static const field_format f = choice_format(
        [](u8 v) { return std::string(v & dsq_bit ? "Available" : "Not available"); }, dsq_bit);
    return f;
}

const field_format &step_format()
{
    static const field_format f = [] {
        field_format step =
            choice_format([](u8 v) { return choice(step_name(v).c_str(), v, v & step_code_mask); });
        set_reads(step, step_code_mask);
        return step;
    }();
    return f;
}

const field_format &bit_format(u8 mask, const char *off, const char *on)
{
    // The mask is part of the key, since the same pair of texts may be wanted for different bits:
    // "None" and "Scrbl" go with 0x40, "None" and "Dec" with 0x80.
    static std::map<std::string, std::unique_ptr<field_format>> formats;
    auto &slot = formats[std::to_string(mask) + off + "|" + on];
    if (!slot) {
        const std::string o = off;
        const std::string n = on;
        // Any set bit of the mask selects `on`, so with the mask 0xFF every value but 0 does.
        slot = std::make_unique<field_format>(
            choice_format([o, n, mask](u8 v) { return (v & mask) ? n : o; }, mask));
    }
    return *slot;
}

// A byte of its own of which the radio reads one bit (a reference, the shift): the bit's text;
// other bits set, which the radio does not read and the panels keep, are told by the exact text.
const field_format &read_bit_format(u8 bit, const char *off, const char *on)
{
    static std::map<std::string, std::unique_ptr<field_format>> formats;
    auto &slot = formats[std::to_string(bit) + off + "|" + on];
    if (!slot) {
        const std::string o = off;
        const std::string n = on;
        slot = std::make_unique<field_format>(choice_format([o, n, bit](u8 v) {
            return (v & bit) ? choice(n.c_str(), v, bit) : choice(o.c_str(), v, 0);
        }));
        set_reads(*slot, bit);
        // The channel editors write the bit alone and keep the others: nothing to warn of.
        slot->note = nullptr;
    }
    return *slot;
}

// "a tone of the list: 67.0, 71.9, ..., 250.3 (...)", every tone named.
std::string tones_accepted()
{
    std::string text = "a tone of the list:";
    for (int k = 0; k < tone_count; ++k) {
        text += (k == 0 ? " " : ", ") + tone_name(static_cast<u8>(k));
    }
    // The ?NN form is the one tone_name() gives for an index without a tone.
    return text + " (or ?NN, 39 to 63, a stored index that names no tone)";
}

const field_format &tone_format()
{
    static const field_format f = [] {
        field_format t =
            choice_format([](u8 v) { return tone_name(v); }, tone_index_mask, tones_accepted());
        t.note = [](const u8 *bytes) -> std::string {
            if (!tone_names_none(bytes[0])) {
                return {};
            }
            return "'s tone list has no tone for index " +
                   std::to_string(bytes[0] & tone_index_mask);
        };
        return t;
    }();
    return f;
}

const field_format &level_format()
{
    // 0 to 7 show as two digits, 5 as "05"; a stored 8 shows as "code 8".
    static const field_format f =
        choice_format([](u8 v) { return v < 8 ? printf_text("%02u", v) : code_text(v); });
    return f;
}

std::vector<channel_field> make_channel_fields(int bank)
{
    const field_format &reference = read_bit_format(reference_625_bit, "5.00", "6.25");
    std::vector<channel_field> fields = {
        {"receive_frequency", "receive frequency", at_receive_frequency, &frequency_format()},
        {"receive_decode", "receive decode", at_receive_tone,
         &bit_format(tone_on_bit, "None", "Dec")},
        {"receive_tone", "receive tone", at_receive_tone, &tone_format()},
        {"receive_scrambler", "receive scrambler", at_receive_tone,
         &bit_format(scrambler_bit, "None", "Scrbl")},
        {"receive_reference", "receive reference", at_receive_reference, &reference},
    };
    if (has_transmit_frequency(bank)) {
        fields.push_back({"transmit_frequency", "transmit frequency", at_transmit_frequency,
                          &frequency_format()});
    } else {
        fields.push_back({"offset", "offset", at_offset, &offset_format()});
    }
    fields.push_back({"transmit_encode", "transmit encode", at_transmit_tone,
                      &bit_format(tone_on_bit, "None", "Enc")});
    fields.push_back({"transmit_tone", "transmit tone", at_transmit_tone, &tone_format()});
    fields.push_back({"transmit_scrambler", "transmit scrambler", at_transmit_tone,
                      &bit_format(scrambler_bit, "None", "Scrbl")});
    if (has_transmit_frequency(bank)) {
        fields.push_back(
            {"transmit_reference", "transmit reference", at_transmit_reference, &reference});
    } else {
        fields.push_back({"shift", "shift", at_shift, &read_bit_format(shift_plus_bit, "-", "+")});
    }
    return fields;
}

} // namespace

const std::vector<channel_field> &channel_fields(int bank)
{
    static const std::vector<channel_field> low = make_channel_fields(1);
    static const std::vector<channel_field> high = make_channel_fields(4);
    return has_transmit_frequency(bank) ? low : high;
}

const std::vector<table_column> &table_columns(int bank)
{
    static const std::vector<table_column> low = {
        {"receive_frequency", "receive", 9}, {"receive_decode", "dec", 5},
        {"receive_tone", "tone", 8},         {"receive_scrambler", "scrbl", 6},
        {"receive_reference", "ref", 5},     {"transmit_frequency", "transmit", 9},
        {"transmit_encode", "enc", 5},       {"transmit_tone", "tone", 8},
        {"transmit_scrambler", "scrbl", 6},  {"transmit_reference", "ref", 0}};
    static const std::vector<table_column> high = {{"receive_frequency", "frequency", 9},
                                                   {"receive_decode", "dec", 5},
                                                   {"receive_tone", "tone", 8},
                                                   {"receive_scrambler", "scrbl", 6},
                                                   {"receive_reference", "ref", 5},
                                                   {"offset", "offset", 8},
                                                   {"shift", "shift", 6},
                                                   {"transmit_encode", "enc", 5},
                                                   {"transmit_tone", "tone", 8},
                                                   {"transmit_scrambler", "scrbl", 0}};
    return has_transmit_frequency(bank) ? low : high;
}

const channel_field *find_channel_field(int bank, std::string_view key)
{
    for (const channel_field &field : channel_fields(bank)) {
        if (key == field.key) {
            return &field;
        }
    }
    return nullptr;
}

std::optional<long> channel_value(const eep &image, int bank, int channel, std::string_view key)
{
    const channel_field *field = find_channel_field(bank, key);
    if (field == nullptr) {
        return std::nullopt;
    }
    return field->format->value(channel_record(image, bank, channel) + field->at);
}

bool put_channel_value(eep &image, int bank, int channel, std::string_view key, long value)
{
    const channel_field *field = find_channel_field(bank, key);
    return field != nullptr &&
           field->format->put(value, channel_record(image, bank, channel) + field->at);
}

namespace
{

void add_channel_fields(catalogue_builder &out, const eep &image, int bank, int channel)
{
    const u8 *record = channel_record(image, bank, channel);
    const u8 *flags = bank_flags(image, bank);
    const bool shown = bank_in_use(image, bank) && flags[channel] != 0;
    const std::string b = std::to_string(bank);
    const std::string c = channel_name(channel);
    const std::string prefix = "bank " + b + " channel " + c + " ";
    auto add = [&](const char *key, const char *label, const field_format &format,
                   const u8 *field) {
        out.add({"banks", b, "channels", c, key}, prefix + label, format, field, shown);
    };
    out.add({"banks", b, "channels", c, "in_use"}, prefix + "in use", off_on_format("no", "yes"),
            flags + channel, false);

    for (const channel_field &field : channel_fields(bank)) {
        add(field.key, field.label, *field.format, record + field.at);
    }
}

void add_bank_fields(catalogue_builder &out, const eep &image, int bank)
{
    const std::string b = std::to_string(bank);
    const std::string prefix = "bank " + b + " ";
    const u8 &info = *bank_info_byte(image, bank);
    const bank_record &record = image.BANK[bank - 1];
    out.add({"banks", b, "name"}, prefix + "name", text_format(5), record.NAME);
    out.add({"banks", b, "use_mode"}, prefix + "use mode", use_mode_format(bank), &info);
    out.add({"banks", b, "dsq_feature"}, prefix + "DSQ feature", dsq_format(), &info);
    out.add({"banks", b, "step_frequency"}, prefix + "step frequency", step_format(),
            &image.STEP[bank - 1]);
    for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
        add_channel_fields(out, image, bank, channel);
    }
}

void add_general_fields(catalogue_builder &out, const eep &image)
{
    // The first part of the path is the group name that dump_text() passes to its section lambda;
    // the two must agree.
    auto add = [&](const char *key, const char *label, const field_format &format,
                   const u8 *field) {
        out.add({"general", key}, label, format, field);
    };
    // 0x81 is "1*" and every other value reads as "2*", with the byte shown unless it is 0x82: a
    // stored 0 gives "2* (0x00)".
    static const field_format landline =
        choice_format([](u8 v) { return v == 0x81 ? std::string("1*") : choice("2*", v, 0x82); });
    add("landline_call", "Landline Call", landline, &image.TEL_SND);
    add("key_lock", "Key lock", off_on_format("Keylock off", "Keylock on"), &image.KEY_LOCK);
    // A stored value the panel offers no choice for shows as "code N".
    add("bell_level", "Bell level", level_format(), &image.BELL);
    add("volume_level", "Volume level", level_format(), &image.VOL);
    static const field_format ani_timing =
        choice_format([](u8 v) { return v < 4 ? std::string(ani_send_texts[v]) : code_text(v); });
    add("ani_sent_upon", "ANI sent upon", ani_timing, &image.ANI_TIMING);
    add("ani_data", "ANI data", dtmf16_format(), image.ANI_16);
    add("dsq_code", "DSQ code", dtmf3_format(), image.ANI_3);
    add("beep", "Beep", off_on_format("beep off", "beep on"), &image.BEEP);
    add("transmit_power", "Transmit power", off_on_format("Low", "High"), &image.TX_POWER);
}

void add_general2_fields(catalogue_builder &out, const eep &image)
{
    auto add = [&](const char *key, const char *label, const field_format &format,
                   const u8 *field) {
        out.add({"general_2", key}, label, format, field);
    };
    add("cloning", "Cloning", off_on_format("Allowed", "Not allowed"), &image.CLONE);
    // The range check keeps the index inside the list: 15 gives "450", 16 gives "code 16".
    static const field_format tot =
        choice_format([](u8 v) { return v < 16 ? std::string(tot_list[v]) : code_text(v); });
    add("tot", "TOT", tot, &image.TOT);
    add("dtmf_burst_time", "DTMF burst-time", off_on_format("60 ms", "120 ms"), &image.DTMF_BURST);
    add("busy_channel_lock_out", "Busy Channel Lock Out", off_on_format("Off", "On"), &image.BCLO);
    // Values 0 to 9, 14 and 15 show as their character in dtmf_t; the others, 10 to 13 among them,
    // as a code number.
    static const field_format middle = choice_format([](u8 mid) {
        return mid <= 9 || mid == 14 || mid == 15 ? std::string(1, dtmf_t[mid]) : code_text(mid);
    });
    add("middle_code", "Middle code", middle, &image.CALL_MID);
    add("delay_for_1st_digit_dtmf", "Delay for 1st digit DTMF", off_on_format("400 ms", "1000 ms"),
        &image.CALL_WAIT);
    add("password_feature", "Password feature", off_on_format("Off", "On"), &image.PASSWORD_FLG);
    add("password", "Password", password_format(), image.PASSWORD);
}

void add_factory_fields(catalogue_builder &out, const eep &image)
{
    auto add = [&](const char *key, const char *label, const field_format &format,
                   const u8 *field) {
        out.add({"factory", key}, label, format, field);
    };
    // 0 and 1 have names; any other stored value shows as its code number.
    static const field_format side = choice_format([](u8 stored) {
        return stored == 0   ? std::string("low")
               : stored == 1 ? std::string("up")
                             : code_text(stored);
    });
    add("intermediate_frequency", "intermediate frequency", frequency_format(), image.IF);
    add("vhf_heterodyne_side", "VHF heterodyne side", side, &image.VHF_HETERO);
    add("uhf_heterodyne_side", "UHF heterodyne side", side, &image.UHF_HETERO);
    add("phone_vhf_transmit_upper_limit", "phone mode VHF transmit upper limit", frequency_format(),
        image.PV_HIGH);
    add("phone_vhf_transmit_lower_limit", "phone mode VHF transmit lower limit", frequency_format(),
        image.PV_LOW);
    add("phone_uhf_receive_upper_limit", "phone mode UHF receive upper limit", frequency_format(),
        image.PU_HIGH);
    add("phone_uhf_receive_lower_limit", "phone mode UHF receive lower limit", frequency_format(),
        image.PU_LOW);
    add("transceiver_vhf_transmit_upper_limit", "transceiver mode VHF transmit upper limit",
        frequency_format(), image.TV_HIGH);
    add("transceiver_vhf_transmit_lower_limit", "transceiver mode VHF transmit lower limit",
        frequency_format(), image.TV_LOW);
}

void add_dialer_fields(catalogue_builder &out, const eep &image)
{
    // Memories are numbered from 1 in paths and labels, so index 0 is "001". The comment must
    // directly follow the digits, because dump_text() takes it as the next field.
    for (int m = 0; m < 100; ++m) {
        const dialer_record &record = image.DIALER[m];
        const std::string number = printf_text("%03u", static_cast<unsigned>(m + 1));
        const std::string prefix = "dialer memory " + number + " ";
        out.add({"dialer", number, "digits"}, prefix + "digits", dtmf16_format(), record.MEM);
        out.add({"dialer", number, "comment"}, prefix + "comment", text_format(8), record.COM);
    }
}

// The fields of the memory map that no panel shows, by their map names, as hex.
void add_other_fields(catalogue_builder &out, const eep &image)
{
    auto add = [&](const std::string &name, const u8 *field, std::size_t length) {
        out.add({"other", name}, name, hex_format(length), field);
    };
    add("START_INF", &image.START_INF, 1);
    const char *trk_on[5] = {"TEL_BANK", "SGL_BANK", "CVT_BANK", "CVT_CH", "MODE"};
    for (int k = 0; k < 5; ++k) {
        // Steps through the structure byte by byte from its first member, so the names must stand
        // in the order of the members, each of them one byte long.
        add(std::string("TRK_ON.") + trk_on[k], &image.TRK_ON.TEL_BANK + k, 1);
    }
    const char *trk_off[7] = {"TEL_BANK", "TEL_CH", "SGL_BANK", "SGL_CH",
                              "CVT_BANK", "CVT_CH", "MODE"};
    for (int k = 0; k < 7; ++k) {
        // The same stepping as for TRK_ON, here with seven members.
        add(std::string("TRK_OFF.") + trk_off[k], &image.TRK_OFF.TEL_BANK + k, 1);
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

// For the diff: text fields are put in quotes, but a quote inside them is not escaped as
// dump_value() does it.
std::string shown_text(const image_field &field)
{
    return field.quoted ? "\"" + field.text + "\"" : field.text;
}

std::vector<std::string> unnamed_row_names_and_texts(const eep &image,
                                                     std::vector<std::string> *texts)
{
    // Names and texts run in parallel. The texts are appended, so the caller must pass an empty
    // vector for the indexes to match.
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

std::string tone_name(u8 tone_byte)
{
    const char *text = tone_text(tone_byte);
    if (text == nullptr) {
        return printf_text("?%02u", tone_byte & tone_index_mask);
    }
    return text[0] == ' ' ? text + 1 : text;
}

std::string step_name(u8 step_code)
{
    const char *text = step_list[step_code & step_code_mask];
    return text[0] == ' ' ? text + 1 : text;
}

// Which fields are listed, and in what order, does not depend on what the image holds, just their
// texts and shown marks do. unnamed_runs() and diff_lines() rely on this.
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
        // Any image would do, since the offsets do not depend on the contents. image_catalogue()
        // must not call back into unnamed_runs(), which is still being initialised at this point.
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
            // The byte directly follows the last run, so that run grows; otherwise a new one
            // starts.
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

namespace
{

// Built on first use and then shared; the comparisons of the dump are made against it.
const eep &blank_reference()
{
    static const eep blank = [] {
        eep image{};
        blank_image(image);
        return image;
    }();
    return blank;
}

// A channel not in use whose record is as in the blank image: the dump leaves it out.
bool blank_channel(const eep &image, int bank, int channel)
{
    return bank_flags(image, bank)[channel] == flag_free &&
           std::memcmp(channel_record(image, bank, channel),
                       channel_record(blank_reference(), bank, channel), channel_data_size) == 0;
}

// A channel not in use holding the record the channel editor leaves when it blanks a channel,
// which in banks 4 and 5 is not the blank image's (an offset of 06.0000).
bool blanked_channel(const eep &image, int bank, int channel)
{
    u8 record[channel_record_size] = {};
    blank_channel_record(record, bank);
    return bank_flags(image, bank)[channel] == flag_free &&
           std::memcmp(channel_record(image, bank, channel), record, channel_data_size) == 0;
}

// "000-004, 006": channel numbers, runs of three or more as ranges.
std::string channel_list(const std::vector<int> &channels)
{
    std::string text;
    // Expects ascending numbers. `end` stops one past the last consecutive number, so 7 and 8
    // alone stay "007, 008" while 7, 8 and 9 become "007-009".
    for (std::size_t k = 0; k < channels.size();) {
        std::size_t end = k + 1;
        while (end < channels.size() && channels[end] == channels[end - 1] + 1) {
            ++end;
        }
        text += text.empty() ? "" : ", ";
        if (end - k >= 3) {
            text += channel_name(channels[k]) + "-" + channel_name(channels[end - 1]);
        } else {
            for (std::size_t n = k; n < end; ++n) {
                text += (n == k ? "" : ", ") + channel_name(channels[n]);
            }
        }
        k = end;
    }
    return text;
}

// A field's value in the dump: text fields in double quotes (a double quote in them as \"),
// then the stored bytes when the text does not tell them.
std::string dump_value(const image_field &field)
{
    if (!field.quoted) {
        return field.exact;
    }
    std::string text = "\"";
    for (char c : field.text) {
        text += c == '"' ? std::string("\\\"") : std::string(1, c);
    }
    // For a text field `exact` has to begin with `text`; what follows is the note of the stored
    // bytes, put outside the quotes. An `exact` shorter than the text would make substr throw.
    return text + "\"" + field.exact.substr(field.text.size());
}

bool same_as_blank(const image_field &field, const eep &image)
{
    // Compares whole bytes, without the mask of the field.
    return std::memcmp(image_bytes(image) + field.offset,
                       image_bytes(blank_reference()) + field.offset, field.length) == 0;
}

// The bytes no field names that differ from the blank image, one line a run: a run of four or
// more equal bytes as "all HH" on one line, the others in pieces that stay within a 16-byte row
// of the memory, so a changed byte changes one line.
std::vector<std::string> unnamed_lines(const eep &image)
{
    const u8 *bytes = image_bytes(image);
    const u8 *blank = image_bytes(blank_reference());
    std::vector<std::string> lines;
    for (const byte_run &run : unnamed_runs()) {
        const std::size_t end = run.offset + run.length;
        // The test for the end of the run comes first, which also keeps equal_run() from reading
        // past it.
        auto differs = [&](std::size_t at) { return at < end && bytes[at] != blank[at]; };
        auto equal_run = [&](std::size_t at) {
            std::size_t n = at;
            while (differs(n) && bytes[n] == bytes[at]) {
                ++n;
            }
            return n - at;
        };
        std::size_t at = run.offset;
        while (at < end) {
            if (!differs(at)) {
                ++at;
                continue;
            }
            const std::size_t same = equal_run(at);
            // Such a line may cross the 16-byte rows, since it stays short whatever its length.
            if (same >= 4) {
                lines.push_back(range_name(at, same) + ": all " + hex_byte(bytes[at]));
                at += same;
                continue;
            }
            const std::size_t row_end = (at / 16 + 1) * 16;
            std::size_t stop = at + 1;
            // The piece also stops where a run of four equal bytes begins, which gets its own
            // line: changed bytes 01 02 FF FF FF FF give "01 02" and then "all FF".
            while (stop < row_end && differs(stop) && equal_run(stop) < 4) {
                ++stop;
            }
            lines.push_back(range_name(at, stop - at) + ": " + hex_bytes(bytes + at, stop - at));
            at = stop;
        }
    }
    return lines;
}

} // namespace

namespace
{

// Where each channel's fields start in the catalogue (its in-use field) and each dialer memory's.
struct field_starts {
    std::size_t channel[bank_count + 1][most_channels] = {};
    std::size_t dialer[101] = {};
};

// Finds where those fields start, once, so the bank lines and the dialer table reach them.
field_starts find_field_starts(const std::vector<image_field> &fields)
{
    field_starts starts;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::vector<std::string> &path = fields[k].path;
        if (path.size() == 5 && path[4] == "in_use") {
            starts.channel[std::stoi(path[1])][std::stoi(path[3])] = k;
        } else if (path[0] == "dialer" && path[2] == "digits") {
            starts.dialer[std::stoi(path[1])] = k;
        }
    }
    return starts;
}

// Adds one line to the dump without its trailing blanks, as every line of the dump is written.
void dump_line(std::string &out, const std::string &text)
{
    out += trim_right(text);
    out += '\n';
}

// A section of general fields; a piece as each group of the general data is dumped by it.
void dump_section(std::string &out, const std::vector<image_field> &fields, const eep &image,
                  const char *group, const char *title, bool all)
{
    // `all` false: only those that differ from the blank image, and no section when none does.
    std::string lines;
    for (const image_field &field : fields) {
        if (field.path[0] == group && field.shown && (all || !same_as_blank(field, image))) {
            lines += trim_right(field.label + ": " + dump_value(field)) + "\n";
        }
    }
    if (all || !lines.empty()) {
        out += std::string("# ") + title + "\n" + lines + "\n";
    }
}

// A channel's row in its bank's table, its number and its fields' texts in the table's columns.
std::string channel_table_row(const std::vector<image_field> &fields, int bank, int channel,
                              std::size_t first)
{
    std::string row = "  " + padded(channel_name(channel), 4);
    for (const table_column &column : table_columns(bank)) {
        std::size_t n = 0;
        while (channel_fields(bank)[n].key != std::string_view(column.key)) {
            ++n;
        }
        row += " " + padded(fields[first + 1 + n].text, column.width);
    }
    return trim_right(row) + "\n";
}

// The header line of a bank's channel tables, a piece as each of its three tables repeats it.
std::string channel_table_header(int bank)
{
    std::string header = "  " + padded("chan", 4);
    for (const table_column &column : table_columns(bank)) {
        header += " " + padded(column.header, column.width);
    }
    return header;
}

// The lines of one bank's channels, the part of a bank's lines that its channel tables make.
void dump_bank_channels(std::string &out, const eep &image, const std::vector<image_field> &fields,
                        const field_starts &starts, int bank)
{
    const std::string b = std::to_string(bank);
    int used = 0;
    // The channels of the bank: the table of those in use, the table of those not in use
    // whose record is not blank, in a bank that is not used the table of those marked in use,
    // the channels the editor blanked, and as field lines those a row cannot tell (a stored
    // value a column does not show, an in-use byte other than 0 or 1).
    // Rows: in use, not in use, and in a bank that is not used those marked in use.
    std::string rows[3];
    int row_count[3] = {0, 0, 0};
    std::vector<int> blanked;
    std::string lines;
    for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
        const u8 flag = bank_flags(image, bank)[channel];
        const bool in_use = bank_in_use(image, bank) && flag != 0;
        used += in_use ? 1 : 0;
        if (blank_channel(image, bank, channel)) {
            continue;
        }
        if (blanked_channel(image, bank, channel)) {
            blanked.push_back(channel);
            continue;
        }
        // The channel's fields follow its in-use field in the catalogue.
        const std::size_t first = starts.channel[bank][channel];
        const int table = in_use ? 0 : flag == 0 ? 1 : 2;
        const std::size_t last = first + channel_fields(bank).size();
        bool exact = flag <= flag_used;
        for (std::size_t k = first + 1; k <= last; ++k) {
            exact = exact && fields[k].exact == fields[k].text;
        }
        if (!exact) {
            for (std::size_t k = first; k <= last; ++k) {
                lines += trim_right(fields[k].label + ": " + dump_value(fields[k])) + "\n";
            }
            continue;
        }
        rows[table] += channel_table_row(fields, bank, channel, first);
        ++row_count[table];
    }
    const std::string header = channel_table_header(bank);
    dump_line(out, "bank " + b + " channels in use: " + std::to_string(used));
    if (row_count[0] > 0) {
        dump_line(out, header);
        out += rows[0];
    }
    if (row_count[1] > 0) {
        dump_line(out, "bank " + b + " channels not in use: " + std::to_string(row_count[1]));
        dump_line(out, header);
        out += rows[1];
    }
    if (row_count[2] > 0) {
        dump_line(out, "bank " + b + " channels marked in use: " + std::to_string(row_count[2]));
        dump_line(out, header);
        out += rows[2];
    }
    if (!blanked.empty()) {
        dump_line(out, "bank " + b + " channels blanked by the editor: " + channel_list(blanked));
    }
    out += lines;
}

// The bank lines, each bank's fields and then its channels: the dump's first section.
void dump_banks(std::string &out, const eep &image, const std::vector<image_field> &fields,
                const field_starts &starts)
{
    for (int bank = 1; bank <= bank_count; ++bank) {
        const std::string b = std::to_string(bank);
        for (const image_field &field : fields) {
            if (field.path[0] == "banks" && field.path[1] == b && field.path.size() == 3) {
                dump_line(out, field.label + ": " + dump_value(field));
            }
        }
        dump_bank_channels(out, image, fields, starts, bank);
    }
}

// The dialer memories no panel edits, those that are not blank: a section with its own table.
void dump_dialer(std::string &out, const eep &image, const std::vector<image_field> &fields,
                 const field_starts &starts)
{
    std::string dialer;
    for (int m = 1; m <= 100; ++m) {
        const image_field &digits = fields[starts.dialer[m]];
        const image_field &comment = fields[starts.dialer[m] + 1];
        if (same_as_blank(digits, image) && same_as_blank(comment, image)) {
            continue;
        }
        dialer += "  " + printf_text("%03u", static_cast<unsigned>(m)) + " " + dump_value(digits) +
                  " " + dump_value(comment) + "\n";
    }
    if (!dialer.empty()) {
        out += "# dialer memories: number, digits, comment\n" + dialer + "\n";
    }
}

// The held bytes no field names, when any differ from the blank image: the dump's last section.
void dump_unnamed(std::string &out, const eep &image)
{
    const std::vector<std::string> bytes = unnamed_lines(image);
    if (!bytes.empty()) {
        out += "# bytes no field names\n";
        for (const std::string &text : bytes) {
            dump_line(out, text);
        }
    }
}

} // namespace

std::string dump_text(const eep &image)
{
    const std::vector<image_field> fields = image_catalogue(image);
    const field_starts starts = find_field_starts(fields);
    std::string out;
    out += "# rq417 dump: what this text does not list is as in the blank image\n\n# banks\n";
    dump_banks(out, image, fields, starts);
    out += '\n';
    dump_section(out, fields, image, "general", "general data", true);
    dump_section(out, fields, image, "general_2", "general data 2", true);
    dump_section(out, fields, image, "factory", "factory data", true);
    dump_dialer(out, image, fields, starts);
    dump_section(out, fields, image, "other", "fields no panel shows", false);
    dump_unnamed(out, image);
    // The last line is a line of text, not the blank line after a section.
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') {
        out.pop_back();
    }
    return out;
}

// Writes the exact texts as nested objects keyed by path. Unlike the text dump it lists every
// unnamed byte, changed or not.
std::string dump_json(const eep &image)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const image_field &field : image_catalogue(image)) {
        // Channel fields are decided by the record and the flag and not by `shown`, so a channel
        // with data in an unused bank is still written.
        if (field.path[0] == "banks" && field.path.size() == 5) {
            // A channel is listed unless it is blank; "in_use" is given when not 1 ("yes").
            const int bank = std::stoi(field.path[1]);
            const int channel = std::stoi(field.path[3]);
            // A missing "in_use" therefore stands for 1; 0 and any other value are written out.
            if (blank_channel(image, bank, channel) ||
                (field.path[4] == "in_use" && bank_flags(image, bank)[channel] == 1)) {
                continue;
            }
        } else if (!field.shown) {
            continue;
        }
        // The walk starts again from the root for each field, and the missing levels are created
        // on the way. No pointer is kept from one field to the next, because adding a key to an
        // ordered_json object can move its values.
        nlohmann::ordered_json *node = &document;
        for (const std::string &key : field.path) {
            node = &(*node)[key];
        }
        *node = field.exact;
    }
    // Every bank has its channels object, empty when none is listed.
    for (int bank = 1; bank <= bank_count; ++bank) {
        nlohmann::ordered_json &channels = document["banks"][std::to_string(bank)]["channels"];
        // Null means the lookup has just created the key, as none of the channels was listed.
        if (channels.is_null()) {
            channels = nlohmann::ordered_json::object();
        }
    }
    // This reference stays good because no further key is added to the document itself; a new one
    // could move it.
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

// Reports first the fields whose shown text changed, then the changed bytes that those lines do
// not account for, so that a change without a visible effect still appears.
std::vector<std::string> diff_lines(const eep &a, const eep &b)
{
    // Both lists have the same fields in the same order, so index k means the same field in each.
    const std::vector<image_field> fa = image_catalogue(a);
    const std::vector<image_field> fb = image_catalogue(b);
    std::vector<std::string> lines;
    // Marks the bytes of the fields already reported, which the second pass leaves out.
    std::array<bool, eeprom_size> explained{};
    std::array<int, eeprom_size> owner;
    owner.fill(-1);
    for (std::size_t k = 0; k < fa.size(); ++k) {
        for (std::size_t n = 0; n < fa[k].length; ++n) {
            // The first field to name a byte keeps it, as several may share one; -1 remains for
            // bytes no field names.
            if (owner[fa[k].offset + n] < 0) {
                owner[fa[k].offset + n] = static_cast<int>(k);
            }
        }
        if (fa[k].text == fb[k].text) {
            continue;
        }
        lines.push_back(fa[k].label + ": " + shown_text(fa[k]) + " -> " + shown_text(fb[k]));
        // The whole length is marked, including bytes that are the same in both images.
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
        // What remains are bytes that differ while the texts agree: a reference byte of 1 against
        // 3 reads 6.25 both times.
        if (ba[k] == bb[k] || explained[k]) {
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        // `end` is tested before it is used as an index. Changed bytes 0x01E to 0x021 of one owner
        // give two lines, split at 0x020.
        while (end < eeprom_size && end % 16 != 0 && ba[end] != bb[end] && !explained[end] &&
               owner[end] == owner[k]) {
            ++end;
        }
        std::string line = range_name(k, end - k);
        // Bytes without an owner get their range and values but no names.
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
