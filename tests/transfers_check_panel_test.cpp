// The check before a Radio Write: the panel that lists what the radio would not do as the image
// has it, its keys, the list of all findings behind F1, and what Radio Write does with the
// answer.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/check.h"
#include "image/eep.h"
#include "platform/serial.h"
#include "sim_process.h"
#include "support/focus_trail.h"
#include "support/screen_fixture.h"
#include "support/test_files.h"
#include "transfers/eeprom.h"

namespace
{

using keys::alt_w;
constexpr unsigned short key_w = keys::alt_w | 'w';

// A blank image with one channel in bank 1, which is off: one finding.
eep one_finding()
{
    eep image;
    blank_image(image);
    const u8 frequency[3] = {0x00, 0x55, 0x14};
    std::memcpy(image.B_CH[0][0].RXF, frequency, 3);
    std::memcpy(image.B_CH[0][0].TXF, frequency, 3);
    image.BANK1_FLG[0] = 1;
    return image;
}

class transfers_check_panel_test : public screen_test
{
  protected:
    // Runs the panel on the keys; the screens before each key read are kept.
    bool run(const eep &image, std::initializer_list<std::uint16_t> keys)
    {
        feed(keys);
        shots.clear();
        hl().snapshots = &shots;
        bool write = false;
        EXPECT_NO_THROW(write = write_check_panel(image)) << platform::dump_text();
        hl().snapshots = nullptr;
        EXPECT_EQ(hl().keys_left(), 0u);
        return write;
    }
    std::string at(std::size_t shot, int r, int col = 0, int len = 80) const
    {
        return columns(dump_row(shots.at(shot), r), col, len);
    }
    std::vector<std::string> shots;
};

TEST_F(transfers_check_panel_test, an_image_without_findings_asks_nothing)
{
    eep image = one_finding();
    image.BANK1_INF = 0x02; // bank 1 on: nothing to find
    ASSERT_TRUE(check_image(image).empty());
    const std::string before = cells();
    EXPECT_TRUE(run(image, {}));
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(cells(), before);
}

TEST_F(transfers_check_panel_test, one_finding_shown_whole_and_each_key_answers)
{
    const eep image = one_finding();
    const std::vector<check_finding> findings = check_image(image);
    ASSERT_EQ(findings.size(), 1u);
    struct {
        const char *what;
        std::initializer_list<std::uint16_t> keys;
        bool write;
    } cases[] = {
        {"Enter on Cancel, which has the focus", {keys::enter}, false},
        {"Esc", {keys::esc}, false},
        {"w", {key_w}, true},
        {"Alt-W", {alt_w}, true},
        {"Shift-Tab to Write anyway, Space", {keys::shift_tab, keys::space}, true},
        {"Tab to All, Tab to Write anyway, Enter", {keys::tab, keys::tab, keys::enter}, true},
        {"Tab to All, Enter: the list; Esc; Esc",
         {keys::tab, keys::enter, keys::esc, keys::esc},
         false},
    };
    for (const auto &c : cases) {
        const std::string before = cells();
        EXPECT_EQ(run(image, c.keys), c.write) << c.what;
        EXPECT_EQ(cells(), before) << c.what << ": the screen was not given back";
    }
    // The first screen of the last case: the panel.
    run(image, {keys::esc});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(at(0, 4, 31, 18), "CHECK BEFORE WRITE") << at(0, 4);
    EXPECT_EQ(at(0, 5, 3, 60), "1 finding: the radio does not do this as the image has it.  ");
    const std::string text = finding_text(findings[0]);
    EXPECT_EQ(at(0, 7, 3, 40), text.substr(0, 40));
    // Wrapped at a blank, the rest on the next line, indented.
    const std::string first = at(0, 7, 3, 72);
    const std::size_t end = first.find_last_not_of(' ') + 1;
    EXPECT_EQ(at(0, 8, 3, 2), "  ");
    EXPECT_EQ(at(0, 8, 5, static_cast<int>(text.size() - end - 1)), text.substr(end + 1));
    EXPECT_EQ(shots[0].find("more line"), std::string::npos);
    EXPECT_NE(at(0, 15).find("Write anyway"), std::string::npos);
    EXPECT_NE(at(0, 15).find("Cancel<ESC>"), std::string::npos);
    EXPECT_NE(at(0, 15).find("All<F1>"), std::string::npos);
    EXPECT_EQ(at(0, 24, 0, 23), " Tab Next Field  Shift-");
}

// The focus keys of the check before a write: from Cancel, Tab and the cursor keys (in both
// forms) round its three buttons, Shift-Tab and the other cursor keys back.
TEST_F(transfers_check_panel_test, focus_keys)
{
    // Write anyway, Cancel, All.
    const std::vector<focus_cell> cells = {{15, 11}, {15, 31}, {15, 51}};
    const focus_case cases[] = {
        {"Tab round", walk(3, keys::tab, keys::esc), {2, 3, 1, 2}},
        {"Shift-Tab round", walk(3, keys::shift_tab, keys::esc), {2, 1, 3, 2}},
        {"Right, grey Down, Down, grey Right",
         {keys::right, keys::grey_down, keys::down, keys::grey_right, keys::esc},
         {2, 3, 1, 2, 3}},
        {"Left, grey Up, Up, grey Left",
         {keys::left, keys::grey_up, keys::up, keys::grey_left, keys::esc},
         {2, 1, 3, 2, 1}},
    };
    const eep image = one_finding();
    hl().record_frames = true;
    for (const focus_case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + key_names_of(c.keys));
        hl().frames.clear();
        hl().feed(c.keys);
        EXPECT_FALSE(write_check_panel(image));
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(focus_trail(hl().frames, cells), c.items);
    }
}

