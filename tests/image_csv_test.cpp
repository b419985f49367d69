#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/catalogue.h"
#include "image/codec.h"
#include "image/csv.h"
#include "image/eep.h"
#include "image/format.h"

namespace
{

// The blank image with banks 1 to 3 "Used SMP" and banks 4 and 5 "Used".
// The row with empty cells added up to `cells`: a row of fewer cells than the header is not
// placed.
std::string padded(const std::string &row, std::size_t cells)
{
    const std::size_t have = 1 + static_cast<std::size_t>(std::count(row.begin(), row.end(), ','));
    return row + std::string(cells > have ? cells - have : 0, ',');
}

// The blank image with banks 1 to 3 "Used SMP" and banks 4 and 5 "Used".
eep in_use_image()
{
    // data_init has to run before the copy: the tests compare images from separate calls byte for
    // byte, so each call must start from the same state. The tests then change their own copy.
    data_init();
    eep image = EEPROM;
    image.BANK1_INF = image.BANK2_INF = image.BANK3_INF = 0x02;
    image.BANK4_INF = image.BANK5_INF = 0x01;
    return image;
}

// Writes n bytes as two-digit upper-case hex with single spaces between them, which is the exact
// form of the expected strings below. {0x00, 0x8C} becomes "00 8C".
std::string hex(const u8 *bytes, int n)
{
    std::string out;
    // Room for two hex digits and the terminating zero; a u8 never needs more than two digits.
    char b[4];
    for (int k = 0; k < n; ++k) {
        std::snprintf(b, sizeof b, "%02X", bytes[k]);
        out += (k ? " " : "") + std::string(b);
    }
    return out;
}

// Exports an image that is expected to have a CSV form, and fails the calling test if the export
// returns false or reports a problem.
std::string exported(const eep &image)
{
    std::string text;
    std::vector<csv_problem> problems;
    // EXPECT, not ASSERT: googletest's fatal assertions return without a value, so they do not
    // compile in a function that returns one. The same holds in records_of.
    EXPECT_TRUE(export_csv(image, text, problems));
    EXPECT_TRUE(problems.empty());
    return text;
}

std::vector<csv_record> records_of(const std::string &text)
{
    std::vector<csv_record> records;
    int line = 0;
    const platform::outcome parsed = parse_csv(text, records, line);
    EXPECT_TRUE(parsed.ok()) << parsed.message;
    return records;
}

// Joins the problems in the order they were reported, one per line. Comparing this string checks
// their number, order, line and wording at once, and an empty list gives an empty string.
std::string problems_text(const std::vector<csv_problem> &problems)
{
    std::string out;
    for (const csv_problem &p : problems) {
        out += "line " + std::to_string(p.line) + ": " + p.reason + "\n";
    }
    return out;
}

// One channel set up in the image, the CSV row it exports to, and back.
struct form_case {
    int bank;
    int channel;
    const char *receive;
    // A transmit frequency for banks 1 to 3 and an offset for banks 4 and 5, because bytes 3 to 5
    // of the record mean different things there. set_up picks the matching save function.
    const char *transmit_or_offset;
    // Stored in byte 9 for banks 4 and 5, where 1 exports as "+" and 0 as "-". In banks 1 to 3
    // that byte takes trn_ref instead, so set_up ignores this field.
    u8 shift;
    // In a tone byte 0x80 switches the tone on, 0x40 the scrambler, and the low six bits are the
    // tone index. 0xE6 has both on with index 38, which exports as 250.3 and RxScrambler=On. In a
    // reference byte 0 exports as 5.00 and 1 as 6.25.
    u8 rcv_ts, trn_ts, rcv_ref, trn_ref;
    const char *location, *frequency, *duplex, *offset, *tone, *rtone, *ctone, *cross, *comment;
};

const form_case form_cases[] = {
    {1, 0, "145.5000", "145.5000", 0, 0x00, 0x00, 0, 0, "100", "145.500000", "", "0.000000", "",
     "88.5", "88.5", "Tone->Tone",
     "BANK1; RxScrambler=Off; TxScrambler=Off; RxRef=5.00; TxRef=5.00"},
    {1, 19, "145.1000", "145.7000", 0, 0x00, 0x8C, 0, 0, "119", "145.100000", "+", "0.600000",
     "Tone", "100.0", "88.5", "Tone->Tone",
     "BANK1; RxScrambler=Off; TxScrambler=Off; RxRef=5.00; TxRef=5.00"},
    {2, 7, "145.7250", "145.1250", 0, 0x92, 0x92, 0, 0, "207", "145.725000", "-", "0.600000",
     "TSQL", "88.5", "123.0", "Tone->Tone",
     "BANK2; RxScrambler=Off; TxScrambler=Off; RxRef=5.00; TxRef=5.00"},
    {2, 8, "145.5000", "435.5000", 0, 0x80, 0x8C, 0, 1, "208", "145.500000", "split", "435.500000",
     "Cross", "100.0", "67.0", "Tone->Tone",
     "BANK2; RxScrambler=Off; TxScrambler=Off; RxRef=5.00; TxRef=6.25"},
    // 300 MHz is the first frequency of the upper band.
    {3, 10, "299.9950", "300.0000", 0, 0xE6, 0x00, 1, 1, "310", "299.995000", "split", "300.000000",
     "Cross", "88.5", "250.3", "->Tone",
     "BANK3; RxScrambler=On; TxScrambler=Off; RxRef=6.25; TxRef=6.25"},
    {4, 0, "438.5125", "05.0000", 1, 0x00, 0x00, 0, 0, "400", "438.512500", "+", "5.000000", "",
     "88.5", "88.5", "Tone->Tone", "BANK4; RxScrambler=Off; TxScrambler=Off; RxRef=5.00"},
    {5, 9, "145.6000", "15.9990", 0, 0x00, 0xC0, 1, 0, "509", "145.600000", "-", "15.999000",
     "Tone", "67.0", "88.5", "Tone->Tone", "BANK5; RxScrambler=Off; TxScrambler=On; RxRef=6.25"},
    // No offset is a simplex channel, whichever way the shift bit points: an empty Duplex, as
    // CHIRP takes a simplex row; the last offset before it, 00.0010, is a repeater.
    {4, 3, "438.5000", "00.0000", 0, 0x00, 0x00, 0, 0, "403", "438.500000", "", "0.000000", "",
     "88.5", "88.5", "Tone->Tone", "BANK4; RxScrambler=Off; TxScrambler=Off; RxRef=5.00"},
    {5, 4, "145.5000", "00.0000", 1, 0x00, 0x00, 0, 0, "504", "145.500000", "", "0.000000", "",
     "88.5", "88.5", "Tone->Tone", "BANK5; RxScrambler=Off; TxScrambler=Off; RxRef=5.00"},
    {5, 5, "145.5000", "00.0050", 1, 0x00, 0x00, 0, 0, "505", "145.500000", "+", "0.005000", "",
     "88.5", "88.5", "Tone->Tone", "BANK5; RxScrambler=Off; TxScrambler=Off; RxRef=5.00"},
};

// Fills one record by position: bytes 0 to 2 receive frequency, 3 to 5 transmit frequency or
// offset, 6 and 7 the decode and encode tone bytes, 8 the receive reference, 9 the transmit
// reference or shift. Bytes from 10 on are left as they were.
void set_up(eep &image, const form_case &c)
{
    u8 *record = channel_record(image, c.bank, c.channel);
    fsave(record, c.receive);
    if (c.bank <= 3) {
        fsave(record + 3, c.transmit_or_offset);
        record[9] = c.trn_ref;
    } else {
        offsave(record + 3, c.transmit_or_offset);
        record[9] = c.shift;
    }
    record[6] = c.rcv_ts;
    record[7] = c.trn_ts;
    record[8] = c.rcv_ref;
    // Without the flag the channel counts as free and the export leaves it out, so the row count
    // in the test would be wrong.
    bank_flags(image, c.bank)[c.channel] = 1;
}

TEST(image_csv_test, channel_forms_and_their_rows_both_ways)
{
    for (const form_case &c : form_cases) {
        SCOPED_TRACE(c.location);
        eep image = in_use_image();
        set_up(image, c);
        const std::string text = exported(image);
        const std::vector<csv_record> records = records_of(text);
        ASSERT_EQ(records.size(), 2u);
        const std::vector<std::string> expected = {
            c.location, "",        c.frequency, c.duplex, c.offset, c.tone, c.rtone,
            c.ctone,    "023",     "NN",        "023",    c.cross,  "FM",   "15.00",
            "",         c.comment, "",          "",       "",       ""};
        EXPECT_EQ(records[1].fields, expected);

        // Back into an image where the channel is free and blank: the same record and in use.
        eep target = in_use_image();
        std::vector<csv_problem> problems;
        ASSERT_TRUE(import_csv(text, target, problems)) << problems_text(problems);
        if (c.bank > 3 && std::string(c.duplex).empty()) {
            // The shift of a channel without offset does nothing and has no column: the free
            // channel keeps the blank one's; into the same image it stays as it was.
            EXPECT_EQ(channel_record(target, c.bank, c.channel)[9], 0);
            channel_record(target, c.bank, c.channel)[9] = c.shift;
            eep same = image;
            ASSERT_TRUE(import_csv(text, same, problems));
            EXPECT_EQ(std::memcmp(&same, &image, sizeof image), 0);
        }
        EXPECT_EQ(hex(channel_record(target, c.bank, c.channel), 16),
                  hex(channel_record(image, c.bank, c.channel), 16));
        EXPECT_EQ(bank_flags(target, c.bank)[c.channel], 1);
        EXPECT_EQ(std::memcmp(&target, &image, sizeof image), 0);
    }
}

TEST(image_csv_test, export_writes_the_header_and_the_channels_in_use_of_the_banks_in_use)
{
    eep image = in_use_image();
    image.BANK2_INF = 0x01; // shows "Not used"
    image.TX_POWER = 1;
    // The step value 2 turns the TStep column into 12.50; with the blank image it is 15.00.
    image.STEP[0] = 2;
    fsave(image.B_CH[0][3].RXF, "146.5200");
    fsave(image.B_CH[0][3].TXF, "146.5200");
    image.BANK1_FLG[3] = 1;
    image.BANK2_FLG[0] = 1; // a flag in a bank not in use
    // Five bytes without a terminating zero. The comma and the quote force the comment field into
    // quotes with the inner quote doubled, and the trailing space does not reach the text: the
    // name ends right before the semicolon.
    std::memcpy(image.BANK[0].NAME, "A,\"B ", 5);
    const std::string text = exported(image);
    // The text is compared whole, which also fixes the CR LF line ends, the column order and the
    // absence of a row for channel 200.
    EXPECT_EQ(text,
              "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
              "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Comment,URCALL,RPT1CALL,"
              "RPT2CALL,DVCODE\r\n"
              "103,,146.520000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,12.50,,"
              "\"A,\"\"B; RxScrambler=Off; TxScrambler=Off; RxRef=5.00; TxRef=5.00\",,,,\r\n");
}

TEST(image_csv_test, export_refuses_channels_without_a_csv_form)
{
    eep image = in_use_image();
    image.BANK1_FLG[2] = 1;
    image.B_CH[0][2].RXF[0] = 0x0A; // a digit that is not decimal
    image.BANK4_FLG[1] = 1;
    image.B4_CH[1].TRN_TS = 0x80 | 45; // encode on with an index that names no tone
    image.BANK5_FLG[1] = 1;
    image.B5_CH[1].RCV_TS = 45; // decode off: the index is not used
    // Offsets the field stores but the import refuses: the last one it takes, then beyond (on a
    // frequency they cannot take below 0 MHz).
    image.BANK5_FLG[2] = image.BANK5_FLG[3] = 1;
    fsave(image.B5_CH[2].VHF, "438.5000");
    fsave(image.B5_CH[3].VHF, "438.5000");
    offsave(image.B5_CH[2].OFFSET, "15.9990");
    offsave(image.B5_CH[3].OFFSET, "20.6000");
    std::string text = "old";
    std::vector<csv_problem> problems;
    EXPECT_FALSE(export_csv(image, text, problems));
    EXPECT_EQ(text, "");
    EXPECT_EQ(problems_text(problems),
              "line 0: bank 1 channel 002: its receive frequency bytes are not decimal digits\n"
              "line 0: bank 4 channel 001: a tone in use has an index that names no tone\n"
              "line 0: bank 5 channel 003: offset \"20.600000\" is beyond 15.999 MHz, which "
              "import refuses\n");
}

// An image whose channels hold every value their fields take, and bits the CSV does not carry.
eep random_programmed_image(unsigned seed)
{
    std::mt19937 gen(seed);
    auto digit = [&](unsigned most = 9) { return static_cast<u8>(gen() % (most + 1)); };
    auto frequency = [&](u8 *field) {
        field[0] = static_cast<u8>(digit() << 4 | digit());
        field[1] = static_cast<u8>(digit() << 4 | digit());
        field[2] = static_cast<u8>(digit() << 4 | digit());
    };
    auto tone_byte = [&]() {
        u8 byte = static_cast<u8>(gen() & 0xC0);
        return static_cast<u8>(byte | ((byte & 0x80) ? gen() % tone_count : gen() % 64));
    };
    eep image = in_use_image();
    u8 *bytes = image_bytes(image);
    for (std::size_t k = 0; k < eeprom_size; ++k) {
        bytes[k] = static_cast<u8>(gen());
    }
    image.BANK1_INF = 0x82;
    image.BANK2_INF = 0x03;
    image.BANK3_INF = 0x7A;
    image.BANK4_INF = 0xFF;
    image.BANK5_INF = 0x01;
    for (int bank = 1; bank <= bank_count; ++bank) {
        image.BANK[bank - 1].NAME[1] = ','; // a name that needs quoting
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            u8 *record = channel_record(image, bank, channel);
            const u8 flags[] = {0, 1, 5};
            bank_flags(image, bank)[channel] = flags[gen() % 3];
            frequency(record);
            if (bank <= 3) {
                frequency(record + 3);
            } else {
                const u8 tens = digit(1);
                record[5] = static_cast<u8>(gen() % 16 << 4 | tens);
                record[4] = static_cast<u8>(digit(tens ? 5 : 9) << 4 | digit());
                record[3] = static_cast<u8>(digit() << 4 | digit());
                // The shift that keeps the transmit frequency from 0 to 999.999 MHz, as a
                // channel the radio can hold has it (the offset is at most 15.999 MHz).
                const long receive = *frequency_units(record);
                const long offset = *offset_units(record + 3);
                if (receive - offset < 0 || receive + offset > frequency_top) {
                    record[9] = static_cast<u8>((record[9] & ~1) | (receive < offset ? 1 : 0));
                }
            }
            record[6] = tone_byte();
            record[7] = tone_byte();
        }
    }
    return image;
}

