/*
 * Runs the two general data panels from scripted keys and checks the screens they draw, the bytes
 * they leave in the global EEPROM and the int they return. A test puts bytes into EEPROM and hands
 * a whole key script to general() or general2(); the panel reads keys until it ends, and the
 * recorded frames and the image are then compared with expected text and bytes. EEPROM, the key
 * queue and the frame list are shared by the runs within one test, so the table loops that run a
 * panel call data_init() before a case. The last test calls the two text validators directly.
 */
#include <cstring>
#include <string>
#include <vector>

#include "editors/general.h"
#include "image/eep.h"
#include "kit/misc.h"
#include "platform/keys.h"
#include "support/focus_trail.h"
#include "support/screen_fixture.h"

namespace {

using platform::frame;
using platform::key_of_char;

using platform::keys::alt_a, platform::keys::alt_b, platform::keys::alt_c, platform::keys::alt_d,
    platform::keys::alt_e, platform::keys::alt_k, platform::keys::alt_l, platform::keys::alt_m,
    platform::keys::alt_n, platform::keys::alt_p, platform::keys::alt_r, platform::keys::alt_t,
    platform::keys::alt_v;

// The two key hints take 41 characters and the 39 blanks fill them up to 80, the full width read
// by text(24, 0, 80). A change to the hint text needs the blank count changed with it.
const std::string key_line = " Tab Next Field  Shift-Tab Previous Field" + std::string(39, ' ');

// Keys of typed text.
std::vector<unsigned short> typed(const std::string &text)
{
    std::vector<unsigned short> out;
    for (char c : text) {
        out.push_back(key_of_char(c));
    }
    return out;
}

// Joins key scripts, so that plain key lists and typed() text can be chained in one expression.
// The left operand is taken by value and grown, which leaves the caller's vector as it was:
// "changes" can be reused for each case. A braced list cannot be an operand of +, which is why the
// lists in these chains are written out as std::vector<unsigned short>{...}.
std::vector<unsigned short> operator+(std::vector<unsigned short> a,
                                      const std::vector<unsigned short> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A copy of the whole image, byte for byte. Comparing two such copies shows a change in a field
// the test does not name, and a copy taken before a run stays valid when EEPROM is written or
// reset afterwards.
std::string image_bytes()
{
    return std::string(reinterpret_cast<const char *>(&EEPROM), sizeof EEPROM);
}

// The length is given, so zero bytes inside a field are part of the result. A plain literal on the
// other side of a comparison ends at its first zero; expected values that hold zeros are therefore
// built as std::string with a length, as in std::string("AB9\0\0\0", 6).
std::string bytes(const u8 *field, int n)
{
    return std::string(reinterpret_cast<const char *>(field), static_cast<std::size_t>(n));
}

class general_test : public screen_test
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the image is made blank, then recording is
        // switched on. first(), last() and the focus trails read recorded frames, so they depend
        // on that flag being set before a panel runs.
        screen_test::SetUp();
        data_init();
        hl().record_frames = true;
    }
    // Runs a panel over the keys; every key must be used.
    int run(int (*panel)(), const std::vector<unsigned short> &keys)
    {
        // Frames of an earlier run are dropped before the keys go in, so first() and last() speak
        // of the latest run even in a test that runs a panel many times.
        hl().frames.clear();
        hl().feed(keys);
        // The result is 1 when the panel ended through OK and 0 when it ended with Esc or Cancel;
        // the tests rely on these two values.
        int result = panel();
        // A panel that ends too early leaves keys in the queue. This catches it even where the
        // result and the bytes happen to be the expected ones.
        EXPECT_EQ(hl().keys_left(), 0u);
        return result;
    }
    int general(const std::vector<unsigned short> &keys) { return run(general_data_panel, keys); }
    int general2(const std::vector<unsigned short> &keys)
    {
        return run(general2_data_panel, keys);
    }
    // The screen as the panel opened, before its first key took effect. The reference points into
    // the frame list, which the next run clears, so it must be read before another panel is
    // started. There must have been a run already, since front() of an empty list is undefined.
    const frame &first() const { return headless->frames.front(); }
    // A frame shows the screen on which the next key was awaited: a script of six keys that runs
    // to its end gives six frames. The last one is therefore the screen just before the key that
    // ended the panel, and shows the effect of the key before it.
    const frame &last() const { return headless->frames.back(); }
};

// ---- GENERAL DATA ----

TEST_F(general_test, general_panel_on_the_blank_image)
{
    // Row 24 gets a content of its own first. The panel writes its key hints there, and a restore
    // that merely blanked the row would otherwise go unnoticed.
    put_area(24, 0, 1, 80, 3, 'x', 0x4F);
    const std::string row24 = row(24);
    const std::string before = cells();
    EXPECT_EQ(general({keys::esc}), 0);
    const frame &f = first();
    const char *expected[] = {
        "┌───────────────────────────────GENERAL DATA────────────────────────────────╖",
        "│ Landline Call:    Bell level:    ANI sent upon:                           ║",
        "│ (•) 1*            │01 ↑          (•) Not Used                             ║",
        "│ ( ) 2*            │02 ░          ( ) PTT push                             ║",
        "│                   ►03 ▓          ( ) PTT release                          ║",
        "│                   │04 ↓          ( ) PTT push&release                     ║",
        "│ Key lock:                                                                 ║",
        "│ (•) Keylock off   Volume level:  ANI data (*=E,#=F)                       ║",
        "│ ( ) Keylock on    │01 ↑           16 digits max:     DSQ (3 digits):      ║",
        "│                   │02 ░                              000                  ║",
        "│                   ►03 ▓                                                   ║",
        "│                   │04 ↓          Beep:                                    ║",
        "│                                   ( ) beep off                            ║",
        "│                                   (•) beep on                             ║",
        "│                                                                           ║",
        "│         OK<ENTER>▄               Transmit power:                          ║",
        "│          ▀▀▀▀▀▀▀▀▀                (•) Low                                 ║",
        "│                                   ( ) High                                ║",
        "│         Cancel<ESC>▄                                                      ║",
        "│          ▀▀▀▀▀▀▀▀▀▀▀                                                      ║",
        "╘═══════════════════════════════════════════════════════════════════════════╝",
    };
    // The box is 21 rows by 77 columns with its corner at row 2, column 2, so character i of
    // expected[r] is the cell at row 2 + r, column 2 + i. The dot of "(•) 1*" is character 3 of
    // expected[2], which is row 4, column 5, the cell where the cursor is expected below. The
    // other coordinates in these tests can be found from the drawings in the same way.
    for (int r = 0; r < 21; ++r) {
        EXPECT_EQ(f.text(2 + r, 2, 77), expected[r]) << r;
    }
    EXPECT_EQ(f.text(24, 0, 80), key_line);
    EXPECT_EQ(f.attr(24, 1), color_data.menu_bold_color);
    EXPECT_EQ(f.attr(24, 4), color_data.menu_text_color);
    EXPECT_EQ(f.attr(3, 4), color_data.menu_bold_color); // hot letter L
    EXPECT_EQ(f.attr(3, 5), color_data.menu_text_color);
    // Two labels begin with "ANI". Alt-A leads to "ANI sent upon", so the digit field takes its
    // second letter, N, as hot letter, and that is the cell drawn bold here.
    EXPECT_EQ(f.attr(9, 38), color_data.menu_bold_color); // the N of ANI data
    // The focus starts on the landline call.
    EXPECT_EQ(f.attr(4, 4), color_data.select_color);
    EXPECT_EQ(f.cursor.row, 4);
    EXPECT_EQ(f.cursor.col, 5);
    // Esc gives back the screen and row 24 as they were.
    EXPECT_EQ(row(24), row24);
    EXPECT_EQ(cells(), before);
}

