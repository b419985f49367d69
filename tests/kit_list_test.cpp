#include <string>
#include <vector>

#include "kit/list.h"
#include "kit/misc.h"
#include "kit/xlist.h"
#include "support/screen_fixture.h"

namespace
{

// The screen and cursor as they stood when each key was read.
using platform::frame;

constexpr unsigned short panel_keys[] = {keys::tab, keys::esc, keys::enter, keys::f1};

class list_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        hl().record_frames = true;
        dialog = create_dialog(2, 10, 20, 60, "LIST", panel_keys, 4);
    }
    void TearDown() override
    {
        if (list) {
            remove_list(list);
        }
        remove_dialog(dialog);
        screen_test::TearDown();
    }

    // Entries named prefix01, prefix02, ...
    void make_entries(int n, const std::string &prefix)
    {
        names.clear();
        for (int i = 1; i <= n; ++i) {
            names.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
        }
        point_at_names();
    }
    void point_at_names()
    {
        entries.clear();
        for (auto &s : names) {
            entries.push_back(s.c_str());
        }
    }
    // A list at dialog row 3, column 2: screen rows 5 to 5 + rows - 1, marker column 12,
    // text from column 13, right side at column 12 + width - 1.
    void make_list(int rows, int width, const char *prefix = nullptr)
    {
        list = create_list(dialog, 3, 2, rows, width, entries.data(),
                           static_cast<int>(entries.size()), &start, &selected, prefix);
    }
    const frame &last_frame() const { return headless->frames.back(); }

    dialog_handle *dialog = nullptr;
    list_handle *list = nullptr;
    std::vector<std::string> names;
    std::vector<const char *> entries;
    int start = 1;
    int selected = 1;
};

TEST_F(list_test, draws_side_lines_entries_marker_and_scroll_bar_at_rest)
{
    make_entries(20, "ENTRY");
    names[1] = "A-VERY-LONG-ENTRY";
    point_at_names();
    selected = 9;
    make_list(9, 12);
    // Rows above and below the entry rows are not touched.
    EXPECT_EQ(text(4, 12, 12), std::string(12, ' '));
    EXPECT_EQ(attr(4, 12), color_data.menu_text_color);
    EXPECT_EQ(text(14, 12, 12), std::string(12, ' '));
    EXPECT_EQ(text(5, 12, 12), "│ENTRY01   ↑");
    EXPECT_EQ(text(6, 12, 12), "│A-VERY-LON░");
    EXPECT_EQ(text(13, 12, 12), "►ENTRY09   ↓");
    // Thumb for entry 9 of 20 on a track of 7 rows: row 6 + 3.
    for (int r = 6; r <= 12; ++r) {
        EXPECT_EQ(text(r, 23, 1), r == 9 ? "▓" : "░") << r;
    }
    EXPECT_EQ(attr(5, 12), color_data.not_select_color);
    EXPECT_EQ(attr(5, 13), color_data.not_select_color);
    EXPECT_EQ(attr(13, 12), color_data.checkbox_bold_color);
    EXPECT_EQ(attr(13, 20), color_data.checkbox_bold_color);
    EXPECT_EQ(attr(7, 23), color_data.not_select_color);
    EXPECT_EQ(attr(5, 23), 0x03); // arrows swap the colours
}

TEST_F(list_test, cursor_keys_move_the_choice_and_the_first_row)
{
    make_entries(20, "ENTRY");
    selected = 9;
    make_list(9, 12);
    struct step {
        unsigned short key;
        int start, selected;
    } steps[] = {
        {keys::down, 2, 10},      {keys::end, 12, 20},     {keys::pgup, 4, 12},
        {keys::home, 1, 1},       {keys::up, 1, 1},        {keys::grey_pgdn, 9, 9},
        {keys::pgdn, 12, 17},     {keys::pgdn, 12, 20},    {keys::down, 12, 20},
        {keys::grey_up, 12, 19},  {keys::grey_home, 1, 1}, {keys::grey_end, 12, 20},
        {keys::grey_pgup, 4, 12}, {keys::pgup, 1, 4},      {keys::up, 1, 3},
        {keys::grey_down, 1, 4},  {keys::backspace, 1, 4}, {keys::f10, 1, 4},
    };
    for (const auto &s : steps) {
        feed({s.key, keys::tab});
        EXPECT_EQ(dialog_list(list), keys::tab);
        EXPECT_EQ(start, s.start) << std::hex << s.key;
        EXPECT_EQ(selected, s.selected) << std::hex << s.key;
        EXPECT_EQ(text(5, 13, 7), names[start - 1]);
        EXPECT_EQ(text(5 + selected - start, 12, 8), "►" + names[selected - 1]);
        // The key was read on the chosen row, at its first text column.
        EXPECT_EQ(last_frame().cursor.row, 5 + selected - start);
        EXPECT_EQ(last_frame().cursor.col, 13);
    }
}