TEST(image_csv_test, export_then_import_into_the_same_image_gives_the_same_bytes)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const eep image = random_programmed_image(seed);
        const std::string text = exported(image);
        // Guards against a round trip that passes because there was nothing to carry. Two of the
        // three flag values are non-zero, so of the 80 channels about 53 are expected to be in
        // use.
        EXPECT_GT(records_of(text).size(), 30u) << seed;
        eep again = image;
        std::vector<csv_problem> problems;
        ASSERT_TRUE(import_csv(text, again, problems)) << seed << "\n" << problems_text(problems);
        // The import wrote into a copy of the image it was exported from, so any bit the CSV does
        // not carry must have been kept and not reset.
        EXPECT_EQ(std::memcmp(&again, &image, sizeof image), 0) << seed;

        // Into an image where these channels are free, the same rows come out again.
        eep fresh = image;
        for (int bank = 1; bank <= bank_count; ++bank) {
            std::memset(bank_flags(fresh, bank), 0, channels_of_bank(bank));
        }
        ASSERT_TRUE(import_csv(text, fresh, problems)) << seed << "\n" << problems_text(problems);
        // Text is compared here, not bytes: with the flags cleared, nothing in the CSV could bring
        // back a flag of 5.
        EXPECT_EQ(exported(fresh), text) << seed;
    }
}

