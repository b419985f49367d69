#include "editors/channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/list_edit.h"
#include "editors/validate.h"
#include "help/help.h"
#include "image/codec.h"
#include "image/undo.h"
#include "kit/button.h"
#include "kit/list.h"
#include "kit/misc.h"
#include "kit/radio.h"
#include "kit/stdpanel/error.h"
#include "kit/string.h"

int bank_sel_select = 1;
int bank_sel_start = 1;

char channel_list[20][channel_line_size];
char *channel_list_ptr[20];
int channel_start[5] = {1, 1, 1, 1, 1};
int channel_select[5] = {1, 1, 1, 1, 1};

void display_status_line()
{
    put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    put_text(24, 0, " |Del| Blank Channel  |\x11\xC4\xD9| Edit  |F10| Complete",
             color_data.menu_text_color, color_data.menu_bold_color);
}

namespace
{

using keys::alt_d, keys::alt_t, keys::alt_x;

constexpr const char *ok_label = "OK|<ENTER>|";
constexpr const char *cancel_label = "Cancel|<ESC>|";
constexpr const char *panel_key_line =
    " |Tab| Next Field  |Shift-Tab| Previous Field  |F10| Complete";
constexpr const char *editor_key_line = " |Tab| Next Field  |Shift-Tab| Previous Field";
constexpr const char *editor_key_line_45 =
    " |F1| Help  |Tab| Next Field  |Shift-Tab| Previous Field";

const char *const bank_sel_list[] = {"Bank1", "Bank2", "Bank3", "Bank4", "Bank5"};
const radio_handle bank_123_radio[] = {{1, 1, "Not used"}, {2, 1, "Used SMP"}, {3, 1, "Used DUP"}};
const radio_handle bank_45_radio[] = {{1, 1, "Not used"}, {2, 1, "Used"}};
const radio_handle sel_call_radio[] = {{1, 1, "Not available"}, {2, 1, "Available"}};
const char *const step_list[] = {" 5.0", "10.0", "12.5", "15.0", "20.0", "25.0", "30.0", "50.0"};

const radio_handle rdec_radio[] = {{1, 1, "None"}, {2, 1, "Dec "}};
const radio_handle tenc_radio[] = {{1, 1, "None"}, {2, 1, "Enc "}};
const radio_handle rscr_radio[] = {{1, 1, "None"}, {2, 1, "Scrbl"}};
const radio_handle tscr_radio[] = {{1, 1, "None"}, {2, 1, "Scrbl"}};
const char *const rref_list[] = {"5.00", "6.25"};
const char *const tref_list[] = {"5.00", "6.25"};
const char *const shift_list[] = {" - ", " + "};

bool is_next_key(unsigned short key)
{
    return key == keys::tab || key == keys::down || key == keys::grey_down ||
           key == keys::right || key == keys::grey_right;
}

bool is_previous_key(unsigned short key)
{
    return key == keys::shift_tab || key == keys::up || key == keys::grey_up ||
           key == keys::left || key == keys::grey_left;
}

// Row 24 as it was before a panel wrote its key line there; put back when the holder goes.
class saved_row
{
  public:
    saved_row() : saved(get_screen(24, 0, 1, 80)) {}
    ~saved_row()
    {
        put_screen(saved, 24, 0, 1, 80);
        free_screen(saved);
    }
    saved_row(const saved_row &) = delete;
    saved_row &operator=(const saved_row &) = delete;

