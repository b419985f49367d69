/*
 * Runs sets of round choice buttons inside a real dialog and compares the resulting screen cells,
 * colours, cursor and stored selection with exact expectations. A test creates a set in the
 * fixture's dialog, queues keys, and then calls dialog_radioset, which reads the queue until a
 * panel key ends it. What the user would see during that call is caught through the on_read hook
 * or the recorded frames, as it is gone once the call returns. The set is removed before the
 * fixture takes its dialog down.
 */
#include <vector>

#include "kit/misc.h"
#include "kit/radio.h"
#include "support/key_names.h"
#include "support/screen_fixture.h"

namespace {

// The numbers are a choice's row and column within the set, counted from 1, so {2, 1} lands on
// screen row 11, column 20 when the set starts at (10, 20). Bars enclose the hot letter and are
// not drawn.
const radio_handle two_choices[] = {{1, 1, "|H|igh"}, {2, 1, "|L|ow"}};
// A plain h (0x2368) typed in a set comes back as the Alt form listed here, 0x2300.
const unsigned short panel_keys[] = {keys::esc, keys::tab, 0x2300 /* Alt-H */};

class radio_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        // The dialog's window puts the set's top-left cell at screen (10, 20).
        dialog = create_dialog(8, 15, 8, 30, "", panel_keys, 3);
    }
    // The dialog goes while the screen set up by the base class still exists, the reverse of the
    // order in SetUp.
    void TearDown() override
    {
        remove_dialog(dialog);
        screen_test::TearDown();
    }
    dialog_handle *dialog = nullptr;
};

TEST_F(radio_test, choices_at_their_cells_with_the_dot_on_the_selected_one)
{
    // The area is dirtied first, so the blanks expected on row 12, which holds no choice, can only
    // come from create_radioset clearing it.
    put_area(10, 20, 3, 12, 3, 'x', 0x07);
    int selected = 2;
    radioset_handle *set = create_radioset(dialog, 2, 5, 3, 12, two_choices, 2, &selected);
    EXPECT_EQ(set->y, 10);
    EXPECT_EQ(set->x, 20);
    EXPECT_EQ(text(10, 20, 12), "( ) High    ");
    EXPECT_EQ(text(11, 20, 12), "(•) Low     ");
    EXPECT_EQ(text(12, 20, 12), "            "); // the whole area was cleared
    EXPECT_EQ(attr(12, 31), color_data.not_select_color);
    EXPECT_EQ(attr(11, 21), color_data.not_select_color);
    EXPECT_EQ(attr(11, 24), color_data.checkbox_bold_color); // hot letter L
    EXPECT_EQ(attr(11, 25), color_data.not_select_color);
    remove_radioset(set);
}

TEST_F(radio_test, focused_choice_and_cursor_on_its_dot)
{
    int selected = 2;
    radioset_handle *set = create_radioset(dialog, 2, 5, 2, 12, two_choices, 2, &selected);
    bool checked = false;
    // The focused colours exist only while dialog_radioset waits for a key, so they are checked
    // from inside its read. The checked flag makes the test fail if the hook never ran.
    hl().on_read = [&] {
        for (int c = 20; c <= 22; ++c) {
            EXPECT_EQ(attr(11, c), color_data.select_color) << c;
            EXPECT_EQ(attr(10, c), color_data.not_select_color) << c;
        }
        EXPECT_EQ(attr(11, 24), color_data.checkbox_bold_color);
        EXPECT_EQ(attr(11, 25), color_data.select_color);
        EXPECT_EQ(platform::cursor().row, 11);
        EXPECT_EQ(platform::cursor().col, 21);
        checked = true;
    };
    feed({keys::esc});
    EXPECT_EQ(key_code{dialog_radioset(set)}, key_code{keys::esc});
    EXPECT_TRUE(checked);
    // Left, every choice is back in the resting colours.
    EXPECT_EQ(attr(11, 20), color_data.not_select_color);
    EXPECT_EQ(attr(11, 25), color_data.not_select_color);
    remove_radioset(set);
}

