// Push buttons.
#pragma once

#include "kit/dialog.h"

struct button_handle {
    // Absolute screen cell of the label's first character, no longer relative to the dialog.
    int y;
    int x;
    const char *text; // kept by reference
};

button_handle *create_button(dialog_handle *dialog, int row, int column, const char *label);
// Enter comes back as space, so callers test one key for a press.
unsigned short dialog_button(button_handle *button);
void push_button(button_handle *button);
void pull_button(button_handle *button);
void remove_button(button_handle *button);
void put_button(int row, int column, const char *label);