  private:
    screen_element *saved;
};

// One field of a panel. A string field with a check runs until its text passes the check.
struct panel_item {
    string_handle *text = nullptr;
    int (*check)(const char *typed, char *formatted) = nullptr;
    // Shows why a text that did not fit the field is refused.
    void (*refuse)() = nullptr;
    radioset_handle *radio = nullptr;
    list_handle *list = nullptr;
    button_handle *button = nullptr;
};

void remove_item(panel_item &item)
{
    if (item.text) {
        remove_string(item.text);
    }
    if (item.radio) {
        remove_radioset(item.radio);
    }
    if (item.list) {
        remove_list(item.list);
    }
    if (item.button) {
        remove_button(item.button);
    }
    item = {};
}

// A string field left with F1 or Esc keeps its text as typed; any other key puts the text
// through the check, and a refused text (the check has shown why) runs the field again. A text
// that lost characters typed past the end of the field is refused as well: what is left of it
// is not what was typed, and may well read as another value.
unsigned short run_string(const panel_item &item)
{
    for (;;) {
        unsigned short key = dialog_string(item.text);
        if (key == keys::f1 || key == keys::esc) {
            return key;
        }
        if (item.refuse && item.text->overlong) {
            item.refuse();
            continue;
        }
        if (item.check) {
            char formatted[16];
            if (!item.check(item.text->field, formatted)) {
                continue;
            }
            std::snprintf(item.text->field, static_cast<std::size_t>(item.text->field_size) + 1,
                          "%s", formatted);
        }
        put_string(item.text);
        return key;
    }
}

unsigned short run_item(const panel_item &item)
{
    if (item.text) {
        return run_string(item);
    }
    if (item.radio) {
        return dialog_radioset(item.radio);
    }
    if (item.list) {
        return dialog_list(item.list);
    }
    return dialog_button(item.button);
}

// A key that moves the focus straight to an item.
struct jump {
    unsigned short key;
    int item;
};

// The focus of a panel whose last two items are its OK and Cancel buttons.
struct panel_focus {
    panel_item *items;
    int count;
    const jump *jumps;
    int jump_count;
    const char *topic;
    int item = 1;
};

// Runs the focused item once and answers the keys every panel treats alike: Space from OK is
// Enter and Space from Cancel is Esc; Tab and the arrows move the focus with wrap-around; a jump
// key moves it to its item; F1 shows the panel's help and keeps the item. Returns the key, for
// the panel to act on its own keys.
unsigned short run_focus(panel_focus &f)
{
    unsigned short key = run_item(f.items[f.item - 1]);
    if (key == keys::space && f.item == f.count - 1) {
        key = keys::enter;
    } else if (key == keys::space && f.item == f.count) {
        key = keys::esc;
    }
    if (is_next_key(key)) {
        f.item = f.item % f.count + 1;
    } else if (is_previous_key(key)) {
        f.item = f.item == 1 ? f.count : f.item - 1;
    } else if (key == keys::f1) {
        help_system(f.topic);
    } else {
        for (int i = 0; i < f.jump_count; ++i) {
            if (f.jumps[i].key == key) {
                f.item = f.jumps[i].item;
            }
        }
    }
    return key;
}

void remove_items(panel_item *items, int count)
{
    for (int i = count; i >= 1; --i) {
        remove_item(items[i - 1]);
    }
}

// The tone list of one side of a channel editor: the 39 tones and, for a stored index that
// names no tone, a 40th entry with its mark, chosen at the start. A save stores only 0 to 38, so
// while the mark is chosen the editor does not take OK: the user picks a tone or cancels.
struct tone_choice {
    const char *entries[tone_count + 1];
    char mark[6];
    int count;
    int select;
    int start;
    u8 stored;

    void load(u8 tone_byte)
    {
        std::copy(tone_list, tone_list + tone_count, entries);
        stored = static_cast<u8>(tone_byte & 0x3F);
        count = tone_count;
        if (stored < tone_count) {
            select = stored + 1;
        } else {
            tone_column(mark, stored);
            entries[tone_count] = mark;
            count = tone_count + 1;
            select = count;
        }
        // The list shows 4 rows: the chosen tone is the first, unless it is among the last 3.
        start = std::min(select, count - 3);
    }

    bool unpicked() const { return select > tone_count; }
    u8 index() const { return static_cast<u8>(std::clamp(select, 1, tone_count) - 1); }
};

// Decode (or encode), tone, scrambler and reference of one side of a channel editor.
struct side_copy {
    int dec_select;
    tone_choice tone;
    int scr_select;
    int ref_select;
    int ref_start;

    void load(u8 tone_byte, u8 reference)
    {
        dec_select = (tone_byte & 0x80) ? 2 : 1;
        tone.load(tone_byte);
        scr_select = (tone_byte & 0x40) ? 2 : 1;
        ref_select = (reference & 0x01) ? 2 : 1;
        ref_start = 1;
    }

    u8 tone_byte() const
    {
        return static_cast<u8>(tone.index() | (dec_select == 2 ? 0x80 : 0) |
                               (scr_select == 2 ? 0x40 : 0));
    }