TEST(image_csv_test, import_reads_a_file_as_another_tool_writes_it)
{
    // Columns in another order, quoted fields (a comma, a doubled quote, a line end inside),
    // extra columns, no cToneFreq, CrossMode or Comment columns, a byte order mark, LF ends.
    const std::string lf =
        "\xEF\xBB\xBF\"Frequency\",\"Location\",\"Name\",\"Tone\",\"rToneFreq\",\"Duplex\","
        "\"Offset\",\"Mode\",\"Extra\"\n"
        "\"146.520000\",\"101\",\"Simplex, calling\",\"\",\"88.5\",\"\",\"0.000000\",\"NFM\","
        "\"x\"\n"
        "147.000000,102,\"W1AW \"\"main\"\"\",Tone,100.0,+,0.600000,FM,\n"
        "\n"
        "145.5,103,\"two\nlines\",TSQL,,,,,\n"
        "438.5,402,,Tone,67.0,-,7.6,FM,\n"
        " 145.6 , 104 ,,Cross,136.5,split,435.000000,FM,\n";
    std::string crlf;
    // Replaces each line feed, including the one inside the quoted name, so the parser meets CR LF
    // within a field too.
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    for (const std::string &text : {lf, crlf}) {
        eep image = in_use_image();
        std::vector<csv_problem> problems;
        ASSERT_TRUE(import_csv(text, image, problems)) << problems_text(problems);
        const ch *bank1 = image.B_CH[0];
        // 146.520 MHz is the digits 14 65 20 stored with the lowest pair first, hence 20 65 14.
        // Duplex is empty, so the transmit field gets the same bytes. The NFM mode and the extra
        // column do not cause a refusal.
        EXPECT_EQ(hex(bank1[1].RXF, 10), "20 65 14 20 65 14 00 00 00 00");
        // 147.000 plus 0.600 gives 147.600 for transmit. 0x8C is the encode switch 0x80 with index
        // 12, which is 100.0 Hz.
        EXPECT_EQ(hex(bank1[2].RXF, 10), "00 70 14 00 76 14 00 8C 00 00");
        // TSQL with the missing cToneFreq column and an empty rToneFreq: 88.5 (index 8).
        EXPECT_EQ(hex(bank1[3].RXF, 10), "00 55 14 00 55 14 88 88 00 00");
        // Cross with the missing CrossMode column: its default Tone->Tone; with rToneFreq the
        // only tone column, it holds both tones.
        EXPECT_EQ(hex(bank1[4].RXF, 10), "00 56 14 00 50 43 95 95 00 00");
        // Banks 4 and 5 store the offset itself: 7.600 MHz becomes 00 76 00, and "-" leaves byte 9
        // at 0. 67.0 Hz is index 0, so the encode byte is just 0x80.
        EXPECT_EQ(hex(image.B4_CH[2].VHF, 10), "00 85 43 00 76 00 00 80 00 00");
        for (int channel : {1, 2, 3, 4}) {
            EXPECT_EQ(image.BANK1_FLG[channel], 1);
        }
        // Channel 0 is not in the list, so its flag must stay clear.
        EXPECT_EQ(image.BANK1_FLG[0], 0);
        EXPECT_EQ(image.BANK4_FLG[2], 1);
    }
}

