/*
 * Draws framed windows on a screen of 25 rows by 80 columns and gives back the cells they covered.
 * create_window saves the rectangle before it draws, and remove_window writes it back and frees
 * both the copy and the record. Windows that overlap must be removed in reverse order of creation,
 * since each one restores the screen as it was when it opened.
 */
#include "kit/window.h"

#include <cstdlib>

#include "kit/misc.h"

namespace {

// Cuts a rectangle to the screen; false when nothing of it can be saved.
bool cut(int row, int column, int &height, int &width)
{
    // A start position off the screen is refused, not moved; only the height and width are cut.
    if (!screen || row < 0 || row > 24 || column < 0 || column > 79 || height < 1 || width < 1) {
        return false;
    }
    // A height of 8 at row 20 becomes 5, for rows 20 to 24.
    if (row + height > 25) {
        height = 25 - row;
    }
    if (column + width > 80) {
        width = 80 - column;
    }
    return true;
}

} // namespace

// The copy is packed by the cut width, so put_screen must be given the same position and size to
// read it correctly. The caller owns the buffer.
screen_element *get_screen(int row, int column, int height, int width)
{
    if (!cut(row, column, height, width)) {
        return nullptr;
    }
    auto *buffer = static_cast<screen_element *>(
        kit_alloc(sizeof(screen_element) * static_cast<std::size_t>(height * width),
                  "TALMORE SAA/CUA Library", "C\\WINDOW", __LINE__));
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            buffer[r * width + c] = screen[(row + r) * 80 + column + c];
        }
    }
    return buffer;
}

void put_screen(const screen_element *buffer, int row, int column, int height, int width)
{
    if (!buffer || !cut(row, column, height, width)) {
        return;
    }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            screen[(row + r) * 80 + column + c] = buffer[r * width + c];
        }
    }
}

void free_screen(screen_element *buffer)
{
    // Requires kit_alloc to hand out memory that std::free accepts; the window record relies on
    // this too.
    std::free(buffer);
}

window_handle *create_window(int row, int column, int height, int width,
                             unsigned char frame_attribute, unsigned char title_hot_attribute,
                             unsigned char interior_attribute, const char *title, int centred,
                             int box_style, int frame_mode, int is_destructive, int is_shadow)
{
    auto *w = static_cast<window_handle *>(
        kit_alloc(sizeof(window_handle), "TALMORE SAA/CUA Library", "C\\WINDOW", __LINE__));
    w->y = row;
    w->x = column;
    w->height = height;
    w->width = width;
    w->is_destructive = is_destructive;
    w->is_shadow = is_shadow;
    w->screen = nullptr;
    // Must run before any drawing. A shadow adds one row and two columns: a 10 by 30 window saves
    // 11 by 32 cells.
    if (!is_destructive) {
        w->screen = get_screen(row, column, height + is_shadow, width + 2 * is_shadow);
    }
    if (frame_mode == 0) {
        put_sides(row, column, height, width, box_style, frame_attribute);
    } else {
        put_box(row, column, height, width, box_style, frame_attribute);
    }
    put_area(row + 1, column + 1, height - 2, width - 2, 3, ' ', interior_attribute);
    if (is_shadow) {
        // The shadow lies two columns to the right and one row below, starting one row down and
        // two columns in. Only attributes change, so the text under it stays readable.
        for (int r = row + 1; r <= row + height; ++r) {
            put_attr(r, column + width, color_data.shadow_color);
            put_attr(r, column + width + 1, color_data.shadow_color);
        }
        for (int c = column + 2; c <= column + width + 1; ++c) {
            put_attr(row + height, c, color_data.shadow_color);
        }
    }
    // The title shares the top row with the frame and therefore has to be drawn after it.
    if (centred) {
        center_text(row, column, width, title, frame_attribute, title_hot_attribute);
    } else {
        put_text(row, column + 1, title, frame_attribute, title_hot_attribute);
    }
    return w;
}

void remove_window(window_handle *window)
{
    if (!window) {
        return;
    }
    // A destructive window has no saved cells, so its drawing stays on the screen and only the
    // record is freed. create_xlist uses this to leave a frame behind.
    if (!window->is_destructive) {
        put_screen(window->screen, window->y, window->x, window->height + window->is_shadow,
                   window->width + 2 * window->is_shadow);
        free_screen(window->screen);
    }
    std::free(window);
}
