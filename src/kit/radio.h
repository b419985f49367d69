// Radio sets: mutually exclusive choices.
#pragma once

#include "kit/dialog.h"

// One choice: its offset in the set, counted from 1, and its label.
struct radio_handle {
    int relative_y;
    int relative_x;
    const char *text;
};

// y and x are screen cells, not offsets in the dialog. list and element_selected point to the
// caller's data, which remove_radioset leaves alone.
struct radioset_handle {
    int y;
    int x;
    const radio_handle *list;
    int count;
    int *element_selected;
};

radioset_handle *create_radioset(dialog_handle *dialog, int row, int column, int height, int width,
                                 const radio_handle *choices, int count, int *selected);
unsigned short dialog_radioset(radioset_handle *set);
void put_radioset(int row, int column, const radio_handle *choices, int count, int selected);
unsigned short dialog_radioset_help(int row, int column, const radio_handle *choices, int count,
                                    int *selected);
void remove_radioset(radioset_handle *set);
