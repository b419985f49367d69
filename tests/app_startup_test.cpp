#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/menu.h"
#include "app/startup.h"
#include "editors/channel.h"
#include "editors/list_state.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "image/geometry.h"
#include "platform/keys.h"
#include "platform/serial.h"
#include "support/focus_trail.h"
#include "support/screen_fixture.h"
#include "transfers/eeprom.h"

namespace {

using platform::keys::alt_f, platform::keys::alt_x, platform::keys::alt_c, platform::keys::alt_h,
    platform::keys::alt_r, platform::keys::alt_w;

class app_test : public screen_test {
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        com_select = 1;
    }
    // Runs the whole program on the headless screen; the screen is kept before every key read.
    int run(std::vector<const char *> args = {"rq417"})
    {
        hl().snapshots = &shots;
        return rq417_main(static_cast<int>(args.size()), const_cast<char **>(args.data()));
    }
    std::string at(std::size_t shot, int r, int col = 0, int len = 80)
    {
        return columns(dump_row(shots.at(shot), r), col, len);
    }
    std::vector<std::string> shots;
};

std::string repeat(const char *glyph, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += glyph;
    }
    return s;
}

TEST_F(app_test, heading_top_menu_main_menu_file_menu_and_farewell)
{
    feed({keys::esc, alt_f, alt_x});
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(shots.size(), 3u);
    const std::string side = repeat("░", 17);
    EXPECT_EQ(at(0, 15), side + "╔" + repeat("═", 42) + "╗" + repeat("░", 19));
    EXPECT_EQ(at(0, 16), side + "║○    RQ-417 Clone Programming Utility    ○║" + repeat("░", 19));
    EXPECT_EQ(at(0, 17), side + "║         For RQ-417                       ║" + repeat("░", 19));
    EXPECT_EQ(at(0, 19), side + "║          Version 1.2                     ║" + repeat("░", 19));
    EXPECT_EQ(at(0, 21), side + "║○ Copyright (C) Tavrin Radio Co., Ltd.   ○║" + repeat("░", 19));
    EXPECT_EQ(at(0, 22), side + "╚" + repeat("═", 42) + "╝" + repeat("░", 19));

    EXPECT_EQ(at(0, 2), repeat("░", 5) + "┌" + repeat("─", 8) + "Top MENU" + repeat("─", 11) + "┐" +
                            repeat("░", 46));
    EXPECT_EQ(at(0, 3, 5, 29), "│ COM Port Select...        │");
    EXPECT_EQ(at(0, 6, 5, 29), "│ File Open...              │");
    EXPECT_EQ(at(0, 7, 5, 29), "└" + repeat("─", 27) + "┘");
    EXPECT_EQ(at(0, 24), " │ Select Serial Communication (RS-232C) Port No." + std::string(31, ' '));

    EXPECT_EQ(at(1, 2, 8, 21), "┌─────Main MENU─────┐");
    EXPECT_EQ(at(1, 8, 8, 21), "│ COM Port Select...│");
    EXPECT_EQ(at(1, 24, 0, 30), " │ File management commands.  ");

    EXPECT_EQ(at(2, 1, 0, 16), "┌──File MENU───┐");
    EXPECT_EQ(at(2, 3, 0, 16), "│ Open... <F3> │");
    EXPECT_EQ(at(2, 4, 0, 16), "│ Save    <F2> │");
    EXPECT_EQ(at(2, 6, 0, 16), "├" + repeat("─", 14) + "┤");
    EXPECT_EQ(at(2, 7, 0, 16), "│ Exit <ALT-X> │");
    // The main menu's window was removed first: its cells show the backdrop again.
    EXPECT_EQ(at(2, 11, 8, 21), repeat("░", 21));

    EXPECT_EQ(hl().console, "Thank-you for using Tavrin products!\n");
    EXPECT_TRUE(hl().shut);
}

