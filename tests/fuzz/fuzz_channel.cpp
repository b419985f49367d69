// The bank data panels on arbitrary image bytes and keys. The first byte picks a family (bit 0:
// banks 1-3 or 4-5) and whether the channel is in use (bit 1); then come 16 bytes of channel
// record and the keys, one byte each from a table of the keys the editor knows. The list line of
// any record has its fixed length and bars, the editor always ends (Esc keys follow the input),
// and a save touches only what it may: the reserved bytes and bits 7-1 of the reference and shift
// bytes stay, and a tone byte the editor changed names a tone: an index that names none is never
// stored, only left as it was. A frequency or offset the editor changed passed its check: all
// its digits are decimal, and an offset is at most 15.999 MHz (never one cut to another number).
// Watched on the screen key by key, a stored text was either typed whole or was there before:
// OK is never taken while a text field lost a typed character, and a field no key changed keeps
// its stored bytes exactly.
//
// The rules a channel must meet hold for what OK stores: a side whose bytes OK changed (its
// frequency, reference, and in banks 4-5 the offset and shift) is one the editor's OK takes
// (`judge_channel`), and a side OK left alone keeps its bytes.
//
// With bit 4 of the first byte set, only the keys that move the focus are taken, then OK: the
// record keeps every byte.
//
// With bit 3 of the first byte set, the input is a paste: bytes 1-16 the copied record, then the
// copy's bank, the target's bank, whether the copy was in use, and the target's record. A paste
// never yields a channel the target editor's OK would refuse, and it means what the copy meant
// (the same receive and transmit frequencies); anything it refuses leaves the image as it was,
// and a free copy frees the target.
//
// With bit 2 of the first byte set, the input runs the channel lists instead: bank 2 with the
// first half of the keys, then bank 4 with the rest, every bank's records made from the 16 bytes,
// and the keys drawn from a table that adds the lists' editing keys (undo, redo, copy, cut,
// paste, move, sort), the marking keys and a terminal's paste (which acts as no key). Every change
// is a step of the undo history: undoing every step gives back the image the lists started on byte
// for byte, and redoing them all the image they left; the used flags stay 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/channel.h"
#include "editors/list_edit.h"
#include "fuzz/field_watch.h"
#include "image/bank_edit.h"
#include "image/catalogue.h"
#include "image/check.h"
#include "image/codec.h"
#include "image/undo.h"
#include "kit/base.h"
#include "platform/headless.h"

