#include "help/dohelp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "help/help.h"
#include "help/puthelp.h"
#include "kit/button.h"
#include "kit/focus.h"
#include "kit/misc.h"
#include "kit/stdpanel/error.h"
#include "kit/stdpanel/filehelp.h"
#include "kit/string.h"

int help_levels_open = 0;
_history_data hfile_history = {};

namespace
{

constexpr const char *library = "Help System";
constexpr const char *module = "C\\DOHELP";

// The text takes screen rows 2 to 22, below the chapter title on row 1 and above the buttons on
// row 23. help.cpp has the same number, and the two must change together, as must the 22 in the
// key loop.
constexpr int text_rows = 21;
constexpr int search_max = 80;

using keys::alt_s, keys::f6, keys::f7, keys::is_key;

char *copy_text(const std::string &text)
{
    // The terminator is copied too, so an empty text still gives a non-null string; null is kept
    // for the case that no further level is wanted.
    auto *copy = static_cast<char *>(kit_alloc(text.size() + 1, library, module, __LINE__));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Waits for a key with the selected link (if any) marked and the cursor on it.
unsigned short read_key_on(const link_node *selected)
{
    if (!selected) {
        my_setcursor(0x2000);
        return my_getch();
    }
    // The mark stays within columns 1 to 78, inside the side borders: a link at column 70 with
    // width 20 would end at 89 and is cut at 78. A link that starts past 78 marks nothing and only
    // gets the cursor at 78.
    const int first = selected->column < 1 ? 1 : selected->column;
    int last = selected->column + selected->width - 1;
    if (last > 78) {
        last = 78;
    }
    // Indexed by screen column, so each attribute goes back to its own cell once a key has come.
    // The mark never outlives the wait, and the next link can be marked without clearing this one.
    unsigned char saved[80] = {};
    for (int c = first; c <= last; ++c) {
        saved[c] = screen[selected->row * 80 + c].attr;
        put_attr(selected->row, c, color_data.help_highlight_color);
    }
    my_gotoyx(selected->row, first > 78 ? 78 : first);
    my_setcursor(insert_mode_cursor());
    const unsigned short key = my_getch();
    my_setcursor(0x2000);
    for (int c = first; c <= last; ++c) {
        put_attr(selected->row, c, saved[c]);
    }
    return key;
}

bool has_special(const char *text)
{
    // In a link text '^' ends the file and '%' ends the chapter, so a search text holding either
    // would be split at the wrong place. A match never starts at '^' or '@' in a page line.
    return std::strpbrk(text, "%^!@") != nullptr;
}

// The LdFile file panel: the help file's directory and extension as the starting name.
bool choose_help_file(std::string &chosen)
{
    // With help_file "/h/MAIN.HLP" the panel starts on "/h/.HLP". The dot is looked for only after
    // the last slash, so a dot in a directory name is not taken for an extension.
    const std::string path = help_file;
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : last.substr(dot);
    char name[file_name_size];
    std::snprintf(name, sizeof name, "%s%s", dir.c_str(), ext.c_str());
    char pattern[file_pattern_size] = "*.*";
    if (file_panel("SELECT HELP FILE", 2, name, pattern, &hfile_history) == keys::esc) {
        return false;
    }
    chosen = name;
    return true;
}

} // namespace

namespace
{

// The viewer on one drawing of a chapter: the selected link, and where the next drawing takes
// up the selection.
struct viewer {
    help_level &level;
    link_node *selected = nullptr;
    int noted_row = 0; // the link to select after the next drawing (0, 0: none)
    int noted_column = 0;
    int scrolled = 0; // +1 after Down scrolled, -1 after Up