TEST_F(app_test, start_up_colours)
{
    struct {
        bool mono;
        int row, col;
        unsigned char colour;
    } cases[] = {
        {false, 0, 0, 0x71},   // backdrop: highlight colour with its halves swapped
        {false, 15, 17, 0x1F}, // heading frame
        {false, 21, 20, 0x1F}, // publisher's notice
        {false, 3, 6, 0x1F},   // the highlighted first Top menu line, end to end
        {false, 3, 32, 0x1F},
        {false, 4, 7, 0x71},   // hot letter H
        {false, 4, 8, 0x70},
        {false, 3, 34, 0x08},  // shadow
        {false, 24, 1, 0x70},
        {true, 0, 0, 0x07},    // monochrome palette
        {true, 16, 23, 0x70},
        {true, 4, 8, 0x07},
        {true, 3, 6, 0x70},
    };
    for (bool mono : {false, true}) {
        platform::set_monochrome_option(mono);
        bool checked = false;
        hl().on_read = [&]() {
            if (checked) {
                return;
            }
            checked = true; // at the Top menu's first key
            EXPECT_EQ(video_adapter, mono ? 1 : 0);
            for (auto c : cases) {
                if (c.mono == mono) {
                    EXPECT_EQ(attr(c.row, c.col), c.colour) << mono << " " << c.row << "," << c.col;
                }
            }
        };
        feed({keys::esc, alt_f, alt_x});
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(checked);
    }
    platform::set_monochrome_option(false);
    hl().on_read = nullptr;
}

TEST_F(app_test, channel_list_key_line)
{
    put_area(24, 0, 1, 80, 3, 'x', 0x4F);
    display_status_line();
    EXPECT_EQ(row(24), " Del Blank Channel  ◄─┘ Edit  F10 Complete" + std::string(38, ' '));
    struct {
        int col;
        bool hot;
    } cells[] = {{0, false}, {1, true},   {3, true},  {4, false}, {19, false}, {20, true},
                 {22, true}, {23, false}, {30, true}, {32, true}, {33, false}, {79, false}};
    for (auto c : cells) {
        EXPECT_EQ(attr(24, c.col), c.hot ? color_data.menu_bold_color : color_data.menu_text_color)
            << c.col;
    }
}

TEST_F(app_test, port_panel_from_the_top_menu)
{
    // c opens the panel; Down moves the dot to COM2; Tab to OK; Enter closes: the Top menu
    // shows again, its first line highlighted.
    feed({static_cast<unsigned short>(alt_c | 'c'), keys::down, keys::tab, keys::enter,
          keys::esc, alt_f, alt_x});
    run();
    EXPECT_EQ(com_select, 2);
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_EQ(at(3, 2, 2, 30), "┌──────COM Port Select───────╖");
    EXPECT_EQ(at(3, 3, 2, 30), "│ COM (RS-232c) Port No.:    ║");
    EXPECT_EQ(at(3, 4, 4, 9), "( ) COM1:");
    EXPECT_EQ(at(3, 5, 4, 9), "(•) COM2:");
    EXPECT_EQ(at(3, 8, 7, 21), "OK<ENTER>▄Cancel<ESC>");
    EXPECT_EQ(at(3, 24), " Tab Next Field  Shift-Tab Previous Field  F10 Complete" + std::string(25, ' '));
    EXPECT_EQ(at(4, 2), at(0, 2)); // the Top menu again
    EXPECT_EQ(at(4, 24), at(0, 24));
}

TEST_F(app_test, port_panel_keeps_the_choice_whichever_way_it_closes)
{
    struct {
        std::vector<unsigned short> keys;
        int expected;
    } cases[] = {
        {{keys::down, keys::esc}, 2},                           // Esc from the radio set
        {{keys::down, keys::tab, keys::tab, keys::enter}, 2},   // Cancel pressed
        {{keys::down, keys::down, keys::f10}, 1},               // Down twice wraps to COM1
        {{keys::tab, keys::left, keys::up, keys::f10}, 2},      // Left from OK back to the set
    };
    for (auto &c : cases) {
        com_select = 1;
        std::vector<unsigned short> script = {keys::esc, alt_c};
        script.insert(script.end(), c.keys.begin(), c.keys.end());
        script.insert(script.end(), {alt_f, alt_x});
        hl().feed(script);
        shots.clear();
        run();
        EXPECT_EQ(com_select, c.expected);
        EXPECT_EQ(hl().keys_left(), 0u);
    }
}

