/*
 * Checks the kit's ready-made message panels: the yes/no confirmation, the error panel with and
 * without help, the critical-error panel and the report that ends the program on a failed
 * assertion. Keys are queued before a panel is called, since the call reads them itself and
 * returns only when answered. The fixture keeps a copy of the screen at the first key read, so the
 * layout can be examined after the panel has gone. Panels that end the program are run through a
 * wrapper that turns the exit into a status. Tables of cases share one screen, so the kept copy is
 * emptied between rounds where it is used.
 */
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/misc.h"
#include "kit/stdpanel/cerror.h"
#include "kit/stdpanel/confirm.h"
#include "kit/stdpanel/error.h"
#include "support/focus_trail.h"
#include "support/help_files.h"
#include "support/screen_fixture.h"

namespace {

// The low byte is the character's ASCII code and the high byte the key's scan code. Both forms of
// Y therefore share 0x15 and differ only in 0x79 for 'y' and 0x59 for 'Y'.
constexpr unsigned short key_y = 0x1579;
constexpr unsigned short key_shift_y = 0x1559;
constexpr unsigned short key_n = 0x316E;
constexpr unsigned short key_r = 0x1372;
constexpr unsigned short key_i = 0x1769;
constexpr unsigned short key_x = 0x2D78;

// Adds to the screen fixture a snapshot of the first wait for a key and a way to survive code that
// ends the program.
class stdpanel_test : public screen_test
{
  protected:
    // Runs f, which must end the program; returns the exit status (-1 when it returned).
    static int ended_status(const std::function<void()> &f)
    {
        // The headless platform reports a program end by throwing program_ended, so the test
        // process lives on and can look at the screen, bells and console afterwards. Other
        // exceptions pass through.
        try {
            f();
        } catch (const platform::program_ended &e) {
            return e.status;
        }
        return -1;
    }
    // Keeps the screen as it is when the first key is awaited.
    void keep_first_screen()
    {
        // Only an empty first_screen is filled, so later reads leave the snapshot alone. A test
        // that takes several snapshots must clear first_screen before each one. The hook holds
        // this, so it must not run after the fixture is gone, and it replaces whatever hook was
        // set before.
        hl().on_read = [this] {
            if (first_screen.empty()) {
                first_screen = cells();
                first_cursor = platform::cursor();
            }
        };
    }
    // Text of the kept screen.
    std::string first_text(int r, int c, int len)
    {
        // text() reads live video memory, so the kept screen is copied in, read, and the present
        // contents put back. A snapshot must have been taken: with an empty one nothing is copied
        // in and the live screen would be read instead.
        std::string now = cells();
        auto *video = platform::video_memory();
        std::memcpy(video, first_screen.data(), first_screen.size());
        std::string t = text(r, c, len);
        std::memcpy(video, now.data(), now.size());
        return t;
    }
    unsigned char first_attr(int r, int c)
    {
        // A cell is two bytes, the character and then its attribute, with 80 cells to a row. The
        // attribute of (11, 29) is thus at 2 * (11 * 80 + 29) + 1 = 1819. The cast keeps
        // attributes from 0x80 up from turning negative where char is signed.
        return static_cast<unsigned char>(
            first_screen[static_cast<std::size_t>(2 * (r * 80 + c) + 1)]);
    }

