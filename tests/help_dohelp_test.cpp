/*
 * Runs the help viewer on a headless screen with scripted keys and compares what it drew. The
 * fixture writes a small set of help files into its own directory and makes that the working
 * directory; `run` then feeds the keys and calls `help_system`, which returns when the help
 * closes. Frame i is the screen as key i is awaited, so it shows the effect of keys 0 to i - 1,
 * and the first frame is the page before any key. Frames pile up over several runs in one test.
 * After each run the screen and cursor must be as before, and at teardown no level, link or global
 * may be left.
 */
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "help/dohelp.h"
#include "help/help.h"
#include "help/mischelp.h"
#include "kit/dialog.h"
#include "kit/misc.h"
#include "support/help_files.h"
#include "support/key_names.h"
#include "support/screen_fixture.h"

namespace
{

using platform::frame;

using keys::f6, keys::f7;

// Takes the body by value, so the caller's lines stay as they are and calls can be nested to
// replace several lines. `at` counts from 0 and must be below the body's size, as nothing checks
// it.
std::vector<std::string> with_line(std::vector<std::string> body, int at, const std::string &line)
{
    body[static_cast<std::size_t>(at)] = line;
    return body;
}

class viewer_test : public screen_test
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, because the rest works on the headless screen. The old
        // working directory must be read before the change to the test's own, or TearDown could
        // not go back to it.
        screen_test::SetUp();
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        cwd = buffer;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        std::vector<std::string> links(30, "");
        links[0] = "@A[first]";
        links[1] = "@A[second]";
        links[25] = "@A[late]";
        main_file = dir.write(
            "RQ417.HLP",
            "never shown\n" +
                chapter("*", "Contents", {"@A[!Alpha page] @LONG[!Long page] @NOPE[!Nowhere]",
                                          "text without links"}) +
                chapter("A", "Alpha", {"plain text only"}) +
                chapter("LONG", "Long", numbered_lines(30)) +
                chapter("SIXTY", "Sixty",
                        with_line(with_line(numbered_lines(60), 40, "the needle is here"), 0,
                                  "first haystack")) +
                chapter("INDEX", "Index", {"@*[contents]"}) + chapter("LINKS", "Links", links) +
                chapter("SELF", "Self", {"@SELF[again]"}) +
                chapter("GLOBAL", "Global", {"version ^G\"VERSION\" here"}));
        dir.write("TARN.HLP", chapter("*", "Help on help", {"tarn text"}));
        dir.write("HELP.GLB", "VERSION,T,9.8.7\n");
        dir.use("RQ417.HLP");
        // `at` reads these recorded frames, so recording has to be on before a test feeds its
        // first key.
        hl().record_frames = true;
    }
    void TearDown() override
    {
        // The viewer's state is global: a level, link chain or globals list left behind would leak
        // into the next test. The file history outlives a help run by design of the panel's list,
        // so it is freed here by hand; the LdFile test counts on starting with none.
        EXPECT_EQ(help_levels_open, 0);
        EXPECT_EQ(start_link, nullptr);
        EXPECT_EQ(global_list, nullptr);
        free_history(&hfile_history);
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        screen_test::TearDown();
    }
    const frame &at(std::size_t i) const
    {
        // The expectation reports a frame that was never recorded but does not stop the test; the
        // checked access after it then throws instead of reading past the end.
        EXPECT_LT(i, headless->frames.size());
        return headless->frames.at(i);
    }
    // Runs the help on a topic with the keys; the screen and the cursor must come back.
    void run(const char *topic, std::initializer_list<std::uint16_t> keys)
    {
        // A pattern in every cell makes a cell the help failed to restore show up, which a blank
        // screen could hide. The cursor gets a place and shape of its own for the same reason.
        fill_pattern();
        my_gotoyx(5, 7);
        my_setcursor(0x0607);
        const std::string before = cells();
        feed(keys);
        help_system(topic);
        // No key may be left over: a script whose help closed too early fails here, even when
        // every frame it looks at is right.
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(cells(), before);
        EXPECT_EQ(platform::cursor().row, 5);
        EXPECT_EQ(platform::cursor().col, 7);
        EXPECT_EQ(my_getcursor(), 0x0607);
    }

    std::string cwd;
    help_dir dir;
    std::string main_file;
};

