// Framed, titled list boxes.
#pragma once

#include "kit/list.h"

// The height counts both border rows, so the list gets height - 2; a null title is drawn as empty.
list_handle *create_xlist(dialog_handle *dialog, int row, int column, int height, int width,
                          const char *title, const char *const *entries, int count, int *start,
                          int *selected, const char *prefix);
// Recolours the first and last rows of the list's window while dialog_list runs, and returns its
// key.
unsigned short dialog_xlist(list_handle *list);
void remove_xlist(list_handle *list);
