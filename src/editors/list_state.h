// What the channel lists keep for the run and show on row 24: each bank's place in its list,
// and the lists' key line. Both the lists (editors/channel) and their editing keys
// (editors/list_edit) stand on this module, so neither needs the other's header for it.
#pragma once

#include "image/geometry.h"

// Per bank (element b-1): first visible row and 1-based selected line of its channel list. They
// live for the run, so each bank's list reopens where it was left.
extern int channel_start[bank_count];
extern int channel_select[bank_count];

// The channel lists' key line on row 24: Del, Enter and F10. The program also shows it at
// start-up, until the first menu writes its own.
void display_status_line();