TEST_F(list_test, short_list_keeps_a_plain_side_and_blank_rows)
{
    make_entries(3, "ITEM");
    make_list(4, 12);
    for (int r = 5; r <= 8; ++r) {
        EXPECT_EQ(text(r, 23, 1), "│") << r;
    }
    EXPECT_EQ(text(8, 12, 12), "│          │");
    feed({keys::pgdn, keys::tab});
    dialog_list(list);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(text(8, 13, 10), std::string(10, ' '));
}

TEST_F(list_test, focus_lights_the_marker_column_the_scroll_bar_and_the_chosen_row)
{
    make_entries(20, "ENTRY");
    selected = 3;
    make_list(9, 12);
    feed({keys::end, keys::tab});
    dialog_list(list);
    const frame &focused = hl().frames[0];
    const unsigned char bold = color_data.checkbox_bold_color;
    const unsigned char highlight = color_data.menu_highlight_color;
    EXPECT_EQ(focused.attr(7, 12), highlight); // chosen row: marker and text
    EXPECT_EQ(focused.attr(7, 13), highlight);
    EXPECT_EQ(focused.attr(7, 22), highlight);
    EXPECT_EQ(focused.attr(5, 12), bold);
    EXPECT_EQ(focused.attr(5, 13), color_data.not_select_color);
    EXPECT_EQ(focused.attr(8, 23), bold);
    EXPECT_EQ(focused.attr(5, 23), 0x13);
    EXPECT_EQ(focused.text(7, 23, 1), "▓"); // 3 of 20 on a track of 7: row 6 + 1
    // After End the thumb is on the last track row and the view ends at the last entry.
    const frame &moved = hl().frames[1];
    EXPECT_EQ(moved.text(12, 23, 1), "▓");
    EXPECT_EQ(moved.text(13, 12, 8), "►ENTRY20");
    EXPECT_EQ(moved.attr(13, 13), highlight);
    EXPECT_EQ(moved.attr(7, 13), color_data.not_select_color);
    // At rest again.
    EXPECT_EQ(attr(5, 12), color_data.not_select_color);
    EXPECT_EQ(attr(8, 23), color_data.not_select_color);
    EXPECT_EQ(attr(13, 12), bold);
    EXPECT_EQ(attr(13, 13), bold);
    EXPECT_EQ(text(12, 23, 1), "▓");
}

TEST_F(list_test, typing_selects_by_prefix_ignoring_case)
{
    names = {"ALPHA", "BETA", "BRAVO", "BRAVADO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"};
    point_at_names();
    make_list(4, 14);
    struct step {
        char typed;
        int start, selected, cursor_offset; // where the next key is read
    } steps[] = {
        {'b', 1, 2, 1}, {'r', 1, 3, 2}, {'x', 1, 3, 2}, {'a', 1, 3, 3},
        {'v', 1, 3, 4}, {'a', 1, 4, 5}, {'z', 1, 4, 5},
    };
    for (const auto &s : steps) {
        feed({platform::key_of_char(s.typed)});
    }
    feed({keys::tab});
    dialog_list(list);
    ASSERT_EQ(hl().frames.size(), std::size(steps) + 1);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const frame &f = hl().frames[i + 1];
        EXPECT_EQ(f.cursor.row, 5 + steps[i].selected - steps[i].start) << i;
        EXPECT_EQ(f.cursor.col, 13 + steps[i].cursor_offset) << i;
    }
    EXPECT_EQ(selected, 4);
    // A cursor key forgets the typed letters: the next letter starts a new prefix.
    feed({keys::up, platform::key_of_char('e'), keys::tab});
    dialog_list(list);
    EXPECT_EQ(selected, 7);
    EXPECT_EQ(start, 4); // ECHO was below the rows shown: it becomes the last row
    EXPECT_EQ(last_frame().cursor.col, 14);
}