TEST(image_csv_test, import_reads_the_forms_export_does_not_write)
{
    struct {
        const char *row;
        int bank, channel;
        const char *bytes; // bytes 0 to 9 of the record
    } cases[] = {
        // Cross with encode only, as Tone.
        {"101,145.5,,,Cross,100.0,,Tone->", 1, 1, "00 55 14 00 55 14 00 8C 00 00"},
        // Keywords in any case.
        {"102,145.5,SPLIT,435.5,tsql,,100.0", 1, 2, "00 55 14 00 55 43 8C 8C 00 00"},
        // Banks 4-5: split becomes an offset and a shift; no Duplex is no offset.
        {"401,438.5,split,431.9", 4, 1, "00 85 43 00 66 00 00 00 00 00"},
        {"402,438.5,split,445.1,,,,,RxScrambler=on; RxRef=6.25", 4, 2,
         "00 85 43 00 66 00 40 00 01 01"},
        {"503,145.5,,", 5, 3, "00 55 14 00 00 00 00 00 00 00"},
    };
    for (const auto &c : cases) {
        eep image = in_use_image();
        std::vector<csv_problem> problems;
        const std::string text =
            std::string("Location,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,CrossMode,"
                        "Comment\n") +
            padded(c.row, 9) + "\n";
        ASSERT_TRUE(import_csv(text, image, problems)) << c.row << problems_text(problems);
        EXPECT_EQ(hex(channel_record(image, c.bank, c.channel), 10), c.bytes) << c.row;
        EXPECT_EQ(bank_flags(image, c.bank)[c.channel], 1) << c.row;
    }
}

// The last transmit frequencies banks 4-5 reach by their offset, both ends: taken as given.
TEST(image_csv_test, import_takes_a_bank_4_5_offset_up_to_the_ends_of_the_range)
{
    struct {
        const char *row;
        long receive, offset, shift;
    } cases[] = {
        {"401,6,-,6", 60000, 60000, 0},
        {"402,994.995,+,5", 9949950, 50000, 1},
    };
    for (const auto &c : cases) {
        eep image = in_use_image();
        std::vector<csv_problem> problems;
        const std::string text = "Location,Frequency,Duplex,Offset\n" + std::string(c.row) + "\n";
        ASSERT_TRUE(import_csv(text, image, problems)) << c.row << problems_text(problems);
        const int channel = c.row[2] - '0';
        EXPECT_EQ(channel_value(image, 4, channel, "receive_frequency"), c.receive) << c.row;
        EXPECT_EQ(channel_value(image, 4, channel, "offset"), c.offset) << c.row;
        EXPECT_EQ(channel_value(image, 4, channel, "shift"), c.shift) << c.row;
    }
}

TEST(image_csv_test, import_leaves_channels_not_in_the_file_and_bits_it_does_not_carry)
{
    eep image = in_use_image();
    fsave(image.B_CH[0][5].RXF, "145.0000");
    image.BANK1_FLG[5] = 1;
    image.B_CH[0][6].RCV_TS = 0x0C; // decode off, tone index 12
    image.B_CH[0][6].RCV_REF = 0xFE;
    image.BANK1_FLG[6] = 1;
    const eep before = image;
    std::vector<csv_problem> problems;
    ASSERT_TRUE(import_csv("Location,Frequency\n106,145.525\n", image, problems));
    EXPECT_EQ(std::memcmp(&image.B_CH[0][5], &before.B_CH[0][5], sizeof(ch)), 0);
    // The new frequency goes into both fields, as there is no Duplex column. The index 0x0C stays
    // although the tone is off, and so do the upper bits of the reference byte.
    EXPECT_EQ(hex(image.B_CH[0][6].RXF, 10), "25 55 14 25 55 14 0C 00 FE 00");
}

