/*
 * Tests the text entry field: editing keys, insert and overwrite mode, sideways scrolling, the
 * history drop-down, pasted text and the mark set when a character is lost. A test places a field
 * over the fixture's buffer, queues keys and calls dialog_string, which edits the buffer in place
 * until a panel key ends the run. Frames recorded at the key reads show the states in between,
 * frame n being the screen before key n. The insert mode is a global that outlives a field, so the
 * tables of cases set it in each round. A field must be removed before its dialog.
 */
#include <cstring>
#include <string>
#include <vector>

#include "kit/history.h"
#include "kit/misc.h"
#include "kit/string.h"
#include "support/screen_fixture.h"

namespace
{

// The screen and cursor as they stood when each key was read.
using platform::frame;

// These keys end a run of the field and are returned by dialog_string; the tests mostly use Tab
// for that.
constexpr unsigned short panel_keys[] = {keys::tab, keys::esc, keys::enter, keys::f1};
using keys::f5;

// Fields are created at dialog row 2, column 5: screen row 7, column 15.
constexpr int field_row = 7;
constexpr int field_col = 15;

// Owns the dialog, the buffer and the history that a field refers to, and the field itself while
// the field pointer is not null.
class string_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        hl().record_frames = true;
        dialog = create_dialog(5, 10, 10, 60, "FIELDS", panel_keys, 4);
        std::memset(buffer, 'Z', sizeof buffer); // stale bytes after the text must not show
    }
    // The field goes first, since it lies in the dialog and may refer to the history. A test that
    // removes its field must set the pointer to null, or the field would be removed a second time
    // here.
    void TearDown() override
    {
        if (field) {
            remove_string(field);
        }
        if (dialog) {
            remove_dialog(dialog);
        }
        free_history(&history);
        screen_test::TearDown();
    }

    // The text may be longer than field_size, which one test relies on, but it must fit the buffer
    // of 100 bytes with its terminator. Any earlier field has to be removed first, as the pointer
    // is overwritten. With drop_down, both the history and the function that shows it are passed;
    // otherwise both are null.
    void make_field(const char *initial, int field_size, int view_size, bool drop_down = false)
    {
        std::strcpy(buffer, initial);
        field = create_string(dialog, 2, 5, view_size, buffer, field_size,
                              drop_down ? &history : nullptr, drop_down ? history_panel : nullptr);
    }
    // The state at the last key read, normally the Tab that ended the run. There must be at least
    // one recorded frame.
    const frame &last_frame() const { return headless->frames.back(); }

    dialog_handle *dialog = nullptr;
    string_handle *field = nullptr;
    char buffer[100];
    _history_data history{};
};

// Gives the key codes that typing the text would produce, so that a script can mix text with
// editing keys.
std::vector<unsigned short> keys_of(const std::string &text)
{
    std::vector<unsigned short> out;
    for (char c : text) {
        out.push_back(platform::key_of_char(c));
    }
    return out;
}

