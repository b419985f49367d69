// String fields: the one-line text editor of the dialogs.
#pragma once

#include "kit/dialog.h"
#include "kit/history.h"

using down_key_function_t = int (*)(char *buffer, int field_size, _history_data *history);

struct string_handle {
    int y;
    int x;
    int view_size;
    char *field;
    int field_size;
    _history_data *history;
    down_key_function_t down_key_function;
    // Set by dialog_string when a character typed found no place in the field (the text would
    // have grown past field_size, so a character that is not a blank was pushed out or
    // overwritten at the last place): the text left in the buffer is then not the one that was
    // typed. It stays set through later runs of the field until a key changes the text; keys
    // that move the cursor or switch the mode leave it set.
    int overlong;
};

string_handle *create_string(dialog_handle *dialog, int row, int column, int view_size,
                             char *buffer, int field_size, _history_data *history,
                             down_key_function_t down_key_function);
unsigned short dialog_string(string_handle *field);
void put_string(string_handle *field);
void remove_string(string_handle *field);
// `overlong`, when given, tells whether a typed character found no place (as in string_handle).
unsigned short dialog_string_help(int row, int column, int view_size, char *buffer, int field_size,
                                  _history_data *history, down_key_function_t down_key_function,
                                  int *overlong = nullptr);
