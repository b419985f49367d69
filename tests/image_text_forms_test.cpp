// What the text form shows for each kind of field and what it takes back, tested directly: a
// round trip passes whenever the bytes survive, even when the text shown is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/catalogue.h"
#include "image/codec.h"
#include "image/eep.h"
#include "image/format.h"
#include "image/geometry.h"
#include "image/text.h"

namespace
{

eep blank()
{
    eep image{};
    blank_image(image);
    return image;
}

// The catalogue's field of a label in an image.
image_field field_of(const eep &image, const std::string &label)
{
    for (const image_field &f : image_catalogue(image)) {
        if (f.label == label) {
            return f;
        }
    }
    ADD_FAILURE() << "no field " << label;
    return {};
}

std::string hex(const std::vector<u8> &bytes)
{
    std::string text;
    for (u8 b : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(pair);
    }
    return text;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

bool has_line(const std::string &text, const std::string &line)
{
    const std::vector<std::string> lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

eep loads(const std::string &text, const eep *base)
{
    eep image{};
    std::vector<text_problem> problems;
    EXPECT_TRUE(read_image_text(text, base, image, problems)) << text;
    for (const text_problem &p : problems) {
        ADD_FAILURE() << text << " -> " << p.line << ": " << p.message;
    }
    return image;
}

std::vector<text_problem> refused(const std::string &text, const eep *base)
{
    eep image{};
    std::vector<text_problem> problems;
    EXPECT_FALSE(read_image_text(text, base, image, problems)) << text;
    return problems;
}

} // namespace

// Stored bytes and the text the dump shows for them, every kind of field: the text alone when it
// tells every stored bit, else the text and the bytes.
TEST(image_text_forms_test, each_format_shows_its_bytes)
{
    struct shown {
        const char *label;
        std::size_t offset; // the field's first byte
        std::vector<u8> bytes;
        const char *text;
        const char *exact;
    };
    const std::size_t ch0 = 0x200;   // bank 1 channel 000
    const std::size_t b4ch0 = 0x5C0; // bank 4 channel 000
    for (const shown &s : std::vector<shown>{
             // frequencies: the 100 Hz digit follows the 1 kHz digit
             {"bank 1 channel 000 receive frequency",
              ch0,
              {0x27, 0x51, 0x14},
              "145.1275",
              "145.1275"},
             {"bank 1 channel 000 receive frequency",
              ch0,
              {0x25, 0x51, 0x14},
              "145.1250",
              "145.1250"},
             {"bank 1 channel 000 receive frequency",
              ch0,
              {0x22, 0x51, 0x14},
              "145.1225",
              "145.1225"},
             {"bank 1 channel 000 receive frequency",
              ch0,
              {0x00, 0x00, 0x00},
              "000.0000",
              "000.0000"},
             {"phone mode VHF transmit upper limit",
              0x060,
              {0x95, 0x99, 0x99},
              "999.9950",
              "999.9950"},
             {"bank 1 channel 000 receive frequency",
              ch0,
              {0xAF, 0x00, 0x00},
              "000.0:?0",
              "000.0:?0"},
             // offsets: the tens digit from byte 2's low nibble, its high nibble as bytes
             {"bank 4 channel 000 offset", b4ch0 + 3, {0x00, 0x60, 0x00}, "06.0000", "06.0000"},
             {"bank 4 channel 000 offset", b4ch0 + 3, {0x97, 0x59, 0x01}, "15.9970", "15.9970"},
             {"bank 4 channel 000 offset", b4ch0 + 3, {0x00, 0x06, 0x02}, "20.6000", "20.6000"},
             {"bank 4 channel 000 offset",
              b4ch0 + 3,
              {0x00, 0x00, 0x91},
              "10.0000",
              "10.0000 (bytes 00 00 91)"},
             // DTMF digits: the end mark, every digit, digits after the end
             {"ANI data",
              0x1B0,
              {0x12, 0x3E, 0xFB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB},
              "123*#",
              "123*#"},
             {"ANI data", 0x1B0, {0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB}, "", ""},
             {"ANI data",
              0x1B0,
              {0x12, 0x34, 0x56, 0x78, 0x90, 0xAC, 0xD0, 0xEF},
              "1234567890ACD0*#",
              "1234567890ACD0*#"},
             {"ANI data",
              0x1B0,
              {0x12, 0x3E, 0xFB, 0xBB, 0xBB, 0xBB, 0xBB, 0x12},
              "123*#",
              "123*# (bytes 12 3E FB BB BB BB BB 12)"},
             {"DSQ code", 0x1B8, {0x5B, 0xB0}, "5", "5"},
             {"DSQ code", 0x1B8, {0x00, 0x00}, "000", "000"},
             {"DSQ code", 0x1B8, {0x12, 0x30}, "123", "123"},
             {"DSQ code", 0x1B8, {0x12, 0x3F}, "123", "123 (bytes 12 3F)"},
             // texts: every byte told, a backslash and bytes that are not printable escaped
             {"bank 1 name", 0x008, {'B', 'A', 'N', 'K', '1'}, "BANK1", "BANK1"},
             {"bank 1 name",
              0x008,
              {'A', '\\', 0x00, 0xE9, ' '},
              "A\\\\\\x00\\xE9 ",
              "A\\\\\\x00\\xE9 "},
             {"dialer memory 001 comment",
              0x708,
              {'H', 'O', 'M', 'E', ' ', ' ', ' ', ' '},
              "HOME    ",
              "HOME    "},
             // the password: its characters up to the first NUL, the six bytes when more follow
             {"Password", 0x1E9, {'A', 'B', 'C', 0, 0, 0}, "ABC", "ABC"},
             {"Password", 0x1E9, {'A', 'B', 'C', 'D', 'E', 'F'}, "ABCDEF", "ABCDEF"},
             {"Password", 0x1E9, {'A', 'B', 0, 'C', 0, 0x7F}, "AB", "AB (bytes 41 42 00 43 00 7F)"},
             // hex fields
             {"CHECK1", 0x040, {0x05}, "05", "05"},
             {"TRK_OFF.MODE", 0x03E, {0xFF}, "FF", "FF"},
             // choices: the panel's text, "code N" where it has none, the byte where it would
             // write back another
             {"Volume level", 0x042, {7}, "07", "07"},
             {"Volume level", 0x042, {8}, "code 8", "code 8"},
             {"TOT", 0x078, {15}, "450", "450"},
             {"TOT", 0x078, {16}, "code 16", "code 16"},
             {"bank 1 channel 000 receive tone", ch0 + 6, {0x00}, "67.0", "67.0"},
             {"bank 1 channel 000 receive tone", ch0 + 6, {38}, "250.3", "250.3"},
             {"bank 1 channel 000 receive tone", ch0 + 6, {39}, "?39", "?39"},
             {"bank 1 channel 000 receive tone", ch0 + 6, {0xFF}, "?63", "?63"},
             {"bank 1 channel 000 receive decode", ch0 + 6, {0x88}, "Dec", "Dec"},
             {"bank 1 channel 000 receive reference", ch0 + 8, {0x01}, "6.25", "6.25"},
             {"bank 1 channel 000 receive reference", ch0 + 8, {0x03}, "6.25", "6.25 (0x03)"},
             {"bank 1 step frequency", 0x048, {0x02}, "12.5", "12.5"},
             {"bank 1 step frequency", 0x048, {0x0A}, "12.5", "12.5 (0x0A)"},
             {"Key lock", 0x045, {0x05}, "Keylock on", "Keylock on (0x05)"},
             {"Middle code", 0x07A, {14}, "*", "*"},
             {"Middle code", 0x07A, {10}, "code 10", "code 10"},
             {"bank 1 use mode", 0x001, {0x03}, "Used DUP", "Used DUP"},
             {"bank 1 use mode", 0x001, {0x01}, "Not used", "Not used (0x01)"},
         }) {
        eep image = blank();
        std::memcpy(image_bytes(image) + s.offset, s.bytes.data(), s.bytes.size());
        const image_field f = field_of(image, s.label);
        EXPECT_EQ(f.text, s.text) << s.label << " " << hex(s.bytes);
        EXPECT_EQ(f.exact, s.exact) << s.label << " " << hex(s.bytes);
        EXPECT_EQ(f.offset, s.offset) << s.label;
    }
}

// Texts each kind of field takes and refuses, at both sides of each limit: a value is taken when
// its number is one the field holds, in any case and spacing, and refused when it would have to
// be rounded.
TEST(image_text_forms_test, each_format_takes_equal_forms_and_refuses_the_rest)
{
    struct form {
        const char *label;
        const char *text;
        const char *bytes; // empty: refused
        const char *says;  // part of the refusal
    };
    const eep image = blank();
    for (const form &c : std::vector<form>{
             // frequencies: up to 999.9975 MHz, any number of decimals past the fourth if 0
             {"bank 1 channel 000 receive frequency", "999.9975", "97 99 99", ""},
             // the largest the message names is the largest taken, and the next is refused
             {"bank 1 channel 000 receive frequency", "999.999", "99 99 99", ""},
             {"bank 1 channel 000 receive frequency", "999.9990", "99 99 99", ""},
             {"bank 1 channel 000 receive frequency", "999.9995", "",
              "from 000.0000 to 999.9990 in 1 kHz steps"},
             {"bank 1 channel 000 receive frequency", "999.9995", "",
              "it would show as 999.9990; the nearest is 999.9990"},
             // a 100 Hz digit the 1 kHz digit does not give: the nearest values it holds
             {"bank 1 channel 000 receive frequency", "145.5220", "",
              "it would show as 145.5225; the nearest are 145.5210 and 145.5225"},
             {"bank 1 channel 000 receive frequency", "145.5225", "22 55 14", ""},
             {"bank 1 channel 000 receive frequency", "000.0005", "",
              "the nearest are 000.0000 and 000.0010"},
             {"bank 1 channel 000 receive frequency", "1000", "", "it takes a frequency"},
             {"bank 1 channel 000 receive frequency", "145.500000", "00 55 14", ""},
             {"bank 1 channel 000 receive frequency", "145.5", "00 55 14", ""},
             {"bank 1 channel 000 receive frequency", "0145.5", "00 55 14", ""},
             {"bank 1 channel 000 receive frequency", "145.", "00 50 14", ""},
             {"bank 1 channel 000 receive frequency", ".5", "00 05 00", ""},
             {"bank 1 channel 000 receive frequency", "145.512500", "12 55 14", ""},
             {"bank 1 channel 000 receive frequency", "145.51251", "", "have to be rounded"},
             {"bank 1 channel 000 receive frequency", "145.5125x", "", "cannot be stored"},
             {"bank 1 channel 000 receive frequency", "145.5120", "", "its last digit 5"},
             {"bank 1 channel 000 receive frequency", "145.5.1", "", "cannot be stored"},
             {"bank 1 channel 000 receive frequency", "", "", "cannot be stored"},
             {"bank 1 channel 000 receive frequency", "-1", "", "cannot be stored"},
             // offsets: up to 99.999 MHz (the field), the 100 Hz digit 0
             {"bank 4 channel 000 offset", "99.999", "99 99 09", ""},
             {"bank 4 channel 000 offset", "100", "", "it takes an offset"},
             {"bank 4 channel 000 offset", "0.6", "00 06 00", ""},
             {"bank 4 channel 000 offset", "0.600000", "00 06 00", ""},
             {"bank 4 channel 000 offset", "15.9990", "99 59 01", ""},
             {"bank 4 channel 000 offset", "06.0001", "",
              "100 Hz digit is not stored; the nearest are 06.0000 and 06.0010"},
             {"bank 4 channel 000 offset", "6.00001", "", "have to be rounded"},
             // levels and other numbered choices: by their value
             {"Volume level", "7", "07", ""},
             {"Volume level", "007", "07", ""},
             {"Volume level", "7.0", "07", ""},
             // a number past the run of a numbered choice is refused with the run
             {"Volume level", "8", "", "8 is not one of 00-07"},
             {"Volume level", "08", "", "08 is not one of 00-07"},
             {"Bell level", "9", "", "9 is not one of 00-07"},
             {"Volume level", "eight", "", "it takes 00, 01"},
             {"TOT", "17", "", "it takes 000, 030"}, // not a run of numbers
             {"Volume level", "code 8", "08", ""},
             {"Volume level", "CODE 08", "08", ""},
             {"Volume level", "code 255", "FF", ""},
             {"Volume level", "code 256", "", "cannot be stored"},
             {"TOT", "60", "02", ""},
             {"TOT", "450", "0F", ""},
             {"TOT", "480", "", "cannot be stored"},
             {"bank 1 channel 000 receive tone", "88.50", "08", ""},
             {"bank 1 channel 000 receive tone", "67", "00", ""},
             {"bank 1 channel 000 receive tone", "250.3", "26", ""},
             {"bank 1 channel 000 receive tone", "254.1", "", "250.3"},
             {"bank 1 channel 000 receive tone", "88.55", "", "(did you mean '88.5'?)"},
             {"bank 1 channel 000 receive tone", "?39", "27", ""},
             {"bank 1 channel 000 receive tone", "?38", "", "cannot be stored"},
             {"bank 1 channel 000 receive tone", "?63", "3F", ""},
             {"bank 1 channel 000 receive tone", "?64", "", "cannot be stored"},
             {"bank 1 step frequency", "12.50", "02", ""},
             {"bank 1 step frequency", "5", "00", ""},
             {"bank 1 channel 000 receive reference", "6.250", "01", ""},
             {"bank 1 channel 000 receive reference", "5", "00", ""},
             {"DTMF burst-time", "120MS", "01", ""},
             {"Delay for 1st digit DTMF", "1000  ms", "01", ""},
             // words: in any case and spacing, the nearest suggested
             {"bank 1 use mode", "used dup", "03", ""},
             {"bank 1 use mode", "USED   SMP", "02", ""},
             {"bank 1 use mode", "Used DPU", "", "(did you mean 'Used DUP'?)"},
             {"Key lock", "KEYLOCK ON", "01", ""},
             {"Key lock", "Keylock on (0x05)", "05", ""},
             {"Key lock", "Keylock off (0x05)", "", "show as \"Keylock on\""},
             {"Landline Call", "2 *", "82", ""},
             {"ANI sent upon", "ptt push & release", "03", ""},
             {"Middle code", "#", "0F", ""},
             // texts: the radio's characters, up to the field's length
             {"bank 1 name", "ABCDE", "41 42 43 44 45", ""},
             {"bank 1 name", "ABCDEF", "", "6 characters where the field holds 5"},
             {"bank 1 name", "AB", "41 42 20 20 20", ""},
             {"bank 1 name", "\\x00\\\\\\\"", "00 5C 22 20 20", ""},
             {"bank 1 name", "\xC3\xA9", "", "is not one of the radio's characters"},
             {"bank 1 name", "\\q", "", "is no escape"},
             {"Password", "ABCDEF", "41 42 43 44 45 46", ""},
             {"Password", "ABCDEFG", "", "7 characters where the field holds 6"},
             {"Password", "AB\\x00", "", "cannot be inside it"},
             // DTMF digits
             {"ANI data", "1234567890ACD*#1", "12 34 56 78 90 AC DE F1", ""},
             {"ANI data", "1234567890ACD*#12", "", "17 digits where the field holds 16"},
             {"ANI data", "12B", "", "B cannot be stored"},
             {"ANI data", "12E", "", "'E' is not a DTMF digit"},
             {"DSQ code", "123", "12 30", ""},
             {"DSQ code", "1234", "", "4 digits where the field holds 3"},
             {"DSQ code", "", "BB B0", ""},
             // hex
             {"CHECK1", "ff", "FF", ""},
             {"CHECK1", "FFF", "", "\"FFF\" is not a byte in hex"},
             {"CHECK1", "F", "", "\"F\" is not a byte in hex"},
             {"CHECK1", "00 00", "", "2 bytes where the field has 1"},
         }) {
        const image_field f = field_of(image, c.label);
        ASSERT_NE(f.format, nullptr) << c.label;
        std::vector<u8> out(f.length);
        const platform::outcome read = read_value(*f.format, c.text, out.data());
        const std::string &error = read.message;
        if (std::strlen(c.bytes) > 0) {
            EXPECT_TRUE(read.ok()) << c.label << ": " << c.text << " -> " << error;
            EXPECT_EQ(hex(out), c.bytes) << c.label << ": " << c.text;
        } else {
            EXPECT_FALSE(read.ok()) << c.label << ": " << c.text << " -> " << hex(out);
            EXPECT_NE(error.find(c.says), std::string::npos)
                << c.label << ": " << c.text << " -> " << error;
        }
    }
}

TEST(image_text_forms_test, names_are_read_in_any_case_and_a_near_one_is_suggested)
{
    const eep base = blank();
    eep want = base;
    want.VOL = 7;
    want.B_CH[0][0].RCV_TS = 8;
    want.TRK_ON.MODE = 0x12;
    const eep got = loads("volume LEVEL: 7\n"
                          "Bank 1  Channel 0 receive tone: 88.5\n"
                          "trk_on.mode: 12\n",
                          &base);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
    struct near {
        const char *text;
        const char *says;
    };
    for (const near &n : std::vector<near>{
             {"Volum level: 07\n", "; did you mean 'Volume level'?"},
             {"bank 1 chanels in use: 1\n", "; did you mean 'bank 1 channels in use'?"},
             {"bank 2 chanel 003 receive tone: 88.5\n",
              "; did you mean 'bank 2 channel 003 receive tone'?"},
             {"{\"general\": {\"volum_level\": \"07\"}}", "; did you mean 'general.volume_level'?"},
         }) {
        const std::vector<text_problem> p = refused(n.text, &base);
        ASSERT_EQ(p.size(), 1u) << n.text;
        EXPECT_NE(p[0].message.find(n.says), std::string::npos) << p[0].message;
    }
    const std::vector<text_problem> far = refused("xyzzy: 1\n", &base);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].message.find("did you mean"), std::string::npos) << far[0].message;
}

