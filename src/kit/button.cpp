/*
 * Draws push buttons in a dialog and reads keys while one has the focus. create_button turns a
 * dialog-relative position into a screen position once, and the other functions draw from the
 * record it returns. dialog_button reports a press but does not show it: the caller shows the
 * pressed look with push_button and undoes it with pull_button. The label is read again at each
 * redraw, so its string must outlive the record.
 */
#include "kit/button.h"

#include <cstdlib>
#include <iterator>

#include "kit/misc.h"
#include "platform/video.h"

namespace {

// The keys a focused button answers itself; every other key must be in the critical key list.
constexpr unsigned short own_keys[] = {
    keys::left,    keys::right,     keys::up,    keys::down,  keys::grey_left, keys::grey_right,
    keys::grey_up, keys::grey_down, keys::space, keys::enter, keys::pad_enter,
};

void put_face(const button_handle *button, unsigned char attribute, unsigned char hot_attribute)
{
    put_text(button->y, button->x, button->text, attribute, hot_attribute);
}

} // namespace

// The shadow lies one cell right and one row down: a label of 10 cells at column 20 covers 20 to
// 29, with shadow at 30 beside it and at 21 to 30 below.
void put_button(int row, int column, const char *label)
{
    int n = text_length(label);
    put_text(row, column, label, color_data.button_color, color_data.button_key_color);
    put_char(row, column + n, 0xDC, color_data.button_shadow_color);
    for (int c = column + 1; c <= column + n; ++c) {
        put_char(row + 1, c, 0xDF, color_data.button_shadow_color);
    }
}

button_handle *create_button(dialog_handle *dialog, int row, int column, const char *label)
{
    auto *button = static_cast<button_handle *>(
        kit_alloc(sizeof(button_handle), "TALMORE SAA/CUA Library", "C\\BUTTON", __LINE__));
    button->y = dialog->win->y + row;
    button->x = dialog->win->x + column;
    button->text = label;
    put_button(button->y, button->x, button->text);
    return button;
}

void push_button(button_handle *button)
{
    int n = text_length(button->text);
    // The lower shadow is blanked and the label moves one cell right, where its last character
    // covers the side shadow.
    for (int c = button->x + 1; c <= button->x + n; ++c) {
        put_char(button->y + 1, c, ' ', color_data.menu_text_color);
    }
    put_char(button->y, button->x, ' ', color_data.menu_text_color);
    put_text(button->y, button->x + 1, button->text, color_data.menu_highlight_color,
             color_data.menu_highlight_color);
    // What follows a press (the help read from its file, the end of the panel) waits for no
    // key, so the pressed look is presented at once.
    platform::present();
}

void pull_button(button_handle *button)
{
    put_button(button->y, button->x, button->text);
}

unsigned short dialog_button(button_handle *button)
{
    put_face(button, color_data.menu_highlight_color, color_data.menu_highlight_color);
    unsigned short key;
    for (;;) {
        key = my_getch_at(button->y, button->x);
        // A plain letter counts as its Alt key, so it can match an Alt key in the critical key
        // list.
        if (my_isalpha(key)) {
            key = toalt(key);
        }
        if (is_member(key, own_keys, static_cast<int>(std::size(own_keys))) || is_critical(key)) {
            break;
        }
    }
    put_face(button, color_data.button_color, color_data.button_key_color);
    if (key == keys::enter || key == keys::pad_enter) {
        return keys::space;
    }
    return key;
}

void remove_button(button_handle *button)
{
    std::free(button);
}