// Loads values other than those of the blank image and checks that each of them is shown as its
// own choice, list row or text. Esc ends the panel at once, so the first frame is the one of
// interest.
TEST_F(general_test, general_panel_on_a_programmed_image)
{
    EEPROM.TEL_SND = 0x82;
    EEPROM.KEY_LOCK = 1;
    EEPROM.BELL = 7;
    EEPROM.VOL = 0;
    EEPROM.ANI_TIMING = 2;
    // The digits are stored two to a byte, high half first. These bytes read 1 2 3 A C D E F 0 9
    // and then B: E is shown as "*", F as "#", and B ends the number, which gives "123ACD*#09" and
    // six blanks for the rest of the 16 places.
    const u8 ani[8] = {0x12, 0x3A, 0xCD, 0xEF, 0x09, 0xBB, 0xBB, 0xBB};
    std::memcpy(EEPROM.ANI_16, ani, 8);
    // Three digits take one byte and a half: 9, E and F are shown as "9*#", and the low half of
    // the second byte is not a digit of the code.
    EEPROM.ANI_3[0] = 0x9E;
    EEPROM.ANI_3[1] = 0xF0;
    EEPROM.BEEP = 0;
    EEPROM.TX_POWER = 1;
    general({keys::esc});
    const frame &f = first();
    EXPECT_EQ(f.text(4, 4, 6) + f.text(5, 4, 6), "( ) 1*(•) 2*");
    EXPECT_EQ(f.text(9, 4, 15) + f.text(10, 4, 15), "( ) Keylock off(•) Keylock on ");
    // BELL 7: "07" chosen, the list from its fifth row; VOL 0: "00" chosen at the top.
    EXPECT_EQ(f.text(4, 22, 3) + f.text(5, 22, 3) + f.text(6, 22, 3) + f.text(7, 22, 3),
              "│04│05│06►07");
    EXPECT_EQ(f.text(10, 22, 3) + f.text(11, 22, 3) + f.text(12, 22, 3) + f.text(13, 22, 3),
              "►00│01│02│03");
    EXPECT_EQ(f.text(6, 37, 3), "(•)");
    EXPECT_EQ(f.text(4, 38, 1) + f.text(5, 38, 1) + f.text(7, 38, 1), "   ");
    EXPECT_EQ(f.text(11, 38, 16), "123ACD*#09      ");
    EXPECT_EQ(f.text(11, 57, 3), "9*#");
    EXPECT_EQ(f.text(14, 38, 12) + f.text(15, 38, 12), "(•) beep off( ) beep on ");
    EXPECT_EQ(f.text(18, 38, 7) + f.text(19, 38, 8), "( ) Low(•) High");
}

// One pass with Tab through the panel, changing each item on the way and pressing Enter on OK. The
// new values all differ from the blank image, so a field that was not written shows up. Up on the
// first choice of "ANI sent upon" wraps round to the last, which stores 3; Space on "beep on"
// wraps to "beep off", which stores 0.
TEST_F(general_test, general_panel_ok_writes_every_field)
{
    const std::string before = image_bytes();
    const auto keys = std::vector<unsigned short>{keys::down, keys::tab,  // landline 2*
                                                  keys::down, keys::tab,  // key lock on
                                                  keys::end, keys::tab,   // bell 07
                                                  keys::home, keys::tab,  // volume 00
                                                  keys::up, keys::tab} +  // PTT push&release
                      typed("12ab*#") + std::vector<unsigned short>{keys::tab} + typed("7d") +
                      std::vector<unsigned short>{keys::tab, keys::space, keys::tab, // beep off
                                                  keys::down, keys::tab,             // high
                                                  keys::enter};                      // OK
    EXPECT_EQ(general(keys), 1);
    EXPECT_EQ(EEPROM.TEL_SND, 0x82);
    EXPECT_EQ(EEPROM.KEY_LOCK, 1);
    EXPECT_EQ(EEPROM.BELL, 7);
    EXPECT_EQ(EEPROM.VOL, 0);
    EXPECT_EQ(EEPROM.ANI_TIMING, 3);
    // "12AB*#": B is no storable digit and ends the number after 1, 2 and A.
    EXPECT_EQ(bytes(EEPROM.ANI_16, 8), "\x12\xAB\xBB\xBB\xBB\xBB\xBB\xBB");
    // "7d" fills two of the three places: 7 and D make 0x7D, the free third place gets the end
    // mark B, and the unused half byte is 0, which gives 0xB0.
    EXPECT_EQ(bytes(EEPROM.ANI_3, 2), "\x7D\xB0");
    EXPECT_EQ(EEPROM.BEEP, 0);
    EXPECT_EQ(EEPROM.TX_POWER, 1);
    // Nothing else changed.
    std::string after = image_bytes();
    // The places that may differ are set back to their old bytes, and the rest must then be equal.
    // Listed here are the offsets of the seven one-byte fields; the loop after it covers ten more,
    // 0x1B0 to 0x1B9, for the 16 digits (8 bytes) and the 3 digits (2 bytes). If the image layout
    // moves, these offsets must move with it.
    for (std::size_t at : {0x041u, 0x042u, 0x043u, 0x044u, 0x045u, 0x059u, 0x1BAu}) {
        after[at] = before[at];
    }
    for (std::size_t at = 0x1B0; at < 0x1BA; ++at) {
        after[at] = before[at];
    }
    EXPECT_EQ(after, before);
    // The texts were normalised on leaving their fields, and show the digits stored.
    EXPECT_EQ(last().text(11, 38, 16), "12A∙∙∙∙∙∙∙∙∙∙∙∙∙");
    EXPECT_EQ(last().text(11, 57, 3), "7D∙");
}

TEST_F(general_test, general_panel_esc_and_cancel_change_nothing)
{
    // Changes the first five items and stops with the focus on the sixth, the ANI digit field. The
    // endings rely on that: "99" is typed into this field without a move, and the others jump with
    // Alt-R to the transmit power, from which one Tab reaches OK and two reach Cancel.
    const std::vector<unsigned short> changes = {keys::down, keys::tab, keys::down, keys::tab,
                                                 keys::end,  keys::tab, keys::home, keys::tab,
                                                 keys::up,   keys::tab};
    struct {
        const char *name;
        std::vector<unsigned short> ending;
    } cases[] = {
        {"Esc in a radio set", {alt_r, keys::down, keys::esc}},
        {"Esc in the ANI field", typed("99") + std::vector<unsigned short>{keys::esc}},
        {"Cancel with Enter", {alt_r, keys::tab, keys::tab, keys::enter}},
        {"Cancel with Space", {alt_r, keys::tab, keys::tab, keys::space}},
        {"Esc from OK", {alt_r, keys::tab, keys::esc}},
    };
    for (const auto &c : cases) {
        data_init();
        // Taken after data_init(), so it is the blank image itself and the comparison covers every
        // byte a cancelled panel might have written.
        const std::string before = image_bytes();
        EXPECT_EQ(general(changes + c.ending), 0) << c.name;
        EXPECT_EQ(image_bytes(), before) << c.name;
    }
}

// A choice left as the panel opened on it keeps its stored byte on OK, whatever value that is
// (0x83 shows as "2*", 5 as "Keylock on"); a choice the user changed is written in its normal form.
TEST_F(general_test, general_panel_keeps_untouched_choices_and_normalises_changed_ones)
{
    struct {
        // A pointer to member lets one loop load, run and check a different one-byte field in each
        // case.
        u8 eep::*field;
        u8 stored;
        int row, col; // where the dot shows on opening
        std::vector<unsigned short> keys;
        // The normal forms are 0x81 and 0x82 for TEL_SND and 0 and 1 for the others. Up from a
        // stored 0x83, shown as "2*", writes 0x81; Down from 0x81 writes 0x82 and does not bring
        // 0x83 back.
        u8 written;
    } cases[] = {
        {&eep::TEL_SND, 0x83, 5, 5, {keys::enter}, 0x83},
        {&eep::TEL_SND, 0x00, 5, 5, {keys::enter}, 0x00},
        {&eep::TEL_SND, 0x81, 4, 5, {keys::enter}, 0x81},
        {&eep::KEY_LOCK, 5, 10, 5, {keys::enter}, 5},
        {&eep::BEEP, 0xFF, 15, 39, {keys::enter}, 0xFF},
        {&eep::TX_POWER, 2, 19, 39, {keys::enter}, 2},
        {&eep::TX_POWER, 7, 19, 39, {keys::enter}, 7},
        // Changed, then changed back: the choice it opened on, so the stored byte.
        {&eep::KEY_LOCK, 5, 10, 5, {alt_k, keys::up, keys::down, keys::enter}, 5},
        {&eep::TEL_SND, 0x83, 5, 5, {keys::up, keys::enter}, 0x81},
        {&eep::TEL_SND, 0x81, 4, 5, {keys::down, keys::enter}, 0x82},
        {&eep::KEY_LOCK, 5, 10, 5, {alt_k, keys::up, keys::enter}, 0},
        {&eep::KEY_LOCK, 0, 9, 5, {alt_k, keys::down, keys::enter}, 1},
        {&eep::BEEP, 0, 14, 39, {alt_e, keys::down, keys::enter}, 1},
        {&eep::TX_POWER, 0, 18, 39, {alt_r, keys::down, keys::enter}, 1},
    };
    for (const auto &c : cases) {
        data_init();
        EEPROM.*c.field = c.stored;
        const std::string before = image_bytes();
        // OK returns 1 whether or not anything was changed.
        EXPECT_EQ(general(c.keys), 1);
        EXPECT_EQ(first().text(c.row, c.col, 1), "•") << int(c.stored);
        EXPECT_EQ(EEPROM.*c.field, c.written) << int(c.stored);
        // The one field under test is put back to what was loaded, so the comparison of the whole
        // image covers all the other bytes.
        EEPROM.*c.field = c.stored;
        EXPECT_EQ(image_bytes(), before) << "no other byte changed, " << int(c.stored);
    }
}