// A table is read by its header: its columns in any order, case and spacing free.
TEST(image_text_forms_test, a_table_is_read_by_its_header)
{
    const eep base = blank();
    eep want = base;
    fsave(want.B_CH[1][4].RXF, "145.5000");
    fsave(want.B_CH[1][4].TXF, "144.9000");
    want.B_CH[1][4].TRN_TS = 0x80 | 8;
    want.B_CH[1][4].RCV_REF = 1;
    want.BANK2_FLG[4] = 1;
    fsave(want.B4_CH[2].VHF, "438.5000");
    offsave(want.B4_CH[2].OFFSET, "07.6000");
    want.B4_CH[2].SHIFT = 1;
    want.BANK4_FLG[2] = 1;
    // Receive and transmit swapped in the header, and the row written to match.
    const eep got = loads("bank 2 channels in use: 1\n"
                          "  CHAN  Transmit  enc tone scrbl ref   Receive dec  tone  scrbl  ref\n"
                          "  004   144.9     Enc 88.5 None  5.00  145.5   None 67.0  None   6.25\n"
                          "bank 4 channels in use: 1\n"
                          "  chan shift offset frequency dec tone scrbl ref enc tone scrbl\n"
                          "  002  +     7.6    438.5     None 67.0 None 5.00 None 67.0 None\n",
                          &base);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << diff_lines(want, got).front();
    // The dump's own header, and the field keys as column names.
    const std::string keys = "bank 2 channels in use: 1\n"
                             "  chan receive_frequency receive_decode receive_tone "
                             "receive_scrambler receive_reference transmit_frequency "
                             "transmit_encode transmit_tone transmit_scrambler "
                             "transmit_reference\n"
                             "  004 145.5 None 67.0 None 6.25 144.9 Enc 88.5 None 5.00\n";
    eep part = want;
    std::memcpy(&part.B4_CH[2], &base.B4_CH[2], sizeof part.B4_CH[2]);
    part.BANK4_FLG[2] = 0;
    const eep by_keys = loads(keys, &base);
    EXPECT_EQ(std::memcmp(&by_keys, &part, sizeof part), 0);
    // A header with a column unknown, missing or given twice is refused by its line, and its
    // rows are not read on their own.
    struct bad {
        const char *header;
        const char *says;
    };
    for (const bad &b : std::vector<bad>{
             {"chan receive dec tone scrbl ref transmit enc tone scrbl ref power",
              "'power' is not a column of bank 1"},
             {"chan receive dec tone scrbl ref transmit enc tone scrbl", "transmit reference is "
                                                                         "missing"},
             {"chan receive dec tone tone scrbl ref transmit enc scrbl ref",
              "receive tone is given twice"},
             {"chan tone receive dec scrbl ref transmit enc tone scrbl ref",
              "'tone' comes before a column that tells its side"},
             {"chan receive dec tone scrbl ref offset enc tone scrbl ref",
              "'offset' is not a column of bank 1"},
         }) {
        const std::vector<text_problem> p =
            refused(std::string("bank 1 channels in use: 1\n  ") + b.header +
                        "\n  000 145.5 None 67.0 None 5.00 145.5 None 67.0 None 5.00\n",
                    &base);
        ASSERT_EQ(p.size(), 1u) << b.header;
        EXPECT_EQ(p[0].line, 2);
        EXPECT_NE(p[0].message.find(b.says), std::string::npos) << p[0].message;
    }
    // The first four faults are named, the rest counted: a header of many words gives a short
    // message. Both sides of the limit.
    for (const int unknown : {4, 5, 20000}) {
        std::string header = "chan receive dec tone scrbl ref transmit enc tone scrbl ref";
        for (int k = 0; k < unknown; ++k) {
            header += " x" + std::to_string(k);
        }
        const std::vector<text_problem> p =
            refused("bank 1 channels in use: 0\n  " + header + "\n", &base);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_NE(p[0].message.find("'x3' is not a column of bank 1"), std::string::npos);
        EXPECT_EQ(p[0].message.find("'x4'"), std::string::npos) << p[0].message;
        const int more = unknown - 4;
        if (more == 0) {
            EXPECT_EQ(p[0].message.find("more fault"), std::string::npos) << p[0].message;
        } else {
            EXPECT_NE(p[0].message.find("; and " + std::to_string(more) +
                                        (more == 1 ? " more fault (" : " more faults (")),
                      std::string::npos)
                << p[0].message;
        }
        EXPECT_LT(p[0].message.size(), 400u);
    }
    // Bank 4 has no transmit reference.
    const std::vector<text_problem> p = refused(
        "bank 4 channels in use: 0\n  chan frequency dec tone scrbl ref offset shift enc tone "
        "scrbl ref\n",
        &base);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].message.find("'ref' is not a column of bank 4"), std::string::npos)
        << p[0].message;
}

