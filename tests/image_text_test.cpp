/*
 * Checks that an EEPROM image survives being written as text or JSON and read back, and that input
 * which cannot be stored is refused with a line number and a reason. Helpers build a blank image,
 * a programmed one on top of it, and variants of that with odd stored values. Dumps of these pass
 * through loaded and expect_same, which compare byte for byte, and seeded random images widen the
 * same check. Tests of partial input read over a base and compare with a copy of that base edited
 * directly in its fields, while refusals pass through problems_of. The tests share no state, since
 * each builds its own images.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/catalogue.h"
#include "image/codec.h"
#include "image/eep.h"
#include "image/text.h"

namespace
{

// Stores DTMF digits as the editor does: dtmf16_to_bcd reads 16 characters, so they are padded.
void store_digits(u8 *field, const char *digits)
{
    char work[17] = {};
    // strncpy fills what is left of the 16 with NULs, and the 17th byte stays zero. "123*#" ends
    // up stored two digits to a byte as 12 3E FB BB and so on: * is E, # is F, and B marks the
    // end.
    std::strncpy(work, digits, 16);
    dtmf16_to_bcd(field, work);
}

eep blank()
{
    // The braces zero the image first, so a byte that blank_image did not write would be zero
    // rather than indeterminate when images are compared with memcmp.
    eep image{};
    blank_image(image);
    return image;
}

// Builds on blank() and returns a fresh copy on each call, so a test may change its image freely.
// Several tests rely on these exact values: three channels in use in bank 1, channel 1 in use in
// bank 4, and dialer memory 005.
eep programmed()
{
    eep image = blank();
    image.BANK1_INF = 0x82;
    image.BANK4_INF = 0x01;
    std::memcpy(image.BANK[0].NAME, "RPT 1", 5);
    for (int c = 0; c < 3; ++c) {
        // Channel 2 gets its own frequency so that its table row can be told from those of
        // channels 0 and 1 when the dump is searched.
        fsave(image.B_CH[0][c].RXF, c == 2 ? "145.5125" : "145.5000");
        fsave(image.B_CH[0][c].TXF, "144.9000");
        // The low six bits are the tone index and the top two bits the mode. The three channels
        // get indexes 8, 9 and 10, where 8 is 88.5.
        image.B_CH[0][c].RCV_TS = static_cast<u8>(0x80 | (8 + c));
        image.B_CH[0][c].TRN_TS = static_cast<u8>(0xC0 | 12);
        // The record and its in-use byte are stored apart, so a channel counts as programmed when
        // both are set.
        image.BANK1_FLG[c] = 1;
    }
    fsave(image.B4_CH[1].VHF, "438.5000");
    offsave(image.B4_CH[1].OFFSET, "07.6000");
    image.B4_CH[1].SHIFT = 1;
    image.BANK4_FLG[1] = 1;
    blank_channel_45(&image.B4_CH[5]); // a channel the editor blanked: offset 00.6000
    image.VOL = 6;
    image.PASSWORD_FLG = 1;
    // The quote and the backslash are there to make the dump escape them; the line must read back
    // to these same four bytes.
    std::memcpy(image.PASSWORD, "A\"B\\", 4);
    store_digits(image.ANI_16, "123*#");
    store_digits(image.DIALER[4].MEM, "5551234");
    // Copies exactly eight characters with no terminating NUL. The trailing space belongs to the
    // comment and must show in the dump.
    std::memcpy(image.DIALER[4].COM, "HOME #1 ", 8);
    return image;
}

// Images with a stored value of every kind that no panel writes.
std::vector<std::pair<const char *, std::function<void(eep &)>>> odd_cases()
{
    return {
        {"use mode 1 and bits 2-6",
         [](eep &e) {
             // 0x7D has 01 in its low two bits, bits 2 to 6 set and bit 7 clear; 0xFE below has 10
             // in its low two bits and the rest set.
             e.BANK1_INF = 0x7D;
             e.BANK4_INF = 0xFE;
         }},
        {"in-use byte 5",
         [](eep &e) {
             e.BANK1_INF = 2;
             // Neither 0 nor 1, so a plain yes or no would lose the value; the dump has to add the
             // byte, as in "yes (0x05)".
             e.BANK1_FLG[3] = 5;
         }},
        {"in use in a bank not used", [](eep &e) { e.BANK3_FLG[7] = 1; }},
        {"free channel with a record", [](eep &e) { fsave(e.B_CH[1][4].RXF, "146.0000"); }},
        {"reference bits",
         [](eep &e) {
             e.BANK1_INF = 3;
             e.BANK1_FLG[0] = 1;
             e.B_CH[0][0].RCV_REF = 0x03;
             e.B_CH[0][0].TRN_REF = 0xFE;
         }},
        {"shift bits and offset nibble",
         [](eep &e) {
             e.BANK5_INF = 1;
             e.BANK5_FLG[2] = 1;
             // Bit 0 is the + shift and bit 7 is extra. In the next line the high nibble F is no
             // decimal digit, so the offset cannot be shown as a plain number.
             e.B5_CH[2].SHIFT = 0x81;
             e.B5_CH[2].OFFSET[2] = 0xF3;
         }},
        {"non-decimal frequency digits",
         [](eep &e) {
             e.BANK2_INF = 2;
             e.BANK2_FLG[1] = 1;
             e.B_CH[1][1].RXF[0] = 0xAF;
             e.B_CH[1][1].TXF[2] = 0xFF;
         }},
        {"tone indexes that name no tone",
         [](eep &e) {
             e.BANK2_INF = 2;
             e.BANK2_FLG[0] = 1;
             // The low six bits give index 63, and the next line gives 39. Indexes 39 to 63 name
             // no tone and are written with a question mark, such as ?39.
             e.B_CH[1][0].RCV_TS = 0xFF;
             e.B_CH[1][0].TRN_TS = 39;
         }},
        {"codes with no choice",
         [](eep &e) {
             // Levels run from 00 to 07, so 200 has to travel as a code.
             e.VOL = 200;
             e.BELL = 8;
             e.ANI_TIMING = 4;
             e.TOT = 0xFF;
             e.CALL_MID = 11;
             e.VHF_HETERO = 9;
             e.TEL_SND = 0;
             e.KEY_LOCK = 0x80;
             e.STEP[2] = 0xFF;
         }},
        {"digits after the end mark",
         [](eep &e) {
             // The digits stored by programmed() end in the third byte, so this last byte lies
             // behind the end mark and does not show in the quoted digits.
             e.ANI_16[7] = 0x12;
             e.ANI_3[1] = 0x0F;
             // 0x1B is the digit 1 followed at once by the end mark B, which puts the 0x00 of the
             // next byte past the end.
             e.DIALER[9].MEM[0] = 0x1B;
             e.DIALER[9].MEM[1] = 0x00;
         }},
        {"password bytes after its end", [](eep &e) { std::memcpy(e.PASSWORD, "AB\0C\0\x7F", 6); }},
        {"bytes that are not printable",
         [](eep &e) {
             e.BANK[2].NAME[0] = 0;
             e.BANK[2].NAME[4] = 0xE9;
             e.DIALER[0].COM[3] = '"';
         }},
        {"factory and other fields",
         [](eep &e) {
             e.IF[1] = 0xCD;
             e.CHECK2 = 0;
             e.WP = 7;
             e.DSORT_IDX_CH[50] = 0x42;
         }},
        {"unnamed bytes",
         [](eep &e) {
             e.dum11[100] = 0;
             e.B_CH[2][3].dum[5] = 0x12;
         }},
        {"all zero", [](eep &e) { std::memset(&e, 0, sizeof e); }},
        {"all 0xFF", [](eep &e) { std::memset(&e, 0xFF, sizeof e); }},
    };
}

// Loads a text with no base, expecting success.
eep loaded(const std::string &text)
{
    eep image{};
    std::vector<text_problem> problems;
    // Starts as the opposite of what is expected, so the check below proves that the reader set
    // it.
    bool whole = false;
    EXPECT_TRUE(read_image_text(text, nullptr, image, problems, &whole));
    for (const text_problem &p : problems) {
        ADD_FAILURE() << p.line << ": " << p.message;
    }
    EXPECT_TRUE(whole);
    return image;
}

// Compares in two ways: diff_lines gives a readable first difference for the message, and memcmp
// decides on the raw bytes, so a difference that diff_lines did not list would still fail.
void expect_same(const eep &want, const eep &got, const std::string &what)
{
    const std::vector<std::string> diff = diff_lines(want, got);
    EXPECT_TRUE(diff.empty()) << what << ": " << (diff.empty() ? "" : diff[0]);
    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << what;
}

// Expects the read to fail and returns its problems. The list may be empty if the reader gave no
// reason, so callers check it before they index it.
std::vector<text_problem> problems_of(const std::string &text, const eep *base)
{
    eep image{};
    std::vector<text_problem> problems;
    EXPECT_FALSE(read_image_text(text, base, image, problems)) << text;
    return problems;
}

} // namespace

TEST(image_text_test, dump_then_load_gives_every_byte_of_a_table_of_images)
{
    std::vector<std::pair<std::string, eep>> images = {{"blank", blank()},
                                                       {"programmed", programmed()}};
    for (const auto &[name, change] : odd_cases()) {
        // Each case starts from a new programmed image, so the changes of one case do not leak
        // into the next.
        eep image = programmed();
        change(image);
        images.emplace_back(name, image);
    }
    for (const auto &[name, image] : images) {
        expect_same(image, loaded(dump_text(image)), name + " (text)");
        expect_same(image, loaded(dump_json(image)), name + " (JSON)");
    }
}

TEST(image_text_test, present_lines_of_a_programmed_dump_stay_and_odd_values_gain_bytes)
{
    eep image = programmed();
    const std::string text = dump_text(image);
    // Channel numbers in the dump start at 000 and dialer memories at 001: B4_CH[5] shows as 005,
    // and so does DIALER[4].
    for (const char *line : {"bank 1 channels in use: 3\n",
                             "bank 4 channels blanked by the editor: 005\n",
                             "Password: \"A\\\"B\\\\\"\n", "  005 \"5551234\" \"HOME #1 \"\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    image.B_CH[0][0].RCV_REF = 0x03;
    image.ANI_16[7] = 0x12;
    image.BANK1_FLG[1] = 5;
    const std::string odd = dump_text(image);
    for (const char *line : {"bank 1 channel 000 receive reference: 6.25 (0x03)\n",
                             "ANI data: \"123*#\" (bytes 12 3E FB BB BB BB BB 12)\n",
                             "bank 1 channel 001 in use: yes (0x05)\n"}) {
        EXPECT_NE(odd.find(line), std::string::npos) << line;
    }
    // A row is in the table only when the row tells every stored bit.
    EXPECT_EQ(odd.find("\n  000  145.5000"), std::string::npos);
    // Channel 002 was left alone above and keeps its row, while channels 000 and 001 now hold
    // values that a row cannot show.
    EXPECT_NE(odd.find("\n  002  145.5125"), std::string::npos);
}

// 10,000 random images in four quarters, which ctest runs side by side: half with every byte
// random, half a programmed image with a few random bytes (most channels stay in the tables).
void round_trip_random_images(unsigned quarter)
{
    // Fixed seeds, 18 to 21 for the four quarters, give different images in each quarter and the
    // same ones on every run, so a failing image number can be reproduced.
    std::mt19937 random(18 + quarter);
    int same_text = 0;
    int same_json = 0;
    const int count = 2500;
    for (int n = 0; n < count; ++n) {
        eep image{};
        // Points into image, and stays valid when image is assigned as a whole below because the
        // object itself does not move.
        u8 *bytes = image_bytes(image);
        if (n % 2 == 0) {
            for (std::size_t k = 0; k < eeprom_size; ++k) {
                bytes[k] = static_cast<u8>(random());
            }
        } else {
            image = programmed();
            for (int k = 0; k < 8; ++k) {
                // An offset may be drawn twice, so up to eight bytes change.
                bytes[random() % eeprom_size] = static_cast<u8>(random());
            }
        }
        eep back{};
        std::vector<text_problem> problems;
        if (read_image_text(dump_text(image), nullptr, back, problems) &&
            std::memcmp(&back, &image, sizeof image) == 0) {
            ++same_text;
        } else if (same_text + 3 > n) {
            // The first few that fail, with the first problem or difference.
            const std::vector<std::string> diff = diff_lines(image, back);
            // Reached for the first three failures: n - same_text counts the earlier ones. With n
            // = 10 and 8 good images, 11 > 10 reports; with 7 good, 10 > 10 does not. Later
            // failures still show in the final count.
            ADD_FAILURE() << "image " << n << ": "
                          << (problems.empty()
                                  ? (diff.empty() ? "" : diff[0])
                                  : std::to_string(problems[0].line) + ": " + problems[0].message);
        }
        // The list is used again for the JSON read, so what the text read left in it is dropped
        // first.
        problems.clear();
        // Takes n = 0, 10, ..., 2490, which is 250 images per quarter. These numbers are even, so
        // the JSON images come from the half with every byte random.
        if (n % 10 == 0 && read_image_text(dump_json(image), nullptr, back, problems) &&
            std::memcmp(&back, &image, sizeof image) == 0) {
            ++same_json;
        }
    }
    std::printf("round trip, quarter %u: %d of %d random images by text, %d of %d by JSON\n",
                quarter + 1, same_text, count, same_json, count / 10);
    EXPECT_EQ(same_text, count);
    EXPECT_EQ(same_json, count / 10);
}

TEST(image_text_test, dump_then_load_gives_every_byte_of_random_images_1_of_4)
{
    round_trip_random_images(0);
}

TEST(image_text_test, dump_then_load_gives_every_byte_of_random_images_2_of_4)
{
    round_trip_random_images(1);
}

TEST(image_text_test, dump_then_load_gives_every_byte_of_random_images_3_of_4)
{
    round_trip_random_images(2);
}

TEST(image_text_test, dump_then_load_gives_every_byte_of_random_images_4_of_4)
{
    round_trip_random_images(3);
}

TEST(image_text_test, a_partial_text_changes_only_its_fields_over_a_base)
{
    const eep base = programmed();
    // The # stands in three roles here: it starts a comment, it is the value of the middle code,
    // and it is a digit inside quotes. The text holds each so that the reader must tell them
    // apart.
    const std::string text = "# a few changes, in any order\n"
                             "\n"
                             "Volume level: 02   # quieter\n"
                             "bank 1 channel 001 receive tone: 100.0\n"
                             "bank 4 channels in use: 1\n"
                             "  007  439.0000  None  67.0     None   5.00  05.0000  +      Enc   "
                             "88.5     None\n"
                             "Middle code: #\n"
                             "ANI data: \"9#\"  # with a comment\n";
    eep image{};
    std::vector<text_problem> problems;
    // Starts true so that the check after the read proves the reader cleared it for a partial
    // text.
    bool whole = true;
    ASSERT_TRUE(read_image_text(text, &base, image, problems, &whole));
    EXPECT_FALSE(whole);
    eep want = base;
    want.VOL = 2;
    // Only the tone index changes and the two mode bits stay: 0x89 becomes 0x8C, since 100.0 is
    // index 12.
    want.B_CH[0][1].RCV_TS = static_cast<u8>((want.B_CH[0][1].RCV_TS & 0xC0) | 12);
    fsave(want.B4_CH[7].VHF, "439.0000");
    offsave(want.B4_CH[7].OFFSET, "05.0000");
    want.B4_CH[7].SHIFT = 1;
    want.B4_CH[7].TRN_TS = 0x80 | 8;
    // Channel 1 of the base stays in use as well, although the heading in the text counts one
    // channel: rows add to the base and the count frees nothing.
    want.BANK4_FLG[7] = 1;
    want.CALL_MID = 15;
    store_digits(want.ANI_16, "9#");
    expect_same(want, image, "partial");
    // A byte order mark and CR LF line ends are read as well.
    std::string crlf = "\xEF\xBB\xBF";
    for (char c : text) {
        // Turns each LF into CR LF and copies the other characters, so the same expected image
        // applies.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    eep again{};
    ASSERT_TRUE(read_image_text(crlf, &base, again, problems));
    expect_same(want, again, "partial with CR LF");
    // Without a base it is refused, saying why.
    const std::vector<text_problem> refused = problems_of(text, nullptr);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].line, 0);
    EXPECT_NE(refused[0].message.find("not a whole dump"), std::string::npos);
}

TEST(image_text_test, a_partial_json_document_changes_only_its_fields)
{
    const eep base = programmed();
    const std::string text = R"({"general": {"volume_level": "07"},
 "banks": {"2": {"channels": {"003": {"receive_frequency": "146.5200"}}}}})";
    eep image{};
    std::vector<text_problem> problems;
    ASSERT_TRUE(read_image_text(text, &base, image, problems));
    eep want = base;
    want.VOL = 7;
    // Bank "2" is index 1 because banks are numbered from 1, while channel "003" is index 3.
    fsave(want.B_CH[1][3].RXF, "146.5200");
    want.BANK2_FLG[3] = 1; // a channel's object without in_use is a channel in use
    expect_same(want, image, "partial JSON");
}

TEST(image_text_test, every_refusal_names_its_line_and_what_the_field_takes)
{
    const eep base = programmed();
    // The line counts from 1, and says is a fragment that the first problem's message must
    // contain, so the rest of the wording may change.
    struct refusal {
        const char *text;
        int line;
        const char *says;
    };
    for (const refusal &r : std::vector<refusal>{
             {"Volume level: loud\n", 1, "Volume level: \"loud\" cannot be stored; it takes 00"},
             {"Volume level: 07\nVolume level: code 8\n", 2,
              "Volume level is given twice (first on line 1)"},
             {"\nLoudness: 3\n", 2, "\"Loudness\" names no field"},
             {"bank 1 channel 000 receive frequency: 1200.0000\n", 1,
              "\"1200.0000\" cannot be stored; it takes a frequency in MHz"},
             {"bank 1 channel 000 receive frequency: 145.5120\n", 1, "its last digit 5 after"},
             {"bank 1 channel 000 receive tone: 88.6\n", 1, "it takes a tone of the list"},
             {"bank 1 channel 000 receive tone: ?05\n", 1, "it takes a tone of the list"},
             {"bank 4 channel 000 offset: 16.00005\n", 1, "it takes an offset in MHz"},
             {"ANI data: \"12B\"\n", 1, "B cannot be stored"},
             {"ANI data: 123\n", 1, "the value goes in double quotes"},
             {"bank 1 name: \"TOOLONG\"\n", 1, "up to 5 characters"},
             {"Password: \"AB\\x00\"\n", 1, "up to 6 characters"},
             {"Key lock: Keylock off (0x05)\n", 1, "show as \"Keylock on\""},
             {"  000  145.5000 None 67.0 None 5.00 145.5000 None 67.0 None 5.00\n", 1,
              "a channel row belongs under"},
             {"bank 4 channels in use: 1\n  010  145.5000 None 67.0 None 5.00 01.0000 + None "
              "67.0 None\n",
              2, "bank 4 has channels 000 to 009"},
             {"bank 1 channels in use: 1\n  000  145.5000 None\n", 2, "has 11 columns"},
             {"bank 1 channels in use: 1\n  000  145.5000 None 67.0 None 5.00 145.5000 None 67.0 "
              "None 5.00\nbank 1 channel 000 receive tone: 67.0\n",
              3, "bank 1 channel 000 receive tone is given twice (first on line 2)"},
             {"  101 \"1\" \"X\"\n", 1, "numbered 001 to 100"},
             {"CHECK2: AA BB\n", 1, "1 byte in hex"},
             {"just words\n", 1, "is not a field line"},
             {"{\"general\": {\"volume_level\": \"loud\"}}", 1, "general.volume_level: \"loud\""},
             {"{\"general\": {\n \"loudness\": \"3\"}}", 2, "\"general.loudness\" names no field"},
             {"{\"general\": {\"beep\": \"beep on\",\n\"beep\": \"beep off\"}}", 2,
              "general.beep is given twice"},
             {"{\"general\": {\"volume_level\": 3}}", 1, "a string was expected"},
             {"{\"general\": ", 1, "the document ends early"},
             {"{\"general\": [1]}", 1, "a string was expected"},
         }) {
        // The base matters here: without one, a short text could also be refused for not being a
        // whole dump, which would hide the error under test.
        const std::vector<text_problem> problems = problems_of(r.text, &base);
        ASSERT_FALSE(problems.empty()) << r.text;
        EXPECT_EQ(problems[0].line, r.line) << r.text;
        EXPECT_NE(problems[0].message.find(r.says), std::string::npos)
            << r.text << " -> " << problems[0].message;
    }
    // Every problem is listed, each with its line.
    const std::vector<text_problem> all =
        problems_of("Volume level: loud\nBell level: 99\nLoudness: 1\n", &base);
    // Three bad lines give three problems, so the reader must go on after a bad line instead of
    // stopping at the first.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].line, 3);
    // A key given twice on one line is one problem, as on two lines.
    for (const char *json : {"{\"general\": {\"beep\": \"beep on\", \"beep\": \"beep off\"}}",
                             "{\"general\": {\"beep\": \"beep on\",\n\"beep\": \"beep off\"}}"}) {
        const std::vector<text_problem> twice = problems_of(json, &base);
        ASSERT_EQ(twice.size(), 1u) << json;
        EXPECT_NE(twice[0].message.find("general.beep is given twice"), std::string::npos);
    }
}

TEST(image_text_test, limits_of_the_values_are_tested_on_both_sides)
{
    const eep base = blank();
    // A pair sits on the two sides of one limit: the first text must be read, the second must be
    // refused with at least one problem.
    struct edge {
        const char *accepted;
        const char *refused;
    };
    // Some fields have two limits. The volume level stops at 07 when written plainly, but the code
    // form takes any byte, up to 255. An unnamed tone index starts at 39 and ends at 63, the
    // largest value of six bits. Digits for a dialer memory stop at 16.
    for (const edge &e : std::vector<edge>{
             {"bank 1 channel 000 receive tone: 250.3\n",
              "bank 1 channel 000 receive tone: 254.1\n"},
             {"bank 1 channel 000 receive tone: ?39\n", "bank 1 channel 000 receive tone: ?38\n"},
             {"bank 1 channel 000 receive tone: ?63\n", "bank 1 channel 000 receive tone: ?64\n"},
             {"bank 1 channel 000 receive frequency: 999.9975\n",
              "bank 1 channel 000 receive frequency: 1000.0000\n"},
             {"bank 4 channel 000 offset: 99.9990\n", "bank 4 channel 000 offset: 99.9995\n"},
             {"Volume level: 07\n", "Volume level: 08\n"},
             {"Volume level: code 255\n", "Volume level: code 256\n"},
             {"dialer memory 001 digits: \"1234567890ACD*#1\"\n",
              "dialer memory 001 digits: \"1234567890ACD*#12\"\n"},
             {"DSQ code: \"123\"\n", "DSQ code: \"1234\"\n"},
             {"Password: \"ABCDEF\"\n", "Password: \"ABCDEFG\"\n"},
             {"  100 \"1\" \"X\"\n", "  000 \"1\" \"X\"\n"},
         }) {
        eep image{};
        std::vector<text_problem> problems;
        EXPECT_TRUE(read_image_text(e.accepted, &base, image, problems)) << e.accepted;
        EXPECT_FALSE(problems_of(e.refused, &base).empty()) << e.refused;
    }
}
