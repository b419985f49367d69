/*
 * Pins down the conversions between the image's packed digits and the text a person types or
 * reads: frequencies, offsets, DTMF strings and tone indices. Tables of cases go through one or
 * two codec calls, with fields compared as hex text and strings as they stand. The fields handed
 * to the encoders are filled beforehand with a value that is not the expected one, so a byte left
 * unwritten shows up. The parsers of typed input leave part of their result in globals (fmhz and
 * fkhz, osign), which must be read before the same parser runs again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/codec.h"

namespace
{

// Gives bytes in memory order, so a field's least significant digits come first: 145.1275 reads
// "27 51 14".
std::string hex(const u8 *bytes, int n)
{
    std::string out;
    char b[4];
    for (int k = 0; k < n; ++k) {
        std::snprintf(b, sizeof b, "%02X", bytes[k]);
        out += (k ? " " : "") + std::string(b);
    }
    return out;
}

// The field holds six BCD digits, last byte first: 14, 51, 27 give 145.127. The seventh digit is
// derived: 5 after a 2 or 7, else 0. A nibble above 9 is not refused but added to '0', so 0xF
// shows as '?' and 0xA as ':'.
TEST(codec_test, fload_shows_the_100_hz_digit_only_after_2_or_7)
{
    struct {
        std::vector<u8> field;
        const char *text;
    } cases[] = {
        {{0x27, 0x51, 0x14}, "145.1275"}, {{0x25, 0x51, 0x14}, "145.1250"},
        {{0x22, 0x51, 0x14}, "145.1225"}, {{0x00, 0x00, 0x00}, "000.0000"},
        {{0x99, 0x99, 0x99}, "999.9990"}, {{0x0A, 0x00, 0xF0}, "?00.00:0"}, // nibbles above 9
    };
    for (const auto &c : cases) {
        char work[9];
        // With no zero byte left in the buffer, the string comparison passes only if fload writes
        // the terminator itself.
        std::memset(work, 'x', sizeof work);
        fload(work, c.field.data());
        EXPECT_STREQ(work, c.text) << hex(c.field.data(), 3);
    }
}

TEST(codec_test, fsave_stores_six_digits_and_drops_the_100_hz_digit)
{
    struct {
        const char *text;
        const char *bytes;
    } cases[] = {
        {"145.1275", "27 51 14"}, {"145.1234", "23 51 14"}, {"000.0000", "00 00 00"},
        {"999.9999", "99 99 99"}, {"438.5000", "00 85 43"},
    };
    for (const auto &c : cases) {
        u8 field[3] = {0xEE, 0xEE, 0xEE};
        fsave(field, c.text);
        EXPECT_EQ(hex(field, 3), c.bytes) << c.text;
        char back[9];
        fload(back, field);
        // Only seven characters can survive the round trip: 145.1234 is stored as 145.123 and
        // comes back as 145.1230.
        EXPECT_EQ(std::string(back, 7), std::string(c.text, 7)) << c.text;
    }
}

// An offset has only five stored digits, so the tens of MHz sit alone in the low nibble of byte 2:
// 0x91 still reads as 1, giving 16.0000. Unlike fload, offload ends in 0 even after a 2 or 7, and
// offsave writes that high nibble as 0.
TEST(codec_test, offsets_load_without_a_5_and_ignore_the_high_nibble_of_byte_2)
{
    struct {
        std::vector<u8> field;
        const char *text;
    } cases[] = {
        {{0x00, 0x60, 0x00}, "06.0000"}, {{0x00, 0x60, 0x91}, "16.0000"},
        {{0x27, 0x51, 0x21}, "15.1270"}, {{0x97, 0x59, 0x01}, "15.9970"},
    };
    for (const auto &c : cases) {
        char work[8];
        offload(work, c.field.data());
        EXPECT_STREQ(work, c.text) << hex(c.field.data(), 3);
    }
    struct {
        const char *text;
        const char *bytes;
    } saves[] = {{"15.9975", "97 59 01"}, {"06.0000", "00 60 00"}, {"00.6005", "00 06 00"}};
    for (const auto &s : saves) {
        u8 field[3] = {0xEE, 0xEE, 0xEE};
        offsave(field, s.text);
        EXPECT_EQ(hex(field, 3), s.bytes) << s.text;
    }
}

TEST(codec_test, convert_frequency_accepts_and_normalises_or_refuses)
{
    struct {
        const char *typed;
        const char *formatted; // nullptr: refused
    } cases[] = {
        {"", "000.0000"},          {"145", "145.0000"},      {"145.", "145.0000"},
        {".5", "000.5000"},        {"0145.5", "145.5000"},   {"999.9999", "999.9999"},
        {"145.1275", "145.1275"},  {"00000438.5", "438.5000"}, {"1000", nullptr},
        {"145.12345", nullptr},    {"145,5", nullptr},       {" 145", nullptr},
        {"-1", nullptr},           {"145.1.2", nullptr},     {"145 ", nullptr},
    };
    for (const auto &c : cases) {
        int ok = convert_frequency(c.typed);
        EXPECT_EQ(ok, c.formatted ? 1 : 0) << '"' << c.typed << '"';
        if (ok && c.formatted) {
            char out[9];
            // format_frequency takes no number: it prints what the last convert_frequency left in
            // the globals, so it is called only after a success and before the next conversion.
            format_frequency(out);
            EXPECT_STREQ(out, c.formatted) << '"' << c.typed << '"';
        }
    }
    ASSERT_EQ(convert_frequency("145.1275"), 1);
    EXPECT_EQ(fmhz, 145);
    // fkhz counts units of 100 Hz in spite of its name: .1275 MHz is 1275.
    EXPECT_EQ(fkhz, 1275);
}

// Sixteen MHz and above is out_of_range, but 100 is already malformed, while the leading zero of
// 015 does no harm. osign is set even when the text is refused, as "--1" shows, and a leading
// space is kept as the sign.
TEST(codec_test, check_offset_normalises_refuses_malformed_and_out_of_range)
{
    struct {
        const char *typed;
        offset_check result;
        const char *formatted;
        char sign;
    } cases[] = {
        {"5", offset_check::ok, "05.0000", '+'},
        {"-0.6", offset_check::ok, "00.6000", '-'},
        {"", offset_check::ok, "00.0000", '+'},
        {"+", offset_check::ok, "00.0000", '+'},
        {".", offset_check::ok, "00.0000", '+'},
        {" 1.5", offset_check::ok, "01.5000", ' '},
        {"015", offset_check::ok, "15.0000", '+'},
        {"15.9999", offset_check::ok, "15.9999", '+'},
        {"16", offset_check::out_of_range, nullptr, '+'},
        {"99.9", offset_check::out_of_range, nullptr, '+'},
        {"100", offset_check::malformed, nullptr, '+'},
        {"1.23456", offset_check::malformed, nullptr, '+'},
        {"1.5 ", offset_check::malformed, nullptr, '+'},
        {"--1", offset_check::malformed, nullptr, '-'},
        {"1.2.3", offset_check::malformed, nullptr, '+'},
    };
    for (const auto &c : cases) {
        char out[8] = "unset!";
        EXPECT_EQ(check_offset(c.typed, out), c.result) << '"' << c.typed << '"';
        EXPECT_EQ(osign, c.sign) << '"' << c.typed << '"';
        if (c.formatted) {
            EXPECT_STREQ(out, c.formatted) << '"' << c.typed << '"';
        } else {
            // A refused offset must leave the caller's buffer as it was.
            EXPECT_STREQ(out, "unset!") << '"' << c.typed << '"';
        }
    }
}

// Nibble B is the filler, so the first character that encodes to B ends the string: "12B4" and
// "12e4" both store only 12, then B to the end. In the three-character field the last nibble is
// unused and written as 0.
TEST(codec_test, dtmf_fields_both_ways)
{
    struct {
        const char *text;
        const char *bytes16;  // the 8-byte field
        const char *back16;   // 16 characters read back
    } cases[] = {
        {"123*#", "12 3E FB BB BB BB BB BB", "123*#           "},
        {"12B4", "12 BB BB BB BB BB BB BB", "12              "},
        {"", "BB BB BB BB BB BB BB BB", "                "},
        {"0123456789ACD*#0", "01 23 45 67 89 AC DE F0", "0123456789ACD*#0"},
        {"abcd", "AB BB BB BB BB BB BB BB", "A               "},
        {"12e4", "12 BB BB BB BB BB BB BB", "12              "},
        {"9 9", "9B BB BB BB BB BB BB BB", "9               "},
    };
    for (const auto &c : cases) {
        // Zeroed and one longer than the field, so 16 characters still leave a terminator.
        char text[17] = {};
        std::strncpy(text, c.text, 16);
        u8 field[8];
        std::memset(field, 0x00, sizeof field);
        dtmf16_to_bcd(field, text);
        EXPECT_EQ(hex(field, 8), c.bytes16) << c.text;
        char back[17];
        bcd16_to_dtmf(back, field);
        back[16] = '\0';
        EXPECT_STREQ(back, c.back16) << c.text;
    }
    struct {
        const char *text;
        const char *bytes3;
        const char *back3;
    } threes[] = {
        {"5", "5B B0", "5  "}, {"", "BB B0", "   "}, {"123", "12 30", "123"}, {"*#0", "EF 00", "*#0"},
        {"1x3", "1B B0", "1  "},
    };
    for (const auto &c : threes) {
        char text[4] = {};
        std::strncpy(text, c.text, 3);
        u8 field[2] = {0x77, 0x77};
        dtmf3_to_bcd(field, text);
        EXPECT_EQ(hex(field, 2), c.bytes3) << c.text;
        char back[4];
        bcd3_to_dtmf(back, field);
        back[3] = '\0';
        EXPECT_STREQ(back, c.back3) << c.text;
    }
    // Zero bytes are three digits 0, not an empty field, which would be B nibbles.
    const u8 blank3[2] = {0x00, 0x00};
    char back[4] = {};
    bcd3_to_dtmf(back, blank3);
    EXPECT_STREQ(back, "000");
}

TEST(codec_test, dtb_maps_every_character)
{
    // The counter is an int because a char could not reach 256 and the loop would not end. Where
    // char is signed, the upper half reaches dtb as negative values, which must give 11 too.
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        u8 expected = 11;
        if (ch >= '0' && ch <= '9') {
            expected = static_cast<u8>(ch - '0');
        } else if (ch == 'A' || ch == 'a') {
            expected = 10;
        } else if (ch == 'C' || ch == 'c') {
            expected = 12;
        } else if (ch == 'D' || ch == 'd') {
            expected = 13;
        } else if (ch == '*') {
            expected = 14;
        } else if (ch == '#') {
            expected = 15;
        }
        EXPECT_EQ(dtb(ch), expected) << c;
    }
}

// Bits 6 and 7 are masked off: 0xC8 is 0x80 + 0x40 + 8, so index 8. Six bits reach 63 but the list
// ends at 38, so callers must expect a null pointer.
TEST(codec_test, tone_text_reads_the_low_six_bits_and_names_no_tone_past_38)
{
    EXPECT_STREQ(tone_text(0x00), " 67.0");
    EXPECT_STREQ(tone_text(0xC8), " 88.5"); // decoder and scrambler bits set, index 8
    EXPECT_STREQ(tone_text(36), "233.6");
    EXPECT_STREQ(tone_text(0x80 | 38), "250.3");
    for (int index = 39; index < 64; ++index) {
        EXPECT_EQ(tone_text(static_cast<u8>(index)), nullptr) << index;
    }
}

} // namespace
