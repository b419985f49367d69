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

// Row 24 while a list says that a terminal's paste is no command (paste_note): show() saves the
// row and writes the note; put_back(), at the next key, and the end of the holder give the row
// back as it was.
class paste_note_row
{
  public:
    paste_note_row() = default;
    ~paste_note_row();
    paste_note_row(const paste_note_row &) = delete;
    paste_note_row &operator=(const paste_note_row &) = delete;
    void show();
    void put_back();

  private:
    screen_element *saved_ = nullptr;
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
