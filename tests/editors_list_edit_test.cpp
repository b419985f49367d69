// The editing keys of the channel lists on the headless screen: undo and redo, copy, cut and
// paste, move and sort, and the notes they leave on row 24.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/channel.h"
#include "editors/list_edit.h"
#include "editors/list_state.h"
#include "image/bank_edit.h"
#include "image/eep.h"
#include "image/undo.h"
#include "platform/keys.h"
#include "support/screen_fixture.h"

namespace
{

using platform::keys::alt_x;

std::string hex(const u8 *p, int n)
{
    std::string out;
    char b[4];
    for (int k = 0; k < n; ++k) {
        std::snprintf(b, sizeof b, "%02X", p[k]);
        out += (k ? " " : "") + std::string(b);
    }
    return out;
}

std::string image_bytes_of(const eep &image)
{
    return std::string(reinterpret_cast<const char *>(&image), sizeof image);
}

// The first byte at which two images differ, -1 when they are the same.
int first_difference(const eep &a, const eep &b)
{
    const auto *p = reinterpret_cast<const u8 *>(&a);
    const auto *q = reinterpret_cast<const u8 *>(&b);
    for (std::size_t k = 0; k < sizeof a; ++k) {
        if (p[k] != q[k]) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

class list_edit_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        image_history().clear();
        copied_channel = {};
        copied_more.clear();
        data_init();
        (&EEPROM.BANK1_INF)[0] = 0x03;
        bank_sel_select = 1;
        for (int i = 0; i < 5; ++i) {
            channel_start[i] = 1;
            channel_select[i] = 1;
        }
        // Every record of banks 1 and 5 tells itself apart: frequency 1kk.000 MHz for channel
        // kk, other bytes from the channel number, reserved bytes 0x40 + kk. Channels in use:
        // all but 6 and 8, whose records still hold data.
        for (int bank : {1, 5}) {
            for (int k = 0; k < channels_of_bank(bank); ++k) {
                u8 *r = channel_record(EEPROM, bank, k);
                const u8 kk = static_cast<u8>((k / 10) << 4 | (k % 10));
                const u8 tens = static_cast<u8>(bank == 1 ? 0x14 : 0x44);
                const u8 low[10] = {0x00, kk, tens, 0x00, kk, tens, kk, kk, 0x00, 0x00};
                std::memcpy(r, low, 10);
                if (bank == 5) {
                    r[3] = 0x00; // offset 0.600, minus
                    r[4] = 0x06;
                    r[5] = 0x00;
                }
                std::memset(r + 10, 0x40 + k, 6);
                bank_flags(EEPROM, bank)[k] = (k == 6 || k == 8) ? 0 : 1;
            }
        }
        mark_image_kept();
        hl().record_frames = true;
    }
    void TearDown() override
    {
        image_history().clear();
        screen_test::TearDown();
    }
    // Runs the list of the current bank once with the keys, Esc added.
    void run_list(std::vector<unsigned short> keys)
    {
        keys.push_back(keys::esc);
        hl().frames.clear();
        hl().feed(keys);
        if (bank_sel_select <= 3) {
            channel_list_123();
        } else {
            channel_list_45();
        }
        EXPECT_EQ(hl().keys_left(), 0u);
    }
    std::string row24(std::size_t frame) const
    {
        return headless->frames.at(frame).text(24, 0, 80);
    }
    std::string record(int bank, int k) { return hex(channel_record(EEPROM, bank, k), 16); }
    void select(int bank, int k)
    {
        bank_sel_select = bank;
        channel_select[bank - 1] = k + 1;
        channel_start[bank - 1] = k + 1 > 9 ? k + 1 - 8 : 1;
    }
};

// Row 24 holding a note, the rest of the row blank.
std::string note_row(const std::string &note)
{
    std::string row = " " + note;
    return row.size() >= 80 ? row.substr(0, 80) : row + std::string(80 - row.size(), ' ');
}

TEST_F(list_edit_test, key_line_names_undo_redo_and_f1)
{
    run_list({});
    EXPECT_EQ(row24(0), " Del Blank Channel  ◄─┘ Edit  F10 Complete  Alt-BkSp Undo  Ctrl-Y Redo"
                        "  F1 More ");
    EXPECT_EQ(headless->frames.at(0).attr(24, 44), color_data.menu_bold_color);
    EXPECT_EQ(headless->frames.at(0).attr(24, 53), color_data.menu_text_color);
}

// Each key that changes a bank, on a channel in use, a free one, the first and the last of both
// kinds of bank: what it does, then undo gives back the image before it exactly, and redo the
// image after it; row 24 says what was undone and redone, and the next key brings the key
// line back.
TEST_F(list_edit_test, each_key_on_used_free_first_and_last_channels_undone_and_redone)
{
    struct place {
        const char *what;
        int bank;
        int k;
    } places[] = {{"used", 1, 5}, {"free", 1, 6}, {"first", 1, 0}, {"last", 1, 19},
                  {"used", 5, 3}, {"free", 5, 8}, {"first", 5, 0}, {"last", 5, 9}};
    struct key_case {
        const char *what;
        unsigned short key;
        const char *label; // printf form with the bank and the channel; null: no step
    } key_cases[] = {
        {"Del", keys::del, "Del of bank %d channel %03d"},
        {"Shift-Del", keys::shift_del, "Cut of bank %d channel %03d"},
        {"Shift-Ins", keys::shift_ins, "Paste onto bank %d channel %03d"},
        {"Alt-Up", keys::alt_up, "Move of bank %d channel %03d to %03d"},
        {"Alt-Down", keys::alt_down, "Move of bank %d channel %03d to %03d"},
        {"Alt-S", keys::alt_s, "Sort of bank %d"},
    };
    for (const auto &p : places) {
        for (const auto &c : key_cases) {
            SetUp();
            const std::string what = std::string(c.what) + " on the " + p.what + " channel " +
                                     std::to_string(p.k) + " of bank " + std::to_string(p.bank);
            const int last = channels_of_bank(p.bank) - 1;
            // The channel to paste: channel 2 of the same bank, copied.
            copied_channel.held = true;
            copied_channel.bank = p.bank;
            std::memcpy(copied_channel.record, channel_record(EEPROM, p.bank, 2), 16);
            u8 original[16];
            std::memcpy(original, channel_record(EEPROM, p.bank, p.k), 16);
            const std::string before = image_bytes_of(EEPROM);
            const u8 flag = bank_flags(EEPROM, p.bank)[p.k];
            const std::string neighbour_up = p.k > 0 ? record(p.bank, p.k - 1) : "";
            const std::string neighbour_down = p.k < last ? record(p.bank, p.k + 1) : "";

            select(p.bank, p.k);
            run_list({c.key});
            const std::string after = image_bytes_of(EEPROM);
            int moved_to = p.k;
            bool changes = true;
            const std::string blanked =
                p.bank <= 3 ? "00 00 00 00 00 00 00 00 00 00" : "00 00 00 00 60 00 00 00 00 00";
            if (c.key == keys::del || c.key == keys::shift_del) {
                EXPECT_EQ(record(p.bank, p.k).substr(0, 29), blanked) << what;
                EXPECT_EQ(record(p.bank, p.k).substr(30), hex(original + 10, 6)) << what;
                EXPECT_EQ(bank_flags(EEPROM, p.bank)[p.k], 0) << what;
                if (c.key == keys::shift_del) {
                    EXPECT_EQ(copied_channel.bank, p.bank) << what;
                    EXPECT_EQ(hex(copied_channel.record, 16), hex(original, 16)) << what;
                }
            } else if (c.key == keys::shift_ins) {
                EXPECT_EQ(record(p.bank, p.k).substr(0, 29), hex(copied_channel.record, 10))
                    << what;
                EXPECT_EQ(record(p.bank, p.k).substr(30), hex(original + 10, 6)) << what;
                EXPECT_EQ(bank_flags(EEPROM, p.bank)[p.k], 1) << what;
                changes = p.k != 2;
            } else if (c.key == keys::alt_up || c.key == keys::alt_down) {
                const bool up = c.key == keys::alt_up;
                const bool at_end = up ? p.k == 0 : p.k == last;
                moved_to = at_end ? p.k : (up ? p.k - 1 : p.k + 1);
                changes = !at_end;
                if (changes) {
                    EXPECT_EQ(record(p.bank, moved_to), hex(original, 16)) << what;
                    EXPECT_EQ(record(p.bank, p.k), up ? neighbour_up : neighbour_down) << what;
                    EXPECT_EQ(bank_flags(EEPROM, p.bank)[moved_to], flag) << what;
                }
                EXPECT_EQ(channel_select[p.bank - 1], moved_to + 1) << what;
            } else {
                // Sorted: the records in use by frequency (already so), the two free ones last.
                EXPECT_EQ(bank_flags(EEPROM, p.bank)[last], 0) << what;
                EXPECT_EQ(bank_flags(EEPROM, p.bank)[last - 1], 0) << what;
                EXPECT_EQ(channel_record(EEPROM, p.bank, last - 1)[10], 0x46) << what;
                EXPECT_EQ(channel_record(EEPROM, p.bank, last)[10], 0x48) << what;
                EXPECT_EQ(channel_record(EEPROM, p.bank, 6)[10], 0x47) << what;
                EXPECT_EQ(channel_select[p.bank - 1], p.k + 1) << what;
            }
            EXPECT_EQ(after != before, changes) << what;

            char label[64] = "";
            std::snprintf(label, sizeof label, c.label, p.bank, p.k, moved_to);
            if (c.key == keys::alt_s) {
                std::snprintf(label, sizeof label, c.label, p.bank);
            }
            run_list({keys::alt_backspace, keys::ctrl_y});
            if (!changes) {
                // Nothing was done, so nothing is undone, and row 24 says so.
                EXPECT_EQ(image_bytes_of(EEPROM), before) << what;
                EXPECT_EQ(row24(1), note_row("Nothing to undo")) << what;
                EXPECT_EQ(row24(2), note_row("Nothing to redo")) << what;
                continue;
            }
            EXPECT_EQ(row24(1), note_row(std::string("Undone: ") + label)) << what;
            EXPECT_EQ(row24(2), note_row(std::string("Redone: ") + label)) << what;
            EXPECT_EQ(image_bytes_of(EEPROM), after) << what;
            run_list({keys::alt_backspace});
            EXPECT_EQ(image_bytes_of(EEPROM), before) << what;
            EXPECT_FALSE(image_unsaved()) << what;
        }
    }
}

TEST_F(list_edit_test, a_note_stays_while_the_cursor_moves_and_goes_with_the_next_command)
{
    select(1, 3);
    run_list({keys::del, keys::alt_backspace, keys::down, keys::del});
    EXPECT_EQ(row24(1).substr(0, 4), " Del"); // Del itself leaves no note
    EXPECT_EQ(row24(2), note_row("Undone: Del of bank 1 channel 003"));
    EXPECT_EQ(row24(3), note_row("Undone: Del of bank 1 channel 003"));
    EXPECT_EQ(row24(4).substr(0, 4), " Del");
    EXPECT_EQ(EEPROM.BANK1_FLG[3], 1);
    EXPECT_EQ(EEPROM.BANK1_FLG[4], 0);
}

TEST_F(list_edit_test, copy_leaves_the_image_and_says_what_it_copied)
{
    for (int k : {0, 6, 19}) {
        const std::string before = image_bytes_of(EEPROM);
        select(1, k);
        run_list({keys::ctrl_ins});
        EXPECT_EQ(image_bytes_of(EEPROM), before);
        EXPECT_EQ(image_history().undo_count(), 0u);
        char note[40];
        std::snprintf(note, sizeof note, "Copied: bank 1 channel %03d", k);
        EXPECT_EQ(row24(1), note_row(note)) << k;
        EXPECT_EQ(copied_channel.bank, 1);
        EXPECT_EQ(hex(copied_channel.record, 16), record(1, k));
    }
}

TEST_F(list_edit_test, paste_with_nothing_copied_and_undo_with_nothing_done_do_nothing)
{
    const std::string before = image_bytes_of(EEPROM);
    run_list({keys::shift_ins, keys::alt_backspace, keys::ctrl_y, keys::alt_shift_backspace});
    EXPECT_EQ(image_bytes_of(EEPROM), before);
    EXPECT_EQ(image_history().undo_count(), 0u);
    EXPECT_EQ(row24(0).substr(0, 4), " Del");
    // Each key says that it did nothing.
    EXPECT_EQ(row24(1), note_row("Nothing copied yet: Ctrl-Ins copies a channel"));
    EXPECT_EQ(row24(2), note_row("Nothing to undo"));
    EXPECT_EQ(row24(3), note_row("Nothing to redo"));
    EXPECT_EQ(row24(4), note_row("Nothing to redo"));
}

// A list key that changes nothing records no step and says so on row 24, naming the step the
// next undo would take back instead (here an older, unrelated edit of bank 5), so that undo
// never takes back what the user did not just do unawares.
TEST_F(list_edit_test, a_key_that_changes_nothing_says_so_and_names_what_undo_would_take_back)
{
    // Bank 1 sorted; channel 6 blank and free; channel 2 copied; one older step on bank 5.
    sort_bank(EEPROM, 1);
    blank_channel_123(reinterpret_cast<ch *>(channel_record(EEPROM, 1, 18)));
    copied_channel.held = true;
    copied_channel.bank = 1;
    std::memcpy(copied_channel.record, channel_record(EEPROM, 1, 2), 16);
    mark_image_kept();
    select(5, 3);
    run_list({keys::del});
    const std::string older = "; undo: Del of bank 5 channel 003";
    struct nothing_case {
        int k;
        unsigned short key;
        std::string note;
    } cases[] = {
        {4, keys::alt_s, "bank 1 is already in order"},
        {0, keys::alt_up, "channel 000 is already the first"},
        {19, keys::alt_down, "channel 019 is already the last"},
        {18, keys::del, "channel 018 is already blank and free"},
        {18, keys::shift_del, "Copied channel 018, already blank and free"},
        {2, keys::shift_ins, "channel 002 already holds the copied channel"},
        {3, keys::enter, "channel 003 is as it was"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        copied_channel.bank = 1;
        copied_channel.in_use = true;
        std::memcpy(copied_channel.record, channel_record(EEPROM, 1, 2), 16);
        const std::string before = image_bytes_of(EEPROM);
        select(1, c.k);
        if (c.key == keys::enter) {
            run_list({keys::enter, keys::enter}); // the editor's OK with nothing changed
        } else {
            run_list({c.key});
        }
        EXPECT_EQ(image_bytes_of(EEPROM), before);
        EXPECT_EQ(image_history().undo_count(), 1u);
        EXPECT_EQ(row24(c.key == keys::enter ? 2 : 1), note_row(c.note + older));
    }
    // The undo then takes back the step it named.
    run_list({keys::alt_backspace});
    EXPECT_EQ(row24(1), note_row("Undone: Del of bank 5 channel 003"));
}

TEST_F(list_edit_test, alt_shift_backspace_redoes_as_ctrl_y_does)
{
    select(1, 3);
    run_list({keys::del, keys::alt_backspace, keys::alt_shift_backspace});
    EXPECT_EQ(row24(3), note_row("Redone: Del of bank 1 channel 003"));
    EXPECT_EQ(bank_flags(EEPROM, 1)[3], 0);
}

// Copied in banks 1-3 and pasted in banks 4-5 and back: the offset at 15.995 MHz is taken, at
// 16.000 MHz the paste is refused with its message and nothing changes.
TEST_F(list_edit_test, paste_across_the_two_kinds_of_bank)
{
    // Bank 1 channel 4: 145.000 receive, 160.995 transmit; channel 7: 145.000 and 161.000.
    const u8 fits[6] = {0x00, 0x50, 0x14, 0x95, 0x09, 0x16};
    const u8 too_far[6] = {0x00, 0x50, 0x14, 0x00, 0x10, 0x16};
    std::memcpy(channel_record(EEPROM, 1, 4), fits, 6);
    std::memcpy(channel_record(EEPROM, 1, 7), too_far, 6);
    mark_image_kept();

    select(1, 4);
    run_list({keys::ctrl_ins});
    select(5, 8); // a free channel
    run_list({keys::shift_ins});
    EXPECT_EQ(record(5, 8), "00 50 14 95 59 01 04 04 00 01 48 48 48 48 48 48");
    EXPECT_EQ(EEPROM.BANK5_FLG[8], 1);
    make_channel_list_45(EEPROM.B5_CH);
    EXPECT_EQ(std::string(channel_list[8]), std::string(" 008  \xB3") +
                                                "145.0000MHz      77.0       5.00 15.9950MHz" +
                                                "\xB3      77.0        + ");

    select(1, 7);
    run_list({keys::ctrl_ins});
    select(5, 9);
    const std::string before = image_bytes_of(EEPROM);
    run_list({keys::shift_ins, keys::enter});
    EXPECT_EQ(image_bytes_of(EEPROM), before);
    bool shown = false;
    for (int r = 0; r < 25; ++r) {
        shown = shown || headless->frames.at(1).text(r, 0, 80).find(
                             "Offset over 15.999 MHz: banks 4-5 cannot hold this channel") !=
                             std::string::npos;
    }
    EXPECT_TRUE(shown);

    // Back into banks 1-3: the transmit frequency from the offset and shift.
    select(5, 8);
    run_list({keys::ctrl_ins});
    select(1, 6);
    run_list({keys::shift_ins});
    EXPECT_EQ(record(1, 6), "00 50 14 95 09 16 04 04 00 00 46 46 46 46 46 46");
    EXPECT_EQ(EEPROM.BANK1_FLG[6], 1);
    run_list({keys::alt_backspace});
    EXPECT_EQ(EEPROM.BANK1_FLG[6], 0);
    EXPECT_EQ(row24(1), note_row("Undone: Paste onto bank 1 channel 006"));
}

// An editor's OK, Del and the bank information's F10 are steps of the history like the list
// keys; an editor opened on a free channel and cancelled has blanked it, and that is a step too.
TEST_F(list_edit_test, editor_ok_and_bank_information_f10_are_steps)
{
    const std::string saved = image_bytes_of(EEPROM);
    select(1, 0);
    hl().feed({keys::enter});
    type("146.52");
    hl().feed({keys::enter, keys::esc});
    channel_list_123();
    EXPECT_EQ(record(1, 0).substr(0, 8), "20 65 14");
    select(1, 6); // free: opened blank, cancelled
    run_list({keys::enter, keys::esc});
    EXPECT_EQ(record(1, 6).substr(0, 8), "00 00 00");
    type("NEW");
    hl().feed({keys::f10});
    bank_inf_panel();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(EEPROM.BANK[0].NAME), 5), "NEW  ");