TEST(image_csv_test, import_refuses_each_bad_row_with_its_line_and_writes_nothing)
{
    const char *header = "Location,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,CrossMode,"
                         "Comment\n";
    const std::string give_bank =
        ": to place the rows into banks in file order, give --bank (e.g. --bank 1,2,3)";
    struct {
        const char *row;
        std::string reason;
        bool unsupported; // a row the radio cannot hold: --skip-unsupported leaves it out
    } cases[] = {
        {"1x0,145.5",
         "Location \"1x0\" is not a channel (100-119, 200-219, 300-319, 400-409, 500-509)" +
             give_bank,
         false},
        {"120,145.5",
         "Location \"120\" is not a channel (100-119, 200-219, 300-319, 400-409, 500-509)" +
             give_bank,
         false},
        {"410,145.5",
         "Location \"410\" is not a channel (100-119, 200-219, 300-319, 400-409, 500-509)" +
             give_bank,
         false},
        {"099,145.5",
         "Location \"099\" is not a channel (100-119, 200-219, 300-319, 400-409, 500-509)" +
             give_bank,
         false},
        {"301,145.5",
         "Location 301: bank 3 is not in use\nline 0: bank 3 is not in use: turn it on with: "
         "printf 'bank 3 use mode: Used DUP\\n' | rq417 load - "
         "--into radio.ewd -o radio.ewd --force (or in the screen program: Bank data, Bank3, "
         "Used SMP or Used DUP, F10, then save); then import again",
         false},
        {"101,", "no Frequency", false},
        {"101,abc", "Frequency \"abc\" is not a frequency in MHz", false},
        {"101,1000", "Frequency \"1000\" is beyond what the radio holds (below 1000 MHz)", true},
        {"101,145.5.1", "Frequency \"145.5.1\" is not a frequency in MHz", false},
        {"101,145.5123",
         "Frequency \"145.5123\" is not one the radio holds (1 kHz steps; it "
         "would show 145.512500)",
         true},
        {"101,145.50625",
         "Frequency \"145.50625\" is not one the radio holds (1 kHz steps; it "
         "would show 145.506000)",
         true},
        {"101,145.5,off", "Duplex \"off\": the radio cannot switch transmit off", true},
        {"101,145.5,x", "Duplex \"x\" is not one of \"\", +, -, split", false},
        {"101,145.5,-,146",
         "the transmit frequency (Frequency - Offset) below 0 is not one the "
         "radio holds",
         true},
        {"101,145.5,+,abc", "Offset \"abc\" is not a frequency in MHz", false},
        {"101,145.5,split,1000",
         "Offset (the transmit frequency) \"1000\" is beyond what the radio holds (below 1000 "
         "MHz)",
         true},
        {"401,438.5,+,16.000000", "offset \"16.000000\" is beyond 15.999 MHz", true},
        {"401,438.5,+,0.0125", "offset \"0.0125\" is not one the radio holds (1 kHz steps)", true},
        {"401,438.5,split,455.5", "offset \"17.000000\" is beyond 15.999 MHz", true},
        // Banks 4-5 hold an offset, but the transmit frequency it gives must lie in the range too.
        {"401,5.995,-,6",
         "the transmit frequency (Frequency - Offset) below 0 is not one the radio holds", true},
        {"401,995,+,5",
         "the transmit frequency (Frequency + Offset) 1000.000000 is not one the radio holds",
         true},
        {"101,145.5,,,Tone,88.6", "rToneFreq \"88.6\" is not a tone of the tone list", true},
        {"101,145.5,,,TSQL,,123.4", "cToneFreq \"123.4\" is not a tone of the tone list", true},
        {"101,145.5,,,DTCS", "Tone \"DTCS\": the radio has no DTCS, only CTCSS tones", true},
        {"101,145.5,,,Cross,88.5,88.5,DTCS->Tone",
         "CrossMode \"DTCS->Tone\": the radio has no DTCS, only CTCSS tones", true},
        {"101,145.5,,,Cross,88.5,88.5,Tone->DTCS",
         "CrossMode \"Tone->DTCS\": the radio has no DTCS, only CTCSS tones", true},
        {"101,145.5,,,Cross,88.5,88.5,Tone-Tone",
         "CrossMode \"Tone-Tone\" is not one of Tone->Tone, ->Tone, Tone->", false},
        {"101,145.5,,,TSQL-R", "Tone \"TSQL-R\": the radio has no reverse tone squelch", true},
        {"101,145.5,,,Mystery", "Tone \"Mystery\" is not one of \"\", Tone, TSQL, Cross", false},
        // A row the radio cannot hold that is also broken is refused, never left out.
        {"101,1000,x", "Duplex \"x\" is not one of \"\", +, -, split", false},
        {"101,145.5123,,,,,,,RxRef=7", "Comment \"RxRef=7\": a reference is 5.00 or 6.25", false},
        {"101,145.5,,,,,,,BANK1; RxRef=7", "Comment \"RxRef=7\": a reference is 5.00 or 6.25",
         false},
        {"101,145.5,,,,,,,TxScrambler=maybe",
         "Comment \"TxScrambler=maybe\": a scrambler is On or Off", false},
        {"101,\"145.5", "a quoted field is not closed", false},
    };
    eep image = in_use_image();
    image.BANK3_INF = 0x01;
    const eep before = image;
    for (const auto &c : cases) {
        // The bad row after a good one, so the good one is not written either.
        const std::string text =
            std::string(header) + padded("102,146.52", 9) + "\n" + padded(c.row, 9) + "\n";
        std::vector<csv_problem> problems;
        EXPECT_FALSE(import_csv(text, image, problems)) << c.row;
        EXPECT_EQ(problems_text(problems), "line 3: " + c.reason + "\n") << c.row;
        // The refusal tells a row --skip-unsupported would leave out from a fault of the file.
        ASSERT_FALSE(problems.empty()) << c.row;
        EXPECT_EQ(problems.front().skippable, c.unsupported) << c.row;
        EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0) << c.row;

        // Asked to, the import leaves out a row the radio cannot hold and writes the others.
        csv_import_options skip;
        skip.skip_unsupported = true;
        csv_import_summary summary;
        eep copy = image;
        const bool written = import_csv(text, copy, skip, summary, problems);
        EXPECT_EQ(written, c.unsupported) << c.row;
        if (c.unsupported) {
            EXPECT_EQ(problems_text(summary.left_out), "line 3: " + c.reason + "\n") << c.row;
            EXPECT_EQ(summary.placed, 1) << c.row;
            EXPECT_EQ(copy.BANK1_FLG[2], 1) << c.row;
            EXPECT_EQ(copy.BANK1_FLG[1], 0) << c.row;
        } else {
            EXPECT_EQ(problems_text(problems), "line 3: " + c.reason + "\n") << c.row;
            EXPECT_EQ(std::memcmp(&copy, &before, sizeof image), 0) << c.row;
        }
    }
}

TEST(image_csv_test, import_reports_every_refused_row_and_file_faults)
{
    eep image = in_use_image();
    const eep before = image;
    struct {
        std::string text;
        const char *problems;
    } cases[] = {
        {"Location,Name,Frequency\n101,\"a\nb\",145.5\n102,,x\n103,,146\n102,,147\n104,,y\n",
         "line 4: Frequency \"x\" is not a frequency in MHz\n"
         "line 6: Location 102 is also on line 4\n"
         "line 7: Frequency \"y\" is not a frequency in MHz\n"},
        {"", "line 1: the file is empty: no header line\n"},
        {"Name,Freq\n101,145.5\n", "line 1: the header has no Location column\n"
                                   "line 1: the header has no Frequency column\n"},
    };
    for (const auto &c : cases) {
        std::vector<csv_problem> problems;
        EXPECT_FALSE(import_csv(c.text, image, problems));
        EXPECT_EQ(problems_text(problems), c.problems);
        EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    }
    // A list a spreadsheet saved with semicolons: the message says so, with --bank and without.
    for (const std::vector<int> &banks : {std::vector<int>{}, std::vector<int>{1}}) {
        csv_import_options options;
        options.banks = banks;
        csv_import_summary summary;
        std::vector<csv_problem> problems;
        EXPECT_FALSE(
            import_csv("Location;Frequency\n0;145.5\n", image, options, summary, problems));
        EXPECT_EQ(problems_text(problems),
                  std::string(banks.empty() ? "line 1: the header has no Location column\n" : "") +
                      "line 1: the header has no Frequency column\n"
                      "line 1: its fields are separated by semicolons: save the list again as "
                      "comma-separated CSV\n");
        EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    }
}

