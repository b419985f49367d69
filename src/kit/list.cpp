#include "kit/list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/misc.h"

namespace
{

constexpr const char *library = "TALMORE SAA/CUA Library";
constexpr const char *module = "C\\LIST";
constexpr const char *none_available = "(none available)";

bool is_key(unsigned short key, unsigned short plain, unsigned short grey)
{
    return key == plain || key == grey;
}

bool is_cursor_key(unsigned short key)
{
    return is_key(key, keys::home, keys::grey_home) || is_key(key, keys::up, keys::grey_up) ||
           is_key(key, keys::down, keys::grey_down) || is_key(key, keys::pgup, keys::grey_pgup) ||
           is_key(key, keys::pgdn, keys::grey_pgdn) || is_key(key, keys::end, keys::grey_end);
}

int prefix_match(const char *prefix, const char *const *entries, int count)
{
    // The search only reads the entries.
    return find_prefix(prefix, const_cast<char *const *>(entries), count);
}

// The first entry that starts with the typed letters, or, with `skip_blanks` and letters that do
// not start with a blank, the first whose text after its leading blanks does. `blanks` gets the
// number of leading blanks the letters were matched after. 0 when none matches.
int typed_match(const char *typed, const char *const *entries, int count, bool skip_blanks,
                int &blanks)
{
    blanks = 0;
    int found = prefix_match(typed, entries, count);
    if (found || !skip_blanks || typed[0] == ' ') {
        return found;
    }
    for (int i = 0; i < count; ++i) {
        const std::size_t b = std::strspn(entries[i], " ");
        const char *rest = entries[i] + b;
        if (b > 0 && prefix_match(typed, &rest, 1) == 1) {
            blanks = static_cast<int>(b);
            return i + 1;
        }
    }
    return 0;
}

// Scratch buffer of the typed prefix; released on every way out.
struct prefix_buffer {
    explicit prefix_buffer(int width)
        : text(static_cast<char *>(
              kit_alloc(static_cast<std::size_t>(width) + 1, library, module, __LINE__)))
    {
        text[0] = '\0';
    }
    ~prefix_buffer() { std::free(text); }
    prefix_buffer(const prefix_buffer &) = delete;
    prefix_buffer &operator=(const prefix_buffer &) = delete;
    char *text;
};

// A list box while it has the focus: where its text is, its entries, and the cursor in them.
struct list_view {
    int row;
    int column;
    int rows;
    int width;
    const char *const *entries;
    int count;
    const unsigned char *marks;
    int s;     // the first entry shown
    int e;     // the chosen entry
    int t;     // how many letters of it were typed
    bool none; // no entry chosen: a stored value the list does not offer

