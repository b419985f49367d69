#include "editors/general.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "help/help.h"
#include "image/codec.h"
#include "image/eep.h"
#include "kit/button.h"
#include "kit/focus.h"
#include "kit/list.h"
#include "kit/misc.h"
#include "kit/radio.h"
#include "kit/stdpanel/error.h"
#include "kit/string.h"

namespace {

using keys::alt_a, keys::alt_b, keys::alt_c, keys::alt_d, keys::alt_e, keys::alt_k, keys::alt_l,
    keys::alt_m, keys::alt_n, keys::alt_p, keys::alt_r, keys::alt_t, keys::alt_v;

constexpr const char *key_line = " |Tab| Next Field  |Shift-Tab| Previous Field";
// Every list of the two panels shows 4 rows.
constexpr int list_rows = 4;

const radio_handle tel_send_radio[] = {{1, 1, "|1|*"}, {2, 1, "|2|*"}};
const radio_handle key_lock_radio[] = {{1, 1, "Keylock o|f|f"}, {2, 1, "Keylock |o|n"}};
const char *const bell_level_list[] = {"00", "01", "02", "03", "04", "05", "06", "07"};
const char *const vol_level_list[] = {"00", "01", "02", "03", "04", "05", "06", "07"};
const radio_handle ani_send_radio[] = {
    {1, 1, "Not Used"}, {2, 1, "PTT push"}, {3, 1, "PTT release"}, {4, 1, "PTT push&release"}};
const radio_handle beep_radio[] = {{1, 1, "beep o|f|f"}, {2, 1, "beep |o|n"}};
const radio_handle power_radio[] = {{1, 1, "|L|ow"}, {2, 1, "|H|igh"}};

const radio_handle clone_radio[] = {{1, 1, "Allowed"}, {2, 1, "Not allowed"}};
const char *const tot_list[] = {"000", "030", "060", "090", "120", "150", "180", "210",
                                "240", "270", "300", "330", "360", "390", "420", "450"};
const radio_handle dtmf_burst_radio[] = {{1, 1, "60 ms"}, {2, 1, "120 ms"}};
const radio_handle bclo_radio[] = {{1, 1, "Off"}, {2, 1, "On"}};
const char *const middle_code_list[] = {"0", "1", "2", "3", "4", "5",
                                        "6", "7", "8", "9", "*", "#"};
const radio_handle sel_time_radio[] = {{1, 1, "400 ms"}, {2, 1, "1000 ms"}};
const radio_handle password_radio[] = {{1, 1, "Off"}, {2, 1, "On"}};

// The first choice for a stored 0, the second for any other value.
int off_on_choice(u8 value)
{
    return value == 0 ? 1 : 2;
}

u8 off_on_value(int select)
{
    return select == 1 ? 0 : 1;
}

bool is_choice(int select, int count)
{
    return select >= 1 && select <= count;
}

// The choice of a stored code 0 to count - 1; 0 (no choice) for a code the panel does not offer.
int code_choice(u8 value, int count)
{
    return value < count ? value + 1 : 0;
}

// Writes a choice back as its code. A field left with no choice keeps its stored value: the kit
// hands back the selection it was given until the user picks one.
void store_code(u8 &field, int select, int count)
{
    if (is_choice(select, count)) {
        field = static_cast<u8>(select - 1);
    }
}

// A choice as the panel opened on it and as it is now. A field the user left on the choice it
// opened on keeps its stored byte on OK, whatever value that byte holds (0x83 for the landline
// call, 5 for the key lock): the normalised value is written only for a choice the user changed.
struct choice {
    int select;
    int opened;
    explicit choice(int s) : select(s), opened(s) {}
    bool changed() const { return select != opened; }
};

void store_off_on(u8 &field, const choice &c)
{
    if (c.changed()) {
        field = off_on_value(c.select);
    }
}

void store_code(u8 &field, const choice &c, int count)
{
    if (c.changed()) {
        store_code(field, c.select, count);
    }
}

// The first row a list opens on: two rows above the choice where there are; with no choice the
// list shows its last rows (the stored values it does not offer lie beyond its last entry).
int first_row(int select, int count)
{
    return is_choice(select, count) ? std::max(1, select - 2) : count - list_rows + 1;
}

// The middle code list offers the digits 0 to 9 (codes 0 to 9), "*" (code 14) and "#" (code 15);
// the DTMF digits A to D (codes 10 to 13) and larger codes have no entry.
int middle_code_choice(u8 code)
{
    if (code <= 9) {
        return code + 1;
    }
    if (code == 14 || code == 15) {
        return code - 3;
    }
    return 0;
}

u8 middle_code_value(int select)
{
    return static_cast<u8>(select - 1 > 9 ? select - 1 + 4 : select - 1);
}

// A button returns Space when pressed: OK counts as Enter, Cancel as Esc.
unsigned short run_button(button_handle *button, unsigned short pressed)
{
    unsigned short key = dialog_button(button);
    return key == keys::space ? pressed : key;
}

// The focus order of a panel of `fields` fields, then OK and Cancel, with its hot keys. Its
// fields keep the cursor keys, so only the buttons return them, and they move round every item
// as Tab and Shift-Tab do.
focus_order panel_order(int fields, std::vector<focus_jump> hot_keys)
{
    return {fields + 2, 1, fields + 2, std::move(hot_keys)};
}

// Runs a panel's items until Enter or Esc: the fields of `order` through `run_field`, which gives
// back the key the field was left with (0: run the same field again, the key not acted on), then
// the OK and Cancel buttons. Enter ends the panel only when `accept` takes it; when it does not
// (it has shown why and set the item to go back to) the panel goes on. F1 shows the help of
// `topic`; the keys of the order move the focus, and the others do nothing.
template <typename Accept, typename RunField>
unsigned short run_panel(const focus_order &order, button_handle *ok, button_handle *cancel,
                         const char *topic, Accept accept, RunField run_field)
{
    const int fields = order.items - 2;
    int item = 1;
    for (;;) {
        unsigned short key = item <= fields       ? run_field(item)
                             : item == fields + 1 ? run_button(ok, keys::enter)
                                                  : run_button(cancel, keys::esc);
        if (key == 0) {
            continue;
        }
        if (key == keys::enter && !accept(item)) {
            continue;
        }
        if (key == keys::enter || key == keys::esc) {
            return key;
        }
        if (key == keys::f1) {
            help_system(topic);
        } else {
            move_focus(order, item, key);
        }
    }
}

// Enter always ends the GENERAL DATA panel.
bool take_enter(int &)
{
    return true;
}

constexpr const char *ani_16_too_long = "Expecting 16 digits at most";
constexpr const char *ani_3_too_long = "Expecting 3 digits at most";
constexpr const char *password_too_long = "Expecting 6 characters at most";

// The radio keeps the digits before the first character that is not a storable digit. The
// field shows just those, as they will be stored, unless nothing but blanks follows them.
void show_as_stored(char *text)
{
    for (int i = 0; text[i] != '\0'; ++i) {
        if (dtb(text[i]) == 11) {
            if (text[i + std::strspn(text + i, " ")] != '\0') {
                text[i] = '\0';
            }
            return;
        }
    }
}

} // namespace