TEST_F(string_test, editing_keys_and_typing)
{
    const unsigned short B = keys::backspace;
    const unsigned short X = platform::key_of_char('X');
    const unsigned short L = keys::left;
    const unsigned short R = keys::right;
    // A printable first key replaces the whole text, while an editing or cursor key in first place
    // keeps it. Inserting X after Right in a full "ABCD" of size 4 gives "AXBC", with D pushed out
    // and the cursor at 2. In a full text the cursor stays on the last place, so "abcdef" typed
    // into 4 places ends as "abcf": e and f each overwrite that place.
    struct edit_case {
        const char *name;
        const char *initial;
        int field_size;
        // 1 starts the run in insert mode, 0 in overwrite mode. The Ins keys switch it, so it has
        // to be set afresh for each case.
        int insert;
        std::vector<unsigned short> keys;
        const char *result;
        int cursor; // cursor column when Tab was read (the view starts at 0 here)
    } cases[] = {
        {"printable first key replaces", "ABCDEFGH", 8, 1, keys_of("x"), "x", 1},
        {"End on a full text: last char", "ABCDEFGH", 8, 1, {keys::end}, "ABCDEFGH", 7},
        {"Del after the text", "ABC", 8, 1, {keys::end, keys::del}, "ABC", 3},
        {"Backspace after the text", "ABC", 8, 1, {keys::grey_end, B}, "AB", 2},
        {"Backspace at the start", "ABC", 8, 1, {keys::home, B}, "ABC", 0},
        {"Backspace in the middle", "ABCD", 8, 1, {keys::right, keys::right, B}, "ACD", 1},
        {"keypad Del at the start", "ABC", 8, 1, {keys::pad_del}, "BC", 0},
        {"Del on the last of a full text", "ABCDEFGH", 8, 1, {keys::end, keys::del}, "ABCDEFG", 7},
        {"keypad Ins keeps the text", "ABCD", 8, 1, {keys::pad_ins, X}, "XBCD", 1},
        {"insert pushes the last out", "ABCD", 4, 1, {keys::right, X}, "AXBC", 2},
        {"insert inside a short text", "AC", 8, 1, {keys::right, X}, "AXC", 2},
        {"insert on the last place", "ABCD", 4, 1, {keys::end, X}, "ABCX", 3},
        {"overwrite inside the text", "ABCD", 8, 0, {keys::grey_right, X}, "AXCD", 2},
        {"overwrite at the end appends", "AB", 8, 0, {keys::end, X}, "ABX", 3},
        {"typing on the last place", "", 4, 1, keys_of("abcdef"), "abcf", 3},
        {"Right stops after the text", "AB", 8, 1, {keys::right, keys::right, R}, "AB", 2},
        {"Left stops at the start", "AB", 8, 1, {keys::end, L, keys::grey_left, L}, "AB", 0},
        {"Up does nothing", "AB", 8, 1, {keys::end, keys::up}, "AB", 2},
        {"Down without a drop-down", "AB", 8, 1, {keys::down}, "AB", 0},
        {"a key without a meaning", "ABC", 8, 1, {f5, keys::end}, "ABC", 3},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make_field(c.initial, c.field_size, 10);
        insert_status = c.insert;
        // The recorded frames would otherwise pile up over the cases.
        hl().frames.clear();
        headless->feed(c.keys);
        feed({keys::tab});
        EXPECT_EQ(dialog_string(field), keys::tab);
        EXPECT_STREQ(buffer, c.result);
        EXPECT_EQ(last_frame().cursor.row, field_row);
        // The frame was taken as Tab was read, before the field went back to its resting look, so
        // it has the final editing position.
        EXPECT_EQ(last_frame().cursor.col, field_col + c.cursor);
        remove_string(field);
        field = nullptr;
    }
}

