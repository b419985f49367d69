#include "editors/channel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editors/list_edit.h"
#include "editors/list_state.h"
#include "editors/validate.h"
#include "help/help.h"
#include "image/bank_edit.h"
#include "image/check.h"
#include "image/codec.h"
#include "image/undo.h"
#include "kit/button.h"
#include "kit/focus.h"
#include "kit/list.h"
#include "kit/misc.h"
#include "kit/radio.h"
#include "kit/stdpanel/error.h"
#include "kit/string.h"

int bank_sel_select = 1;
int bank_sel_start = 1;

char channel_list[most_channels][channel_line_size];
char *channel_list_ptr[most_channels];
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
    std::function<int(const char *typed, char *formatted)> check;
    // Runs when the field was left with a text that passed its check.
    std::function<void()> accepted;
    // The text the field opened with: left as it is, it is neither checked nor normalised (it
    // keeps its stored bytes, whatever they are).
    std::string opened;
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
        if (item.check && item.opened == item.text->field) {
            put_string(item.text);
            return key;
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
        if (item.accepted) {
            item.accepted();
        }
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
using jump = focus_jump;

// The focus of a panel whose last two items are its OK and Cancel buttons. Its fields keep the
// cursor keys, so only the buttons return them, and they move round every item as Tab and
// Shift-Tab do.
struct panel_focus {
    panel_item *items;
    focus_order order;
    const char *topic;
    int item = 1;

    panel_focus(panel_item *panel_items, int count, const jump *jumps, int jump_count,
                const char *help_topic)
        : items(panel_items), order{count, 1, count, {jumps, jumps + jump_count}}, topic(help_topic)
    {
    }
};

// Runs the focused item once and answers the keys every panel treats alike: Space from OK is
// Enter and Space from Cancel is Esc; the keys of the focus order move the focus; F1 shows the
// panel's help and keeps the item. Returns the key, for the panel to act on its own keys.
unsigned short run_focus(panel_focus &f)
{
    unsigned short key = run_item(f.items[f.item - 1]);
    if (key == keys::space && f.item == f.order.items - 1) {
        key = keys::enter;
    } else if (key == keys::space && f.item == f.order.items) {
        key = keys::esc;
    }
    if (key == keys::f1) {
        help_system(f.topic);
    } else {
        move_focus(f.order, f.item, key);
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
        stored = static_cast<u8>(tone_byte & tone_index_mask);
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

    int ref_opened;
    list_handle *ref_list = nullptr;

    void load(u8 tone_byte, u8 reference)
    {
        dec_select = (tone_byte & tone_on_bit) ? 2 : 1;
        tone.load(tone_byte);
        scr_select = (tone_byte & scrambler_bit) ? 2 : 1;
        ref_select = (reference & reference_625_bit) ? 2 : 1;
        ref_opened = ref_select;
        ref_start = 1;
    }

    // The reference as a bit: 0 for 5.00 kHz, 1 for 6.25 kHz.
    int reference_bit() const { return ref_select == 2 ? 1 : 0; }

    // A changed frequency that only one reference can tune takes that reference, shown at once
    // in the list.
    void follow(const std::vector<long> &frequencies)
    {
        const bool fits_500 = all_on_raster(frequencies, 0);
        const bool fits_625 = all_on_raster(frequencies, 1);
        if (fits_500 == fits_625 || ref_list == nullptr) {
            return;
        }
        ref_select = fits_625 ? 2 : 1;
        const window_handle *w = ref_list->win;
        put_list(w->y + 1, w->x + 1, w->height - 2, w->width - 2, ref_list->list, ref_list->count,
                 *ref_list->start, *ref_list->element_selected);
    }

    u8 tone_byte() const
    {
        return static_cast<u8>(tone.index() | (dec_select == 2 ? tone_on_bit : 0) |
                               (scr_select == 2 ? scrambler_bit : 0));
    }

    u8 reference(u8 old) const
    {
        return static_cast<u8>((old & ~reference_625_bit) |
                               (ref_select == 2 ? reference_625_bit : 0));
    }
};

constexpr const char *offset_sign_plus =
    "+ disagrees with the Shift list: the direction is set with Shift";
constexpr const char *offset_sign_minus =
    "- disagrees with the Shift list: the direction is set with Shift";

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
    side.ref_list = items[3].list;
}

// The dialog of a channel editor, with the headings of its two sides: "Channel Number   5 " for
// one channel, "Marked channels: 5 " for the bulk editor (chno -1, `count` channels).
dialog_handle *create_channel_editor(int chno, int count = 1)
{
    static const unsigned short key_list[] = {keys::f1,  keys::enter,     keys::esc,
                                              keys::tab, keys::shift_tab, alt_t,
                                              keys::alt_r};
    char title[40];
    if (chno >= 0) {
        std::snprintf(title, sizeof title, "Channel Number %3d ", chno);
    } else {
        std::snprintf(title, sizeof title, "Marked channels: %d ", count);
    }
    dialog_handle *dialog = create_dialog(8, 2, 13, 78, title, key_list, 7);
    put_dialog(dialog, 1, 1, "|R|eceive");
    put_dialog(dialog, 1, 39, "|T|ransmit");
    return dialog;
}

// Runs the 12 items of a channel editor, `key_line` on row 24, until Esc or until Enter with
// both tone lists (items `receive_tone` and `transmit_tone`) on a tone; then removes the items
// and the dialog. Returns Enter or Esc.
// Runs a channel editor until Enter or Esc. Enter completes it only when both tone lists name a
// tone and `takes` accepts the channel (else it has shown why and set the item to go back to).
unsigned short run_channel_editor(dialog_handle *dialog, panel_item *items, const jump *jumps,
                                  const char *key_line, const side_copy &receive, int receive_tone,
                                  const side_copy &transmit, int transmit_tone,
                                  const std::function<bool(int &item)> &takes)
{
    unsigned short key = 0;
    {
        status_row shown(key_line);
        panel_focus focus{items, 12, jumps, 2, "CHANNEL_NUMBER"};
        do {
            key = run_focus(focus);
            if (key == keys::enter &&
                (!tones_chosen(focus, receive, receive_tone, transmit, transmit_tone) ||
                 !takes(focus.item))) {
                key = 0;
            }
        } while (key != keys::enter && key != keys::esc);
    }
    remove_items(items, 12);
    remove_dialog(dialog);
    return key;
}

// The value of a frequency or offset text that passed its check, as it will be stored.
long frequency_of(const char *text)
{
    u8 field[3];
    fsave(field, text);
    return frequency_units(field).value_or(-1);
}

long offset_of(const char *text)
{
    u8 field[3];
    offsave(field, text);
    return offset_units(field).value_or(-1);
}

// Shows why OK does not take a channel, and gives the item to go back to: the reference list
// when the other reference fits, the offset when the transmit frequency it reaches does not,
// else the frequency.
void refuse_channel(const channel_refusal &r, int &item, int frequency_item, int offset_item,
                    int reference_item)
{
    error_panel(r.text.c_str());
    item = r.reference ? reference_item : r.offset ? offset_item : frequency_item;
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
                      void (*make)(const Record *), int (*edit)(Record *, int),
                      int (*bulk)(Record *, const std::vector<int> &), void (*blank)(Record *))
{
    static const unsigned short key_list[] = {
        keys::f1,          keys::enter,       keys::del,
        keys::f10,         keys::esc,         alt_x,
        list_edit_keys[0], list_edit_keys[1], list_edit_keys[2],
        list_edit_keys[3], list_edit_keys[4], list_edit_keys[5],
        list_edit_keys[6], list_edit_keys[7], list_edit_keys[8],
        list_mark_keys[0], list_mark_keys[1], list_mark_keys[2],
        list_mark_keys[3]};
    constexpr int key_count = sizeof key_list / sizeof key_list[0];
    static_assert(key_count == 6 + list_edit_key_count + list_mark_key_count);
    const int b = bank_sel_select;
    saved_row row24;
    clear_marks(b);
    std::string note; // what the last key did, on row 24 until the next key
    for (bool done = false; !done;) {
        make(records);
        // A marked channel's line starts with a check mark, so that it shows in monochrome too.
        for (int k = 0; k < layout.channels; ++k) {
            channel_list[k][0] = channel_marks[b - 1][k] != 0 ? '\xFB' : ' ';
        }
        char title[40];
        std::snprintf(title, sizeof title, "Channel data     Bank no. %d ", b);
        dialog_handle *dialog =
            create_dialog(1, 1, layout.dialog_rows, 77, title, key_list, key_count);
        put_dialog(dialog, 1, 1, layout.heading_1);
        put_dialog(dialog, 2, 1, layout.heading_2);
        list_handle *list =
            create_list(dialog, 3, 1, layout.list_rows, 75, channel_list_ptr, layout.channels,
                        &channel_start[b - 1], &channel_select[b - 1], nullptr);
        list->marks = channel_marks[b - 1];
        if (!note.empty()) {
            show_row_note(note);
        } else {
            display_list_key_line(b);
        }
        unsigned short key = dialog_list(list);
        if (!note.empty()) {
            display_list_key_line(b);
            note.clear();
        }
        const int chno = channel_select[b - 1] - 1;
        const image_state before = current_image_state();
        if (channel_list_block_key(key, b, chno, layout.list_rows, note)) {
            key = 0; // acted on the marked channels or the copied block
        }
        switch (key) {
        case keys::esc:
        case alt_x:
        case keys::f10:
            done = true;
            break;
        case keys::enter:
            if (marked_count(b) > 0) {
                // With channels marked, Enter changes them all at once: one step.
                std::vector<int> chnos;
                for (int k = 0; k < layout.channels; ++k) {
                    if (channel_marks[b - 1][k] != 0) {
                        chnos.push_back(k);
                    }
                }
                const std::string text = block_text(static_cast<int>(chnos.size()), b);
                if (bulk(records, chnos) != 0 &&
                    record_image_step(std::string("Edit of ") + text, before)) {
                    note = std::string("Changed ") + text;
                } else {
                    note = unchanged_note(std::string("Nothing changed in ") + text);
                }
                break;
            }
            edit(records, chno);
            if (!record_image_step(channel_step_label("Edit", b, chno), before)) {
                char what[64];
                std::snprintf(what, sizeof what, "channel %03d is as it was", chno);
                note = unchanged_note(what);
            }
            break;
        case keys::f1:
            help_system("CHANNEL_DATA");
            break;
        case keys::del:
            blank(&records[chno]);
            bank_flags(EEPROM, b)[chno] = flag_free;
            if (!record_image_step(channel_step_label("Del", b, chno), before)) {
                char what[64];
                std::snprintf(what, sizeof what, "channel %03d is already blank and free", chno);
                note = unchanged_note(what);
            }
            break;
        case 0:
            break;
        default:
            if (!channel_list_mark_key(key, b, chno, layout.list_rows, note)) {
                channel_list_edit_key(key, b, chno, layout.list_rows, note);
            }
            break;
        }
        remove_list(list);
        remove_dialog(dialog);
    }
    clear_marks(b);
}

} // namespace