// The dump lists what differs from the blank image: bytes no field names and fields no panel
// shows only where they differ (a run of four or more equal bytes on one line), dialer memories
// that are not blank, channels not in use only where their record is not blank.
TEST(image_text_forms_test, the_dump_lists_what_differs_from_the_blank_image)
{
    eep image = blank();
    std::memset(image.dum11, 0, sizeof image.dum11); // 0xD41-0xFFF
    image.dum1[0] = 0x00;                            // 0x006
    image.B_CH[0][0].dum[0] = 1;                     // 0x20A-0x20C, three that differ
    image.B_CH[0][0].dum[1] = 2;
    image.B_CH[0][0].dum[2] = 3;
    image.dum10_9[6] = 7; // 0x6CE-0x6D1: a row boundary at 0x6D0 between them
    image.dum10_9[7] = 8;
    image.dum10_9[8] = 9;
    image.dum10_9[9] = 10;
    image.CHECK1 = 0x00;
    std::memcpy(image.DIALER[4].COM, "HOME    ", 8);
    image.BANK4_INF = 1;
    for (int c : {0, 1, 2, 3, 4, 6, 8, 9}) {
        blank_channel_45(&image.B4_CH[c]);
    }
    blank_channel_45(&image.B5_CH[1]);
    blank_channel_45(&image.B5_CH[2]);
    const std::string text = dump_text(image);
    for (const char *line : {
             "bytes 0xD41-0xFFF: all 00",
             "byte 0x006: 00",
             "byte 0x007: FF",
             "bytes 0x20A-0x20C: 01 02 03",
             "bytes 0x6CE-0x6CF: 07 08",
             "bytes 0x6D0-0x6D1: 09 0A",
             "CHECK1: 00",
             "  005 \"\" \"HOME    \"",
             "bank 4 channels blanked by the editor: 000-004, 006, 008, 009",
             "bank 5 channels blanked by the editor: 001, 002",
         }) {
        EXPECT_EQ(has_line(text, line), line != std::string("byte 0x007: FF")) << line;
    }
    for (const char *absent :
         {"CHECK2:", "START_INF:", "  001 ", "bank 4 channels not in use", "bytes 0x0F0"}) {
        EXPECT_EQ(text.find(std::string("\n") + absent), std::string::npos) << absent;
    }
    const eep back = loads(text, nullptr);
    EXPECT_EQ(std::memcmp(&image, &back, sizeof image), 0);
}