TEST_F(viewer_test, layout_of_a_short_page)
{
    run("A", {keys::esc});
    const frame &f = at(0);
    const std::string path = main_file;
    // The path is centred in the top border, rounding down: a path of 31 characters starts at (80
    // - 31) / 2 = 24.
    const int left = (80 - static_cast<int>(path.size())) / 2;
    EXPECT_EQ(f.text(0, 0, 1), "╔");
    EXPECT_EQ(f.text(0, left, static_cast<int>(path.size())), path);
    EXPECT_EQ(f.attr(0, left), color_data.help_border_color);
    // The title is centred over the full 80 columns: (80 - 5) / 2 = 37, which is the border, 36
    // spaces, then "Alpha". The other tests look for their titles by the same sum, "Contents" at
    // 36 and "Long" at 38.
    EXPECT_EQ(f.text(1, 0, 80),
              "║" + std::string(36, ' ') + "Alpha" + std::string(37, ' ') + "║");
    EXPECT_EQ(f.attr(1, 37), color_data.help_chapter_color);
    EXPECT_EQ(f.text(2, 0, 17), "║plain text only ");
    EXPECT_EQ(f.attr(2, 1), color_data.help_text_color);
    // No scroll bar: the border goes on in column 79.
    for (int r = 1; r <= 22; ++r) {
        EXPECT_EQ(f.text(r, 79, 1), "║") << r;
    }
    EXPECT_EQ(f.text(23, 24, 34), "Done<ESC>═══Back-track<BackSpace>═");
    // "Done" takes columns 24 to 27, so its key name starts at 28; "Back-track" starts at 36 and
    // its key name at 46.
    EXPECT_EQ(f.attr(23, 24), color_data.button_color);
    EXPECT_EQ(f.attr(23, 28), color_data.button_key_color);
    EXPECT_EQ(f.attr(23, 46), color_data.button_key_color);
    // Ten keys of eight cells fill the row: one for the number and seven for the label, blank
    // where the key has no label here.
    EXPECT_EQ(f.text(24, 0, 80), "1Help   2Contns 3Index  4       5       6Search 7LdFile 8       "
                                 "9       0       ");
    EXPECT_EQ(f.attr(24, 0), color_data.fkey_numbers_color);
    EXPECT_EQ(f.attr(24, 1), color_data.help_f_keys_color);
    // Without a link the cursor is hidden.
    EXPECT_EQ(f.cursor.shape, 0x2000);
}

TEST_F(viewer_test, short_pages_do_not_scroll)
{
    // Both lines of the page fit, so none of the four moving keys may shift the second line from
    // row 3.
    run("*", {keys::end, keys::pgdn, keys::home, keys::pgup, keys::esc});
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(at(i).text(3, 1, 18), "text without links") << i;
    }
}

TEST_F(viewer_test, long_page_scrolls_with_a_scroll_bar)
{
    run("LONG", {keys::end, keys::down, keys::home, keys::pgdn, keys::pgdn, keys::pgup, keys::up,
                 keys::down, keys::esc});
    EXPECT_EQ(at(0).text(1, 79, 1), "↑");
    EXPECT_EQ(at(0).text(22, 79, 1), "↓");
    EXPECT_EQ(at(0).text(2, 79, 1), "▓"); // thumb at the top
    EXPECT_EQ(at(0).attr(5, 79), color_data.help_border_color);
    // With 30 lines the last top line is 30 - 21 = 9. End and both PgDn stop there, Down at the
    // end stays, PgUp from 9 stops at 0, Up at 0 stays, and the last Down moves to 1.
    const char *tops[] = {"line 00", "line 09", "line 09", "line 00", "line 09",
                          "line 09", "line 00", "line 00", "line 01"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(at(i).text(2, 1, 7), tops[i]) << i;
    }
    // End shows lines 9 to 29.
    EXPECT_EQ(at(1).text(22, 1, 7), "line 29");
    EXPECT_EQ(at(1).text(21, 79, 1), "▓"); // thumb at the bottom
}

TEST_F(viewer_test, down_and_up_between_links_and_scrolling)
{
    run("LINKS", {keys::down, keys::down, keys::up, keys::up, keys::esc});
    // First link selected: highlighted, with the cursor on it in the insert or overwrite shape.
    EXPECT_EQ(at(0).cursor.row, 2);
    EXPECT_EQ(at(0).cursor.col, 1);
    EXPECT_EQ(at(0).cursor.shape, insert_mode_cursor());
    EXPECT_EQ(at(0).attr(2, 1), color_data.help_highlight_color);
    EXPECT_EQ(at(0).attr(3, 1), color_data.help_link_color);
    // Down: the link below.
    EXPECT_EQ(at(1).cursor.row, 3);
    EXPECT_EQ(at(1).attr(2, 1), color_data.help_link_color);
    EXPECT_EQ(at(1).attr(3, 1), color_data.help_highlight_color);
    // Down on the last link with none below: one line scrolled, the link stays selected one
    // row higher.
    EXPECT_EQ(at(2).text(2, 1, 6), "second");
    EXPECT_EQ(at(2).cursor.row, 2);
    EXPECT_EQ(at(2).attr(2, 1), color_data.help_highlight_color);
    // Up with no link above on the page: scrolls back, and the link now above is chosen.
    EXPECT_EQ(at(3).text(2, 1, 5), "first");
    EXPECT_EQ(at(3).cursor.row, 2);
    // Up at the top with no link above: nothing.
    EXPECT_EQ(at(4).text(2, 1, 5), "first");
    EXPECT_EQ(at(4).cursor.row, 2);
}