// The digit fields turn letters into capitals when the focus leaves them by Tab, Shift-Tab or a
// hot key. F1 does not do so: its first Esc closes the help's message, the second ends the panel,
// and "12ab" is still in small letters. A normalisation moved to another place in the field's loop
// must keep this difference.
TEST_F(general_test, digit_fields_are_normalised_when_left_except_with_esc_or_f1)
{
    struct {
        std::vector<unsigned short> keys;
        const char *shown; // the field after the last key
    } cases[] = {
        {typed("12ac") + std::vector<unsigned short>{keys::tab, keys::esc}, "12AC"},
        {typed("12ac") + std::vector<unsigned short>{keys::shift_tab, keys::esc}, "12AC"},
        {typed("ad9") + std::vector<unsigned short>{alt_l, keys::esc}, "AD9∙"},
        {typed("12ab") + std::vector<unsigned short>{keys::f1, keys::esc, keys::esc}, "12ab"},
    };
    for (const auto &c : cases) {
        data_init();
        // Alt-N puts the focus on the ANI digits. The last frame is drawn after the field was left
        // and before the final Esc, so it shows the text as the leaving key made it; a "∙" is a
        // place with nothing in it.
        general(std::vector<unsigned short>{alt_n} + c.keys);
        EXPECT_EQ(last().text(11, 38, 4), c.shown);
    }
    // The DSQ field takes 3 characters and is normalised the same way.
    data_init();
    general(std::vector<unsigned short>{alt_n, keys::tab} + typed("acd") +
            std::vector<unsigned short>{keys::tab, keys::esc});
    EXPECT_EQ(last().text(11, 57, 3), "ACD");
}

// What remains on the screen after a field is left must be what OK would store. The text is cut at
// the first character that cannot be stored: a blank, a sign, or B, E and F typed as letters. B is
// the end mark in the image, and the codes E and F belong to "*" and "#". So "7e9" becomes "7",
// although 9 would be a digit again.
TEST_F(general_test, digit_fields_show_the_digits_they_store_when_left)
{
    struct {
        const char *name;
        bool dsq;
        const char *typed;
        // Cut text leaves empty places, drawn as "∙", while blanks that merely follow the digits
        // stay as blanks. The two look different on the screen but store the same end marks.
        const char *shown;  // the field after it was left with Tab
        // "*#0d" is stored as E F 0 D, the bytes 0xEF 0x0D, with 0xBB filling the other six. In
        // the three-digit field "1 2" keeps the 1 alone: 1, B, B and a zero half byte, which is
        // 0x1B 0xB0.
        std::string stored; // ANI_16 or ANI_3 after OK
    } cases[] = {
        {"a blank inside", false, "12 34", "12∙∙", "\x12\xBB\xBB\xBB\xBB\xBB\xBB\xBB"},
        {"an E inside", false, "7e9", "7∙∙∙", "\x7B\xBB\xBB\xBB\xBB\xBB\xBB\xBB"},
        {"a B after A", false, "12ab", "12A∙", "\x12\xAB\xBB\xBB\xBB\xBB\xBB\xBB"},
        {"F first: nothing stored", false, "fe9", "∙∙∙∙", std::string(8, '\xBB')},
        {"blanks only after the digits", false, "12  ", "12  ", "\x12\xBB\xBB\xBB\xBB\xBB\xBB\xBB"},
        {"all stored", false, "*#0d", "*#0D", "\xEF\x0D\xBB\xBB\xBB\xBB\xBB\xBB"},
        {"DSQ with a blank inside", true, "1 2", "1∙∙", "\x1B\xB0"},
        {"DSQ with a sign", true, "4-5", "4∙∙", "\x4B\xB0"},
        {"DSQ all stored", true, "a*c", "A*C", std::string("\xAE\xC0", 2)},
    };
    for (const auto &c : cases) {
        data_init();
        const auto to_field = c.dsq ? std::vector<unsigned short>{alt_n, keys::tab}
                                    : std::vector<unsigned short>{alt_n};
        // Each case runs twice from a blank image: first Tab and Esc, to see the field after it
        // was left, then Enter straight from the field, to see the bytes. The second run also
        // shows that OK cuts the text itself and does not depend on a Tab before it.
        general(to_field + typed(c.typed) + std::vector<unsigned short>{keys::tab, keys::esc});
        EXPECT_EQ(last().text(11, c.dsq ? 57 : 38, c.dsq ? 3 : 4), c.shown) << c.name;
        data_init();
        general(to_field + typed(c.typed) + std::vector<unsigned short>{keys::enter});
        EXPECT_EQ(c.dsq ? bytes(EEPROM.ANI_3, 2) : bytes(EEPROM.ANI_16, 8), c.stored) << c.name;
    }
}

// Too long a number must be refused, not shortened in silence. One digit over the limit is tried
// for both fields, then a number of the right length is entered after the message.
TEST_F(general_test, digit_fields_refuse_more_digits_than_they_hold)
{
    struct {
        const char *name;
        bool dsq;
        const char *typed; // too long for the field
        const char *message;
        // The first character typed into a field that has just been entered replaces its old text,
        // so the number can be typed again without deleting the refused one.
        const char *retyped; // after the message
        std::string stored;
    } cases[] = {
        {"DSQ, 4 digits", true, "1234", "Expecting 3 digits at most", "123", "\x12\x30"},
        {"ANI, 17 digits", false, "12345678901234567", "Expecting 16 digits at most",
         "1234567890123456", "\x12\x34\x56\x78\x90\x12\x34\x56"},
    };
    for (const auto &c : cases) {
        data_init();
        const auto to_field = c.dsq ? std::vector<unsigned short>{alt_n, keys::tab}
                                    : std::vector<unsigned short>{alt_n};
        // Tab is refused with the message; Enter closes it and the field runs again.
        general(to_field + typed(c.typed) + std::vector<unsigned short>{keys::tab, keys::enter} +
                typed(c.retyped) + std::vector<unsigned short>{keys::enter});
        bool shown = false;
        std::size_t k = 0;
        // Looks for the frame that shows the message instead of counting keys, since the two cases
        // type texts of different lengths. The whole of row 10 is searched, so the column of the
        // message is left open. After the loop k is the index of that frame, or the number of
        // frames if there was none.
        for (; k < hl().frames.size(); ++k) {
            if (hl().frames[k].text(10, 0, 80).find(c.message) != std::string::npos) {
                shown = true;
                break;
            }
        }
        // These two are ASSERTs because the lines after them index frame k + 1, which must exist.
        ASSERT_TRUE(shown) << c.name;
        // Back in the same field after the message.
        ASSERT_LT(k + 1, hl().frames.size()) << c.name;
        EXPECT_EQ(hl().frames[k + 1].cursor.row, 11) << c.name;
        EXPECT_EQ(hl().frames[k + 1].cursor.col, c.dsq ? 57 : 38) << c.name;
        EXPECT_EQ(c.dsq ? bytes(EEPROM.ANI_3, 2) : bytes(EEPROM.ANI_16, 8), c.stored) << c.name;
    }
    // Exactly as many digits as the field holds are taken.
    data_init();
    general({alt_n, keys::tab, key_of_char('9'), key_of_char('8'), key_of_char('7'), keys::enter});
    // 9, 8 and 7 fill all three places, so there is no end mark: 0x98, then 7 with the zero half
    // byte, 0x70.
    EXPECT_EQ(bytes(EEPROM.ANI_3, 2), "\x98\x70");
}

// An empty field and a field of zeros are different things in the image. The code 000 is three
// real digits and is stored as two zero bytes; an emptied field is stored as end marks.
TEST_F(general_test, empty_digit_fields_and_the_blank_dsq_code)
{
    // The blank image: 16 blank ANI digits and the DSQ code 000 are stored back as they were.
    EXPECT_EQ(general({keys::enter}), 1);
    EXPECT_EQ(bytes(EEPROM.ANI_16, 8), std::string(8, '\xBB'));
    EXPECT_EQ(bytes(EEPROM.ANI_3, 2), std::string(2, '\0'));
    // Both fields emptied: end marks only.
    const u8 ani[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56};
    // Digits are loaded first so that the end marks checked below must come from the panel. Typing
    // "1" replaces all sixteen of them and Backspace takes the "1" away, which leaves a field that
    // was edited and is empty, not one that was never touched.
    std::memcpy(EEPROM.ANI_16, ani, 8);
    general(std::vector<unsigned short>{alt_n} + typed("1") +
            std::vector<unsigned short>{keys::backspace, keys::tab} + typed("1") +
            std::vector<unsigned short>{keys::backspace, keys::enter});
    EXPECT_EQ(bytes(EEPROM.ANI_16, 8), std::string(8, '\xBB'));
    EXPECT_EQ(bytes(EEPROM.ANI_3, 2), "\xBB\xB0");
}