// What a whole text does not list is as in the blank image; a partial text changes only what it
// names, also in the new forms.
TEST(image_text_forms_test, whole_and_partial_texts_keep_their_meaning)
{
    eep base = blank();
    std::memcpy(base.DIALER[4].COM, "HOME    ", 8);
    base.CHECK2 = 0x12;
    base.dum11[0] = 0x34;
    base.BANK4_INF = 1;
    base.BANK4_FLG[3] = 1;
    fsave(base.B4_CH[3].VHF, "438.5000");
    const std::string dump = dump_text(base);
    // Lines taken out of a whole dump are blank after the load, without a base.
    std::string cut;
    for (const std::string &line : lines_of(dump)) {
        if (line.rfind("  005 ", 0) != 0 && line.rfind("CHECK2", 0) != 0) {
            cut += line + "\n";
        }
    }
    eep want = base;
    want.DIALER[4] = blank().DIALER[4];
    want.CHECK2 = 0xAA;
    const eep whole = loads(cut, nullptr);
    EXPECT_EQ(std::memcmp(&whole, &want, sizeof want), 0);
    // A partial text over a base changes what it names: a run of unnamed bytes, the channels the
    // editor blanked, a field no panel shows.
    eep partial_want = base;
    std::memset(partial_want.dum11 + 1, 0, 9); // 0xD42-0xD4A
    blank_channel_45(&partial_want.B4_CH[3]);
    partial_want.BANK4_FLG[3] = 0;
    partial_want.CHECK1 = 0;
    const eep got = loads("bytes 0xD42-0xD4A: all 00\n"
                          "bank 4 channels blanked by the editor: 003\n"
                          "CHECK1: 00\n",
                          &base);
    EXPECT_EQ(std::memcmp(&got, &partial_want, sizeof got), 0)
        << diff_lines(partial_want, got).front();
    // The same in JSON keys.
    const eep json = loads("{\"unnamed\": {\"0xD42-0xD4A\": \"all 00\"}, \"other\": {\"CHECK1\": "
                           "\"00\"}}",
                           &base);
    eep json_want = base;
    std::memset(json_want.dum11 + 1, 0, 9);
    json_want.CHECK1 = 0;
    EXPECT_EQ(std::memcmp(&json, &json_want, sizeof json), 0);
    // The last byte of the memory is one no field names; past it is refused. Runs over a named
    // byte, with the wrong count or given twice are refused by their line.
    EXPECT_EQ(loads("byte 0xFFF: 00\n", &base).dum11[702], 0);
    struct bad {
        const char *text;
        int line;
        const char *says;
    };
    for (const bad &b : std::vector<bad>{
             {"bytes 0xFFF-0x1000: all 00\n", 1, "not a run of the memory"},
             {"bytes 0x03F-0x041: all 00\n", 1, "byte 0x040 belongs to CHECK1"},
             {"bytes 0x006-0x007: 00\n", 1, "1 byte for a run of 2"},
             {"bytes 0x006-0x007: 00 00 00\n", 1, "3 bytes for a run of 2"},
             {"bytes 0x006-0x007: all 0G\n", 1, "\"0G\" is not a byte in hex"},
             {"byte 0x007: 00\nbytes 0x006-0x007: all 00\n", 2,
              "byte 0x007 is given twice (first on line 1)"},
             {"bank 4 channels blanked by the editor: 009, 010\n", 1, "000 to 009"},
             {"bank 4 channels blanked by the editor: 003\nbank 4 channels in use: 1\n"
              "  003 438.5 None 67.0 None 5.00 0.6 - None 67.0 None\n",
              3, "is given twice (first on line 1)"},
         }) {
        const std::vector<text_problem> p = refused(b.text, &base);
        ASSERT_FALSE(p.empty()) << b.text;
        EXPECT_EQ(p[0].line, b.line) << b.text;
        EXPECT_NE(p[0].message.find(b.says), std::string::npos) << b.text << " -> " << p[0].message;
    }
    EXPECT_EQ(loads("bank 4 channels blanked by the editor: 009\n", &base).B4_CH[9].OFFSET[1],
              0x60);
}