    u8 reference(u8 old) const
    {
        return static_cast<u8>((old & 0xFE) | (ref_select == 2 ? 0x01 : 0));
    }
};

constexpr const char *tone_not_chosen = "The stored tone is not in the list: choose a tone";

// Enter with a side's tone list still on the mark of a stored index that names no tone: shows
// why OK is refused and moves the focus to that list. True when Enter may complete the editor.
bool tones_chosen(panel_focus &focus, const side_copy &receive, int receive_item,
                  const side_copy &transmit, int transmit_item)
{
    int item = receive.tone.unpicked() ? receive_item : transmit.tone.unpicked() ? transmit_item : 0;
    if (item == 0) {
        return true;
    }
    error_panel(tone_not_chosen);
    focus.item = item;
    return false;
}

// The four fields of one side, created with their labels at the label row and column of the
// decode field; the widgets sit one row below their labels.
void create_side(dialog_handle *dialog, int row, int column, side_copy &side,
                 const radio_handle *dec_radio, const char *dec_label, const radio_handle *scr,
                 const char *const *ref_list, panel_item *items)
{
    put_dialog(dialog, row, column, dec_label);
    put_dialog(dialog, row, column + 9, "Tone:");
    put_dialog(dialog, row, column + 17, "Scramble:");
    put_dialog(dialog, row, column + 27, "Reference:");
    items[0].radio = create_radioset(dialog, row + 1, column, 2, 8, dec_radio, 2, &side.dec_select);
    items[1].list = create_list(dialog, row + 1, column + 9, 4, 7, side.tone.entries,
                                side.tone.count, &side.tone.start, &side.tone.select, nullptr);
    items[1].list->skip_blanks = 1; // " 88.5" is typed as 88
    items[2].radio = create_radioset(dialog, row + 1, column + 17, 2, 9, scr, 2, &side.scr_select);
    items[3].list = create_list(dialog, row + 1, column + 27, 2, 6, ref_list, 2, &side.ref_start,
                                &side.ref_select, nullptr);
}

// The dialog of a channel editor, with the headings of its two sides.
dialog_handle *create_channel_editor(int chno)
{
    static const unsigned short key_list[] = {keys::f1,  keys::enter,     keys::esc,
                                              keys::tab, keys::shift_tab, alt_t,
                                              keys::alt_r};
    char title[40];
    std::snprintf(title, sizeof title, "Channel Number %3d ", chno);
    dialog_handle *dialog = create_dialog(8, 2, 13, 78, title, key_list, 7);
    put_dialog(dialog, 1, 1, "|R|eceive");
    put_dialog(dialog, 1, 39, "|T|ransmit");
    return dialog;
}

// Runs the 12 items of a channel editor, `key_line` on row 24, until Esc or until Enter with
// both tone lists (items `receive_tone` and `transmit_tone`) on a tone; then removes the items
// and the dialog. Returns Enter or Esc.
unsigned short run_channel_editor(dialog_handle *dialog, panel_item *items, const jump *jumps,
                                  const char *key_line, const side_copy &receive,
                                  int receive_tone, const side_copy &transmit, int transmit_tone)
{
    unsigned short key = 0;
    {
        status_row shown(key_line);
        panel_focus focus{items, 12, jumps, 2, "CHANNEL_NUMBER"};
        do {
            key = run_focus(focus);
            if (key == keys::enter &&
                !tones_chosen(focus, receive, receive_tone, transmit, transmit_tone)) {
                key = 0;
            }
        } while (key != keys::enter && key != keys::esc);
    }
    remove_items(items, 12);
    remove_dialog(dialog);
    return key;
}

void finish_line(char *line)
{
    line[channel_line_size - 1] = '\0';
}

// What the channel lists of banks 1-3 and of banks 4-5 show differently: how many channels, the
// height of the dialog and of the list box, and the two heading lines above the list.
struct channel_list_layout {
    int channels;
    int dialog_rows;
    int list_rows;
    const char *heading_1;
    const char *heading_2;
};

// The channel list of the current bank: the list is made again from the records each time the
// dialog opens; Enter opens the channel's editor, Del blanks the channel and marks it free, F1
// shows the help, and Esc, Alt-X or F10 close the list. Row 24 is given back at the end.
template <typename Record>
void run_channel_list(Record *records, const channel_list_layout &layout,
                      void (*make)(const Record *), void (*edit)(Record *, int),
                      void (*blank)(Record *))
{
    static const unsigned short key_list[] = {
        keys::f1,          keys::enter,       keys::del,         keys::f10,
        keys::esc,         alt_x,             list_edit_keys[0], list_edit_keys[1],
        list_edit_keys[2], list_edit_keys[3], list_edit_keys[4], list_edit_keys[5],
        list_edit_keys[6], list_edit_keys[7], list_edit_keys[8]};
    constexpr int key_count = sizeof key_list / sizeof key_list[0];
    static_assert(key_count == 6 + list_edit_key_count);
    const int b = bank_sel_select;
    saved_row row24;
    display_list_key_line();
    std::string note; // what the last key did, on row 24 until the next key
    for (bool done = false; !done;) {
        make(records);
        char title[40];
        std::snprintf(title, sizeof title, "Channel data     Bank no. %d ", b);
        dialog_handle *dialog =
            create_dialog(1, 1, layout.dialog_rows, 77, title, key_list, key_count);
        put_dialog(dialog, 1, 1, layout.heading_1);
        put_dialog(dialog, 2, 1, layout.heading_2);
        list_handle *list =
            create_list(dialog, 3, 1, layout.list_rows, 75, channel_list_ptr, layout.channels,
                        &channel_start[b - 1], &channel_select[b - 1], nullptr);
        if (!note.empty()) {
            show_row_note(note);
        }
        unsigned short key = dialog_list(list);
        if (!note.empty()) {
            display_list_key_line();
            note.clear();
        }
        const int chno = channel_select[b - 1] - 1;
        const image_state before = current_image_state();
        switch (key) {
        case keys::esc:
        case alt_x:
        case keys::f10:
            done = true;
            break;
        case keys::enter:
            edit(records, chno);
            record_image_step(channel_step_label("Edit", b, chno), before);
            break;
        case keys::f1:
            help_system("CHANNEL_DATA");
            break;
        case keys::del:
            blank(&records[chno]);
            bank_flags(b)[chno] = 0;
            record_image_step(channel_step_label("Del", b, chno), before);
            break;
        default:
            channel_list_edit_key(key, b, chno, layout.list_rows, note);
            break;
        }
        remove_list(list);
        remove_dialog(dialog);
    }
}

} // namespace