    // Keeps the top line and the selected link in the level, and notes the link for a redraw.
    void save()
    {
        level.link_row = selected ? selected->row : 0;
        level.link_column = selected ? selected->column : 0;
        noted_row = level.link_row;
        noted_column = level.link_column;
    }
};

// Tab and Right, Shift-Tab and Left: the next and the previous link, round the page. Down and
// Up: the link below or above, or a line's scroll when there is none. True when the key was one
// of them; `redraw` when the page scrolled.
bool link_key(viewer &v, unsigned short key, bool &redraw)
{
    help_level &level = v.level;
    if (key == keys::tab || is_key(key, keys::right, keys::grey_right)) {
        if (v.selected) {
            v.selected = v.selected->next ? v.selected->next : start_link;
        }
    } else if (key == keys::shift_tab || is_key(key, keys::left, keys::grey_left)) {
        if (v.selected) {
            v.selected = v.selected->previous ? v.selected->previous : end_link;
        }
    } else if (is_key(key, keys::down, keys::grey_down)) {
        link_node *below =
            v.selected ? find_link_node_below(v.selected->row, v.selected->column) : nullptr;
        if (below) {
            v.selected = below;
        } else if (level.top + 22 <= level.lines) {
            ++level.top;
            if (v.selected) {
                v.noted_row = v.selected->row - 1;
                v.noted_column = v.selected->column;
            }
            v.scrolled = 1;
            redraw = true;
        }
    } else if (is_key(key, keys::up, keys::grey_up)) {
        link_node *above =
            v.selected ? find_link_node_above(v.selected->row, v.selected->column) : nullptr;
        if (above) {
            v.selected = above;
        } else if (level.top > 0) {
            --level.top;
            if (v.selected) {
                v.noted_row = v.selected->row + 1;
                v.noted_column = v.selected->column;
            }
            v.scrolled = -1;
            redraw = true;
        }
    } else {
        return false;
    }
    return true;
}

// Home, End, PgUp and PgDn: a chapter longer than the window moves to its start, its end, or a
// window up or down. True when the key was one of them; `redraw` when the chapter moved.
bool page_key(help_level &level, unsigned short key, bool &redraw)
{
    if (!is_key(key, keys::home, keys::grey_home) && !is_key(key, keys::end, keys::grey_end) &&
        !is_key(key, keys::pgup, keys::grey_pgup) && !is_key(key, keys::pgdn, keys::grey_pgdn)) {
        return false;
    }
    if (level.lines <= text_rows) {
        return true;
    }
    const int last_top = level.lines - text_rows;
    if (is_key(key, keys::home, keys::grey_home)) {
        level.top = 0;
    } else if (is_key(key, keys::end, keys::grey_end)) {
        level.top = last_top;
    } else if (is_key(key, keys::pgup, keys::grey_pgup)) {
        level.top = level.top - text_rows < 0 ? 0 : level.top - text_rows;
    } else {
        level.top = level.top + text_rows > last_top ? last_top : level.top + text_rows;
    }
    redraw = true;
    return true;
}

// The keys that end the viewer: Enter on a link, F1 (the help on help), F2 (the contents), F3
// (the index), F6 (a search, through the SEARCH panel), F7 (another help file, through the file
// panel), Backspace and Esc. True when the viewer ends, with `next` the link text of the level to
// open (empty for Backspace and Esc).
bool ending_key(viewer &v, unsigned short key, char *search_text, std::string &next)
{
    if (key == keys::enter || key == keys::pad_enter) {
        if (!v.selected) {
            return false;
        }
        v.save();
        next = v.selected->target;
        return true;
    }
    if (key == keys::f1 || key == keys::f2 || key == keys::f3) {
        v.save();
        next = key == keys::f1   ? std::string(help_on_help_name) + "^*"
               : key == keys::f2 ? "*"
                                 : "INDEX";
        return true;
    }
    if (key == f6) {
        v.save();
        if (hsearch_panel(search_text) == keys::esc) {
            return false;
        }
        next = std::string("%") + search_text;
        return true;
    }
    if (key == f7) {
        v.save();
        std::string chosen;
        if (!choose_help_file(chosen)) {
            return false;
        }
        next = chosen + "^*";
        return true;
    }
    if (key == keys::backspace || key == keys::esc) {
        v.save();
        return true;
    }
    return false;
}

} // namespace

char *dialog_help(help_level &level, help_view_end &end)
{
    end = help_view_end::key;
    char search_text[search_max + 1] = "";
    viewer v{level};
    v.noted_row = level.link_row;
    v.noted_column = level.link_column;
    bool first_drawing = true;
    for (;;) {
        if (!put_help(level.file.c_str(), level.offset, level.lines, level.top)) {
            end = help_view_end::draw_failed;
            return nullptr;
        }
        if (first_drawing && level.search_found) {
            highlight_search_text(level.search_line - level.top + 2, level.search);
        }
        first_drawing = false;
        if (v.scrolled != 0) {
            const link_node *found = v.scrolled > 0
                                         ? find_link_node_below(v.noted_row, v.noted_column)
                                         : find_link_node_above(v.noted_row, v.noted_column);
            if (found) {
                v.noted_row = found->row;
                v.noted_column = found->column;
            }
        }
        v.scrolled = 0;
        v.selected = position_link_node(v.noted_row, v.noted_column);
        v.noted_row = v.noted_column = 0;
        bool redraw = false;
        bool done = false;
        std::string next;
        unsigned short key = 0;
        while (!redraw && !done) {
            if (level.lines > text_rows) {
                update_scroll_bar(1, 79, 22, level.top, level.lines - text_rows);
            }
            key = read_key_on(v.selected);
            if (link_key(v, key, redraw) || page_key(level, key, redraw)) {
                continue;
            }
            done = ending_key(v, key, search_text, next);
            if (!done && my_isprint(key)) {
                // A letter selects the link of its quick key.
                link_node *quick = quick_key_link_node(std::toupper(toasc(key)));
                if (quick) {
                    v.selected = quick;
                }
            }
        }
        if (done && key != keys::backspace && key != keys::esc &&
            help_levels_open >= help_level_limit) {
            error_panel("not enough free memory");
            continue;
        }
        if (redraw) {
            continue;
        }
        level.last_key = key;
        return done && key != keys::backspace && key != keys::esc ? copy_text(next) : nullptr;
    }
}

unsigned short hsearch_panel(char *buffer)
{
    static const unsigned short key_list[] = {keys::enter, keys::pad_enter, keys::esc,
                                              keys::f1,    keys::tab,       keys::shift_tab,
                                              alt_s};
    char text[search_max + 1];
    std::snprintf(text, sizeof text, "%s", buffer);
    dialog_handle *dialog = create_dialog(8, 12, 7, 54, "SEARCH", key_list, 7);
    put_dialog(dialog, 1, 1, "|S|earch For:");
    string_handle *field = create_string(dialog, 1, 13, 40, text, search_max, nullptr, nullptr);
    button_handle *buttons[3] = {create_button(dialog, 4, 11, "OK|<ENTER>|"),
                                 create_button(dialog, 4, 22, "Cancel|<ESC>|"),
                                 create_button(dialog, 4, 35, "Help|<F1>|")};
    constexpr unsigned short pressed[3] = {keys::enter, keys::esc, keys::f1};
    // The text, then OK, Cancel and Help; Alt-S goes to the text, the cursor keys move among
    // the buttons.
    static const focus_order focus = {4, 2, 4, {{alt_s, 1}}};

    int item = 1;
    unsigned short key = 0;
    for (;;) {
        if (item == 1) {
            for (;;) {
                key = dialog_string(field);
                if (key == keys::esc || key == keys::f1 || !has_special(text)) {
                    break;
                }
                error_panel("Special characters %,^,! and @ are prohibited in search strings");
            }
        } else {
            key = dialog_button(buttons[item - 2]);
            if (key == keys::space) {
                key = pressed[item - 2];
            }
        }
        if (key == keys::esc || key == keys::enter || key == keys::pad_enter) {
            break;
        }
        if (move_focus(focus, item, key)) {
            continue;
        }
        if (key == keys::f1) {
            push_button(buttons[2]);
            help_system("");
            pull_button(buttons[2]);
        }
    }

    for (button_handle *button : buttons) {
        remove_button(button);
    }
    remove_string(field);
    remove_dialog(dialog);
    if (key != keys::esc) {
        std::snprintf(buffer, search_max + 1, "%s", text);
    }
    return key;
}
