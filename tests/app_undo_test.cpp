// Undo and redo in the menus: the steps of the commands that replace the image (Open, Radio
// Read, Hardware Read) and of the general panels, the notes on row 24, the Exit question after
// undoing back to the saved image, and F1 in the menus.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/menu.h"
#include "app/startup.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "image/geometry.h"
#include "image/undo.h"
#include "platform/keys.h"
#include "platform/serial.h"
#include "sim_process.h"
#include "support/help_files.h"
#include "support/screen_fixture.h"
#include "support/test_files.h"
#include "transfers/eeprom.h"

namespace
{

using platform::keys::alt_f, platform::keys::alt_h, platform::keys::alt_o, platform::keys::alt_r,
    platform::keys::alt_x, platform::keys::alt_n;

constexpr unsigned short key_g = 0x2267, yes = 0x1500 | 'y';

const std::string question = "Exit and lose the changes not saved or written?";

class app_undo_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        image_history().clear();
        com_select = 1;
        char dir[] = "/tmp/rq417-undo-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        work = dir;
        saved_device = platform::com_device(1);
        // The radio's memory and the file's differ from the blank image and from each other.
        data_init();
        EEPROM.VOL = 7;
        EEPROM.IF[0] = 0x25; // factory data of its own, for a Hardware Read
        ch_init();
        radio = EEPROM;
        write_text(work + "/radio.ewd", ewd_text(radio));
        data_init();
        EEPROM.VOL = 6;
        ch_init();
        write_text(work + "/file.ewd", ewd_text(EEPROM));
    }
    void TearDown() override
    {
        hl().on_read = nullptr;
        sim.reset();
        platform::set_com_device(1, saved_device);
        image_history().clear();
        const std::string command = "rm -rf '" + work + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        screen_test::TearDown();
    }
    void start_radio()
    {
        sim = std::make_unique<sim_process>(RQ417_SIM_BINARY,
                                            std::vector<std::string>{"--load", work + "/radio.ewd"},
                                            work + "/sim.log");
        ASSERT_FALSE(sim->path().empty());
        platform::set_com_device(1, sim->path());
    }
    // Before the first key the user has made a change that is a step: VOL 5.
    void unsaved_work_first()
    {
        const int first = hl().keys_read;
        hl().on_read = [this, first] {
            if (hl().keys_read == first) {
                const image_state before = current_image_state();
                EEPROM.VOL = 5;
                record_image_step("General data", before);
            }
        };
    }
    int run()
    {
        shots.clear();
        hl().snapshots = &shots;
        const char *args[] = {"rq417"};
        const int status = rq417_main(1, const_cast<char **>(args));
        hl().snapshots = nullptr;
        return status;
    }
    std::string row24(std::size_t shot) const
    {
        return columns(dump_row(shots.at(shot), 24), 0, 80);
    }
    int questions() const
    {
        int n = 0;
        for (const auto &s : shots) {
            n += s.find(question) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    // The shot that shows the note on row 24, or -1.
    int shot_with_note(const std::string &note) const
    {
        const std::string row = " " + note + std::string(79 - note.size(), ' ');
        for (std::size_t k = 0; k < shots.size(); ++k) {
            if (row24(k) == row) {
                return static_cast<int>(k);
            }
        }
        return -1;
    }

    std::string work;
    std::string saved_device;
    eep radio;
    std::unique_ptr<sim_process> sim;
    std::vector<std::string> shots;
};

// Open over unsaved work, undone from the main menu: the work comes back unsaved, and undone
// too, the image is the one the program started with: Exit asks nothing. Undone only once,
// Exit asks.
TEST_F(app_undo_test, open_over_unsaved_work_undone_in_the_main_menu)
{
    for (int undos : {1, 2}) {
        unsaved_work_first();
        feed({keys::esc, alt_f, alt_o});
        type(work + "/file.ewd");
        feed({keys::enter});
        for (int k = 0; k < undos; ++k) {
            feed({keys::alt_backspace});
        }
        feed({alt_f, alt_x});
        if (undos == 1) {
            feed({yes});
        }
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(hl().keys_left(), 0u) << undos;
        const int undone_open = shot_with_note("Undone: Open");
        ASSERT_NE(undone_open, -1) << undos;
        EXPECT_NE(shots[undone_open].find("Main MENU"), std::string::npos);
        EXPECT_EQ(EEPROM.VOL, undos == 1 ? 5 : 3) << undos;
        EXPECT_EQ(shot_with_note("Undone: General data") != -1, undos == 2);
        EXPECT_EQ(questions(), undos == 1 ? 1 : 0) << undos;
        image_history().clear();
    }
}

// Radio Read over unsaved work, from the Top menu: undone, the work is back; redone, the radio's
// image is back with nothing to lose.
TEST_F(app_undo_test, radio_read_over_unsaved_work_undone_and_redone)
{
    start_radio();
    unsaved_work_first();
    feed({alt_r, keys::alt_backspace, keys::ctrl_y, alt_f, alt_x});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(hl().keys_left(), 0u);
    const int undone = shot_with_note("Undone: Radio Read");
    const int redone = shot_with_note("Redone: Radio Read");
    ASSERT_NE(undone, -1);
    ASSERT_EQ(redone, undone + 1);
    EXPECT_EQ(std::memcmp(&EEPROM, &radio, sizeof radio), 0);
    EXPECT_EQ(questions(), 0);
}

// The Radio menu's Read, undone: the work is back and unsaved, so Exit asks.
TEST_F(app_undo_test, radio_menu_read_undone_leaves_the_work_unsaved)
{
    start_radio();
    unsaved_work_first();
    feed({keys::esc, keys::alt_backspace, keys::ctrl_y, alt_r, alt_r, keys::alt_backspace, alt_f,
          alt_x, yes});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_NE(shot_with_note("Undone: General data"), -1);
    EXPECT_NE(shot_with_note("Redone: General data"), -1);
    EXPECT_NE(shot_with_note("Undone: Radio Read"), -1);
    EXPECT_EQ(EEPROM.VOL, 5);
    EXPECT_EQ(questions(), 1);
}

// Hardware Read changes the factory data of the image: undone, the image is the blank one the
// program started with, and Exit asks nothing.
TEST_F(app_undo_test, hardware_read_undone)
{
    start_radio();
    feed({alt_h, keys::alt_backspace, alt_f, alt_x});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(hl().keys_left(), 0u);
    const int undone = shot_with_note("Undone: Hardware Read");
    ASSERT_NE(undone, -1);
    EXPECT_NE(shots[undone].find("Main MENU"), std::string::npos);
    EXPECT_EQ(EEPROM.IF[0], 0x00);
    EXPECT_EQ(questions(), 0);
}

// The general panel's OK is a step: undone in the File menu, the note shows there.
TEST_F(app_undo_test, general_panel_undone_in_the_file_menu)
{
    feed({keys::esc, key_g, alt_n, keys::tab, platform::key_of_char('9'),
          platform::key_of_char('8'), platform::key_of_char('7'), keys::enter, alt_f,
          keys::alt_backspace, keys::down, keys::esc, alt_f, alt_x});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(hl().keys_left(), 0u);
    const int undone = shot_with_note("Undone: General data");
    ASSERT_NE(undone, -1);
    EXPECT_NE(shots[undone].find("File MENU"), std::string::npos);
    // The next key brings the line's status text back.
    EXPECT_NE(row24(undone + 1).find("Save the current channel table."), std::string::npos);
    EXPECT_EQ(EEPROM.ANI_3[0], 0x00);
    EXPECT_EQ(questions(), 0);
}

// F1 in each menu opens the help's contents; the menu is back after it, unchanged.
TEST_F(app_undo_test, f1_in_the_menus_opens_the_contents)
{
    help_dir help;
    help.write("RQ417.HLP", chapter("*", "Contents of the help", {"The contents page"}) +
                                chapter("INDEX", "Index", {"x"}));
    help.use("RQ417.HLP");
    struct {
        const char *menu;
        std::vector<unsigned short> keys; // to the menu
        int (*run)();
    } cases[] = {
        {"Main", {}, dialog_main_menu},
        {"File", {alt_f}, dialog_main_menu},
        {"Radio", {alt_r}, dialog_main_menu},
    };
    for (const auto &c : cases) {
        shots.clear();
        hl().snapshots = &shots;
        hl().feed(std::vector<std::uint16_t>(c.keys.begin(), c.keys.end()));
        feed({keys::f1, keys::esc, keys::esc});
        EXPECT_EQ(c.run(), -1) << c.menu;
        hl().snapshots = nullptr;
        ASSERT_EQ(shots.size(), c.keys.size() + 3) << c.menu;
        const std::string &in_help = shots[c.keys.size() + 1];
        EXPECT_NE(in_help.find("The contents page"), std::string::npos) << c.menu;
        EXPECT_EQ(shots[c.keys.size() + 2], shots[c.keys.size()]) << c.menu;
        EXPECT_EQ(hl().keys_left(), 0u) << c.menu;
    }
}

} // namespace
