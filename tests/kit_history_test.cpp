/*
 * Runs the history list functions directly in the first test, then drives the panel through queued
 * keys. A panel test feeds its keys before it calls history_panel, which reads them until one ends
 * the panel; the test then compares the result, the buffer and the recorded frames. A frame is
 * taken as each key is read, so frames[0] shows the panel before the first key has acted.
 */
#include <cstring>
#include <string>
#include <vector>

#include "kit/history.h"
#include "kit/misc.h"
#include "support/screen_fixture.h"

namespace
{

// The screen as it stood when each key was read.
using platform::frame;

// The glyph is a string because a box-drawing character takes several bytes in UTF-8, so the usual
// count-and-char string constructor can't repeat it.
std::string repeat(const char *glyph, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += glyph;
    }
    return out;
}

// Copies the texts, so tests compare contents rather than pointers. Index 0 is the newest entry.
std::vector<std::string> entries_of(const _history_data &h)
{
    std::vector<std::string> out;
    for (int i = 0; i < h.count; ++i) {
        out.emplace_back(h.list[i]);
    }
    return out;
}

TEST(add_history, newest_first_without_repeating_the_newest)
{
    _history_data h{};
    // A gives A, B gives B A, the second B equals the newest and is dropped, and the last A is
    // kept because only the newest entry counts as a repeat: A B A.
    for (const char *t : {"A", "B", "B", "A"}) {
        add_history(&h, t);
    }
    EXPECT_EQ(h.count, 3);
    EXPECT_EQ(entries_of(h), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(h.max_strlen, 1);
    add_history(&h, "LONGER.EWD");
    add_history(&h, "C");
    EXPECT_EQ(h.max_strlen, 10); // the longest ever added, not the newest
    EXPECT_EQ(entries_of(h), (std::vector<std::string>{"C", "LONGER.EWD", "A", "B", "A"}));
    // The entries are copies of their own.
    char text[] = "TEMP";
    add_history(&h, text);
    std::strcpy(text, "GONE");
    EXPECT_STREQ(h.list[0], "TEMP");
    free_history(&h);
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.list, nullptr);
    // A freed history can be filled again. The empty text counts as an entry, and the longest
    // length starts over instead of staying at 10.
    add_history(&h, "");
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.max_strlen, 0);
    free_history(&h);
}

class history_panel_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        hl().record_frames = true;
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ends a test early, and also on a history that never got an
        // entry.
        free_history(&history);
        screen_test::TearDown();
    }
    _history_data history{};
};

TEST_F(history_panel_test, panel_layout_for_a_short_history)
{
    add_history(&history, "OLDER");
    add_history(&history, "NEWEST");
    fill_pattern();
    // Taken before the panel opens, to prove that closing it puts back the cells it covered.
    std::string before = cells();
    char buffer[21] = "KEEP";
    feed({keys::esc});
    EXPECT_EQ(history_panel(buffer, 20, &history), 0);
    EXPECT_STREQ(buffer, "KEEP");
    EXPECT_EQ(cells(), before);
    ASSERT_EQ(hl().frames.size(), 1u);
    const frame &f = hl().frames[0];
    // Width 32 and two rows: a dialog of 7 rows by 35 columns at row 8, column 21, the list
    // 33 columns wide inside it, the buttons on dialog row 4.
    EXPECT_EQ(f.text(8, 21, 35), "┌" + repeat("─", 13) + "HISTORY" + repeat("─", 13) + "╖");
    // Column 21 is the dialog border, 22 the marker and 23 the first text column: 1 + 1 + 6 + 25 +
    // 1 + 1 = 35.
    EXPECT_EQ(f.text(9, 21, 35), "│►NEWEST" + repeat(" ", 25) + "│║");
    EXPECT_EQ(f.text(10, 21, 35), "││OLDER" + repeat(" ", 26) + "│║");
    EXPECT_EQ(f.text(11, 21, 35), "│" + repeat(" ", 33) + "║");
    EXPECT_EQ(f.text(12, 21, 34), "│OK<ENTER>▄  Cancel<ESC>▄ Help<F1>");
    EXPECT_EQ(f.text(14, 21, 2), "╘═");
    EXPECT_EQ(f.attr(9, 23), color_data.menu_highlight_color); // the newest entry, focused
    EXPECT_EQ(f.attr(10, 23), color_data.not_select_color);
    EXPECT_EQ(f.attr(8, 35), color_data.menu_border_color);
}