int validate_ani_memory(char *str, int len)
{
    for (int i = 0; i < len && str[i] != '\0'; ++i) {
        if (str[i] == '\n') {
            str[i] = '\0';
            break;
        }
        if (str[i] >= 'a' && str[i] <= 'f') {
            str[i] = static_cast<char>(str[i] - 'a' + 'A');
        }
    }
    return 1;
}

int validate_password(char *str)
{
    for (int i = 0; str[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(str[i]);
        if (c == '\n') {
            str[i] = '\0';
            return 1;
        }
        if (c >= 'a' && c <= 'z') {
            str[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c < 0x20 || c >= 0x80) {
            error_panel("Expecting Normal Character");
            return 0;
        }
    }
    return 1;
}

namespace {

// ---- GENERAL DATA ----

// The working copies of GENERAL DATA, made from the image as the panel opens; a selection of 0
// is a stored value that none of the choices shows.
struct general_copy {
    choice bell_level{code_choice(EEPROM.BELL, 8)};
    int bell_level_start = std::min(first_row(bell_level.select, 8), 5);
    choice vol_level{code_choice(EEPROM.VOL, 8)};
    int vol_level_start = std::min(first_row(vol_level.select, 8), 5);
    choice tel_send{EEPROM.TEL_SND == 0x81 ? 1 : 2};
    choice key_lock{off_on_choice(EEPROM.KEY_LOCK)};
    choice beep{off_on_choice(EEPROM.BEEP)};
    choice power{off_on_choice(EEPROM.TX_POWER)};
    char ani_16[17];
    char ani_3[4];
    choice ani_send{code_choice(EEPROM.ANI_TIMING, 4)};
    std::string ani_16_shown;
    std::string ani_3_shown;

    general_copy()
    {
        bcd16_to_dtmf(ani_16, EEPROM.ANI_16);
        ani_16[16] = '\0';
        bcd3_to_dtmf(ani_3, EEPROM.ANI_3);
        ani_3[3] = '\0';
        ani_16_shown = ani_16;
        ani_3_shown = ani_3;
    }

    // OK: every field back into the image, in the panel's order.
    void store() const
    {
        store_code(EEPROM.BELL, bell_level, 8);
        store_code(EEPROM.VOL, vol_level, 8);
        if (tel_send.changed()) {
            EEPROM.TEL_SND = tel_send.select == 1 ? 0x81 : 0x82;
        }
        store_off_on(EEPROM.KEY_LOCK, key_lock);
        store_off_on(EEPROM.BEEP, beep);
        store_off_on(EEPROM.TX_POWER, power);
        store_code(EEPROM.ANI_TIMING, ani_send, 4);
        // A code left as it was shown keeps its stored bytes.
        if (ani_16_shown != ani_16) {
            dtmf16_to_bcd(EEPROM.ANI_16, ani_16);
        }
        if (ani_3_shown != ani_3) {
            dtmf3_to_bcd(EEPROM.ANI_3, ani_3);
        }
    }
};

// The items of GENERAL DATA on its dialog.
struct general_items {
    radioset_handle *tel_send;
    radioset_handle *key_lock;
    list_handle *bell;
    list_handle *vol;
    radioset_handle *ani_send;
    string_handle *ani_16;
    string_handle *ani_3;
    radioset_handle *beep;
    radioset_handle *power;
    button_handle *ok;
    button_handle *cancel;
};

// The labels and items of GENERAL DATA, on the working copies.
general_items create_general_items(dialog_handle *dialog, general_copy &c)
{
    general_items items{};
    put_dialog(dialog, 1, 2, "|L|andline Call:");
    items.tel_send = create_radioset(dialog, 2, 2, 2, 10, tel_send_radio, 2, &c.tel_send.select);
    put_dialog(dialog, 6, 2, "|K|ey lock:");
    items.key_lock = create_radioset(dialog, 7, 2, 2, 16, key_lock_radio, 2, &c.key_lock.select);
    put_dialog(dialog, 1, 20, "|B|ell level:");
    items.bell = create_list(dialog, 2, 20, list_rows, 5, bell_level_list, 8, &c.bell_level_start,
                             &c.bell_level.select, nullptr);
    put_dialog(dialog, 7, 20, "|V|olume level:");
    items.vol = create_list(dialog, 8, 20, list_rows, 5, vol_level_list, 8, &c.vol_level_start,
                            &c.vol_level.select, nullptr);
    put_dialog(dialog, 1, 35, "|A|NI sent upon:");
    items.ani_send = create_radioset(dialog, 2, 35, 4, 20, ani_send_radio, 4, &c.ani_send.select);
    put_dialog(dialog, 7, 35, "A|N|I data (*=E,#=F)");
    put_dialog(dialog, 8, 36, "16 digits max:");
    items.ani_16 = create_string(dialog, 9, 36, 16, c.ani_16, 16, nullptr, nullptr);
    put_dialog(dialog, 8, 55, "DSQ (3 digits):");
    items.ani_3 = create_string(dialog, 9, 55, 3, c.ani_3, 3, nullptr, nullptr);
    put_dialog(dialog, 11, 35, "B|e|ep:");
    items.beep = create_radioset(dialog, 12, 36, 2, 13, beep_radio, 2, &c.beep.select);
    put_dialog(dialog, 15, 35, "T|r|ansmit power:");
    items.power = create_radioset(dialog, 16, 36, 2, 10, power_radio, 2, &c.power.select);
    items.ok = create_button(dialog, 15, 10, "OK|<ENTER>|");
    items.cancel = create_button(dialog, 18, 10, "Cancel|<ESC>|");
    return items;
}

void remove_general_items(const general_items &items)
{
    remove_button(items.cancel);
    remove_button(items.ok);
    remove_radioset(items.power);
    remove_radioset(items.beep);
    remove_radioset(items.ani_send);
    remove_radioset(items.key_lock);
    remove_radioset(items.tel_send);
    remove_string(items.ani_3);
    remove_string(items.ani_16);
    remove_list(items.vol);
    remove_list(items.bell);
}

// A digit field of `digits` places: left with any key but F1 and Esc, its text is normalised
// and shown as it will be stored; more digits than it holds are refused (0: back into it).
unsigned short run_digit_field(string_handle *field, int digits)
{
    unsigned short left_with = dialog_string(field);
    if (left_with != keys::f1 && left_with != keys::esc) {
        if (field->overlong) {
            // More digits were typed than the field holds: refused, back into it.
            if (digits == 16) {
                error_panel(ani_16_too_long);
            } else {
                error_panel(ani_3_too_long);
            }
            return 0;
        }
        validate_ani_memory(field->field, digits);
        show_as_stored(field->field);
        put_string(field);
    }
    return left_with;
}

unsigned short run_general_field(const general_items &items, int item)
{
    switch (item) {
    case 1:
        return dialog_radioset(items.tel_send);
    case 2:
        return dialog_radioset(items.key_lock);
    case 3:
        return dialog_list(items.bell);
    case 4:
        return dialog_list(items.vol);
    case 5:
        return dialog_radioset(items.ani_send);
    case 6:
        return run_digit_field(items.ani_16, 16);
    case 7:
        return run_digit_field(items.ani_3, 3);
    case 8:
        return dialog_radioset(items.beep);
    default:
        return dialog_radioset(items.power);
    }
}

// ---- GENERAL DATA 2 ----

// The working copies of GENERAL DATA 2, made from the image as the panel opens; a selection of
// 0 is a stored value that none of the choices shows.
struct general2_copy {
    choice clone{off_on_choice(EEPROM.CLONE)};
    choice dtmf_burst{off_on_choice(EEPROM.DTMF_BURST)};
    choice sel_time{off_on_choice(EEPROM.CALL_WAIT)};
    choice password_feature{off_on_choice(EEPROM.PASSWORD_FLG)};
    choice bclo{off_on_choice(EEPROM.BCLO)};
    choice tot{code_choice(EEPROM.TOT, 16)};
    int tot_start = first_row(tot.select, 16);
    choice middle_code{middle_code_choice(EEPROM.CALL_MID)};
    int middle_code_start = first_row(middle_code.select, 12);
    char password[7];
    std::string password_shown;

    general2_copy()
    {
        std::memcpy(password, EEPROM.PASSWORD, 6);
        password[6] = '\0';
        password_shown = password;
    }

    // OK: every field back into the image, in the panel's order.
    void store() const
    {
        store_off_on(EEPROM.CLONE, clone);
        store_code(EEPROM.TOT, tot, 16);
        store_off_on(EEPROM.DTMF_BURST, dtmf_burst);
        store_off_on(EEPROM.BCLO, bclo);
        if (middle_code.changed() && is_choice(middle_code.select, 12)) {
            EEPROM.CALL_MID = middle_code_value(middle_code.select);
        }
        store_off_on(EEPROM.CALL_WAIT, sel_time);
        store_off_on(EEPROM.PASSWORD_FLG, password_feature);
        // A password that passed its check as it was shown keeps its stored bytes. A text
        // of fewer than 3 characters is the blank password, six spaces. A shorter password
        // than 6 ends with zero bytes: what the edit buffer held after its end (an older
        // password, earlier keystrokes) is not stored.
        const std::size_t length = std::strlen(password);
        if (password_shown != password && length < 3) {
            std::memset(EEPROM.PASSWORD, ' ', 6);
        } else if (password_shown != password) {
            std::memset(EEPROM.PASSWORD, 0, 6);
            std::memcpy(EEPROM.PASSWORD, password, length);
        }
    }
};

// The items of GENERAL DATA 2 on its dialog.
struct general2_items {
    radioset_handle *clone;
    list_handle *tot;
    radioset_handle *dtmf_burst;
    radioset_handle *bclo;
    list_handle *middle_code;
    radioset_handle *sel_time;
    radioset_handle *password_feature;
    string_handle *password;
    button_handle *ok;
    button_handle *cancel;
};

// The labels and items of GENERAL DATA 2, on the working copies.
general2_items create_general2_items(dialog_handle *dialog, general2_copy &c)
{
    general2_items items{};
    put_dialog(dialog, 1, 2, "|C|loning:");
    items.clone = create_radioset(dialog, 2, 2, 2, 20, clone_radio, 2, &c.clone.select);
    put_dialog(dialog, 5, 2, "|T|OT:");
    items.tot =
        create_list(dialog, 6, 2, list_rows, 5, tot_list, 16, &c.tot_start, &c.tot.select, nullptr);
    put_dialog(dialog, 11, 2, "|D|TMF burst-time:");
    items.dtmf_burst =
        create_radioset(dialog, 12, 2, 2, 10, dtmf_burst_radio, 2, &c.dtmf_burst.select);
    put_dialog(dialog, 15, 2, "|B|usy Channel Lock Out:");
    items.bclo = create_radioset(dialog, 16, 2, 2, 10, bclo_radio, 2, &c.bclo.select);
    put_dialog(dialog, 1, 25, "|M|iddle code:");
    items.middle_code = create_list(dialog, 2, 25, list_rows, 3, middle_code_list, 12,
                                    &c.middle_code_start, &c.middle_code.select, nullptr);
    put_dialog(dialog, 7, 25, "D|e|lay for 1st digit DTMF:");
    items.sel_time = create_radioset(dialog, 8, 25, 2, 10, sel_time_radio, 2, &c.sel_time.select);
    put_dialog(dialog, 1, 53, "|P|assword feature:");
    items.password_feature =
        create_radioset(dialog, 2, 53, 2, 10, password_radio, 2, &c.password_feature.select);
    put_dialog(dialog, 5, 53, "P|a|ssword:");
    items.password = create_string(dialog, 6, 53, 6, c.password, 6, nullptr, nullptr);
    items.ok = create_button(dialog, 15, 32, "OK|<ENTER>|");
    items.cancel = create_button(dialog, 15, 45, "Cancel|<ESC>|");
    return items;
}

void remove_general2_items(const general2_items &items)
{
    remove_button(items.cancel);
    remove_button(items.ok);
    remove_radioset(items.password_feature);
    remove_radioset(items.sel_time);
    remove_radioset(items.bclo);
    remove_radioset(items.dtmf_burst);
    remove_radioset(items.clone);
    remove_list(items.middle_code);
    remove_list(items.tot);
    remove_string(items.password);
}

// A password still as it was stored (nothing typed in it) is neither normalised nor refused:
// it keeps its stored bytes, small letters and all.
bool password_untouched(const general2_items &items, const general2_copy &c)
{
    return !items.password->overlong && c.password_shown == c.password;
}

// A password the user changed reaches the radio checked and in capitals however its field was
// left: OK with a password the check refuses keeps the panel open on the field. A character
// typed past its six places would have replaced the sixth: refused as well.
bool password_checked(const general2_items &items, general2_copy &c, int &item)
{
    if (password_untouched(items, c)) {
        return true;
    }
    if (items.password->overlong) {
        error_panel(password_too_long);
        item = 8;
        return false;
    }
    if (!validate_password(c.password)) {
        item = 8;
        return false;
    }
    put_string(items.password);
    return true;
}

// The password field: left with any key but F1, Esc and Alt-M, a changed text is checked and
// shown normalised; a refused one (the message has been shown) runs the field again (0).
unsigned short run_password(const general2_items &items, general2_copy &c)
{
    unsigned short left_with = dialog_string(items.password);
    if (left_with != keys::f1 && left_with != keys::esc && left_with != alt_m &&
        !password_untouched(items, c)) {
        if (items.password->overlong) {
            error_panel(password_too_long);
            return 0;
        }
        if (!validate_password(c.password)) {
            // The message has been shown: back into the field, the key not acted on.
            return 0;
        }
        put_string(items.password);
    }
    return left_with;
}

unsigned short run_general2_field(const general2_items &items, general2_copy &c, int item)
{
    switch (item) {
    case 1:
        return dialog_radioset(items.clone);
    case 2:
        return dialog_list(items.tot);
    case 3:
        return dialog_radioset(items.dtmf_burst);
    case 4:
        return dialog_radioset(items.bclo);
    case 5:
        return dialog_list(items.middle_code);
    case 6:
        return dialog_radioset(items.sel_time);
    case 7:
        return dialog_radioset(items.password_feature);
    default:
        return run_password(items, c);
    }
}

} // namespace

int general_data_panel()
{
    static const unsigned short key_list[] = {
        keys::f1, keys::enter, keys::esc, keys::tab, keys::shift_tab, alt_l, alt_k,
        alt_n,    alt_b,       alt_v,     alt_a,     alt_e,           alt_r};
    static const focus_order order = panel_order(9, {{alt_l, 1},
                                                     {alt_k, 2},
                                                     {alt_b, 3},
                                                     {alt_v, 4},
                                                     {alt_a, 5},
                                                     {alt_n, 6},
                                                     {alt_e, 8},
                                                     {alt_r, 9}});

    general_copy copy;
    dialog_handle *dialog = create_dialog(2, 2, 21, 77, "GENERAL DATA", key_list, 13);
    const general_items items = create_general_items(dialog, copy);
    unsigned short key = 0;
    {
        status_row keys_line(key_line);
        key = run_panel(order, items.ok, items.cancel, "GENERAL_DATA", take_enter,
                        [&](int item) { return run_general_field(items, item); });
        if (key == keys::enter) {
            copy.store();
        }
    }
    remove_general_items(items);
    remove_dialog(dialog);
    return key == keys::enter ? 1 : 0;
}

int general2_data_panel()
{
    static const unsigned short key_list[] = {
        keys::f1, keys::enter, keys::esc, keys::tab, keys::shift_tab, alt_c, alt_t,
        alt_d,    alt_p,       alt_b,     alt_e,     alt_a,           alt_m};
    static const focus_order order = panel_order(8, {{alt_c, 1},
                                                     {alt_t, 2},
                                                     {alt_d, 3},
                                                     {alt_b, 4},
                                                     {alt_m, 5},
                                                     {alt_e, 6},
                                                     {alt_p, 7},
                                                     {alt_a, 8}});

    general2_copy copy;
    dialog_handle *dialog = create_dialog(2, 2, 20, 75, "GENERAL DATA 2 ", key_list, 13);
    const general2_items items = create_general2_items(dialog, copy);
    unsigned short key = 0;
    {
        status_row keys_line(key_line);
        key = run_panel(
            order, items.ok, items.cancel, "GENERAL_DATA_2",
            [&](int &item) { return password_checked(items, copy, item); },
            [&](int item) { return run_general2_field(items, copy, item); });
        if (key == keys::enter) {
            copy.store();
        }
    }
    remove_general2_items(items);
    remove_dialog(dialog);
    return key == keys::enter ? 1 : 0;
}