// One edit of a programmed radio changes one line of its dump, so `git diff` shows only it.
TEST(image_text_forms_test, one_edit_changes_one_line_of_the_dump)
{
    eep image = blank();
    image.BANK1_INF = 2;
    for (int c = 0; c < 20; ++c) {
        fsave(image.B_CH[0][c].RXF, "145.5000");
        fsave(image.B_CH[0][c].TXF, "145.5000");
        image.BANK1_FLG[c] = 1;
    }
    image.BANK4_INF = 1;
    for (int c = 0; c < 10; ++c) {
        blank_channel_45(&image.B4_CH[c]);
    }
    std::memcpy(image.DIALER[2].COM, "SHOP    ", 8);
    image.dum1[0] = 0x00;
    image.dum1[1] = 0x01;
    struct edit {
        const char *what;
        void (*apply)(eep &);
    };
    for (const edit &e : std::vector<edit>{
             {"a channel's tone", [](eep &i) { i.B_CH[0][7].RCV_TS = 0x88; }},
             {"a general setting", [](eep &i) { i.VOL = 6; }},
             {"a dialer memory", [](eep &i) { std::memcpy(i.DIALER[2].COM, "HOME    ", 8); }},
             {"a byte no field names", [](eep &i) { i.dum1[1] = 0x02; }},
             {"a factory limit", [](eep &i) { i.PV_LOW[0] = 0x50; }},
         }) {
        eep changed = image;
        e.apply(changed);
        const std::vector<std::string> a = lines_of(dump_text(image));
        const std::vector<std::string> b = lines_of(dump_text(changed));
        ASSERT_EQ(a.size(), b.size()) << e.what;
        int differing = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            differing += a[k] != b[k] ? 1 : 0;
        }
        EXPECT_EQ(differing, 1) << e.what;
    }
}