// A channel list as CHIRP writes it: its header, rows numbered from `first`, CR LF line ends.
std::string chirp_list(const std::vector<std::string> &rows, int first = 1)
{
    std::string text = "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
                       "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,"
                       "RPT1CALL,RPT2CALL,DVCODE\r\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        text += std::to_string(first + static_cast<int>(k)) + "," + rows[k] + "\r\n";
    }
    return text;
}

// A CHIRP row: name, frequency, duplex, offset, tone mode, rtone, ctone, cross mode.
std::string chirp_row(const char *name, const char *frequency, const char *duplex = "",
                      const char *offset = "0.000000", const char *tone = "",
                      const char *rtone = "88.5", const char *ctone = "88.5",
                      const char *cross = "Tone->Tone")
{
    return std::string(name) + "," + frequency + "," + duplex + "," + offset + "," + tone + "," +
           rtone + "," + ctone + ",023,NN,023," + cross + ",FM,5.00,,50W,,,,,";
}

TEST(image_csv_test, comment_lines_are_left_out_and_line_numbers_stay_true)
{
    // As CHIRP writes them: quoted when they hold a comma, even over two lines.
    const std::string text = "\"# Club list, 2026\"\r\n"
                             "#\r\n"
                             "\"# two\r\nlines\"\r\n" +
                             chirp_list({chirp_row("A", "145.500000")}, 101).substr(0) +
                             "# between rows, with a \"quote\r\n" + "103," +
                             chirp_row("B", "145.5123") + "\r\n";
    std::vector<csv_record> records;
    int line = 0;
    ASSERT_TRUE(parse_csv(text, records, line).ok());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].line, 5);
    EXPECT_EQ(records[1].line, 6);
    EXPECT_EQ(records[2].line, 8);

    eep image = in_use_image();
    std::vector<csv_problem> problems;
    EXPECT_FALSE(import_csv(text, image, problems));
    EXPECT_EQ(problems_text(problems), "line 8: Frequency \"145.5123\" is not one the radio "
                                       "holds (1 kHz steps; it would show 145.512500)\n");
    // A '#' inside a row is text of its cell; a comment line may be the last, without a line end.
    ASSERT_TRUE(import_csv("Location,Frequency,Comment\n101,145.5,#1\n# end", image, problems))
        << problems_text(problems);
    EXPECT_EQ(image.BANK1_FLG[1], 1);
}

TEST(image_csv_test, one_tone_column_holds_both_tones)
{
    struct {
        const char *header;
        const char *row;
        const char *tone_bytes;
    } cases[] = {
        // Only rToneFreq: TSQL and Cross take it for decode too.
        {"Location,Frequency,Tone,rToneFreq", "101,145.5,TSQL,100.0", "8C 8C"},
        {"Location,Frequency,Tone,rToneFreq", "101,145.5,Cross,100.0", "8C 8C"},
        {"Location,Frequency,Tone,rToneFreq", "101,145.5,Tone,100.0", "00 8C"},
        // Only cToneFreq: Tone takes it for encode.
        {"Location,Frequency,Tone,cToneFreq", "101,145.5,Tone,123.0", "00 92"},
        {"Location,Frequency,Tone,cToneFreq", "101,145.5,TSQL,123.0", "92 92"},
        // Neither: both 88.5.
        {"Location,Frequency,Tone", "101,145.5,Cross", "88 88"},
        // Both: each its own.
        {"Location,Frequency,Tone,rToneFreq,cToneFreq", "101,145.5,Cross,100.0,123.0", "92 8C"},
    };
    for (const auto &c : cases) {
        eep image = in_use_image();
        std::vector<csv_problem> problems;
        ASSERT_TRUE(import_csv(std::string(c.header) + "\n" + c.row + "\n", image, problems))
            << c.row << problems_text(problems);
        // Reads two bytes from RCV_TS on, so the decode byte comes first and the encode byte
        // second. "92 8C" is therefore decode 123.0 (index 18) and encode 100.0 (index 12).
        EXPECT_EQ(hex(&image.B_CH[0][1].RCV_TS, 2), c.tone_bytes) << c.header << " " << c.row;
    }
}

std::vector<std::string> simple_rows(int n, const char *frequency = "145.500000")
{
    return std::vector<std::string>(static_cast<std::size_t>(n), chirp_row("X", frequency));
}