void tone_column(char *text, u8 tone_byte)
{
    const char *tone = tone_text(tone_byte);
    if (tone) {
        std::snprintf(text, 6, "%s", tone);
    } else {
        char mark[4];
        std::snprintf(mark, sizeof mark, "?%02u",
                      static_cast<unsigned>(tone_byte & tone_index_mask));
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
    const bool is_123 = has_transmit_frequency(b);
    u8 &info = *bank_info_byte(EEPROM, b);
    u8 *name = EEPROM.BANK[b - 1].NAME;

    char bank_name_new[6];
    std::memcpy(bank_name_new, name, 5);
    bank_name_new[5] = '\0';
    const std::string name_shown = bank_name_new;
    int sel_call_select = (info & dsq_bit) ? 2 : 1;
    // Mode 1 is never written and shows as not used.
    int bank_123_select = use_mode(EEPROM, b) <= mode_odd_123 ? 1 : use_mode(EEPROM, b);
    int bank_45_select = use_mode(EEPROM, b) == mode_used_45 ? 2 : 1;
    int step_select = (EEPROM.STEP[b - 1] & step_code_mask) + 1;
    int step_start = step_select > 4 ? 5 : 1;
    // The choices as the panel opened: a choice left as it was keeps its stored bits on F10,
    // whatever they hold (mode 1, which the channel clean-up of the next Open counts as in use,
    // or a step byte of 0x0A).
    const int sel_call_opened = sel_call_select;
    const int bank_123_opened = bank_123_select;
    const int bank_45_opened = bank_45_select;
    const int step_opened = step_select;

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
        if (is_123 && bank_123_select != bank_123_opened) {
            static const u8 mode_bits[] = {mode_off, mode_smp, mode_dup};
            info = static_cast<u8>((info & ~use_mode_mask_123) | mode_bits[bank_123_select - 1]);
        } else if (!is_123 && bank_45_select != bank_45_opened) {
            info = static_cast<u8>((info & ~use_mode_mask_45) |
                                   (bank_45_select == 2 ? mode_used_45 : mode_off));
        }
        if (sel_call_select != sel_call_opened) {
            info = static_cast<u8>((info & ~dsq_bit) | (sel_call_select == 2 ? dsq_bit : 0));
        }
        if (step_select != step_opened) {
            EEPROM.STEP[b - 1] = static_cast<u8>(step_select - 1);
        }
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
    for (int i = 0; i < channels_123; ++i) {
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
                      (c.RCV_TS & tone_on_bit) ? "Dec" : "   ", rtone,
                      (c.RCV_TS & scrambler_bit) ? "Scrbl" : "     ",
                      (c.RCV_REF & reference_625_bit) ? "6.25" : "5.00", tx,
                      (c.TRN_TS & tone_on_bit) ? "Enc" : "   ", ttone,
                      (c.TRN_TS & scrambler_bit) ? "Scrbl" : "     ",
                      (c.TRN_REF & reference_625_bit) ? "6.25" : "5.00");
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
                     channel_edit_panel_123, channel_bulk_edit_123, blank_channel_123);
}