// Bytes the user cannot see: a text saved as UTF-16 is one problem, and every message shows a
// control or non-ASCII byte escaped, whatever the text held.
TEST(image_text_forms_test, messages_show_every_byte_the_user_cannot_see)
{
    const eep base = blank();
    struct unicode {
        std::string text;
        const char *says;
    };
    for (const unicode &u : std::vector<unicode>{
             {std::string("\xFF\xFE") + std::string("V\0o\0l\0", 6), "the text is UTF-16"},
             {std::string("\xFE\xFF") + std::string("\0V\0o", 4), "the text is UTF-16"},
             {std::string("\xFF\xFE\0\0", 4) + "x", "the text is UTF-32"},
         }) {
        const std::vector<text_problem> p = refused(u.text, &base);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].line, 1);
        EXPECT_EQ(p[0].message, std::string(u.says) + ": save it as UTF-8");
    }
    for (const std::string &text : std::vector<std::string>{
             std::string("Volume level: \"0\0\x1b[31m\n", 23),
             "Volume\x1b[2J level: 07\n",
             "bank 1 name: \"\xC3\xA9\"\n",
             "\x01\x02\x03\n",
             "bank 1 channels in use: 1\n  chan receive dec \x07 tone\n",
             "{\"general\": {\"volume_level\": \"\x1b\"}}",
             "{\"gen\x1b\": \"1\"}",
         }) {
        const std::vector<text_problem> p = refused(text, &base);
        ASSERT_FALSE(p.empty()) << text;
        for (const text_problem &problem : p) {
            for (char c : problem.message) {
                const auto b = static_cast<unsigned char>(c);
                EXPECT_TRUE(b >= 0x20 && b < 0x7F) << problem.message;
            }
        }
    }
    const std::vector<text_problem> nul =
        refused(std::string("Volume level: \"0\0\x1b[31m\n", 23), &base);
    EXPECT_EQ(nul[0].message.rfind("Volume level: \"\"0\\x00\\x1b[31m\" cannot be stored", 0), 0u)
        << nul[0].message;
}

// JSON problems name the key path and the line of the fault.
TEST(image_text_forms_test, json_problems_name_their_key)
{
    const eep base = blank();
    struct bad {
        const char *text;
        int line;
        const char *says;
    };
    for (const bad &b : std::vector<bad>{
             {"{\"general\": {\"volume_level\": 2}}", 1,
              "general.volume_level: a string was expected, not a number"},
             {"{\"banks\": {\"1\": {\"channels\": {\"000\": {\n\"receive_tone\": [\"67.0\"]}}}}}",
              2, "banks.1.channels.000.receive_tone: a string was expected, not a list"},
             {"{\"general\": {\"beep\": true}}", 1,
              "general.beep: a string was expected, not true"},
             {"{\"general\": {\n\"beep\": \"beep on\",\n}}", 2,
              "general: a comma after the last value of an object"},
             {"{\"general\": {\"beep\": \"beep on\"},\n\n}", 1,
              "not a JSON document as dump --json writes it: a comma after the last value"},
             {"{\"banks\": {\"1\": {\"channels\": {\"000\": {\n\"receive_tone\": \"88.6\"}}}}}", 2,
              "banks.1.channels.000.receive_tone: \"88.6\" cannot be stored"},
         }) {
        const std::vector<text_problem> p = refused(b.text, &base);
        ASSERT_FALSE(p.empty()) << b.text;
        EXPECT_EQ(p[0].line, b.line) << b.text;
        EXPECT_NE(p[0].message.find(b.says), std::string::npos) << b.text << " -> " << p[0].message;
    }
}

// A value the panels refuse but the image holds is taken and named as a warning by its line.
TEST(image_text_forms_test, values_the_panels_refuse_are_taken_with_a_warning)
{
    const eep base = blank();
    struct value {
        const char *text;
        const char *warns; // empty: no warning
    };
    for (const value &v : std::vector<value>{
             {"bank 4 channel 000 offset: 15.999\n", ""},
             {"bank 4 channel 000 offset: 16.000\n", "takes offsets up to 15.9990 MHz"},
             {"bank 4 channel 000 offset: 20.6\n", "takes offsets up to 15.9990 MHz"},
             {"bank 1 channel 000 receive tone: 250.3\n", ""},
             {"bank 1 channel 000 receive tone: ?39\n", "has no tone for index 39"},
             {"bank 1 channel 000 receive frequency: 14:.5000\n", "decimal digits only"},
             {"Volume level: 07\n", ""},
             {"Volume level: code 8\n", "the General data panel has no choice"},
             {"Key lock: Keylock on (0x05)\n",
              "the General data panel shows it as Keylock on; an OK that does not change the "
              "field keeps the byte"},
             {"Password: \"ABC\"\n", ""},
             {"Password: \"abc\"\n", "types capitals only; an OK that does not change the field "
                                     "keeps the small letters"},
             {"Password: \"A\\x01\"\n", "refuses bytes below 0x20"},
             {"bank 2 name: \"A\\x01\"\n", "cannot type the byte"},
             {"intermediate frequency: 0:0.0000\n", ""},
             {"bank 1 step frequency: 12.5\n", ""},
             {"bank 1 step frequency: 12.5 (0x0A)\n", "shows it as 12.5; an OK"},
             {"CHECK1: 00\n", ""},
             // held bytes: the panel keeps them on an OK that does not change the field
             {"ANI data: \"4175\" (bytes 41 75 BB BB BB BB BB 12)\n",
              "the General data panel shows it as \"4175\"; an OK that does not change the field "
              "keeps the bytes"},
             {"ANI data: \"4175\"\n", ""},
             {"bank 1 channel 000 receive reference: 5.00 (0x02)\n", ""},
             {"bank 1 use mode: Not used (0x01)\n",
              "the bank information panel shows it as Not used; an OK that does not change the "
              "field keeps the byte"},
         }) {
        eep image{};
        std::vector<text_problem> problems;
        std::vector<text_problem> warnings;
        ASSERT_TRUE(read_image_text(v.text, &base, image, problems, nullptr, &warnings))
            << v.text << (problems.empty() ? "" : problems[0].message);
        if (std::strlen(v.warns) == 0) {
            EXPECT_TRUE(warnings.empty()) << v.text << warnings[0].message;
        } else {
            ASSERT_EQ(warnings.size(), 1u) << v.text;
            EXPECT_EQ(warnings[0].line, 1);
            EXPECT_NE(warnings[0].message.find(v.warns), std::string::npos) << warnings[0].message;
        }
    }
}