TEST_F(viewer_test, tab_shift_tab_and_quick_keys)
{
    // Alpha page at 1, Long page at 12, Nowhere at 22.
    run("*", {platform::key_of_char('n'), platform::key_of_char('z'), keys::tab, keys::tab,
              keys::shift_tab, keys::left, keys::right, platform::key_of_char('L'), keys::esc});
    // Lower-case n finds "Nowhere", z matches no link and changes nothing, and Tab from the last
    // link wraps to the first. Left wraps the other way, from 1 to 22, and Right wraps back. The
    // `!` of a link text takes no column, or the second link would not start at 12.
    const int columns[] = {1, 22, 22, 1, 12, 1, 22, 1, 12};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(at(i).cursor.col, columns[i]) << i;
    }
    EXPECT_EQ(at(1).text(1, 36, 8), "Contents"); // a quick key selects without following
}

TEST_F(viewer_test, follow_a_link_and_come_back_to_the_same_link)
{
    run("*", {keys::tab, keys::enter, keys::backspace, keys::esc});
    EXPECT_EQ(at(2).text(1, 38, 4), "Long");
    EXPECT_EQ(at(3).text(1, 36, 8), "Contents");
    EXPECT_EQ(at(3).cursor.col, 12);
}

TEST_F(viewer_test, backspace_on_the_first_level_does_nothing)
{
    // The Esc is still read after both BackSpaces, which `run` checks, so BackSpace did not close
    // the help either.
    run("A", {keys::backspace, keys::backspace, keys::esc});
    EXPECT_EQ(at(2).text(1, 37, 5), "Alpha");
}

TEST_F(viewer_test, escape_closes_every_level)
{
    // Three more pages are opened, yet the script has a single Esc: it must end the whole help,
    // not go back one page.
    run("*", {keys::enter, keys::f2, keys::f3, keys::esc});
    EXPECT_EQ(at(1).text(1, 37, 5), "Alpha");
    EXPECT_EQ(at(2).text(1, 36, 8), "Contents");
    EXPECT_EQ(at(3).text(1, 37, 5), "Index");
}

TEST_F(viewer_test, enter_without_a_link_does_nothing_and_f1_opens_the_help_on_help)
{
    run("A", {keys::enter, keys::f1, keys::backspace, keys::esc});
    EXPECT_EQ(at(1).text(1, 37, 5), "Alpha");
    EXPECT_EQ(at(2).text(1, 34, 12), "Help on help");
    EXPECT_NE(at(2).text(0, 0, 80).find(dir.path() + "TARN.HLP"), std::string::npos);
    EXPECT_EQ(at(3).text(1, 37, 5), "Alpha");
}

TEST_F(viewer_test, a_missing_chapter_keeps_the_page_and_the_link)
{
    run("*", {platform::key_of_char('n'), keys::enter, keys::space, keys::esc});
    // Only the first 60 characters are compared. The fixed words take 34 of them, so the check
    // covers the start of the path and does not depend on how long the directory name is.
    const std::string message = "chapter \"NOPE\" not found in file \"" + main_file + "\"";
    EXPECT_NE(at(2).text(10, 0, 80).find(message.substr(0, 60)), std::string::npos);
    EXPECT_EQ(at(3).text(1, 36, 8), "Contents");
    EXPECT_EQ(at(3).cursor.col, 22);
}

TEST_F(viewer_test, a_topic_that_cannot_be_shown_goes_back_at_once)
{
    // There is no page to go back to, so the key that dismisses the message also ends the help and
    // no Esc is fed. That run records one frame, which makes the second run's message frame 1.
    run("NOPE", {keys::space});
    EXPECT_NE(at(0).text(10, 0, 80).find("chapter \"NOPE\" not found"), std::string::npos);
    dir.use("GONE.HLP");
    run("", {keys::space});
    EXPECT_NE(at(1).text(10, 0, 80).find("cannot open help file"), std::string::npos);
}

