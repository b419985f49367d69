/*
 * Opens windows and dialogs on a test screen and checks that closing them gives back what was
 * there. The window tests compare the cells before and after; the dialog tests follow the state
 * that nested dialogs share: the critical keys, the cursor, insert_status and dialog_level. An
 * inner dialog is removed before its outer one, since each hands back what it found when it
 * opened.
 */
#include "kit/dialog.h"
#include "kit/misc.h"
#include "support/screen_fixture.h"

namespace {

class window_test : public screen_test {};

// The window covers rows 5 to 14 and columns 20 to 59, and the title starts at 20 + (40 - 5) / 2 =
// 37. The shadow adds two columns on the right and one row below, which starts two columns in, at
// 22.
TEST_F(window_test, shadowed_window_saves_and_restores_every_cell)
{
    fill_pattern();
    std::string before = cells();
    window_handle *w = create_window(5, 20, 10, 40, 0x70, 0x1F, 0x70, "Title", 1, 2, 1, 0, 1);
    EXPECT_EQ(text(5, 20, 1), "╔");
    EXPECT_EQ(text(14, 59, 1), "╝");
    EXPECT_EQ(text(5, 37, 5), "Title");  // centred over 40 columns
    EXPECT_EQ(attr(6, 60), color_data.shadow_color);
    EXPECT_EQ(attr(15, 61), color_data.shadow_color);
    EXPECT_EQ(attr(15, 22), color_data.shadow_color);
    EXPECT_EQ(attr(15, 21), static_cast<unsigned char>((15 * 80 + 21) % 251)); // not shadowed
    remove_window(w);
    EXPECT_EQ(cells(), before);
}

TEST_F(window_test, shadow_cut_at_the_bottom_row_restores_what_exists)
{
    fill_pattern();
    std::string before = cells();
    screen_element *saved_probe = get_screen(15, 10, 11, 12); // cut to rows 15-24
    ASSERT_NE(saved_probe, nullptr);
    free_screen(saved_probe);
    // Rows 15 to 24 are the last on the screen, so a shadow row 25 does not exist, and saving and
    // restoring must leave it out.
    window_handle *w = create_window(15, 10, 10, 10, 0x70, 0x1F, 0x70, "", 0, 1, 1, 0, 1);
    EXPECT_EQ(text(24, 10, 1), "└");
    remove_window(w);
    EXPECT_EQ(cells(), before);
}

TEST_F(window_test, put_area_clips_and_refuses_off_screen_origins)
{
    put_area(0, 80, 2, 2, 3, 'X', 0x11);
    put_area(-1, 0, 2, 2, 3, 'X', 0x11);
    EXPECT_EQ(row(0), std::string(80, ' '));
    // Ten columns from 75 are cut to the five up to 79.
    put_area(3, 75, 1, 10, 3, 'X', 0x11);
    EXPECT_EQ(text(3, 70, 10), "     XXXXX");
}

TEST_F(window_test, dialogs_nest_and_give_back_keys_cursor_and_insert_mode)
{
    my_setcursor(0x2000);
    my_gotoyx(3, 4);
    const unsigned short outer_keys[] = {keys::esc, 0x1200};
    dialog_handle *outer = create_dialog(2, 2, 10, 30, "Outer", outer_keys, 2);
    EXPECT_EQ(my_getcursor(), 0x0607);
    insert_status = 0;
    const unsigned short inner_keys[] = {keys::alt_y};
    dialog_handle *inner = create_dialog(4, 4, 5, 20, "Inner", inner_keys, 1);
    EXPECT_EQ(insert_status, 0); // only the outermost dialog resets the mode
    EXPECT_EQ(my_getcursor(), 0x0007);
    EXPECT_TRUE(is_critical(keys::alt_y));
    EXPECT_FALSE(is_critical(0x1200));
    remove_dialog(inner);
    EXPECT_TRUE(is_critical(0x1200));
    EXPECT_EQ(my_getcursor(), 0x0007);
    remove_dialog(outer);
    EXPECT_EQ(critical_key_count, 0);
    EXPECT_EQ(my_getcursor(), 0x2000);
    EXPECT_EQ(my_wherey(), 3);
    EXPECT_EQ(my_wherex(), 4);
    EXPECT_EQ(dialog_level, 0);
}

TEST_F(window_test, an_inner_dialog_gives_back_the_cursor_where_it_was_and_keeps_it_hidden)
{
    struct {
        unsigned short shape_before; // the outer panel's cursor when the inner dialog opens
        int insert;                  // insert_status meanwhile
        // Unless the cursor was hidden, insert_status decides the shape, not the shape seen
        // before: in the last case 0x0007 comes back as 0x0607.
        unsigned short shape_after;
    } cases[] = {
        {0x2000, 1, 0x2000}, // hidden stays hidden
        {0x2000, 0, 0x2000},
        {0x0607, 1, 0x0607}, // otherwise the shape of the insert mode
        {0x0607, 0, 0x0007},
        {0x0007, 1, 0x0607},
    };
    for (const auto &c : cases) {
        dialog_handle *outer = create_dialog(2, 2, 10, 30, "Outer", nullptr, 0);
        // Set after the outer dialog opens, as opening the outermost one resets it.
        insert_status = c.insert;
        my_setcursor(c.shape_before);
        my_gotoyx(5, 9);
        dialog_handle *inner = create_dialog(4, 4, 5, 20, "Inner", nullptr, 0);
        EXPECT_NE(my_getcursor(), 0x2000); // the inner dialog shows its own cursor
        my_gotoyx(6, 12);
        my_setcursor(0x2000);
        remove_dialog(inner);
        EXPECT_EQ(my_getcursor(), c.shape_after) << std::hex << c.shape_before << " " << c.insert;
        EXPECT_EQ(my_wherey(), 5);
        EXPECT_EQ(my_wherex(), 9);
        remove_dialog(outer);
        EXPECT_EQ(dialog_level, 0);
    }
}

TEST_F(window_test, printf_center_dialog_cuts_but_returns_the_whole_length)
{
    dialog_handle *d = create_dialog(2, 0, 6, 60, "", nullptr, 0);
    // Columns 1 to 38 are written, 39 - 1 = 38 characters; the result still counts all 50.
    int n = printf_center_dialog(d, 1, 1, 39, "%s", std::string(50, 'x').c_str());
    EXPECT_EQ(n, 50);
    EXPECT_EQ(text(3, 1, 38), std::string(38, 'x'));
    EXPECT_EQ(text(3, 39, 1), " ");
    remove_dialog(d);
}

} // namespace
