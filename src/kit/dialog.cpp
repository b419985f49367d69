/*
 * Opens and closes dialogs, and writes text at positions relative to their windows. Opening saves
 * the cursor and the active critical key list in the record, then installs the dialog's own;
 * closing puts them back. Dialogs therefore have to close in the reverse order of opening. The
 * nesting depth in dialog_level decides when insert mode starts afresh and which cursor shape
 * returns.
 */
#include "kit/dialog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "kit/misc.h"

unsigned short insert_mode_cursor()
{
    return insert_status ? video_data[video_adapter].insert_cursor
                         : video_data[video_adapter].overwrite_cursor;
}

dialog_handle *create_dialog(int row, int column, int height, int width, const char *title,
                             const unsigned short *key_list, int key_count)
{
    auto *d = static_cast<dialog_handle *>(
        kit_alloc(sizeof(dialog_handle), "TALMORE SAA/CUA Library", "C\\DIALOG", __LINE__));
    // The cursor is read before the window and the new cursor shape can change it.
    d->cursor_y = my_wherey();
    d->cursor_x = my_wherex();
    d->cursor_type = my_getcursor();
    d->win = create_window(row, column, height, width, color_data.menu_border_color,
                           color_data.menu_highlight_color, color_data.menu_text_color, title, 1, 3,
                           1, 0, 1);
    // Only the outermost dialog starts from the default insert mode; a nested one keeps what the
    // user has set.
    if (dialog_level == 0) {
        insert_status = default_insert_mode;
    }
    ++dialog_level;
    my_setcursor(insert_mode_cursor());
    d->save_line = nullptr;
    d->save_critical_key_list = critical_key_list;
    d->save_critical_key_count = critical_key_count;
    // The active list now belongs to this dialog's record until it closes.
    critical_key_list = nullptr;
    critical_key_count = 0;
    set_critical_key_list(key_list, key_count);
    return d;
}

void remove_dialog(dialog_handle *dialog)
{
    --dialog_level;
    // The outermost dialog restores the saved shape. A nested one goes by the current insert mode,
    // which may have changed while it was open, unless the saved type was 0x2000.
    if (dialog_level == 0) {
        my_setcursor(static_cast<unsigned short>(dialog->cursor_type));
    } else if (dialog->cursor_type == 0x2000) {
        my_setcursor(0x2000);
    } else {
        my_setcursor(insert_mode_cursor());
    }
    remove_window(dialog->win);
    // Drops this dialog's own list first; the saved pointer would otherwise overwrite the only
    // reference to it.
    clear_critical_key_list();
    critical_key_list = dialog->save_critical_key_list;
    critical_key_count = dialog->save_critical_key_count;
    my_gotoyx(dialog->cursor_y, dialog->cursor_x);
    std::free(dialog);
}

void put_dialog(dialog_handle *dialog, int row, int column, const char *label)
{
    put_text(dialog->win->y + row, dialog->win->x + column, label, color_data.menu_text_color,
             color_data.menu_bold_color);
}

void center_dialog(dialog_handle *dialog, int row, int left, int right, const char *label)
{
    center_text(dialog->win->y + row, dialog->win->x + left, right - left, label,
                color_data.menu_text_color, color_data.menu_bold_color);
}

int printf_dialog(dialog_handle *dialog, int row, int column, const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Text is cut at 255 characters, but the result is the length of the whole formatted text.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    put_dialog(dialog, row, column, buffer);
    return n;
}

int printf_center_dialog(dialog_handle *dialog, int row, int left, int right, const char *format,
                         ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    int span = right - left;
    // Cuts the text to the span: left 2 and right 40 end it after 38 characters at the latest.
    if (span >= 0 && span < static_cast<int>(sizeof buffer)) {
        buffer[span] = '\0';
    }
    center_dialog(dialog, row, left, right, buffer);
    return n;
}

// The row is saved in the initializer, before the body overwrites it.
status_row::status_row(const char *text) : saved(get_screen(24, 0, 1, 80))
{
    put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    put_text(24, 0, text, color_data.menu_text_color, color_data.menu_bold_color);
}

status_row::~status_row()
{
    put_screen(saved, 24, 0, 1, 80);
    free_screen(saved);
}