TEST_F(general_test, general_panel_hot_keys_and_focus_moves)
{
    // Each route reaches one field and changes it; Enter then writes the image.
    struct {
        const char *name;
        std::vector<unsigned short> keys;
        u8 eep::*field;
        // Values one step away from the blank image: bell 03 and Down give 4, volume 03 and Up
        // give 2, and Beep, which opens on its second choice, wraps to 0 with Down. The cases
        // about buttons expect the blank image's value, as they change nothing and only have to
        // end through OK.
        u8 expected;
    } cases[] = {
        {"Alt-R", {alt_r, keys::down, keys::enter}, &eep::TX_POWER, 1},
        {"r typed in a radio set", {key_of_char('r'), keys::down, keys::enter}, &eep::TX_POWER,
         1},
        {"Alt-E", {alt_e, keys::down, keys::enter}, &eep::BEEP, 0},
        {"Alt-K", {alt_k, keys::down, keys::enter}, &eep::KEY_LOCK, 1},
        {"Alt-L back", {alt_k, alt_l, keys::down, keys::enter}, &eep::TEL_SND, 0x82},
        {"Alt-A", {alt_a, keys::down, keys::enter}, &eep::ANI_TIMING, 1},
        {"Alt-B", {alt_b, keys::down, keys::enter}, &eep::BELL, 4},
        {"Alt-V", {alt_v, keys::up, keys::enter}, &eep::VOL, 2},
        {"Shift-Tab wraps to Cancel, Up to OK", {keys::shift_tab, keys::up, keys::space},
         &eep::TEL_SND, 0x81},
        {"Tab wraps from Cancel", {alt_r, keys::tab, keys::tab, keys::tab, keys::down,
                                   keys::enter}, &eep::TEL_SND, 0x82},
        {"Right and Left between the buttons",
         {alt_r, keys::tab, keys::right, keys::left, keys::enter}, &eep::TX_POWER, 0},
        {"F1 keeps the focus", {alt_k, keys::f1, keys::esc, keys::down, keys::enter}, &eep::KEY_LOCK, 1},
        {"other keys keep the focus", {alt_r, alt_m, keys::f10, keys::down, keys::enter},
         &eep::TX_POWER, 1},
    };
    for (const auto &c : cases) {
        data_init();
        std::string before = image_bytes();
        general(c.keys);
        EXPECT_EQ(EEPROM.*c.field, c.expected) << c.name;
        // The place of the field is worked out from its address within EEPROM, and the expected
        // byte is set in the old copy. The comparison then allows this single change and no other.
        before[reinterpret_cast<const u8 *>(&(EEPROM.*c.field)) -
               reinterpret_cast<const u8 *>(&EEPROM)] = static_cast<char>(c.expected);
        EXPECT_EQ(image_bytes(), before) << c.name;
    }
}

// The focus keys of GENERAL DATA, item by item: Tab and Shift-Tab round all eleven, the cursor
// keys from the buttons (in both forms) to the next or previous item of the same ring, the hot
// keys (and their letters on a radio set or a button), F1 and the keys that move nothing.
TEST_F(general_test, general_panel_focus_keys)
{
    // The cell each item keeps the cursor on, on the blank image: the five radio sets' first
    // choice, the lists' chosen rows, the start of the two digit fields, the two buttons.
    const std::vector<focus_cell> cells = {{4, 5},   {9, 5},   {6, 23},  {12, 23},
                                           {4, 38},  {11, 38}, {11, 57}, {15, 39},
                                           {18, 39}, {17, 12}, {20, 12}};
    // The item numbers count from 1 in the order of the cell list, one for each frame. As the
    // first frame precedes the first key, eleven Tabs and an Esc give twelve numbers, beginning
    // and ending with item 1. No hot key here leads to item 7, the DSQ digits, which are reached
    // with Tab from item 6.
    const focus_case cases[] = {
        {"Tab round every item",
         walk(11, keys::tab, keys::esc),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}},
        {"Shift-Tab round every item",
         walk(11, keys::shift_tab, keys::esc),
         {1, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"Right, Down from the buttons",
         {alt_r, keys::tab, keys::right, keys::down, keys::esc},
         {1, 9, 10, 11, 1}},
        {"grey Right, grey Down from the buttons",
         {alt_r, keys::tab, keys::grey_down, keys::grey_right, keys::esc},
         {1, 9, 10, 11, 1}},
        {"Left, Up from the buttons to the item before OK",
         {alt_r, keys::tab, keys::tab, keys::left, keys::up, keys::esc},
         {1, 9, 10, 11, 10, 9}},
        {"grey Left, grey Up from the buttons",
         {alt_r, keys::tab, keys::tab, keys::grey_up, keys::grey_left, keys::esc},
         {1, 9, 10, 11, 10, 9}},
        {"hot keys",
         {alt_k, alt_b, alt_v, alt_a, alt_n, alt_e, alt_r, alt_l, keys::esc},
         {1, 2, 3, 4, 5, 6, 8, 9, 1}},
        {"letters on radio sets and buttons",
         {key_of_char('k'), key_of_char('r'), keys::tab, key_of_char('b'), keys::esc},
         {1, 2, 9, 10, 3}},
        // The help's message (there is no help file here) takes the first Esc, the cursor left
        // where it was.
        {"F1 keeps the focus", {alt_k, keys::f1, keys::esc, keys::esc}, {1, 2, 2, 2}},
        {"keys that are not the panel's", {alt_r, alt_m, keys::f10, keys::esc}, {1, 9, 9, 9}},
        {"Enter from a field ends the panel", {alt_a, keys::tab, keys::enter}, {1, 5, 6}},
    };
    for (const focus_case &c : cases) {
        // Adds the name and the keys of the case to any failure reported inside this pass of the
        // loop.
        SCOPED_TRACE(std::string(c.name) + ": " + key_names_of(c.keys));
        data_init();
        general(c.keys);
        // Turns the cursor position of each frame into an item number, so a wrong move is seen at
        // the step where it happens and not just in the final focus.
        EXPECT_EQ(focus_trail(hl().frames, cells), c.items);
    }
}

