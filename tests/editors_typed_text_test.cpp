// Typed texts in the real panels: a text that lost a typed character stays refused until its
// content changes, whatever keys come in between; a blank pushed out of a padded field is no
// loss; and a text left as it was shown keeps its stored bytes on OK.
#include <cstring>
#include <string>
#include <vector>

#include "editors/channel.h"
#include "editors/general.h"
#include "image/eep.h"
#include "kit/misc.h"
#include "platform/keys.h"
#include "support/screen_fixture.h"

namespace
{

using keylist = std::vector<unsigned short>;

using platform::keys::alt_a, platform::keys::alt_m, platform::keys::alt_n;

keylist typed(const std::string &text)
{
    keylist out;
    for (char c : text) {
        out.push_back(platform::key_of_char(c));
    }
    return out;
}

keylist operator+(keylist a, const keylist &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string bytes(const void *field, int n)
{
    return std::string(static_cast<const char *>(field), static_cast<std::size_t>(n));
}

std::string image_bytes()
{
    return bytes(&EEPROM, sizeof EEPROM);
}

void set_bytes(void *field, std::initializer_list<int> values)
{
    u8 *p = static_cast<u8 *>(field);
    for (int v : values) {
        *p++ = static_cast<u8>(v);
    }
}

// The keys that edit nothing, each as it is pressed in a field after a refusal: the cursor
// keys in both forms, Ins (twice, so the mode is as before), Up and Down, help and back, a key
// the field does not know, Backspace at the start and Del after the end of a short text.
struct idle_keys {
    const char *name;
    keylist keys;
};

const idle_keys idle[] = {
    {"nothing", {}},
    {"Home", {keys::home}},
    {"grey Home", {keys::grey_home}},
    {"End", {keys::end}},
    {"grey End", {keys::grey_end}},
    {"Left", {keys::left}},
    {"grey Left", {keys::grey_left}},
    {"Right", {keys::right}},
    {"grey Right", {keys::grey_right}},
    {"Up", {keys::up}},
    {"Down", {keys::down}},
    {"Ins twice", {keys::ins, keys::ins}},
    {"keypad Ins twice", {keys::pad_ins, keys::pad_ins}},
    {"F1 and back", {keys::f1, keys::esc}},
    {"F5", {0x3F00}},
    {"Home, Backspace", {keys::home, keys::backspace}},
    {"End, Left, Home, Right", {keys::end, keys::left, keys::home, keys::right}},
};

class typed_text_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        data_init();
        bank_sel_select = 1;
        hl().record_frames = true;
    }
    // How often the message came up: frames showing it that follow one that does not.
    int shown(const std::string &message) const
    {
        int n = 0;
        bool before = false;
        for (const auto &f : headless->frames) {
            bool now = false;
            for (int r = 8; r <= 12; ++r) {
                now = now || f.text(r, 0, 80).find(message) != std::string::npos;
            }
            n += now && !before;
            before = now;
        }
        return n;
    }
    void run(void (*panel)(), const keylist &keys)
    {
        hl().frames.clear();
        hl().feed(keys);
        panel();
        EXPECT_EQ(hl().keys_left(), 0u);
    }
};

void general_1()
{
    bank_sel_select = 1;
    general_data_panel();
}

void general_2()
{
    general2_data_panel();
}

void editor_123()
{
    bank_sel_select = 1;
    channel_edit_panel_123(EEPROM.B_CH[0], 8);
}

void editor_45()
{
    bank_sel_select = 4;
    channel_edit_panel_45(EEPROM.B4_CH, 2);
}

void bank_information()
{
    bank_sel_select = 1;
    bank_inf_panel();
}

const std::string frequency_message =
    "Expecting <digit><digit><digit>.<digit><digit><digit><digit>";
const std::string offset_message =
    "Expecting \"+\",\"-\",\" \"<digit><digit>.<digit><digit><digit><digit>";

// Every field that refuses a text that lost a typed character: how to reach it, what is typed
// (one character too many), the key that leaves it and the message.
struct refusing_field {
    const char *name;
    void (*panel)();
    keylist to_field;
    const char *overlong;
    unsigned short leave;
    std::string message;
};