// The focus keys of COM Port Select: Tab and Shift-Tab round its three items, the cursor keys
// from the buttons (in both forms) the same way, F1 and the other keys nothing; Enter, F10 and
// Esc end it from any item.
TEST_F(app_test, port_panel_focus_keys)
{
    // The radio set's dot on COM1, OK, Cancel.
    const std::vector<focus_cell> cells = {{4, 5}, {8, 7}, {8, 17}};
    const focus_case cases[] = {
        {"Tab round", {keys::tab, keys::tab, keys::tab, keys::esc}, {1, 2, 3, 1}},
        {"Shift-Tab round",
         {keys::shift_tab, keys::shift_tab, keys::shift_tab, keys::esc},
         {1, 3, 2, 1}},
        {"Right from OK, from Cancel round",
         {keys::tab, keys::right, keys::right, keys::esc},
         {1, 2, 3, 1}},
        {"grey Right, Down, grey Down",
         {keys::tab, keys::grey_right, keys::grey_right, keys::tab, keys::down, keys::grey_down,
          keys::f10},
         {1, 2, 3, 1, 2, 3, 1}},
        {"Left from OK back to the radio set", {keys::tab, keys::left, keys::esc}, {1, 2, 1}},
        {"Up, grey Up, grey Left",
         {keys::shift_tab, keys::up, keys::grey_up, keys::shift_tab, keys::grey_left, keys::enter},
         {1, 3, 2, 1, 3, 2}},
        {"F1 does nothing",
         {keys::f1, keys::tab, keys::f1, keys::f1, keys::enter},
         {1, 1, 2, 2, 2}},
        {"letters on the buttons do nothing",
         {keys::tab, platform::key_of_char('c'), platform::key_of_char('o'), keys::esc},
         {1, 2, 2, 2}},
    };
    hl().record_frames = true;
    for (const focus_case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + key_names_of(c.keys));
        hl().frames.clear();
        com_select = 1;
        hl().feed(c.keys);
        Com_Sel_Panel();
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(focus_trail(hl().frames, cells), c.items);
        EXPECT_EQ(com_select, 1);
    }
}

// Beside the panel, which device each port is, and which ones are no serial port or do not
// exist; a long path is cut at its front. The panel's cells are given back when it closes.
TEST_F(app_test, port_panel_tells_which_device_each_port_is)
{
    const std::string saved1 = platform::com_device(1), saved2 = platform::com_device(2);
    char dir[] = "/tmp/rq417-ports-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/radio.ewd";
    std::FILE *f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string long_missing = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_"
                                     "Controller_D-if00-port0";
    struct {
        std::string com1, com2;
        std::string line1, line2;
    } cases[] = {
        {"/dev/null", "/dev/rq417-none", "COM1: /dev/null                        ",
         "COM2: /dev/rq417-none  (does not exist)  "},
        {file, "", "COM1: .../radio.ewd  (not a serial port)", "COM2: (none)  (does not exist)  "},
        {"/dev/null", long_missing, "COM1: /dev/null                        ",
         "COM2: ..._D-if00-port0  (does not exist) "},
    };
    for (const auto &c : cases) {
        platform::set_com_device(1, c.com1);
        platform::set_com_device(2, c.com2);
        shots.clear();
        hl().feed({alt_c, keys::esc, keys::esc, alt_f, alt_x});
        run();
        ASSERT_EQ(shots.size(), 5u);
        EXPECT_EQ(at(1, 2, 33, 44), "┌" + repeat("─", 17) + "Devices" + repeat("─", 18) + "╖");
        EXPECT_EQ(at(1, 3, 35, static_cast<int>(c.line1.size())), c.line1) << c.com1;
        EXPECT_EQ(at(1, 4, 35, static_cast<int>(c.line2.size())), c.line2) << c.com2;
        EXPECT_EQ(at(2, 3), at(0, 3)); // the Top menu again, the window gone
    }
    platform::set_com_device(1, saved1);
    platform::set_com_device(2, saved2);
    std::remove(file.c_str());
    rmdir(dir);
}