    void put() const { put_list(row, column, rows, width, entries, count, s, e, marks); }
};

// The list's look with the focus (`attribute` the bold colour) or at rest: the marker column,
// the right side and the scroll bar, then the entries.
void put_look(const list_view &v, unsigned char attribute)
{
    put_area(v.row, v.column - 1, v.rows, 1, 2, 0, attribute);
    put_area(v.row, v.column + v.width, v.rows, 1, 2, 0, attribute);
    if (v.count > v.rows) {
        put_scroll_bar(v.row, v.column + v.width, v.rows, attribute, v.e, v.count);
    }
    v.put();
}

// A selection outside the entries is no choice (a stored value the list does not offer): no
// entry is marked and the caller's variable keeps it until a key chooses. The cursor rests on
// the first row shown, which Up or Down chooses; the other keys choose as usual. A first row out
// of range (a list that shrank under its caller) is brought back to an entry that exists, and
// to the chosen one when that is not shown. The letters typed of the chosen entry go into
// `prefix`.
void open_view(list_view &v, char *prefix)
{
    v.none = v.count > 0 && (v.e < 1 || v.e > v.count);
    if (v.count > 0) {
        v.s = std::clamp(v.s, 1, v.count);
        if (!v.none && (v.e < v.s || v.e > v.s + v.rows - 1)) {
            v.s = std::max(1, v.e - v.rows + 1);
        }
    }
    if (v.count > 0 && !v.none) {
        v.t = std::clamp(v.t, 0, std::max(0, v.width - 1));
        int length = static_cast<int>(std::strlen(v.entries[v.e - 1]));
        v.t = std::min(v.t, length);
        std::memcpy(prefix, v.entries[v.e - 1], static_cast<std::size_t>(v.t));
        prefix[v.t] = '\0';
    } else {
        v.t = 0;
    }
}

// Waits for a key: the chosen entry (on `chosen_row`) lit, the cursor after its typed letters;
// with no choice or no entries, on the first row.
unsigned short read_list_key(const list_view &v, int chosen_row)
{
    if (v.none) {
        return my_getch_at(v.row, v.column);
    }
    if (v.count > 0) {
        put_area(chosen_row, v.column - 1, 1, v.width + 1, 2, 0, color_data.menu_highlight_color);
        return my_getch_at(chosen_row, v.column + v.t);
    }
    put_part_text(v.row, v.column, none_available,
                  std::min(v.width, static_cast<int>(std::strlen(none_available))),
                  color_data.menu_highlight_color, ' ');
    return my_getch_at(v.row, v.column);
}

// Home, Up, Down, PgUp, PgDn and End (both forms) move the choice, the rows shown following it;
// the typed letters start again. False for any other key.
bool move_in_list(list_view &v, unsigned short key)
{
    const int page = v.rows - 1;
    if (is_key(key, keys::home, keys::grey_home)) {
        v.s = 1;
        v.e = 1;
    } else if (is_key(key, keys::up, keys::grey_up)) {
        if (v.e > 1) {
            --v.e;
        }
        if (v.e < v.s) {
            --v.s;
        }
    } else if (is_key(key, keys::down, keys::grey_down)) {
        if (v.e < v.count) {
            ++v.e;
        }
        if (v.e > v.s + v.rows - 1) {
            ++v.s;
        }
    } else if (is_key(key, keys::pgup, keys::grey_pgup)) {
        v.s = std::max(1, v.s - page);
        v.e = std::max(1, v.e - page);
    } else if (is_key(key, keys::pgdn, keys::grey_pgdn)) {
        v.s = std::max(1, std::min(v.s + page, v.count - v.rows + 1));
        v.e = std::min(v.e + page, v.count);
    } else if (is_key(key, keys::end, keys::grey_end)) {
        v.e = v.count;
        v.s = std::max(1, v.count - v.rows + 1);
    } else {
        return false;
    }
    v.t = 0;
    return true;
}

// Type-ahead: the typed letters so far plus this one choose the first entry that starts with
// them; a letter no entry continues with is dropped.
void type_in_list(list_view &v, char *prefix, unsigned short key, bool skip_blanks)
{
    prefix[v.t] = static_cast<char>(toasc(key));
    prefix[v.t + 1] = '\0';
    int blanks = 0;
    int found = typed_match(prefix, v.entries, v.count, skip_blanks, blanks);
    if (found && blanks > 0 && v.t + 1 + blanks <= v.width) {
        // The blanks skipped count as typed: the prefix is the entry's own start, so the next
        // letter goes on from there.
        std::memcpy(prefix, v.entries[found - 1], static_cast<std::size_t>(v.t + 1 + blanks));
        prefix[v.t + 1 + blanks] = '\0';
        v.t += blanks;
    } else if (found && blanks > 0) {
        found = 0;
    }
    if (found) {
        v.t = std::min(v.t + 1, v.width - 1);
        v.e = found;
        v.none = false;
        if (v.e < v.s || v.e > v.s + v.rows - 1) {
            v.s = std::max(1, v.e - v.rows + 1);
        }
    } else {
        prefix[v.t] = '\0';
    }
}

} // namespace

paste_note_row::~paste_note_row()
{
    put_back();
}

void paste_note_row::show()
{
    if (saved_ == nullptr) {
        saved_ = get_screen(24, 0, 1, 80);
    }
    put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    put_part_text(24, 1, paste_note(), 79, color_data.menu_text_color, ' ');
}

void paste_note_row::put_back()
{
    if (saved_ != nullptr) {
        put_screen(saved_, 24, 0, 1, 80);
        free_screen(saved_);
        saved_ = nullptr;
    }
}

