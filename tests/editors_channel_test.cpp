#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/menu.h"
#include "editors/channel.h"
#include "editors/general.h"
#include "editors/list_state.h"
#include "image/catalogue.h"
#include "image/codec.h"
#include "image/eep.h"
#include "platform/keys.h"
#include "support/focus_trail.h"
#include "support/screen_fixture.h"

namespace
{

using platform::keys::alt_d, platform::keys::alt_t, platform::keys::alt_x;

// Lets a test put a typed letter into a key list beside the named keys; type does the same job for
// whole strings.
unsigned short key(char c)
{
    return platform::key_of_char(c);
}

// Turns n bytes into text such as "27 51 14", so that a failed comparison shows the bytes
// themselves. The blank goes before every byte but the first, which leaves no trailing blank to
// allow for in the expected strings.
std::string hex(const void *data, int n)
{
    std::string out;
    // Room for two hex digits and the terminating null.
    char b[4];
    for (int k = 0; k < n; ++k) {
        std::snprintf(b, sizeof b, "%02X", static_cast<const u8 *>(data)[k]);
        out += (k ? " " : "") + std::string(b);
    }
    return out;
}

// Overwrites the record from its first byte on and leaves the bytes past the list as they were.
// There is no length check, so the list must not be longer than the record.
void set_bytes(void *record, std::initializer_list<int> bytes)
{
    u8 *p = static_cast<u8 *>(record);
    for (int b : bytes) {
        *p++ = static_cast<u8>(b);
    }
}

// The image as it was, for "nothing was stored".
struct image_copy {
    // The copy is taken on construction, so the object has to be created after the test has set up
    // the image and before the panel runs.
    image_copy() : bytes(sizeof(eep)) { std::memcpy(bytes.data(), &EEPROM, sizeof(eep)); }
    // Compares the whole image and not just the record under test, so a stray write to another
    // bank or to a flag is caught too.
    bool unchanged() const { return std::memcmp(bytes.data(), &EEPROM, sizeof(eep)) == 0; }
    std::vector<u8> bytes;
};

// Adds to the screen fixture a fresh image, known list positions and short ways to read the
// recorded frames.
class channel_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        // Tests change the image freely, so it is rebuilt here; this also gives the banks their
        // names BANK1 to BANK5, which later tests expect.
        data_init();
        // Banks are counted from 1 here, while the arrays of the image are indexed from 0: bank 2
        // is BANK[1] and STEP[1].
        bank_sel_select = 1;
        bank_sel_start = 1;
        // List positions outlive a panel call and would carry over from one test to the next. They
        // count from 1 as well, so 1 stands for channel 000.
        for (int i = 0; i < 5; ++i) {
            channel_start[i] = 1;
            channel_select[i] = 1;
        }
        hl().record_frames = true;
    }
    // Uses at(), so asking for a frame that was not recorded throws and fails the test instead of
    // reading past the vector.
    const platform::frame &frame(std::size_t k) const { return headless->frames.at(k); }
    std::string at(std::size_t k, int row, int col, int len) const
    {
        return frame(k).text(row, col, len);
    }
    std::size_t frames() const { return headless->frames.size(); }
    // The cursor of frame k as "row,col": it tells the field that has the focus.
    std::string cursor(std::size_t k) const
    {
        return std::to_string(frame(k).cursor.row) + "," + std::to_string(frame(k).cursor.col);
    }
};

// ---- List lines ----

const std::string bar = "\xB3";

TEST(channel_lines, banks_1_to_3)
{
    struct {
        std::vector<int> record; // bytes 0-9
        std::string line;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         " 000  " + bar + "000.0000MHz      67.0       5.00 " + bar +
             "000.0000MHz      67.0       5.00 "},
        {{0x27, 0x51, 0x14, 0x00, 0x60, 0x14, 0xCC, 0xA6, 0x01, 0xFE},
         " 000  " + bar + "145.1275MHz Dec 100.0 Scrbl 6.25 " + bar +
             "146.0000MHz Enc 250.3       5.00 "},
        // Stored tone indexes that name no tone show a mark; nibbles above 9 show the
        // characters after "9".
        {{0xFF, 0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x2D, 0x7F, 0xFF, 0x01},
         " 000  " + bar + "???.???0MHz       ?45       6.25 " + bar +
             "000.00:0MHz       ?63 Scrbl 6.25 "},
        {{0x12, 0x55, 0x14, 0x00, 0x00, 0x00, 0x24, 0x40, 0, 0},
         " 000  " + bar + "145.5125MHz     233.6       5.00 " + bar +
             "000.0000MHz      67.0 Scrbl 5.00 "},
    };
    for (const auto &c : cases) {
        ch records[20] = {};
        // Writes the ten bytes through a byte pointer, so the cases can hold values that the
        // editor would not produce, such as digits above 9.
        for (std::size_t i = 0; i < c.record.size(); ++i) {
            reinterpret_cast<u8 *>(&records[0])[i] = static_cast<u8>(c.record[i]);
        }
        // The bytes behind the ten used ones are filled with FF to show that they do not reach the
        // line.
        std::memset(records[0].dum, 0xFF, sizeof records[0].dum);
        make_channel_list_123(records);
        EXPECT_EQ(std::string(channel_list[0]), c.line) << hex(&records[0], 10);
        // The list control takes its lines through the pointer array, so the builder has to set
        // that as well as the text.
        EXPECT_EQ(channel_list_ptr[0], channel_list[0]);
    }
}

// Pins the start column of each part, which a comparison of whole lines would not point to.
// Channel 13 is used so that the number is not that of the first line.
TEST(channel_lines, columns_of_banks_1_to_3)
{
    ch records[20] = {};
    set_bytes(&records[13], {0x27, 0x51, 0x14, 0x20, 0x65, 0x14, 0xCC, 0xA6, 0x01, 0x00});
    make_channel_list_123(records);
    const std::string line = channel_list[13];
    ASSERT_EQ(line.size(), 74u);
    struct {
        int column;
        std::string text;
    } columns[] = {
        {0, " "},        {1, "013"},      {4, "  "},     {6, bar},      {7, "145.1275"},
        {15, "MHz "},    {19, "Dec "},    {23, "100.0 "}, {29, "Scrbl "}, {35, "6.25 "},
        {40, bar},       {41, "146.5200"}, {49, "MHz "},  {53, "Enc "},   {57, "250.3 "},
        {63, "      "},  {69, "5.00 "},
    };
    for (const auto &c : columns) {
        EXPECT_EQ(line.substr(static_cast<std::size_t>(c.column), c.text.size()), c.text)
            << c.column;
    }
    // The last line is built too, although its record was left at zero.
    EXPECT_EQ(std::string(channel_list[19]).substr(0, 6), " 019  ");
    EXPECT_EQ(channel_list_ptr[19], channel_list[19]);
}

// These records hold one frequency, an offset and two tone bytes. The offset is packed like a
// frequency, but its third byte gives just its low digit: 97 59 21 reads 15.997, and the 2 is not
// shown. Bit 0 of byte 8 is the reference and bit 0 of byte 9 the shift, + when set.
TEST(channel_lines, banks_4_and_5)
{
    struct {
        std::vector<int> record;
        std::string line;
    } cases[] = {
        {{}, // blank_channel_45
         " 000  " + bar + "000.0000MHz      67.0       5.00 06.0000MHz" + bar +
             "      67.0        - "},
        {{0x12, 0x31, 0x43, 0x97, 0x59, 0x21, 0xCC, 0x81, 0x01, 0xF1},
         " 000  " + bar + "433.1125MHz Dec 100.0 Scrbl 6.25 15.9970MHz" + bar +
             " Enc  69.3        + "},
        {{0, 0, 0, 0, 0x60, 0, 0x3F, 0x67, 0xFE, 0xF0},
         " 000  " + bar + "000.0000MHz       ?63       5.00 06.0000MHz" + bar +
             "       ?39 Scrbl  - "},
    };
    for (const auto &c : cases) {
        cb_ch records[10] = {};
        // Blanking comes first so that the case with no bytes shows the blank record itself, whose
        // offset is 06.0000 and not zero.
        blank_channel_45(&records[0]);
        for (std::size_t i = 0; i < c.record.size(); ++i) {
            reinterpret_cast<u8 *>(&records[0])[i] = static_cast<u8>(c.record[i]);
        }
        make_channel_list_45(records);
        EXPECT_EQ(std::string(channel_list[0]), c.line) << hex(&records[0], 10);
    }
}

TEST(channel_lines, columns_of_banks_4_and_5)
{
    cb_ch records[10] = {};
    // Tone byte C5 has both upper bits set and index 5, hence Enc, Scrbl and 79.7 on the transmit
    // side; 80 is Dec with index 0, 67.0.
    set_bytes(&records[9], {0x25, 0x31, 0x43, 0x00, 0x76, 0x00, 0x80, 0xC5, 0x00, 0x01});
    make_channel_list_45(records);
    const std::string line = channel_list[9];
    ASSERT_EQ(line.size(), 71u);
    struct {
        int column;
        std::string text;
    } columns[] = {
        {0, " 009  "},  {6, bar},      {7, "433.1250"}, {15, "MHz "}, {19, "Dec "},
        {23, " 67.0 "}, {29, "      "}, {35, "5.00 "},   {40, "07.6000"}, {47, "MHz"},
        {50, bar},      {51, " "},     {52, "Enc "},    {56, " 79.7 "}, {62, "Scrbl "},
        {68, " + "},
    };
    for (const auto &c : columns) {
        EXPECT_EQ(line.substr(static_cast<std::size_t>(c.column), c.text.size()), c.text)
            << c.column;
    }
}

