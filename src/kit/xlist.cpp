#include "kit/xlist.h"

list_handle *create_xlist(dialog_handle *dialog, int row, int column, int height, int width,
                          const char *title, const char *const *entries, int count, int *start,
                          int *selected, const char *prefix)
{
    // The frame and its title stay drawn; only the list inside keeps a record.
    window_handle *frame =
        create_window(dialog->win->y + row, dialog->win->x + column, height, width,
                      color_data.not_select_color, color_data.checkbox_bold_color,
                      color_data.not_select_color, title ? title : "", 0, 1, 1, 1, 0);
    remove_window(frame);
    return create_list(dialog, row + 1, column, height - 2, width, entries, count, start, selected,
                       prefix);
}

unsigned short dialog_xlist(list_handle *list)
{
    window_handle *w = list->win;
    int top = w->y;
    int bottom = w->y + w->height - 1;
    // The top line is kept as it was, so that the title gets its own hot colour back. A list
    // whose top line is off the screen has nothing to keep (the copy is null).
    screen_element *top_line = get_screen(top, w->x, 1, w->width);
    put_area(top, w->x, 1, w->width, 2, 0, color_data.checkbox_bold_color);
    put_area(bottom, w->x, 1, w->width, 2, 0, color_data.checkbox_bold_color);
    unsigned short key = dialog_list(list);
    put_screen(top_line, top, w->x, 1, w->width);
    put_area(bottom, w->x, 1, w->width, 2, 0, color_data.not_select_color);
    free_screen(top_line);
    return key;
}

void remove_xlist(list_handle *list)
{
    remove_list(list);
}
