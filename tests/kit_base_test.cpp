/*
 * Draws with the basic screen helpers, reads the cells back as text and attributes from the
 * fixture's screen, and checks the key-code helpers on plain numbers. Nearly all cases use small
 * fixed coordinates, so the expected strings can be counted by hand.
 */
#include "kit/base.h"
#include "support/screen_fixture.h"

namespace {

class base_test : public screen_test {};

TEST_F(base_test, drawing_before_init_does_nothing)
{
    // The reset takes away the set-up state, so the three kinds of drawing call below must leave
    // row 0 blank.
    reset_tcua();
    put_char(0, 0, 'X', 0x1F);
    put_area(0, 0, 2, 2, 3, 'X', 0x1F);
    put_scroll_bar(0, 0, 6, 0x30, 1, 2);
    EXPECT_EQ(row(0), std::string(80, ' '));
}

TEST_F(base_test, label_markup_switches_to_the_hot_attribute)
{
    put_text(1, 0, "OK|<ENTER>|", 0x20, 0x2F);
    // The bars are markup and take no cell: 11 characters less 2 bars give 9.
    EXPECT_EQ(text_length("OK|<ENTER>|"), 9);
    EXPECT_EQ(text(1, 0, 10), "OK<ENTER> ");
    EXPECT_EQ(attr(1, 1), 0x20);
    EXPECT_EQ(attr(1, 2), 0x2F);
    EXPECT_EQ(attr(1, 8), 0x2F);
    center_text(2, 10, 4, "ABCDEFGH", 0x07, 0x07); // wider than the span: starts at 8
    EXPECT_EQ(text(2, 8, 8), "ABCDEFGH");
}

TEST_F(base_test, justified_and_part_text)
{
    put_text_justified(0, 0, "AB", 0x07, 0x07, 5, 0, '.', 0x07);
    put_text_justified(1, 0, "AB", 0x07, 0x07, 5, 1, '.', 0x07);
    EXPECT_EQ(text(0, 0, 5), "...AB");
    EXPECT_EQ(text(1, 0, 5), "AB...");
    put_part_text(2, 0, "ab", 5, 0x07, 0xF9);
    put_part_text(3, 0, "", 3, 0x07, 0xF9);
    EXPECT_EQ(text(2, 0, 5), "ab∙∙∙");
    EXPECT_EQ(text(3, 0, 3), "∙∙∙");
}

TEST_F(base_test, scroll_bar_thumb_position)
{
    // A bar of 6 rows has 4 track cells between its arrows, so 50 of 100 lands on row 3.
    struct {
        int current, total, thumb_row;
    } cases[] = {{1, 100, 1}, {100, 100, 4}, {50, 100, 3}};
    for (auto c : cases) {
        put_scroll_bar(0, 0, 6, 0x30, c.current, c.total);
        EXPECT_EQ(text(0, 0, 1), "↑");
        // The arrows take the bar's attribute with its halves swapped: 0x30 becomes 0x03.
        EXPECT_EQ(attr(0, 0), 0x03);
        EXPECT_EQ(text(5, 0, 1), "↓");
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(text(r, 0, 1), r == c.thumb_row ? "▓" : "░") << c.current << " row " << r;
        }
    }
}

TEST_F(base_test, key_helpers)
{
    // The scan code in the high byte stays and the character in the low byte is cleared.
    EXPECT_EQ(toalt(0x1579), 0x1500);
    EXPECT_FALSE(my_isprint(0x0E7F));
    EXPECT_FALSE(my_isprint(0x3B00));
    EXPECT_FALSE(my_isprint(0x00E0));
    EXPECT_TRUE(my_isprint(0x1579));
    EXPECT_TRUE(my_isalpha(0x1579));
    EXPECT_FALSE(my_isalpha(0x0332));
}

TEST_F(base_test, function_key_bar)
{
    const char *labels[10] = {"Help", "Contns", "Index", "", "", "Search", "LdFile", "", "", ""};
    put_fkeys(0x70, 0x7F, labels);
    EXPECT_EQ(row(24), "1Help   2Contns 3Index  4       5       6Search 7LdFile 8       9       0       ");
    EXPECT_EQ(attr(24, 0), 0x70);
    EXPECT_EQ(attr(24, 1), 0x7F);
    EXPECT_EQ(attr(24, 7), 0x70);
}

} // namespace
