#include <vector>

#include "kit/misc.h"
#include "kit/tcuamenu.h"
#include "support/screen_fixture.h"

namespace {

constexpr int width = 12;

// Five lines, the fourth a separator; the window stands at row 2, column 0.
const menu_handle file_menu[] = {
    {3, 2, "|O|pen...", "<F3>", 0x1800, keys::f3, 11, "Load a |channel table| file"},
    {4, 2, "|S|ave", "", 0x1F00, 0, 12, "Save the table"},
    {5, 2, "Save |A|s...", nullptr, 0x1E00, 0x7900 /* Alt-2 */, 13, "Save under a new name"},
    {6, 2, "", "", 0, 0, 0, ""},
    {7, 2, "E|x|it", "", 0x2D00, 0x1F00 /* also Alt-S */, 15, "Leave the program"},
};
constexpr int lines = 5;

class menu_test : public screen_test {};

TEST_F(menu_test, drawing_of_lines_key_labels_and_separators)
{
    fill_pattern();
    std::string before = cells();
    window_handle *w = create_menu(2, 0, 7, width, file_menu, lines);
    EXPECT_EQ(text(2, 0, 16), "┌──────────────┐");
    EXPECT_EQ(text(3, 0, 16), "│ Open... <F3> │");
    EXPECT_EQ(text(4, 0, 16), "│ Save         │");
    EXPECT_EQ(text(5, 0, 16), "│ Save As...   │");
    EXPECT_EQ(text(6, 0, 16), "├──────────────┤");
    EXPECT_EQ(text(7, 0, 16), "│ Exit         │");
    EXPECT_EQ(text(8, 0, 16), "└──────────────┘");
    EXPECT_EQ(attr(3, 2), color_data.menu_bold_color); // O
    EXPECT_EQ(attr(3, 3), color_data.menu_text_color);
    EXPECT_EQ(attr(7, 3), color_data.menu_bold_color); // x
    for (int c = 10; c <= 13; ++c) {
        EXPECT_EQ(attr(3, c), color_data.menu_bold_color) << c; // key label, columns 10-13
    }
    EXPECT_EQ(attr(3, 14), color_data.menu_text_color);
    EXPECT_EQ(attr(6, 0), color_data.menu_border_color);
    EXPECT_EQ(attr(6, 15), color_data.menu_border_color);
    EXPECT_EQ(attr(6, 7), color_data.menu_text_color);
    EXPECT_EQ(attr(9, 2), color_data.shadow_color);
    remove_window(w);
    EXPECT_EQ(cells(), before);
}

TEST_F(menu_test, choosing_lines)
{
    struct {
        std::vector<unsigned short> fed;
        int result;
    } cases[] = {
        {{keys::enter}, 11},
        {{keys::down, keys::enter}, 12},
        {{keys::up, keys::enter}, 15},                           // wrap to the last
        {{keys::up, keys::down, keys::enter}, 11},               // and back to the first
        {{keys::down, keys::down, keys::down, keys::enter}, 15}, // over the separator
        {{keys::up, keys::up, keys::enter}, 13},                 // back over it
        {{keys::grey_down, keys::grey_down, keys::grey_up, keys::enter}, 12},
        {{keys::esc}, -1},
        {{keys::down, keys::left}, -2},
        {{keys::grey_left}, -2},
        {{keys::right}, -3},
        {{keys::grey_right}, -3},
        {{0x2D78 /* x */}, 15},
        {{0x2D58 /* X */}, 15},
        {{keys::down, 0x2D00 /* Alt-X */}, 15},
        {{keys::f3}, 11},
        {{0x7900 /* Alt-2 */}, 13},
        {{0x0332 /* 2 */, keys::esc}, -1}, // a digit is no Alt code
        {{keys::pad_enter, keys::tab, keys::f1, 0x2C7A /* z */, keys::enter}, 11},
        {{0x1F73 /* s: Save and Exit both */}, 12}, // the earlier line wins
    };
    for (const auto &c : cases) {
        window_handle *w = create_menu(2, 0, 7, width, file_menu, lines);
        hl().feed(c.fed);
        EXPECT_EQ(dialog_selector(file_menu, lines, width), c.result) << std::hex << c.fed[0];
        EXPECT_EQ(hl().keys_left(), 0u) << std::hex << c.fed[0];
        remove_window(w);
    }
}

TEST_F(menu_test, highlight_bar_and_status_line_follow_the_current_line)
{
    window_handle *w = create_menu(2, 0, 7, width, file_menu, lines);
    std::vector<int> bar_rows;
    std::vector<std::string> status;
    hl().on_read = [&] {
        for (int r = 3; r <= 7; ++r) {
            if (attr(r, 1) == color_data.menu_highlight_color) {
                bar_rows.push_back(r);
                for (int c = 1; c <= 14; ++c) {
                    EXPECT_EQ(attr(r, c), color_data.menu_highlight_color) << r << "," << c;
                }
            }
        }
        status.push_back(row(24));
        EXPECT_EQ(platform::cursor().row, bar_rows.back());
        EXPECT_EQ(platform::cursor().col, 2);
    };
    feed({keys::up, keys::up, keys::esc});
    EXPECT_EQ(dialog_selector(file_menu, lines, width), -1);
    EXPECT_EQ(bar_rows, (std::vector<int>{3, 7, 5}));
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status[0], " │ Load a channel table file" + std::string(52, ' '));
    EXPECT_EQ(status[1].substr(0, 23), " │ Leave the program ");
    // The bar goes before the key is acted on: nothing stays highlighted.
    EXPECT_EQ(attr(5, 1), color_data.menu_text_color);
    EXPECT_EQ(attr(5, 2), color_data.menu_text_color);
    EXPECT_EQ(attr(5, 7), color_data.menu_bold_color); // A of "Save As"
    remove_window(w);
}