int channel_edit_panel_123(ch *records, int chno)
{
    static const jump jumps[] = {{keys::alt_r, 1}, {alt_t, 6}};
    ch &c = records[chno];
    u8 *flag = &bank_flags(EEPROM, bank_sel_select)[chno];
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
    items[0].opened = RXF;
    create_side(dialog, 4, 2, receive, rdec_radio, "T.dec:", rscr_radio, rref_list, &items[1]);
    put_dialog(dialog, 2, 40, "frequency:");
    items[5].text = create_string(dialog, 2, 51, 8, TXF, 8, nullptr, nullptr);
    items[5].check = validate_frequency;
    items[5].refuse = refuse_frequency;
    items[5].opened = TXF;
    create_side(dialog, 4, 40, transmit, tenc_radio, "T.enc:", tscr_radio, tref_list, &items[6]);
    items[10].button = create_button(dialog, 10, 25, ok_label);
    items[11].button = create_button(dialog, 10, 40, cancel_label);

    // A side whose frequency was changed follows it with its reference where only one fits.
    items[0].accepted = [&] {
        if (RXF_shown != RXF) {
            receive.follow({frequency_of(RXF)});
        }
    };
    items[5].accepted = [&] {
        if (TXF_shown != TXF) {
            transmit.follow({frequency_of(TXF)});
        }
    };
    // What OK writes into a record. A frequency left as it was shown keeps its stored bytes.
    auto store = [&](ch &into) {
        if (RXF_shown != RXF) {
            fsave(into.RXF, RXF);
        }
        if (TXF_shown != TXF) {
            fsave(into.TXF, TXF);
        }
        into.RCV_TS = receive.tone_byte();
        into.RCV_REF = receive.reference(into.RCV_REF);
        into.TRN_TS = transmit.tone_byte();
        into.TRN_REF = transmit.reference(into.TRN_REF);
    };
    // OK judges the sides whose frequency or reference the user changed.
    auto takes = [&](int &item) {
        ch would_be = c;
        store(would_be);
        const int sides =
            (RXF_shown != RXF || receive.ref_select != receive.ref_opened ? receive_side : 0) |
            (TXF_shown != TXF || transmit.ref_select != transmit.ref_opened ? transmit_side : 0);
        const channel_refusal r =
            judge_channel(bank_sel_select, reinterpret_cast<const u8 *>(&would_be), sides);
        if (r.side == 0) {
            return true;
        }
        if (r.side == receive_side) {
            refuse_channel(r, item, 1, 1, 5);
        } else {
            refuse_channel(r, item, 6, 6, 10);
        }
        return false;
    };
    const unsigned short key =
        run_channel_editor(dialog, items, jumps, editor_key_line, receive, 3, transmit, 8, takes);

    if (key != keys::enter) {
        return 0;
    }
    store(c);
    if (*flag == 0) {
        *flag = 1;
    }
    return 1;
}

