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
};

list_handle *create_list(dialog_handle *dialog, int row, int column, int rows, int width,
                         const char *const *entries, int count, int *start, int *selected,
                         const char *prefix);
unsigned short dialog_list(list_handle *list);
void remove_list(list_handle *list);
void put_list(int row, int column, int rows, int width, const char *const *entries, int count,
              int start, int selected);
unsigned short dialog_list_help(int row, int column, int rows, int width,
                                const char *const *entries, int count, int *start, int *selected,
                                int typed);