namespace
{

const std::uint16_t key_table[] = {
    keys::enter, keys::esc,  keys::tab,   keys::shift_tab, keys::up,   keys::down,  keys::left,
    keys::right, keys::home, keys::end,   keys::pgup,      keys::pgdn, keys::del,   keys::ins,
    keys::f1,    keys::f10,  keys::space, keys::backspace, 0x1300,     0x1400,      0x2D00,
    0x0B30,      0x0231,     0x0332,      0x0433,          0x0534,     0x0635,      0x0736,
    0x0837,      0x0938,     0x0A39,      0x342E,          0x0C2D,     0x0D2B,      0x1474,
    0x1372,      0x2D78,     0x2C7A,      0x333C,          0x1E61,
};

// The editor's keys and the lists' editing keys.
const std::uint16_t list_key_table[] = {
    keys::enter,
    keys::esc,
    keys::del,
    keys::up,
    keys::down,
    keys::home,
    keys::end,
    keys::pgdn,
    keys::f10,
    keys::tab,
    keys::shift_tab,
    0x2D00,
    0x0231,
    0x342E,
    0x1474,
    keys::space,
    keys::alt_backspace,
    keys::ctrl_y,
    keys::alt_shift_backspace,
    keys::ctrl_ins,
    keys::shift_del,
    keys::shift_ins,
    keys::alt_up,
    keys::alt_down,
    keys::alt_s,
    keys::alt_backspace,
    keys::shift_ins,
    keys::alt_down,
    keys::ins,
    keys::shift_up,
    keys::shift_down,
    keys::ctrl_a,
    keys::paste,
    keys::ins,
    keys::del,
    keys::ctrl_ins,
};

bool same_image(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void check_flags(const eep &image)
{
    for (int bank = 1; bank <= 5; ++bank) {
        for (int k = 0; k < channels_of_bank(bank); ++k) {
            if (bank_flags(image, bank)[k] > 1) {
                std::abort();
            }
        }
    }
}

// Runs the channel lists of banks 2 and 4 over the keys, then undoes and redoes every step.
void run_lists(platform::headless_backend *headless, const uint8_t *data, size_t size)
{
    data_init();
    image_history().clear();
    copied_channel = {};
    copied_more.clear();
    for (int bank : {2, 4}) {
        for (int k = 0; k < channels_of_bank(bank); ++k) {
            u8 *record = channel_record(EEPROM, bank, k);
            std::memcpy(record, data + 1, 16);
            record[0] = static_cast<u8>(record[0] + k); // the records differ from one another
            bank_flags(EEPROM, bank)[k] = (data[1 + k % 16] >> (k / 16)) & 1;
        }
    }
    const eep start = EEPROM;
    std::vector<std::uint16_t> keys;
    for (std::size_t i = 17; i < size; ++i) {
        keys.push_back(list_key_table[data[i] % (sizeof list_key_table / sizeof list_key_table[0])]);
    }
    const std::size_t half = keys.size() / 2;
    for (int bank : {2, 4}) {
        std::vector<std::uint16_t> script(bank == 2 ? keys.begin() : keys.begin() + half,
                                          bank == 2 ? keys.begin() + half : keys.end());
        script.insert(script.end(), 8, keys::esc);
        headless->feed(script);
        bank_sel_select = bank;
        if (bank == 2) {
            channel_list_123();
        } else {
            channel_list_45();
        }
        while (headless->keys_left() > 0) {
            headless->read_key();
        }
        check_flags(EEPROM);
    }
    const eep end = EEPROM;
    // Steps undone by the keys stay undone: redoing as many steps as there were to undo gives
    // back the image the lists left. A history that has forgotten its oldest steps cannot go back
    // to the start.
    const std::size_t steps = image_history().undo_count();
    for (std::size_t k = 0; k < steps; ++k) {
        undo_image_step();
    }
    if (!undo_image_step().empty() ||
        (steps < undo_depth && !same_image(EEPROM, start))) {
        std::abort();
    }
    for (std::size_t k = 0; k < steps; ++k) {
        redo_image_step();
    }
    if (!same_image(EEPROM, end)) {
        std::abort();
    }
    image_history().clear();
}

platform::headless_backend *start_screen()
{
    static platform::headless_backend *headless = [] {
        auto b = std::make_unique<platform::headless_backend>();
        platform::headless_backend *p = b.get();
        platform::set_backend(std::move(b));
        platform::set_monochrome_option(false);
        init_tcua(0);
        return p;
    }();
    return headless;
}

void check_line(const char *line, std::size_t length, std::size_t second_bar)
{
    if (std::strlen(line) != length || static_cast<unsigned char>(line[6]) != 0xB3 ||
        static_cast<unsigned char>(line[second_bar]) != 0xB3) {
        std::abort();
    }
}

bool tone_ok(u8 after, u8 before)
{
    return (after & 0x3F) < tone_count || after == before;
}

bool decimal(const u8 *field)
{
    for (int i = 0; i < 3; ++i) {
        if ((field[i] >> 4) > 9 || (field[i] & 0x0F) > 9) {
            return false;
        }
    }
    return true;
}

// A field no key changed keeps its bytes; a changed one holds what passed its check.
bool frequency_ok(const u8 *after, const u8 *before, bool changed)
{
    return std::memcmp(after, before, 3) == 0 || (changed && decimal(after));
}

bool offset_ok(const u8 *after, const u8 *before, bool changed)
{
    return std::memcmp(after, before, 3) == 0 ||
           (changed && decimal(after) && after[2] <= 0x01 && (after[2] == 0 || after[1] <= 0x59));
}

// The receive and transmit frequency a record of bank b tunes (banks 4-5: the frequency shifted
// by the offset); none where a digit is not decimal or the sum is out of range.
struct tuned {
    std::optional<long> receive;
    std::optional<long> transmit;
};

tuned tuned_of(int bank, const u8 *r)
{
    tuned t{frequency_units(r), std::nullopt};
    if (bank <= 3) {
        t.transmit = frequency_units(r + 3);
    } else if (const std::optional<long> offset = offset_units(r + 3); offset && t.receive) {
        t.transmit = *offset == 0 ? t.receive : transmit_of(*t.receive, *offset, (r[9] & 1) != 0);
    }
    return t;
}

// A paste of `from` (bank `from_bank`) onto channel 5 of bank `bank`.
void run_paste(const uint8_t *data, size_t size)
{
    if (size < 36) {
        return;
    }
    data_init();
    channel_copy copy;
    copy.held = true;
    std::memcpy(copy.record, data + 1, 16);
    copy.bank = 1 + data[17] % 5;
    const int bank = 1 + data[18] % 5;
    copy.in_use = (data[19] & 1) != 0;
    std::memcpy(channel_record(EEPROM, bank, 5), data + 20, 16);
    bank_flags(EEPROM, bank)[5] = data[19] >> 1 & 1;
    const eep before = EEPROM;
    std::string why;
    const paste_outcome outcome = paste_channel(EEPROM, copy, bank, 5, &why);
    const u8 *r = channel_record(EEPROM, bank, 5);
    const u8 *was = channel_record(before, bank, 5);
    if (outcome == paste_outcome::freed) {
        if (copy.in_use || bank_flags(EEPROM, bank)[5] != 0 || std::memcmp(r + 10, was + 10, 6) ||
            frequency_units(r) != 0L) {
            std::abort();
        }
        return;
    }
    if (outcome != paste_outcome::pasted) {
        if (why.empty() || !same_image(EEPROM, before)) {
            std::abort();
        }
        return;
    }
    const tuned meant = tuned_of(copy.bank, copy.record);
    const tuned got = tuned_of(bank, r);
    if (!copy.in_use || bank_flags(EEPROM, bank)[5] != 1 || std::memcmp(r + 10, was + 10, 6) ||
        (r[8] & 0xFE) != (was[8] & 0xFE) || (r[9] & 0xFE) != (was[9] & 0xFE) ||
        judge_channel(bank, r, both_sides).side != 0 || !tone_text(r[6]) || !tone_text(r[7]) ||
        !meant.receive || got.receive != meant.receive || !meant.transmit ||
        got.transmit != meant.transmit) {
        std::abort();
    }
}

// The sides of a record whose bytes OK changed.
int changed_sides(int bank, const u8 *after, const u8 *before)
{
    const bool receive = std::memcmp(after, before, 3) != 0 || ((after[8] ^ before[8]) & 1) != 0;
    const bool transmit =
        std::memcmp(after + 3, before + 3, 3) != 0 || ((after[9] ^ before[9]) & 1) != 0;
    if (bank > 3) {
        return receive || transmit ? receive_side : 0;
    }
    return (receive ? receive_side : 0) | (transmit ? transmit_side : 0);
}

// OK with no field changed keeps every byte of the record, whatever it holds; it is refused
// only while a stored tone index names no tone (the editor stores only tones of its list).
void untouched_kept(bool only_moves, bool ok, const void *after, const void *base, u8 rtone,
                    u8 ttone)
{
    const bool tones_named = tone_text(rtone) != nullptr && tone_text(ttone) != nullptr;
    if (only_moves && (ok != tones_named || std::memcmp(after, base, 16) != 0)) {
        std::abort();
    }
}

const std::vector<std::uint16_t> editor_keys = {keys::f1,        keys::enter, keys::esc, keys::tab,
                                                keys::shift_tab, 0x1400,      0x1300};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 17) {
        return 0;
    }
    if (data[0] & 8) {
        run_paste(data, size);
        return 0;
    }
    platform::headless_backend *headless = start_screen();
    if (data[0] & 4) {
        run_lists(headless, data, size);
        return 0;
    }
    const bool is_45 = data[0] & 1;
    // In use as a flag other than 1, which OK keeps; a free channel becomes in use with 1.
    const u8 flag = (data[0] & 2) ? 0x80 : 0;
    // With bit 4 set, only the keys that move the focus, then Enter from the frequency field.
    const bool only_moves = (data[0] & 16) != 0;
    static const std::uint16_t focus_keys[] = {keys::tab, keys::shift_tab, 0x1300, 0x1400};
    std::vector<std::uint16_t> script;
    for (std::size_t i = 17; i < size; ++i) {
        script.push_back(only_moves ? focus_keys[data[i] % 4]
                                    : key_table[data[i] % (sizeof key_table / sizeof key_table[0])]);
    }
    if (only_moves) {
        script.push_back(0x1300);
        script.push_back(keys::enter);
    }
    script.insert(script.end(), 8, keys::esc);
    headless->feed(script);
    // The first field is the frequency; the second the transmit frequency or the offset.
    field_watch watch(is_45 ? std::vector<watched_field>{{10, 15, 8}, {11, 16, 8}}
                            : std::vector<watched_field>{{10, 15, 8}, {10, 53, 8}},
                      editor_keys);
    const int first_key = headless->keys_read;
    headless->on_read = [&] {
        watch.read(script[static_cast<std::size_t>(headless->keys_read - first_key)]);
    };