TEST_F(list_test, typing_past_leading_blanks_only_where_the_list_asks_for_it)
{
    names = {" 7.5", " 88.5", "  9.1", "100.0", "  8x", "123.0"};
    point_at_names();
    struct typing_case {
        const char *name;
        int skip_blanks;
        const char *typed;
        int selected;
        int cursor_offset; // where the last key was read
    } cases[] = {
        {"88 after the blank", 1, "88", 2, 3},         {"8 after the blank", 1, "8", 2, 2},
        {"9 after two blanks", 1, "9.", 3, 4},         {"1 starts an entry", 1, "1", 4, 1},
        {"a blank typed as before", 1, " 8", 2, 2},    {"two blanks typed", 1, "  8", 5, 3},
        {"no entry continues", 1, "8z", 2, 2},         {"12 after 1", 1, "12", 6, 2},
        {"without it, 8 finds nothing", 0, "8", 1, 0}, {"without it, a blank first", 0, " 8", 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start = 1;
        selected = 1;
        make_list(6, 10);
        list->skip_blanks = c.skip_blanks;
        hl().frames.clear();
        for (const char *p = c.typed; *p; ++p) {
            feed({platform::key_of_char(*p)});
        }
        feed({keys::tab});
        dialog_list(list);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(last_frame().cursor.col, 13 + c.cursor_offset);
        remove_list(list);
        list = nullptr;
    }
}

TEST_F(list_test, prefix_at_creation_chooses_scrolls_and_places_the_cursor)
{
    make_entries(20, "FILE");
    for (auto &s : names) {
        s += ".EWD";
    }
    point_at_names();
    make_list(9, 16, "file15.bak");
    EXPECT_EQ(selected, 15);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(list->view_x, 7); // "FILE15." matched
    EXPECT_EQ(text(13, 12, 11), "►FILE15.EWD");
    // The first focus starts after the matched letters and carries on from them.
    feed({platform::key_of_char('E'), keys::tab});
    dialog_list(list);
    ASSERT_EQ(hl().frames.size(), 2u);
    EXPECT_EQ(hl().frames[0].cursor.row, 13);
    EXPECT_EQ(hl().frames[0].cursor.col, 13 + 7);
    EXPECT_EQ(hl().frames[1].cursor.col, 13 + 8); // "FILE15.E"
    EXPECT_EQ(selected, 15);
    EXPECT_EQ(list->view_x, 0);
    // The next focus starts a new prefix.
    hl().frames.clear();
    feed({platform::key_of_char('F'), keys::tab});
    dialog_list(list);
    EXPECT_EQ(hl().frames[0].cursor.col, 13);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(start, 1);
}

TEST_F(list_test, empty_list_says_none_available_and_returns_critical_keys)
{
    make_list(3, 20);
    EXPECT_EQ(text(5, 13, 16), "(none available)");
    EXPECT_EQ(attr(5, 13), color_data.checkbox_bold_color);
    start = 1;
    selected = 0;
    for (unsigned short end_key : {keys::tab, keys::esc, keys::f1, keys::enter}) {
        hl().frames.clear();
        feed({keys::down, platform::key_of_char('a'), keys::end, end_key});
        EXPECT_EQ(dialog_list(list), end_key);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(selected, 0);
        ASSERT_EQ(hl().frames.size(), 4u);
        EXPECT_EQ(hl().frames[2].attr(5, 13), color_data.menu_highlight_color);
        EXPECT_EQ(hl().frames[2].text(5, 13, 16), "(none available)");
        EXPECT_EQ(hl().frames[2].cursor.row, 5);
        EXPECT_EQ(hl().frames[2].cursor.col, 13);
    }
    EXPECT_EQ(attr(5, 13), color_data.checkbox_bold_color);
}

TEST_F(list_test, a_selection_outside_the_entries_is_kept_until_a_key_chooses)
{
    // 8 entries in 4 rows, the choice beyond the last entry (a stored value with no entry).
    make_entries(8, "LEVEL");
    struct {
        int selected;
        std::vector<unsigned short> fed;
        int start_after, selected_after;
    } cases[] = {
        {10, {keys::tab}, 5, 10},                            // passing through chooses nothing
        {0, {keys::f1}, 5, 0},                               // nor do other panel keys
        {10, {platform::key_of_char('x'), keys::tab}, 5, 10}, // a letter no entry starts with
        {10, {keys::down, keys::tab}, 5, 5},                 // Up or Down: the top row shown
        {10, {keys::grey_up, keys::tab}, 5, 5},
        {0, {keys::down, keys::down, keys::tab}, 5, 6},      // then the keys move as usual
        {10, {keys::end, keys::pgup, keys::tab}, 2, 5},      // the others move as usual
        {10, {keys::pgup, keys::tab}, 2, 2},                 // from the top row shown
        {0, {keys::grey_home, keys::tab}, 1, 1},
        {10, {platform::key_of_char('l'), keys::tab}, 1, 1}, // typing chooses as usual
    };
    for (const auto &c : cases) {
        start = 5;
        selected = c.selected;
        make_list(4, 10);
        // At rest and while focused, no row carries the marker or the highlight.
        for (int r = 5; r <= 8; ++r) {
            EXPECT_EQ(text(r, 12, 1), "│") << r;
            EXPECT_EQ(attr(r, 13), color_data.not_select_color) << r;
        }
        hl().frames.clear();
        hl().feed(c.fed);
        dialog_list(list);
        const frame &focused = hl().frames[0];
        for (int r = 5; r <= 8; ++r) {
            EXPECT_EQ(focused.text(r, 12, 1), "│") << r;
            EXPECT_EQ(focused.attr(r, 13), color_data.not_select_color) << r;
        }
        EXPECT_EQ(focused.text(5, 13, 7), "LEVEL05");
        EXPECT_EQ(focused.cursor.row, 5);
        EXPECT_EQ(focused.cursor.col, 13);
        EXPECT_EQ(start, c.start_after) << c.selected << " " << std::hex << c.fed[0];
        EXPECT_EQ(selected, c.selected_after) << c.selected << " " << std::hex << c.fed[0];
        if (c.selected_after >= 1 && c.selected_after <= 8) {
            EXPECT_EQ(text(5 + c.selected_after - start, 12, 8),
                      "►" + names[c.selected_after - 1]);
        }
        EXPECT_EQ(hl().keys_left(), 0u);
        remove_list(list);
        list = nullptr;
    }
}

TEST_F(list_test, xlist_frame_and_title_light_up_only_while_focused)
{
    make_entries(5, "DIR");
    list = create_xlist(dialog, 3, 30, 8, 15, "|D|irectories", entries.data(), 5, &start, &selected,
                        "");
    // Frame from screen row 5, column 40, 8 rows by 15 columns; entries in rows 6 to 11.
    EXPECT_EQ(text(5, 40, 15), "┌Directories──┐");
    EXPECT_EQ(text(12, 40, 15), "└─────────────┘");
    EXPECT_EQ(text(6, 40, 15), "►DIR01        │");
    EXPECT_EQ(attr(5, 41), color_data.checkbox_bold_color);
    EXPECT_EQ(attr(5, 42), color_data.not_select_color);
    EXPECT_EQ(attr(12, 45), color_data.not_select_color);
    std::string before = cells();
    feed({keys::down, keys::up, keys::esc});
    EXPECT_EQ(dialog_xlist(list), keys::esc);
    const frame &focused = hl().frames[0];
    for (int c = 40; c < 55; ++c) {
        EXPECT_EQ(focused.attr(5, c), color_data.checkbox_bold_color) << c;
        EXPECT_EQ(focused.attr(12, c), color_data.checkbox_bold_color) << c;
    }
    EXPECT_EQ(focused.attr(8, 54), color_data.checkbox_bold_color);
    EXPECT_EQ(focused.attr(8, 40), color_data.checkbox_bold_color);
    EXPECT_EQ(cells(), before); // back to rest, title in its own hot colour
    remove_xlist(list);
    list = nullptr;
    EXPECT_EQ(cells(), before); // the drawing stays
}

// A paste reaching a list is no key: it neither moves nor jumps to an entry (its letters would),
// row 24 says so until the next key, which then acts as usual with the row given back.
TEST_F(list_test, a_paste_is_not_a_key_and_row_24_says_so_until_the_next_key)
{
    make_entries(12, "ab");
    make_list(5, 20);
    put_text(24, 0, " |Tab| Next Field", color_data.menu_text_color, color_data.menu_bold_color);
    const std::string key_line = row(24);
    hl().paste("ab07\r");
    feed({keys::down, keys::tab});
    EXPECT_EQ(dialog_list(list), keys::tab);
    EXPECT_EQ(selected, 2); // only Down moved
    ASSERT_EQ(hl().frames.size(), 3u);
    EXPECT_EQ(hl().frames[1].text(24, 0, 80).substr(0, 31), " " + std::string(paste_note()) + "  ");
    EXPECT_EQ(hl().frames[1].attr(24, 1), color_data.menu_text_color);
    EXPECT_EQ(hl().frames[2].text(24, 0, 80), key_line);
    EXPECT_EQ(row(24), key_line);
}

// Shift-Up and Shift-Down are the arrows wherever a panel does not ask for them.
TEST_F(list_test, shift_arrows_are_arrows_where_the_panel_does_not_ask_for_them)
{
    make_entries(12, "ab");
    make_list(5, 20);
    feed({keys::shift_down, keys::shift_down, keys::shift_up, keys::tab});
    EXPECT_EQ(dialog_list(list), keys::tab);
    EXPECT_EQ(selected, 2);
    const unsigned short asking[] = {keys::tab, keys::shift_down};
    clear_critical_key_list(); // the dialog frees the list in its place
    set_critical_key_list(asking, 2);
    feed({keys::shift_down});
    EXPECT_EQ(dialog_list(list), keys::shift_down);
    EXPECT_EQ(selected, 2);
}

} // namespace