TEST_F(viewer_test, a_search_hit_shows_on_the_eleventh_text_row)
{
    run("SIXTY", {f6, platform::key_of_char('N'), platform::key_of_char('e'),
                  platform::key_of_char('e'), platform::key_of_char('d'),
                  platform::key_of_char('l'), platform::key_of_char('e'), keys::enter,
                  keys::backspace, keys::esc});
    const frame &found = at(8);
    EXPECT_EQ(found.text(2, 1, 7), "line 30");
    EXPECT_EQ(found.text(12, 1, 18), "the needle is here");
    EXPECT_EQ(found.attr(12, 4), color_data.help_text_color);
    for (int c = 5; c <= 10; ++c) {
        EXPECT_EQ(found.attr(12, c), 0xF1) << c;
    }
    EXPECT_EQ(found.attr(12, 11), color_data.help_text_color);
    EXPECT_EQ(at(9).text(2, 1, 14), "first haystack");
}

TEST_F(viewer_test, a_search_hit_on_the_first_line_and_a_search_that_fails)
{
    run("SIXTY", {f6, platform::key_of_char('h'), platform::key_of_char('a'), keys::enter, f6,
                  platform::key_of_char('q'), keys::enter, keys::space, keys::esc});
    EXPECT_EQ(at(4).text(2, 1, 14), "first haystack");
    EXPECT_EQ(at(4).attr(2, 6), color_data.help_text_color);
    EXPECT_EQ(at(4).attr(2, 7), 0xF1);
    EXPECT_EQ(at(4).attr(2, 8), 0xF1);
    EXPECT_NE(at(7).text(10, 0, 80).find("search string \"q\" not found"), std::string::npos);
    EXPECT_EQ(at(8).text(2, 1, 14), "first haystack"); // back on the page that searched
}

TEST_F(viewer_test, the_search_panel_refuses_special_characters)
{
    // The field accepts the `@`; it is Enter that refuses it. Space dismisses the message, the
    // first Esc closes the panel and the second the help.
    run("A", {f6, platform::key_of_char('@'), keys::enter, keys::space, keys::esc, keys::esc});
    const frame &panel = at(1);
    EXPECT_EQ(panel.text(8, 12, 54).find("SEARCH") != std::string::npos, true);
    EXPECT_EQ(panel.text(9, 13, 12), "Search For: ");
    EXPECT_EQ(panel.text(12, 23, 10), "OK<ENTER>▄");
    EXPECT_NE(at(3).text(10, 0, 80).find(
                  "Special characters %,^,! and @ are prohibited in search strings"),
              std::string::npos);
    // Esc in the field after the message: the panel closes without a search.
    EXPECT_EQ(at(5).text(1, 37, 5), "Alpha");
}

// The SEARCH panel's focus: the text, then OK, Cancel and Help. Tab and Shift-Tab go round all
// four, the cursor keys round the buttons alone, Alt-S (or S on a button) back to the text; the
// key the panel returns tells which item had the focus at the end.
TEST_F(viewer_test, the_search_panels_focus_keys)
{
    const unsigned short s = platform::key_of_char('s');
    struct {
        const char *name;
        std::vector<unsigned short> keys;
        unsigned short result;
    } cases[] = {
        {"OK", {keys::tab, keys::space}, keys::enter},
        {"Cancel", {keys::tab, keys::tab, keys::space}, keys::esc},
        {"Enter on Cancel presses it", {keys::tab, keys::tab, keys::enter}, keys::esc},
        {"Right from OK", {keys::tab, keys::right, keys::space}, keys::esc},
        {"Down round the buttons",
         {keys::tab, keys::down, keys::down, keys::down, keys::space},
         keys::enter},
        {"Left round the buttons", {keys::tab, keys::left, keys::left, keys::space}, keys::esc},
        {"grey Up", {keys::tab, keys::grey_up, keys::grey_up, keys::space}, keys::esc},
        {"Shift-Tab from the text", {keys::shift_tab, keys::shift_tab, keys::space}, keys::esc},
        {"Tab round to the text",
         {keys::tab, keys::tab, keys::tab, keys::tab, keys::enter},
         keys::enter},
        {"Alt-S back to the text", {keys::tab, keys::tab, keys::alt_s, keys::enter}, keys::enter},
        {"S on a button", {keys::tab, keys::tab, s, keys::enter}, keys::enter},
    };
    // The panel is called directly here, without a page behind it. As an example, in "Left round
    // the buttons" Tab goes to OK, Left to Help and Left again to Cancel, so Space returns Esc.
    // The text must stay "abc" throughout, so a Space or S pressed on a button is not typed into
    // it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[help_search_size] = "abc";
        headless->feed(c.keys);
        EXPECT_EQ(key_code{hsearch_panel(buffer)}, key_code{c.result});
        EXPECT_STREQ(buffer, "abc");
        EXPECT_EQ(hl().keys_left(), 0u);
    }
}