TEST(image_csv_test, bank_places_the_rows_in_file_order_ignoring_location)
{
    // Two rows more than bank 1 holds, so rows 0 to 19 fill bank 1 and rows 20 and 21 go to
    // channels 0 and 1 of bank 4.
    std::vector<std::string> rows = simple_rows(22);
    rows[0] = chirp_row("First", "145.600000", "-", "0.600000", "Tone", "100.0");
    rows[19] = chirp_row("Split", "145.500000", "split", "435.500000");
    rows[20] = chirp_row("Rep", "438.500000", "+", "7.600000", "TSQL", "88.5", "123.0");
    // Numbered 0 to 21, none of which names a channel; the import must not look at them when banks
    // are given.
    const std::string text = chirp_list(rows, 0);
    eep image = in_use_image();
    // Channel 3 of bank 1 was in use; its bits the row does not carry stay.
    image.BANK1_FLG[3] = 1;
    image.B_CH[0][3].RCV_REF = 0xFE;
    csv_import_options options;
    options.banks = {1, 4};
    csv_import_summary summary;
    std::vector<csv_problem> problems;
    ASSERT_TRUE(import_csv(text, image, options, summary, problems)) << problems_text(problems);
    EXPECT_EQ(summary.placed, 22);
    ASSERT_EQ(summary.runs.size(), 2u);
    // A run is a stretch of channels filled in one bank, with the first channel and the number of
    // rows placed there.
    EXPECT_EQ(summary.runs[0].bank, 1);
    EXPECT_EQ(summary.runs[0].first, 0);
    EXPECT_EQ(summary.runs[0].count, 20);
    EXPECT_EQ(summary.runs[1].bank, 4);
    EXPECT_EQ(summary.runs[1].count, 2);
    EXPECT_TRUE(summary.left_out.empty());
    // 145.600 minus 0.600 gives 145.000 for transmit.
    EXPECT_EQ(hex(image.B_CH[0][0].RXF, 10), "00 56 14 00 50 14 00 8C 00 00");
    EXPECT_EQ(hex(image.B_CH[0][3].RXF, 10), "00 55 14 00 55 14 00 00 FE 00");
    EXPECT_EQ(hex(image.B_CH[0][19].RXF, 10), "00 55 14 00 55 43 00 00 00 00");
    // In bank 4 the same kind of repeater row becomes an offset of 7.600 with shift 1. TSQL uses
    // cToneFreq for both tone bytes, so 123.0 gives 92 92 and the 88.5 in rToneFreq is not used.
    EXPECT_EQ(hex(image.B4_CH[0].VHF, 10), "00 85 43 00 76 00 92 92 00 01");
    EXPECT_EQ(hex(image.B4_CH[1].VHF, 10), "00 55 14 00 00 00 00 00 00 00");
    for (int channel = 0; channel < 20; ++channel) {
        EXPECT_EQ(image.BANK1_FLG[channel], 1);
    }
    EXPECT_EQ(image.BANK4_FLG[1], 1);
    EXPECT_EQ(image.BANK4_FLG[2], 0);

    // With --bank the header needs no Location column.
    eep plain = in_use_image();
    options.banks = {5};
    ASSERT_TRUE(import_csv("Frequency\n146.52\n", plain, options, summary, problems))
        << problems_text(problems);
    EXPECT_EQ(plain.BANK5_FLG[0], 1);
}

TEST(image_csv_test, bank_refuses_a_list_that_does_not_fit_and_banks_it_cannot_fill)
{
    eep image = in_use_image();
    image.BANK3_INF = 0x01; // "Not used"
    const eep before = image;
    // Covers both sides of the limit: bank 1 takes 20 rows but not 21, and banks 4, 5 and 1
    // together take 10 + 10 + 20 = 40 but not 41. Faults in the bank list itself are reported
    // together, as with {1, 6, 1}.
    struct {
        std::vector<int> banks;
        int rows;
        const char *problems; // empty: accepted
    } cases[] = {
        {{1}, 20, ""},
        {{1}, 21, "line 0: the list does not fit: it needs 21 channels, bank 1 has 20\n"},
        {{4, 5, 1}, 40, ""},
        {{4, 5, 1},
         41,
         "line 0: the list does not fit: it needs 41 channels, banks 4,5,1 have 40\n"},
        {{3},
         1,
         "line 0: bank 3 is not in use: turn it on with: printf 'bank 3 use mode: Used DUP\\n' "
         "| rq417 load - --into radio.ewd -o radio.ewd --force (or "
         "in the screen program: Bank data, Bank3, Used SMP or Used DUP, F10, then save); then "
         "import again\n"},
        {{1, 6, 1}, 1, "line 0: there is no bank 6 (1 to 5)\nline 0: bank 1 is given twice\n"},
        {{0}, 1, "line 0: there is no bank 0 (1 to 5)\n"},
    };
    for (const auto &c : cases) {
        eep copy = image;
        csv_import_options options;
        options.banks = c.banks;
        csv_import_summary summary;
        std::vector<csv_problem> problems;
        const bool written =
            import_csv(chirp_list(simple_rows(c.rows), 1), copy, options, summary, problems);
        // An empty expected text means the import must succeed, so one table serves both outcomes.
        EXPECT_EQ(written, c.problems[0] == '\0') << c.problems;
        EXPECT_EQ(problems_text(problems), c.problems);
        if (!written) {
            EXPECT_EQ(std::memcmp(&copy, &before, sizeof copy), 0) << c.problems;
        } else {
            EXPECT_EQ(summary.placed, c.rows);
        }
    }
}

TEST(image_csv_test, skip_unsupported_judges_each_row_by_the_bank_it_goes_into)
{
    // 23 rows into banks 1 and 4: rows 2 (PMR446, 6.25 kHz) and 11 (DTCS) are left out, so the
    // split row 23 lands on the first channel of bank 4, where a 290 MHz offset cannot be held;
    // the split row 5 lands in bank 1, which holds it. Left-out rows take no channel.
    std::vector<std::string> rows = simple_rows(23);
    rows[1] = chirp_row("PMR1", "446.006250");
    rows[4] = chirp_row("Split", "145.500000", "split", "435.500000");
    rows[10] = chirp_row("DCS", "145.500000", "", "0.000000", "DTCS");
    rows[22] = chirp_row("Split", "145.500000", "split", "435.500000");
    const std::string text = chirp_list(rows, 1);
    eep image = in_use_image();
    csv_import_options options;
    options.banks = {1, 4};
    csv_import_summary summary;
    std::vector<csv_problem> problems;

    // Without --skip-unsupported nothing is written.
    eep copy = image;
    EXPECT_FALSE(import_csv(text, copy, options, summary, problems));
    EXPECT_EQ(problems_text(problems),
              "line 3: Frequency \"446.006250\" is not one the radio holds (1 kHz steps; it "
              "would show 446.006000)\n"
              "line 12: Tone \"DTCS\": the radio has no DTCS, only CTCSS tones\n"
              "line 24: offset \"290.000000\" is beyond 15.999 MHz\n");
    EXPECT_EQ(std::memcmp(&copy, &image, sizeof copy), 0);

    options.skip_unsupported = true;
    ASSERT_TRUE(import_csv(text, image, options, summary, problems)) << problems_text(problems);
    EXPECT_EQ(problems_text(summary.left_out),
              "line 3: Frequency \"446.006250\" is not one the radio holds (1 kHz steps; it "
              "would show 446.006000)\n"
              "line 12: Tone \"DTCS\": the radio has no DTCS, only CTCSS tones\n"
              "line 24: offset \"290.000000\" is beyond 15.999 MHz\n");
    // 23 rows less the 3 left out. There is one run, since the only row meant for bank 4 could not
    // be held there.
    EXPECT_EQ(summary.placed, 20);
    ASSERT_EQ(summary.runs.size(), 1u);
    EXPECT_EQ(summary.runs[0].count, 20);
    // Row 5 of the list lands on channel 3, not 4, because row 2 was left out and the rows after
    // it moved up by one.
    EXPECT_EQ(hex(image.B_CH[0][3].RXF, 6), "00 55 14 00 55 43");
    EXPECT_EQ(image.BANK1_FLG[19], 1);
    EXPECT_EQ(image.BANK4_FLG[0], 0);

    // Rows left out do not count against the channels: 21 rows of which 2 cannot be held fit
    // into bank 1's 20 channels.
    std::vector<std::string> more = simple_rows(21);
    more[0] = more[7] = chirp_row("DCS", "145.500000", "", "0.000000", "DTCS");
    options.banks = {1};
    eep fits = in_use_image();
    ASSERT_TRUE(import_csv(chirp_list(more), fits, options, summary, problems))
        << problems_text(problems);
    // 21 rows less 2 leave 19, one below the limit. The summary still held 20 placed and 3 left
    // out from the call before, so the import must reset it.
    EXPECT_EQ(summary.placed, 19);
    EXPECT_EQ(summary.left_out.size(), 2u);
}