// ---- Banks 4-5 ----

void make_channel_list_45(const cb_ch *records)
{
    for (int i = 0; i < channels_45; ++i) {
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
                      (c.RCV_TS & tone_on_bit) ? "Dec" : "   ", rtone,
                      (c.RCV_TS & scrambler_bit) ? "Scrbl" : "     ",
                      (c.RCV_REF & reference_625_bit) ? "6.25" : "5.00", offset,
                      (c.TRN_TS & tone_on_bit) ? "Enc" : "   ", ttone,
                      (c.TRN_TS & scrambler_bit) ? "Scrbl" : "     ",
                      (c.SHIFT & shift_plus_bit) ? " +" : " -");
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
                     make_channel_list_45, channel_edit_panel_45, channel_bulk_edit_45,
                     blank_channel_45);
}

int channel_edit_panel_45(cb_ch *records, int chno)
{
    static const jump jumps[] = {{keys::alt_r, 1}, {alt_t, 7}};
    cb_ch &c = records[chno];
    u8 *flag = &bank_flags(EEPROM, bank_sel_select)[chno];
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
    int shift_select = (c.SHIFT & shift_plus_bit) ? 2 : 1;
    int shift_start = 1;

    dialog_handle *dialog = create_channel_editor(chno);
    panel_item items[12];
    put_dialog(dialog, 2, 2, "frequency:");
    items[0].text = create_string(dialog, 2, 13, 8, VHF, 8, nullptr, nullptr);
    items[0].check = validate_frequency;
    items[0].refuse = refuse_frequency;
    items[0].opened = VHF;
    put_dialog(dialog, 3, 2, "Offset:");
    items[1].text = create_string(dialog, 3, 14, 8, OFF, 8, nullptr, nullptr);
    // The direction is the Shift list's: a typed sign that says the other one is refused, one
    // that agrees is taken (and dropped from the text, as the field holds the size).
    items[1].check = [&](const char *typed, char *formatted) {
        if (!validate_offset(typed, formatted)) {
            return 0;
        }
        const bool sign_typed = typed[0] == '+' || typed[0] == '-';
        if (sign_typed && osign == '+' && shift_select != 2) {
            error_panel(offset_sign_plus);
            return 0;
        }
        if (sign_typed && osign == '-' && shift_select == 2) {
            error_panel(offset_sign_minus);
            return 0;
        }
        return 1;
    };
    items[1].refuse = refuse_offset;
    items[1].opened = OFF;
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

    const int shift_opened = shift_select;
    // A changed frequency or offset: the one reference follows where only one fits both the
    // frequency and the transmit frequency the offset reaches.
    auto follow = [&] {
        if (VHF_shown == VHF && OFF_shown == OFF) {
            return;
        }
        const long frequency = frequency_of(VHF);
        std::vector<long> tuned{frequency};
        const long offset = offset_of(OFF);
        if (offset > 0) {
            if (const std::optional<long> transmit =
                    transmit_of(frequency, offset, shift_select == 2)) {
                tuned.push_back(*transmit);
            }
        }
        receive.follow(tuned);
    };
    items[0].accepted = follow;
    items[1].accepted = follow;
    // What OK writes into a record. A frequency or offset left as it was shown keeps its
    // stored bytes.
    auto store = [&](cb_ch &into) {
        if (VHF_shown != VHF) {
            fsave(into.VHF, VHF);
        }
        if (OFF_shown != OFF) {
            offsave(into.OFFSET, OFF);
        }
        into.RCV_TS = receive.tone_byte();
        into.RCV_REF = receive.reference(into.RCV_REF);
        into.TRN_TS = transmit.tone_byte();
        into.SHIFT = static_cast<u8>((into.SHIFT & ~shift_plus_bit) |
                                     (shift_select == 2 ? shift_plus_bit : 0));
    };
    // OK judges the channel when the user changed what it tunes: the frequency, the offset, the
    // shift or the reference.
    auto takes = [&](int &item) {
        if (VHF_shown == VHF && OFF_shown == OFF && shift_select == shift_opened &&
            receive.ref_select == receive.ref_opened) {
            return true;
        }
        cb_ch would_be = c;
        store(would_be);
        const channel_refusal r =
            judge_channel(bank_sel_select, reinterpret_cast<const u8 *>(&would_be), receive_side);
        if (r.side == 0) {
            return true;
        }
        refuse_channel(r, item, 1, 2, 6);
        return false;
    };
    const unsigned short key = run_channel_editor(dialog, items, jumps, editor_key_line_45, receive,
                                                  4, transmit, 8, takes);

    if (key != keys::enter) {
        return 0;
    }
    store(c);
    if (*flag == 0) {
        *flag = 1;
    }
    return 1;
}

