/*
 * Turns keys pressed in a channel list into marks, copies and changes to the image in EEPROM.
 * Marks live beside the image in channel_marks and choose what the block handler acts on. That
 * handler returns false when it has nothing marked, or no block copied, to work with, which leaves
 * the key to the single-channel handler. Both take a snapshot before a change and hand it with a
 * label to record_image_step. When that reports no change, the note for row 24 is replaced by one
 * saying so.
 */
#include "editors/list_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/list_state.h"
#include "image/undo.h"
#include "kit/base.h"
#include "kit/stdpanel/error.h"

// Del is not among these, although channel_list_block_key acts on it when channels are marked.
const unsigned short list_edit_keys[list_edit_key_count] = {
    keys::alt_backspace, keys::ctrl_y,    keys::alt_shift_backspace,
    keys::ctrl_ins,      keys::shift_del, keys::shift_ins,
    keys::alt_up,        keys::alt_down,  keys::alt_s};

// Shift-Ins tells a block from a single channel by copied_more alone: one marked channel copied
// leaves it empty and is pasted as a single channel.
channel_copy copied_channel;
std::vector<channel_copy> copied_more;

const unsigned short list_mark_keys[list_mark_key_count] = {keys::ins, keys::shift_up,
                                                            keys::shift_down, keys::ctrl_a};

unsigned char channel_marks[bank_count][most_channels];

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

// Clearing copied_more drops the rest of an earlier block; otherwise the next Shift-Ins would
// paste this channel followed by those old ones.
void copy_channel(int bank, int chno)
{
    copied_more.clear();
    copied_channel.held = true;
    copied_channel.bank = bank;
    copied_channel.in_use = bank_flags(EEPROM, bank)[chno] != 0;
    std::memcpy(copied_channel.record, channel_record(EEPROM, bank, chno),
                sizeof copied_channel.record);
}