// The focus keys of GENERAL DATA 2, as above over its ten items.
TEST_F(general_test, general2_panel_focus_keys)
{
    // The order runs down the left column (items 1 to 4), then the middle code and the delay (5
    // and 6), then the password feature and the password (7 and 8), then OK and Cancel. In a list
    // the cursor stands one column to the right of the "►" mark: the mark of TOT is in column 4,
    // the cursor in column 5.
    const std::vector<focus_cell> cells = {{4, 5},   {8, 5},  {14, 5}, {18, 5},  {4, 28},
                                           {10, 28}, {4, 56}, {8, 55}, {17, 34}, {17, 47}};
    // Bare letters act as hot keys on radio sets and buttons, but in the password field they are
    // text. That is why one case goes d, p and then Alt-A and Tab, and tries the bare m only on
    // the OK button: items 1, 3, 7, 8, 9 and 5.
    const focus_case cases[] = {
        {"Tab round every item",
         walk(10, keys::tab, keys::esc),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
        {"Shift-Tab round every item",
         walk(10, keys::shift_tab, keys::esc),
         {1, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"Right, Down from the buttons",
         {alt_a, keys::tab, keys::right, keys::down, keys::esc},
         {1, 8, 9, 10, 1}},
        {"grey Right, grey Down from the buttons",
         {alt_a, keys::tab, keys::grey_down, keys::grey_right, keys::esc},
         {1, 8, 9, 10, 1}},
        {"Left, Up from the buttons to the item before OK",
         {alt_a, keys::tab, keys::tab, keys::left, keys::up, keys::esc},
         {1, 8, 9, 10, 9, 8}},
        {"grey Left, grey Up from the buttons",
         {alt_a, keys::tab, keys::tab, keys::grey_up, keys::grey_left, keys::esc},
         {1, 8, 9, 10, 9, 8}},
        {"hot keys",
         {alt_t, alt_d, alt_b, alt_m, alt_e, alt_p, alt_a, alt_c, keys::esc},
         {1, 2, 3, 4, 5, 6, 7, 8, 1}},
        {"Alt-M from the password", {alt_a, alt_m, keys::esc}, {1, 8, 5}},
        {"letters on radio sets and buttons",
         {key_of_char('d'), key_of_char('p'), alt_a, keys::tab, key_of_char('m'), keys::esc},
         {1, 3, 7, 8, 9, 5}},
        {"F1 keeps the focus", {alt_p, keys::f1, keys::esc, keys::esc}, {1, 7, 7, 7}},
        {"keys that are not the panel's", {alt_d, alt_r, keys::f10, keys::esc}, {1, 3, 3, 3}},
        {"Enter from a field ends the panel", {alt_c, keys::tab, keys::enter}, {1, 1, 2}},
    };
    for (const focus_case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + key_names_of(c.keys));
        data_init();
        general2(c.keys);
        EXPECT_EQ(focus_trail(hl().frames, cells), c.items);
    }
}

TEST_F(general_test, general_panel_keeps_stored_values_that_have_no_choice)
{
    // Every item passed through with Tab, by hot key, and OK.
    const std::vector<unsigned short> pass_through = {
        keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab,
        keys::tab, keys::tab, alt_b,     alt_v,     alt_a,     alt_l,     keys::tab,
        keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab,
        keys::tab, keys::enter};
    // The radio set has choices 0 to 3 and both lists have rows 00 to 07, so these three timings,
    // BELL 8 and VOL 200 match nothing the panel can mark. Passing over the items must not turn
    // them into the nearest valid choice.
    for (u8 timing : {4, 9, 255}) {
        data_init();
        EEPROM.ANI_TIMING = timing;
        EEPROM.BELL = 8;
        EEPROM.VOL = 200;
        const std::string before = image_bytes();
        EXPECT_EQ(general(pass_through), 1);
        EXPECT_EQ(image_bytes(), before) << int(timing);
    }
    // No dot in the ANI set and no marked level: the lists show their last rows.
    const frame &f = first();
    // The frame comes from the last run of the loop, with timing 255. Rows 4 to 7 hold the ANI
    // choices and the bell list, rows 10 to 13 the volume list, hence r + 6. A plain "│" in column
    // 22, in place of "►", means that no level is marked.
    for (int r = 4; r <= 7; ++r) {
        EXPECT_EQ(f.text(r, 38, 1), " ") << r;
        EXPECT_EQ(f.text(r, 22, 1), "│") << r;
        EXPECT_EQ(f.text(r + 6, 22, 1), "│") << r;
    }
    EXPECT_EQ(f.text(4, 23, 2) + f.text(7, 23, 2), "0407");
    // Picking a choice stores it: the first move chooses the focused choice or the top row.
    struct {
        // With nothing marked, the first move picks and does not step: Down on the radio set gives
        // 0, and a second Space is needed for 1. In the bell list Up picks the top row shown, 04,
        // while End goes to 07 and the Up after it to 06. Digits typed in a list select the row
        // with that text, "02" for 2.
        std::vector<unsigned short> keys;
        u8 eep::*field;
        u8 expected;
    } picks[] = {
        {{alt_a, keys::down, keys::enter}, &eep::ANI_TIMING, 0},
        {{alt_a, keys::space, keys::space, keys::enter}, &eep::ANI_TIMING, 1},
        {{alt_b, keys::up, keys::enter}, &eep::BELL, 4},
        {{alt_b, keys::end, keys::up, keys::enter}, &eep::BELL, 6},
        {{alt_v, key_of_char('0'), key_of_char('2'), keys::enter}, &eep::VOL, 2},
    };
    for (const auto &p : picks) {
        data_init();
        EEPROM.ANI_TIMING = 9;
        EEPROM.BELL = 8;
        EEPROM.VOL = 200;
        general(p.keys);
        // The cases have no names, so the first two keys, in hex, tell which one failed.
        EXPECT_EQ(EEPROM.*p.field, p.expected) << std::hex << p.keys[0] << " " << p.keys[1];
    }
}

// ---- GENERAL DATA 2 ----

TEST_F(general_test, general2_panel_on_the_blank_image)
{
    // Row 24 is given other text before the screen is saved, as in the test of the first panel, to
    // make the restore visible.
    put_area(24, 0, 1, 80, 3, 'x', 0x4F);
    const std::string before = cells();
    EXPECT_EQ(general2({keys::esc}), 0);
    const frame &f = first();
    const char *expected[] = {
        "┌─────────────────────────────GENERAL DATA 2 ─────────────────────────────╖",
        "│ Cloning:               Middle code:                Password feature:    ║",
        "│ (•) Allowed            ►0↑                         (•) Off              ║",
        "│ ( ) Not allowed        │1▓                         ( ) On               ║",
        "│                        │2░                                              ║",
        "│ TOT:                   │3↓                         Password:            ║",
        "│ ►000↑                                              ∙∙∙∙∙∙               ║",
        "│ │030▓                  Delay for 1st digit DTMF:                        ║",
        "│ │060░                  (•) 400 ms                                       ║",
        "│ │090↓                  ( ) 1000 ms                                      ║",
        "│                                                                         ║",
        "│ DTMF burst-time:                                                        ║",
        "│ (•) 60 ms                                                               ║",
        "│ ( ) 120 ms                                                              ║",
        "│                                                                         ║",
        "│ Busy Channel Lock Out:        OK<ENTER>▄   Cancel<ESC>▄                 ║",
        "│ (•) Off                        ▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀▀                 ║",
        "│ ( ) On                                                                  ║",
        "│                                                                         ║",
        "╘═════════════════════════════════════════════════════════════════════════╝",
    };
    // Twenty rows of 75 columns from row 2, column 2; positions follow from the drawing as in the
    // first panel.
    for (int r = 0; r < 20; ++r) {
        EXPECT_EQ(f.text(2 + r, 2, 75), expected[r]) << r;
    }
    EXPECT_EQ(f.text(24, 0, 80), key_line);
    // P is the hot letter of "Password feature", so the password field itself answers to the
    // second letter of its label, A.
    EXPECT_EQ(f.attr(7, 56), color_data.menu_bold_color); // the a of Password
    EXPECT_EQ(f.attr(4, 4), color_data.select_color);
    EXPECT_EQ(cells(), before);
}

TEST_F(general_test, general2_panel_on_a_programmed_image)
{
    // Values such as CLONE 7 and BCLO 3 are no normal form, yet must show as the second choice of
    // their sets.
    EEPROM.CLONE = 7;
    EEPROM.TOT = 15;
    EEPROM.DTMF_BURST = 1;
    EEPROM.BCLO = 3;
    // The list has twelve rows, 0 to 9, "*" and "#", but the last two are stored as 14 and 15. The
    // stored value is thus not the row number from there on: 14 is the eleventh row, and 10 to 13
    // have no row at all.
    EEPROM.CALL_MID = 14;
    EEPROM.CALL_WAIT = 1;
    EEPROM.PASSWORD_FLG = 1;
    std::memcpy(EEPROM.PASSWORD, "AB1\0\0\0", 6);
    general2({keys::esc});
    const frame &f = first();
    EXPECT_EQ(f.text(4, 4, 3) + f.text(5, 4, 15), "( )(•) Not allowed");
    // TOT 15: "450" chosen, the list on its rows 14 to 16 with the fourth row empty.
    EXPECT_EQ(f.text(8, 4, 4) + f.text(9, 4, 4) + f.text(10, 4, 4) + f.text(11, 4, 4),
              "│390│420►450│   ");
    EXPECT_EQ(f.text(14, 4, 3) + f.text(15, 4, 3), "( )(•)");
    EXPECT_EQ(f.text(18, 4, 3) + f.text(19, 4, 3), "( )(•)");
    // CALL_MID 14: "*" chosen, the list from its ninth row.
    EXPECT_EQ(f.text(4, 27, 2) + f.text(5, 27, 2) + f.text(6, 27, 2) + f.text(7, 27, 2),
              "│8│9►*│#");
    EXPECT_EQ(f.text(10, 27, 3) + f.text(11, 27, 3), "( )(•)");
    EXPECT_EQ(f.text(4, 55, 3) + f.text(5, 55, 3), "( )(•)");
    EXPECT_EQ(f.text(8, 55, 6), "AB1∙∙∙");
}

TEST_F(general_test, general2_panel_ok_writes_every_field)
{
    // A full six-character password is put in first, so that leftovers of it behind a shorter new
    // one would be seen in the bytes checked below.
    std::memcpy(EEPROM.PASSWORD, "OLDPWD", 6);
    const std::string before = image_bytes();
    // Down, Up and Space each leave a set of two on its other choice, Up because it wraps from the
    // first to the last. End picks the last row of a list: 450, stored as 15 because the rows go
    // up by 30, and "#", stored as 15 as well. After the password one Tab reaches OK.
    const auto keys = std::vector<unsigned short>{keys::down, keys::tab,  // not allowed
                                                  keys::end, keys::tab,   // TOT 450
                                                  keys::up, keys::tab,    // 120 ms
                                                  keys::space, keys::tab, // BCLO on
                                                  keys::end, keys::tab,   // middle code #
                                                  keys::down, keys::tab,  // 1000 ms
                                                  keys::down, keys::tab} + // password on
                      typed("ab9") + std::vector<unsigned short>{keys::tab, keys::enter};
    EXPECT_EQ(general2(keys), 1);
    EXPECT_EQ(EEPROM.CLONE, 1);
    EXPECT_EQ(EEPROM.TOT, 15);
    EXPECT_EQ(EEPROM.DTMF_BURST, 1);
    EXPECT_EQ(EEPROM.BCLO, 1);
    EXPECT_EQ(EEPROM.CALL_MID, 15);
    EXPECT_EQ(EEPROM.CALL_WAIT, 1);
    EXPECT_EQ(EEPROM.PASSWORD_FLG, 1);
    // Upper case, and zero bytes after the terminator, not the old password's "PWD".
    EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), std::string("AB9\0\0\0", 6));
    std::string after = image_bytes();
    // Thirteen bytes may change: the seven one-byte fields and the six of the password. Six
    // offsets are listed here, and the loop below covers the other seven, 0x1E8 to 0x1EE.
    for (std::size_t at : {0x05Au, 0x078u, 0x079u, 0x07Au, 0x07Bu, 0x07Cu}) {
        after[at] = before[at];
    }
    for (std::size_t at = 0x1E8; at < 0x1EF; ++at) {
        after[at] = before[at];
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(last().text(8, 55, 6), "AB9∙∙∙");
}

