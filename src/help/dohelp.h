// The viewer on one chapter and the search panel.
#pragma once

#include <string>

#include "help/mischelp.h"
#include "kit/history.h"

// One open level of the help: a chapter shown, and where the user left it.
struct help_level {
    std::string file;
    char chapter[help_chapter_size] = "";
    char search[help_search_size] = "";
    char title[help_title_size] = "";
    long offset = 0;
    int lines = 0;
    int search_line = 0;
    int search_found = 0;
    int top = 0;
    int link_row = 0;
    int link_column = 0;
    int last_key = 0;
};

// The most levels open at once, over all help runs (a help opened from inside the help counts
// on): a further link shows "not enough free memory" and the page stays.
constexpr int help_level_limit = 32;
extern int help_levels_open;

// Help files picked with LdFile, for the rest of the run.
extern _history_data hfile_history;

// What dialog_help leaves for its level.
enum class help_view_end {
    key,        // a key ended the viewer; the link text (if any) is the next level
    draw_failed // the file could not be drawn again: the level closes
};

// Runs the viewer on the level's chapter until a key ends it; the key is stored in the level.
// Returns the link text of the level to open next (a heap string the caller frees) or null.
char *dialog_help(help_level &level, help_view_end &end);

// The "SEARCH" panel on a buffer of help_search_size - 1 bytes; returns the key that closed it.
// The buffer takes the new text unless that key was Esc.
unsigned short hsearch_panel(char *buffer);