TEST_F(history_panel_test, keys_choose_an_entry_or_cancel)
{
    add_history(&history, "THIRD");
    add_history(&history, "SECOND");
    add_history(&history, "FIRST");
    struct panel_case {
        const char *name;
        std::vector<unsigned short> keys;
        int result;
        const char *buffer;
    } cases[] = {
        {"Enter on the newest", {keys::enter}, 1, "FIRST"},
        {"keypad Enter after Down", {keys::down, keys::pad_enter}, 1, "SECOND"},
        {"End, then OK pressed", {keys::end, keys::tab, keys::space}, 1, "THIRD"},
        {"Esc", {keys::down, keys::esc}, 0, "KEEP"},
        {"Cancel pressed", {keys::down, keys::tab, keys::tab, keys::space}, 0, "KEEP"},
        {"arrows run round the buttons",
         {keys::tab, keys::right, keys::right, keys::right, keys::space},
         1,
         "FIRST"},
        {"Shift-Tab to Help, Left to Cancel",
         {keys::shift_tab, keys::left, keys::space},
         0,
         "KEEP"},
        {"Up from OK to Help, Tab back to the list",
         {keys::tab, keys::up, keys::tab, keys::down, keys::enter},
         1,
         "SECOND"},
        {"F1 keeps the panel open", {keys::f1, keys::esc, keys::down, keys::enter}, 1, "SECOND"},
        {"Help pressed keeps the panel open",
         {keys::shift_tab, keys::space, keys::esc, keys::esc},
         0,
         "KEEP"},
    };
    // The cases share one history, and each call starts on FIRST again. Tab goes from the list to
    // OK, Cancel, Help and back, while arrows stay among the buttons: from OK, three Rights come
    // back to OK.
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[21] = "KEEP";
        headless->feed(c.keys);
        EXPECT_EQ(history_panel(buffer, 20, &history), c.result);
        EXPECT_STREQ(buffer, c.buffer);
        // A panel that closed too soon would leave keys behind, which the next case would then
        // read.
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(dialog_level, 0);
    }
}

TEST_F(history_panel_test, a_chosen_entry_is_cut_to_the_field_size)
{
    add_history(&history, "LONGENTRY");
    char buffer[8];
    // The filler makes a missing terminator show up, as no byte is zero beforehand.
    std::memset(buffer, 'Z', sizeof buffer);
    feed({keys::enter});
    EXPECT_EQ(history_panel(buffer, 4, &history), 1);
    // The size excludes the terminator, so size 4 writes five bytes. The explicit length brings
    // the zero byte into the comparison.
    EXPECT_EQ(std::string(buffer, 5), std::string("LONG\0", 5));
}

TEST_F(history_panel_test, empty_history_offers_none_available)
{
    char buffer[21] = "KEEP";
    // With nothing to choose, Down stays put and Enter returns 0 like a cancel, so the placeholder
    // text never reaches the buffer.
    feed({keys::down, keys::enter});
    EXPECT_EQ(history_panel(buffer, 20, &history), 0);
    EXPECT_STREQ(buffer, "KEEP");
    ASSERT_EQ(hl().frames.size(), 2u);
    // One row: a dialog of 6 rows by 35 columns at row 8, column 21.
    const frame &f = hl().frames[1];
    // The placeholder is highlighted, but its marker column keeps the plain line instead of the
    // arrow.
    EXPECT_EQ(f.text(9, 21, 35), "││(none available)" + repeat(" ", 15) + "│║");
    EXPECT_EQ(f.attr(9, 23), color_data.menu_highlight_color);
    EXPECT_EQ(f.text(11, 22, 9), "OK<ENTER>");
    EXPECT_EQ(f.text(13, 21, 2), "╘═");
}

TEST_F(history_panel_test, width_and_rows_are_limited)
{
    // The number at the end makes each text differ from the one before, so all 20 are kept.
    for (int i = 0; i < 20; ++i) {
        add_history(&history, (std::string(70, 'x') + std::to_string(i)).c_str());
    }
    char buffer[81] = "";
    feed({keys::end, keys::enter});
    EXPECT_EQ(history_panel(buffer, 80, &history), 1);
    // Only the display is cut to 65 columns; the buffer receives all 71 characters.
    EXPECT_EQ(std::string(buffer), std::string(70, 'x') + "0"); // the oldest
    // Width 66 and 14 rows: 19 rows by 69 columns at row 2, column 4; the list text is cut
    // to 65 columns.
    const frame &f = hl().frames[0];
    EXPECT_EQ(f.text(2, 4, 1), "┌");
    EXPECT_EQ(f.text(2, 72, 1), "╖");
    EXPECT_EQ(f.text(20, 72, 1), "╝");
    EXPECT_EQ(f.text(3, 5, 1), "►");
    EXPECT_EQ(f.text(3, 6, 65), std::string(65, 'x'));
    EXPECT_EQ(f.text(3, 71, 1), "↑"); // 20 entries in 14 rows: a scroll bar
    EXPECT_EQ(f.text(16, 71, 1), "↓");
    EXPECT_EQ(f.text(18, 22, 9), "OK<ENTER>"); // (66 - 32) / 2 + 1 = 18 columns in
}

} // namespace