    run_list({keys::alt_backspace, keys::alt_backspace, keys::alt_backspace, keys::alt_backspace});
    EXPECT_EQ(row24(1), note_row("Undone: Bank information of bank 1"));
    EXPECT_EQ(row24(2), note_row("Undone: Edit of bank 1 channel 006"));
    EXPECT_EQ(row24(3), note_row("Undone: Edit of bank 1 channel 000"));
    EXPECT_EQ(row24(4), note_row("Nothing to undo"));
    EXPECT_EQ(image_bytes_of(EEPROM), saved);
    EXPECT_FALSE(image_unsaved());
}

// Marking: Ins marks or unmarks and moves on, Shift-Down and Shift-Up mark the channel and the
// one moved to, Ctrl-A marks the whole bank and unmarks it when all is marked. Marked lines start
// with a check mark and are drawn in their own colour, told apart in monochrome as well; row 24
// says how many are marked. Marking changes nothing in the image and is no step.
TEST_F(list_edit_test, marking_channels_in_a_list)
{
    const std::string before = image_bytes_of(EEPROM);
    select(1, 2);
    run_list({keys::ins, keys::ins, keys::up, keys::ins, keys::shift_down, keys::shift_down,
              keys::shift_up});
    // Ins on 2 (marked, to 3), Ins on 3 (marked, to 4), Up (to 3), Ins on 3 (unmarked, to 4),
    // Shift-Down on 4 (4 and 5, to 5), Shift-Down (5 and 6, to 6), Shift-Up (6 and 5, to 5).
    const unsigned char expected[20] = {0, 0, 1, 0, 1, 1, 1};
    // The list closed: no mark is left; the frames show them while it was open.
    EXPECT_EQ(marked_count(1), 0);
    EXPECT_EQ(image_bytes_of(EEPROM), before);
    EXPECT_EQ(image_history().undo_count(), 0u);
    EXPECT_EQ(channel_select[0], 6);
    const platform::frame &shown = headless->frames.back(); // at Esc
    for (int k = 0; k < 9; ++k) {
        const int screen_row = 4 + k; // list rows start at screen row 4
        SCOPED_TRACE(k);
        EXPECT_EQ(shown.text(screen_row, 3, 4),
                  std::string(expected[k] ? "√" : " ") + (k < 10 ? "00" : "0") + std::to_string(k));
        if (k != 5) {
            EXPECT_EQ(shown.attr(screen_row, 3),
                      expected[k] ? color_data.select_color : color_data.not_select_color);
        }
    }
    EXPECT_EQ(shown.text(24, 0, 80).substr(0, 37), " 4 channels marked  Ins Mark  Ctrl-A ");
    EXPECT_EQ(shown.attr(24, 1), color_data.menu_bold_color);
    // One channel marked: the count is singular.
    select(1, 0);
    run_list({keys::ins});
    EXPECT_EQ(row24(1).substr(0, 18), " 1 channel marked ");
    // Ctrl-A marks all, Ctrl-A again unmarks all; the key line comes back.
    run_list({keys::ctrl_a, keys::ins, keys::ctrl_a, keys::ctrl_a, keys::ctrl_a});
    EXPECT_EQ(row24(1).substr(0, 20), " 20 channels marked ");
    EXPECT_EQ(row24(2).substr(0, 20), " 19 channels marked ");
    EXPECT_EQ(row24(3).substr(0, 20), " 20 channels marked ");
    EXPECT_EQ(row24(4).substr(0, 4), " Del");
    EXPECT_EQ(row24(5).substr(0, 20), " 20 channels marked ");
    // Banks 4-5 have 10 channels.
    select(5, 9);
    run_list({keys::ctrl_a, keys::ins});
    EXPECT_EQ(row24(1).substr(0, 20), " 10 channels marked ");
    EXPECT_EQ(row24(2).substr(0, 19), " 9 channels marked ");
    EXPECT_EQ(channel_select[4], 10); // Ins on the last channel stays there
    EXPECT_EQ(image_bytes_of(EEPROM), before);
}

