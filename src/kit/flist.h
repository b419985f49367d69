// The file list box of the file selection panel: file names two to a row in a framed window,
// the selected file's detail line below it, and the panel's File field kept up to date.
#pragma once

#include "kit/dialog.h"
#include "kit/string.h"

struct flist_handle {
    window_handle *win;
    char **list;  // the detail lines, one per file, kept by reference
    char **names; // the whole file names, in the same order (a name may hold blanks)
    int count;
    int *start;            // caller's first visible entry, 1-based and odd
    int *element_selected; // caller's selection, 1-based
    int detail_y;          // screen cell of the detail line
    int detail_x;
    const char *path;          // the directory listed, ending in '/'
    string_handle *file_field; // the File field that shows path and selected name
    char *typed;               // the type-ahead prefix
};

// Width of the list window.
constexpr int flist_width = 31;
// Cells of the detail line.
constexpr int flist_detail_width = 60;

// A list at the dialog-relative cell, height rows high, with the title on its top line and the
// info text in its bottom line; the detail line at the dialog-relative (detail_row,
// detail_column).
flist_handle *create_flist(dialog_handle *dialog, int row, int column, int height,
                           const char *title, const char *info, char **entries, char **names,
                           int count, int *first, int *selection, int detail_row, int detail_column,
                           const char *path, string_handle *file_field);
// Gives the list the focus until a key of the critical key list; returns that key.
unsigned short dialog_flist(flist_handle *flist);
// Frees the record; the drawing stays until the dialog's window goes.
void remove_flist(flist_handle *flist);
// Draws the entries, the scroll bar and the detail line.
void put_flist(flist_handle *flist);
unsigned short dialog_flist_help(flist_handle *flist);
