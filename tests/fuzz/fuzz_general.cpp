// The two general settings panels over an arbitrary image and arbitrary keys: the first byte picks
// the panel, the next 30 are the stored fields, the rest choose keys from a table of the keys the
// panels know. Whatever the bytes, the panel ends (Esc keys follow the script), Esc or Cancel
// leaves the image as it was, OK changes only the panel's own fields, and a choice's byte changes
// only when its choice changed: a byte OK rewrote is the normal value of another choice than the
// stored byte showed (0x83 shows as "2*" and stays 0x83 unless "1*" is picked). A password OK
// changed is six spaces or its characters followed by zero bytes, its characters printable and
// no small letters, however its field was left. Watched on the screen key by key, a stored text
// was either typed whole or was there before: OK is never taken while a text field lost a typed
// character, and a field no key changed keeps its stored bytes. With bit 1 of the first byte set,
// the keys come from a table that adds the channel lists' editing keys, which the panels leave
// alone. With bit 2 set, only the keys that move the focus are taken from the script, and Enter
// from the first field ends it: the panel must end with OK and every byte of the image must stay
// as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "editors/general.h"
#include "fuzz/field_watch.h"
#include "image/eep.h"
#include "kit/base.h"
#include "platform/headless.h"

namespace {

// The panels' own keys, and some they do not know.
const std::uint16_t key_table[] = {
    keys::tab,   keys::shift_tab, keys::enter, keys::esc,    keys::f1,    keys::space,
    keys::up,    keys::down,      keys::left,  keys::right,  keys::home,  keys::end,
    keys::pgup,  keys::pgdn,      keys::backspace, keys::del, keys::ins,  keys::f10,
    0x2600,      0x2500,          0x3100,      0x3000,       0x2F00,      0x1E00,
    0x1200,      0x1300,          0x2E00,      0x1400,       0x2000,      0x1900,
    0x3200,      0x1E61 /* a */,  0x3062 /* b */, 0x1265 /* e */, 0x1372 /* r */,
    0x2064 /* d */, 0x0231 /* 1 */, 0x0A39 /* 9 */, 0x092A /* * */, 0x0423 /* # */,
    0x0B30 /* 0 */, 0x0E7F /* Ctrl-Backspace */, keys::grey_up,
};

// The channel lists' editing keys (undo, redo, copy, cut, paste, move, sort).
const std::uint16_t list_keys[] = {
    keys::alt_backspace, keys::ctrl_y,   keys::alt_shift_backspace, keys::ctrl_ins, keys::shift_del,
    keys::shift_ins,     keys::alt_up,   keys::alt_down,            keys::alt_s,
};

// The keys that move the focus and change nothing: Tab, Shift-Tab and the hot keys of both panels.
const std::uint16_t focus_keys[] = {
    keys::tab, keys::shift_tab, 0x2600, 0x2500, 0x3100, 0x3000, 0x2F00, 0x1E00,
    0x1200,    0x1300,          0x2E00, 0x1400, 0x2000, 0x1900, 0x3200,
};

// The choice a stored byte shows: 1 for a stored 0, 2 for any other value; the landline call
// shows its first choice for 0x81 only; a code its own entry; the middle code's list skips the
// codes 10 to 13.
int off_on(u8 v)
{
    return v == 0 ? 1 : 2;
}

int middle_code(u8 v)
{
    return v <= 9 ? v + 1 : (v == 14 || v == 15) ? v - 3 : 0;
}

// A choice's byte that OK changed holds the normal value of a choice other than the one the
// stored byte showed.
template <typename Shown, typename Normal>
bool choice_ok(u8 before, u8 after, Shown shown, Normal normal)
{
    return before == after || (normal(after) && shown(after) != shown(before));
}

bool choices_ok(const eep &before, const eep &after)
{
    auto zero_one = [](u8 v) { return v <= 1; };
    auto code = [](u8 v) { return static_cast<int>(v) + 1; };
    auto below = [](int n) { return [n](u8 v) { return v < n; }; };
    const auto below_4 = below(4);
    const auto below_8 = below(8);
    const auto below_16 = below(16);
    return choice_ok(
               before.TEL_SND, after.TEL_SND, [](u8 v) { return v == 0x81 ? 1 : 2; },
               [](u8 v) { return v == 0x81 || v == 0x82; }) &&
           choice_ok(before.KEY_LOCK, after.KEY_LOCK, off_on, zero_one) &&
           choice_ok(before.BEEP, after.BEEP, off_on, zero_one) &&
           choice_ok(before.TX_POWER, after.TX_POWER, off_on, zero_one) &&
           choice_ok(before.CLONE, after.CLONE, off_on, zero_one) &&
           choice_ok(before.DTMF_BURST, after.DTMF_BURST, off_on, zero_one) &&
           choice_ok(before.BCLO, after.BCLO, off_on, zero_one) &&
           choice_ok(before.CALL_WAIT, after.CALL_WAIT, off_on, zero_one) &&
           choice_ok(before.PASSWORD_FLG, after.PASSWORD_FLG, off_on, zero_one) &&
           choice_ok(before.BELL, after.BELL, code, below_8) &&
           choice_ok(before.VOL, after.VOL, code, below_8) &&
           choice_ok(before.ANI_TIMING, after.ANI_TIMING, code, below_4) &&
           choice_ok(before.TOT, after.TOT, code, below_16) &&
           choice_ok(before.CALL_MID, after.CALL_MID, middle_code,
                     [](u8 v) { return middle_code(v) != 0; });
}

void setup()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    platform::set_backend(std::make_unique<platform::headless_backend>());
    platform::set_monochrome_option(false);
    reset_tcua();
    init_tcua(0);
}