// ---- The bulk editor: one change for the marked channels ----

namespace
{

constexpr const char *bulk_key_line =
    " |Tab| Next Field  |Shift-Tab| Previous Field   A blank field: they differ, kept";

// The bytes of one channel record.
using record_bytes = std::array<u8, channel_record_size>;

// The marked channels as the bulk editor sees them: their records, a free channel blank (as the
// editor of one channel opens it). Both record kinds keep the tone bytes at 6 and 7, the
// reference at 8 and the transmit reference or shift at 9.
struct bulk_view {
    std::vector<int> chnos;
    std::vector<record_bytes> records;

    // 2 when the bit is set in every record, 1 when clear in every one, 0 when they differ.
    int shared_bit(int at, u8 mask) const
    {
        const bool set = (records[0][at] & mask) != 0;
        for (const auto &r : records) {
            if (((r[at] & mask) != 0) != set) {
                return 0;
            }
        }
        return set ? 2 : 1;
    }

    bool shared_bits(int at, u8 mask) const
    {
        for (const auto &r : records) {
            if ((r[at] & mask) != (records[0][at] & mask)) {
                return false;
            }
        }
        return true;
    }

    // The text every record shows for 3 bytes at `at`, or empty when they differ.
    std::string shared_text(int at, void (*load)(char *, const u8 *)) const
    {
        char first[9];
        load(first, records[0].data() + at);
        for (const auto &r : records) {
            char text[9];
            load(text, r.data() + at);
            if (std::strcmp(text, first) != 0) {
                return {};
            }
        }
        return first;
    }
};

void load_frequency(char *text, const u8 *field)
{
    fload(text, field);
}

void load_offset(char *text, const u8 *field)
{
    offload(text, field);
}

// The marked channels of bank b, free ones blank.
template <typename Record>
bulk_view view_of(Record *records, const std::vector<int> &chnos, void (*blank)(Record *))
{
    bulk_view v;
    v.chnos = chnos;
    for (int k : chnos) {
        Record r = records[k];
        if (bank_flags(EEPROM, bank_sel_select)[k] == flag_free) {
            blank(&r);
        }
        record_bytes bytes{};
        std::memcpy(bytes.data(), &r, channel_record_size);
        v.records.push_back(bytes);
    }
    return v;
}

// One side's settings as the bulk editor opens them: the shared value, or no choice where the
// channels differ; and what was shown, so that OK stores only what the user changed.
struct bulk_side {
    side_copy copy;
    int dec_opened = 0;
    int tone_opened = 0;
    int scr_opened = 0;

