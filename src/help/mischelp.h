// The help file as the reader sees it: the chapter lookup with its text search, the parts of a
// link text, the globals file and the index of the links of the page on screen.
#pragma once

#include <climits>

// Sizes of the texts of a help level, terminator included.
constexpr int help_chapter_size = 22; // chapter names: 21 characters
constexpr int help_title_size = 81;   // chapter titles: 80
constexpr int help_search_size = 82;  // search texts: 81
constexpr int help_target_size = 256; // link targets: 255
constexpr int help_global_name_size = 256;
// A line of a help file or of the globals file is read up to this many characters.
constexpr int help_line_max = 254;

// The help file in use. Start-up points it at the program's own help file.
extern char help_file[PATH_MAX];
// The help on help, found beside the help file with the help file's extension.
constexpr const char *help_on_help_name = "TARN";
// The globals file, looked for in the current directory and then beside the help file.
constexpr const char *help_global_file = "HELP.GLB";

struct global_node {
    char *name;
    char flag;
    char *value;
    global_node *next;
};
// The globals of the help run, newest line first.
extern global_node *global_list;

void load_help_global_file();
void unload_help_global_file();
void destory_global_chain(global_node *node);
// A new copy of the value of the last line of that name (the caller frees it), or null.
char *get_global(const char *name);

struct link_node {
    char *target;
    int row;
    int column;
    int width;
    int quick_key;
    link_node *previous;
    link_node *next;
};
extern link_node *start_link;
extern link_node *end_link;

void create_link_node(const char *target, int row, int column, int width, int quick_key);
// Frees the node and every node after it; the chain ends before it.
void destroy_link_chain(link_node *node);
link_node *position_link_node(int row, int column);
link_node *find_link_node(int row, int column);
link_node *find_link_node_below(int row, int column);
link_node *find_link_node_above(int row, int column);
link_node *quick_key_link_node(int key);

// Splits a link text into its file (completed from help_file), chapter and search text, with
// the current file and chapter for what the text leaves out. `file` holds file_size bytes,
// `chapter` help_chapter_size and `search` help_search_size.
void split_hypertext_link(const char *link, char *file, int file_size, char *chapter,
                          char *search, const char *current_file, const char *current_chapter);

// Looks a chapter up: -1 when the file cannot be opened, 0 when the chapter is not in it, 1 when
// found, with the offset of its first body line, its number of body lines and its title (left
// alone when the chapter line has none; help_title_size bytes). With a search text, *found
// tells whether a body line holds it and *search_line is the first such line (from 0).
int get_help_info(const char *file, const char *chapter, const char *search, char *title,
                  long *offset, int *lines, int *search_line, int *found);