// The upper two bits must not take part in the lookup: E6 without them is 38, the last tone,
// 250.3. Index 39 is the first past the table, and its mark shows the index in place of a
// frequency.
TEST(channel_lines, tone_column_marks_indexes_past_the_table)
{
    struct {
        u8 tone_byte;
        const char *text;
    } cases[] = {{0x00, " 67.0"}, {0xE6, "250.3"}, {0x27, "  ?39"}, {0xFF, "  ?63"}};
    for (const auto &c : cases) {
        // Five characters and the terminating null; tones below 100 are padded with a blank in
        // front to keep the column width.
        char text[6];
        tone_column(text, c.tone_byte);
        EXPECT_STREQ(text, c.text) << int(c.tone_byte);
    }
}

// ---- Bank selection ----

TEST_F(channel_test, bank_selection_layout_and_it_reopens_on_the_last_bank)
{
    // Filling the screen with a pattern makes it visible whether the panel puts back what it
    // covered; on an empty screen a missed cell could go unnoticed.
    fill_pattern();
    const std::string before = cells();
    feed({keys::down, keys::down, keys::esc});
    bank_sel_panel();
    EXPECT_EQ(cells(), before);
    // The choice is kept even though the panel was left with Esc; the second call below depends on
    // it.
    EXPECT_EQ(bank_sel_select, 3);
    EXPECT_EQ(at(0, 2, 2, 40), "┌─────────────BANK Select──────────────╖");
    EXPECT_EQ(at(0, 3, 2, 40), "│ Select Bank No. for data entry       ║");
    EXPECT_EQ(at(0, 4, 2, 9), "│ ►Bank1│");
    EXPECT_EQ(at(0, 5, 2, 25), "│ │Bank2│      OK<ENTER>▄");
    EXPECT_EQ(at(0, 6, 2, 25), "│ │Bank3│       ▀▀▀▀▀▀▀▀▀");
    EXPECT_EQ(at(0, 7, 2, 27), "│ │Bank4│      Cancel<ESC>▄");
    EXPECT_EQ(at(0, 8, 2, 9), "│ │Bank5│");
    EXPECT_EQ(at(0, 11, 2, 3), "╘══");
    EXPECT_EQ(at(0, 24, 0, 80),
              " Tab Next Field  Shift-Tab Previous Field  F10 Complete" + std::string(25, ' '));
    EXPECT_EQ(frame(0).attr(24, 1), color_data.menu_bold_color);
    EXPECT_EQ(frame(0).attr(24, 4), color_data.menu_text_color);
    EXPECT_EQ(cursor(2), "6,5");

    // The first call used frames 0 to 2, so frame 3 is the first one of the reopened panel.
    feed({keys::esc});
    bank_sel_panel();
    EXPECT_EQ(at(3, 6, 4, 6), "►Bank3");
    EXPECT_EQ(at(3, 4, 4, 6), "│Bank1");
}

TEST_F(channel_test, bank_selection_keys)
{
    // Where Bank information opens, two Esc are needed: the first closes it and the second closes
    // the selection, which comes back after it. F10 ends the selection without opening anything,
    // and the bank moved to stays chosen in that case too.
    struct {
        const char *name;
        std::vector<unsigned short> keys;
        bool information_opened;
        int bank; // bank_sel_select afterwards
    } cases[] = {
        {"Enter on the list", {keys::down, keys::enter, keys::esc, keys::esc}, true, 2},
        {"Enter on OK", {keys::tab, keys::enter, keys::esc, keys::esc}, true, 1},
        {"Space on OK", {keys::tab, keys::space, keys::esc, keys::esc}, true, 1},
        {"Space on Cancel", {keys::tab, keys::tab, keys::space}, false, 1},
        {"Right from Cancel wraps to the list", {keys::shift_tab, keys::right, keys::down, keys::f10},
         false, 2},
        {"Left from OK back to the list", {keys::tab, keys::left, keys::end, keys::esc}, false, 5},
        {"Alt-X", {alt_x}, false, 1},
        {"F1 then Esc", {keys::f1, keys::esc, keys::esc}, false, 1}, // Esc closes the help
    };
    for (const auto &c : cases) {
        // The frames of the case before are dropped, since the search below goes through whatever
        // is recorded and would otherwise find an older panel.
        hl().frames.clear();
        bank_sel_select = 1;
        hl().feed(c.keys);
        bank_sel_panel();
        // A key left over means that the panel returned earlier than the case expects.
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        bool opened = false;
        for (std::size_t k = 0; k < frames(); ++k) {
            opened = opened || at(k, 2, 2, 50).find("Bank information") != std::string::npos;
        }
        EXPECT_EQ(opened, c.information_opened) << c.name;
        EXPECT_EQ(bank_sel_select, c.bank) << c.name;
    }
}

TEST_F(channel_test, bank_data_in_the_main_menu_opens_the_bank_selection)
{
    // The letter picks the entry in the menu and Esc closes the panel it opens. Frame 0 is then
    // the menu and frame 1 the bank selection.
    feed({key('b'), keys::esc});
    EXPECT_EQ(menu_system(), 1);
    ASSERT_EQ(frames(), 2u);
    EXPECT_EQ(at(1, 2, 16, 11), "BANK Select");
}

// ---- Bank information ----

TEST_F(channel_test, bank_information_layout)
{
    bank_sel_select = 2;
    EEPROM.STEP[1] = 0x05; // 25.0: the step list opens at its fifth entry
    // 83 is the mode 3 in the low two bits, Used DUP, with bit 7 set for DSQ available.
    EEPROM.BANK2_INF = 0x83;
    feed({keys::esc});
    bank_inf_panel();
    EXPECT_EQ(at(0, 2, 2, 50), "┌──────Bank information   Bank number: 002───────╖");
    EXPECT_EQ(at(0, 3, 2, 50), "│ Bank name: BANK2       Step frequency:         ║");
    EXPECT_EQ(at(0, 4, 27, 6), "│20.0↑");
    EXPECT_EQ(at(0, 5, 27, 5), "►25.0");
    EXPECT_EQ(at(0, 7, 27, 6), "│50.0↓");
    EXPECT_EQ(at(0, 5, 4, 12), "( ) Not used");
    EXPECT_EQ(at(0, 7, 4, 12), "(•) Used DUP");
    EXPECT_EQ(at(0, 9, 4, 12), "DSQ feature:");
    EXPECT_EQ(at(0, 11, 4, 13), "(•) Available");
    EXPECT_EQ(at(0, 6, 37, 10), "OK<ENTER>▄");
    EXPECT_EQ(at(0, 8, 37, 12), "Cancel<ESC>▄");
    EXPECT_EQ(at(0, 24, 0, 80),
              " Tab Next Field  Shift-Tab Previous Field  F10 Complete" + std::string(25, ' '));
    EXPECT_EQ(cursor(0), "3,15"); // the name field
}

// The focus keys of the bank selection: Tab and Shift-Tab round its three items, the cursor keys
// from the buttons (in both forms) the same way, F1 the help; no hot keys.
TEST_F(channel_test, bank_selection_focus_keys)
{
    // The list's chosen row, OK, Cancel.
    const std::vector<focus_cell> cells = {{4, 5}, {5, 17}, {7, 17}};
    const focus_case cases[] = {
        {"Tab round", {keys::tab, keys::tab, keys::tab, keys::esc}, {1, 2, 3, 1}},
        {"Shift-Tab round",
         {keys::shift_tab, keys::shift_tab, keys::shift_tab, keys::esc},
         {1, 3, 2, 1}},
        {"Right, grey Down from the buttons round",
         {keys::tab, keys::right, keys::grey_down, keys::esc},
         {1, 2, 3, 1}},
        {"Down, grey Right", {keys::tab, keys::down, keys::grey_right, keys::f10}, {1, 2, 3, 1}},
        {"Left, grey Up from the buttons round",
         {keys::shift_tab, keys::left, keys::grey_up, keys::esc},
         {1, 3, 2, 1}},
        {"Up, grey Left", {keys::shift_tab, keys::up, keys::grey_left, alt_x}, {1, 3, 2, 1}},
        // The help's message (no help file here) takes the first Esc.
        {"F1 keeps the focus", {keys::tab, keys::f1, keys::esc, keys::esc}, {1, 2, 2, 2}},
    };
    for (const focus_case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + key_names_of(c.keys));
        hl().frames.clear();
        hl().feed(c.keys);
        bank_sel_panel();
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(focus_trail(hl().frames, cells), c.items);
    }
}

// The focus keys of the bank information: as the bank selection, over six items, with the hot
// keys Alt-N, Alt-D and Alt-T (and their letters on a radio set or a button).
TEST_F(channel_test, bank_information_focus_keys)
{
    // The name, the use radio set, the DSQ radio set, the step list, OK, Cancel.
    const std::vector<focus_cell> cells = {{3, 15}, {5, 5}, {10, 5}, {7, 28}, {6, 37}, {8, 37}};
    const focus_case cases[] = {
        {"Tab round", walk(6, keys::tab, keys::esc), {1, 2, 3, 4, 5, 6, 1}},
        {"Shift-Tab round", walk(6, keys::shift_tab, keys::esc), {1, 6, 5, 4, 3, 2, 1}},
        {"Right, Down from the buttons",
         {keys::shift_tab, keys::shift_tab, keys::right, keys::down, keys::esc},
         {1, 6, 5, 6, 1}},
        {"grey Right, grey Down",
         {keys::shift_tab, keys::shift_tab, keys::grey_right, keys::grey_down, keys::esc},
         {1, 6, 5, 6, 1}},
        {"Left, Up from the buttons",
         {keys::shift_tab, keys::left, keys::up, keys::esc},
         {1, 6, 5, 4}},
        {"grey Left, grey Up",
         {keys::shift_tab, keys::grey_left, keys::grey_up, keys::f10},
         {1, 6, 5, 4}},
        {"hot keys", {alt_d, alt_t, keys::alt_n, alt_x}, {1, 3, 4, 1}},
        {"letters on radio sets and buttons",
         {keys::tab, key('d'), key('t'), keys::tab, key('n'), keys::esc},
         {1, 2, 3, 4, 5, 1}},
        {"F1 keeps the focus", {alt_d, keys::f1, keys::esc, keys::esc}, {1, 3, 3, 3}},
    };
    for (const focus_case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + key_names_of(c.keys));
        data_init();
        hl().frames.clear();
        hl().feed(c.keys);
        bank_inf_panel();
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(focus_trail(hl().frames, cells), c.items);
    }
}

