#include "editors/list_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/channel.h"
#include "image/undo.h"
#include "kit/base.h"
#include "kit/stdpanel/error.h"

const unsigned short list_edit_keys[list_edit_key_count] = {
    keys::alt_backspace, keys::ctrl_y,    keys::alt_shift_backspace,
    keys::ctrl_ins,      keys::shift_del, keys::shift_ins,
    keys::alt_up,        keys::alt_down,  keys::alt_s};

channel_copy copied_channel;

const unsigned short list_mark_keys[list_mark_key_count] = {keys::ins, keys::shift_up,
                                                            keys::shift_down, keys::ctrl_a};

unsigned char channel_marks[5][20];

const char *const paste_not_a_command =
    "Pasted text is not a command: Ctrl-Ins copies channels, Shift-Ins pastes them";

namespace
{

std::string bank_label(const char *what, int bank)
{
    char text[48];
    std::snprintf(text, sizeof text, "%s of bank %d", what, bank);
    return text;
}

void copy_channel(int bank, int chno)
{
    copied_channel.held = true;
    copied_channel.bank = bank;
    copied_channel.in_use = bank_flags(EEPROM, bank)[chno] != 0;
    std::memcpy(copied_channel.record, channel_record(EEPROM, bank, chno),
                sizeof copied_channel.record);
}

// Blanks a channel as Del does: its record (the reserved bytes stay) and its used flag.
void blank_channel(int bank, int chno)
{
    u8 *record = channel_record(EEPROM, bank, chno);
    if (bank <= 3) {
        blank_channel_123(reinterpret_cast<ch *>(record));
    } else {
        blank_channel_45(reinterpret_cast<cb_ch *>(record));
    }
    bank_flags(EEPROM, bank)[chno] = 0;
}

// Moves the selection of bank b's list to channel `to`, scrolling so that it shows.
void follow(int bank, int to, int list_rows)
{
    int &select = channel_select[bank - 1];
    int &start = channel_start[bank - 1];
    select = to + 1;
    if (select < start) {
        start = select;
    } else if (select > start + list_rows - 1) {
        start = select - list_rows + 1;
    }
}

// What a key did to a channel, for row 24: "Pasted: bank 1 channel 004".
std::string where_note(const char *what, int bank, int chno)
{
    char text[80];
    std::snprintf(text, sizeof text, "%s: bank %d channel %03d", what, bank, chno);
    return text;
}

} // namespace

int marked_count(int bank)
{
    int n = 0;
    for (int k = 0; k < channels_of_bank(bank); ++k) {
        n += channel_marks[bank - 1][k] != 0 ? 1 : 0;
    }
    return n;
}

void clear_marks(int bank)
{
    std::memset(channel_marks[bank - 1], 0, sizeof channel_marks[bank - 1]);
}

bool channel_list_mark_key(unsigned short key, int bank, int chno, int list_rows,
                           std::string &note)
{
    note.clear();
    unsigned char *marks = channel_marks[bank - 1];
    const int last = channels_of_bank(bank) - 1;
    switch (key) {
    case keys::ins:
        marks[chno] = marks[chno] != 0 ? 0 : 1;
        follow(bank, chno < last ? chno + 1 : chno, list_rows);
        return true;
    case keys::shift_up:
    case keys::shift_down: {
        const int to = key == keys::shift_up ? std::max(0, chno - 1) : std::min(last, chno + 1);
        marks[chno] = 1;
        marks[to] = 1;
        follow(bank, to, list_rows);
        return true;
    }
    case keys::ctrl_a: {
        const bool all = marked_count(bank) == last + 1;
        std::memset(marks, all ? 0 : 1, static_cast<std::size_t>(last + 1));
        return true;
    }
    default:
        return false;
    }
}

std::string channel_step_label(const char *what, int bank, int chno)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s of bank %d channel %03d", what, bank, chno);
    return text;
}

bool is_undo_key(unsigned short key)
{
    return key == keys::alt_backspace;
}

bool is_redo_key(unsigned short key)
{
    return key == keys::ctrl_y || key == keys::alt_shift_backspace;
}

std::string undo_or_redo(unsigned short key)
{
    if (is_undo_key(key)) {
        const std::string note = undo_image_step();
        return note.empty() ? "Nothing to undo" : note;
    }
    if (is_redo_key(key)) {
        const std::string note = redo_image_step();
        return note.empty() ? "Nothing to redo" : note;
    }
    return {};
}

