// History lists: strings entered before, newest first.
#pragma once

struct _history_data {
    int count;
    int max_strlen;
    char **list;
};

void add_history(_history_data *history, const char *text);
// The "HISTORY" drop-down; 1 when an entry was chosen and copied into the buffer.
int history_panel(char *buffer, int field_size, _history_data *history);
// Frees the entries and the array and empties the record. The program's histories live for the
// whole run; this is for owners that end earlier (and for tests under the leak checker).
void free_history(_history_data *history);
