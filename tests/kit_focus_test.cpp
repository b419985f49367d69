#include <gtest/gtest.h>

#include "kit/base.h"
#include "kit/focus.h"
#include "support/key_names.h"

namespace
{

// A panel of a text field and three buttons (the history list and the help's search panel
// have this form): Tab goes round all four, the cursor keys round the buttons alone, Alt-S
// to the field.
const focus_order field_and_buttons = {4, 2, 4, {{keys::alt_s, 1}}};

TEST(move_focus, tab_and_shift_tab_go_round_every_item)
{
    struct {
        int item;
        unsigned short key;
        int after;
    } cases[] = {
        {1, keys::tab, 2},       {3, keys::tab, 4},       {4, keys::tab, 1},
        {1, keys::shift_tab, 4}, {2, keys::shift_tab, 1}, {4, keys::shift_tab, 3},
    };
    for (const auto &c : cases) {
        int item = c.item;
        EXPECT_TRUE(move_focus(field_and_buttons, item, c.key)) << key_code{c.key};
        EXPECT_EQ(item, c.after) << key_code{c.key} << " from " << c.item;
    }
}

TEST(move_focus, cursor_keys_go_round_the_buttons_in_both_forms)
{
    struct {
        int item;
        unsigned short key;
        int after;
    } cases[] = {
        {2, keys::right, 3}, {3, keys::grey_right, 4}, {4, keys::down, 2}, {4, keys::grey_down, 2},
        {2, keys::left, 4},  {2, keys::grey_left, 4},  {3, keys::up, 2},   {4, keys::grey_up, 3},
    };
    for (const auto &c : cases) {
        int item = c.item;
        EXPECT_TRUE(move_focus(field_and_buttons, item, c.key)) << key_code{c.key};
        EXPECT_EQ(item, c.after) << key_code{c.key} << " from " << c.item;
    }
}

TEST(move_focus, hot_keys_jump_and_other_keys_are_the_panels)
{
    const focus_order file_panel_order = {6, 4, 6, {{keys::alt_f, 1}, {keys::alt_d, 3}}};
    struct {
        const focus_order *order;
        int item;
        unsigned short key;
        bool moved;
        int after;
    } cases[] = {
        {&field_and_buttons, 3, keys::alt_s, true, 1},
        {&file_panel_order, 5, keys::alt_d, true, 3},
        {&file_panel_order, 3, keys::alt_f, true, 1},
        // A cursor key that comes back from a field moves nothing: the field's own key.
        {&file_panel_order, 3, keys::down, false, 3},
        {&field_and_buttons, 1, keys::left, false, 1},
        {&file_panel_order, 6, keys::right, true, 4},
        // Keys the panel acts on itself.
        {&field_and_buttons, 2, keys::enter, false, 2},
        {&field_and_buttons, 3, keys::esc, false, 3},
        {&field_and_buttons, 4, keys::f1, false, 4},
        {&file_panel_order, 1, keys::alt_s, false, 1},
        {&file_panel_order, 2, keys::ctrl_backspace, false, 2},
    };
    for (const auto &c : cases) {
        int item = c.item;
        EXPECT_EQ(move_focus(*c.order, item, c.key), c.moved) << key_code{c.key};
        EXPECT_EQ(item, c.after) << key_code{c.key} << " from " << c.item;
    }
}

// A panel whose cursor keys move nothing: only Tab, Shift-Tab and its hot keys.
TEST(move_focus, no_arrow_items)
{
    const focus_order order = {3, 0, 0, {}};
    int item = 2;
    EXPECT_FALSE(move_focus(order, item, keys::right));
    EXPECT_FALSE(move_focus(order, item, keys::up));
    EXPECT_EQ(item, 2);
    EXPECT_TRUE(move_focus(order, item, keys::tab));
    EXPECT_TRUE(move_focus(order, item, keys::tab));
    EXPECT_EQ(item, 1);
}

// A panel whose fields keep the cursor keys, so that only its buttons return them: the cursor
// keys move round every item as Tab and Shift-Tab do (the general panels, the channel editors).
TEST(move_focus, cursor_keys_round_every_item)
{
    const focus_order order = {5, 1, 5, {{keys::alt_r, 3}}};
    struct {
        int item;
        unsigned short key;
        int after;
    } cases[] = {
        {4, keys::right, 5}, {5, keys::right, 1}, {5, keys::grey_down, 1}, {4, keys::grey_left, 3},
        {1, keys::up, 5},    {1, keys::left, 5},  {2, keys::alt_r, 3},     {5, keys::tab, 1},
    };
    for (const auto &c : cases) {
        int item = c.item;
        EXPECT_TRUE(move_focus(order, item, c.key)) << key_code{c.key};
        EXPECT_EQ(item, c.after) << key_code{c.key} << " from " << c.item;
    }
}

// Items the order passes over (answers a panel does not offer): every move steps past them,
// round either end, in a ring of all items and in the ring of the cursor keys.
TEST(move_focus, passed_over_items_are_stepped_past)
{
    const focus_order no_second = {3, 1, 3, {}, {2}};
    const focus_order no_first = {3, 1, 3, {}, {1}};
    const focus_order only_last = {3, 1, 3, {}, {1, 2}};
    const focus_order no_fourth_button = {5, 3, 5, {}, {4}};
    struct {
        const focus_order *order;
        int item;
        unsigned short key;
        int after;
    } cases[] = {
        {&no_second, 1, keys::tab, 3},
        {&no_second, 3, keys::tab, 1},
        {&no_second, 3, keys::shift_tab, 1},
        {&no_second, 1, keys::shift_tab, 3},
        {&no_second, 1, keys::grey_right, 3},
        {&no_second, 3, keys::left, 1},
        {&no_first, 3, keys::tab, 2},
        {&no_first, 2, keys::shift_tab, 3},
        {&no_first, 2, keys::up, 3},
        {&no_first, 3, keys::down, 2},
        {&only_last, 3, keys::tab, 3},
        {&only_last, 3, keys::grey_up, 3},
        {&no_fourth_button, 3, keys::right, 5},
        {&no_fourth_button, 5, keys::left, 3},
        {&no_fourth_button, 3, keys::tab, 5},
        {&no_fourth_button, 5, keys::tab, 1},
    };
    for (const auto &c : cases) {
        int item = c.item;
        EXPECT_TRUE(move_focus(*c.order, item, c.key)) << key_code{c.key};
        EXPECT_EQ(item, c.after) << key_code{c.key} << " from " << c.item;
    }
}

} // namespace