const refusing_field refusing[] = {
    {"receive frequency, Tab", editor_123, {}, "446.00625", keys::tab, frequency_message},
    {"receive frequency, Enter", editor_123, {}, "446.00625", keys::enter, frequency_message},
    {"transmit frequency", editor_123, {0x1400}, "446.00625", keys::enter, frequency_message},
    {"bank 4 frequency", editor_45, {}, "146.52500", keys::enter, frequency_message},
    {"offset", editor_45, {keys::tab}, "-15.99751", keys::tab, offset_message},
    {"ANI data", general_1, {alt_n}, "12345678901234567", keys::tab, "Expecting 16 digits at most"},
    {"DSQ", general_1, {alt_n, keys::tab}, "1234", keys::enter, "Expecting 3 digits at most"},
    {"password, Enter",
     general_2,
     {alt_a},
     "ABCDEFG",
     keys::enter,
     "Expecting 6 characters at most"},
    {"password, Tab", general_2, {alt_a}, "ABCDEFG", keys::tab, "Expecting 6 characters at most"},
    {"bank name", bank_information, {}, "BANKXY", keys::f10, "Expecting 5 characters at most"},
};

// After the refusal (the message closed with Enter or with Esc), a key that edits nothing and
// the key that left the field again: refused again, and the panel then left with Esc stores
// nothing.
TEST_F(typed_text_test, a_refused_text_stays_refused_through_keys_that_edit_nothing)
{
    for (const auto &field : refusing) {
        for (const auto &k : idle) {
            for (unsigned short close : {keys::enter, keys::esc}) {
                SCOPED_TRACE(std::string(field.name) + ", " + k.name +
                             (close == keys::esc ? ", message closed with Esc" : ""));
                data_init();
                EEPROM.BANK1_FLG[8] = 1;
                EEPROM.BANK4_FLG[2] = 1;
                const std::string before = image_bytes();
                run(field.panel, field.to_field + typed(field.overlong) +
                                     keylist{field.leave, close} + k.keys +
                                     keylist{field.leave, keys::enter, keys::esc});
                EXPECT_EQ(shown(field.message), 2);
                EXPECT_EQ(image_bytes(), before);
            }
        }
    }
}

// The password left unchecked with Alt-M, entered again and left again without an edit: OK is
// still refused.
TEST_F(typed_text_test, the_password_stays_refused_when_left_and_entered_again)
{
    for (const auto &k : idle) {
        SCOPED_TRACE(k.name);
        data_init();
        const std::string before = image_bytes();
        run(general_2, keylist{alt_a} + typed("ABCDEFG") + keylist{alt_m, alt_a} + k.keys +
                           keylist{alt_m, keys::enter, keys::enter, keys::esc});
        EXPECT_EQ(shown("Expecting 6 characters at most"), 1);
        EXPECT_EQ(image_bytes(), before);
    }
}

// After the refusal, an edit makes the text one of its own, checked as it then stands.
TEST_F(typed_text_test, an_edit_after_the_refusal_is_taken)
{
    data_init();
    EEPROM.BANK1_FLG[8] = 1;
    // 446.0065 as shown; Backspace at its last place takes the 6: 446.005.
    run(editor_123, typed("446.00625") + keylist{keys::tab, keys::enter, keys::home, keys::end,
                                                 keys::backspace, keys::enter});
    EXPECT_EQ(bytes(EEPROM.B_CH[0][8].RXF, 3), "\x05\x60\x44");
    EXPECT_EQ(shown(frequency_message), 1);
    data_init();
    run(general_2, keylist{alt_a} + typed("ABCDEFG") +
                       keylist{keys::enter, keys::enter, keys::end, keys::del, keys::enter});
    EXPECT_EQ(bytes(EEPROM.PASSWORD, 6), std::string("ABCDE\0", 6));
}