    // Empty means that no key has been awaited since the last clear.
    std::string first_screen;
    platform::cursor_state first_cursor;
};

// Confirmation.

TEST_F(stdpanel_test, confirmation_layout_for_a_short_question)
{
    // On a patterned background a cell the panel failed to put back would show in the comparison
    // with before; on a blank one it could go unnoticed.
    fill_pattern();
    std::string before = cells();
    keep_first_screen();
    feed({keys::esc});
    EXPECT_EQ(confirmation_panel(8, "File Exists.  Overwrite?"), 0);
    EXPECT_EQ(cells(), before);
    // w = 26: the dialog is 28 columns wide from column 26.
    EXPECT_EQ(first_text(8, 26, 28), "┌───────CONFIRMATION───────╖");
    EXPECT_EQ(first_text(9, 26, 28), "│ File Exists.  Overwrite? ║");
    EXPECT_EQ(first_text(10, 26, 28), "│                          ║");
    EXPECT_EQ(first_text(11, 26, 28), "│   Yes ▄  No ▄ Help<F1>▄  ║");
    EXPECT_EQ(first_text(12, 26, 28), "│   ▀▀▀▀▀  ▀▀▀▀  ▀▀▀▀▀▀▀▀  ║");
    EXPECT_EQ(first_text(13, 26, 28), "╘══════════════════════════╝");
    // The Yes button starts one column before its label: the highlight and the cursor are at 29,
    // the letter Y at 30. Counting on along the button row gives N at 37 and the < of <F1> at 46.
    EXPECT_EQ(first_attr(11, 29), color_data.menu_highlight_color); // Yes has the focus
    EXPECT_EQ(first_attr(11, 30), color_data.menu_highlight_color);
    EXPECT_EQ(first_attr(11, 37), color_data.button_key_color); // N of No
    EXPECT_EQ(first_attr(11, 46), color_data.button_key_color); // <F1>
    EXPECT_EQ(first_cursor.row, 11);
    EXPECT_EQ(first_cursor.col, 29);
}

TEST_F(stdpanel_test, confirmation_cuts_a_long_question_to_68_but_helps_with_all_of_it)
{
    // The question is 100 characters long and ends in E, so the help topic below proves that the
    // cut at 68 affects only what is drawn.
    std::string question = "Q" + std::string(98, 'x') + "E";
    keep_first_screen();
    feed({keys::esc});
    confirmation_panel(5, question.c_str());
    EXPECT_EQ(first_text(5, 4, 1), " ");
    EXPECT_EQ(first_text(5, 5, 1), "┌"); // 70 columns wide from column 5
    EXPECT_EQ(first_text(5, 74, 1), "╖");
    EXPECT_EQ(first_text(6, 6, 68), question.substr(0, 68));
    EXPECT_EQ(first_text(6, 74, 1), "║");

    // The topic is allocated for the caller, who must release it with std::free, here after each
    // of the two calls.
    char *topic = confirmation_help_topic(question.c_str());
    EXPECT_EQ(std::string(topic), "CONFIRM%" + question);
    std::free(topic);
    topic = confirmation_help_topic("File Exists.  Overwrite?");
    EXPECT_EQ(std::string(topic), "CONFIRM%File Exists.  Overwrite?");
    std::free(topic);
}

TEST_F(stdpanel_test, confirmation_width_follows_the_question)
{
    // The inside is the question plus 2, at least 25 and at most 68, and the border adds 2 more.
    // Length 24 gives 26 inside and width 28, from column (80 - 28) / 2 = 26. The question is
    // centred with the half column dropped: length 1 has (25 - 1) / 2 = 12 blanks before it, so it
    // starts at 26 + 1 + 12 = 39. At 67 the limit of 68 leaves no blank on the left.
    struct {
        std::size_t length;
        int left;  // dialog column
        int width; // dialog width
        int text;  // column of the question's first character
    } cases[] = {{1, 26, 27, 39}, {23, 26, 27, 28}, {24, 26, 28, 28}, {66, 5, 70, 7},
                 {67, 5, 70, 6},  {68, 5, 70, 6},   {69, 5, 70, 6}};
    for (auto c : cases) {
        // Without this the snapshot of the first round would be compared in all later ones.
        first_screen.clear();
        keep_first_screen();
        std::string question(c.length, 'q');
        // The closing Z shows that the end of the question is drawn too. At length 69 it falls
        // beyond the 68 characters shown.
        question.back() = 'Z';
        feed({keys::esc});
        EXPECT_EQ(confirmation_panel(5, question.c_str()), 0) << c.length;
        EXPECT_EQ(first_text(5, c.left, 1), "┌") << c.length;
        EXPECT_EQ(first_text(5, c.left + c.width - 1, 1), "╖") << c.length;
        std::string shown = question.substr(0, 68);
        EXPECT_EQ(first_text(6, c.text, static_cast<int>(shown.size())), shown) << c.length;
        // The cell before the text must be the border when the text starts right beside it, and a
        // blank otherwise, so a question drawn too far left is caught.
        EXPECT_EQ(first_text(6, c.text - 1, 1), c.text - 1 == c.left ? "│" : " ") << c.length;
    }
}

TEST_F(stdpanel_test, confirmation_answers)
{
    // The focus runs Yes, No, Help and round again. Three Shift-Tabs go to Help, No and back to
    // Yes, so Enter gives 1. With Tab, Tab, Enter the help opens; the first Esc closes it and the
    // second answers the panel with 0.
    struct {
        std::vector<unsigned short> fed;
        int result;
    } cases[] = {
        {{key_y}, 1},
        {{key_shift_y}, 1},
        {{keys::alt_y}, 1},
        {{keys::enter}, 1}, // Yes pressed
        {{keys::space}, 1},
        {{key_n}, 0}, // N on the Yes button
        {{keys::alt_n}, 0},
        {{keys::esc}, 0},
        {{keys::tab, keys::enter}, 0}, // No pressed
        {{keys::grey_down, keys::space}, 0},
        {{keys::right, keys::left, keys::enter}, 1},
        {{keys::shift_tab, keys::shift_tab, keys::shift_tab, keys::enter}, 1}, // wraps round
        {{keys::up, keys::tab, keys::enter}, 1},             // Help, then wraps to Yes
        {{key_x, keys::f2, key_y}, 1},                       // unknown keys are ignored
        {{keys::tab, keys::tab, keys::enter, keys::esc, keys::esc}, 0}, // Help keeps the panel open
        {{keys::f1, keys::esc, key_y}, 1}, // Esc closes the help
    };
    for (const auto &c : cases) {
        // keys_read keeps counting across the rounds, so the difference tells how many keys this
        // panel took. It has to match the script, which shows that the panel ended on the last key
        // and not sooner.
        int before = hl().keys_read;
        hl().feed(c.fed);
        EXPECT_EQ(confirmation_panel(8, "File Exists.  Overwrite?"), c.result)
            << std::hex << c.fed[0] << " x" << c.fed.size();
        EXPECT_EQ(hl().keys_read - before, static_cast<int>(c.fed.size())) << std::hex << c.fed[0];
        // Both globals must be back at zero, or the next panel would open as if nested in one that
        // had already closed.
        EXPECT_EQ(critical_key_count, 0);
        EXPECT_EQ(dialog_level, 0);
    }
}

TEST_F(stdpanel_test, confirmation_help_leaves_the_panel_as_it_was)
{
    help_dir dir;
    dir.write("H.HLP", chapter("CONFIRM", "Questions", {"File Exists.  Overwrite?"}));
    dir.use("H.HLP");
    std::vector<std::string> screens;
    std::string help_title;
    // The hook sees three waits: the panel, the help page after F1, and the panel again after Esc.
    // The help title can be read only during the second one.
    hl().on_read = [&] {
        screens.push_back(cells());
        if (screens.size() == 2) {
            help_title = text(1, 35, 9);
        }
    };
    feed({keys::f1, keys::esc, keys::esc});
    confirmation_panel(8, "File Exists.  Overwrite?");
    // The test stops here if the count is wrong, because the lines below index the vector.
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(help_title, "Questions");
    EXPECT_EQ(screens[0], screens[2]);
}

// Error panel.

TEST_F(stdpanel_test, error_panel_layout_with_a_short_message)
{
    fill_pattern();
    std::string before = cells();
    // A known cursor shape is set beforehand so that its return can be checked; while the panel
    // waits, the shape is 0x2000.
    my_setcursor(0x0607);
    keep_first_screen();
    feed({keys::f1}); // any key, discarded
    error_panel("Bad Thing!");
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(my_getcursor(), 0x0607);
    EXPECT_EQ(hl().bells, 1);
    // n = 29: the window is 31 columns wide from column 24.
    EXPECT_EQ(first_text(9, 24, 31), "┌────────────ERROR────────────╖");
    EXPECT_EQ(first_text(10, 24, 31), "│Bad Thing!                   ║");
    EXPECT_EQ(first_text(11, 24, 31), "│ <Press ANY key to continue> ║");
    EXPECT_EQ(first_text(12, 24, 31), "╘═════════════════════════════╝");
    // Columns 24 to 54 are the full 31 of the window, so the side borders must have the error
    // colour too.
    for (int c = 24; c <= 54; ++c) {
        EXPECT_EQ(first_attr(10, c), color_data.error_color) << c;
        EXPECT_EQ(first_attr(11, c), color_data.error_color) << c;
    }
    EXPECT_EQ(first_attr(9, 37), color_data.error_color); // title
    // The shadow is looked for one row below the bottom border and two columns in from the left
    // edge.
    EXPECT_EQ(first_attr(13, 26), color_data.shadow_color);
    EXPECT_EQ(first_cursor.shape, 0x2000);
}

TEST_F(stdpanel_test, error_panel_width_follows_the_message)
{
    // The inside is as wide as the longer of the message and the 29-character prompt, up to 68.
    // Length 30 is the first to widen the window, to 32, and 68 reaches the limit of 70, which
    // longer messages keep. An empty message still gets the width of the prompt.
    struct {
        std::size_t length;
        int left;  // window column
        int width; // window width
    } cases[] = {{0, 24, 31}, {29, 24, 31}, {30, 24, 32}, {68, 5, 70}, {69, 5, 70}, {200, 5, 70}};
    for (auto c : cases) {
        first_screen.clear();
        keep_first_screen();
        std::string message(c.length, 'm');
        // Calling back() on an empty string is undefined, so the case of length 0 goes without the
        // end mark.
        if (c.length > 0) {
            message.back() = 'Z';
        }
        feed({keys::esc});
        error_panel(message.c_str());
        EXPECT_EQ(first_text(9, c.left, 1), "┌") << c.length;
        EXPECT_EQ(first_text(9, c.left + c.width - 1, 1), "╖") << c.length;
        std::string shown = message.substr(0, 68);
        EXPECT_EQ(first_text(10, c.left + 1, static_cast<int>(shown.size())), shown) << c.length;
    }
}

TEST_F(stdpanel_test, error_panel_is_silent_without_beeps)
{
    // Only the bell depends on this global; the panel still comes up and takes its key.
    beep_errors = 0;
    feed({keys::enter});
    error_panel("Quiet");
    EXPECT_EQ(hl().bells, 0);
}

TEST_F(stdpanel_test, an_error_panel_with_help_shows_its_page_on_f1_and_stays)
{
    help_dir dir;
    dir.write("H.HLP", chapter("WHY", "Why it failed", {"Do this instead."}));
    dir.use("H.HLP");
    fill_pattern();
    const std::string before = cells();
    std::vector<std::string> screens;
    std::string help_title;
    // Even entries are the panel and odd ones the help page, as F1 and Esc alternate. Unlike in
    // the plain error panel, F1 does not count as the key that closes it; the final Enter does.
    hl().on_read = [&] {
        screens.push_back(cells());
        if (screens.size() == 2) {
            help_title = text(1, 33, 13);
        }
    };
    feed({keys::f1, keys::esc, keys::f1, keys::esc, keys::enter});
    error_panel_with_help(" File Data Format Error ", "WHY");
    EXPECT_EQ(hl().keys_left(), 0u);
    ASSERT_EQ(screens.size(), 5u);
    EXPECT_EQ(help_title, "Why it failed");
    // The panel is as it was after each visit to the help, and gone after another key.
    EXPECT_EQ(screens[0], screens[2]);
    EXPECT_EQ(screens[0], screens[4]);
    EXPECT_EQ(cells(), before);
    // The prompt names F1; the window is as wide as the prompt needs (38 columns inside).
    hl().on_read = nullptr;
    first_screen.clear();
    keep_first_screen();
    feed({keys::enter});
    error_panel_with_help("x", "WHY");
    // The prompt takes 38 columns with its blanks, so the window is 40 wide and starts at (80 -
    // 40) / 2 = 20. The one-letter message is padded with 37 blanks.
    EXPECT_EQ(first_text(10, 20, 40), "│x" + std::string(37, ' ') + "║");
    EXPECT_EQ(first_text(11, 20, 40), "│ <F1 Help, any other key to continue> ║");
}

// Critical-error panel.

TEST_F(stdpanel_test, critical_error_with_retry_and_fail)
{
    fill_pattern();
    std::string before = cells();
    keep_first_screen();
    feed({keys::enter});
    // The high byte of the second argument holds the answers on offer: 0x08 for Cancel, 0x10 for
    // Retry and 0x20 for Ignore. 0x18 therefore shows Retry and Cancel. The results are 0 for
    // Ignore, 1 for Retry and 3 for Cancel.
    EXPECT_EQ(cerror_panel(10, 0x1800), cerror_action::retry); // starts on Retry
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(hl().bells, 1);
    EXPECT_EQ(first_text(8, 19, 40), "┌────────────SYSTEM MESSAGE────────────╖");
    EXPECT_EQ(first_text(9, 20, 38), "          Critical Error #10          ");
    EXPECT_EQ(first_text(10, 20, 38), "            \"Write Fault\"             ");
    EXPECT_EQ(first_text(12, 20, 38), "              Retry ▄ Cancel<ESC>▄    ");
    EXPECT_EQ(first_text(13, 20, 38), "              ▀▀▀▀▀▀▀  ▀▀▀▀▀▀▀▀▀▀▀    ");
    EXPECT_EQ(first_text(14, 19, 40), "╘══════════════════════════════════════╝");
    // R of Retry is at 34 and C of Cancel at 42. Only the button with the focus is highlighted,
    // and the cursor stands on the blank before its label, at 33.
    EXPECT_EQ(first_attr(12, 34), color_data.menu_highlight_color);
    EXPECT_EQ(first_attr(12, 42), color_data.button_color);
    EXPECT_EQ(first_cursor.row, 12);
    EXPECT_EQ(first_cursor.col, 33);
    EXPECT_EQ(first_cursor.shape, 0x0607); // the dialog's cursor, put back for the buttons
}

TEST_F(stdpanel_test, critical_error_answers)
{
    // The focus starts on the first answer offered, in the order Ignore, Retry, Cancel, and wraps
    // over the offered ones only. With 0x3800, Right and Down go from Ignore by way of Retry to
    // Cancel, giving 3. A letter or Esc whose answer is not offered is read and ignored: with
    // 0x2000, Esc does nothing and Enter then gives 0. With a single button, Tab has nowhere else
    // to go.
    struct {
        unsigned short ax;
        std::vector<unsigned short> fed;
        int action;
    } cases[] = {
        {0x1800, {keys::esc}, 3},
        {0x1800, {key_r}, 1},
        {0x1800, {keys::tab, keys::enter}, 3},
        {0x1800, {keys::tab, keys::tab, keys::space}, 1}, // Tab from Cancel to Retry
        {0x1800, {keys::shift_tab, keys::enter}, 3},
        {0x1800, {keys::grey_right, keys::enter}, 3},
        {0x1800, {keys::grey_down, keys::grey_up, keys::enter}, 1},
        {0x1800, {keys::grey_left, keys::enter}, 3},
        {0x1800, {keys::right, keys::enter}, 3}, // the arrows with a zero low byte too
        {0x1800, {keys::down, keys::up, keys::enter}, 1},
        {0x1800, {keys::left, keys::enter}, 3},
        {0x3800, {keys::right, keys::down, keys::enter}, 3},
        {0x1800, {key_i, keys::alt_i, keys::enter}, 1},      // Ignore is not offered
        {0x3800, {keys::enter}, 0},                          // starts on Ignore
        {0x3800, {keys::tab, keys::enter}, 1},
        {0x3800, {keys::tab, keys::tab, keys::enter}, 3},
        {0x3800, {keys::tab, keys::tab, keys::tab, keys::enter}, 0},
        {0x3800, {keys::shift_tab, keys::enter}, 3},
        {0x3800, {key_r}, 1},
        {0x3800, {key_i}, 0},
        {0x0800, {keys::enter}, 3},
        {0x0800, {key_r, keys::tab, keys::esc}, 3},
        {0x2000, {keys::esc, keys::enter}, 0}, // Esc only when Fail is offered
        {0x1000, {keys::esc, key_x, key_r}, 1},
        {0x10FF, {keys::enter}, 1}, // only the high byte counts
    };
    for (const auto &c : cases) {
        int before = hl().keys_read;
        hl().feed(c.fed);
        EXPECT_EQ(cerror_panel(2, c.ax), c.action) << std::hex << c.ax << " " << c.fed[0];
        // Ignored keys count as well, so this also shows that a key without an answer was read and
        // did not end the panel.
        EXPECT_EQ(hl().keys_read - before, static_cast<int>(c.fed.size()))
            << std::hex << c.ax << " " << c.fed[0];
        EXPECT_EQ(dialog_level, 0);
    }
}

// The focus of the critical-error panel goes round the answers it offers and passes over the
// others: Tab and the cursor keys (in both forms) to the next, Shift-Tab and the cursor keys
// back to the previous, for every set of answers of two or three; Space answers the one with the
// focus.
TEST_F(stdpanel_test, critical_error_focus_keys)
{
    // Ignore, Retry and Cancel, each at its own place whichever others are shown.
    const std::vector<focus_cell> cells = {{12, 23}, {12, 33}, {12, 42}};
    // In the same order as the positions above; the two lists must stay in step, since the last
    // line of the loop uses a position's number to pick the action.
    const std::vector<int> actions = {cerror_action::ignore, cerror_action::retry,
                                      cerror_action::fail};
    // The expected lists number the positions from 1, with one entry for each wait for a key, the
    // first being the starting focus. For 0x2800, two Tabs and Space give 1, 3, 1: number 2,
    // Retry, is not offered and is passed over.
    struct {
        unsigned short ax;
        focus_case c;
    } cases[] = {
        {0x3800, {"all three, Tab", walk(3, keys::tab, keys::space), {1, 2, 3, 1}}},
        {0x3800, {"all three, Shift-Tab", walk(3, keys::shift_tab, keys::space), {1, 3, 2, 1}}},
        {0x3800,
         {"all three, the cursor keys",
          {keys::right, keys::grey_down, keys::down, keys::grey_right, keys::left, keys::grey_up,
           keys::up, keys::grey_left, keys::space},
          {1, 2, 3, 1, 2, 1, 3, 2, 1}}},
        {0x2800, {"no Retry, Tab", walk(2, keys::tab, keys::space), {1, 3, 1}}},
        {0x2800, {"no Retry, Shift-Tab", walk(1, keys::shift_tab, keys::space), {1, 3}}},
        {0x2800,
         {"no Retry, Right, Left",
          {keys::right, keys::grey_left, keys::up, keys::space},
          {1, 3, 1, 3}}},
        {0x1800, {"no Ignore, Tab", walk(2, keys::tab, keys::space), {2, 3, 2}}},
        {0x1800,
         {"no Ignore, Down, Up",
          {keys::grey_down, keys::down, keys::grey_up, keys::space},
          {2, 3, 2, 3}}},
        {0x3000, {"no Cancel, Tab", walk(2, keys::tab, keys::space), {1, 2, 1}}},
        {0x3000,
         {"no Cancel, Shift-Tab, Left", {keys::shift_tab, keys::left, keys::space}, {1, 2, 1}}},
    };
    hl().record_frames = true;
    for (const auto &t : cases) {
        SCOPED_TRACE(std::string(t.c.name) + ": " + key_names_of(t.c.keys));
        // The trail is built from the recorded frames, so those of the previous panel must not be
        // in front of it.
        hl().frames.clear();
        hl().feed(t.c.keys);
        const int action = cerror_panel(2, t.ax);
        EXPECT_EQ(hl().keys_left(), 0u);
        const std::vector<int> trail = focus_trail(hl().frames, cells);
        EXPECT_EQ(trail, t.c.items);
        // An empty trail has no back(), so the test stops before the next line would use it.
        ASSERT_FALSE(trail.empty());
        EXPECT_EQ(action, actions.at(static_cast<std::size_t>(trail.back() - 1)));
    }
}

TEST_F(stdpanel_test, critical_error_buttons_for_every_answer)
{
    // With Ignore shown as well, Retry and Cancel keep the columns they have without it, and the
    // focus starts further left, at column 23.
    keep_first_screen();
    feed({keys::esc});
    EXPECT_EQ(cerror_panel(0, 0x3800), cerror_action::fail);
    EXPECT_EQ(first_text(10, 20, 38), "           \"Write Protect\"            ");
    EXPECT_EQ(first_text(12, 20, 38), "    Ignore ▄  Retry ▄ Cancel<ESC>▄    ");
    EXPECT_EQ(first_cursor.col, 23);
}

TEST_F(stdpanel_test, critical_error_messages)
{
    // 12 is the highest code here with a text of its own; 13 gets the substitute. The largest
    // unsigned value must get it too, and not be taken for -1 and used as an index.
    struct {
        unsigned int code;
        const char *message;
    } cases[] = {{0, "Write Protect"},
                 {2, "Drive Not Ready"},
                 {4, "Data Error (Bad CRC)"},
                 {9, "Printer Out Of Paper"},
                 {11, "Read Fault"},
                 {12, "General Failure"},
                 {13, "(no message available)"},
                 {0xFFFFFFFFu, "(no message available)"}};
    for (auto c : cases) {
        EXPECT_STREQ(cerror_message(c.code), c.message) << c.code;
    }
    keep_first_screen();
    feed({keys::esc});
    cerror_panel(13, 0x0800);
    EXPECT_EQ(first_text(9, 20, 38), "          Critical Error #13          ");
    EXPECT_EQ(first_text(10, 20, 38), "       \"(no message available)\"       ");
}

TEST_F(stdpanel_test, critical_error_without_an_answer_ends_the_program)
{
    // With no answer on offer the buttons give way to a notice, and row 13, where their shadows
    // would be, stays blank. Any key, here x, then ends the program with status 3, so the call has
    // to go through ended_status.
    keep_first_screen();
    feed({key_x});
    EXPECT_EQ(ended_status([] { cerror_panel(12, 0x0000); }), 3);
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_EQ(hl().bells, 5);
    EXPECT_EQ(first_text(10, 20, 38), "          \"General Failure\"           ");
    EXPECT_EQ(first_text(12, 20, 38), " CANNOT CONTINUE, ERROR UNRECOVERABLE ");
    EXPECT_EQ(first_text(13, 20, 38), std::string(38, ' '));
    EXPECT_EQ(first_cursor.shape, 0x2000);
}

// The unrecoverable-error report.

TEST_F(stdpanel_test, assertion_box_stays_until_a_key_then_the_program_ends)
{
    // The quoted text is 42 characters long and the box holds 38, so it is cut in "Failed". The
    // module name loses what stands before the backslash and is put in lower case: "C\\BUTTON"
    // becomes "button".
    keep_first_screen();
    feed({keys::enter});
    EXPECT_EQ(ended_status([] { tcua_assertfail("TALMORE SAA/CUA Library", "C\\BUTTON", 42); }), 3);
    EXPECT_EQ(hl().bells, 4);
    EXPECT_EQ(tcua_assertfail_heapspace, nullptr);
    EXPECT_EQ(first_text(8, 19, 40), "┌────────────SYSTEM MESSAGE────────────╖");
    EXPECT_EQ(first_text(9, 20, 38), "         Unrecoverable Error          ");
    EXPECT_EQ(first_text(10, 20, 38), "\"TALMORE SAA/CUA Library Assertion Fai");
    EXPECT_EQ(first_text(12, 20, 38), "       Module: button, Line: 42       ");
    EXPECT_EQ(first_cursor.shape, 0x2000);
}

TEST_F(stdpanel_test, assertion_before_the_kit_started_writes_to_the_console)
{
    // Once the kit is reset there is no screen of its own to draw the box on. The report goes to
    // the console uncut, and the program ends without waiting for a key.
    reset_tcua();
    EXPECT_EQ(ended_status([] { tcua_assertfail("Help System", "C\\PUTHELP", 7); }), 3);
    EXPECT_EQ(hl().console, "Unrecoverable Error: \"Help System Assertion Failed\"\n"
                            "                     Module: puthelp, Line: 7\n");
    EXPECT_EQ(hl().keys_read, 0);
}

TEST_F(stdpanel_test, a_failure_while_the_assertion_box_is_up_reports_on_the_console)
{
    // The second failure happens inside the first box's wait for a key. If it opened a box as
    // well, that box's read would run this hook again and never finish. The console must name the
    // module and line of the second failure, not of the first.
    hl().on_read = [] { tcua_assertfail("TALMORE SAA/CUA Library", "C\\WINDOW", 9); };
    feed({keys::enter});
    EXPECT_EQ(ended_status([] { tcua_assertfail("TALMORE SAA/CUA Library", "C\\BUTTON", 1); }), 3);
    EXPECT_TRUE(hl().shut);
    EXPECT_EQ(hl().console, "Unrecoverable Error: \"TALMORE SAA/CUA Library Assertion Failed\"\n"
                            "                     Module: window, Line: 9\n");
}

} // namespace
