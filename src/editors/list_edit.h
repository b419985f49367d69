// The editing keys of the channel lists and the notes they leave on row 24: undo and redo of
// every change to the image (Alt-Backspace; Ctrl-Y or Alt-Shift-Backspace), copy, cut and paste
// of a channel (Ctrl-Ins, Shift-Del, Shift-Ins), moving it one place (Alt-Up, Alt-Down) and
// sorting the bank (Alt-S). Each change is one step of the image's undo history.
#pragma once

#include <string>
#include <vector>

#include "image/bank_edit.h"

// The editing keys, for the channel lists' key list.
constexpr int list_edit_key_count = 9;
extern const unsigned short list_edit_keys[list_edit_key_count];

// The marking keys of the channel lists, for their key list: Ins marks or unmarks the selected
// channel and moves to the next, Shift-Up and Shift-Down mark it and the one moved to, Ctrl-A
// marks the whole bank, or unmarks it when all of it is marked.
constexpr int list_mark_key_count = 4;
extern const unsigned short list_mark_keys[list_mark_key_count];

// The marked channels of the channel list that is open, per bank (element b-1, channel k): 1 for
// marked. A list opens and closes with none marked.
extern unsigned char channel_marks[bank_count][most_channels];
int marked_count(int bank);
void clear_marks(int bank);

// Acts on a marking key in the list of bank b with channel chno selected; moves the selection.
// True when the key was one of them; `note` gets the text for row 24.
bool channel_list_mark_key(unsigned short key, int bank, int chno, int list_rows,
                           std::string &note);

// The channel last copied or cut; it lasts for the run, across banks. A block of marked channels
// copied or cut is copied_channel (the first of them) followed by copied_more (the others, in
// order); after one channel copied, copied_more is empty.
extern channel_copy copied_channel;
extern std::vector<channel_copy> copied_more;

// "5 channels of bank 1": what the notes and steps of a block say they acted on.
std::string block_text(int count, int bank);

// With channels of bank b marked, Del, Ctrl-Ins, Shift-Del, Alt-Up, Alt-Down and Alt-S act on
// the marked channels as a block; Shift-Ins with a block copied pastes it from channel chno down
// (marked or not). One step of the undo history each. True when the key acted so; `note` gets
// what was done to how many channels.
bool channel_list_block_key(unsigned short key, int bank, int chno, int list_rows,
                            std::string &note);

// The name of a step on one channel: "Del of bank 1 channel 003".
std::string channel_step_label(const char *what, int bank, int chno);

// Undo and redo, the same in the lists and in the menus: the note for row 24, empty when the key
// is not one of them or there was nothing to undo or redo.
bool is_undo_key(unsigned short key);
bool is_redo_key(unsigned short key);
std::string undo_or_redo(unsigned short key);

// Acts on an editing key in the channel list of bank b (1 to 5) with channel chno (0-based)
// selected and `list_rows` rows shown; moves the list's selection and first row with a moved
// channel. True when the key was one of them; `note` gets the text for row 24 (empty for none).
bool channel_list_edit_key(unsigned short key, int bank, int chno, int list_rows,
                           std::string &note);

// What row 24 says when a terminal's paste reaches a list or a menu.
extern const char *const paste_not_a_command;

// The note of a key that changed nothing: `what` ("bank 1 is already in order"), and the step
// the next undo would take back, since that step is not this key's ("; undo: Open of A.EWD").
std::string unchanged_note(const std::string &what);

// Writes a note on row 24 (blanks before it, the rest of the row cleared).
void show_row_note(const std::string &note);

// The channel lists' key line: the one display_status_line draws, then undo and redo, and F1
// for the rest of the keys. With channels of bank b marked, how many and the keys for them.
void display_list_key_line(int bank = 0);