// Insert and overwrite mode on full and padded fields: a blank pushed out is no loss, a
// character that is not a blank is.
TEST_F(typed_text_test, padded_fields_take_an_edit_that_fits)
{
    struct fit_case {
        const char *name;
        void (*panel)();
        bool overwrite;
        keylist keys;        // from the panel's start, up to and with the key that leaves the field
        std::string message; // shown when refused
        bool refused;
        const char *bank_name = "BANK1";
    } cases[] = {
        {"ANI 4175, a fifth digit", general_1, false,
         keylist{alt_n, keys::right, keys::right, keys::right, keys::right} + typed("9") +
             keylist{keys::tab},
         "Expecting 16 digits at most", false},
        {"ANI 4175, overwrite", general_1, true,
         keylist{alt_n, keys::ins, keys::right, keys::right, keys::right, keys::right} +
             typed("9") + keylist{keys::tab},
         "Expecting 16 digits at most", false},
        {"ANI 4175, at the start", general_1, false,
         keylist{alt_n, keys::home} + typed("9") + keylist{keys::tab},
         "Expecting 16 digits at most", false},
        {"DSQ 5, a second digit", general_1, false,
         keylist{alt_n, keys::tab, keys::right} + typed("6") + keylist{keys::tab},
         "Expecting 3 digits at most", false},
        {"DSQ 5, overwrite", general_1, true,
         keylist{alt_n, keys::tab, keys::ins, keys::right} + typed("6") + keylist{keys::tab},
         "Expecting 3 digits at most", false},
        {"DSQ 5, two digits in front", general_1, false,
         keylist{alt_n, keys::tab, keys::home} + typed("67") + keylist{keys::tab},
         "Expecting 3 digits at most", false},
        {"DSQ 5, three digits in front", general_1, false,
         keylist{alt_n, keys::tab, keys::home} + typed("678") + keylist{keys::tab},
         "Expecting 3 digits at most", true},
        {"full frequency, End and a digit", editor_123, false,
         keylist{keys::end} + typed("5") + keylist{keys::tab}, frequency_message, true},
        {"full frequency, overwrite End and a digit", editor_123, true,
         keylist{keys::ins, keys::end} + typed("0") + keylist{keys::tab}, frequency_message, false},
        {"full frequency, a digit inserted", editor_123, false,
         keylist{keys::right} + typed("5") + keylist{keys::tab}, frequency_message, true},
        {"bank name BANK1, a letter inserted", bank_information, false,
         keylist{keys::right} + typed("X") + keylist{keys::tab}, "Expecting 5 characters at most",
         true},
        {"bank name BANK1, End and a letter", bank_information, false,
         keylist{keys::end} + typed("X") + keylist{keys::tab}, "Expecting 5 characters at most",
         true},
        {"bank name BANK1, overwrite End and a letter", bank_information, true,
         keylist{keys::ins, keys::end} + typed("X") + keylist{keys::tab},
         "Expecting 5 characters at most", false},
        {"bank name BANK1, overwrite past the end", bank_information, true,
         keylist{keys::ins, keys::end} + typed("XY") + keylist{keys::tab},
         "Expecting 5 characters at most", true},
        {"bank name AB, letters inserted", bank_information, false,
         keylist{keys::right} + typed("XYZ") + keylist{keys::tab}, "Expecting 5 characters at most",
         false, "AB   "},
        {"bank name AB, one letter too many", bank_information, false,
         keylist{keys::right} + typed("XYZW") + keylist{keys::tab},
         "Expecting 5 characters at most", true, "AB   "},
        {"bank name typed, six letters", bank_information, false,
         typed("ABCDEF") + keylist{keys::tab}, "Expecting 5 characters at most", true},
        {"bank name typed, five letters", bank_information, false,
         typed("ABCDE") + keylist{keys::tab}, "Expecting 5 characters at most", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        data_init();
        set_bytes(EEPROM.ANI_16, {0x41, 0x75, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB});
        set_bytes(EEPROM.ANI_3, {0x5B, 0xB0});
        EEPROM.BANK1_FLG[8] = 1;
        set_bytes(&EEPROM.B_CH[0][8], {0x25, 0x51, 0x14, 0, 0, 0});
        std::memcpy(EEPROM.BANK[0].NAME, c.bank_name, 5);
        // Refused: the message, then Esc ends the panel. Taken: Esc ends it at once.
        run(c.panel, c.keys + (c.refused ? keylist{keys::enter, keys::esc} : keylist{keys::esc}));
        EXPECT_EQ(shown(c.message), c.refused ? 1 : 0);
    }
}

// What an edit that fits stores: the digits and the name as they now stand.
TEST_F(typed_text_test, edits_that_fit_are_stored)
{
    set_bytes(EEPROM.ANI_16, {0x41, 0x75, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB});
    set_bytes(EEPROM.ANI_3, {0x5B, 0xB0});
    run(general_1, keylist{alt_n, keys::right, keys::right, keys::right, keys::right} + typed("9") +
                       keylist{keys::tab, keys::right} + typed("6") + keylist{keys::enter});
    EXPECT_EQ(bytes(EEPROM.ANI_16, 8), "\x41\x75\x9B\xBB\xBB\xBB\xBB\xBB");
    EXPECT_EQ(bytes(EEPROM.ANI_3, 2), "\x56\xB0");
    std::memcpy(EEPROM.BANK[0].NAME, "AB   ", 5);
    run(bank_information, keylist{keys::right} + typed("XYZ") + keylist{keys::f10});
    EXPECT_EQ(bytes(EEPROM.BANK[0].NAME, 5), "AXYZB");
}

// OK without an edit stores back every byte of a text field as it was, also bytes that the
// field's text cannot show.
TEST_F(typed_text_test, ok_without_an_edit_changes_no_byte)
{
    struct untouched {
        const char *name;
        void (*panel)();
        keylist keys; // the field entered and left without an edit, then OK
        // False where the odd bytes make a text the field's check refuses when it is left.
        bool with_odd_bytes = true;
    } cases[] = {
        {"General data, never entered", general_1, {keys::enter}},
        {"General data, digit fields entered and left",
         general_1,
         {alt_n, keys::end, keys::tab, keys::home, keys::tab, keys::enter}},
        {"General data 2, never entered", general_2, {keys::enter}},
        {"General data 2, password entered and left",
         general_2,
         {alt_a, keys::end, keys::tab, keys::enter}},
        {"banks 1-3 editor, OK", editor_123, {keys::shift_tab, keys::shift_tab, keys::enter}},
        {"banks 1-3 editor, fields entered and left",
         editor_123,
         {keys::end, keys::tab, 0x1400, keys::home, keys::enter},
         false},
        {"banks 4-5 editor, never entered", editor_45, {keys::enter}},
        {"banks 4-5 editor, fields entered and left",
         editor_45,
         {keys::right, keys::tab, keys::end, keys::enter}},
    };
    // The blank image (zero password bytes), and one whose texts do not come back as bytes:
    // digits after an end mark, nibbles that are not decimal (in a transmit frequency, which is
    // checked only when its field is left), the high nibble of an offset.
    for (int odd = 0; odd < 2; ++odd) {
        for (const auto &c : cases) {
            if (odd && !c.with_odd_bytes) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (odd ? ", odd bytes" : ", blank image"));
            data_init();
            EEPROM.BANK1_FLG[8] = 1;
            EEPROM.BANK4_FLG[2] = 1;
            if (odd) {
                set_bytes(EEPROM.ANI_16, {0x12, 0xB3, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45});
                set_bytes(EEPROM.ANI_3, {0x1B, 0x70});
                std::memcpy(EEPROM.PASSWORD, "A1\0XYZ", 6);
                set_bytes(&EEPROM.B_CH[0][8], {0x25, 0x51, 0x14, 0x2A, 0x5F, 0x14});
                set_bytes(&EEPROM.B4_CH[2], {0x25, 0x31, 0x43, 0x00, 0x06, 0x21});
            }
            const std::string before = image_bytes();
            run(c.panel, c.keys);
            EXPECT_EQ(image_bytes(), before);
        }
    }
}