TEST_F(channel_test, bank_information_f10_stores_and_esc_stores_nothing)
{
    struct {
        const char *name;
        int bank;
        u8 info;
        u8 step;
        std::vector<unsigned short> keys;
        const char *typed; // typed first, into the name field
        bool stored;
        const char *stored_name;
        u8 stored_info;
        u8 stored_step;
    } cases[] = {
        // Choices left as they opened keep their stored bits and bytes: mode 1 (which the next
        // Open's channel clean-up counts as in use) and a step byte of 0x0A.
        {"mode 1 shows as not used, kept",
         2,
         0x01,
         0x0A,
         {keys::f10},
         "",
         true,
         "BANK2",
         0x01,
         0x0A},
        {"0x41 kept", 3, 0x41, 0x0A, {keys::f10}, "", true, "BANK3", 0x41, 0x0A},
        {"mode 1, Used SMP picked",
         2,
         0x41,
         0x0A,
         {keys::tab, keys::down, keys::f10},
         "",
         true,
         "BANK2",
         0x42,
         0x0A},
        {"mode 1, picked there and back",
         2,
         0x41,
         0x0A,
         {keys::tab, keys::down, keys::up, keys::f10},
         "",
         true,
         "BANK2",
         0x41,
         0x0A},
        {"step 0x0A, 15.0 picked",
         2,
         0x41,
         0x0A,
         {alt_t, keys::down, keys::f10},
         "",
         true,
         "BANK2",
         0x41,
         0x03},
        {"other bits kept", 4, 0x7E, 0x03, {keys::f10}, "", true, "BANK4", 0x7E, 0x03},
        {"bank 4 used, DSQ on",
         4,
         0x7E,
         0x03,
         {keys::tab, keys::down, keys::tab, keys::down, keys::f10},
         "",
         true,
         "BANK4",
         0xFF,
         0x03},
        {"short name padded", 1, 0x40, 0x00, {keys::f10}, "AB", true, "AB   ", 0x40, 0x00},
        {"empty name", 3, 0x03, 0x07, {keys::backspace, keys::f10}, "A", true, "     ", 0x03, 0x07},
        {"SMP and a step by Alt-T",
         1,
         0x00,
         0x03,
         {keys::tab, keys::down, alt_t, keys::up, keys::f10},
         "",
         true,
         "BANK1",
         0x02,
         0x02},
        {"DUP to not used, DSQ off by Alt-D",
         3,
         0xFF,
         0x00,
         {keys::tab, keys::up, keys::up, alt_d, keys::up, keys::f10},
         "",
         true,
         "BANK3",
         0x7C,
         0x00},
        {"Esc", 1, 0x00, 0x03, {keys::tab, keys::down, keys::esc}, "XY", false, "", 0, 0},
        {"Alt-X", 1, 0x00, 0x03, {keys::tab, keys::down, alt_x}, "XY", false, "", 0, 0},
        {"Cancel", 1, 0x00, 0x03, {keys::shift_tab, keys::space}, "XY", false, "", 0, 0},
        {"x in a radio set", 5, 0x00, 0x03, {keys::tab, keys::down, key('x')}, "", false, "", 0, 0},
    };
    for (const auto &c : cases) {
        data_init();
        bank_sel_select = c.bank;
        (&EEPROM.BANK1_INF)[c.bank - 1] = c.info;
        EEPROM.STEP[c.bank - 1] = c.step;
        image_copy before;
        type(c.typed);
        hl().feed(c.keys);
        bank_inf_panel();
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        if (!c.stored) {
            EXPECT_TRUE(before.unchanged()) << c.name;
            continue;
        }
        EXPECT_EQ(std::string(reinterpret_cast<char *>(EEPROM.BANK[c.bank - 1].NAME), 5),
                  c.stored_name)
            << c.name;
        EXPECT_EQ(hex(&EEPROM.BANK[c.bank - 1].dum, 3), "FF FF FF") << c.name;
        EXPECT_EQ((&EEPROM.BANK1_INF)[c.bank - 1], c.stored_info) << c.name;
        EXPECT_EQ(EEPROM.STEP[c.bank - 1], c.stored_step) << c.name;
    }
}

TEST_F(channel_test, bank_information_enter_opens_the_list_before_storing)
{
    // The name is typed, Enter opens the list, Del blanks channel 000 there; back in the panel
    // Esc drops the name while the blanked channel stays blank.
    set_bytes(&EEPROM.B_CH[0][0], {0x27, 0x51, 0x14, 0x27, 0x51, 0x14, 1, 2, 3, 4});
    EEPROM.BANK1_FLG[0] = 1;
    std::string name_in_list;
    type("NEW");
    feed({keys::enter, keys::del, keys::esc, keys::esc});
    // The hook runs before the frame of the awaited key is recorded, so a count of 4 means that
    // the fifth key, Del, is next. The name has to be read at this point: after the panel returns,
    // a name that was stored early and then put back would look the same.
    hl().on_read = [&] {
        if (frames() == 4) { // the list, as Del is awaited
            name_in_list.assign(reinterpret_cast<char *>(EEPROM.BANK[0].NAME), 5);
        }
    };
    bank_inf_panel();
    // The hook refers to a local variable of this test and must not stay set once that is gone.
    hl().on_read = nullptr;
    EXPECT_EQ(name_in_list, "BANK1");
    EXPECT_EQ(at(4, 1, 25, 28), "Channel data     Bank no. 1 ");
    EXPECT_EQ(at(6, 3, 15, 5), "NEW  "); // the panel again, the name as typed
    EXPECT_EQ(cursor(6), "3,15");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(EEPROM.BANK[0].NAME), 5), "BANK1");
    EXPECT_EQ(hex(&EEPROM.B_CH[0][0], 10), "00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(EEPROM.BANK1_FLG[0], 0);
}

// ---- Channel list, banks 1-3 ----

TEST_F(channel_test, channel_list_123_layout_and_key_line)
{
    // Marks the bottom row with a character of its own, because the list writes its key line there
    // and has to restore that row along with the area of its window.
    put_area(24, 0, 1, 80, 3, 'z', 0x4F);
    const std::string before = cells();
    bank_sel_select = 2;
    set_bytes(&EEPROM.B_CH[1][1], {0x27, 0x51, 0x14, 0x20, 0x65, 0x14, 0xCC, 0xA6, 0x01, 0x00});
    feed({keys::esc});
    channel_list_123();
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(at(0, 1, 1, 3), "┌──");
    EXPECT_EQ(at(0, 1, 25, 28), "Channel data     Bank no. 2 ");
    EXPECT_EQ(at(0, 2, 1, 77),
              "│Channel│Receive                          │Transmit                         ║");
    EXPECT_EQ(at(0, 3, 1, 77),
              "│       │freqency   T.dec Tone Scrbl Ref. │freqency   T.enc Tone Scrbl Ref. ║");
    EXPECT_EQ(at(0, 4, 1, 77),
              "│► 000  │000.0000MHz      67.0       5.00 │000.0000MHz      67.0       5.00↑║");
    EXPECT_EQ(at(0, 5, 1, 77),
              "││ 001  │145.1275MHz Dec 100.0 Scrbl 6.25 │146.5200MHz Enc 250.3       5.00▓║");
    EXPECT_EQ(at(0, 12, 2, 6), "│ 008 ");
    EXPECT_EQ(at(0, 13, 1, 3), "╘══");
    EXPECT_EQ(at(0, 24, 0, 44), " Del Blank Channel  ◄─┘ Edit  F10 Complete  ");
    EXPECT_EQ(frame(0).attr(4, 3), color_data.menu_highlight_color);
    EXPECT_EQ(frame(0).attr(5, 3), color_data.not_select_color);
}

TEST_F(channel_test, channel_list_del_blanks_at_once_and_enter_opens_the_editor)
{
    // Channel 002 is reached with two Down from the first line. Its unused bytes get a value of
    // their own so that the check can tell blanking from clearing the whole record.
    set_bytes(&EEPROM.B_CH[0][2], {0x27, 0x51, 0x14, 0x20, 0x65, 0x14, 0xCC, 0xA6, 0x01, 0x01});
    std::memset(EEPROM.B_CH[0][2].dum, 0x5A, 6);
    EEPROM.BANK1_FLG[2] = 1;
    feed({keys::down, keys::down, keys::del, keys::enter, keys::esc, keys::esc});
    channel_list_123();
    // Del zeroes the ten used bytes and leaves the six behind them. Nothing confirms it or takes
    // it back: the later Esc keys close the editor and the list, and the channel stays blank.
    EXPECT_EQ(hex(&EEPROM.B_CH[0][2], 16),
              "00 00 00 00 00 00 00 00 00 00 5A 5A 5A 5A 5A 5A");
    EXPECT_EQ(EEPROM.BANK1_FLG[2], 0);
    // After Del the list is rebuilt on the same line, now blank.
    EXPECT_EQ(at(3, 6, 2, 36), "► 002  │000.0000MHz      67.0       ");
    EXPECT_EQ(at(4, 8, 31, 19), "Channel Number   2 ");
    // The position counts from 1, so channel 002 is 3.
    EXPECT_EQ(channel_select[0], 3);
}