TEST_F(menu_test, status_line_fills_row_24_and_marks_parts_bold)
{
    put_area(24, 0, 1, 80, 3, 'x', 0x4F);
    put_menu_status_line("Load a |channel| file");
    EXPECT_EQ(row(24), " │ Load a channel file" + std::string(58, ' '));
    EXPECT_EQ(attr(24, 1), color_data.menu_text_color);
    EXPECT_EQ(attr(24, 9), color_data.menu_text_color);
    EXPECT_EQ(attr(24, 10), color_data.menu_bold_color);
    EXPECT_EQ(attr(24, 16), color_data.menu_bold_color);
    EXPECT_EQ(attr(24, 17), color_data.menu_text_color);
    EXPECT_EQ(attr(24, 79), color_data.menu_text_color);
    std::string long_text(200, 'y'); // more than the 124 the buffer holds: no overrun
    put_menu_status_line(long_text.c_str());
    EXPECT_EQ(row(24), " │ " + std::string(77, 'y'));
}

} // namespace

namespace {

std::vector<unsigned short> offered;

// Takes F5 and leaves a note for it; every other key it is offered, it records and leaves.
bool note_on_f5(unsigned short key)
{
    offered.push_back(key);
    if (key == 0x3F00) {
        put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
        put_text(24, 1, "noted", color_data.menu_text_color, color_data.menu_text_color);
        return true;
    }
    return false;
}

} // namespace

// A key no line takes goes to the installed handler; a note it leaves on row 24 stays until the
// next key, and the keys of the lines (a letter, an Alt code, Enter) never reach it.
TEST_F(menu_test, keys_no_line_takes_go_to_the_installed_handler)
{
    offered.clear();
    window_handle *w = create_menu(2, 0, 7, width, file_menu, lines);
    std::vector<std::string> status;
    hl().on_read = [&] { status.push_back(row(24)); };
    set_menu_key_handler(note_on_f5);
    feed({0x3F00, keys::down, 0x4000, 0x1F73 /* s */});
    EXPECT_EQ(dialog_selector(file_menu, lines, width), 12);
    set_menu_key_handler(nullptr);
    EXPECT_EQ(offered, (std::vector<unsigned short>{0x3F00, 0x4000}));
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[1], " noted" + std::string(74, ' '));
    EXPECT_EQ(status[2].substr(0, 19), " │ Save the table");
    EXPECT_EQ(status[3].substr(0, 19), " │ Save the table");
    // Without a handler the same key does nothing.
    feed({0x3F00, keys::esc});
    EXPECT_EQ(dialog_selector(file_menu, lines, width), -1);
    EXPECT_EQ(offered.size(), 2u);
    remove_window(w);
}