u8 *bank_flags(int bank)
{
    switch (bank) {
    case 1:
        return EEPROM.BANK1_FLG;
    case 2:
        return EEPROM.BANK2_FLG;
    case 3:
        return EEPROM.BANK3_FLG;
    case 4:
        return EEPROM.BANK4_FLG;
    default:
        return EEPROM.BANK5_FLG;
    }
}

void tone_column(char *text, u8 tone_byte)
{
    const char *tone = tone_text(tone_byte);
    if (tone) {
        std::snprintf(text, 6, "%s", tone);
    } else {
        char mark[4];
        std::snprintf(mark, sizeof mark, "?%02u", static_cast<unsigned>(tone_byte & 0x3F));
        std::snprintf(text, 6, "%5s", mark);
    }
}

// ---- Bank selection and bank information ----

void bank_sel_panel()
{
    static const unsigned short key_list[] = {keys::f1,  keys::f10,       keys::enter, keys::esc,
                                              keys::tab, keys::shift_tab, alt_x};
    panel_item items[3];
    panel_focus focus{items, 3, nullptr, 0, "BANK_SELECT"};
    for (bool done = false; !done;) {
        dialog_handle *dialog = create_dialog(2, 2, 10, 40, "BANK Select", key_list, 7);
        put_dialog(dialog, 1, 2, "Select Bank No. for data entry");
        items[0].list = create_list(dialog, 2, 2, 5, 7, bank_sel_list, 5, &bank_sel_start,
                                    &bank_sel_select, nullptr);
        items[1].button = create_button(dialog, 3, 15, ok_label);
        items[2].button = create_button(dialog, 5, 15, cancel_label);
        {
            status_row key_line(panel_key_line);
            switch (run_focus(focus)) {
            case keys::enter:
                bank_inf_panel();
                break;
            case keys::esc:
            case alt_x:
            case keys::f10:
                done = true;
                break;
            default:
                break;
            }
        }
        remove_items(items, 3);
        remove_dialog(dialog);
    }
}

