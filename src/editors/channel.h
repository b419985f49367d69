// The bank data panels: bank selection, bank information, and the channel lists and channel
// editors of banks 1-3 (receive and transmit frequency) and banks 4-5 (frequency, offset and
// shift). Every change goes straight into the working image EEPROM.
#pragma once

#include <vector>

#include "image/eep.h"
#include "image/geometry.h"

// The current bank, 1 to 5, and the first visible row of the bank list: they live for the run,
// so the selection panel reopens on the last bank chosen.
extern int bank_sel_select;
extern int bank_sel_start;

// Lines of the channel list (20 for banks 1-3, 10 for banks 4-5), and pointers to them for the
// list box. Each line is at most 80 characters and a terminator.
constexpr int channel_line_size = 81;
extern char channel_list[most_channels][channel_line_size];
extern char *channel_list_ptr[most_channels];
// Each bank's place in its list and the lists' key line: editors/list_state.h.

// The text shown for a stored tone byte (its low six bits) in a 5-character column: the tone, or
// "?NN" right-aligned when the stored index names no tone. `text` holds 6 bytes.
void tone_column(char *text, u8 tone_byte);

void bank_sel_panel();
int bank_inf_panel();

void make_channel_list_123(const ch *records);
void channel_list_123();
// The channel editors: 1 when the editor ended with OK and stored the channel, else 0. OK marks
// a free channel in use; a channel in use keeps its flag byte.
int channel_edit_panel_123(ch *records, int chno);

void make_channel_list_45(const cb_ch *records);
void channel_list_45();
int channel_edit_panel_45(cb_ch *records, int chno);

// The bulk editor of the channel lists, for the channels `chnos` (0-based) of the current bank,
// marked in its list: each field shows the value all of them share, or is blank (no choice)
// where they differ; OK stores the fields the user changed into every one of them, each judged
// by the rules of the editor of one channel (a refusal names the channel and nothing is
// stored), and keeps every other byte. A free channel is taken as blank, as the editor of one
// channel opens it, and OK marks it in use; OK with nothing changed stores nothing. 1 when OK
// stored the channels, else 0.
int channel_bulk_edit_123(ch *records, const std::vector<int> &chnos);
int channel_bulk_edit_45(cb_ch *records, const std::vector<int> &chnos);