// Random images near the blank one go through the dump's shorter forms: runs of equal bytes,
// channels the editor blanked, channels marked in use in a bank not used, a few odd bytes.
TEST(image_text_forms_test, near_blank_random_images_come_back_byte_for_byte)
{
    std::mt19937 random(25);
    int same = 0;
    const int count = 2000;
    for (int n = 0; n < count; ++n) {
        eep image = blank();
        u8 *bytes = image_bytes(image);
        for (int bank = 1; bank <= bank_count; ++bank) {
            (&image.BANK1_INF)[bank - 1] = static_cast<u8>(random() % 4);
            for (int c = 0; c < channels_of_bank(bank); ++c) {
                switch (random() % 4) {
                case 0:
                    blank_channel_45(reinterpret_cast<cb_ch *>(channel_record(image, bank, c)));
                    break;
                case 1:
                    bank_flags(image, bank)[c] = 1;
                    break;
                default:
                    break;
                }
            }
        }
        const std::size_t at = random() % eeprom_size;
        const std::size_t length = random() % 64;
        std::memset(bytes + at, static_cast<int>(random() % 256),
                    std::min(length, eeprom_size - at));
        for (int k = 0; k < 4; ++k) {
            bytes[random() % eeprom_size] = static_cast<u8>(random());
        }
        eep back{};
        std::vector<text_problem> problems;
        if (read_image_text(dump_text(image), nullptr, back, problems) &&
            std::memcmp(&back, &image, sizeof image) == 0) {
            ++same;
        } else if (same + 3 > n) {
            ADD_FAILURE() << "image " << n << ": "
                          << (problems.empty() ? diff_lines(image, back).front()
                                               : problems[0].message);
        }
    }
    EXPECT_EQ(same, count);
}

// A dump as earlier versions wrote it, every field and every reserved row listed, still loads:
// texts kept in git stay good.
TEST(image_text_forms_test, a_dump_that_lists_every_field_still_loads)
{
    eep image = blank();
    image.BANK3_FLG[2] = 1; // marked in use in a bank not used: once given field by field
    std::string text = dump_text(image);
    for (const image_field &f : image_catalogue(image)) {
        const bool other = f.path[0] == "other";
        const bool dialer = f.path[0] == "dialer" && f.path[2] == "digits";
        if (other) {
            text += f.label + ": " + f.exact + "\n";
        } else if (dialer) {
            text += "  " + f.path[1] + " \"" + f.text + "\" \"        \"\n";
        }
    }
    std::string rows = "bank 3 channel 002 in use: yes\n";
    for (const char *key :
         {"receive frequency: 000.0000", "receive decode: None", "receive tone: 67.0",
          "receive scrambler: None", "receive reference: 5.00", "transmit frequency: 000.0000",
          "transmit encode: None", "transmit tone: 67.0", "transmit scrambler: None",
          "transmit reference: 5.00"}) {
        rows += std::string("bank 3 channel 002 ") + key + "\n";
    }
    // Drop the new table of bank 3 and give the channel field by field, as before.
    const std::size_t table = text.find("bank 3 channels marked in use: 1\n");
    ASSERT_NE(table, std::string::npos);
    const std::size_t after = text.find("bank 4 name:", table);
    text = text.substr(0, table) + rows + text.substr(after);
    for (const byte_run &run : unnamed_runs()) {
        for (std::size_t at = run.offset; at < run.offset + run.length;) {
            const std::size_t end = std::min(run.offset + run.length, (at / 16 + 1) * 16);
            char name[40];
            std::snprintf(name, sizeof name,
                          end - at == 1 ? "byte 0x%03zX" : "bytes 0x%03zX-0x%03zX", at, end - 1);
            std::vector<u8> bytes(image_bytes(image) + at, image_bytes(image) + end);
            text += std::string(name) + ": " + hex(bytes) + "\n";
            at = end;
        }
    }
    const eep back = loads(text, nullptr);
    EXPECT_EQ(std::memcmp(&back, &image, sizeof image), 0);
}