int bank_inf_panel()
{
    static const unsigned short key_list[] = {keys::f1,  keys::f10,       keys::enter, keys::esc,
                                              keys::tab, keys::shift_tab, keys::alt_n, alt_d,
                                              alt_t,     alt_x};
    static const jump jumps[] = {{keys::alt_n, 1}, {alt_d, 3}, {alt_t, 4}};
    const int b = bank_sel_select;
    const bool is_123 = b <= 3;
    u8 &info = (&EEPROM.BANK1_INF)[b - 1];
    u8 *name = EEPROM.BANK[b - 1].NAME;

    char bank_name_new[6];
    std::memcpy(bank_name_new, name, 5);
    bank_name_new[5] = '\0';
    const std::string name_shown = bank_name_new;
    int sel_call_select = (info & 0x80) ? 2 : 1;
    // Mode 1 is never written and shows as not used.
    int bank_123_select = (info & 0x03) <= 1 ? 1 : (info & 0x03);
    int bank_45_select = (info & 0x01) ? 2 : 1;
    int step_select = (EEPROM.STEP[b - 1] & 7) + 1;
    int step_start = step_select > 4 ? 5 : 1;

    char title[40];
    std::snprintf(title, sizeof title, "Bank information   Bank number: %3.3d", b);
    dialog_handle *dialog = create_dialog(2, 2, 12, 50, title, key_list, 10);
    panel_item items[6];
    put_dialog(dialog, 1, 2, "Bank |n|ame:");
    items[0].text = create_string(dialog, 1, 13, 5, bank_name_new, 5, nullptr, nullptr);
    items[0].refuse = refuse_bank_name;
    if (is_123) {
        items[1].radio =
            create_radioset(dialog, 3, 2, 3, 15, bank_123_radio, 3, &bank_123_select);
    } else {
        items[1].radio = create_radioset(dialog, 3, 2, 2, 15, bank_45_radio, 2, &bank_45_select);
    }
    put_dialog(dialog, 7, 2, "|D|SQ feature:");
    items[2].radio = create_radioset(dialog, 8, 2, 2, 15, sel_call_radio, 2, &sel_call_select);
    put_dialog(dialog, 1, 25, "S|t|ep frequency:");
    items[3].list =
        create_list(dialog, 2, 25, 4, 6, step_list, 8, &step_start, &step_select, nullptr);
    items[4].button = create_button(dialog, 4, 35, ok_label);
    items[5].button = create_button(dialog, 6, 35, cancel_label);

    unsigned short key = 0;
    {
        status_row key_line(panel_key_line);
        panel_focus focus{items, 6, jumps, 3, "BANK_INFOMATION"};
        for (bool done = false; !done;) {
            key = run_focus(focus);
            switch (key) {
            case keys::esc:
            case alt_x:
            case keys::f10:
                done = true;
                break;
            case keys::enter:
                // The list opens on the image as it is: the edits here are stored only by F10.
                if (is_123) {
                    channel_list_123();
                } else {
                    channel_list_45();
                }
                break;
            default:
                break;
            }
        }
    }

    if (key == keys::f10) {
        const image_state before = current_image_state();
        // A name left as it was shown keeps its stored bytes.
        const std::size_t length = std::strlen(bank_name_new);
        for (std::size_t i = 0; i < 5 && name_shown != bank_name_new; ++i) {
            name[i] = i < length ? static_cast<u8>(bank_name_new[i]) : static_cast<u8>(' ');
        }
        if (is_123) {
            static const u8 mode_bits[] = {0x00, 0x02, 0x03};
            info = static_cast<u8>((info & ~0x03) | mode_bits[bank_123_select - 1]);
        } else {
            info = static_cast<u8>((info & ~0x01) | (bank_45_select == 2 ? 0x01 : 0));
        }
        info = static_cast<u8>((info & ~0x80) | (sel_call_select == 2 ? 0x80 : 0));
        EEPROM.STEP[b - 1] = static_cast<u8>(step_select - 1);
        char label[40];
        std::snprintf(label, sizeof label, "Bank information of bank %d", b);
        record_image_step(label, before);
    }
    remove_items(items, 6);
    remove_dialog(dialog);
    return 0;
}

// ---- Banks 1-3 ----