    void load(const bulk_view &v, int tone_at, int reference_at)
    {
        copy.load(v.records[0][tone_at], reference_at >= 0 ? v.records[0][reference_at] : 0);
        copy.dec_select = v.shared_bit(tone_at, tone_on_bit);
        copy.scr_select = v.shared_bit(tone_at, scrambler_bit);
        if (!v.shared_bits(tone_at, tone_index_mask)) {
            copy.tone.count = tone_count; // no mark of a stored index: nothing is chosen
            copy.tone.select = 0;
            copy.tone.start = 1;
        }
        if (reference_at >= 0) {
            copy.ref_select = v.shared_bit(reference_at, reference_625_bit);
            copy.ref_opened = copy.ref_select;
        }
        dec_opened = copy.dec_select;
        tone_opened = copy.tone.select;
        scr_opened = copy.scr_select;
    }

    bool reference_changed() const { return copy.ref_select != copy.ref_opened; }
    bool changed() const
    {
        return copy.dec_select != dec_opened || copy.tone.select != tone_opened ||
               copy.scr_select != scr_opened || reference_changed();
    }

    // A tone byte with the changed settings put in, the others as they were.
    u8 tone_byte(u8 old) const
    {
        u8 b = old;
        if (copy.dec_select != dec_opened) {
            b = static_cast<u8>((b & ~tone_on_bit) | (copy.dec_select == 2 ? tone_on_bit : 0));
        }
        if (copy.tone.select != tone_opened) {
            b = static_cast<u8>((b & 0xC0) | copy.tone.index());
        }
        if (copy.scr_select != scr_opened) {
            b = static_cast<u8>((b & ~scrambler_bit) | (copy.scr_select == 2 ? scrambler_bit : 0));
        }
        return b;
    }

    u8 reference(u8 old) const { return reference_changed() ? copy.reference(old) : old; }
};

// A text field of the bulk editor: a blank text (the channels differ) left blank is kept;
// anything typed goes through the field's own check.
std::function<int(const char *, char *)> bulk_check(const std::string &shown,
                                                    int (*check)(const char *, char *))
{
    return [shown, check](const char *typed, char *formatted) {
        if (shown.empty() && typed[0] == '\0') {
            formatted[0] = '\0';
            return 1;
        }
        return check(typed, formatted);
    };
}

// Judges every marked channel as OK would store it; on a refusal shows it, naming the channel,
// and sets the item to go back to. True when all may be stored.
bool bulk_takes(const bulk_view &v, const std::function<void(record_bytes &)> &store,
                int sides_receive, int sides_transmit, int &item, int frequency_item,
                int offset_item, int reference_item, int transmit_item, int transmit_reference_item)
{
    const int sides = sides_receive | sides_transmit;
    if (sides == 0) {
        return true;
    }
    for (std::size_t i = 0; i < v.records.size(); ++i) {
        record_bytes would_be = v.records[i];
        store(would_be);
        const channel_refusal r = judge_channel(bank_sel_select, would_be.data(), sides);
        if (r.side == 0) {
            continue;
        }
        char text[200];
        std::snprintf(text, sizeof text, "Channel %03d: %s", v.chnos[i], r.text.c_str());
        channel_refusal named = r;
        named.text = text;
        if (r.side == receive_side) {
            refuse_channel(named, item, frequency_item, offset_item, reference_item);
        } else {
            refuse_channel(named, item, transmit_item, transmit_item, transmit_reference_item);
        }
        return false;
    }
    return true;
}

// Stores the bulk editor's records back, each marked channel in use.
template <typename Record>
void store_view(Record *records, const bulk_view &v,
                const std::function<void(record_bytes &)> &store)
{
    for (std::size_t i = 0; i < v.records.size(); ++i) {
        record_bytes r = v.records[i];
        store(r);
        std::memcpy(&records[v.chnos[i]], r.data(), channel_record_size);
        u8 &flag = bank_flags(EEPROM, bank_sel_select)[v.chnos[i]];
        if (flag == 0) {
            flag = 1;
        }
    }
}

} // namespace