    data_init();
    // The record as the editor starts on it: a free channel is blanked when it is opened.
    if (is_45) {
        bank_sel_select = 4;
        std::memcpy(&EEPROM.B4_CH[3], data + 1, 16);
        EEPROM.BANK4_FLG[3] = flag;
        make_channel_list_45(EEPROM.B4_CH);
        check_line(channel_list[3], 71, 50);
        cb_ch base = EEPROM.B4_CH[3];
        if (!flag) {
            blank_channel_45(&base);
        }
        const bool ok = channel_edit_panel_45(EEPROM.B4_CH, 3) == 1;
        watch.finish();
        const cb_ch &after = EEPROM.B4_CH[3];
        untouched_kept(only_moves, ok, &after, &base, base.RCV_TS, base.TRN_TS);
        if (std::memcmp(after.dum, base.dum, 6) != 0 ||
            (after.RCV_REF & 0xFE) != (base.RCV_REF & 0xFE) ||
            (after.SHIFT & 0xFE) != (base.SHIFT & 0xFE) ||
            EEPROM.BANK4_FLG[3] != (ok && !flag ? 1 : flag) ||
            (!ok && std::memcmp(&after, &base, 16) != 0) || !tone_ok(after.RCV_TS, base.RCV_TS) ||
            !tone_ok(after.TRN_TS, base.TRN_TS) ||
            !frequency_ok(after.VHF, base.VHF, watch.changed(0)) ||
            !offset_ok(after.OFFSET, base.OFFSET, watch.changed(1)) ||
            (ok && (watch.lost(0) || watch.lost(1))) ||
            judge_channel(4, reinterpret_cast<const u8 *>(&after),
                          changed_sides(4, reinterpret_cast<const u8 *>(&after),
                                        reinterpret_cast<const u8 *>(&base)))
                    .side != 0) {
            std::abort();
        }
    } else {
        bank_sel_select = 2;
        std::memcpy(&EEPROM.B_CH[1][19], data + 1, 16);
        EEPROM.BANK2_FLG[19] = flag;
        make_channel_list_123(EEPROM.B_CH[1]);
        check_line(channel_list[19], 74, 40);
        ch base = EEPROM.B_CH[1][19];
        if (!flag) {
            blank_channel_123(&base);
        }
        const bool ok = channel_edit_panel_123(EEPROM.B_CH[1], 19) == 1;
        watch.finish();
        const ch &after = EEPROM.B_CH[1][19];
        untouched_kept(only_moves, ok, &after, &base, base.RCV_TS, base.TRN_TS);
        if (std::memcmp(after.dum, base.dum, 6) != 0 ||
            (after.RCV_REF & 0xFE) != (base.RCV_REF & 0xFE) ||
            (after.TRN_REF & 0xFE) != (base.TRN_REF & 0xFE) ||
            EEPROM.BANK2_FLG[19] != (ok && !flag ? 1 : flag) ||
            (!ok && std::memcmp(&after, &base, 16) != 0) || !tone_ok(after.RCV_TS, base.RCV_TS) ||
            !tone_ok(after.TRN_TS, base.TRN_TS) ||
            !frequency_ok(after.RXF, base.RXF, watch.changed(0)) ||
            !frequency_ok(after.TXF, base.TXF, watch.changed(1)) ||
            (ok && (watch.lost(0) || watch.lost(1))) ||
            judge_channel(2, reinterpret_cast<const u8 *>(&after),
                          changed_sides(2, reinterpret_cast<const u8 *>(&after),
                                        reinterpret_cast<const u8 *>(&base)))
                    .side != 0) {
            std::abort();
        }
    }
    headless->on_read = nullptr;
    // What is left of the script belongs to this input only.
    while (headless->keys_left() > 0) {
        headless->read_key();
    }
    return 0;
}
