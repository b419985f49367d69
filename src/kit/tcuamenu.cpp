#include "kit/tcuamenu.h"

#include <cstring>

#include "kit/misc.h"

namespace {

menu_key_handler key_handler = nullptr;
bool row_note_kept = false;

bool is_separator(const menu_handle &line)
{
    return !line.text || line.text[0] == '\0';
}

// Index of the line before (step -1) or after (step +1) the current one, wrapping at the ends
// of the array and skipping one separator.
int step_line(const menu_handle *menu, int count, int current, int step)
{
    for (int skipped = 0; skipped < 2; ++skipped) {
        current += step;
        if (current < 0) {
            current = count - 1;
        } else if (current >= count) {
            current = 0;
        }
        if (!is_separator(menu[current])) {
            break;
        }
    }
    return current;
}

} // namespace

void keep_row_note_for_next_menu()
{
    row_note_kept = true;
}

void set_menu_key_handler(menu_key_handler handler)
{
    key_handler = handler;
}

void put_menu_item(int row, int column, int width, const char *label, const char *hot_key)
{
    // Colours the same cells as select_menu_item, one beyond the text on either side, so redrawing
    // an item also takes its highlight away. This must come before the texts, which bring their
    // own colours.
    for (int c = column - 1; c <= column + width; ++c) {
        put_attr(row, c, color_data.menu_text_color);
    }
    put_text(row, column, label, color_data.menu_text_color, color_data.menu_bold_color);
    if (hot_key) {
        // Right-aligned: at column 10 with width 20, a hot key of length 3 takes columns 27 to 29.
        put_text(row, column + width - text_length(hot_key), hot_key, color_data.menu_bold_color,
                 color_data.menu_bold_color);
    }
}

void select_menu_item(int row, int column, int width)
{
    for (int c = column - 1; c <= column + width; ++c) {
        put_attr(row, c, color_data.menu_highlight_color);
    }
}

void put_menu_status_line(const char *text)
{
    // A blank, the vertical bar and a blank lead the text; the buffer holds 124 of its characters.
    char buffer[128] = " \xB3 ";
    std::strncat(buffer, text ? text : "", sizeof buffer - std::strlen(buffer) - 1);
    // The row is filled first, so that a short text leaves nothing of a longer one behind it.
    put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    put_text(24, 0, buffer, color_data.menu_text_color, color_data.menu_bold_color);
}

window_handle *create_menu(int row, int column, int height, int width, const menu_handle *menu,
                           int count)
{
    // The extra 4 columns are a border and a margin on each side. The window is not destructive,
    // so remove_window can bring back what it covers, shadow included.
    window_handle *window =
        create_window(row, column, height, width + 4, color_data.menu_border_color, 0,
                      color_data.menu_text_color, "", 0, 1, 1, 0, 1);
    for (int i = 0; i < count; ++i) {
        const menu_handle &line = menu[i];
        if (!is_separator(line)) {
            put_menu_item(line.y, line.x, width, line.text, line.hot_key);
        } else {
            // The end cells replace the frame's own border. At column 5 with width 20 they are
            // columns 5 and 28, and the run between them covers 6 to 27.
            put_char(line.y, column, 0xC3, color_data.menu_border_color);
            put_area(line.y, column + 1, 1, width + 2, 1, 0xC4, 0);
            put_char(line.y, column + width + 3, 0xB4, color_data.menu_border_color);
        }
    }
    return window;
}

int dialog_selector(const menu_handle *menu, int count, int width)
{
    if (count < 1) {
        return -1;
    }
    int current = 0;
    bool note_shown = row_note_kept;
    row_note_kept = false;
    for (;;) {
        const menu_handle &line = menu[current];
        select_menu_item(line.y, line.x, width);
        if (!note_shown) {
            put_menu_status_line(line.status_line);
        }
        note_shown = false;
        unsigned short key = my_getch_at(line.y, line.x);
        put_menu_item(line.y, line.x, width, line.text ? line.text : "", line.hot_key);
        switch (key) {
        case keys::esc:
            return -1;
        case keys::enter:
            return line.return_value;
        case keys::up:
        case keys::grey_up:
            current = step_line(menu, count, current, -1);
            break;
        case keys::down:
        case keys::grey_down:
            current = step_line(menu, count, current, +1);
            break;
        case keys::left:
        case keys::grey_left:
            return -2;
        case keys::right:
        case keys::grey_right:
            return -3;
        default: {
            const unsigned short typed = key;
            if (my_isalpha(key)) {
                key = toalt(key);
            }
            // Code 0 stands for "no key" in the records, so it chooses nothing.
            for (int i = 0; key != 0 && i < count; ++i) {
                if (menu[i].key1 == key || menu[i].key2 == key) {
                    return menu[i].return_value;
                }
            }
            if (key_handler != nullptr) {
                note_shown = key_handler(typed);
            }
            break;
        }
        }
    }
}
