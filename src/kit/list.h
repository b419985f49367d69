// List boxes.
#pragma once

#include "kit/dialog.h"

struct list_handle {
    window_handle *win;
    const char *const *list; // the caller's entries, kept by reference
    int count;
    int *start;
    int *element_selected;
    int view_x;
    // Typing ignores the entries' leading blanks (" 88.5" is chosen by "88"); off unless the
    // panel sets it after create_list.
    int skip_blanks;
    // Entries the user marked (a channel list's marked channels): marks[k - 1] nonzero for
    // entry k. Marked rows are drawn in select_color; null for a list without marks.
    const unsigned char *marks;
};

list_handle *create_list(dialog_handle *dialog, int row, int column, int rows, int width,
                         const char *const *entries, int count, int *start, int *selected,
                         const char *prefix);
unsigned short dialog_list(list_handle *list);
void remove_list(list_handle *list);
void put_list(int row, int column, int rows, int width, const char *const *entries, int count,
              int start, int selected, const unsigned char *marks = nullptr);
// `skip_blanks`: typed letters may match an entry after its leading blanks.
unsigned short dialog_list_help(int row, int column, int rows, int width,
                                const char *const *entries, int count, int *start, int *selected,
                                int typed, int skip_blanks = 0,
                                const unsigned char *marks = nullptr);