std::string unchanged_note(const std::string &what)
{
    const undo_step *next = image_history().next_undo();
    return next == nullptr ? what : what + "; undo: " + next->label;
}

bool channel_list_edit_key(unsigned short key, int bank, int chno, int list_rows, std::string &note)
{
    note.clear();
    if (is_undo_key(key) || is_redo_key(key)) {
        note = undo_or_redo(key);
        return true;
    }
    const image_state before = current_image_state();
    const int last = channels_of_bank(bank) - 1;
    std::string label;
    // What the note says when the key changed nothing.
    std::string unchanged;
    char where[16];
    std::snprintf(where, sizeof where, "channel %03d", chno % 1000);
    switch (key) {
    case keys::ctrl_ins:
        copy_channel(bank, chno);
        note = where_note("Copied", bank, chno);
        return true;
    case keys::shift_del:
        copy_channel(bank, chno);
        blank_channel(bank, chno);
        label = channel_step_label("Cut", bank, chno);
        note = where_note("Cut", bank, chno);
        unchanged = std::string("Copied ") + where + ", already blank and free";
        break;
    case keys::shift_ins: {
        if (!copied_channel.held) {
            note = unchanged_note("Nothing copied yet: Ctrl-Ins copies a channel");
            return true;
        }
        std::string why;
        const paste_outcome outcome = paste_channel(EEPROM, copied_channel, bank, chno, &why);
        if (outcome != paste_outcome::pasted && outcome != paste_outcome::freed) {
            error_panel(why.c_str());
            note = where_note("Not pasted", bank, chno);
            return true;
        }
        char text[48];
        std::snprintf(text, sizeof text, "Paste onto bank %d channel %03d", bank, chno);
        label = text;
        unchanged = std::string(where) + " already holds the copied channel";
        if (outcome == paste_outcome::freed) {
            note = where_note("Freed (the copy is a free channel)", bank, chno);
        } else if (!bank_in_use(EEPROM, bank)) {
            note = where_note("Pasted", bank, chno) + "; bank " + std::to_string(bank) +
                   " is not in use: the radio does not offer it";
        } else {
            note = where_note("Pasted", bank, chno);
        }
        break;
    }
    case keys::alt_up:
    case keys::alt_down: {
        const int to = key == keys::alt_up ? chno - 1 : chno + 1;
        if (to < 0 || to > last) {
            note = unchanged_note(std::string(where) + " is already the " +
                                  (to < 0 ? "first" : "last"));
            return true;
        }
        swap_channels(EEPROM, bank, chno, to);
        follow(bank, to, list_rows);
        char to_where[16];
        std::snprintf(to_where, sizeof to_where, " to %03d", to);
        label = channel_step_label("Move", bank, chno) + to_where;
        // Two channels with the same record and mark of use swap to the same bank.
        unchanged = std::string(where) + " and its neighbour are alike";
        break;
    }
    case keys::alt_s: {
        sort_bank(EEPROM, bank);
        label = bank_label("Sort", bank);
        char text[40];
        std::snprintf(text, sizeof text, "bank %d is already in order", bank);
        unchanged = text;
        break;
    }
    default:
        return false;
    }
    if (!record_image_step(label, before)) {
        note = unchanged_note(unchanged);
    }
    return true;
}

void show_row_note(const std::string &note)
{
    put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    // A note names files, which may hold a bar: it is written as it is, without markup.
    put_part_text(24, 1, note.c_str(), 79, color_data.menu_text_color, ' ');
}

void display_list_key_line(int bank)
{
    const int marked = bank >= 1 ? marked_count(bank) : 0;
    if (marked > 0) {
        char line[120];
        std::snprintf(line, sizeof line,
                      " |%d| %s marked  |Ins| Mark  |Ctrl-A| All or none  |\x11\xC4\xD9| Edit "
                      "them  |F1| More",
                      marked, marked == 1 ? "channel" : "channels");
        put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
        put_text(24, 0, line, color_data.menu_text_color, color_data.menu_bold_color);
        return;
    }
    display_status_line();
    put_text(24, 44, "|Alt-BkSp| Undo  |Ctrl-Y| Redo  |F1| More", color_data.menu_text_color,
             color_data.menu_bold_color);
}
