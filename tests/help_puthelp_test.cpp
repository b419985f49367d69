#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "help/mischelp.h"
#include "help/puthelp.h"
#include "support/help_files.h"
#include "support/screen_fixture.h"

namespace
{

class page_drawing_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        cwd = buffer;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        dir.write("HELP.GLB", "ANT,T,AB\nANT2,T,XY\n");
        load_help_global_file();
    }
    void TearDown() override
    {
        destroy_link_chain(start_link);
        unload_help_global_file();
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        screen_test::TearDown();
    }
    // Draws a chapter made of the lines, from the top line given.
    void draw(const std::vector<std::string> &body, int top = 0)
    {
        const std::string file = dir.write("P.HLP", chapter("P", "page", body));
        char title[help_title_size] = "";
        long offset = 0;
        int lines = 0, search_line = 0, found = 0;
        ASSERT_EQ(get_help_info(file.c_str(), "P", "", title, &offset, &lines, &search_line,
                                &found),
                  1);
        ASSERT_TRUE(put_help(file.c_str(), offset, lines, top));
    }

    std::string cwd;
    help_dir dir;
};

struct code_case {
    const char *line;
    const char *shown;      // row 2 from column 1
    unsigned char attr;     // attribute of the cell at column `at`
    int at;
};

TEST_F(page_drawing_test, codes_of_the_text)
{
    const _color_data &p = color_data;
    const unsigned char plain = p.help_text_color;
    const code_case cases[] = {
        {"a\tb", "a       b", plain, 9},             // tab to column 9
        {"abcdefghi\tj", "abcdefghi       j", plain, 17},
        {"^1x", "x", p.help_attr_1_color, 1},
        {"^2x", "x", p.help_attr_2_color, 1},
        {"^3x", "x", p.help_attr_3_color, 1},
        {"^1^0x", "x", plain, 1},
        {"^A4Fx", "x", 0x4F, 1},
        {"^Aa0x", "x", 0xA0, 1},                  // lower-case hex digits
        {"^A1Zx", "x", plain, 1},                  // second not hex: nothing set, nothing shown
        {"^AZ1x", "1x", plain, 1},                 // first not hex: dropped, the 1 is text
        {"^Bx", "x", static_cast<unsigned char>(plain | 0x08), 1},
        {"^B^bx", "x", plain, 1},
        {"^Kx", "x", static_cast<unsigned char>(plain | 0x80), 1},
        {"^K^kx", "x", plain, 1},
        {"^A1E^Rx", "x", 0x61, 1},
        {"^A9E^rx", "x", 0x61, 1},                // bits 3 and 7 become 0
        {"^C41z", "Az", plain, 1},
        {"^A4F^C41", "A", 0x4F, 1},               // drawn in the current attribute
        {"^CZ1", "1", plain, 1},
        {"^G-6\"ANT\"|", "    AB|", plain, 1},     // a minus: spaces before
        {"^G6\"ANT\"|", "AB    |", plain, 1},      // no minus: spaces after
        {"^G1\"ANT\"|", "AB|", plain, 1},          // a value as long as the width: no padding
        {"^G\"ANT\"^G\"ANT2\"", "ABXY", plain, 1},
        {"^G3\"NONE\"|", "   |", plain, 1},        // no such global: only the padding
        {"^A4F^G2\"ANT\"", "AB", 0x4F, 2},
        {"^Gx|", "x|", plain, 1},                  // the code ends: x is text again
        {"^G-4x", "x", plain, 1},                  // the minus and the digits are dropped
        {"a^G\"ANT", "a", plain, 1},               // no closing quote: dropped with the code
        {"^^x", "^x", plain, 1},
        {"^Qx", "x", plain, 1},                    // an unknown code: both dropped
        {"@@x", "@x", plain, 1},
        {"ab@target without bracket", "ab", plain, 1},
    };
    for (const auto &c : cases) {
        draw({c.line, "next"});
        const std::string shown = c.shown;
        EXPECT_EQ(text(2, 1, static_cast<int>(shown.size())), shown) << c.line;
        // The rest of the row is blank in the text colour, the next line on the next row.
        EXPECT_EQ(text(2, 1 + static_cast<int>(shown.size()), 3), "   ") << c.line;
        EXPECT_EQ(attr(2, 78), plain) << c.line;
        EXPECT_EQ(attr(2, c.at), c.attr) << c.line;
        EXPECT_EQ(text(3, 1, 4), "next") << c.line;
    }
}

TEST_F(page_drawing_test, a_link_with_a_quick_key)
{
    draw({"see @CHANNEL_DATA[!Channel data] now"});
    EXPECT_EQ(text(2, 1, 21), "see Channel data now ");
    EXPECT_EQ(attr(2, 5), color_data.help_link_color);
    EXPECT_EQ(attr(2, 16), color_data.help_link_color);
    EXPECT_EQ(attr(2, 17), color_data.help_text_color);
    ASSERT_NE(start_link, nullptr);
    EXPECT_STREQ(start_link->target, "CHANNEL_DATA");
    EXPECT_EQ(start_link->row, 2);
    EXPECT_EQ(start_link->column, 5);
    EXPECT_EQ(start_link->width, 12);
    EXPECT_EQ(start_link->quick_key, 'C');
    EXPECT_EQ(start_link, end_link);
}