void put_list(int row, int column, int rows, int width, const char *const *entries, int count,
              int start, int selected, const unsigned char *marks)
{
    for (int i = 0; i < rows; ++i) {
        put_area(row + i, column - 1, 1, 1, 1, 0xB3, 0);
        int entry = start + i;
        if (entry < 1 || entry > count) {
            continue;
        }
        unsigned char attribute = color_data.not_select_color;
        if (marks != nullptr && marks[entry - 1] != 0) {
            attribute = color_data.select_color;
        }
        if (entry == selected) {
            attribute = color_data.checkbox_bold_color;
            put_char(row + i, column - 1, 0x10, attribute);
        }
        put_part_text(row + i, column, entries[entry - 1], width, attribute, ' ');
    }
    if (count > rows) {
        update_scroll_bar(row, column + width, rows, selected, count);
    }
    if (count == 0) {
        put_part_text(row, column, none_available,
                      std::min(width, static_cast<int>(std::strlen(none_available))),
                      color_data.checkbox_bold_color, ' ');
    }
}

list_handle *create_list(dialog_handle *dialog, int row, int column, int rows, int width,
                         const char *const *entries, int count, int *start, int *selected,
                         const char *prefix)
{
    auto *list =
        static_cast<list_handle *>(kit_alloc(sizeof(list_handle), library, module, __LINE__));
    list->win = create_window(dialog->win->y + row - 1, dialog->win->x + column, rows + 2, width,
                              color_data.not_select_color, color_data.checkbox_bold_color,
                              color_data.not_select_color, "", 0, 1, 0, 1, 0);
    list->list = entries;
    list->count = count;
    list->start = start;
    list->element_selected = selected;
    list->view_x = 0;
    list->skip_blanks = 0;
    list->marks = nullptr;

    if (prefix && *prefix) {
        // The longest prefix of the given text that some entry starts with chooses the entry.
        prefix_buffer typed(width);
        int matched = 0;
        for (const char *p = prefix; *p && matched < width; ++p) {
            typed.text[matched] = *p;
            typed.text[matched + 1] = '\0';
            int found = prefix_match(typed.text, entries, count);
            if (found == 0) {
                break;
            }
            ++matched;
            *selected = found;
            if (found < *start || found > *start + rows - 1) {
                *start = std::max(1, found - rows + 1);
            }
        }
        list->view_x = std::max(0, std::min(matched, width - 3));
    }

    int text_row = list->win->y + 1;
    int text_column = list->win->x + 1;
    if (count > rows) {
        put_scroll_bar(text_row, text_column + width - 2, rows, color_data.not_select_color,
                       *selected, count);
    }
    put_list(text_row, text_column, rows, width - 2, entries, count, *start, *selected);
    return list;
}

unsigned short dialog_list(list_handle *list)
{
    window_handle *w = list->win;
    unsigned short key = dialog_list_help(
        w->y + 1, w->x + 1, w->height - 2, w->width - 2, list->list, list->count, list->start,
        list->element_selected, list->view_x, list->skip_blanks, list->marks);
    list->view_x = 0;
    return key;
}

void remove_list(list_handle *list)
{
    if (!list) {
        return;
    }
    remove_window(list->win);
    std::free(list);
}

unsigned short dialog_list_help(int row, int column, int rows, int width,
                                const char *const *entries, int count, int *start, int *selected,
                                int typed, int skip_blanks, const unsigned char *marks)
{
    list_view v{row, column, rows, width, entries, count, marks, *start, *selected, typed, false};
    prefix_buffer prefix(width);
    open_view(v, prefix.text);

    put_look(v, color_data.checkbox_bold_color);
    unsigned short key = 0;
    paste_note_row note;
    for (;;) {
        const int chosen_row = row + (v.e - v.s);
        key = read_list_key(v, chosen_row);

        note.put_back();
        if (key == keys::paste && !is_critical(key)) {
            // Pasted text is never taken as keys: not a letter to jump to, not a command.
            note.show();
            continue;
        }
        if (v.none &&
            (is_key(key, keys::up, keys::grey_up) || is_key(key, keys::down, keys::grey_down))) {
            v.t = 0;
            v.e = v.s;
            v.none = false;
        } else if (count > 0) {
            if (v.none && is_cursor_key(key)) {
                // Home, End, PgUp and PgDn move from the entry at the cursor.
                v.e = v.s;
                v.none = false;
            } else if (!v.none) {
                put_attr(chosen_row, column - 1, color_data.checkbox_bold_color);
            }
            if (!move_in_list(v, key) && my_isprint(key) && width > 0) {
                type_in_list(v, prefix.text, key, skip_blanks != 0);
            }
        }

        v.put();
        if (is_critical(key)) {
            break;
        }
    }
    put_look(v, color_data.not_select_color);

    *start = v.s;
    *selected = v.e;
    return key;
}