TEST_F(general_test, general2_panel_esc_and_cancel_change_nothing)
{
    // Changes the first seven items and then types into the password field, where the focus stays.
    // From there one Tab reaches OK, and a second Tab or Right reaches Cancel, as the last two
    // endings use it.
    const std::vector<unsigned short> changes = std::vector<unsigned short>{
        keys::down, keys::tab, keys::end, keys::tab, keys::up, keys::tab, keys::space, keys::tab,
        keys::end, keys::tab, keys::down, keys::tab, keys::down, keys::tab} + typed("secret");
    struct {
        const char *name;
        std::vector<unsigned short> ending;
    } cases[] = {
        {"Esc in the password field", {keys::esc}},
        {"Esc in a list", {alt_t, keys::home, keys::esc}},
        {"Cancel with Enter", {keys::tab, keys::tab, keys::enter}},
        {"Cancel with Space", {keys::tab, keys::right, keys::space}},
    };
    for (const auto &c : cases) {
        data_init();
        const std::string before = image_bytes();
        EXPECT_EQ(general2(changes + c.ending), 0) << c.name;
        EXPECT_EQ(image_bytes(), before) << c.name;
    }
}

TEST_F(general_test, general2_panel_normalisations_and_lists)
{
    struct {
        const char *name;
        u8 eep::*field;
        u8 stored;
        std::vector<unsigned short> keys;
        // For the lists the byte depends on the row, not on the step: Up from "*" (14) writes 9,
        // not 13, while Up from "#" (15) writes 14. TOT moves by one for each row, so Up from 450
        // turns 15 into 14.
        u8 written;
    } cases[] = {
        // Left as they opened, the choices keep their stored bytes; changed, they are written
        // as 0 or 1.
        {"CLONE 7 shows Not allowed, kept", &eep::CLONE, 7, {keys::enter}, 7},
        {"DTMF_BURST 9 kept", &eep::DTMF_BURST, 9, {keys::enter}, 9},
        {"BCLO 255 kept", &eep::BCLO, 255, {keys::enter}, 255},
        {"CALL_WAIT 2 kept", &eep::CALL_WAIT, 2, {keys::enter}, 2},
        {"PASSWORD_FLG 0x80 kept", &eep::PASSWORD_FLG, 0x80, {keys::enter}, 0x80},
        {"CLONE 7, changed there and back", &eep::CLONE, 7, {keys::up, keys::down, keys::enter}, 7},
        {"CLONE 0, Not allowed picked", &eep::CLONE, 0, {keys::down, keys::enter}, 1},
        {"DTMF_BURST 9, 60 ms picked", &eep::DTMF_BURST, 9, {alt_d, keys::up, keys::enter}, 0},
        {"BCLO 0, On picked", &eep::BCLO, 0, {alt_b, keys::down, keys::enter}, 1},
        {"CALL_WAIT 0, 1000 ms picked", &eep::CALL_WAIT, 0, {alt_e, keys::down, keys::enter}, 1},
        {"PASSWORD_FLG 0, On picked", &eep::PASSWORD_FLG, 0, {alt_p, keys::down, keys::enter}, 1},
        {"CALL_MID 14 kept", &eep::CALL_MID, 14, {keys::enter}, 14},
        {"CALL_MID 15 kept", &eep::CALL_MID, 15, {alt_m, keys::tab, keys::enter}, 15},
        {"CALL_MID 14, # picked", &eep::CALL_MID, 14, {alt_m, keys::down, keys::enter}, 15},
        {"CALL_MID 15, * picked", &eep::CALL_MID, 15, {alt_m, keys::up, keys::enter}, 14},
        {"CALL_MID 14, 9 picked", &eep::CALL_MID, 14, {alt_m, keys::up, keys::enter}, 9},
        {"CALL_MID 0, 9 typed", &eep::CALL_MID, 0, {alt_m, key_of_char('9'), keys::enter}, 9},
        {"TOT 0 kept", &eep::TOT, 0, {alt_t, keys::tab, keys::enter}, 0},
        {"TOT 15 kept", &eep::TOT, 15, {alt_t, keys::tab, keys::enter}, 15},
        {"TOT 15, 420 picked", &eep::TOT, 15, {alt_t, keys::up, keys::enter}, 14},
        {"TOT 0, 030 picked", &eep::TOT, 0, {alt_t, keys::down, keys::enter}, 1},
    };
    for (const auto &c : cases) {
        data_init();
        EEPROM.*c.field = c.stored;
        EXPECT_EQ(general2(c.keys), 1) << c.name;
        EXPECT_EQ(EEPROM.*c.field, c.written) << c.name;
    }
    // TOT 0 opens with "000" chosen at the top of the list.
    data_init();
    general2({keys::esc});
    EXPECT_EQ(first().text(8, 4, 4) + first().text(9, 4, 4), "►000│030");
}

TEST_F(general_test, general2_panel_keeps_stored_values_that_have_no_choice)
{
    // Eight Tabs lead from the first item to OK, the hot keys then jump back to TOT, the middle
    // code and the cloning set, and eight more Tabs reach OK again for Enter. The items before the
    // buttons are thus entered and left twice, the password field too.
    const std::vector<unsigned short> pass_through = {
        keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab,
        keys::tab, alt_t,     alt_m,     alt_c,     keys::tab, keys::tab, keys::tab,
        keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::enter};
    struct {
        // TOT has rows for 0 to 15, the middle code for 0 to 9, 14 and 15. The first four pairs
        // have no row for either value; the last two join a valid TOT, 15 and 0, with a middle
        // code outside its list, so a fault in one list is not hidden by the other.
        u8 tot, call_mid;
    } stored[] = {{16, 10}, {255, 11}, {100, 12}, {20, 13}, {15, 16}, {0, 255}};
    for (const auto &s : stored) {
        data_init();
        EEPROM.TOT = s.tot;
        EEPROM.CALL_MID = s.call_mid;
        std::memcpy(EEPROM.PASSWORD, "PASS01", 6);
        const std::string before = image_bytes();
        EXPECT_EQ(general2(pass_through), 1);
        EXPECT_EQ(image_bytes(), before) << int(s.tot) << " " << int(s.call_mid);
    }
    // CALL_MID 10 (the DTMF digit A): no entry marked, the list on its last rows.
    data_init();
    EEPROM.CALL_MID = 10;
    EEPROM.TOT = 16;
    general2({keys::esc});
    const frame &f = first();
    EXPECT_EQ(f.text(4, 27, 2) + f.text(5, 27, 2) + f.text(6, 27, 2) + f.text(7, 27, 2),
              "│8│9│*│#");
    EXPECT_EQ(f.text(8, 4, 4) + f.text(9, 4, 4) + f.text(10, 4, 4) + f.text(11, 4, 4),
              "│360│390│420│450");
    // Picking stores the choice.
    struct {
        // With TOT 16 the list shows 360 to 450, whose top row stores 12. Down picks that row and
        // the next Down gives 13. PgUp counts from the same top row and lands three rows higher,
        // on 270, which is stored as 9.
        std::vector<unsigned short> keys;
        u8 tot, call_mid;
    } picks[] = {
        {{alt_m, keys::down, keys::enter}, 16, 8},              // the top row shown, "8"
        {{alt_m, key_of_char('#'), keys::enter}, 16, 15},
        {{alt_t, keys::down, keys::down, keys::enter}, 13, 10}, // "360", then "390"
        {{alt_t, keys::home, keys::enter}, 0, 10},              // Home: the first entry
        {{alt_t, keys::pgup, keys::enter}, 9, 10},              // PgUp from the top row
    };
    for (const auto &p : picks) {
        data_init();
        EEPROM.CALL_MID = 10;
        EEPROM.TOT = 16;
        general2(p.keys);
        // Both fields are checked in each case: the one that was not picked must keep its value
        // without a row, 16 or 10.
        EXPECT_EQ(EEPROM.TOT, p.tot);
        EXPECT_EQ(EEPROM.CALL_MID, p.call_mid);
    }
}