TEST_F(string_test, a_typed_character_without_a_place_marks_the_field_overlong)
{
    const unsigned short X = platform::key_of_char('X');
    // The field has 4 places. Typing "abcde" puts e over d, so d is lost and overlong becomes 1.
    // In overwrite mode, going to the last character with End and replacing it is an ordinary
    // edit, but a second X without a cursor key in between has no place. Left and Right in between
    // make the next X a plain replacement again. Within one run, deleting a character afterwards
    // does not take the mark back.
    struct overlong_case {
        const char *name;
        const char *initial;
        int insert;
        std::vector<unsigned short> keys;
        const char *result;
        int overlong;
    } cases[] = {
        {"typed to the last place", "", 1, keys_of("abcd"), "abcd", 0},
        {"typed one past it", "", 1, keys_of("abcde"), "abce", 1},
        {"overwrite: typed to the last place", "", 0, keys_of("abcd"), "abcd", 0},
        {"overwrite: typed one past it", "", 0, keys_of("abcde"), "abce", 1},
        {"overwrite: the last character replaced", "ABCD", 0, {keys::end, X}, "ABCX", 0},
        {"overwrite: one past the replaced last", "ABCD", 0, {keys::end, X, X}, "ABCX", 1},
        {"overwrite: a cursor key in between",
         "",
         0,
         {X, X, X, X, keys::left, keys::right, X},
         "XXXX",
         0},
        {"insert into a full text", "ABCD", 1, {keys::right, X}, "AXBC", 1},
        {"insert on the last place of a full text", "ABCD", 1, {keys::end, X}, "ABCX", 1},
        {"insert into a text with room", "ABC", 1, {keys::right, X}, "AXBC", 0},
        {"lost, then deleted: still overlong", "", 1, {X, X, X, X, X, keys::backspace}, "XXX", 1},
        {"no key typed", "ABCD", 1, {}, "ABCD", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make_field(c.initial, 4, 10);
        insert_status = c.insert;
        headless->feed(c.keys);
        feed({keys::tab});
        EXPECT_EQ(dialog_string(field), keys::tab);
        EXPECT_STREQ(buffer, c.result);
        EXPECT_EQ(field->overlong, c.overlong);
        // A run that ends on its first key leaves the text, and the mark, as they were; the
        // next edit starts afresh.
        feed({keys::tab});
        dialog_string(field);
        EXPECT_EQ(field->overlong, c.overlong);
        // End has to come before Backspace: at the first column Backspace deletes nothing, and a
        // run that leaves the text unchanged keeps the mark.
        feed({keys::end, keys::backspace, keys::tab});
        dialog_string(field);
        EXPECT_EQ(field->overlong, 0);
        remove_string(field);
        field = nullptr;
    }
}

// After a run that lost a character, a later run keeps the mark unless a key changes the text.
TEST_F(string_test, a_lost_character_keeps_the_mark_until_the_text_changes)
{
    const unsigned short X = platform::key_of_char('X');
    // The first run leaves "abce" with the mark set. Keys that only move, switch the mode or have
    // no effect must keep it; a change to the text clears it unless that change loses a character
    // itself. Home and X give "Xabc" and push e out, so the mark is set again, while the same keys
    // in overwrite mode give "Xbce" and clear it.
    struct later_run {
        const char *name;
        int insert;
        std::vector<unsigned short> keys;
        const char *result;
        int overlong;
    } cases[] = {
        {"Tab at once", 1, {}, "abce", 1},
        {"Left", 1, {keys::left}, "abce", 1},
        {"grey Left", 1, {keys::grey_left}, "abce", 1},
        {"Right", 1, {keys::right}, "abce", 1},
        {"grey Right", 1, {keys::grey_right}, "abce", 1},
        {"Home", 1, {keys::home}, "abce", 1},
        {"grey Home", 1, {keys::grey_home}, "abce", 1},
        {"End", 1, {keys::end}, "abce", 1},
        {"grey End", 1, {keys::grey_end}, "abce", 1},
        {"Up", 1, {keys::up}, "abce", 1},
        {"grey Up", 1, {keys::grey_up}, "abce", 1},
        {"Down without a drop-down", 1, {keys::down}, "abce", 1},
        {"grey Down", 1, {keys::grey_down}, "abce", 1},
        {"Ins twice", 1, {keys::ins, keys::ins}, "abce", 1},
        {"keypad Ins twice", 1, {keys::pad_ins, keys::pad_ins}, "abce", 1},
        {"a key without a meaning", 1, {f5}, "abce", 1},
        {"Backspace at the start", 1, {keys::home, keys::backspace}, "abce", 1},
        {"cursor keys back and forth",
         1,
         {keys::end, keys::left, keys::home, keys::right},
         "abce",
         1},
        {"Del on the last character", 1, {keys::end, keys::del}, "abc", 0},
        {"Del on the first", 1, {keys::del}, "bce", 0},
        {"Backspace", 1, {keys::end, keys::backspace}, "abe", 0},
        {"a new text typed", 1, {X}, "X", 0},
        {"overwrite inside", 0, {keys::home, X}, "Xbce", 0},
        {"insert pushes a letter out again", 1, {keys::home, X}, "Xabc", 1},
        {"overwrite on the last place", 0, {keys::end, X}, "abcX", 0},
        {"overwrite typed past the last place", 0, {keys::end, X, X}, "abcX", 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make_field("", 4, 10);
        // The preparing run always inserts; the mode of the case is set only after it, so that all
        // cases start from the same text.
        insert_status = 1;
        headless->feed(keys_of("abcde"));
        feed({keys::tab});
        dialog_string(field);
        // If the mark were not set here, the cases that expect it to be cleared would pass without
        // proving anything.
        ASSERT_EQ(field->overlong, 1);
        insert_status = c.insert;
        headless->feed(c.keys);
        feed({keys::tab});
        EXPECT_EQ(dialog_string(field), keys::tab);
        EXPECT_STREQ(buffer, c.result);
        EXPECT_EQ(field->overlong, c.overlong);
        remove_string(field);
        field = nullptr;
    }
}

// A blank pushed out of a full text, or overwritten past the last place, is no loss.
TEST_F(string_test, a_blank_that_goes_is_not_a_lost_character)
{
    const unsigned short X = platform::key_of_char('X');
    // What counts is the character that goes, not the one typed. "AB  " with X at the third place
    // becomes "ABX ", and only a blank fell off. " BCD" with X in front becomes "X BC" and loses
    // the D, so the mark is set. Typing "abc d" puts d over the blank just typed, and nothing is
    // lost.
    struct blank_case {
        const char *name;
        const char *initial;
        int insert;
        std::vector<unsigned short> keys;
        const char *result;
        int overlong;
    } cases[] = {
        {"insert pushes a trailing blank out", "AB  ", 1, {keys::right, keys::right, X}, "ABX ", 0},
        {"insert at the start of a padded text", "A   ", 1, {keys::home, X}, "XA  ", 0},
        {"insert on a last blank", "ABC ", 1, {keys::end, X}, "ABCX", 0},
        {"insert pushes a letter after a blank", " BCD", 1, {keys::home, X}, "X BC", 1},
        {"insert on a last letter", "ABCD", 1, {keys::end, X}, "ABCX", 1},
        {"insert into a text of blanks", "    ", 1, {keys::right, X}, " X  ", 0},
        {"overwrite past a typed blank", "", 0, keys_of("abc d"), "abcd", 0},
        {"overwrite past a typed letter", "", 0, keys_of("abcde"), "abce", 1},
        {"insert typed past a typed blank", "", 1, keys_of("abc d"), "abcd", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make_field(c.initial, 4, 10);
        insert_status = c.insert;
        headless->feed(c.keys);
        feed({keys::tab});
        EXPECT_EQ(dialog_string(field), keys::tab);
        EXPECT_STREQ(buffer, c.result);
        EXPECT_EQ(field->overlong, c.overlong);
        remove_string(field);
        field = nullptr;
    }
}

TEST_F(string_test, display_states_at_rest_focused_and_editing)
{
    // The field has 8 places but shows 6, and the filler ends with the view: the seventh cell is
    // blank.
    make_field("AB", 8, 6);
    EXPECT_EQ(text(field_row, field_col, 7), "AB∙∙∙∙ ");
    EXPECT_EQ(attr(field_row, field_col), color_data.menu_bold_color);
    EXPECT_EQ(attr(field_row, field_col + 5), color_data.menu_bold_color);
    feed({keys::right, keys::tab});
    dialog_string(field);
    // Frame 0 is the wait for the first key, when a printable key would still replace the text; no
    // filler is drawn then. Right starts the editing, and frame 1 shows the other filler.
    const frame &focused = hl().frames[0];
    EXPECT_EQ(focused.text(field_row, field_col, 6), "AB    ");
    EXPECT_EQ(focused.attr(field_row, field_col + 5), color_data.menu_highlight_color);
    EXPECT_EQ(focused.cursor.col, field_col);
    EXPECT_EQ(focused.cursor.shape, 0x0607); // insert mode
    const frame &editing = hl().frames[1];
    EXPECT_EQ(editing.text(field_row, field_col, 6), "AB░░░░");
    EXPECT_EQ(editing.attr(field_row, field_col), color_data.menu_highlight_color);
    EXPECT_EQ(editing.attr(field_row, field_col + 5), color_data.menu_highlight_color);
    // Leaving puts the resting filler and colour back.
    EXPECT_EQ(text(field_row, field_col, 6), "AB∙∙∙∙");
    EXPECT_EQ(attr(field_row, field_col + 2), color_data.menu_bold_color);
}

TEST_F(string_test, a_critical_first_key_leaves_the_text_and_an_overlong_one_is_cut)
{
    // The initial text has 10 characters for 4 places. Creating the field draws it whole, and the
    // cut happens in the run, even when its first key already ends it.
    make_field("ABCDEFGHIJ", 4, 12);
    EXPECT_EQ(text(field_row, field_col, 12), "ABCDEFGHIJ∙∙"); // as the caller left it
    feed({keys::esc});
    EXPECT_EQ(dialog_string(field), keys::esc);
    EXPECT_STREQ(buffer, "ABCD");
    EXPECT_EQ(text(field_row, field_col, 12), "ABCD∙∙∙∙∙∙∙∙");
}

TEST_F(string_test, long_text_scrolls_sideways)
{
    make_field("", 10, 5);
    type("ABCDEFG");
    feed({keys::home, keys::end, keys::tab});
    dialog_string(field);
    // Seven letters and three keys make ten reads. The table below indexes the frames, so the test
    // stops here if any are missing.
    ASSERT_EQ(hl().frames.size(), 10u);
    // With seven letters typed the cursor is at position 7. The view of 5 cells starts at 3, which
    // puts the cursor in its last cell, 7 - 3 = 4, after the visible D to G.
    struct view {
        int frame;
        const char *shown;
        int cursor;
    } views[] = {
        {4, "ABCD░", 4}, // four typed: the cursor reached the last cell
        {7, "DEFG░", 4}, // seven typed: view offset 3
        {8, "ABCDE", 0}, // Home
        {9, "DEFG░", 4}, // End
    };
    for (const auto &v : views) {
        const frame &f = hl().frames[v.frame];
        EXPECT_EQ(f.text(field_row, field_col, 5), v.shown) << v.frame;
        EXPECT_EQ(f.cursor.col, field_col + v.cursor) << v.frame;
    }
    EXPECT_STREQ(buffer, "ABCDEFG");
    EXPECT_EQ(text(field_row, field_col, 5), "ABCDE"); // at rest from the first character
}

TEST_F(string_test, left_at_the_first_cell_and_right_at_the_last_scroll_the_view_by_one)
{
    make_field("ABCDEFGHI", 10, 5);
    // Home, five Rights, four Lefts, grey Left, grey Right and Tab make 13 keys. The frame numbers
    // in the table depend on this order, so a key added here shifts them. The fifth Right moves
    // the view to start at B; after four Lefts the cursor is on B, and grey Left brings A back
    // into view.
    std::vector<unsigned short> script = {keys::home};
    script.insert(script.end(), 5, keys::right);
    script.insert(script.end(), 4, keys::left);
    script.insert(script.end(), {keys::grey_left, keys::grey_right, keys::tab});
    hl().feed(script);
    dialog_string(field);
    ASSERT_EQ(hl().frames.size(), script.size());
    struct view {
        int frame; // before key number `frame`
        const char *shown;
        int cursor;
    } views[] = {
        {5, "ABCDE", 4},  // four Rights: the cursor reached the last cell
        {6, "BCDEF", 4},  // Right there: the view moved by one, the cursor stayed
        {10, "BCDEF", 0}, // four Lefts: the cursor reached the first cell
        {11, "ABCDE", 0}, // Left there: the view moved back by one
        {12, "ABCDE", 1}, // and Right from the first cell only moves the cursor
    };
    for (const auto &v : views) {
        const frame &f = hl().frames[v.frame];
        EXPECT_EQ(f.text(field_row, field_col, 5), v.shown) << v.frame;
        EXPECT_EQ(f.cursor.col, field_col + v.cursor) << v.frame;
    }
    EXPECT_STREQ(buffer, "ABCDEFGHI");
}

TEST_F(string_test, ins_switches_the_mode_for_later_fields_until_the_next_outermost_dialog)
{
    make_field("ABCD", 8, 10);
    // The run starts in insert mode, so Ins turns to overwriting and X takes the place of A. As
    // Ins came first, X is not a first key that would replace the whole text.
    feed({keys::ins, platform::key_of_char('X'), keys::tab});
    dialog_string(field);
    EXPECT_STREQ(buffer, "XBCD");
    EXPECT_EQ(insert_status, 0);
    EXPECT_EQ(hl().frames[1].cursor.shape, 0x0007);

    // Eight places and the terminator.
    char other[9] = "1234";
    string_handle *second = create_string(dialog, 4, 5, 10, other, 8, nullptr, nullptr);
    feed({keys::right, platform::key_of_char('X'), keys::tab});
    // From here on frames[0] is the second field's first wait for a key. Its shape 0x0007 shows
    // that overwrite mode was carried over from the first field.
    hl().frames.clear();
    dialog_string(second);
    EXPECT_STREQ(other, "1X34");
    EXPECT_EQ(hl().frames[0].cursor.shape, 0x0007);
    // The fixture does not know this field, so it is removed by hand while the dialog still
    // exists.
    remove_string(second);

    remove_string(field);
    field = nullptr;
    // Opening a new outermost dialog is what brings insert mode back: the same kind of typing now
    // gives "AXBCD", where overwriting would have given "AXCD". The fields had to go before the
    // dialog.
    remove_dialog(dialog);
    dialog = create_dialog(5, 10, 10, 60, "NEXT", panel_keys, 4);
    make_field("ABCD", 8, 10);
    feed({keys::right, platform::key_of_char('X'), keys::tab});
    hl().frames.clear();
    dialog_string(field);
    EXPECT_STREQ(buffer, "AXBCD");
    EXPECT_EQ(hl().frames[0].cursor.shape, 0x0607);
}

TEST_F(string_test, drop_down_mark_after_a_field_with_a_history)
{
    make_field("AB", 8, 6, true);
    EXPECT_EQ(text(field_row, field_col + 6, 3), "▐↓▌");
    // The half blocks at both ends are drawn in the background colour of the arrow's cell, on the
    // background of the menu text, so the mark seems to reach half a cell further on each side.
    // With attributes 0x70 and 0x3F, for example, this gives 0x73.
    unsigned char ends = (color_data.menu_text_color & 0xF0) | (color_data.button_key_color >> 4);
    EXPECT_EQ(attr(field_row, field_col + 6), ends);
    EXPECT_EQ(attr(field_row, field_col + 7), color_data.button_key_color);
    EXPECT_EQ(attr(field_row, field_col + 8), ends);
    remove_string(field);
    char plain[9] = "AB";
    field = create_string(dialog, 4, 5, 6, plain, 8, nullptr, nullptr);
    // Without a history the three cells after the view keep the dialog's blanks and colour.
    EXPECT_EQ(text(field_row + 2, field_col, 9), "AB∙∙∙∙   ");
    EXPECT_EQ(attr(field_row + 2, field_col + 6), color_data.menu_text_color);
}

TEST_F(string_test, history_drop_down_replaces_the_text_and_the_next_key_starts_afresh)
{
    // The entry added last is listed first, so one Down in the panel moves from NEWEST to OLDER.
    add_history(&history, "OLDER");
    add_history(&history, "NEWEST");
    make_field("OLD", 20, 20, true);
    // Down opens the history; Down there chooses OLDER; Enter copies it.
    feed({keys::down, keys::down, keys::enter});
    type("Q");
    feed({keys::tab});
    EXPECT_EQ(dialog_string(field), keys::tab);
    // Five reads: the field, the panel on NEWEST, the panel on OLDER, the field with the chosen
    // text, and the field after Q.
    ASSERT_EQ(hl().frames.size(), 5u);
    // The "HISTORY" panel over the field, its list starting on the newest entry.
    const frame &panel = hl().frames[1];
    EXPECT_EQ(panel.text(8, 35, 7), "HISTORY");
    EXPECT_EQ(panel.text(9, 22, 8), "►NEWEST ");
    EXPECT_EQ(panel.text(10, 22, 8), "│OLDER  ");
    // The field starts again on the chosen text.
    const frame &restarted = hl().frames[3];
    // The restarted field has no editing filler and the cursor is at the start, as on a first
    // visit. That is why Q replaces "OLDER" and is not put in front of it.
    EXPECT_EQ(restarted.text(field_row, field_col, 6), "OLDER ");
    EXPECT_EQ(restarted.attr(field_row, field_col), color_data.menu_highlight_color);
    EXPECT_EQ(restarted.cursor.col, field_col);
    EXPECT_STREQ(buffer, "Q");
}

TEST_F(string_test, history_left_with_esc_keeps_the_text_and_goes_on_editing)
{
    add_history(&history, "NEWEST");
    make_field("OLD", 20, 20, true);
    // The Down that opened the history counts as the first key. After Esc the run goes on in the
    // editing state, so Q goes in front of the old text and does not replace it.
    feed({keys::down, keys::esc});
    type("Q");
    feed({keys::tab});
    dialog_string(field);
    // The panel gave the screen back, and Q was typed into the kept text.
    EXPECT_STREQ(buffer, "QOLD");
    EXPECT_EQ(hl().frames[2].text(field_row, field_col, 4), "OLD░");
    EXPECT_EQ(hl().frames[2].text(9, 0, 80), hl().frames[0].text(9, 0, 80));
    EXPECT_EQ(hl().frames[2].text(12, 0, 80), hl().frames[0].text(12, 0, 80));
}

// A text picked from the history is a whole text of its own: it clears the mark of a text that
// lost a character, while leaving the history with Esc keeps the mark.
TEST_F(string_test, a_text_picked_from_the_history_clears_the_lost_character_mark)
{
    // Both cases start from "abce" with the mark set. Enter copies "NEW", which fits the 4 places;
    // Esc goes back to the text that lost its d.
    struct pick_case {
        const char *name;
        std::vector<unsigned short> keys;
        const char *result;
        int overlong;
    } cases[] = {
        {"picked with Enter", {keys::down, keys::enter}, "NEW", 0},
        {"history left with Esc", {keys::down, keys::esc}, "abce", 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The history is emptied and filled again in each round, so the list has just the one
        // entry.
        free_history(&history);
        add_history(&history, "NEW");
        make_field("", 4, 10, true);
        insert_status = 1;
        headless->feed(keys_of("abcde"));
        feed({keys::tab});
        dialog_string(field);
        ASSERT_EQ(field->overlong, 1);
        headless->feed(c.keys);
        feed({keys::tab});
        EXPECT_EQ(dialog_string(field), keys::tab);
        EXPECT_STREQ(buffer, c.result);
        EXPECT_EQ(field->overlong, c.overlong);
        remove_string(field);
        field = nullptr;
    }
}

// A terminal's paste is typed as if typed: its printable characters go through the field's
// rules (the first replaces the text, insert and overwrite, a character with no place marks the
// field), its line ends and control bytes are dropped, and none of it ends the field.
TEST_F(string_test, a_paste_is_typed_as_if_typed)
{
    // Only the control bytes themselves are dropped: of an Esc sequence the printable "[A" stays,
    // giving "1[A46". A character encoded in two bytes outside ASCII goes completely. A paste of
    // nothing but line ends counts as no key at all, so "OLD" is neither replaced nor changed. A
    // second paste goes on where the first one ended. "12345" in 4 places ends as "1235" with the
    // mark set, just as when typed.
    struct paste_case {
        const char *name;
        const char *initial;
        int field_size;
        int insert;
        std::vector<unsigned short> before;
        std::vector<std::string> pasted;
        const char *result;
        int overlong;
    } cases[] = {
        {"first key replaces the text", "OLD", 8, 1, {}, {"146.520"}, "146.520", 0},
        {"line ends and tabs dropped", "OLD", 8, 1, {}, {"146.52\r\n\t0\r\n"}, "146.520", 0},
        {"control bytes and Esc dropped",
         "",
         8,
         1,
         {},
         {"1\x1b[A4\x03\x7f"
          "6"},
         "1[A46",
         0},
        {"bytes outside ASCII dropped", "", 8, 1, {}, {"caf\xc3\xa9!"}, "caf!", 0},
        {"inserted after the cursor", "ABCD", 8, 1, {keys::end}, {"xy"}, "ABCDxy", 0},
        {"overwritten at the cursor", "ABCD", 8, 0, {keys::home}, {"xy"}, "xyCD", 0},
        {"longer than the field", "", 4, 1, {}, {"12345"}, "1235", 1},
        {"as long as the field", "", 4, 1, {}, {"1234"}, "1234", 0},
        {"only line ends: nothing typed", "OLD", 8, 1, {}, {"\r\n"}, "OLD", 0},
        {"two pastes", "", 8, 1, {}, {"12", "34"}, "1234", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make_field(c.initial, c.field_size, 10);
        insert_status = c.insert;
        // These keys are read before the paste, to place the cursor and to use up the first key
        // that would replace the text.
        headless->feed(c.before);
        for (const std::string &text : c.pasted) {
            hl().paste(text);
        }
        feed({keys::tab});
        EXPECT_EQ(dialog_string(field), keys::tab);
        EXPECT_STREQ(buffer, c.result);
        EXPECT_EQ(field->overlong, c.overlong);
        // The run must have ended on the Tab fed last and not on anything in the paste, which
        // would have left keys in the queue.
        EXPECT_EQ(hl().keys_left(), 0u);
        remove_string(field);
        field = nullptr;
    }
}

// Pasted characters that are keys of the panel (here Tab and a line end, which is Enter) are
// text, not keys: the field goes on until a key is pressed.
TEST_F(string_test, a_pasted_key_of_the_panel_does_not_end_the_field)
{
    // A letter is made a panel key because Tab and Enter would be dropped from a paste anyway.
    // Only the q in the result shows that a pasted panel key is taken as text.
    const unsigned short panel_letters[] = {keys::tab, keys::enter, platform::key_of_char('q')};
    clear_critical_key_list(); // the dialog frees the list in its place
    set_critical_key_list(panel_letters, 3);
    make_field("", 8, 10);
    hl().paste("pq\tr\r");
    feed({keys::tab});
    EXPECT_EQ(dialog_string(field), keys::tab);
    EXPECT_STREQ(buffer, "pqr");
    EXPECT_EQ(hl().keys_left(), 0u);
}

} // namespace