// Blanks a channel as Del does: its record (the reserved bytes stay) and its used flag.
void blank_channel(int bank, int chno)
{
    free_channel(EEPROM, bank, chno);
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

// Clears the bank's whole row of marks, including elements past the channels the bank really has.
void clear_marks(int bank)
{
    std::memset(channel_marks[bank - 1], 0, sizeof channel_marks[bank - 1]);
}

// Marks are not part of the image, so nothing here records an undo step. The note stays empty, and
// false leaves the key to another handler.
bool channel_list_mark_key(unsigned short key, int bank, int chno, int list_rows, std::string &note)
{
    note.clear();
    unsigned char *marks = channel_marks[bank - 1];
    const int last = channels_of_bank(bank) - 1;
    switch (key) {
    case keys::ins:
        marks[chno] = marks[chno] != 0 ? 0 : 1;
        // On the last channel the selection stays put, so a second Ins there takes the mark off
        // again.
        follow(bank, chno < last ? chno + 1 : chno, list_rows);
        return true;
    case keys::shift_up:
    case keys::shift_down: {
        // Held within the bank: Shift-Up on channel 0 gives 0 again, so the same channel is marked
        // twice and the selection stays.
        const int to = key == keys::shift_up ? std::max(0, chno - 1) : std::min(last, chno + 1);
        marks[chno] = 1;
        marks[to] = 1;
        follow(bank, to, list_rows);
        return true;
    }
    case keys::ctrl_a: {
        // A partly marked bank counts as not all marked, so Ctrl-A first completes the marks and
        // only the next press removes them.
        const bool all = marked_count(bank) == last + 1;
        std::memset(marks, all ? 0 : 1, static_cast<std::size_t>(last + 1));
        return true;
    }
    default:
        return false;
    }
}

std::string block_text(int count, int bank)
{
    char text[40];
    std::snprintf(text, sizeof text, "%d channel%s of bank %d", count, count == 1 ? "" : "s", bank);
    return text;
}

namespace
{

// The copies of the marked channels of bank b, in order.
std::vector<channel_copy> marked_copies(int bank)
{
    std::vector<channel_copy> copies;
    for (int k = 0; k < channels_of_bank(bank); ++k) {
        if (channel_marks[bank - 1][k] != 0) {
            channel_copy c;
            c.held = true;
            c.bank = bank;
            c.in_use = bank_flags(EEPROM, bank)[k] != 0;
            std::memcpy(c.record, channel_record(EEPROM, bank, k), sizeof c.record);
            copies.push_back(c);
        }
    }
    return copies;
}

// Needs at least one mark, since front() of an empty vector is undefined; channel_list_block_key
// returns before this when none is set. The first copy goes to copied_channel and the others, in
// channel order, to copied_more.
void copy_marked(int bank)
{
    std::vector<channel_copy> copies = marked_copies(bank);
    copied_channel = copies.front();
    copied_more.assign(copies.begin() + 1, copies.end());
}

void blank_marked(int bank)
{
    for (int k = 0; k < channels_of_bank(bank); ++k) {
        if (channel_marks[bank - 1][k] != 0) {
            blank_channel(bank, k);
        }
    }
}

// Pastes the copied block from channel chno of bank b down, or refuses it whole with a message.
// False when refused (nothing changed).
bool paste_block(int bank, int chno, std::string &label, std::string &note)
{
    // Joins the two parts of the copied block again, because paste_channels takes one contiguous
    // array.
    std::vector<channel_copy> copies{copied_channel};
    copies.insert(copies.end(), copied_more.begin(), copied_more.end());
    const int count = static_cast<int>(copies.size());
    const int last = channels_of_bank(bank) - 1;
    const block_paste_result r = paste_channels(EEPROM, copies.data(), count, bank, chno);
    char text[96];
    if (r.outcome == block_paste_outcome::not_fitting) {
        std::snprintf(text, sizeof text,
                      "%d channels do not fit from channel %03d: bank %d ends at channel %03d",
                      count, chno, bank, last);
        error_panel(text);
        // The note is built from the text just shown, so this must come before the buffer is used
        // again.
        note = std::string("Not pasted: ") + text;
        return false;
    }
    if (r.outcome == block_paste_outcome::refused) {
        std::snprintf(text, sizeof text, "Channel %03d: %s", r.refused_at, r.why.c_str());
        error_panel(text);
        std::snprintf(text, sizeof text, "Not pasted: %d channels onto bank %d from channel %03d",
                      count, bank, chno);
        note = text;
        return false;
    }
    std::snprintf(text, sizeof text, "Paste of %d channels onto bank %d from channel %03d", count,
                  bank, chno);
    label = text;
    // The last channel is inclusive: 5 channels pasted from channel 010 reach 010 + 5 - 1 = 014.
    std::snprintf(text, sizeof text, "Pasted %d channels onto bank %d, channels %03d to %03d",
                  count, bank, chno, chno + count - 1);
    note = text;
    return true;
}

} // namespace

bool channel_list_block_key(unsigned short key, int bank, int chno, int list_rows,
                            std::string &note)
{
    note.clear();
    const int marked = marked_count(bank);
    const bool block_copied = copied_channel.held && !copied_more.empty();
    // Shift-Ins depends on what was copied and ignores the marks; the other keys need a mark.
    // False here lets the same key act on the selected channel alone.
    if (key == keys::shift_ins ? !block_copied : marked == 0) {
        return false;
    }
    // Must be taken before the switch: record_image_step compares against it, and a snapshot taken
    // after the change would hide that change.
    const image_state before = current_image_state();
    const std::string block = block_text(marked, bank);
    std::string label;
    std::string unchanged; // what the note says when the key changed nothing
    switch (key) {
    case keys::del:
        blank_marked(bank);
        label = "Del of " + block;
        note = "Blanked " + block;
        unchanged = "The marked channels are already blank and free";
        break;
    // Copying leaves the image alone, so it returns without recording a step.
    case keys::ctrl_ins:
        copy_marked(bank);
        note = "Copied " + block;
        return true;
    case keys::shift_del:
        // The copy must come first, or the blanked channels would be what is kept for pasting.
        copy_marked(bank);
        blank_marked(bank);
        label = "Cut of " + block;
        note = "Cut " + block;
        unchanged = "Copied " + block + ", already blank and free";
        break;
    case keys::shift_ins:
        // A refused paste still counts as handled: paste_block has already shown the error and set
        // the note, and there is no step to record.
        if (!paste_block(bank, chno, label, note)) {
            return true;
        }
        char from[48];
        std::snprintf(from, sizeof from, "The channels from %03d on already hold the copy", chno);
        unchanged = from;
        break;
    case keys::alt_up:
    case keys::alt_down: {
        const int step = key == keys::alt_up ? -1 : 1;
        // False means the block could not move, so the selection stays too.
        if (!move_marked_channels(EEPROM, bank, channel_marks[bank - 1], step)) {
            note = unchanged_note(std::string("The marked channels are already at the ") +
                                  (step < 0 ? "top" : "bottom"));
            return true;
        }
        // The selected channel need not be one of the marked ones. With channel 0 selected and a
        // block further down moved up, chno + step is -1, which the clamp brings back to 0.
        follow(bank, std::clamp(chno + step, 0, channels_of_bank(bank) - 1), list_rows);
        label = "Move of " + block + (step < 0 ? " up" : " down");
        note = "Moved " + block + (step < 0 ? " up" : " down");
        unchanged = "The marked channels and their neighbours are alike";
        break;
    }
    case keys::alt_s:
        sort_marked_channels(EEPROM, bank, channel_marks[bank - 1]);
        label = "Sort of " + block;
        note = "Sorted " + block;
        unchanged = "The marked channels are already in order";
        break;
    default:
        return false;
    }
    // Each case that gets here has set label, note and unchanged; the last replaces the note when
    // the image came out the same as before.
    if (!record_image_step(label, before)) {
        note = unchanged_note(unchanged);
    }
    return true;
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

// An empty result means the key was neither undo nor redo, since an empty history gives a text of
// its own.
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

// After a key that changed nothing, Alt-Backspace would take back some earlier step, so its label
// is added; with no step left, the text stands alone.
std::string unchanged_note(const std::string &what)
{
    const undo_step *next = image_history().next_undo();
    return next == nullptr ? what : what + "; undo: " + next->label;
}

bool channel_list_edit_key(unsigned short key, int bank, int chno, int list_rows, std::string &note)
{
    note.clear();
    // Handled before the snapshot and returned at once, so that an undo or redo is not itself
    // recorded as a new step.
    if (is_undo_key(key) || is_redo_key(key)) {
        note = undo_or_redo(key);
        // The marks named places, and an undone or redone move puts other channels there: they
        // go, so that the next block action cannot take channels the user did not mark.
        clear_marks(bank);
        return true;
    }
    const image_state before = current_image_state();
    const int last = channels_of_bank(bank) - 1;
    std::string label;
    // What the note says when the key changed nothing.
    std::string unchanged;
    char where[16];
    // The remainder keeps the number short enough for the 16-byte buffer.
    std::snprintf(where, sizeof where, "channel %03d", chno % 1000);
    switch (key) {
    case keys::ctrl_ins:
        copy_channel(bank, chno);
        note = where_note("Copied", bank, chno);
        return true;
    case keys::shift_del:
        // Copied before it is blanked, since the copy is read from the image.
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
        // Only these two outcomes go on to be recorded; for the others the reason in why is shown
        // and the key ends here.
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
        // Not clamped, so that a move past either end can be told apart and answered with a note
        // instead of a swap.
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
        // Gives, for instance, "Move of bank 1 channel 003 to 004".
        label = channel_step_label("Move", bank, chno) + to_where;
        // Two channels with the same record and mark of use swap to the same bank.
        unchanged = std::string(where) + " and its neighbour are alike";
        break;
    }
    case keys::alt_s: {
        // The selection keeps its line, so after sorting it may stand on a different channel.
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
    // The row is cleared first, or the end of a longer earlier text would remain behind a short
    // note.
    put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    // A note names files, which may hold a bar: it is written as it is, without markup.
    put_part_text(24, 1, note.c_str(), 79, color_data.menu_text_color, ' ');
}

void display_list_key_line(int bank)
{
    // Bank 0, the default, stands for no bank: it must not reach marked_count, which would index
    // element -1.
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
    // Must come before the text at column 44, because it clears the whole row. Bars take no
    // column, so its own text ends at column 41 and the addition, 35 characters long, ends at
    // column 78.
    display_status_line();
    put_text(24, 44, "|Alt-BkSp| Undo  |Ctrl-Y| Redo  |F1| More", color_data.menu_text_color,
             color_data.menu_bold_color);
}
