// The menu widget: a framed pop-up list of commands.
#pragma once

#include "kit/window.h"

struct menu_handle {
    int y;
    int x;
    const char *text;
    const char *hot_key;
    unsigned short key1;
    unsigned short key2;
    int return_value;
    const char *status_line;
};

window_handle *create_menu(int row, int column, int height, int width, const menu_handle *menu,
                           int count);
// A key that no line of a menu takes is offered to the handler the program installs (none at
// first). The handler returns true when it wrote a note on row 24: the note stays there until
// the next key, in place of the line's status text.
using menu_key_handler = bool (*)(unsigned short key);
void set_menu_key_handler(menu_key_handler handler);
// Row 24 holds a note the program just wrote (what a command did): the next menu leaves it
// there, in place of its first line's status text, until the next key.
void keep_row_note_for_next_menu();

// The chosen line's return_value, -1 for Esc, -2 for Left, -3 for Right.
int dialog_selector(const menu_handle *menu, int count, int width);
void put_menu_item(int row, int column, int width, const char *label, const char *hot_key);
void select_menu_item(int row, int column, int width);
void put_menu_status_line(const char *text);