void make_channel_list_123(const ch *records)
{
    for (int i = 0; i < 20; ++i) {
        const ch &c = records[i];
        char rx[9];
        char tx[9];
        char rtone[6];
        char ttone[6];
        fload(rx, c.RXF);
        fload(tx, c.TXF);
        tone_column(rtone, c.RCV_TS);
        tone_column(ttone, c.TRN_TS);
        std::snprintf(channel_list[i], channel_line_size,
                      " %03d  \xB3%sMHz %s %s %s %s \xB3%sMHz %s %s %s %s ", i, rx,
                      (c.RCV_TS & 0x80) ? "Dec" : "   ", rtone,
                      (c.RCV_TS & 0x40) ? "Scrbl" : "     ", (c.RCV_REF & 0x01) ? "6.25" : "5.00",
                      tx, (c.TRN_TS & 0x80) ? "Enc" : "   ", ttone,
                      (c.TRN_TS & 0x40) ? "Scrbl" : "     ", (c.TRN_REF & 0x01) ? "6.25" : "5.00");
        finish_line(channel_list[i]);
        channel_list_ptr[i] = channel_list[i];
    }
}

void channel_list_123()
{
    static const channel_list_layout layout{
        20, 13, 9, "Channel\xB3Receive                          \xB3Transmit",
        "       \xB3"
        "freqency   T.dec Tone Scrbl Ref. \xB3"
        "freqency   T.enc Tone Scrbl Ref."};
    run_channel_list(EEPROM.B_CH[bank_sel_select - 1], layout, make_channel_list_123,
                     channel_edit_panel_123, blank_channel_123);
}

void channel_edit_panel_123(ch *records, int chno)
{
    static const jump jumps[] = {{keys::alt_r, 1}, {alt_t, 6}};
    ch &c = records[chno];
    u8 *flag = &bank_flags(bank_sel_select)[chno];
    if (*flag == 0) {
        // A free channel always opens blank, and stays blank whatever the editor ends with.
        blank_channel_123(&c);
    }
    char RXF[9];
    char TXF[9];
    fload(RXF, c.RXF);
    fload(TXF, c.TXF);
    const std::string RXF_shown = RXF;
    const std::string TXF_shown = TXF;
    side_copy receive;
    side_copy transmit;
    receive.load(c.RCV_TS, c.RCV_REF);
    transmit.load(c.TRN_TS, c.TRN_REF);

    dialog_handle *dialog = create_channel_editor(chno);
    panel_item items[12];
    put_dialog(dialog, 2, 2, "frequency:");
    items[0].text = create_string(dialog, 2, 13, 8, RXF, 8, nullptr, nullptr);
    items[0].check = validate_frequency;
    items[0].refuse = refuse_frequency;
    create_side(dialog, 4, 2, receive, rdec_radio, "T.dec:", rscr_radio, rref_list, &items[1]);
    put_dialog(dialog, 2, 40, "frequency:");
    items[5].text = create_string(dialog, 2, 51, 8, TXF, 8, nullptr, nullptr);
    items[5].check = validate_frequency;
    items[5].refuse = refuse_frequency;
    create_side(dialog, 4, 40, transmit, tenc_radio, "T.enc:", tscr_radio, tref_list, &items[6]);
    items[10].button = create_button(dialog, 10, 25, ok_label);
    items[11].button = create_button(dialog, 10, 40, cancel_label);

    const unsigned short key =
        run_channel_editor(dialog, items, jumps, editor_key_line, receive, 3, transmit, 8);

    if (key == keys::enter) {
        // A frequency left as it was shown keeps its stored bytes.
        if (RXF_shown != RXF) {
            fsave(c.RXF, RXF);
        }
        if (TXF_shown != TXF) {
            fsave(c.TXF, TXF);
        }
        c.RCV_TS = receive.tone_byte();
        c.RCV_REF = receive.reference(c.RCV_REF);
        c.TRN_TS = transmit.tone_byte();
        c.TRN_REF = transmit.reference(c.TRN_REF);
        *flag = 1;
    }
}

// ---- Banks 4-5 ----

void make_channel_list_45(const cb_ch *records)
{
    for (int i = 0; i < 10; ++i) {
        const cb_ch &c = records[i];
        char frequency[9];
        char offset[8];
        char rtone[6];
        char ttone[6];
        fload(frequency, c.VHF);
        offload(offset, c.OFFSET);
        tone_column(rtone, c.RCV_TS);
        tone_column(ttone, c.TRN_TS);
        std::snprintf(channel_list[i], channel_line_size,
                      " %03d  \xB3%sMHz %s %s %s %s %sMHz\xB3 %s %s %s %s ", i, frequency,
                      (c.RCV_TS & 0x80) ? "Dec" : "   ", rtone,
                      (c.RCV_TS & 0x40) ? "Scrbl" : "     ", (c.RCV_REF & 0x01) ? "6.25" : "5.00",
                      offset, (c.TRN_TS & 0x80) ? "Enc" : "   ", ttone,
                      (c.TRN_TS & 0x40) ? "Scrbl" : "     ", (c.SHIFT & 0x01) ? " +" : " -");
        finish_line(channel_list[i]);
        channel_list_ptr[i] = channel_list[i];
    }
}