TEST_F(viewer_test, help_from_the_search_panel_is_a_help_of_its_own)
{
    // The first Esc closes only the help opened from the panel, the second the panel, and the last
    // the outer help. The Tab at the start selects the second link, so that a selection reset to
    // the first would be noticed.
    run("*", {keys::tab, f6, keys::f1, keys::esc, keys::esc, keys::enter, keys::esc});
    EXPECT_EQ(at(3).text(1, 36, 8), "Contents"); // the empty topic: the contents
    EXPECT_EQ(at(3).text(8, 12, 54).find("SEARCH"), std::string::npos);
    EXPECT_NE(at(4).text(8, 12, 54).find("SEARCH"), std::string::npos);
    // The outer page's links came back: Enter follows the link that was selected.
    EXPECT_EQ(at(5).cursor.col, 12);
    EXPECT_EQ(at(6).text(1, 38, 4), "Long");
}

TEST_F(viewer_test, globals_show_their_values)
{
    run("GLOBAL", {keys::esc});
    EXPECT_EQ(at(0).text(2, 1, 19), "version 9.8.7 here ");
}

TEST_F(viewer_test, ldfile_opens_the_contents_of_the_chosen_file)
{
    dir.write("OTHER.HLP", chapter("*", "Other contents", {"other text"}));
    // Enter straight after F7 takes the file the panel already names, so no cursor key is needed.
    run("A", {f7, keys::enter, keys::esc});
    EXPECT_NE(at(1).text(2, 0, 80).find("SELECT HELP FILE"), std::string::npos);
    EXPECT_NE(at(1).text(3, 0, 80).find(dir.path() + "OTHER.HLP"), std::string::npos);
    EXPECT_NE(at(1).text(5, 0, 80).find("*.HLP"), std::string::npos);
    EXPECT_EQ(at(2).text(1, 33, 14), "Other contents");
    // This check is fatal because the next line reads entry 0, which exists only when the count is
    // right.
    ASSERT_EQ(hfile_history.count, 1);
    EXPECT_EQ(std::string(hfile_history.list[0]), dir.path() + "OTHER.HLP");
}

TEST_F(viewer_test, levels_are_limited)
{
    // The topic itself takes the first level and each Enter one more, so the last Enter is the one
    // refused. With a limit of 4, frames 0 to 3 would be pages, frame 4 the message and frame 5
    // the page again.
    std::vector<std::uint16_t> script(help_level_limit, keys::enter);
    script.push_back(keys::space);
    script.push_back(keys::esc);
    fill_pattern();
    const std::string before = cells();
    hl().feed(script);
    help_system("SELF");
    EXPECT_EQ(cells(), before);
    const frame &message = at(static_cast<std::size_t>(help_level_limit));
    EXPECT_NE(message.text(10, 0, 80).find("not enough free memory"), std::string::npos);
    // After the message the page is drawn again with the same link selected.
    EXPECT_EQ(at(static_cast<std::size_t>(help_level_limit) + 1).cursor.row, 2);
    EXPECT_EQ(at(static_cast<std::size_t>(help_level_limit) + 1).attr(2, 1),
              color_data.help_highlight_color);
}

TEST_F(viewer_test, a_file_that_vanishes_closes_its_level_only)
{
    dir.write("OTHER.HLP", chapter("*", "Other", numbered_lines(40)));
    dir.write("RQ417.HLP", chapter("*", "Contents", {"@OTHER^*[other]"}));
    // The file goes once Enter has been read and the page of OTHER.HLP is up, just before PgDn.
    // Its 40 lines make PgDn scroll, and drawing the new lines needs the file again. Removing it a
    // key earlier would test a link that cannot be opened instead.
    hl().on_read = [this] {
        if (hl().keys_read == 1) {
            std::remove((dir.path() + "OTHER.HLP").c_str());
        }
    };
    run("", {keys::enter, keys::pgdn, keys::space, keys::esc});
    EXPECT_EQ(at(1).text(1, 37, 5), "Other");
    EXPECT_NE(at(2).text(10, 0, 80).find("help file changed or removed: \"" + dir.path()),
              std::string::npos);
    EXPECT_EQ(at(3).text(1, 36, 8), "Contents");
}

} // namespace