TEST(image_csv_test, without_bank_a_list_numbered_from_zero_is_refused_once_naming_bank)
{
    eep image = in_use_image();
    const eep before = image;
    std::vector<csv_problem> problems;
    EXPECT_FALSE(import_csv(chirp_list(simple_rows(60), 0), image, problems));
    EXPECT_EQ(problems_text(problems),
              "line 2: Location \"0\" is not a channel (100-119, 200-219, 300-319, 400-409, "
              "500-509), nor are those of 59 more rows (lines 3 to 61): to place the rows into "
              "banks in file order, give --bank (e.g. --bank 1,2,3)\n");
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    // --skip-unsupported does not leave out rows whose Location names no channel.
    csv_import_options options;
    options.skip_unsupported = true;
    csv_import_summary summary;
    EXPECT_FALSE(import_csv(chirp_list(simple_rows(2), 0), image, options, summary, problems));
    // A single problem again: the two rows share one message, and the list was not kept from the
    // call above.
    EXPECT_EQ(problems.size(), 1u);
}

} // namespace

// Damaged files as a list keeper meets them: each gets the line and the reason, and with
// --skip-unsupported a row that cannot be placed (a row of the wrong length) is left out while
// a fault of the file (a quote left open) still refuses it.
TEST(image_csv_test, damaged_files_get_their_line_and_reason)
{
    const std::string header = "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq";
    const std::string good = "101,A,145.500000,,0.000000,,88.5";
    const std::string short_row =
        "the row has 4 cells and the header 7: a row cut short, not placed";
    const std::string long_row = "the row has 8 cells and the header 7: a comma too many (or a "
                                 "cell that needs quotes), not placed";
    struct {
        const char *what;
        std::string text;
        std::string problems; // empty: imported
        int placed;           // rows placed, without and with skip_unsupported
        int placed_skipping;
        bool fault = false; // a fault of the file: refused with skip_unsupported too
    } cases[] = {
        {"a last row cut off", header + "\n" + good + "\n102,GB3JJ,439.000000,-\n",
         "line 3: " + short_row + "\n", 0, 1},
        {"cut off without its line end", header + "\n" + good + "\n102,GB3JJ,439.000000,-",
         "line 3: " + short_row + "\n", 0, 1},
        {"one cell short", header + "\n" + good + "\n102,B,146.520000,,0.000000,\n",
         "line 3: the row has 6 cells and the header 7: a row cut short, not placed\n", 0, 1},
        {"an extra cell", header + "\n" + good + ",x\n102,B,146.520000,,0.000000,,88.5\n",
         "line 2: " + long_row + "\n", 0, 1},
        {"a comma in a name without quotes",
         header + "\n101,Smith, John,145.500000,,0.000000,,88.5\n", "line 2: " + long_row + "\n", 0,
         0},
        {"a quote left open", header + "\n101,\"A,145.500000,,0.000000,,88.5\n",
         "line 2: a quoted field is not closed\n", 0, 0, true},
        {"a quote left open, closed rows later",
         header + "\n101,\"A,145.500000,,0.000000,,88.5\n102,B\",146.520000,,0.000000,,88.5\n", "",
         1, 1},
        {"a byte order mark", "\xEF\xBB\xBF" + header + "\r\n" + good + "\r\n", "", 1, 1},
        {"CR-only lines", header + "\r" + good + "\r102,B,146.520000,,0.000000,,88.5\r", "", 2, 2},
        {"CR-only lines, a row cut short",
         header + "\r" + good + "\r102,GB3JJ,439.000000,-\r103,C,146.520000,,0.000000,,88.5\r",
         "line 3: " + short_row + "\n", 0, 2},
        {"a line of commas only", header + "\n,,,,,,\n" + good + "\n", "", 1, 1},
    };
    for (const auto &c : cases) {
        for (bool skipping : {false, true}) {
            eep image = in_use_image();
            const eep before = image;
            csv_import_options options;
            options.skip_unsupported = skipping;
            csv_import_summary summary;
            std::vector<csv_problem> problems;
            const bool written = import_csv(c.text, image, options, summary, problems);
            const bool refused = !c.problems.empty() && (!skipping || c.fault);
            EXPECT_EQ(written, !refused) << c.what << skipping << problems_text(problems);
            if (refused) {
                EXPECT_EQ(problems_text(problems), c.problems) << c.what << skipping;
                EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0) << c.what;
                continue;
            }
            EXPECT_EQ(summary.placed, skipping ? c.placed_skipping : c.placed) << c.what;
            // Left out with --skip-unsupported: named by its line with the same reason.
            EXPECT_EQ(problems_text(summary.left_out), skipping ? c.problems : "") << c.what;
        }
    }
    // With --bank a row left out takes no channel: the next row goes into channel 001.
    eep image = in_use_image();
    csv_import_options options;
    options.banks = {2};
    options.skip_unsupported = true;
    csv_import_summary summary;
    std::vector<csv_problem> problems;
    ASSERT_TRUE(import_csv(header + "\n" + good + "\n102,GB3JJ,439.000000,-\n" + good + "\n", image,
                           options, summary, problems));
    EXPECT_EQ(summary.placed, 2);
    EXPECT_EQ(image.BANK2_FLG[1], 1);
    EXPECT_EQ(image.BANK2_FLG[2], 0);
}