TEST_F(radio_test, keys_move_the_choice_with_wrap_and_leaving_stores_it)
{
    // Down from 2 wraps to 1 and Up from 1 wraps to 2; Space steps forward like Down. The hot key
    // h ends the set with its Alt code.
    struct {
        int start;
        std::vector<unsigned short> fed;
        int stored;
        unsigned short result;
    } cases[] = {
        {2, {keys::down, keys::esc}, 1, keys::esc},
        {1, {keys::up, keys::esc}, 2, keys::esc},
        {1, {keys::space, keys::esc}, 2, keys::esc},
        {1, {keys::space, keys::space, keys::tab}, 1, keys::tab},
        {1, {keys::grey_right, keys::esc}, 2, keys::esc},
        {2, {keys::grey_left, keys::esc}, 1, keys::esc},
        {2, {keys::left, keys::esc}, 1, keys::esc},
        {1, {keys::grey_up, keys::grey_down, keys::down, keys::esc}, 2, keys::esc},
        {1,
         {
             0x2368 /* h */,
         },
         1,
         0x2300},
        {1, {keys::down, keys::f1, 0x2648 /* L, not a panel key */, keys::esc}, 2, keys::esc},
    };
    for (const auto &c : cases) {
        int selected = c.start;
        radioset_handle *set = create_radioset(dialog, 2, 5, 2, 12, two_choices, 2, &selected);
        hl().feed(c.fed);
        EXPECT_EQ(dialog_radioset(set), c.result) << c.start << " " << std::hex << c.fed[0];
        EXPECT_EQ(selected, c.stored) << c.start << " " << std::hex << c.fed[0];
        EXPECT_EQ(text(10 + c.stored - 1, 21, 1), "•");
        // This is the row of the other choice: 11 when 1 is stored, 10 when 2 is stored.
        EXPECT_EQ(text(10 + (2 - c.stored), 21, 1), " ");
        EXPECT_EQ(hl().keys_left(), 0u);
        remove_radioset(set);
    }
}

TEST_F(radio_test, a_selection_outside_the_set_is_kept_until_a_key_chooses)
{
    // Valid selections are 1 and 2, so 0, 3 and 5 match no choice. From 0, the first grey Left
    // only settles on the focused choice 1, and the second wraps from there to 2.
    struct {
        int start;
        std::vector<unsigned short> fed;
        int stored;
    } cases[] = {
        {5, {keys::tab}, 5},                                // passing through chooses nothing
        {0, {0x2368 /* h, a panel key */}, 0},               // nor does a hot key
        {3, {0x2648 /* L, not a panel key */, keys::esc}, 3},
        {5, {keys::down, keys::esc}, 1},                    // the first move: the focused choice
        {5, {keys::up, keys::tab}, 1},
        {5, {keys::space, keys::tab}, 1},
        {0, {keys::grey_left, keys::grey_left, keys::tab}, 2}, // then the keys move as usual
    };
    for (const auto &c : cases) {
        int selected = c.start;
        radioset_handle *set = create_radioset(dialog, 2, 5, 2, 12, two_choices, 2, &selected);
        EXPECT_EQ(text(10, 20, 3) + text(11, 20, 3), "( )( )");
        // Frames of the previous round must go, or frames[0] would not be this set's first wait
        // for a key.
        hl().frames.clear();
        hl().record_frames = true;
        hl().feed(c.fed);
        dialog_radioset(set);
        // Focused: no dot, the first choice lit, the cursor on its dot position.
        const platform::frame &focused = hl().frames[0];
        EXPECT_EQ(focused.text(10, 20, 3) + focused.text(11, 20, 3), "( )( )");
        EXPECT_EQ(focused.attr(10, 20), color_data.select_color);
        EXPECT_EQ(focused.attr(11, 20), color_data.not_select_color);
        EXPECT_EQ(focused.cursor.row, 10);
        EXPECT_EQ(focused.cursor.col, 21);
        EXPECT_EQ(selected, c.stored) << c.start << " " << std::hex << c.fed[0];
        EXPECT_EQ(text(10, 21, 1), c.stored == 1 ? "•" : " ");
        EXPECT_EQ(text(11, 21, 1), c.stored == 2 ? "•" : " ");
        EXPECT_EQ(hl().keys_left(), 0u);
        remove_radioset(set);
    }
}

TEST_F(radio_test, the_dot_moves_at_once_but_the_variable_only_on_leaving)
{
    int selected = 1;
    radioset_handle *set = create_radioset(dialog, 2, 5, 2, 12, two_choices, 2, &selected);
    std::vector<std::string> dots;
    std::vector<int> seen;
    // The hook runs before each of the two keys: first with the dot on row 10, then, after Down,
    // with it on row 11. The variable still reads 1 both times.
    hl().on_read = [&] {
        dots.push_back(text(10, 21, 1) + text(11, 21, 1));
        seen.push_back(selected);
    };
    feed({keys::down, keys::esc});
    dialog_radioset(set);
    EXPECT_EQ(dots, (std::vector<std::string>{"• ", " •"}));
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
    EXPECT_EQ(selected, 2);
    remove_radioset(set);
}

TEST_F(radio_test, choice_cells_follow_relative_position)
{
    // Column 9 puts the third choice at screen column 20 + 9 - 1 = 28, beside the first one. No
    // dialog takes part in the drawing, and the selected number 3 means the third array entry, not
    // a row.
    const radio_handle choices[] = {{1, 1, "A"}, {2, 1, "|B|ee"}, {1, 9, "C"}};
    put_radioset(10, 20, choices, 3, 3);
    EXPECT_EQ(text(11, 20, 1), "(");
    EXPECT_EQ(text(11, 21, 1), " ");
    EXPECT_EQ(text(11, 22, 1), ")");
    EXPECT_EQ(text(11, 24, 3), "Bee");
    EXPECT_EQ(text(10, 28, 5), "(•) C");
}

} // namespace