// F10 in the bank information panel keeps the stored bytes of a name left as it was shown,
// also bytes its text cannot show; a name typed is stored padded with spaces.
TEST_F(typed_text_test, f10_keeps_a_bank_name_left_as_it_was)
{
    struct name_case {
        const char *name;
        const char *stored; // 5 bytes
        keylist keys;
        std::string result;
    } cases[] = {
        {"F10 at once", "AB\0CD", {keys::f10}, std::string("AB\0CD", 5)},
        {"entered and left",
         "AB\0CD",
         {keys::end, keys::home, keys::tab, keys::f10},
         std::string("AB\0CD", 5)},
        {"a stored tab", "A\tB  ", {keys::f10}, "A\tB  "},
        {"edited", "AB\0CD", keylist{keys::end} + typed("X") + keylist{keys::f10}, "ABX  "},
        {"typed over", "BANK1", typed("AB") + keylist{keys::f10}, "AB   "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        data_init();
        std::memcpy(EEPROM.BANK[0].NAME, c.stored, 5);
        run(bank_information, c.keys);
        EXPECT_EQ(bytes(EEPROM.BANK[0].NAME, 5), c.result);
    }
}

} // namespace

namespace
{

// A terminal's paste in every kind of text field of the real panels: it is typed as if typed,
// its line ends dropped, so it never completes the panel. A paste longer than its field is
// refused as the same text typed is; one that fits is stored as typing it would store it.
TEST_F(typed_text_test, a_paste_is_typed_into_every_kind_of_field)
{
    for (const auto &field : refusing) {
        SCOPED_TRACE(field.name);
        data_init();
        EEPROM.BANK1_FLG[8] = 1;
        EEPROM.BANK4_FLG[2] = 1;
        const std::string before = image_bytes();
        hl().frames.clear();
        hl().feed(field.to_field);
        hl().paste(std::string(field.overlong) + "\r\n");
        hl().feed({field.leave, keys::enter, keys::esc});
        EXPECT_NO_THROW(field.panel());
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(shown(field.message), 1);
        EXPECT_EQ(image_bytes(), before);
    }
    struct fitting {
        const char *name;
        void (*panel)();
        keylist to_field;
        std::string pasted;
        keylist after; // the keys that complete the panel
        const void *field;
        std::string stored;
    } fits[] = {
        {"receive frequency",
         editor_123,
         {},
         "146.52\r\n",
         {keys::enter},
         EEPROM.B_CH[0][8].RXF,
         "\x20\x65\x14"},
        {"offset",
         editor_45,
         {keys::tab},
         "1.2\r",
         {keys::enter},
         EEPROM.B4_CH[2].OFFSET,
         std::string("\x00\x12\x00", 3)},
        {"ANI data",
         general_1,
         {alt_n},
         "12*#\r\n",
         {keys::enter},
         EEPROM.ANI_16,
         "\x12\xEF\xBB\xBB\xBB\xBB\xBB\xBB"},
        {"password", general_2, {alt_a}, "abc\t123\r", {keys::enter}, EEPROM.PASSWORD, "ABC123"},
        {"bank name", bank_information, {}, "NEW\r\n", {keys::f10}, EEPROM.BANK[0].NAME, "NEW  "},
    };
    for (const auto &f : fits) {
        SCOPED_TRACE(f.name);
        data_init();
        EEPROM.BANK1_FLG[8] = 1;
        EEPROM.BANK4_FLG[2] = 1;
        set_bytes(EEPROM.B4_CH[2].VHF, {0x00, 0x50, 0x14}); // 145.000 MHz: the offset fits
        hl().frames.clear();
        hl().feed(f.to_field);
        hl().paste(f.pasted);
        hl().feed(f.after);
        EXPECT_NO_THROW(f.panel());
        EXPECT_EQ(hl().keys_left(), 0u);
        EXPECT_EQ(bytes(f.field, static_cast<int>(f.stored.size())), f.stored);
    }
}

} // namespace