// In monochrome a marked line is bright where the others are normal.
TEST_F(list_edit_test, marked_lines_stand_out_in_monochrome)
{
    set_color_palette(1);
    select(1, 0);
    run_list({keys::ins});
    const platform::frame &shown = headless->frames.back();
    EXPECT_EQ(shown.attr(4, 3), color_data.select_color); // channel 0, marked
    EXPECT_EQ(shown.text(4, 3, 1), "√");
    EXPECT_EQ(shown.attr(6, 3), color_data.not_select_color);
    EXPECT_NE(color_data.select_color, color_data.not_select_color);
    set_color_palette(0);
}

// The block actions over marked channels: each action on a block of three marked channels at
// the first places, the last places and in the middle of a bank of either kind, and a paste of
// the block at the first place, at the last place it fits and one place past that. Each checked
// byte for byte against what the one-channel operations give, as one step undone to the image
// before and redone to the image after; a block refused or with nothing to do changes nothing
// and is no step.
TEST_F(list_edit_test, block_actions_on_marked_channels_undone_and_redone)
{
    enum action { del, copy, cut, paste, up, down, sort };
    struct action_case {
        const char *what;
        action a;
    } actions[] = {{"Del", del},   {"Ctrl-Ins", copy}, {"Shift-Del", cut}, {"Shift-Ins", paste},
                   {"Alt-Up", up}, {"Alt-Down", down}, {"Alt-S", sort}};
    for (int bank : {1, 5}) {
        const int count = channels_of_bank(bank);
        const int last = count - 1;
        struct place {
            const char *what;
            int first; // first marked channel (three are marked); for a paste, where it goes
        } places[] = {{"first", 0}, {"middle", 5}, {"last", last - 2}, {"past the end", last - 1}};
        for (const auto &a : actions) {
            for (const auto &p : places) {
                SetUp();
                const std::string what = std::string(a.what) + " at the " + p.what +
                                         " places of bank " + std::to_string(bank);
                SCOPED_TRACE(what);
                const int marked_first = a.a == paste ? 5 : std::min(p.first, last - 2);
                if (a.a != paste && p.first == last - 1) {
                    continue; // a marked block cannot run past the end
                }
                const eep start = EEPROM;
                // The expected image, from the one-channel operations.
                eep expected = start;
                bool refused = false;
                const auto rec = [&](eep &image, int k) { return channel_record(image, bank, k); };
                switch (a.a) {
                case del:
                case cut:
                    for (int k = marked_first; k < marked_first + 3; ++k) {
                        if (bank <= 3) {
                            blank_channel_123(reinterpret_cast<ch *>(rec(expected, k)));
                        } else {
                            blank_channel_45(reinterpret_cast<cb_ch *>(rec(expected, k)));
                        }
                        bank_flags(expected, bank)[k] = 0;
                    }
                    break;
                case copy:
                    break;
                case paste:
                    if (p.first + 3 > count) {
                        refused = true;
                        break;
                    }
                    for (int i = 0; i < 3; ++i) {
                        channel_copy c;
                        c.held = true;
                        c.bank = bank;
                        c.in_use = bank_flags(start, bank)[marked_first + i] != 0;
                        std::memcpy(c.record, channel_record(start, bank, marked_first + i), 16);
                        paste_channel(expected, c, bank, p.first + i);
                    }
                    break;
                case up:
                    if (marked_first == 0) {
                        refused = true;
                        break;
                    }
                    for (int k = marked_first; k < marked_first + 3; ++k) {
                        swap_channels(expected, bank, k, k - 1);
                    }
                    break;
                case down:
                    if (marked_first + 2 == last) {
                        refused = true;
                        break;
                    }
                    for (int k = marked_first + 2; k >= marked_first; --k) {
                        swap_channels(expected, bank, k, k + 1);
                    }
                    break;
                case sort: {
                    // In use first by frequency (which grows with the channel number here), then
                    // the free ones (6 and 8): of 5, 6, 7 that is 5, 7, 6.
                    std::vector<int> order;
                    for (int pass = 0; pass < 2; ++pass) {
                        for (int k = marked_first; k < marked_first + 3; ++k) {
                            if ((bank_flags(start, bank)[k] != 0) == (pass == 0)) {
                                order.push_back(k);
                            }
                        }
                    }
                    for (int i = 0; i < 3; ++i) {
                        std::memcpy(rec(expected, marked_first + i),
                                    channel_record(start, bank, order[i]), 16);
                        bank_flags(expected, bank)[marked_first + i] =
                            bank_flags(start, bank)[order[i]];
                    }
                    break;
                }
                }
                std::vector<unsigned short> keys;
                select(bank, marked_first);
                keys = {keys::ins, keys::ins, keys::ins};
                switch (a.a) {
                case del:
                    keys.push_back(keys::del);
                    break;
                case copy:
                    keys.push_back(keys::ctrl_ins);
                    break;
                case cut:
                    keys.push_back(keys::shift_del);
                    break;
                case paste:
                    keys.insert(keys.end(), {keys::ctrl_ins, keys::home});
                    keys.insert(keys.end(), static_cast<std::size_t>(p.first), keys::down);
                    keys.push_back(keys::shift_ins);
                    if (refused) {
                        keys.push_back(keys::enter); // the message
                    }
                    break;
                case up:
                    keys.push_back(keys::alt_up);
                    break;
                case down:
                    keys.push_back(keys::alt_down);
                    break;
                case sort:
                    keys.push_back(keys::alt_s);
                    break;
                }
                run_list(keys);
                EXPECT_EQ(first_difference(EEPROM, expected), -1);
                const bool changes = image_bytes_of(expected) != image_bytes_of(start);
                EXPECT_EQ(image_history().undo_count(), changes ? 1u : 0u);
                if (a.a == copy || a.a == cut) {
                    EXPECT_EQ(copied_more.size(), 2u);
                    EXPECT_EQ(hex(copied_channel.record, 16),
                              hex(channel_record(start, bank, marked_first), 16));
                    EXPECT_EQ(hex(copied_more[1].record, 16),
                              hex(channel_record(start, bank, marked_first + 2), 16));
                }
                if (!changes) {
                    continue;
                }
                run_list({keys::alt_backspace});
                EXPECT_EQ(first_difference(EEPROM, start), -1);
                EXPECT_EQ(row24(1).substr(0, 9), " Undone: ");
                run_list({keys::ctrl_y});
                EXPECT_EQ(first_difference(EEPROM, expected), -1);
            }
        }
    }
}