bool in(std::size_t at, std::size_t from, std::size_t n)
{
    return at >= from && at < from + n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 31) {
        return 0;
    }
    setup();
    auto *hl = static_cast<platform::headless_backend *>(platform::current_backend());

    data_init();
    const u8 *f = data + 1;
    EEPROM.TEL_SND = *f++;
    EEPROM.KEY_LOCK = *f++;
    EEPROM.BELL = *f++;
    EEPROM.VOL = *f++;
    EEPROM.ANI_TIMING = *f++;
    std::memcpy(EEPROM.ANI_16, f, 8);
    f += 8;
    std::memcpy(EEPROM.ANI_3, f, 2);
    f += 2;
    EEPROM.BEEP = *f++;
    EEPROM.TX_POWER = *f++;
    EEPROM.CLONE = *f++;
    EEPROM.TOT = *f++;
    EEPROM.DTMF_BURST = *f++;
    EEPROM.CALL_MID = *f++;
    EEPROM.CALL_WAIT = *f++;
    EEPROM.BCLO = *f++;
    EEPROM.PASSWORD_FLG = *f++;
    std::memcpy(EEPROM.PASSWORD, f, 6);
    f += 6;

    const bool only_moves = (data[0] & 4) != 0;
    std::vector<std::uint16_t> script;
    for (std::size_t i = 31; i < size && script.size() < 200; ++i) {
        const std::size_t pick = data[i] % (std::size(key_table) + std::size(list_keys));
        if (only_moves) {
            script.push_back(focus_keys[data[i] % std::size(focus_keys)]);
        } else if ((data[0] & 2) != 0 && pick >= std::size(key_table)) {
            script.push_back(list_keys[pick - std::size(key_table)]);
        } else {
            script.push_back(key_table[data[i] % std::size(key_table)]);
        }
    }
    if (only_moves) {
        // Enter on the Cancel button is Cancel: OK is given from the first field.
        script.push_back((data[0] & 1) != 0 ? 0x2E00 : 0x2600);
        script.push_back(keys::enter);
    }
    // Enough Esc keys to end the panel from anywhere, an error message included.
    script.insert(script.end(), 4, keys::esc);
    while (hl->keys_left() > 0) {
        hl->read_key();
    }
    hl->feed(script);

    eep before;
    std::memcpy(&before, &EEPROM, sizeof before);
    const bool second = data[0] & 1;
    field_watch watch(second ? std::vector<watched_field>{{8, 55, 6}}
                             : std::vector<watched_field>{{11, 38, 16}, {11, 57, 3}},
                      second
                          ? std::vector<std::uint16_t>{keys::f1, keys::enter, keys::esc, keys::tab,
                                                       keys::shift_tab, 0x2E00, 0x1400, 0x2000,
                                                       0x1900, 0x3000, 0x1200, 0x1E00, 0x3200}
                          : std::vector<std::uint16_t>{keys::f1, keys::enter, keys::esc, keys::tab,
                                                       keys::shift_tab, 0x2600, 0x2500, 0x3100,
                                                       0x3000, 0x2F00, 0x1E00, 0x1200, 0x1300});
    const int first_key = hl->keys_read;
    hl->on_read = [&] { watch.read(script[static_cast<std::size_t>(hl->keys_read - first_key)]); };
    const int result = second ? general2_data_panel() : general_data_panel();
    hl->on_read = nullptr;
    watch.finish();

    const auto *old_bytes = reinterpret_cast<const u8 *>(&before);
    const auto *new_bytes = reinterpret_cast<const u8 *>(&EEPROM);
    for (std::size_t at = 0; at < sizeof(eep); ++at) {
        if (old_bytes[at] == new_bytes[at]) {
            continue;
        }
        bool own = false;
        if (result == 1 && !second) {
            own = at == offsetof(eep, TEL_SND) || at == offsetof(eep, KEY_LOCK) ||
                  at == offsetof(eep, BELL) || at == offsetof(eep, VOL) ||
                  at == offsetof(eep, ANI_TIMING) || in(at, offsetof(eep, ANI_16), 10) ||
                  at == offsetof(eep, BEEP) || at == offsetof(eep, TX_POWER);
        } else if (result == 1) {
            own = at == offsetof(eep, CLONE) || in(at, offsetof(eep, TOT), 5) ||
                  in(at, offsetof(eep, PASSWORD_FLG), 7);
        }
        if (!own) {
            std::abort();
        }
    }
    if (!choices_ok(before, EEPROM) ||
        (only_moves && (result != 1 || std::memcmp(&before, &EEPROM, sizeof before) != 0))) {
        std::abort();
    }
    // The screen shows a stored 0xB0 as the field's filler: such a password is not watched.
    const bool watched = !second || std::memchr(before.PASSWORD, 0xB0, 6) == nullptr;
    if (result == 1 && watched && (watch.lost(0) || (!second && watch.lost(1)))) {
        std::abort();
    }
    if (result == 1 && !second &&
        ((!watch.changed(0) && std::memcmp(EEPROM.ANI_16, before.ANI_16, 8) != 0) ||
         (!watch.changed(1) && std::memcmp(EEPROM.ANI_3, before.ANI_3, 2) != 0))) {
        std::abort();
    }
    if (result == 1 && second) {
        const u8 *p = EEPROM.PASSWORD;
        const bool as_it_was = std::memcmp(p, before.PASSWORD, 6) == 0;
        // No key changed it: its bytes stay, small letters and line feeds included.
        if (watched && !watch.changed(0) && !as_it_was) {
            std::abort();
        }
        // Otherwise six spaces, or 3 to 6 characters followed by zero bytes.
        const std::size_t n = strnlen(reinterpret_cast<const char *>(p), 6);
        const bool blank = std::memcmp(p, "      ", 6) == 0;
        for (std::size_t i = n; i < 6 && !blank && !as_it_was; ++i) {
            if (p[i] != 0 || n < 3) {
                std::abort();
            }
        }
        // Changed: printable, no small letters, however the field was left.
        for (std::size_t i = 0; i < n && !as_it_was; ++i) {
            if (p[i] < 0x20 || p[i] >= 0x80 || (p[i] >= 'a' && p[i] <= 'z')) {
                std::abort();
            }
        }
    }
    return 0;
}