// A byte of which the radio reads one bit shows that bit, whatever else is set: the reference
// byte 0x02 is 5.00 (bit 0 clear), as the channel editor and check read it, and the shift byte
// 0x02 is minus. The bits the radio does not read are held bytes: the exact text tells them and
// reads back to them, the text alone reads as the byte the editor writes, and diff names a
// change of the held bits alone as a byte change.
TEST(image_text_forms_test, a_field_shows_what_the_radio_reads_of_it_both_ways)
{
    struct read_bit {
        const char *label;
        std::size_t offset;
        u8 byte;
        const char *text;  // what the radio reads
        const char *exact; // with the held bits
        long value;        // the value the radio uses
        u8 written;        // what the text alone reads back as
    };
    const std::size_t ch0 = 0x200;   // bank 1 channel 000
    const std::size_t b4ch0 = 0x5C0; // bank 4 channel 000
    for (const read_bit &c : std::vector<read_bit>{
             {"bank 1 channel 000 receive reference", ch0 + 8, 0x00, "5.00", "5.00", 0, 0x00},
             {"bank 1 channel 000 receive reference", ch0 + 8, 0x01, "6.25", "6.25", 1, 0x01},
             {"bank 1 channel 000 receive reference", ch0 + 8, 0x02, "5.00", "5.00 (0x02)", 0,
              0x00},
             {"bank 1 channel 000 receive reference", ch0 + 8, 0xFE, "5.00", "5.00 (0xFE)", 0,
              0x00},
             {"bank 1 channel 000 transmit reference", ch0 + 9, 0x03, "6.25", "6.25 (0x03)", 1,
              0x01},
             {"bank 4 channel 000 receive reference", b4ch0 + 8, 0x02, "5.00", "5.00 (0x02)", 0,
              0x00},
             {"bank 4 channel 000 shift", b4ch0 + 9, 0x00, "-", "-", 0, 0x00},
             {"bank 4 channel 000 shift", b4ch0 + 9, 0x01, "+", "+", 1, 0x01},
             {"bank 4 channel 000 shift", b4ch0 + 9, 0x02, "-", "- (0x02)", 0, 0x00},
             {"bank 4 channel 000 shift", b4ch0 + 9, 0x81, "+", "+ (0x81)", 1, 0x01},
             {"bank 4 use mode", 0x004, 0x03, "Used", "Used (0x03)", 1, 0x01},
             {"bank 4 use mode", 0x004, 0x02, "Not used", "Not used (0x02)", 0, 0x00},
             {"bank 1 use mode", 0x001, 0x01, "Not used", "Not used (0x01)", 1, 0x00},
             {"bank 1 use mode", 0x001, 0x07, "Used DUP", "Used DUP (0x07)", 3, 0x03},
         }) {
        eep image = blank();
        image_bytes(image)[c.offset] = c.byte;
        const image_field f = field_of(image, c.label);
        const std::string what = std::string(c.label) + " " + hex({c.byte});
        EXPECT_EQ(f.text, c.text) << what;
        EXPECT_EQ(f.exact, c.exact) << what;
        ASSERT_TRUE(f.format->value) << what;
        EXPECT_EQ(f.format->value(image_bytes(image) + c.offset), c.value) << what;

        // The other way: the exact text reads back to the byte, the text alone to the written one.
        std::vector<u8> out(1);
        const platform::outcome exact = read_value(*f.format, c.exact, out.data());
        ASSERT_TRUE(exact.ok()) << what << exact.message;
        EXPECT_EQ(out[0], c.byte) << what;
        const platform::outcome text = read_value(*f.format, c.text, out.data());
        ASSERT_TRUE(text.ok()) << what << text.message;
        EXPECT_EQ(out[0], c.written) << what;

        // The dump's line and the diff against the byte the text alone stands for.
        eep written = image;
        image_bytes(written)[c.offset] = c.written;
        const std::vector<std::string> diff = diff_lines(written, image);
        if (c.byte == c.written) {
            EXPECT_TRUE(diff.empty()) << what;
        } else {
            char line[160];
            std::snprintf(line, sizeof line, "byte 0x%03zX (", c.offset);
            ASSERT_EQ(diff.size(), 1u) << what;
            EXPECT_EQ(diff[0].rfind(line, 0), 0u) << diff[0];
            EXPECT_NE(diff[0].find(c.label), std::string::npos) << diff[0];
            EXPECT_NE(diff[0].find("): " + hex({c.written}) + " -> " + hex({c.byte})),
                      std::string::npos)
                << diff[0];
        }
    }
    // A change of the bit the radio reads is a change of what the field shows.
    eep five = blank();
    eep six = blank();
    six.B_CH[0][0].RCV_REF = 0x03;
    five.B_CH[0][0].RCV_REF = 0x02;
    EXPECT_EQ(diff_lines(five, six),
              std::vector<std::string>{"bank 1 channel 000 receive reference: 5.00 -> 6.25"});
    // A text that names the wrong bit for the held byte is refused.
    std::vector<u8> out(1);
    const platform::outcome reference = read_value(
        *field_of(five, "bank 1 channel 000 receive reference").format, "6.25 (0x02)", out.data());
    EXPECT_FALSE(reference.ok());
    EXPECT_NE(reference.message.find("show as \"5.00\""), std::string::npos) << reference.message;
    const platform::outcome shift =
        read_value(*field_of(five, "bank 4 channel 000 shift").format, "+ (0x02)", out.data());
    EXPECT_FALSE(shift.ok());
    EXPECT_NE(shift.message.find("show as \"-\""), std::string::npos) << shift.message;
}

// A whole dump of a channel in use with a held reference bit gives the line of the radio's
// reading with the held byte, and loads back to the same bytes.
TEST(image_text_forms_test, a_held_reference_bit_dumps_as_the_radio_reads_it)
{
    eep image = blank();
    image.BANK1_INF = mode_dup;
    image.BANK1_FLG[0] = flag_used;
    fsave(image.B_CH[0][0].RXF, "145.5000");
    fsave(image.B_CH[0][0].TXF, "145.5000");
    image.B_CH[0][0].RCV_REF = 0x02;
    image.B4_CH[0].SHIFT = 0x02;
    image.BANK4_INF = mode_used_45;
    image.BANK4_FLG[0] = flag_used;
    const std::string text = dump_text(image);
    EXPECT_TRUE(has_line(text, "bank 1 channel 000 receive reference: 5.00 (0x02)")) << text;
    EXPECT_TRUE(has_line(text, "bank 4 channel 000 shift: - (0x02)")) << text;
    const eep back = loads(text, nullptr);
    EXPECT_EQ(std::memcmp(&back, &image, sizeof image), 0);
}

// A typed frequency as the screen's field holds it (up to 8 characters of digits and points):
// the screen's parser (`convert_frequency`, normalised and stored by `fsave`) and the text form
// take the same texts and store the same bytes, the screen counting only what it can show as
// typed (a frequency a field holds). Two forms differ on purpose: the text form takes decimals
// past the fourth when they are 0 ("1.500000"), which the screen's field refuses as a fifth
// decimal, and it refuses an empty value and a lone point, which the screen reads as 000.0000.
TEST(image_text_forms_test, a_typed_frequency_is_taken_and_stored_alike_by_the_screen_and_the_text)
{
    const field_format &format = frequency_format();
    std::mt19937 gen(31);
    std::vector<std::string> texts = {"145.5225", "145.5220", "145.5125", "999.999",  "999.9995",
                                      "0145.5",   "145.",     ".5",       "1000",     "145.1.2",
                                      "00000145", "999.9990", "145.5275", "145.5270", "1.2345"};
    const char alphabet[] = "0123456789.";
    for (int n = 0; n < 20000; ++n) {
        std::string t;
        const int length = 1 + static_cast<int>(gen() % 8);
        for (int k = 0; k < length; ++k) {
            t += alphabet[gen() % (n % 2 == 0 ? 11 : 10)];
        }
        if (n % 2 == 1 && length > 3) {
            t[static_cast<std::size_t>(gen() % length)] = '.';
        }
        texts.push_back(t);
    }
    for (const std::string &t : texts) {
        const std::size_t point = t.find('.');
        const bool fine_zeros = point != std::string::npos && t.size() - point - 1 > 4 &&
                                t.find_first_not_of('0', point + 5) == std::string::npos &&
                                t.find('.', point + 1) == std::string::npos;
        if (t.empty() || t == "." || fine_zeros) {
            continue;
        }
        u8 screen[3] = {};
        bool screen_takes = convert_frequency(t.c_str()) != 0;
        if (screen_takes) {
            char formatted[9];
            format_frequency(formatted);
            screen_takes = frequency_holds(fmhz * 10000L + fkhz);
            fsave(screen, formatted);
        }
        u8 text[3] = {};
        const platform::outcome read = read_value(format, t, text);
        const bool text_takes = read.ok();
        ASSERT_EQ(screen_takes, text_takes) << t << ": " << read.message;
        if (text_takes) {
            EXPECT_EQ(std::memcmp(screen, text, 3), 0) << t;
        }
    }
}