TEST_F(general_test, password_rules)
{
    // An edited password of fewer than three characters is stored as six blanks: "qr" over SECRET
    // leaves no trace of either. From three characters up it is stored in capitals with zeros
    // behind it, "QRS" and three zeros, and six characters fill the field with no terminator. A
    // password that was not edited bypasses these rules and keeps all its bytes, even "A1", which
    // would be too short.
    struct {
        const char *name;
        const char *old_password; // 6 bytes
        // Typing at once replaces the old text. The case that edits in place therefore begins with
        // End, after which Backspace takes one letter off "PASS".
        std::vector<unsigned short> keys;
        std::string stored;
    } cases[] = {
        {"lower case left with Tab", "\0\0\0\0\0\0",
         typed("abc12z") + std::vector<unsigned short>{keys::tab, keys::enter}, "ABC12Z"},
        {"lower case left with Enter", "\0\0\0\0\0\0",
         typed("x-y") + std::vector<unsigned short>{keys::enter}, std::string("X-Y\0\0\0", 6)},
        {"left with Alt-M: capitals on OK", "\0\0\0\0\0\0",
         typed("abcd") + std::vector<unsigned short>{alt_m, keys::enter},
         std::string("ABCD\0\0", 6)},
        {"left with Esc from F1, then OK", "\0\0\0\0\0\0",
         typed("xyz") + std::vector<unsigned short>{keys::f1, keys::esc, alt_m, alt_c, keys::enter},
         std::string("XYZ\0\0\0", 6)},
        {"no characters", "SECRET",
         typed("x") + std::vector<unsigned short>{keys::backspace, keys::enter}, "      "},
        {"one character", "SECRET", typed("q") + std::vector<unsigned short>{keys::enter},
         "      "},
        {"two characters", "SECRET", typed("qr") + std::vector<unsigned short>{keys::enter},
         "      "},
        {"three characters after a longer one", "SECRET",
         typed("QRS") + std::vector<unsigned short>{keys::enter}, std::string("QRS\0\0\0", 6)},
        {"five characters", "SECRET", typed("12345") + std::vector<unsigned short>{keys::enter},
         std::string("12345\0", 6)},
        {"six characters, no terminator", "\0\0\0\0\0\0",
         typed("abcdef") + std::vector<unsigned short>{keys::enter}, "ABCDEF"},
        {"a seventh character is refused, then six are taken", "\0\0\0\0\0\0",
         typed("abcdefg") + std::vector<unsigned short>{keys::enter, keys::enter} +
             typed("abcdef") + std::vector<unsigned short>{keys::enter},
         "ABCDEF"},
        {"left alone: its bytes kept", "A1\0XYZ", {keys::enter}, std::string("A1\0XYZ", 6)},
        {"two characters typed over a short one", "A1\0XYZ",
         typed("b2") + std::vector<unsigned short>{keys::enter}, "      "},
        {"edited in place", "PASS\0\xAA",
         std::vector<unsigned short>{keys::end, keys::backspace, keys::enter},
         std::string("PAS\0\0\0", 6)},
    };
    for (const auto &c : cases) {
        data_init();
        // Copies exactly six bytes, since several of these passwords hold a zero in the middle,
        // with other bytes after it that matter to the test.
        std::memcpy(EEPROM.PASSWORD, c.old_password, 6);
        general2(std::vector<unsigned short>{alt_a} + c.keys);
        EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), c.stored) << c.name;
    }
    // A blank image keeps its six zero bytes on OK when the field was not changed; a stored
    // six-character password shows again in full.
    data_init();
    EXPECT_EQ(general2({keys::enter}), 1);
    EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), std::string(6, '\0'));
    std::memcpy(EEPROM.PASSWORD, "ABCDEF", 6);
    // Six characters leave no room for a terminator in the image, so reading the field must stop
    // after the sixth byte and not look for a zero.
    general2({keys::enter});
    EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), "ABCDEF");
    EXPECT_EQ(first().text(8, 55, 6), "ABCDEF");
}

// A password read from the radio or a file may hold a control character or a byte from 0x80 up.
// Left as it was stored it keeps its bytes, as every field the user did not change; edited, it
// must pass the check: the message, and the focus stays in the field until it does.
TEST_F(general_test, password_with_a_control_character_keeps_the_focus)
{
    // End keeps the stored text and puts the cursor behind it; the "x" then makes the field an
    // edited one with the control character still inside. Without End the "x" would replace the
    // text, and the bad character would be gone.
    const std::vector<unsigned short> edit = {keys::end, key_of_char('x')};
    struct {
        const char *name;
        // Some literals are written in two pieces because a hex escape takes in every hex digit
        // that follows: in "\x01cd" the letters c and d would become part of the number.
        const char *stored; // 6 bytes read from a file
        std::vector<unsigned short> keys;
        int result;
        std::string written; // when the panel ended with OK
    } cases[] = {
        {"untouched, Enter: kept", "\x85PWD\0\0", {keys::enter}, 1, std::string("\x85PWD\0\0", 6)},
        {"untouched, Tab and OK: kept",
         "ab\x01"
         "cd\0",
         {keys::tab, keys::enter},
         1,
         std::string("ab\x01"
                     "cd\0",
                     6)},
        // Tab gives the message; any key goes on; the field runs again with the same text.
        // Left with Alt-M the field is not checked, but OK is: the message again, then Esc.
        {"edited, Tab, then Alt-M and OK",
         "ab\x01"
         "cd\0",
         edit + std::vector<unsigned short>{keys::tab, keys::enter, alt_m, keys::enter, keys::enter,
                                            keys::esc},
         0, ""},
        {"edited, Enter, then Esc", "\x85PWD\0\0",
         edit + std::vector<unsigned short>{keys::enter, keys::space, keys::esc}, 0, ""},
        {"F1 leaves it as it is, OK does not", "x\x7F\x1Bz\0\0",
         edit + std::vector<unsigned short>{keys::f1, keys::esc, alt_m, keys::enter, keys::enter,
                                            keys::esc},
         0, ""},
        {"refused by OK, then retyped", "\x85PWD\0\0",
         edit + std::vector<unsigned short>{alt_m, keys::enter, keys::enter} + typed("ok1") +
             std::vector<unsigned short>{keys::enter},
         1, std::string("OK1\0\0\0", 6)},
        {"retyped", "\x01\x02\x03\0\0\0",
         edit + std::vector<unsigned short>{keys::tab, keys::enter} + typed("new") +
             std::vector<unsigned short>{keys::enter},
         1, std::string("NEW\0\0\0", 6)},
    };
    for (const auto &c : cases) {
        data_init();
        std::memcpy(EEPROM.PASSWORD, c.stored, 6);
        const std::string before = image_bytes();
        EXPECT_EQ(general2(std::vector<unsigned short>{alt_a} + c.keys), c.result) << c.name;
        // When the panel was left with Esc the whole image must be as before. After OK the
        // password alone is compared, as the script made no other change.
        if (c.result == 1) {
            EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), c.written) << c.name;
        } else {
            EXPECT_EQ(image_bytes(), before) << c.name;
        }
    }
    // The message, and the focus back in the field after it.
    data_init();
    std::memcpy(EEPROM.PASSWORD, "ab\x01\0\0\0", 6);
    general2(std::vector<unsigned short>{alt_a} + edit +
             std::vector<unsigned short>{keys::tab, keys::enter, keys::esc});
    // Six keys give six frames: the opening screen, then those after Alt-A, End and "x". Frame 4
    // follows the Tab and shows the message, frame 5 follows the Enter that closed it. The count
    // is asserted first because the indexes below depend on it.
    ASSERT_EQ(hl().frames.size(), 6u);
    const frame &error = hl().frames[4];
    EXPECT_EQ(error.text(10, 25, 29), "Expecting Normal Character   ");
    EXPECT_EQ(error.text(9, 24, 31).find("ERROR") != std::string::npos, true);
    EXPECT_EQ(hl().frames[5].cursor.row, 8);
    EXPECT_EQ(hl().frames[5].cursor.col, 55);
    // The check works from left to right and raises letters as it goes, so a and b are capitals
    // while the x behind the refused character is still small. The byte 0x01 is drawn as "☺".
    EXPECT_EQ(hl().frames[5].text(8, 55, 4), "AB☺x"); // letters before it were turned up
}