TEST_F(channel_test, each_bank_keeps_its_list_position)
{
    // The three calls share one recording: keys 0 to 3 belong to bank 1, 4 and 5 to bank 3, and 6
    // to bank 1 again. Frame 6 is therefore the reopened list.
    feed({keys::down, keys::down, keys::down, keys::esc});
    channel_list_123();
    bank_sel_select = 3;
    feed({keys::end, keys::esc});
    channel_list_123();
    bank_sel_select = 1;
    feed({keys::esc});
    channel_list_123();
    EXPECT_EQ(channel_select[0], 4);
    EXPECT_EQ(channel_select[2], 20);
    EXPECT_EQ(channel_start[2], 12);
    EXPECT_EQ(at(6, 7, 2, 6), "► 003 ");
}

// ---- Channel editor, banks 1-3 ----

TEST_F(channel_test, channel_editor_123_layout)
{
    // Without the flag the channel counts as free, and the editor would blank the record before
    // showing it.
    EEPROM.BANK1_FLG[5] = 1;
    set_bytes(&EEPROM.B_CH[0][5], {0x27, 0x51, 0x14, 0x20, 0x65, 0x14, 0x84, 0xE6, 0x01, 0x00});
    fill_pattern();
    const std::string before = cells();
    feed({keys::esc});
    channel_edit_panel_123(EEPROM.B_CH[0], 5);
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(at(0, 8, 2, 78).substr(0, 3), "┌");
    EXPECT_EQ(at(0, 8, 31, 19), "Channel Number   5 ");
    EXPECT_EQ(at(0, 9, 2, 50), "│Receive                               Transmit   ");
    EXPECT_EQ(at(0, 10, 2, 62),
              "│ frequency: 145.1275                   frequency: 146.5200   ");
    EXPECT_EQ(at(0, 12, 2, 78),
              "│ T.dec:   Tone:   Scramble: Reference: T.enc:   Tone:   Scramble: Reference:║");
    EXPECT_EQ(at(0, 13, 2, 78),
              "│ ( ) None ► 77.0↑ (•) None  │5.00│     ( ) None │225.7↑ ( ) None  ►5.00│    ║");
    EXPECT_EQ(at(0, 14, 2, 78),
              "│ (•) Dec  │ 79.7▓ ( ) Scrbl ►6.25│     (•) Enc  │233.6░ (•) Scrbl │6.25│    ║");
    EXPECT_EQ(at(0, 16, 13, 6), "│ 85.4");
    EXPECT_EQ(at(0, 16, 51, 6), "►250.3");
    EXPECT_EQ(at(0, 18, 27, 26), "OK<ENTER>▄     Cancel<ESC>");
    EXPECT_EQ(at(0, 24, 0, 46), " Tab Next Field  Shift-Tab Previous Field     ");
    EXPECT_EQ(cursor(0), "10,15");
}

TEST_F(channel_test, channel_editor_123_ok_stores_the_specified_bytes)
{
    // The record starts with values that show what is kept. Unlike the reference bytes, which
    // change in bit 0 alone, the tone bytes are put together from three fields: Dec, Scrbl and
    // index 12 give CC. FE becomes FF by choosing 6.25, while 80 stays, as the transmit reference
    // is not touched.
    EEPROM.BANK1_FLG[4] = 1;
    set_bytes(&EEPROM.B_CH[0][4], {0x99, 0x99, 0x99, 0x00, 0x00, 0x00, 0x00, 0x3F, 0xFE, 0x80});
    std::memset(EEPROM.B_CH[0][4].dum, 0x11, 6);
    type("145.5");
    feed({keys::tab, keys::down, keys::tab});
    // The record's tone index is 0, so the number of Down keys is the index reached.
    for (int i = 0; i < 12; ++i) {
        feed({keys::down}); // tone index 12, 100.0
    }
    feed({keys::tab, keys::down, keys::tab, keys::down, keys::tab});
    type("146.52");
    // The stored transmit tone 63 names no tone: Up from its mark chooses 250.3.
    feed({keys::tab, keys::down, keys::tab, keys::up, keys::enter});
    channel_edit_panel_123(EEPROM.B_CH[0], 4);
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_EQ(hex(&EEPROM.B_CH[0][4], 16), "00 55 14 20 65 14 CC A6 FF 80 11 11 11 11 11 11");
    EXPECT_EQ(EEPROM.BANK1_FLG[4], 1);
}

TEST_F(channel_test, channel_editor_123_esc_stores_nothing_and_a_free_channel_opens_blank)
{
    struct {
        const char *name;
        u8 flag;
        std::vector<unsigned short> keys;
        const char *record;
    } cases[] = {
        {"Esc from a field", 1, {keys::tab, keys::down, keys::esc},
         "27 51 14 20 65 14 CC A6 01 01 5A 5A 5A 5A 5A 5A"},
        {"Cancel", 1, {keys::shift_tab, keys::enter},
         "27 51 14 20 65 14 CC A6 01 01 5A 5A 5A 5A 5A 5A"},
        {"free channel, Esc", 0, {keys::esc}, "00 00 00 00 00 00 00 00 00 00 5A 5A 5A 5A 5A 5A"},
    };
    for (const auto &c : cases) {
        hl().frames.clear();
        set_bytes(&EEPROM.B_CH[2][7], {0x27, 0x51, 0x14, 0x20, 0x65, 0x14, 0xCC, 0xA6, 0x01,
                                       0x01, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A});
        EEPROM.BANK3_FLG[7] = c.flag;
        bank_sel_select = 3;
        type("123.4575");
        hl().feed(c.keys);
        channel_edit_panel_123(EEPROM.B_CH[2], 7);
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        EXPECT_EQ(hex(&EEPROM.B_CH[2][7], 16), c.record) << c.name;
        EXPECT_EQ(EEPROM.BANK3_FLG[7], c.flag) << c.name;
        if (c.flag == 0) {
            EXPECT_EQ(at(0, 10, 15, 8), "000.0000") << c.name;
        }
    }
}

// The store keeps 1 kHz, and the 100 Hz digit shows as the 1 kHz digit has it: a typed
// frequency that would show as another once stored is refused, naming the nearest values that
// can be stored; one that shows as typed is taken, and Enter in its field saves the channel.
TEST_F(channel_test, channel_editor_123_enter_in_the_frequency_field_saves_and_reopens)
{
    type("145.5220");
    feed({keys::enter, keys::enter}); // refused; Enter closes the message
    type("145.5250");
    feed({keys::enter});
    channel_edit_panel_123(EEPROM.B_CH[0], 0);
    EXPECT_EQ(at(9, 10, 8, 64), "145.5220 cannot be stored: the nearest are 145.5210 and 145.5225");
    EXPECT_EQ(cursor(10), "10,15"); // back in the field
    EXPECT_EQ(hex(&EEPROM.B_CH[0][0], 10), "25 55 14 00 00 00 00 00 00 00");
    EXPECT_EQ(EEPROM.BANK1_FLG[0], 1);
    feed({keys::esc});
    channel_edit_panel_123(EEPROM.B_CH[0], 0);
    EXPECT_EQ(at(frames() - 1, 10, 15, 8), "145.5250");
}

TEST_F(channel_test, channel_editor_123_refused_frequency_keeps_the_focus)
{
    // The keys are counted out for the frame numbers below: 1000 is keys 0 to 3, Tab 4, Enter 5,
    // 145 is 6 to 8, F1 9, Esc 10, Tab 11 and Esc 12. After the message the refused text is still
    // there, but typing replaces it, so 145 is taken whole. Without a point it counts as 145.0000.
    EEPROM.BANK1_FLG[1] = 1;
    type("1000");
    feed({keys::tab, keys::enter}); // Tab is refused; Enter closes the message
    type("145");
    feed({keys::f1, keys::esc}); // help, closed with Esc, then the same field again
    feed({keys::tab, keys::esc});
    channel_edit_panel_123(EEPROM.B_CH[0], 1);
    // Frame 5 awaits the key that closes the message.
    EXPECT_NE(at(5, 9, 0, 80).find("ERROR"), std::string::npos);
    EXPECT_EQ(at(5, 10, 10, 60), "Expecting <digit><digit><digit>.<digit><digit><digit><digit>");
    EXPECT_EQ(at(6, 10, 15, 8), "1000    ");
    EXPECT_EQ(cursor(6), "10,15");
    EXPECT_EQ(cursor(11), "10,15"); // after F1 the same field runs again
    EXPECT_EQ(at(12, 10, 15, 8), "145.0000");
    EXPECT_EQ(cursor(12), "13,5"); // the decode radio set
}