int channel_bulk_edit_123(ch *records, const std::vector<int> &chnos)
{
    static const jump jumps[] = {{keys::alt_r, 1}, {alt_t, 6}};
    const bulk_view v = view_of(records, chnos, blank_channel_123);
    char RXF[9];
    char TXF[9];
    std::snprintf(RXF, sizeof RXF, "%s", v.shared_text(0, load_frequency).c_str());
    std::snprintf(TXF, sizeof TXF, "%s", v.shared_text(3, load_frequency).c_str());
    const std::string RXF_shown = RXF;
    const std::string TXF_shown = TXF;
    bulk_side receive;
    bulk_side transmit;
    receive.load(v, at_receive_tone, at_receive_reference);
    transmit.load(v, at_transmit_tone, at_transmit_reference);

    dialog_handle *dialog = create_channel_editor(-1, static_cast<int>(chnos.size()));
    panel_item items[12];
    put_dialog(dialog, 2, 2, "frequency:");
    items[0].text = create_string(dialog, 2, 13, 8, RXF, 8, nullptr, nullptr);
    items[0].check = bulk_check(RXF_shown, validate_frequency);
    items[0].refuse = refuse_frequency;
    create_side(dialog, 4, 2, receive.copy, rdec_radio, "T.dec:", rscr_radio, rref_list, &items[1]);
    put_dialog(dialog, 2, 40, "frequency:");
    items[5].text = create_string(dialog, 2, 51, 8, TXF, 8, nullptr, nullptr);
    items[5].check = bulk_check(TXF_shown, validate_frequency);
    items[5].refuse = refuse_frequency;
    create_side(dialog, 4, 40, transmit.copy, tenc_radio, "T.enc:", tscr_radio, tref_list,
                &items[6]);
    items[10].button = create_button(dialog, 10, 25, ok_label);
    items[11].button = create_button(dialog, 10, 40, cancel_label);
    items[0].accepted = [&] {
        if (RXF_shown != RXF && RXF[0] != '\0') {
            receive.copy.follow({frequency_of(RXF)});
        }
    };
    items[5].accepted = [&] {
        if (TXF_shown != TXF && TXF[0] != '\0') {
            transmit.copy.follow({frequency_of(TXF)});
        }
    };
    // What OK writes into each record: only what the user changed.
    const std::function<void(record_bytes &)> store = [&](record_bytes &r) {
        if (RXF_shown != RXF) {
            fsave(r.data(), RXF);
        }
        if (TXF_shown != TXF) {
            fsave(r.data() + at_transmit_frequency, TXF);
        }
        r[at_receive_tone] = receive.tone_byte(r[at_receive_tone]);
        r[at_transmit_tone] = transmit.tone_byte(r[at_transmit_tone]);
        r[at_receive_reference] = receive.reference(r[at_receive_reference]);
        r[at_transmit_reference] = transmit.reference(r[at_transmit_reference]);
    };
    auto takes = [&](int &item) {
        return bulk_takes(v, store,
                          RXF_shown != RXF || receive.reference_changed() ? receive_side : 0,
                          TXF_shown != TXF || transmit.reference_changed() ? transmit_side : 0,
                          item, 1, 1, 5, 6, 10);
    };
    const unsigned short key = run_channel_editor(dialog, items, jumps, bulk_key_line, receive.copy,
                                                  3, transmit.copy, 8, takes);
    // OK with nothing changed stores nothing (a free channel marked stays free).
    if (key != keys::enter ||
        (RXF_shown == RXF && TXF_shown == TXF && !receive.changed() && !transmit.changed())) {
        return 0;
    }
    store_view(records, v, store);
    return 1;
}