TEST_F(page_drawing_test, codes_inside_a_link_text)
{
    draw({"^1@X%y[a^^b@@c^G\"ANT\"^C41^1d@e]z", "@Y[!quick", "@Z[]w"});
    EXPECT_EQ(text(2, 1, 10), "a^b@cABAdz");
    for (int c = 1; c <= 9; ++c) {
        EXPECT_EQ(attr(2, c), color_data.help_link_color) << c;
    }
    // After the link the attribute of the text goes on.
    EXPECT_EQ(attr(2, 10), color_data.help_attr_1_color);
    ASSERT_NE(start_link, nullptr);
    EXPECT_STREQ(start_link->target, "X%y");
    EXPECT_EQ(start_link->width, 9);
    EXPECT_EQ(start_link->quick_key, 0);
    // A text that runs to the line end ends there; the line end is a line end.
    link_node *second = start_link->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text(3, 1, 6), "quick ");
    EXPECT_EQ(second->quick_key, 'Q');
    EXPECT_EQ(second->row, 3);
    // An empty text still makes a link one column wide.
    ASSERT_NE(second->next, nullptr);
    EXPECT_EQ(second->next->width, 1);
    EXPECT_EQ(text(4, 1, 2), "w ");
}

TEST_F(page_drawing_test, columns_past_78_are_dropped_and_rows_stop_at_22)
{
    std::vector<std::string> body = numbered_lines(30);
    body[0] = std::string(77, '.') + "ABCD@LATE[late]";
    draw(body);
    EXPECT_EQ(text(2, 77, 2), ".A");
    EXPECT_EQ(text(2, 79, 1), " ") << "column 79 is the border's";
    ASSERT_NE(start_link, nullptr);
    EXPECT_EQ(start_link->column, 82);
    EXPECT_EQ(text(22, 1, 7), "line 20");
    EXPECT_EQ(text(23, 1, 7), "       ");
}

TEST_F(page_drawing_test, from_a_top_line_with_the_attribute_started_anew)
{
    draw({"^1one", "two", "three"}, 1);
    EXPECT_EQ(text(2, 1, 3), "two");
    EXPECT_EQ(attr(2, 1), color_data.help_text_color);
    EXPECT_EQ(text(3, 1, 5), "three");
    EXPECT_EQ(text(4, 1, 1), " ");
}

TEST_F(page_drawing_test, an_empty_chapter_draws_nothing_of_the_next)
{
    put_area(2, 1, 21, 78, 3, '.', 0x07);
    const std::string file = dir.write("E.HLP", chapter("E", "e", {}) + chapter("F", "f", {"x"}));
    char title[help_title_size] = "";
    long offset = 0;
    int lines = -1, search_line = 0, found = 0;
    ASSERT_EQ(get_help_info(file.c_str(), "E", "", title, &offset, &lines, &search_line, &found),
              1);
    EXPECT_EQ(lines, 0);
    EXPECT_TRUE(put_help(file.c_str(), offset, lines, 0));
    EXPECT_EQ(text(2, 1, 3), "...");
}

TEST_F(page_drawing_test, a_file_that_changed_is_reported)
{
    const std::string file = dir.write("C.HLP", chapter("C", "c", numbered_lines(40)));
    char title[help_title_size] = "";
    long offset = 0;
    int lines = 0, search_line = 0, found = 0;
    ASSERT_EQ(get_help_info(file.c_str(), "C", "", title, &offset, &lines, &search_line, &found),
              1);
    dir.write("C.HLP", "\fC c\nshort\n");
    EXPECT_FALSE(put_help(file.c_str(), offset, lines, 19)); // the top line is gone
    dir.write("C.HLP", "x");
    EXPECT_FALSE(put_help(file.c_str(), offset, lines, 0)); // the offset is past the end
    std::remove(file.c_str());
    EXPECT_FALSE(put_help(file.c_str(), offset, lines, 0));
}

TEST_F(page_drawing_test, search_highlight_marks_the_first_match_of_the_row)
{
    put_text(5, 1, "a Needle, another needle", color_data.help_text_color, 0);
    highlight_search_text(5, "NEEDLE");
    const unsigned char mark = 0xF1; // 0x17 swapped, with blink
    EXPECT_EQ(attr(5, 2), color_data.help_text_color);
    for (int c = 3; c <= 8; ++c) {
        EXPECT_EQ(attr(5, c), mark) << c;
    }
    EXPECT_EQ(attr(5, 9), color_data.help_text_color);
    EXPECT_EQ(attr(5, 19), color_data.help_text_color);
}

} // namespace