TEST_F(channel_test, channel_editor_123_tone_list_and_reference_bits)
{
    // The two reference bytes start as opposites, so one has to gain bit 0 and the other lose it:
    // FE turns into FF and FF into FE.
    EEPROM.BANK1_FLG[3] = 1;
    set_bytes(&EEPROM.B_CH[0][3], {0, 0, 0, 0, 0, 0, 0x24, 0x00, 0xFE, 0xFF});
    // Tone index 36 opens the list at entry 36; choosing 6.25 sets bit 0 only.
    feed({keys::tab, keys::tab, keys::tab, keys::tab, keys::down, keys::tab, keys::tab,
          keys::tab, keys::tab, keys::tab, keys::up, keys::enter});
    channel_edit_panel_123(EEPROM.B_CH[0], 3);
    // The chosen tone is in the second row and not the first: the list shows four entries and ends
    // with index 38, so it cannot start later than 35.
    EXPECT_EQ(at(0, 13, 13, 6), "│225.7");
    EXPECT_EQ(at(0, 14, 13, 6), "►233.6");
    EXPECT_EQ(at(0, 13, 51, 6), "► 67.0");
    EXPECT_EQ(hex(&EEPROM.B_CH[0][3], 10), "00 00 00 00 00 00 24 00 FF FE");
}

TEST_F(channel_test, channel_editor_123_letters_jump_from_radio_sets_and_buttons)
{
    // In a frequency field a plain letter would be text, so there the jump needs Alt; radio sets
    // and buttons take the letter alone.
    EEPROM.BANK1_FLG[0] = 1;
    feed({alt_t, keys::alt_r, keys::tab, key('t'), keys::tab, key('q'), key('r'),
          keys::shift_tab, key('t'), keys::esc});
    channel_edit_panel_123(EEPROM.B_CH[0], 0);
    const char *focus[] = {
        "10,15", // receive frequency: Alt-T
        "10,53", // transmit frequency: Alt-R
        "10,15", // Tab
        "13,5",  // decode radio set: t
        "10,53", // transmit frequency: Tab
        "13,43", // encode radio set: q does nothing
        "13,43", // r
        "10,15", // Shift-Tab
        "18,42", // Cancel: t
        "10,53",
    };
    // One frame per key: the count has to match before the loop may use k as an index into the
    // expected positions.
    ASSERT_EQ(frames(), std::size(focus));
    for (std::size_t k = 0; k < frames(); ++k) {
        EXPECT_EQ(cursor(k), focus[k]) << k;
    }
}