TEST_F(general_test, ok_checks_an_edited_password_however_its_field_was_left)
{
    struct {
        const char *name;
        const char *stored;
        // The second case goes to the button by a detour: Alt-C to the first item, Shift-Tab back
        // round to Cancel, Shift-Tab again to OK, then Space. The focus is thus far from the
        // password field when OK is pressed, and the check still has to run.
        std::vector<unsigned short> keys; // the last one is OK (Enter or the button)
    } cases[] = {
        {"left with Alt-M, Enter",
         "ab\xC4\0\0\0",
         {alt_a, keys::end, key_of_char('x'), alt_m, keys::enter}},
        {"the OK button",
         "\x1B"
         "abc\0\0",
         {alt_a, keys::end, key_of_char('x'), alt_m, alt_c, keys::shift_tab, keys::shift_tab,
          keys::space}},
    };
    for (const auto &c : cases) {
        data_init();
        std::memcpy(EEPROM.PASSWORD, c.stored, 6);
        const std::string before = image_bytes();
        // The message; Enter closes it and the focus is in the password field; Esc ends.
        EXPECT_EQ(general2(c.keys + std::vector<unsigned short>{keys::enter, keys::esc}), 0)
            << c.name;
        EXPECT_EQ(image_bytes(), before) << c.name;
        // The script ends with Enter and Esc, so the last frame but one is the screen that waited
        // for Enter, the message, and the last frame is the panel again, waiting for Esc. Counting
        // from the end makes the same lines fit scripts of different lengths.
        const std::size_t n = hl().frames.size();
        ASSERT_GE(n, 2u) << c.name;
        EXPECT_EQ(hl().frames[n - 2].text(10, 25, 26), "Expecting Normal Character") << c.name;
        EXPECT_EQ(hl().frames[n - 1].cursor.row, 8) << c.name;
        EXPECT_EQ(hl().frames[n - 1].cursor.col, 55) << c.name;
    }
    // Never entered, or entered and left as it was, a stored password keeps its bytes: small
    // letters, a control character and what follows its end.
    for (const char *stored : {"pw12\0\0", "ab\x01\0\0\0", "pw\0xyz"}) {
        // The first script goes straight to OK from the first item; the second enters the password
        // field and leaves it again without an edit.
        for (const auto &keys : {std::vector<unsigned short>{keys::enter},
                                 std::vector<unsigned short>{alt_a, keys::tab, keys::enter}}) {
            data_init();
            std::memcpy(EEPROM.PASSWORD, stored, 6);
            EXPECT_EQ(general2(keys), 1) << stored;
            // The length is needed here: one of the three passwords has "xyz" behind its zero, and
            // these bytes must be kept too.
            EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), std::string(stored, 6));
        }
    }
}

// A seventh character typed into the six places of the password would replace the sixth, and the
// radio would get a password nobody typed: it is refused, whichever way the field is left.
TEST_F(general_test, password_typed_past_its_field_is_refused)
{
    const std::string message = "Expecting 6 characters at most";
    struct {
        const char *name;
        // The first two scripts are refused on leaving the field. The other two leave it by ways
        // that do not check, Alt-M and F1, so the refusal comes from OK, and the fact that a
        // character was typed too many must have been kept until then.
        std::vector<unsigned short> keys; // after the typed text; the panel then ends with Esc
    } cases[] = {
        {"left with Tab", {keys::tab}},
        {"left with Enter", {keys::enter}},
        {"left with Alt-M, then OK", {alt_m, keys::enter}},
        {"F1 and back, then OK", {keys::f1, keys::esc, alt_m, keys::enter}},
    };
    for (const auto &c : cases) {
        data_init();
        const std::string before = image_bytes();
        // The message; Enter closes it and the focus is back in the password field; Esc ends.
        EXPECT_EQ(general2(std::vector<unsigned short>{alt_a} + typed("abcdefg") + c.keys +
                           std::vector<unsigned short>{keys::enter, keys::esc}),
                  0)
            << c.name;
        EXPECT_EQ(image_bytes(), before) << c.name;
        const std::size_t n = hl().frames.size();
        ASSERT_GE(n, 2u) << c.name;
        EXPECT_NE(hl().frames[n - 2].text(10, 0, 80).find(message), std::string::npos) << c.name;
        EXPECT_EQ(hl().frames[n - 1].cursor.row, 8) << c.name;
        EXPECT_EQ(hl().frames[n - 1].cursor.col, 55) << c.name;
    }
    // Tab again without an edit is refused again; an edit makes it a text of its own (the shown
    // "abcdeg", End on its last place, Backspace takes the "e" before the cursor).
    data_init();
    EXPECT_EQ(general2(std::vector<unsigned short>{alt_a} + typed("abcdefg") +
                       std::vector<unsigned short>{keys::tab, keys::enter, keys::tab, keys::enter,
                                                   keys::end, keys::backspace, keys::enter}),
              1);
    // Five letters and one zero: after End and Backspace the text is shorter than the field, and
    // Enter takes it without a further message.
    EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), std::string("ABCDG\0", 6));
}

TEST_F(general_test, general2_panel_hot_keys)
{
    struct {
        const char *name;
        std::vector<unsigned short> keys;
        // These fields open on their first choice or row in the blank image, so one Down on the
        // right item stores 1. If a hot key led to another item, the Down would change that one
        // and the field named here would stay 0.
        u8 eep::*field;
        u8 expected;
    } cases[] = {
        {"Alt-C", {alt_a, alt_c, keys::down, keys::enter}, &eep::CLONE, 1},
        {"Alt-T", {alt_t, keys::down, keys::enter}, &eep::TOT, 1},
        {"Alt-D", {alt_d, keys::down, keys::enter}, &eep::DTMF_BURST, 1},
        {"d typed in a radio set", {key_of_char('d'), keys::down, keys::enter},
         &eep::DTMF_BURST, 1},
        {"Alt-B", {alt_b, keys::down, keys::enter}, &eep::BCLO, 1},
        {"Alt-M", {alt_m, keys::down, keys::enter}, &eep::CALL_MID, 1},
        {"Alt-E", {alt_e, keys::down, keys::enter}, &eep::CALL_WAIT, 1},
        {"Alt-P", {alt_p, keys::down, keys::enter}, &eep::PASSWORD_FLG, 1},
        {"Right and Left between the buttons",
         {alt_p, keys::down, keys::tab, keys::tab, keys::right, keys::left, keys::enter},
         &eep::PASSWORD_FLG, 1},
        {"Tab wraps from Cancel", {alt_a, keys::tab, keys::tab, keys::tab, keys::down,
                                   keys::enter}, &eep::CLONE, 1},
        {"F1 keeps the focus", {alt_p, keys::f1, keys::esc, keys::down, keys::enter}, &eep::PASSWORD_FLG,
         1},
    };
    for (const auto &c : cases) {
        data_init();
        general2(c.keys);
        EXPECT_EQ(EEPROM.*c.field, c.expected) << c.name;
    }
}

// Calls the two validators without a panel around them. Both change the caller's buffer in place:
// they raise letters and end the text at a newline.
TEST_F(general_test, validate_ani_memory_and_validate_password)
{
    struct {
        const char *in;
        // The number of characters to look at: with 2, "abcd" becomes "ABcd" and the rest stays
        // small. Of the letters only a to f are raised, as "g*#e" shows. The newline in "ab\ncd"
        // cuts the text to "AB".
        int len;
        const char *out;
    } ani[] = {
        {"12abcdef", 8, "12ABCDEF"}, {"ab\ncd", 5, "AB"}, {"abcd", 2, "ABcd"},
        {"g*#e", 4, "g*#E"},         {"", 3, ""},
    };
    for (const auto &c : ani) {
        // Sixteen digits and the terminator.
        char buffer[17] = {};
        std::strcpy(buffer, c.in);
        EXPECT_EQ(validate_ani_memory(buffer, c.len), 1);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    struct {
        const char *in;
        // The check stops at a newline, so the 0x01 in "a\nb\x01" is cut off before it is looked
        // at and the result is 1. 0x7F counts as a normal character, and an empty text passes.
        int result;
        const char *out;
    } pw[] = {
        {"abz09", 1, "ABZ09"}, {"a\nb\x01", 1, "A"}, {"~\x7F", 1, "~\x7F"}, {"", 1, ""},
    };
    for (const auto &c : pw) {
        char buffer[7] = {};
        std::strcpy(buffer, c.in);
        EXPECT_EQ(validate_password(buffer), c.result) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    // One sample just below the blank, one at 0x80 and one at 0xFF: the characters accepted are
    // those from 0x20 to 0x7F. In two of them good letters come first, so the check must go beyond
    // the first character.
    for (const char *bad : {"a\x1F", "\x80", "ab\xFF"}) {
        char buffer[7] = {};
        std::strcpy(buffer, bad);
        // A refused character brings up the error message, which waits for a key. The Esc has to
        // be in the queue before the call, because the call does not return until the message is
        // closed.
        feed({keys::esc});
        EXPECT_EQ(validate_password(buffer), 0) << bad;
        EXPECT_EQ(hl().keys_left(), 0u); // the error panel took the key
    }
}

} // namespace