int channel_bulk_edit_45(cb_ch *records, const std::vector<int> &chnos)
{
    static const jump jumps[] = {{keys::alt_r, 1}, {alt_t, 7}};
    const bulk_view v = view_of(records, chnos, blank_channel_45);
    char VHF[9];
    char OFF[9];
    std::snprintf(VHF, sizeof VHF, "%s", v.shared_text(0, load_frequency).c_str());
    std::snprintf(OFF, sizeof OFF, "%s", v.shared_text(3, load_offset).c_str());
    const std::string VHF_shown = VHF;
    const std::string OFF_shown = OFF;
    bulk_side receive;
    bulk_side transmit;
    receive.load(v, at_receive_tone, at_receive_reference);
    transmit.load(v, at_transmit_tone, -1);
    int shift_select = v.shared_bit(at_shift, shift_plus_bit);
    int shift_start = 1;
    const int shift_opened = shift_select;

    dialog_handle *dialog = create_channel_editor(-1, static_cast<int>(chnos.size()));
    panel_item items[12];
    put_dialog(dialog, 2, 2, "frequency:");
    items[0].text = create_string(dialog, 2, 13, 8, VHF, 8, nullptr, nullptr);
    items[0].check = bulk_check(VHF_shown, validate_frequency);
    items[0].refuse = refuse_frequency;
    put_dialog(dialog, 3, 2, "Offset:");
    items[1].text = create_string(dialog, 3, 14, 8, OFF, 8, nullptr, nullptr);
    // A typed sign must agree with the Shift list, as in the editor of one channel; with the
    // shifts differing (no choice) there is nothing to disagree with.
    items[1].check = [&](const char *typed, char *formatted) {
        if (OFF_shown.empty() && typed[0] == '\0') {
            formatted[0] = '\0';
            return 1;
        }
        if (!validate_offset(typed, formatted)) {
            return 0;
        }
        const bool sign_typed = typed[0] == '+' || typed[0] == '-';
        if (sign_typed && shift_select != 0 && (osign == '+') != (shift_select == 2)) {
            error_panel(osign == '+' ? offset_sign_plus : offset_sign_minus);
            return 0;
        }
        return 1;
    };
    items[1].refuse = refuse_offset;
    create_side(dialog, 5, 2, receive.copy, rdec_radio, "T.dec:", rscr_radio, rref_list, &items[2]);
    put_dialog(dialog, 2, 40, "T.enc:");
    put_dialog(dialog, 2, 49, "Tone:");
    put_dialog(dialog, 2, 57, "Scramble:");
    put_dialog(dialog, 2, 67, "Shift:");
    items[6].radio = create_radioset(dialog, 3, 40, 2, 8, tenc_radio, 2, &transmit.copy.dec_select);
    items[7].list =
        create_list(dialog, 3, 49, 4, 7, transmit.copy.tone.entries, transmit.copy.tone.count,
                    &transmit.copy.tone.start, &transmit.copy.tone.select, nullptr);
    items[7].list->skip_blanks = 1;
    items[8].radio = create_radioset(dialog, 3, 57, 2, 9, tscr_radio, 2, &transmit.copy.scr_select);
    items[9].list =
        create_list(dialog, 3, 67, 2, 6, shift_list, 2, &shift_start, &shift_select, nullptr);
    items[10].button = create_button(dialog, 10, 35, ok_label);
    items[11].button = create_button(dialog, 10, 50, cancel_label);
    items[0].accepted = [&] {
        if (VHF_shown != VHF && VHF[0] != '\0') {
            receive.copy.follow({frequency_of(VHF)});
        }
    };
    const std::function<void(record_bytes &)> store = [&](record_bytes &r) {
        if (VHF_shown != VHF) {
            fsave(r.data(), VHF);
        }
        if (OFF_shown != OFF) {
            offsave(r.data() + at_offset, OFF);
        }
        r[at_receive_tone] = receive.tone_byte(r[at_receive_tone]);
        r[at_transmit_tone] = transmit.tone_byte(r[at_transmit_tone]);
        r[at_receive_reference] = receive.reference(r[at_receive_reference]);
        if (shift_select != shift_opened) {
            r[at_shift] = static_cast<u8>((r[at_shift] & ~shift_plus_bit) |
                                          (shift_select == 2 ? shift_plus_bit : 0));
        }
    };
    auto takes = [&](int &item) {
        const bool tuned = VHF_shown != VHF || OFF_shown != OFF || shift_select != shift_opened ||
                           receive.reference_changed();
        return bulk_takes(v, store, tuned ? receive_side : 0, 0, item, 1, 2, 6, 1, 6);
    };
    const unsigned short key = run_channel_editor(dialog, items, jumps, bulk_key_line, receive.copy,
                                                  4, transmit.copy, 8, takes);
    if (key != keys::enter || (VHF_shown == VHF && OFF_shown == OFF && !receive.changed() &&
                               !transmit.changed() && shift_select == shift_opened)) {
        return 0;
    }
    store_view(records, v, store);
    return 1;
}