// The focus keys of the four channel editors (one channel and the marked channels, of banks 1-3
// and of banks 4-5): Tab and Shift-Tab round the twelve items, the cursor keys from the buttons
// (in both forms) the same way, Alt-R to the frequency and Alt-T to the transmit side (and
// their letters on a radio set or a button), F1 the help.
TEST_F(channel_test, channel_editor_focus_keys)
{
    // The cells of the twelve items on a blank channel: the strings' starts, the radio sets'
    // first choice, the lists' chosen row, OK and Cancel.
    const std::vector<focus_cell> cells_123 = {{10, 15}, {13, 5},  {13, 14}, {13, 22},
                                               {13, 32}, {10, 53}, {13, 43}, {13, 52},
                                               {13, 60}, {13, 70}, {18, 27}, {18, 42}};
    const std::vector<focus_cell> cells_45 = {{10, 15}, {11, 16}, {14, 5},  {14, 14},
                                              {14, 22}, {14, 32}, {11, 43}, {11, 52},
                                              {11, 60}, {11, 70}, {18, 37}, {18, 52}};
    struct {
        const char *name;
        int bank;
        const std::vector<focus_cell> *cells;
        int transmit; // the item of Alt-T
        std::function<void()> run;
    } editors[] = {
        {"banks 1-3", 1, &cells_123, 6, [] { channel_edit_panel_123(EEPROM.B_CH[0], 0); }},
        {"banks 4-5", 4, &cells_45, 7, [] { channel_edit_panel_45(EEPROM.B4_CH, 0); }},
        {"marked, banks 1-3", 1, &cells_123, 6,
         [] {
             channel_bulk_edit_123(EEPROM.B_CH[0], {0, 1});
         }},
        {"marked, banks 4-5", 4, &cells_45, 7,
         [] {
             channel_bulk_edit_45(EEPROM.B4_CH, {0, 1});
         }},
    };
    for (const auto &e : editors) {
        const int t = e.transmit;
        const focus_case cases[] = {
            {"Tab round",
             walk(12, keys::tab, keys::esc),
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
            {"Shift-Tab round",
             walk(12, keys::shift_tab, keys::esc),
             {1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
            {"Right, Down from the buttons",
             {keys::shift_tab, keys::shift_tab, keys::right, keys::down, keys::esc},
             {1, 12, 11, 12, 1}},
            {"grey Right, grey Down",
             {keys::shift_tab, keys::shift_tab, keys::grey_right, keys::grey_down, keys::esc},
             {1, 12, 11, 12, 1}},
            {"Left, Up from the buttons",
             {keys::shift_tab, keys::left, keys::up, keys::esc},
             {1, 12, 11, 10}},
            {"grey Left, grey Up",
             {keys::shift_tab, keys::grey_left, keys::grey_up, keys::esc},
             {1, 12, 11, 10}},
            {"hot keys", {alt_t, keys::alt_r, alt_t, keys::esc}, {1, t, 1, t}},
            {"letters on radio sets and buttons",
             {keys::shift_tab, keys::shift_tab, keys::shift_tab, keys::shift_tab, key('r'),
              keys::shift_tab, key('t'), keys::esc},
             {1, 12, 11, 10, 9, 1, 12, t}},
            // The help's message (no help file here) takes the first Esc.
            {"F1 keeps the focus", {keys::tab, keys::f1, keys::esc, keys::esc}, {1, 2, 2, 2}},
        };
        for (const focus_case &c : cases) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.name + ": " + key_names_of(c.keys));
            data_init();
            bank_sel_select = e.bank;
            hl().frames.clear();
            hl().feed(c.keys);
            e.run();
            EXPECT_EQ(hl().keys_left(), 0u);
            EXPECT_EQ(focus_trail(hl().frames, *e.cells), c.items);
        }
    }
}

TEST_F(channel_test, channel_editor_marks_a_tone_index_past_the_table_and_stores_only_tones)
{
    // ED is index 45 with both upper bits set. Picking 250.3 changes the index alone, which gives
    // E6, and picking the first tone gives C0. The mark stays an entry at the end of the list, so
    // End returns to it and OK is refused again. After a refusal and Esc the byte is still ED.
    struct {
        const char *name;
        std::vector<unsigned short> keys;
        u8 stored;
        bool refused; // OK was refused once with the message
    } cases[] = {
        // Enter on the mark is refused; the focus goes to the tone list, where Up picks 250.3.
        {"refused, then a tone picked", {keys::enter, keys::space, keys::up, keys::enter}, 0xE6,
         true},
        {"refused, then cancelled", {keys::enter, keys::space, keys::esc}, 0xED, true},
        {"a tone chosen", {keys::tab, keys::tab, keys::up, keys::enter}, 0xE6, false},
        {"back to the mark", {keys::tab, keys::tab, keys::home, keys::end, keys::enter,
                              keys::space, keys::home, keys::enter}, 0xC0, true},
    };
    for (const auto &c : cases) {
        hl().frames.clear();
        EEPROM.BANK1_FLG[0] = 1;
        set_bytes(&EEPROM.B_CH[0][0], {0, 0, 0, 0, 0, 0, 0xED, 0x00, 0x00, 0x00});
        hl().feed(c.keys);
        channel_edit_panel_123(EEPROM.B_CH[0], 0);
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        EXPECT_EQ(at(0, 13, 13, 6), "│233.6") << c.name;
        EXPECT_EQ(at(0, 16, 13, 6), "►  ?45") << c.name;
        EXPECT_EQ(EEPROM.B_CH[0][0].RCV_TS, c.stored) << c.name;
        bool shown = false;
        for (std::size_t k = 0; k < frames(); ++k) {
            // The message is looked for in every row, so the check does not depend on where the
            // box is placed.
            for (int r = 0; r < 25; ++r) {
                shown = shown || at(k, r, 0, 80).find("The stored tone is not in the list: "
                                                      "choose a tone") != std::string::npos;
            }
        }
        EXPECT_EQ(shown, c.refused) << c.name;
    }
}

TEST_F(channel_test, channel_editor_frequency_typed_past_the_field_is_refused)
{
    struct {
        const char *name;
        const char *typed;
        bool refused;
        const char *stored; // RXF after the retry 145.5 when refused
    } cases[] = {
        {"eight characters", "446.0125", false, "12 60 44"},
        {"a fifth decimal", "446.01250", true, "00 55 14"},
        {"far too long", "446.012501234", true, "00 55 14"},
        {"a leading zero, nine characters", "0145.5125", true, "00 55 14"},
    };
    for (const auto &c : cases) {
        hl().frames.clear();
        EEPROM.BANK1_FLG[2] = 1;
        set_bytes(&EEPROM.B_CH[0][2], {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        type(c.typed);
        feed({keys::tab});
        if (c.refused) {
            feed({keys::enter}); // closes the message
            type("145.5");
            feed({keys::tab});
        }
        feed({keys::enter});
        channel_edit_panel_123(EEPROM.B_CH[0], 2);
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        EXPECT_EQ(hex(EEPROM.B_CH[0][2].RXF, 3), c.stored) << c.name;
        bool shown = false;
        for (std::size_t k = 0; k < frames(); ++k) {
            shown = shown || at(k, 10, 10, 60) ==
                                 "Expecting <digit><digit><digit>.<digit><digit><digit><digit>";
        }
        EXPECT_EQ(shown, c.refused) << c.name;
    }
    // Help in between does not let the text through, nor a second Tab after the message; the
    // text edited after the message is taken as it then stands.
    hl().frames.clear();
    EEPROM.BANK1_FLG[2] = 1;
    set_bytes(&EEPROM.B_CH[0][2], {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    type("446.00625");
    feed({keys::f1, keys::esc, keys::tab, keys::enter, keys::tab, keys::enter, keys::end,
          keys::backspace, keys::enter});
    channel_edit_panel_123(EEPROM.B_CH[0], 2);
    EXPECT_EQ(hl().keys_left(), 0u);
    // 446.0065 as shown; End and Backspace take the 6 before the last place: 446.005.
    EXPECT_EQ(hex(EEPROM.B_CH[0][2].RXF, 3), "05 60 44");
    int messages = 0;
    for (std::size_t k = 0; k + 1 < frames(); ++k) {
        const std::string m = "Expecting <digit><digit><digit>.<digit><digit><digit><digit>";
        messages += at(k, 10, 10, 60) == m && at(k + 1, 10, 10, 60) != m;
    }
    EXPECT_EQ(messages, 2);
    // The transmit frequency is refused the same way.
    hl().frames.clear();
    EEPROM.BANK1_FLG[2] = 1;
    feed({alt_t});
    type("146.52500");
    feed({keys::enter, keys::enter, keys::esc});
    channel_edit_panel_123(EEPROM.B_CH[0], 2);
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_EQ(hex(EEPROM.B_CH[0][2].TXF, 3), "00 00 00");
}

TEST_F(channel_test, channel_editor_tone_lists_take_typed_tones_below_100)
{
    // Tones below 100 start with a blank in the list, and typing has to find them without it: 88
    // matches " 88.5". With 1 or 12 the tones above 100 are still found. A letter that fits no
    // tone is passed over, so 8x stays on 82.5.
    struct {
        const char *name;
        const char *typed; // in the receive tone list
        u8 stored;         // RCV_TS after OK
    } cases[] = {
        {"88 chooses 88.5", "88", 0x08},
        {"8 chooses 82.5", "8", 0x06},
        {"1 still chooses 100.0", "1", 0x0C},
        {"a leading blank as before", " 9", 0x09},
        {"12 chooses 123.0", "12", 0x12},
        {"a letter no tone continues with", "8x", 0x06},
        {"97.4", "97.4", 0x0B},
    };
    for (const auto &c : cases) {
        hl().frames.clear();
        EEPROM.BANK1_FLG[6] = 1;
        // Index 31 is none of the expected results, so a list that ignored the typing would be
        // noticed. As Dec and Scrbl are off, the stored byte equals the tone index.
        set_bytes(&EEPROM.B_CH[0][6], {0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0});
        feed({keys::tab, keys::tab});
        type(c.typed);
        feed({keys::enter});
        channel_edit_panel_123(EEPROM.B_CH[0], 6);
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        EXPECT_EQ(EEPROM.B_CH[0][6].RCV_TS, c.stored) << c.name;
    }
    // The cursor follows the digits, after the blank: "88" leaves it on the point of " 88.5",
    // scrolled to the list's last row.
    hl().frames.clear();
    feed({keys::tab, keys::tab});
    type("88");
    feed({keys::esc});
    channel_edit_panel_123(EEPROM.B_CH[0], 6);
    EXPECT_EQ(at(frames() - 1, 16, 13, 6), "► 88.5");
    // The entry's text begins in column 14 with the blank, the two digits are in 15 and 16, and
    // the point is in 17.
    EXPECT_EQ(cursor(frames() - 1), "16,17");
    // The transmit tone list of banks 4-5 takes them too.
    bank_sel_select = 4;
    EEPROM.BANK4_FLG[0] = 1;
    feed({alt_t, keys::tab});
    type("71");
    feed({keys::enter});
    channel_edit_panel_45(EEPROM.B4_CH, 0);
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_EQ(EEPROM.B4_CH[0].TRN_TS, 0x02);
}

// ---- Channel list and editor, banks 4-5 ----

TEST_F(channel_test, channel_list_45_layout_and_del)
{
    bank_sel_select = 5;
    EEPROM.BANK5_FLG[9] = 1;
    // The last of the ten channels is used; all ten fit on the screen, so End moves the mark
    // without scrolling.
    set_bytes(&EEPROM.B5_CH[9], {0x12, 0x31, 0x43, 0x97, 0x59, 0x21, 0xCC, 0x81, 0x01, 0xF1});
    feed({keys::end, keys::del, keys::esc});
    channel_list_45();
    EXPECT_EQ(at(0, 1, 25, 28), "Channel data     Bank no. 5 ");
    EXPECT_EQ(at(0, 2, 1, 77), "│Channel│Receive                                    │Transmit"
                               "               ║");
    EXPECT_EQ(at(0, 3, 1, 77), "│       │freqency   T.dec Tone Scrbl Ref. Offset f. │T.enc Tone "
                               "Scrbl Shift ║");
    // The blank image holds offset 00.0000, unlike a blanked channel.
    EXPECT_EQ(at(0, 4, 1, 77), "│► 000  │000.0000MHz      67.0       5.00 00.0000MHz│      67.0"
                               "        -   │║");
    EXPECT_EQ(at(1, 13, 1, 77), "│► 009  │433.1125MHz Dec 100.0 Scrbl 6.25 15.9970MHz│ Enc  "
                                "69.3        +   │║");
    EXPECT_EQ(at(0, 14, 1, 2), "╘═");
    EXPECT_EQ(at(2, 13, 2, 51), "► 009  │000.0000MHz      67.0       5.00 06.0000MHz");
    EXPECT_EQ(hex(&EEPROM.B5_CH[9], 16), "00 00 00 00 60 00 00 00 00 00 FF FF FF FF FF FF");
    EXPECT_EQ(EEPROM.BANK5_FLG[9], 0);
    EXPECT_EQ(channel_select[4], 10);
}

TEST_F(channel_test, channel_editor_45_layout)
{
    bank_sel_select = 4;
    EEPROM.BANK4_FLG[2] = 1;
    // The third offset byte is 20, but the panel shows 07.6000: the upper digit of that byte is no
    // part of the offset. Tone byte 41 has bit 6 without bit 7, so Scrbl is marked while decoding
    // stays at None.
    set_bytes(&EEPROM.B4_CH[2], {0x12, 0x31, 0x43, 0x00, 0x76, 0x20, 0x41, 0x84, 0x01, 0xF1});
    feed({keys::esc});
    channel_edit_panel_45(EEPROM.B4_CH, 2);
    EXPECT_EQ(at(0, 8, 31, 19), "Channel Number   2 ");
    EXPECT_EQ(at(0, 9, 2, 50), "│Receive                               Transmit   ");
    EXPECT_EQ(at(0, 10, 2, 78),
              "│ frequency: 433.1125                   T.enc:   Tone:   Scramble: Shift:    ║");
    EXPECT_EQ(at(0, 11, 2, 78),
              "│ Offset:     07.6000∙                  ( ) None ► 77.0↑ (•) None  │ -  │    ║");
    EXPECT_EQ(at(0, 12, 2, 78),
              "│                                       (•) Enc  │ 79.7▓ ( ) Scrbl ► +  │    ║");
    EXPECT_EQ(at(0, 13, 2, 40), "│ T.dec:   Tone:   Scramble: Reference: ");
    EXPECT_EQ(at(0, 14, 2, 40), "│ (•) None ► 69.3↑ ( ) None  │5.00│     ");
    EXPECT_EQ(at(0, 15, 2, 40), "│ ( ) Dec  │ 71.9▓ (•) Scrbl ►6.25│     ");
    EXPECT_EQ(at(0, 18, 37, 26), "OK<ENTER>▄     Cancel<ESC>");
    EXPECT_EQ(at(0, 24, 0, 58), " F1 Help  Tab Next Field  Shift-Tab Previous Field        ");
    EXPECT_EQ(frame(0).attr(24, 1), color_data.menu_bold_color);
    EXPECT_EQ(cursor(0), "10,15");
}

TEST_F(channel_test, channel_editor_45_ok_stores_the_specified_bytes)
{
    bank_sel_select = 4;
    EEPROM.BANK4_FLG[0] = 1;
    // The bytes hold bits that the panel does not show, to see which are kept. Storing clears the
    // upper digit of the third offset byte, 20 to 00, but the rest of the reference and shift
    // bytes stays: 80 remains and F0 becomes F1.
    set_bytes(&EEPROM.B4_CH[0], {0, 0, 0, 0x00, 0x60, 0x20, 0x4C, 0x00, 0x80, 0xF0});
    type("433.125");
    feed({keys::tab});
    // The minus has no part in the result: the shift is stored from its own list, where Down
    // chooses +.
    type("-0.6");
    feed({keys::tab, alt_t, keys::down, keys::tab, keys::down, keys::tab, keys::tab, keys::down,
          keys::enter});
    channel_edit_panel_45(EEPROM.B4_CH, 0);
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_EQ(hex(&EEPROM.B4_CH[0], 16), "25 31 43 00 06 00 4C 81 80 F1 FF FF FF FF FF FF");
    EXPECT_EQ(EEPROM.BANK4_FLG[0], 1);
    EXPECT_EQ(cursor(13), "14,5");  // Alt-T from the decode radio set ...
    EXPECT_EQ(cursor(14), "11,43"); // ... moves to the encode radio set
}

TEST_F(channel_test, channel_editor_45_offsets)
{
    struct {
        const char *name;
        std::vector<const char *> typed; // tries in the offset field, each ended by Tab
        const char *message;             // shown for the first try, or null
        const char *shown;               // the field once left with the last try
    } cases[] = {
        {"5", {"5"}, nullptr, "05.0000"},
        {"015", {"015"}, nullptr, "15.0000"},
        // A 100 Hz digit is not stored: refused with the nearest offsets the field takes (the
        // text form refuses the same texts); the last one the field takes, then the first above.
        {"15.9999",
         {"15.9999", "15.999"},
         "15.9999 cannot be stored: the nearest is 15.9990",
         "15.9990"},
        {"00.6005",
         {"00.6005", "00.601"},
         "00.6005 cannot be stored: the nearest are 00.6000 and 00.6010",
         "00.6010"},
        {"16.0000 is out of range",
         {"16.0000", "15.999"},
         "Range: -15.9990 to +15.9990",
         "15.9990"},
        {"empty", {""}, nullptr, "00.0000"},
        {"16 is out of range", {"16", "6"}, "Range: -15.9990 to +15.9990", "06.0000"},
        {"a fifth decimal",
         {"1.23456", "1.234"},
         "Expecting \"+\",\"-\",\" \"<digit><digit>."
         "<digit><digit><digit><digit>",
         "01.2340"},
        {"a trailing space",
         {"5 ", "5"},
         "Expecting \"+\",\"-\",\" \"<digit><digit>."
         "<digit><digit><digit><digit>",
         "05.0000"},
        // The sign and all seven characters are taken; the Shift list is minus.
        {"-15.9990", {"-15.9990"}, nullptr, "15.9990"},
        {"-06.6120", {"-06.6120"}, nullptr, "06.6120"},
        {"+00.6000 against a minus Shift",
         {"+00.6000", "00.6000"},
         "+ disagrees with the Shift list: the direction is set with Shift",
         "00.6000"},
        {"a blank sign", {" 01.2340"}, nullptr, "01.2340"},
        {"a ninth character",
         {"-15.99751", "5"},
         "Expecting \"+\",\"-\",\" \"<digit><digit>."
         "<digit><digit><digit><digit>",
         "05.0000"},
        {"eight digits",
         {"15.99751", "5"},
         "Expecting \"+\",\"-\",\" \"<digit><digit>."
         "<digit><digit><digit><digit>",
         "05.0000"},
    };
    bank_sel_select = 5;
    for (const auto &c : cases) {
        hl().frames.clear();
        EEPROM.BANK5_FLG[1] = 1;
        set_bytes(&EEPROM.B5_CH[1], {0, 0, 0, 0x00, 0x60, 0x00, 0, 0, 0, 0});
        feed({keys::tab});
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            if (c.typed[i][0] == '\0') {
                type("x");
                feed({keys::backspace});
            } else {
                type(c.typed[i]);
            }
            feed({keys::tab});
            if (i + 1 < c.typed.size()) {
                feed({keys::enter}); // closes the message
            }
        }
        feed({keys::esc});
        channel_edit_panel_45(EEPROM.B5_CH, 1);
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        EXPECT_EQ(at(frames() - 1, 11, 16, 7), c.shown) << c.name;
        if (c.message) {
            std::string m = c.message;
            int n = std::max(29, static_cast<int>(m.size()));
            std::size_t k = 0;
            while (k < frames() &&
                   at(k, 10, (80 - (n + 2)) / 2 + 1, static_cast<int>(m.size())) != m) {
                ++k;
            }
            ASSERT_LT(k + 1, frames()) << c.name;
            EXPECT_EQ(cursor(k + 1), "11,16") << c.name; // back in the offset field
        }
    }
    // The sign typed is not shown once the field is left: 15.9990 is shown.
    hl().frames.clear();
    feed({keys::tab});
    type("-15.9990");
    feed({keys::tab, keys::esc});
    channel_edit_panel_45(EEPROM.B5_CH, 1);
    EXPECT_EQ(at(frames() - 1, 11, 16, 8), "15.9990∙");
    // 15.9999 was stored as 15.999: it reopens as 15.9990.
    set_bytes(EEPROM.B5_CH[1].OFFSET, {0x99, 0x59, 0x01});
    hl().frames.clear();
    feed({keys::esc});
    channel_edit_panel_45(EEPROM.B5_CH, 1);
    EXPECT_EQ(at(0, 11, 16, 7), "15.9990");
}

TEST_F(channel_test, channel_editor_45_esc_and_cancel_store_nothing)
{
    bank_sel_select = 5;
    EEPROM.BANK5_FLG[4] = 1;
    set_bytes(&EEPROM.B5_CH[4], {0x12, 0x31, 0x43, 0x00, 0x76, 0x00, 0x41, 0x84, 0x01, 0xF1});
    // One copy serves both calls. The first must store nothing on Esc, or the second, which leaves
    // through Cancel, would already start from a changed image. The channel's flag is set above
    // because opening a free channel blanks it, which would be a change too.
    image_copy before;
    type("145");
    feed({keys::tab});
    type("3");
    feed({keys::tab, keys::down, keys::esc});
    channel_edit_panel_45(EEPROM.B5_CH, 4);
    feed({keys::shift_tab, keys::space});
    channel_edit_panel_45(EEPROM.B5_CH, 4);
    EXPECT_EQ(hl().keys_left(), 0u);
    EXPECT_TRUE(before.unchanged());
}

TEST_F(channel_test, channel_editor_45_free_channel_opens_blank_and_esc_keeps_it)
{
    bank_sel_select = 4;
    // The old offset has 7 as its tens digit, so a leftover of it would show both on the screen
    // and in the bytes.
    set_bytes(&EEPROM.B4_CH[6], {0x12, 0x31, 0x43, 0x00, 0x76, 0x07, 0x41, 0x84, 0x01, 0xF1});
    type("145");
    feed({keys::esc});
    channel_edit_panel_45(EEPROM.B4_CH, 6);
    EXPECT_EQ(at(0, 11, 16, 7), "06.0000");
    // Blanking on opening remains after Esc, including the 06.0000 offset, while the typed 145 is
    // dropped and the channel stays free.
    EXPECT_EQ(hex(&EEPROM.B4_CH[6], 16), "00 00 00 00 60 00 00 00 00 00 FF FF FF FF FF FF");
    EXPECT_EQ(EEPROM.BANK4_FLG[6], 0);
}

} // namespace

namespace
{

// The text of an error panel's message in frame k, or empty when it shows none there.
std::string message_in(const platform::frame &f, const std::string &m)
{
    const int n = std::max(29, static_cast<int>(m.size()));
    return f.text(10, (80 - (n + 2)) / 2 + 1, static_cast<int>(m.size()));
}

// A changed frequency that only one reference can tune takes that reference at once, as the
// list shows before OK; one both fit leaves the reference; OK refuses a changed side off its
// reference's raster, naming the reference that fits, with the focus where to mend it; an
// untouched side keeps its bytes even off its raster.
TEST_F(channel_test, channel_editor_123_reference_follows_the_frequency)
{
    struct {
        const char *name;
        u8 reference;                     // RCV_REF stored
        std::vector<unsigned short> keys; // after the typed receive frequency
        const char *typed;
        const char *list_after_tab; // the reference list's two rows once the field is left
        const char *message;        // refused by OK, or null
        const char *focus;          // the cursor after the message
        const char *stored;         // bytes 0-9 after OK
    } cases[] = {
        {"6.25 follows",
         0x00,
         {keys::tab, keys::enter},
         "145.6125",
         "│5.00│►6.25│",
         nullptr,
         nullptr,
         "12 56 14 00 60 14 00 00 01 00"},
        {"5.00 follows",
         0xFF,
         {keys::tab, keys::enter},
         "145.6100",
         "►5.00││6.25│",
         nullptr,
         nullptr,
         "10 56 14 00 60 14 00 00 FE 00"},
        {"both fit: as it was",
         0x01,
         {keys::tab, keys::enter},
         "145.6000",
         "│5.00│►6.25│",
         nullptr,
         nullptr,
         "00 56 14 00 60 14 00 00 01 00"},
        {"neither fits: refused",
         0x00,
         {keys::tab, keys::enter},
         "145.6110",
         "►5.00││6.25│",
         "145.6110 fits neither reference (5.00 or 6.25 kHz)",
         "10,15",
         nullptr},
        // Enter in the field: the reference follows, and OK takes the channel at once.
        {"Enter in the field",
         0x00,
         {keys::enter},
         "145.6125",
         nullptr,
         nullptr,
         nullptr,
         "12 56 14 00 60 14 00 00 01 00"},
    };
    for (const auto &c : cases) {
        SetUp();
        EEPROM.BANK1_FLG[3] = 1;
        set_bytes(&EEPROM.B_CH[0][3], {0x00, 0x50, 0x14, 0x00, 0x60, 0x14, 0, 0, c.reference, 0});
        type(c.typed);
        hl().feed(c.keys);
        if (c.message) {
            feed({keys::enter, keys::esc}); // closes the message; Esc ends the editor
        }
        const int result = channel_edit_panel_123(EEPROM.B_CH[0], 3);
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        if (c.list_after_tab) {
            // Frame 9 awaits the key after Tab.
            EXPECT_EQ(at(9, 13, 31, 6) + at(9, 14, 31, 6), c.list_after_tab) << c.name;
        }
        if (c.message) {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_EQ(message_in(frame(10), c.message), c.message) << c.name;
            EXPECT_EQ(cursor(11), c.focus) << c.name;
        } else {
            EXPECT_EQ(result, 1) << c.name;
            EXPECT_EQ(hex(&EEPROM.B_CH[0][3], 10), c.stored) << c.name;
        }
    }
}

TEST_F(channel_test, channel_editor_123_ok_refuses_a_changed_side_off_its_raster)
{
    // 145.5125 on 6.25, 146.0000 on 5.00: the user picks 5.00 on the receive side.
    EEPROM.BANK1_FLG[3] = 1;
    set_bytes(&EEPROM.B_CH[0][3], {0x12, 0x55, 0x14, 0x00, 0x60, 0x14, 0, 0, 0x01, 0x00});
    const std::string m = "145.5125 is not on the 5.00 kHz raster: reference 6.25 fits";
    // Tab to the receive reference (item 5), Up to 5.00, Enter: refused; the message closed,
    // the focus is on the reference list; Down to 6.25 and Enter takes it.
    feed({keys::tab, keys::tab, keys::tab, keys::tab, keys::up, keys::enter, keys::enter,
          keys::down, keys::enter});
    EXPECT_EQ(channel_edit_panel_123(EEPROM.B_CH[0], 3), 1);
    EXPECT_EQ(message_in(frame(6), m), m);
    EXPECT_EQ(at(7, 13, 31, 6), "►5.00│"); // back in the reference list
    EXPECT_EQ(hex(&EEPROM.B_CH[0][3], 10), "12 55 14 00 60 14 00 00 01 00");

    // The transmit side: 146.0125 typed with its reference on 5.00.
    hl().frames.clear();
    const std::string t = "Transmit 146.0125 is not on the 5.00 kHz raster: reference 6.25 fits";
    feed({0x1400}); // Alt-T
    type("146.0125");
    feed({keys::tab, keys::tab, keys::tab, keys::tab, keys::up, keys::enter, keys::enter,
          keys::esc});
    EXPECT_EQ(channel_edit_panel_123(EEPROM.B_CH[0], 3), 0);
    bool shown = false;
    for (std::size_t k = 0; k < frames(); ++k) {
        shown = shown || message_in(frame(k), t) == t;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(cursor(frames() - 1), "13,70"); // the transmit reference list, on 5.00

    // Untouched, a side off its raster keeps its bytes: OK, and OK after a tone was changed.
    for (const auto &keys :
         {std::vector<unsigned short>{keys::enter},
          std::vector<unsigned short>{keys::tab, keys::tab, keys::down, keys::enter}}) {
        set_bytes(&EEPROM.B_CH[0][3], {0x12, 0x56, 0x14, 0x10, 0x60, 0x14, 0, 0, 0x00, 0x01});
        hl().feed(keys);
        EXPECT_EQ(channel_edit_panel_123(EEPROM.B_CH[0], 3), 1);
        EXPECT_EQ(hex(&EEPROM.B_CH[0][3], 6), "12 56 14 10 60 14");
        EXPECT_EQ(hex(&EEPROM.B_CH[0][3].RCV_REF, 2), "00 01");
    }
}

// Banks 4-5 tune the frequency and the transmit frequency its offset reaches with one
// reference: it follows a changed frequency or offset, and OK refuses a channel it cannot tune.
// A typed sign that disagrees with the Shift list is refused; one that agrees is taken.
TEST_F(channel_test, channel_editor_45_reference_offset_and_sign)
{
    bank_sel_select = 4;
    struct {
        const char *name;
        u8 shift;
        std::vector<std::string> typed; // frequency, then offset tries
        const char *message;            // for the first offset try, or null
        const char *list_after;         // the reference list's rows at the end, or null
        int result;
        const char *stored; // bytes 0-9 after OK
    } cases[] = {
        {"6.25 follows the frequency",
         0x00,
         {"145.6125", "0.6"},
         nullptr,
         "│5.00│►6.25│",
         1,
         "12 56 14 00 06 00 00 00 01 00"},
        {"a minus sign with minus",
         0x00,
         {"145.0000", "-0.6"},
         nullptr,
         nullptr,
         1,
         "00 50 14 00 06 00 00 00 00 00"},
        {"a plus sign with plus",
         0x01,
         {"145.0000", "+0.6"},
         nullptr,
         nullptr,
         1,
         "00 50 14 00 06 00 00 00 00 01"},
        {"no sign or a blank one",
         0x01,
         {"145.0000", " 0.6"},
         nullptr,
         nullptr,
         1,
         "00 50 14 00 06 00 00 00 00 01"},
        {"a plus sign with minus",
         0x00,
         {"145.0000", "+0.6", "0.6"},
         "+ disagrees with the Shift list: the direction is set with Shift",
         nullptr,
         1,
         "00 50 14 00 06 00 00 00 00 00"},
        {"a minus sign with plus",
         0x01,
         {"145.0000", "-0.6", "0.6"},
         "- disagrees with the Shift list: the direction is set with Shift",
         nullptr,
         1,
         "00 50 14 00 06 00 00 00 00 01"},
    };
    for (const auto &c : cases) {
        SetUp();
        bank_sel_select = 4;
        EEPROM.BANK4_FLG[1] = 1;
        set_bytes(&EEPROM.B4_CH[1], {0x00, 0x50, 0x14, 0x00, 0x50, 0x00, 0, 0, 0, c.shift});
        type(c.typed[0]);
        feed({keys::tab});
        for (std::size_t i = 1; i < c.typed.size(); ++i) {
            type(c.typed[i]);
            feed({keys::tab});
            if (i == 1 && c.message) {
                feed({keys::enter}); // closes the message
            }
        }
        feed({keys::enter});
        EXPECT_EQ(channel_edit_panel_45(EEPROM.B4_CH, 1), c.result) << c.name;
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        EXPECT_EQ(hex(&EEPROM.B4_CH[1], 10), c.stored) << c.name;
        bool shown = c.message == nullptr;
        for (std::size_t k = 0; c.message && k + 1 < frames(); ++k) {
            if (message_in(frame(k), c.message) == c.message) {
                shown = true;
                EXPECT_EQ(cursor(k + 1), "11,16") << c.name; // back in the offset field
            }
        }
        EXPECT_TRUE(shown) << c.name;
        if (c.list_after) {
            EXPECT_EQ(at(frames() - 1, 14, 31, 6) + at(frames() - 1, 15, 31, 6), c.list_after)
                << c.name;
        }
    }
    // An offset that takes the transmit frequency below 000.0000: refused, back to the offset.
    SetUp();
    bank_sel_select = 4;
    EEPROM.BANK4_FLG[1] = 1;
    set_bytes(&EEPROM.B4_CH[1], {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0});
    type("003");
    feed({keys::tab});
    type("6");
    feed({keys::enter, keys::enter, keys::esc});
    EXPECT_EQ(channel_edit_panel_45(EEPROM.B4_CH, 1), 0);
    const std::string m = "The offset takes the transmit frequency out of 000.0000-999.9999";
    EXPECT_EQ(message_in(frame(frames() - 2), m), m);
    EXPECT_EQ(cursor(frames() - 1), "11,16");
}

// OK and F10 with no field changed keep every byte of the image, whatever it holds: every
// panel over random images.
TEST_F(channel_test, ok_and_f10_untouched_keep_every_byte_of_random_images)
{
    std::uint32_t seed = 0x31u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<u8>(seed >> 24);
    };
    for (int round = 0; round < 40; ++round) {
        u8 *bytes = reinterpret_cast<u8 *>(&EEPROM);
        for (std::size_t k = 0; k < sizeof(eep); ++k) {
            bytes[k] = next();
        }
        // Tone indexes that name no tone keep the editors' OK refused until a tone is picked:
        // here the tones name one. The flags are in use, so the editors do not blank.
        for (int bank = 1; bank <= 5; ++bank) {
            for (int k = 0; k < channels_of_bank(bank); ++k) {
                u8 *r = channel_record(EEPROM, bank, k);
                r[6] = static_cast<u8>((r[6] & 0xC0) | (r[6] & 0x3F) % tone_count);
                r[7] = static_cast<u8>((r[7] & 0xC0) | (r[7] & 0x3F) % tone_count);
                bank_flags(EEPROM, bank)[k] |= 0x01;
            }
        }
        const image_copy before;
        struct {
            const char *what;
            std::vector<unsigned short> keys;
            int (*panel)();
        } panels[] = {
            {"general, OK", {keys::enter}, general_data_panel},
            {"general, Tab through", std::vector<unsigned short>(9, keys::tab), nullptr},
            {"general 2, OK", {keys::enter}, general2_data_panel},
        };
        for (const auto &p : panels) {
            hl().feed(p.keys);
            if (p.panel) {
                EXPECT_EQ(p.panel(), 1) << p.what;
            } else {
                hl().feed({keys::enter});
                EXPECT_EQ(general_data_panel(), 1) << p.what;
            }
            EXPECT_TRUE(before.unchanged()) << p.what << " round " << round;
        }
        // General 2 with every field entered and left with Tab, then OK.
        hl().feed(std::vector<unsigned short>(8, keys::tab));
        hl().feed({keys::enter});
        EXPECT_EQ(general2_data_panel(), 1);
        EXPECT_TRUE(before.unchanged()) << "general 2, Tab through, round " << round;
        for (int bank = 1; bank <= 5; ++bank) {
            bank_sel_select = bank;
            hl().feed({keys::tab, keys::tab, keys::tab, keys::f10});
            bank_inf_panel();
            EXPECT_TRUE(before.unchanged()) << "bank " << bank << " F10, round " << round;
            const int k = next() % channels_of_bank(bank);
            hl().feed(
                {keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::enter});
            const int stored = bank <= 3   ? channel_edit_panel_123(EEPROM.B_CH[bank - 1], k)
                               : bank == 4 ? channel_edit_panel_45(EEPROM.B4_CH, k)
                                           : channel_edit_panel_45(EEPROM.B5_CH, k);
            EXPECT_EQ(stored, 1) << "bank " << bank;
            EXPECT_TRUE(before.unchanged())
                << "bank " << bank << " channel " << k << " OK, round " << round;
            EXPECT_EQ(hl().keys_left(), 0u);
        }
    }
}

} // namespace