TEST_F(transfers_check_panel_test, many_findings_show_the_first_lines_and_f1_all_of_them)
{
    const eep image = pattern_image(3);
    const std::vector<check_finding> findings = check_image(image);
    ASSERT_GT(findings.size(), 10u);
    // F1 opens the list, End goes to its last line, Esc comes back, Esc cancels.
    EXPECT_FALSE(run(image, {keys::f1, keys::end, keys::esc, keys::esc}));
    ASSERT_EQ(shots.size(), 4u);
    const std::string count = std::to_string(findings.size()) + " findings: the radio";
    EXPECT_EQ(at(0, 5, 3, static_cast<int>(count.size())), count);
    EXPECT_NE(at(0, 13).find(" more lines: F1 shows them all."), std::string::npos) << at(0, 13);
    // The list: its first line is the first finding's, and after End its last finding shows.
    EXPECT_NE(shots[1].find("ALL FINDINGS"), std::string::npos);
    EXPECT_NE(at(1, 2).find(finding_text(findings[0]).substr(0, 40)), std::string::npos)
        << at(1, 2);
    const std::string last = finding_text(findings.back());
    EXPECT_EQ(shots[1].find(last.substr(0, 40)), std::string::npos);
    EXPECT_NE(shots[2].find(last.substr(0, 40)), std::string::npos) << shots[2];
    // Back in the question, as it was.
    EXPECT_EQ(shots[3], shots[0]);
}

// Radio Write answers the check: Cancel sends nothing and says so on row 24; Write anyway writes.
TEST_F(transfers_check_panel_test, radio_write_cancelled_sends_nothing)
{
    char dir[] = "/tmp/rq417-check-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string written = std::string(dir) + "/written.ewd";
    const std::string saved = platform::com_device(1);
    {
        sim_process sim(RQ417_SIM_BINARY, {"--save", written});
        ASSERT_FALSE(sim.path().empty());
        platform::set_com_device(1, sim.path());
        com_select = 1;
        EEPROM = one_finding();
        take_transfer_note();
        feed({keys::esc});
        radio_write();
        EXPECT_EQ(take_transfer_note(), "Radio Write: cancelled, nothing was sent");
        EXPECT_NE(access(written.c_str(), F_OK), 0);
        feed({key_w});
        radio_write();
        EXPECT_EQ(take_transfer_note(), "Radio Write: 4096 bytes to " + sim.path());
        EXPECT_EQ(access(written.c_str(), F_OK), 0);
        EXPECT_EQ(hl().keys_left(), 0u);
    }
    platform::set_com_device(1, saved);
    const std::string command = "rm -rf '" + std::string(dir) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
