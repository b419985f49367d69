// Dialogs: windows opened for a panel, with the cursor, insert mode and key list they install.
#pragma once

#include "kit/window.h"

struct dialog_handle {
    int cursor_y;
    int cursor_x;
    unsigned int cursor_type;
    window_handle *win;
    screen_element *save_line; // always null
    unsigned short *save_critical_key_list;
    int save_critical_key_count;
};

dialog_handle *create_dialog(int row, int column, int height, int width, const char *title,
                             const unsigned short *key_list, int key_count);
void remove_dialog(dialog_handle *dialog);
void put_dialog(dialog_handle *dialog, int row, int column, const char *label);
void center_dialog(dialog_handle *dialog, int row, int left, int right, const char *label);
int printf_dialog(dialog_handle *dialog, int row, int column, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int printf_center_dialog(dialog_handle *dialog, int row, int left, int right, const char *format,
                         ...) __attribute__((format(printf, 5, 6)));

// Cursor shape for the current insert mode on the current adapter.
unsigned short insert_mode_cursor();

// Saves row 24, fills it with blanks in menu_text_color and writes a key help line there;
// the destructor puts the row back. Panels that show their own key line hold one.
class status_row {
  public:
    explicit status_row(const char *text);
    ~status_row();
    status_row(const status_row &) = delete;
    status_row &operator=(const status_row &) = delete;

  private:
    screen_element *saved;
};