// What row 24 says after each block action, with the count of channels; a block that does not
// fit, or a channel the paste rules refuse, is refused whole with a message naming why.
TEST_F(list_edit_test, block_notes_and_refusals)
{
    select(1, 5);
    run_list(
        {keys::ins, keys::ins, keys::ins, keys::ctrl_ins, keys::alt_down, keys::alt_s, keys::del});
    EXPECT_EQ(row24(4), note_row("Copied 3 channels of bank 1"));
    EXPECT_EQ(row24(5), note_row("Moved 3 channels of bank 1 down"));
    EXPECT_EQ(row24(6), note_row("Sorted 3 channels of bank 1"));
    EXPECT_EQ(row24(7), note_row("Blanked 3 channels of bank 1"));
    // Pasted from channel 017 down: it fits; from 018 it does not, and nothing changes.
    select(1, 17);
    run_list({keys::shift_ins});
    EXPECT_EQ(row24(1), note_row("Pasted 3 channels onto bank 1, channels 017 to 019"));
    const std::string before = image_bytes_of(EEPROM);
    select(1, 18);
    run_list({keys::shift_ins, keys::enter});
    EXPECT_EQ(image_bytes_of(EEPROM), before);
    bool shown = false;
    for (int r = 0; r < 25; ++r) {
        shown =
            shown || headless->frames.at(1).text(r, 0, 80).find(
                         "3 channels do not fit from channel 018: bank 1 ends at channel 019") !=
                         std::string::npos;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(row24(2), note_row("Not pasted: 3 channels do not fit from channel 018: bank 1 ends "
                                 "at channel 019"));
    // A block of banks 1-3 with a channel whose offset banks 4-5 cannot hold: refused whole,
    // naming the channel.
    const u8 too_far[6] = {0x00, 0x50, 0x14, 0x00, 0x10, 0x16};
    std::memcpy(channel_record(EEPROM, 1, 1), too_far, 6);
    select(1, 0);
    run_list({keys::ins, keys::ins, keys::ctrl_ins});
    select(5, 0);
    const std::string bank_5 = image_bytes_of(EEPROM);
    run_list({keys::shift_ins, keys::enter});
    EXPECT_EQ(image_bytes_of(EEPROM), bank_5);
    shown = false;
    for (int r = 0; r < 25; ++r) {
        shown = shown ||
                headless->frames.at(1).text(r, 0, 80).find("Channel 001: ") != std::string::npos;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(row24(2), note_row("Not pasted: 2 channels onto bank 5 from channel 000"));
}

// The bulk editor: Enter with channels marked. Each field shows what the marked channels share,
// or nothing where they differ; OK stores only the fields changed, into every marked channel,
// and keeps every other byte; a free channel marked is taken as blank and comes out in use. One
// step; row 24 says how many channels were changed.
TEST_F(list_edit_test, bulk_editor_shows_what_the_marked_channels_share)
{
    // Channels 10 to 12 of bank 1: frequencies and tones differ; decode, scrambler and
    // references are shared (off, 5.00). Give them a shared transmit frequency.
    for (int k = 10; k <= 12; ++k) {
        const u8 tx[3] = {0x20, 0x65, 0x14};
        std::memcpy(channel_record(EEPROM, 1, k) + 3, tx, 3);
    }
    select(1, 10);
    run_list({keys::ins, keys::ins, keys::ins, keys::enter, keys::esc});
    const platform::frame &editor = headless->frames.at(4);
    EXPECT_NE(editor.text(8, 0, 80).find("Marked channels: 3 "), std::string::npos)
        << editor.text(8, 0, 80);
    EXPECT_EQ(editor.text(10, 15, 8), "        "); // receive frequencies differ: blank
    EXPECT_EQ(editor.text(10, 53, 8), "146.5200"); // shared transmit frequency
    EXPECT_EQ(editor.text(13, 5, 1), "•");         // decode: None, shared
    for (int r = 13; r <= 16; ++r) {
        EXPECT_NE(editor.text(r, 13, 1), "►") << r; // tones differ: none chosen
    }
    EXPECT_EQ(editor.text(13, 31, 1), "►"); // reference 5.00, shared
    EXPECT_EQ(editor.text(24, 0, 80).find("A blank field: they differ, kept"), 44u)
        << editor.text(24, 0, 80);
}

TEST_F(list_edit_test, bulk_editor_stores_only_the_changed_fields_in_every_marked_channel)
{
    struct field_case {
        const char *what;
        int bank;
        int first;                        // three channels marked from here
        std::vector<unsigned short> keys; // in the editor, before Enter
        int at;                           // the byte changed
        u8 mask;                          // its bits changed
        u8 value;                         // their new value
    };
    const unsigned short tab = keys::tab;
    const std::vector<field_case> cases = {
        {"receive tone",
         1,
         10,
         {tab, tab, platform::key_of_char('8'), platform::key_of_char('8')},
         6,
         0x3F,
         8},
        // Decode, scrambler and encode are shared (None): Space moves the dot to the second.
        {"decode", 1, 10, {tab, keys::space}, 6, 0x80, 0x80},
        {"receive scrambler", 1, 10, {tab, tab, tab, keys::space}, 6, 0x40, 0x40},
        {"transmit encode", 1, 10, {tab, tab, tab, tab, tab, tab, keys::space}, 7, 0x80, 0x80},
        {"transmit reference",
         1,
         10,
         {tab, tab, tab, tab, tab, tab, tab, tab, tab, keys::down},
         9,
         0x01,
         0x01},
        {"a free channel among them",
         1,
         5,
         {tab, tab, platform::key_of_char('8'), platform::key_of_char('8')},
         6,
         0x3F,
         8},
        {"shift", 5, 3, {tab, tab, tab, tab, tab, tab, tab, tab, tab, keys::down}, 9, 0x01, 0x01},
        {"bank 5 tone", 5, 3, {tab, tab, tab, platform::key_of_char('1')}, 6, 0x3F, 12},
    };
    for (const auto &c : cases) {
        SetUp();
        SCOPED_TRACE(c.what);
        const eep start = EEPROM;
        select(c.bank, c.first);
        std::vector<unsigned short> keys = {keys::ins, keys::ins, keys::ins, keys::enter};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.push_back(keys::enter);
        run_list(keys);
        eep expected = start;
        for (int k = c.first; k < c.first + 3; ++k) {
            u8 *r = channel_record(expected, c.bank, k);
            if (bank_flags(start, c.bank)[k] == 0) {
                blank_channel_123(reinterpret_cast<ch *>(r)); // opened blank, as one editor does
                bank_flags(expected, c.bank)[k] = 1;
            }
            r[c.at] = static_cast<u8>((r[c.at] & ~c.mask) | c.value);
        }
        EXPECT_EQ(first_difference(EEPROM, expected), -1);
        EXPECT_EQ(image_history().undo_count(), 1u);
        EXPECT_EQ(row24(static_cast<std::size_t>(keys.size())),
                  note_row("Changed 3 channels of bank " + std::to_string(c.bank)));
        run_list({keys::alt_backspace});
        EXPECT_EQ(first_difference(EEPROM, start), -1);
        EXPECT_EQ(row24(1),
                  note_row("Undone: Edit of 3 channels of bank " + std::to_string(c.bank)));
    }
}

TEST_F(list_edit_test, bulk_editor_frequencies_no_change_cancel_and_a_refusal_naming_the_channel)
{
    // A frequency typed into the blank field is stored into all of them.
    const eep start = EEPROM;
    select(1, 10);
    hl().feed({keys::ins, keys::ins, keys::ins, keys::enter});
    type("146.52");
    run_list({keys::enter});
    eep expected = start;
    for (int k = 10; k <= 12; ++k) {
        const u8 rx[3] = {0x20, 0x65, 0x14};
        std::memcpy(channel_record(expected, 1, k), rx, 3);
    }
    EXPECT_EQ(first_difference(EEPROM, expected), -1);
    // OK with nothing changed, and Esc: nothing stored, no step; a free channel marked (8 of
    // bank 5) stays free with its bytes.
    run_list({keys::alt_backspace});
    ASSERT_EQ(first_difference(EEPROM, start), -1);
    const std::size_t steps = image_history().undo_count();
    select(5, 6);
    run_list({keys::ins, keys::ins, keys::ins, keys::enter, keys::tab, keys::tab, keys::enter});
    EXPECT_EQ(first_difference(EEPROM, start), -1);
    EXPECT_EQ(image_history().undo_count(), steps);
    EXPECT_EQ(row24(7).substr(0, 39), " Nothing changed in 3 channels of bank ");
    select(5, 6);
    run_list({keys::ins, keys::ins, keys::ins, keys::enter, keys::tab, keys::space, keys::esc});
    EXPECT_EQ(first_difference(EEPROM, start), -1);
    // The 6.25 kHz reference on channels one of which (011, at 146.520 MHz) it cannot tune:
    // refused, naming that channel, and nothing is stored.
    const u8 off_raster[3] = {0x20, 0x65, 0x14};
    std::memcpy(channel_record(EEPROM, 1, 11), off_raster, 3);
    const eep before = EEPROM;
    select(1, 10);
    run_list({keys::ins, keys::ins, keys::ins, keys::enter, keys::tab, keys::tab, keys::tab,
              keys::tab, keys::down, keys::enter, keys::enter, keys::esc});
    EXPECT_EQ(first_difference(EEPROM, before), -1);
    bool named = false;
    for (int r = 0; r < 25; ++r) {
        named = named ||
                headless->frames.at(10).text(r, 0, 80).find("Channel 011: ") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

} // namespace

namespace
{

// Paste and cut say on row 24 what they did, as copy does: a paste taken, a paste refused (its
// message first, and nothing changed), a copy of a free channel pasted (the target freed, as Del
// does) and a paste into a bank that is not in use.
TEST_F(list_edit_test, paste_and_cut_say_what_they_did)
{
    // The channel of the report: 145.5125 on 6.25 kHz, transmit 145.5100 on 5.00. Banks 4-5 tune
    // both with one reference, and an offset 00.0020 would transmit 145.5105: refused.
    const u8 two_rasters[10] = {0x12, 0x55, 0x14, 0x10, 0x55, 0x14, 0x00, 0x00, 0x01, 0x00};
    std::memcpy(channel_record(EEPROM, 1, 4), two_rasters, 10);
    (&EEPROM.BANK1_INF)[4] = 0x01; // bank 5 in use
    mark_image_kept();
    select(1, 4);
    run_list({keys::ctrl_ins});
    select(5, 3);
    const std::string before = image_bytes_of(EEPROM);
    run_list({keys::shift_ins, keys::enter});
    EXPECT_EQ(image_bytes_of(EEPROM), before);
    const std::string refused = "No reference fits both 145.5125 and transmit 145.5100";
    EXPECT_EQ(headless->frames.at(1).text(10, (80 - (int(refused.size()) + 2)) / 2 + 1,
                                          int(refused.size())),
              refused);
    EXPECT_EQ(row24(2), note_row("Not pasted: bank 5 channel 003"));

    // Taken: bank 1 channel 3 (140.300 MHz, simplex) onto bank 5 channel 2.
    select(1, 3);
    run_list({keys::ctrl_ins});
    select(5, 2);
    run_list({keys::shift_ins});
    EXPECT_EQ(row24(1), note_row("Pasted: bank 5 channel 002"));
    EXPECT_EQ(record(5, 2).substr(0, 29), "00 03 14 00 00 00 03 03 00 00");

    // A free channel (bank 1 channel 6) copied and pasted frees the target.
    select(1, 6);
    run_list({keys::ctrl_ins});
    EXPECT_FALSE(copied_channel.in_use);
    select(1, 2);
    run_list({keys::shift_ins});
    EXPECT_EQ(row24(1), note_row("Freed (the copy is a free channel): bank 1 channel 002"));
    EXPECT_EQ(record(1, 2), "00 00 00 00 00 00 00 00 00 00 42 42 42 42 42 42");
    EXPECT_EQ(EEPROM.BANK1_FLG[2], 0);

    // Cut says what it cut.
    select(1, 5);
    run_list({keys::shift_del});
    EXPECT_EQ(row24(1), note_row("Cut: bank 1 channel 005"));
    EXPECT_EQ(EEPROM.BANK1_FLG[5], 0);

    // Into bank 2, which is not in use: pasted, with the word that the radio does not offer it.
    bank_sel_select = 1;
    select(2, 0);
    run_list({keys::shift_ins});
    EXPECT_EQ(row24(1), note_row("Pasted: bank 2 channel 000; bank 2 is not in use: the radio "
                                 "does not offer it"));
    EXPECT_EQ(EEPROM.BANK2_FLG[0], 1);
}

// Every field of the bulk editor, with the marked channels sharing its value and differing in
// it: shared, the field shows the value (the text, the dot, the ► of the list); differing, it
// shows none.
TEST_F(list_edit_test, bulk_editor_fields_shared_and_differing)
{
    enum kind { text, dot, marker };
    struct field_case {
        const char *what;
        int bank;
        int at;  // the first byte of the setting
        u8 mask; // its bits, or 0 for the three bytes of a frequency or offset
        u8 shared[3];
        u8 differ[3]; // a value for the third channel that differs from `shared`
        kind look;
        int row, col; // the cell (text: its first) that shows the shared value
        const char *shown;
    };
    const field_case cases[] = {
        {"receive frequency",
         1,
         0,
         0,
         {0x00, 0x50, 0x14},
         {0x20, 0x65, 0x14},
         text,
         10,
         15,
         "145.0000"},
        {"transmit frequency",
         1,
         3,
         0,
         {0x00, 0x50, 0x14},
         {0x20, 0x65, 0x14},
         text,
         10,
         53,
         "145.0000"},
        {"decode", 1, 6, 0x80, {0x80}, {0x00}, dot, 14, 5, "•"},
        {"receive tone", 1, 6, 0x3F, {8}, {9}, marker, 13, 13, "►"},
        {"receive scrambler", 1, 6, 0x40, {0x40}, {0x00}, dot, 14, 22, "•"},
        {"receive reference", 1, 8, 0x01, {0x01}, {0x00}, marker, 14, 31, "►"},
        {"encode", 1, 7, 0x80, {0x80}, {0x00}, dot, 14, 43, "•"},
        {"transmit tone", 1, 7, 0x3F, {8}, {9}, marker, 13, 51, "►"},
        {"transmit scrambler", 1, 7, 0x40, {0x40}, {0x00}, dot, 14, 60, "•"},
        {"transmit reference", 1, 9, 0x01, {0x01}, {0x00}, marker, 14, 69, "►"},
        {"bank 5 frequency",
         5,
         0,
         0,
         {0x00, 0x50, 0x14},
         {0x20, 0x65, 0x14},
         text,
         10,
         15,
         "145.0000"},
        {"offset", 5, 3, 0, {0x00, 0x12, 0x00}, {0x00, 0x06, 0x00}, text, 11, 16, "01.2000"},
        {"shift", 5, 9, 0x01, {0x01}, {0x00}, marker, 12, 69, "►"},
    };
    for (const auto &c : cases) {
        for (bool share : {true, false}) {
            SetUp();
            SCOPED_TRACE(std::string(c.what) + (share ? ", shared" : ", differing"));
            const int first = c.bank == 1 ? 10 : 3;
            for (int i = 0; i < 3; ++i) {
                u8 *r = channel_record(EEPROM, c.bank, first + i);
                const u8 *value = share || i < 2 ? c.shared : c.differ;
                if (c.mask == 0) {
                    std::memcpy(r + c.at, value, 3);
                } else {
                    r[c.at] = static_cast<u8>((r[c.at] & ~c.mask) | value[0]);
                }
            }
            select(c.bank, first);
            run_list({keys::ins, keys::ins, keys::ins, keys::enter, keys::esc});
            const platform::frame &editor = headless->frames.at(4);
            if (c.look == text) {
                const std::string field = editor.text(c.row, c.col, 8);
                if (share) {
                    EXPECT_EQ(field.substr(0, std::strlen(c.shown)), c.shown);
                } else {
                    EXPECT_EQ(field.find_first_of("0123456789"), std::string::npos) << field;
                }
            } else {
                // Shared: the dot or the marker on the shared choice. Differing: none on the
                // rows of the group or list.
                const int rows = c.look == dot ? 2 : (c.mask == 0x3F ? 4 : 2);
                const int top = c.look == dot ? 13 : c.row - (c.mask == 0x3F ? 0 : 1);
                int shown = 0;
                for (int r = top; r < top + rows; ++r) {
                    shown += editor.text(r, c.col, 1) == c.shown ? 1 : 0;
                }
                if (share) {
                    EXPECT_EQ(editor.text(c.row, c.col, 1), c.shown);
                } else {
                    EXPECT_EQ(shown, 0);
                }
            }
        }
    }
}

// Undo and redo take the marks away: after a block moved and its move undone, the marked places
// hold other channels, and a Del then must not blank them.
TEST_F(list_edit_test, undo_and_redo_take_the_marks_away)
{
    const eep start = EEPROM;
    select(1, 3);
    run_list({keys::ins, keys::ins, keys::alt_down, keys::alt_backspace, keys::del});
    EXPECT_EQ(row24(4), note_row("Undone: Move of 2 channels of bank 1 down"));
    // The Del blanked the one highlighted channel (006, where the highlight followed the
    // block), not the places marked before the undo.
    eep expected = start;
    blank_channel_123(reinterpret_cast<ch *>(channel_record(expected, 1, 6)));
    EXPECT_EQ(first_difference(EEPROM, expected), -1);
    // Redo too: the marks made before it are gone after it, so Ins then marks one channel.
    run_list({keys::alt_backspace, keys::ctrl_a, keys::ctrl_y, keys::ins});
    EXPECT_EQ(row24(2).substr(0, 20), " 20 channels marked ");
    EXPECT_EQ(row24(3), note_row("Redone: Del of bank 1 channel 006"));
    EXPECT_EQ(row24(4).substr(0, 18), " 1 channel marked ");
}

} // namespace
