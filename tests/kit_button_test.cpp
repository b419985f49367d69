/*
 * Checks how buttons are drawn and which keys end them, by reading characters and colours back
 * from the fixture's screen. The drawing tests look at the cells right after a call, while the
 * tests of dialog_button queue their keys first, because it reads them before it returns. Where a
 * dialog is created, the button on it is removed before the dialog.
 */
#include <vector>

#include "kit/button.h"
#include "kit/misc.h"
#include "support/key_names.h"
#include "support/screen_fixture.h"

namespace {

class button_test : public screen_test {};

TEST_F(button_test, released_button_face_and_shadow)
{
    put_button(5, 10, "OK|<ENTER>|");
    // The bars switch the key colour on and off and take no cell: the label's 9 characters fill
    // columns 10 to 18, so the shadow's edge falls on column 19.
    EXPECT_EQ(text(5, 10, 11), "OK<ENTER>▄ ");
    EXPECT_EQ(text(6, 10, 11), " ▀▀▀▀▀▀▀▀▀ ");
    EXPECT_EQ(attr(5, 10), color_data.button_color);
    EXPECT_EQ(attr(5, 11), color_data.button_color);
    for (int c = 12; c <= 18; ++c) {
        EXPECT_EQ(attr(5, c), color_data.button_key_color) << c;
    }
    EXPECT_EQ(attr(5, 19), color_data.button_shadow_color);
    EXPECT_EQ(attr(6, 11), color_data.button_shadow_color);
    EXPECT_EQ(attr(6, 19), color_data.button_shadow_color);
    EXPECT_EQ(attr(6, 10), 0x07); // left of the shadow: untouched
}

TEST_F(button_test, created_on_a_dialog_at_the_relative_cell)
{
    dialog_handle *d = create_dialog(4, 10, 8, 30, "", nullptr, 0);
    button_handle *b = create_button(d, 3, 5, " |Y|es ");
    // The button keeps screen coordinates, not relative ones: 4 + 3 gives row 7, 10 + 5 gives
    // column 15.
    EXPECT_EQ(b->y, 7);
    EXPECT_EQ(b->x, 15);
    EXPECT_EQ(text(7, 15, 6), " Yes ▄");
    EXPECT_EQ(attr(7, 16), color_data.button_key_color);
    remove_button(b);
    remove_dialog(d);
}

TEST_F(button_test, pressed_then_released_gives_back_the_first_drawing)
{
    dialog_handle *d = create_dialog(4, 10, 8, 30, "", nullptr, 0);
    button_handle *b = create_button(d, 3, 5, "Help|<F1>|");
    std::string released = cells();
    push_button(b);
    // Pressing moves the label one cell right, onto columns 16 to 23, and blanks column 15 as well
    // as the shadow below.
    EXPECT_EQ(text(7, 15, 10), " Help<F1> ");
    EXPECT_EQ(attr(7, 15), color_data.menu_text_color);
    for (int c = 16; c <= 23; ++c) {
        EXPECT_EQ(attr(7, c), color_data.menu_highlight_color) << c;
    }
    EXPECT_EQ(text(8, 16, 8), "        ");
    EXPECT_EQ(attr(8, 16), color_data.menu_text_color);
    EXPECT_EQ(attr(8, 23), color_data.menu_text_color);
    pull_button(b);
    EXPECT_EQ(cells(), released);
    remove_button(b);
    remove_dialog(d);
}

TEST_F(button_test, focus_shows_the_label_highlighted_with_the_cursor_on_it)
{
    const unsigned short list[] = {keys::esc};
    dialog_handle *d = create_dialog(4, 10, 8, 30, "", list, 1);
    button_handle *b = create_button(d, 3, 5, "OK|<ENTER>|");
    bool checked = false;
    // Runs inside dialog_button while the button has the focus; the focused colours are gone once
    // it returns.
    hl().on_read = [&] {
        for (int c = 15; c <= 23; ++c) {
            EXPECT_EQ(attr(7, c), color_data.menu_highlight_color) << c;
        }
        EXPECT_EQ(platform::cursor().row, 7);
        EXPECT_EQ(platform::cursor().col, 15);
        checked = true;
    };
    feed({keys::esc});
    EXPECT_EQ(key_code{dialog_button(b)}, key_code{keys::esc});
    // Without this, the test would pass even if the callback and its checks had not run.
    EXPECT_TRUE(checked);
    EXPECT_EQ(attr(7, 15), color_data.button_color);
    EXPECT_EQ(attr(7, 17), color_data.button_key_color);
    remove_button(b);
    remove_dialog(d);
}

TEST_F(button_test, keys_that_end_a_button)
{
    // Enter comes back as Space even when the list holds Enter. A plain letter ends the button
    // only through its Alt key in the list, and the Alt code is returned. Keys that match nothing
    // are read and skipped, which raises keys_read.
    struct {
        std::vector<unsigned short> list; // the panel's key list
        std::vector<unsigned short> fed;
        unsigned short result;
        int keys_read;
    } cases[] = {
        {{}, {keys::enter}, keys::space, 1},
        {{}, {keys::pad_enter}, keys::space, 1},
        {{keys::enter}, {keys::enter}, keys::space, 1},
        {{}, {keys::space}, keys::space, 1},
        {{}, {keys::grey_left}, keys::grey_left, 1},
        {{}, {keys::down}, keys::down, 1},
        {{keys::tab}, {keys::tab}, keys::tab, 1},
        {{keys::esc}, {keys::tab, keys::esc}, keys::esc, 2}, // Tab not in the list
        {{keys::alt_y}, {0x1579}, keys::alt_y, 1},           // y
        {{keys::alt_y}, {0x1559}, keys::alt_y, 1},           // Y
        {{keys::alt_y}, {keys::alt_y}, keys::alt_y, 1},      // Alt-Y itself
        {{}, {0x1579, keys::f1, keys::up}, keys::up, 3},     // y and F1 unknown here
        {{0x0332}, {0x0332}, 0x0332, 1},                     // a digit stays a digit
    };
    for (const auto &c : cases) {
        dialog_handle *d =
            create_dialog(4, 10, 8, 30, "", c.list.data(), static_cast<int>(c.list.size()));
        button_handle *b = create_button(d, 3, 5, "OK|<ENTER>|");
        // Taken anew for each case, so that only this button's reads are counted.
        int before = hl().keys_read;
        hl().feed(c.fed);
        EXPECT_EQ(dialog_button(b), c.result) << std::hex << c.fed[0];
        EXPECT_EQ(hl().keys_read - before, c.keys_read) << std::hex << c.fed[0];
        remove_button(b);
        remove_dialog(d);
    }
}

} // namespace