void channel_list_45()
{
    static const channel_list_layout layout{
        10, 14, 10, "Channel\xB3Receive                                    \xB3Transmit",
        "       \xB3"
        "freqency   T.dec Tone Scrbl Ref. Offset f. \xB3T.enc Tone Scrbl Shift"};
    run_channel_list(bank_sel_select == 4 ? EEPROM.B4_CH : EEPROM.B5_CH, layout,
                     make_channel_list_45, channel_edit_panel_45, blank_channel_45);
}

void channel_edit_panel_45(cb_ch *records, int chno)
{
    static const jump jumps[] = {{keys::alt_r, 1}, {alt_t, 7}};
    cb_ch &c = records[chno];
    u8 *flag = &bank_flags(bank_sel_select)[chno];
    if (*flag == 0) {
        // A free channel always opens blank, and stays blank whatever the editor ends with.
        blank_channel_45(&c);
    }
    // The offset field takes a sign and the seven characters dd.dddd.
    char VHF[9];
    char OFF[9];
    fload(VHF, c.VHF);
    offload(OFF, c.OFFSET);
    const std::string VHF_shown = VHF;
    const std::string OFF_shown = OFF;
    side_copy receive;
    side_copy transmit;
    receive.load(c.RCV_TS, c.RCV_REF);
    transmit.load(c.TRN_TS, 0);
    int shift_select = (c.SHIFT & 0x01) ? 2 : 1;
    int shift_start = 1;

    dialog_handle *dialog = create_channel_editor(chno);
    panel_item items[12];
    put_dialog(dialog, 2, 2, "frequency:");
    items[0].text = create_string(dialog, 2, 13, 8, VHF, 8, nullptr, nullptr);
    items[0].check = validate_frequency;
    items[0].refuse = refuse_frequency;
    put_dialog(dialog, 3, 2, "Offset:");
    items[1].text = create_string(dialog, 3, 14, 8, OFF, 8, nullptr, nullptr);
    items[1].check = validate_offset;
    items[1].refuse = refuse_offset;
    create_side(dialog, 5, 2, receive, rdec_radio, "T.dec:", rscr_radio, rref_list, &items[2]);
    // The transmit side has no reference: its fourth field is the shift direction.
    put_dialog(dialog, 2, 40, "T.enc:");
    put_dialog(dialog, 2, 49, "Tone:");
    put_dialog(dialog, 2, 57, "Scramble:");
    put_dialog(dialog, 2, 67, "Shift:");
    items[6].radio = create_radioset(dialog, 3, 40, 2, 8, tenc_radio, 2, &transmit.dec_select);
    items[7].list = create_list(dialog, 3, 49, 4, 7, transmit.tone.entries, transmit.tone.count,
                                &transmit.tone.start, &transmit.tone.select, nullptr);
    items[7].list->skip_blanks = 1;
    items[8].radio = create_radioset(dialog, 3, 57, 2, 9, tscr_radio, 2, &transmit.scr_select);
    items[9].list =
        create_list(dialog, 3, 67, 2, 6, shift_list, 2, &shift_start, &shift_select, nullptr);
    items[10].button = create_button(dialog, 10, 35, ok_label);
    items[11].button = create_button(dialog, 10, 50, cancel_label);

    const unsigned short key =
        run_channel_editor(dialog, items, jumps, editor_key_line_45, receive, 4, transmit, 8);

    if (key == keys::enter) {
        // A frequency or offset left as it was shown keeps its stored bytes.
        if (VHF_shown != VHF) {
            fsave(c.VHF, VHF);
        }
        if (OFF_shown != OFF) {
            offsave(c.OFFSET, OFF);
        }
        c.RCV_TS = receive.tone_byte();
        c.RCV_REF = receive.reference(c.RCV_REF);
        c.TRN_TS = transmit.tone_byte();
        c.SHIFT = static_cast<u8>((c.SHIFT & 0xFE) | (shift_select == 2 ? 0x01 : 0));
        bank_flags(bank_sel_select)[chno] = 1;
    }
}