TEST_F(app_test, main_menu_keys)
{
    // F3 and "2" do nothing in the main menu; Left closes the File menu.
    feed({keys::esc, keys::f3, static_cast<unsigned short>(0x0300 | '2'), alt_f, keys::left,
          alt_f, alt_x});
    run();
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_EQ(shots[1], shots[2]);
    EXPECT_EQ(shots[2], shots[3]);
    EXPECT_EQ(at(4, 1, 0, 16), "┌──File MENU───┐");
    EXPECT_EQ(shots[5], shots[1]); // the main menu again, first line highlighted
}

// Exit asks only when leaving would lose changes: the image differs from what was last read,
// loaded, saved or written. No and Esc go back to the main menu, Yes ends the program.
TEST_F(app_test, exit_asks_only_when_changes_would_be_lost)
{
    using platform::keys::alt_s;
    constexpr unsigned short yes = 0x1500 | 'y', no = 0x3100 | 'n';
    const std::string question = "Exit and lose the changes not saved or written?";
    char dir[] = "/tmp/rq417-exit-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    struct {
        const char *what;
        bool edit; // the image is changed before the first key, as an editor would
        std::vector<unsigned short> keys;
        int questions;
    } cases[] = {
        {"nothing changed", false, {keys::esc, alt_f, alt_x}, 0},
        {"changed, No then Yes", true, {keys::esc, alt_f, alt_x, no, alt_f, alt_x, yes}, 2},
        {"changed, Esc then Yes", true, {keys::esc, alt_f, alt_x, keys::esc, alt_f, alt_x, yes}, 2},
        {"changed, then saved", true, {keys::esc, alt_f, alt_s, alt_f, alt_x}, 0},
    };
    for (const auto &c : cases) {
        shots.clear();
        std::remove("GW418.EWD");
        hl().on_read = [this, edit = c.edit, first = hl().keys_read]() {
            if (edit && hl().keys_read == first) {
                EEPROM.VOL = 5;
            }
        };
        hl().feed(c.keys);
        EXPECT_EQ(run(), 0) << c.what;
        int questions = 0;
        for (std::size_t k = 0; k < shots.size(); ++k) {
            if (shots[k].find(question) == std::string::npos) {
                continue;
            }
            ++questions;
            EXPECT_NE(shots[k].find("CONFIRMATION"), std::string::npos) << c.what;
            // After No or Esc the main menu is back, without the question.
            if (questions == 1 && k + 1 < shots.size()) {
                EXPECT_NE(shots[k + 1].find("Main MENU"), std::string::npos) << c.what;
                EXPECT_EQ(shots[k + 1].find(question), std::string::npos) << c.what;
            }
        }
        EXPECT_EQ(questions, c.questions) << c.what;
        EXPECT_EQ(hl().keys_left(), 0u) << c.what;
    }
    hl().on_read = nullptr;
    // A file named on the command line counts as loaded: leaving at once asks nothing.
    data_init();
    EEPROM.VOL = 6;
    ch_init();
    const std::string loaded = ewd_text(EEPROM);
    std::FILE *f = std::fopen("start.ewd", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(loaded.data(), 1, loaded.size(), f);
    std::fclose(f);
    shots.clear();
    feed({keys::esc, alt_f, alt_x});
    EXPECT_EQ(run({"rq417", "start.ewd"}), 0);
    EXPECT_EQ(EEPROM.VOL, 6);
    for (const auto &shot : shots) {
        EXPECT_EQ(shot.find(question), std::string::npos);
    }
    EXPECT_EQ(hl().keys_left(), 0u);
    std::remove("start.ewd");
    std::remove("GW418.EWD");
    EXPECT_EQ(chdir(here), 0);
    rmdir(dir);
}

