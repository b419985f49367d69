/*
 * Opens the help over the whole screen and runs its pages as nested levels. help_system sets up
 * the window, the globals and the key line, then starts help at depth 0; a link followed there is
 * a further recursive call of help, so going back is a plain return to the page before.
 * dialog_help hands up a link text or a last key, and that key decides whether a level draws its
 * page again or closes too. The links and globals are shared lists, which help_system replaces for
 * the length of its run.
 */
#include "help/help.h"
#include "kit/dialog.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "help/dohelp.h"
#include "help/mischelp.h"
#include "kit/stdpanel/error.h"
#include "kit/window.h"

// The kit's own name for a help file, until start-up names the program's.
char help_file[PATH_MAX] = "TALMORE.HLP";

namespace
{

constexpr int text_rows = 21;

// The last message of a page that could not be drawn again. When the levels below close one by
// one on the same vanished file, it is shown once.
std::string failed_drawing;

// The file's path as the border shows it: a path too long for the border keeps its end.
std::string shown_path(const std::string &path)
{
    constexpr std::size_t room = 78;
    if (path.size() <= room) {
        return path;
    }
    // The dots count too: a path of 80 characters becomes "..." and its last 75, which makes 78.
    return "..." + path.substr(path.size() - (room - 3));
}

void draw_frame(const help_level &level)
{
    const _color_data &c = color_data;
    const std::string title = shown_path(level.file);
    remove_window(create_window(0, 0, 24, 80, c.help_border_color, c.help_border_color,
                                c.help_text_color, title.c_str(), 1, 2, 1, 1, 0));
    if (level.lines > text_rows) {
        put_scroll_bar(1, 79, 22, c.help_border_color, level.top, level.lines - text_rows);
    }
    center_text(1, 0, 80, level.title, c.help_chapter_color, c.help_chapter_color);
    put_text(23, 24, "Done|<ESC>|", c.button_color, c.button_key_color);
    put_text(23, 36, "Back-track|<BackSpace>|", c.button_color, c.button_key_color);
}

void show_error(const char *format, const char *first, const char *second = nullptr)
{
    char message[512];
    // A format with a single %s is fine with second left null, as snprintf ignores arguments its
    // format does not use.
    std::snprintf(message, sizeof message, format, first, second);
    error_panel(message);
}

// Counts a level as open while it runs.
struct open_level {
    // Counting in the constructor and destructor covers each return of help, the failing ones
    // included.
    open_level() { ++help_levels_open; }
    ~open_level() { --help_levels_open; }
    open_level(const open_level &) = delete;
    open_level &operator=(const open_level &) = delete;
};

} // namespace

int help(int depth, const char *link, const char *current_file, const char *current_chapter)
{
    open_level counted;
    help_level level;
    char file[PATH_MAX];
    split_hypertext_link(link, file, sizeof file, level.chapter, level.search, current_file,
                         current_chapter);
    level.file = file;
    for (;;) {
        // last_key is 0 only before the first viewing, so the lookup runs once per level, and a
        // return from a deeper level keeps the top line and link the user left.
        if (level.last_key == 0) {
            const int found = get_help_info(level.file.c_str(), level.chapter, level.search,
                                            level.title, &level.offset, &level.lines,
                                            &level.search_line, &level.search_found);
            if (found < 0) {
                show_error("cannot open help file \"%s\"", level.file.c_str());
                return -1;
            }
            if (found == 0) {
                show_error("chapter \"%s\" not found in file \"%s\"", level.chapter,
                           level.file.c_str());
                return -1;
            }
            if (level.search[0] != '\0' && !level.search_found) {
                show_error("search string \"%s\" not found", level.search);
                return -1;
            }
            failed_drawing.clear();
            if (level.search_line > 10) {
                if (level.search_line + 11 <= level.lines) {
                    level.top = level.search_line - 10;
                } else if (level.lines - text_rows > 0) {
                    level.top = level.lines - text_rows;
                }
            }
        }
        draw_frame(level);
        help_view_end end = help_view_end::key;
        char *next = nullptr;
        // At depth 0 there is no page to go back to, so Backspace runs the viewer again.
        do {
            next = dialog_help(level, end);
        } while (end == help_view_end::key && !next && depth == 0 &&
                 level.last_key == keys::backspace);
        if (end == help_view_end::draw_failed) {
            char message[512];
            std::snprintf(message, sizeof message, "help file changed or removed: \"%s\"",
                          level.file.c_str());
            if (failed_drawing != message) {
                error_panel(message);
                failed_drawing = message;
            }
            return -1;
        }
        failed_drawing.clear();
        if (next) {
            level.last_key = help(depth + 1, next, level.file.c_str(), level.chapter);
            std::free(next);
        }
        // Esc from a deeper level closes this one as well, and so on up to help_system. Backspace
        // or -1 from below draws this page again.
        if (!next || level.last_key == keys::esc) {
            return level.last_key;
        }
    }
}

void help_system(const char *topic)
{
    // Checked before anything is set aside, so this return has nothing to put back.
    if (help_levels_open >= help_level_limit) {
        error_panel("not enough free memory");
        return;
    }
    // A run can start inside another, from F1 in the search panel, while the outer viewer still
    // holds a pointer into its link chain. This run starts with empty lists and leaves the outer
    // nodes alone.
    global_node *outer_globals = global_list;
    link_node *outer_start = start_link;
    link_node *outer_end = end_link;
    global_list = nullptr;
    start_link = end_link = nullptr;
    load_help_global_file();

    const int row = my_wherey();
    const int column = my_wherex();
    const unsigned short shape = my_getcursor();
    my_setcursor(0x2000);

    const _color_data &c = color_data;
    window_handle *window = create_window(0, 0, 24, 80, c.help_border_color, c.help_border_color,
                                          c.help_text_color, "", 1, 2, 1, 0, 0);
    // The window covers rows 0 to 23, so row 24 is saved separately.
    screen_element *key_line = get_screen(24, 0, 1, 80);
    static const char *const labels[10] = {"Help",   "Contns", "Index", "", "", "Search",
                                           "LdFile", "",       "",      ""};
    put_fkeys(c.fkey_numbers_color, c.help_f_keys_color, labels);

    help(0, topic, help_file, "*");

    remove_window(window);
    put_screen(key_line, 24, 0, 1, 80);
    free_screen(key_line);
    my_gotoyx(row, column);
    if (dialog_level > 0 && shape != 0x2000) {
        my_setcursor(insert_mode_cursor());
    } else {
        my_setcursor(shape);
    }

    // This run's lists must be freed before the outer pointers return, or the outer page would
    // lose its links.
    unload_help_global_file();
    destroy_link_chain(start_link);
    global_list = outer_globals;
    start_link = outer_start;
    end_link = outer_end;
}