// Opening and leaving a channel that is not in use, blanking one, and OK in a panel without an
// edit change nothing the user made: Exit asks nothing. Storing a channel does ask.
TEST_F(app_test, free_channels_and_untouched_panels_leave_nothing_to_lose)
{
    using platform::keys::alt_b, platform::keys::alt_2;
    constexpr unsigned short g = 0x2267, yes = 0x1500 | 'y';
    const std::string question = "Exit and lose the changes not saved or written?";
    const std::vector<unsigned short> bank_4 = {keys::esc,  alt_b,       keys::down, keys::down,
                                                keys::down, keys::enter, keys::enter};
    const std::vector<unsigned short> bank_1 = {keys::esc, alt_b, keys::enter, keys::enter};
    const std::vector<unsigned short> back = {keys::esc, keys::esc, keys::esc};
    const std::vector<unsigned short> leave = {alt_f, alt_x};
    auto operator_plus = [](std::vector<unsigned short> a, const std::vector<unsigned short> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct {
        const char *what;
        std::vector<unsigned short> keys;
        int questions;
    } cases[] = {
        {"a free channel of bank 4 opened, Esc",
         operator_plus(operator_plus(bank_4, {keys::enter, keys::esc}), back), 0},
        {"a free channel of bank 4 blanked with Del",
         operator_plus(operator_plus(bank_4, {keys::down, keys::del}), back), 0},
        {"a free channel of bank 1 opened, Esc",
         operator_plus(operator_plus(bank_1, {keys::enter, keys::esc}), back), 0},
        {"General data 2, OK", {keys::esc, alt_2, keys::enter}, 0},
        {"General data, OK", {keys::esc, g, keys::enter}, 0},
        {"a free channel of bank 4 stored with OK",
         operator_plus(operator_plus(bank_4, {keys::enter, keys::enter}), back), 1},
    };
    for (const auto &c : cases) {
        shots.clear();
        std::vector<unsigned short> keys = operator_plus(c.keys, leave);
        if (c.questions > 0) {
            keys.push_back(yes);
        }
        hl().feed(keys);
        // A question where none is due would wait for a key the script does not hold.
        int status = -1;
        EXPECT_NO_THROW(status = run()) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        int questions = 0;
        for (const auto &shot : shots) {
            questions += shot.find(question) != std::string::npos;
        }
        EXPECT_EQ(questions, c.questions) << c.what;
        EXPECT_EQ(hl().keys_left(), 0u) << c.what;
    }
}

// The transfers reached through the menus, on a port whose device does not exist: each ends at
// once with the message that names the device.
class menu_transfer_test : public app_test {
  protected:
    void SetUp() override
    {
        app_test::SetUp();
        saved_device = platform::com_device(1);
        platform::set_com_device(1, missing);
    }
    void TearDown() override
    {
        platform::set_com_device(1, saved_device);
        hl().on_read = nullptr;
        app_test::TearDown();
    }
    // Index of the first screen that shows the text, or -1.
    int first_shot_with(const std::string &text) const
    {
        for (std::size_t k = 0; k < shots.size(); ++k) {
            if (shots[k].find(text) != std::string::npos) {
                return static_cast<int>(k);
            }
        }
        return -1;
    }
    // Before the first key is taken, the image gets a flag that Radio Read's clean-up clears
    // (bank 2 is off) and a setting that makes it differ from the blank image.
    void mark_the_image()
    {
        const int first_key = hl().keys_read;
        hl().on_read = [this, first_key]() {
            if (hl().keys_read == first_key) {
                EEPROM.BANK2_FLG[0] = 1;
                EEPROM.VOL = 5;
            }
        };
    }

    // Row 24 as a menu shows a line's status text.
    static std::string status_row_of(const std::string &text)
    {
        return " │ " + text + std::string(80 - 3 - text.size(), ' ');
    }

    const std::string missing = "/dev/rq417-none";
    const std::string message = "Cannot open " + missing + ": no such device";
    std::string saved_device;
};

TEST_F(menu_transfer_test, radio_menu_lines_status_texts_and_write_by_alt_w)
{
    mark_the_image();
    // The image was changed and the write failed: Exit asks, and Y answers. The flag in bank 2,
    // which is off, is a finding of the check before the write: W writes anyway.
    feed({keys::esc, alt_r, keys::down, alt_w, static_cast<unsigned short>(alt_w | 'w'),
          keys::enter, alt_f, alt_x, 0x1500 | 'y'});
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(shots.size(), 9u);
    // shots[2]: the Radio menu over the main menu, its first line highlighted.
    EXPECT_EQ(at(2, 1, 6, 15), "┌─Radio MENU──┐");
    EXPECT_EQ(at(2, 2, 6, 15), "│ Read        │");
    EXPECT_EQ(at(2, 3, 6, 15), "│ Write       │");
    EXPECT_EQ(at(2, 4, 6, 15), "└─────────────┘");
    EXPECT_EQ(at(2, 24), status_row_of("Read all channels from the radio into the channel table."));
    EXPECT_EQ(at(3, 24), status_row_of("Write all channels from the channel table to the radio."));
    // Alt-W asked about the finding, W wrote: the WRITE panel and the message about the port.
    EXPECT_NE(shots[4].find("CHECK BEFORE WRITE"), std::string::npos);
    EXPECT_NE(shots[4].find("bank 2 channel 000 in use: yes, but bank 2 is not in use"),
              std::string::npos);
    EXPECT_NE(shots[5].find("WRITE"), std::string::npos);
    EXPECT_NE(shots[5].find(message), std::string::npos);
    EXPECT_EQ(EEPROM.BANK2_FLG[0], 1); // a write leaves the image alone
    EXPECT_EQ(hl().keys_left(), 0u);
}

TEST_F(menu_transfer_test, reads_through_the_top_menu_and_the_radio_menu)
{
    struct {
        const char *what;
        std::vector<unsigned short> keys;
    } cases[] = {
        {"Top menu, Hardware Read", {alt_h}},
        {"Top menu, Hardware Read by h", {static_cast<unsigned short>(alt_h | 'h')}},
        {"Top menu, Radio Read", {alt_r}},
        {"Radio menu, Read", {keys::esc, alt_r, alt_r}},
        {"Radio menu, Read by Enter", {keys::esc, alt_r, keys::enter}},
    };
    for (const auto &c : cases) {
        shots.clear();
        mark_the_image();
        std::vector<unsigned short> script = c.keys;
        // The message, then Exit, which asks: the image was changed and not read.
        script.insert(script.end(), {keys::enter, alt_f, alt_x, 0x1500 | 'y'});
        hl().feed(script);
        EXPECT_EQ(run(), 0) << c.what;
        const int at_message = first_shot_with(message);
        ASSERT_EQ(at_message, static_cast<int>(c.keys.size())) << c.what;
        EXPECT_NE(shots[at_message].find("READ"), std::string::npos) << c.what;
        // A read that failed leaves the image as it was: the clean-up runs only after a whole
        // read.
        EXPECT_EQ(EEPROM.BANK2_FLG[0], 1) << c.what;
        // After the message the main menu comes.
        EXPECT_NE(shots[at_message + 1].find("Main MENU"), std::string::npos) << c.what;
        EXPECT_EQ(hl().keys_left(), 0u) << c.what;
    }
}

// The clean-up that follows a failed Radio Read or a failed Open changes only records no channel
// uses: an image that had nothing to lose before has nothing to lose after it, so Exit asks
// nothing, even on the blank image the program starts with.
TEST_F(menu_transfer_test, a_failed_read_or_open_leaves_nothing_to_lose)
{
    const std::string question = "Exit and lose the changes not saved or written?";
    char dir[] = "/tmp/rq417-failed-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string damaged = std::string(dir) + "/damaged.ewd";
    const std::string missing_file = std::string(dir) + "/missing.ewd";
    data_init();
    std::string text = ewd_text(EEPROM);
    text.replace(text.find("0020:") + 9, 2, "GG");
    std::FILE *f = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    struct {
        const char *what;
        const char *file; // named on the command line
        std::vector<unsigned short> keys;
        const char *message;
    } cases[] = {
        {"Top menu, Radio Read", nullptr, {alt_r, keys::enter, alt_f, alt_x}, message.c_str()},
        {"Radio menu, Read", nullptr, {keys::esc, alt_r, alt_r, keys::enter, alt_f, alt_x},
         message.c_str()},
        {"a missing file named", missing_file.c_str(), {keys::enter, keys::esc, alt_f, alt_x},
         "File Not Found or Cannot Open File"},
        {"a damaged file named", damaged.c_str(), {keys::enter, keys::esc, alt_f, alt_x},
         " File Data Format Error "},
    };
    for (const auto &c : cases) {
        shots.clear();
        hl().feed(c.keys);
        std::vector<const char *> args = {"rq417"};
        if (c.file != nullptr) {
            args.push_back(c.file);
        }
        // A question would wait for a key the script does not hold.
        int status = -1;
        EXPECT_NO_THROW(status = run(args)) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_NE(first_shot_with(c.message), -1) << c.what;
        EXPECT_EQ(first_shot_with(question), -1) << c.what;
        EXPECT_EQ(hl().keys_left(), 0u) << c.what;
    }
    std::remove(damaged.c_str());
    rmdir(dir);
}

TEST_F(app_test, general_panels_from_the_main_menu)
{
    // "g" opens General, Alt-2 General 2; "2" does nothing.
    const unsigned short g = 0x2267, two = 0x0332, alt_2 = 0x7900;
    feed({keys::esc, g, keys::esc, two, alt_2, keys::esc, alt_f, alt_x});
    run();
    ASSERT_EQ(shots.size(), 8u);
    EXPECT_EQ(at(2, 2, 2, 77), "┌" + repeat("─", 31) + "GENERAL DATA" + repeat("─", 32) + "╖");
    EXPECT_EQ(at(2, 24, 0, 41), " Tab Next Field  Shift-Tab Previous Field");
    EXPECT_EQ(shots[3], shots[1]); // the main menu again, and "2" changed nothing
    EXPECT_EQ(shots[4], shots[1]);
    EXPECT_EQ(at(5, 2, 2, 75), "┌" + repeat("─", 29) + "GENERAL DATA 2 " + repeat("─", 29) + "╖");
    EXPECT_EQ(shots[6], shots[1]);
}

TEST_F(app_test, options)
{
    EXPECT_EQ(run({"rq417", "--bogus"}), 2);
    EXPECT_EQ(run({"rq417", "--com1"}), 2);
    EXPECT_EQ(run({"rq417", "a.ewd", "b.ewd"}), 2);
    EXPECT_EQ(run({"rq417", "--version"}), 0);
    EXPECT_TRUE(shots.empty());
}

TEST(app_start, a_refused_terminal_is_reported_with_one_prefix)
{
    const std::string command = std::string(RQ417_BINARY) + " </dev/null 2>&1";
    FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        text += buffer;
    }
    EXPECT_EQ(WEXITSTATUS(pclose(out)), 1);
    EXPECT_EQ(text, "rq417: standard input is not a terminal\n");
}

TEST_F(app_test, help_file_is_looked_for_in_the_program_directory_not_the_current_one)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string dir(exe);
    dir.erase(dir.rfind('/') + 1);
    feed({keys::esc, alt_f, alt_x});
    run({"some/other/path/rq417"});
    EXPECT_EQ(std::string(program_dir), dir);
    EXPECT_EQ(std::string(help_file), dir + "RQ417.HLP");
}

TEST_F(app_test, default_dir_joins_the_program_directory)
{
    std::strcpy(program_dir, "/opt/rq417/bin/");
    EXPECT_STREQ(default_dir("RQ417.HLP"), "/opt/rq417/bin/RQ417.HLP");
}

} // namespace
