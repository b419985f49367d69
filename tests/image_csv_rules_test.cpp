// The rules by which a channel list's rows mean on the radio what they say: the reference each
// side gets, the modes and bands the radio lacks, what CHIRP takes where the list says nothing,
// and the channels a shorter list frees.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/catalogue.h"
#include "image/check.h"
#include "image/codec.h"
#include "image/csv.h"
#include "image/eep.h"
#include "support/radio_limits.h"

namespace
{

// The blank image with banks 1 to 3 "Used DUP" (a list of repeaters is what they take) and banks
// 4 and 5 "Used".
eep in_use_image()
{
    // data_init() has to run before the copy, since the copy takes whatever the global EEPROM
    // holds at that moment. Tests then change their own copy, so one test cannot leave marks in
    // the image of another.
    data_init();
    eep image = EEPROM;
    // The same use byte reads differently by bank: 0x01 means in use for banks 4 and 5, but banks
    // 1 to 3 show "Not used" with it. That is why the two groups get different values here.
    image.BANK1_INF = image.BANK2_INF = image.BANK3_INF = 0x03;
    image.BANK4_INF = image.BANK5_INF = 0x01;
    return image;
}

// The same with the band limits of a radio: 136-174 MHz, 400-470 MHz, transceiver 144-148 MHz.
eep radio_image()
{
    // Starts from the in-use image, so a row refused here is refused for the limits and not
    // because its bank is off.
    eep image = in_use_image();
    set_radio_limits(image);
    return image;
}

std::string problems_text(const std::vector<csv_problem> &problems)
{
    std::string out;
    for (const csv_problem &p : problems) {
        out += "line " + std::to_string(p.line) + ": " + p.reason + "\n";
    }
    return out;
}

// What one import gave back, with the problems already turned to text so that a test can compare
// or print them directly.
struct outcome {
    bool written;
    std::string problems;
    csv_import_summary summary;
};

// The image is taken by reference and changed in place, so the caller inspects its own copy
// afterwards. A test that needs the earlier bytes must copy them before the call.
outcome import(const std::string &text, eep &image, csv_import_options options = {})
{
    outcome o;
    std::vector<csv_problem> problems;
    o.written = import_csv(text, image, options, o.summary, problems);
    o.problems = problems_text(problems);
    return o;
}

} // namespace

TEST(image_csv_rules_test, each_side_gets_the_reference_on_whose_raster_it_lies)
{
    // -1: a free channel (its stale bytes hold 6.25 to show that it starts blank).
    constexpr int free_channel = -1;
    // References are stored as 0 for 5.00 kHz and 1 for 6.25 kHz. A frequency fits a raster when
    // it is a whole multiple of it: 145510 kHz is 29102 x 5 but 23281.6 x 6.25, so it takes 0;
    // 145512.5 kHz is 23282 x 6.25 but 29102.5 x 5, so it takes 1; 145500 kHz divides by both, and
    // 145517.5 kHz by neither.
    struct {
        int bank;
        const char *frequency;
        const char *duplex;
        const char *offset;
        // An empty string differs from nullptr: the column is then present with an empty cell.
        // Both must leave the choice to what the channel held.
        const char *tstep; // nullptr: no TStep column
        const char *comment;
        int held_receive; // the references the channel held, or free_channel
        // Has no effect when held_receive is free_channel, nor in banks 4 and 5.
        int held_transmit;
        int receive; // the references after the import
        // Compared in banks 1 to 3 only; the 0 in the rows of banks 4 and 5 is a filler.
        int transmit;
        const char *unsupported; // the reason, when the row is refused
    } cases[] = {
        // Both rasters fit (multiples of 25 kHz): the TStep chooses; without one the channel
        // keeps its own.
        {1, "145.5000", "", "", nullptr, "", free_channel, 0, 0, 0, nullptr},
        {1, "145.5000", "", "", nullptr, "", 1, 1, 1, 1, nullptr},
        {1, "145.5000", "", "", nullptr, "", 0, 1, 0, 1, nullptr},
        {1, "145.5000", "", "", "", "", 1, 0, 1, 0, nullptr},
        {1, "145.5000", "", "", "12.50", "", 0, 0, 1, 1, nullptr},
        {1, "145.5000", "", "", "6.25", "", free_channel, 0, 1, 1, nullptr},
        {1, "145.5000", "", "", "5.00", "", 1, 1, 0, 0, nullptr},
        {1, "145.5000", "", "", "25.00", "", 1, 1, 0, 0, nullptr},
        {1, "145.5250", "", "", "12.5", "", 0, 0, 1, 1, nullptr},
        {1, "145.5250", "", "", "auto", "", 1, 1, 1, 1, nullptr},
        // One raster fits: its reference, whatever the step or the channel held.
        {1, "145.5125", "", "", "5.00", "", 0, 0, 1, 1, nullptr},
        {1, "145.5125", "", "", nullptr, "", free_channel, 0, 1, 1, nullptr},
        {1, "145.5375", "", "", nullptr, "", 0, 0, 1, 1, nullptr},
        {1, "145.5100", "", "", "12.50", "", 1, 1, 0, 0, nullptr},
        {1, "145.5150", "", "", "6.25", "", 1, 1, 0, 0, nullptr},
        {1, "145.5050", "", "", nullptr, "", 1, 1, 0, 0, nullptr},
        // Each side by its own frequency.
        {1, "145.5000", "-", "0.5875", "5.00", "", 0, 0, 0, 1, nullptr},
        {1, "145.5125", "split", "145.5100", nullptr, "", 1, 1, 1, 0, nullptr},
        // The Comment of an export wins.
        {1, "145.5125", "", "", "12.50", "RxRef=5.00", 1, 1, 0, 1, nullptr},
        {1, "145.5100", "", "", "12.50", "RxRef=6.25; TxRef=6.25", 0, 0, 1, 1, nullptr},
        // Neither raster fits.
        {1, "145.5175", "", "", nullptr, "", 0, 0, 0, 0,
         "Frequency \"145.5175\" fits neither reference (5.00 or 6.25 kHz)"},
        {1, "145.5010", "", "", "5.00", "", 0, 0, 0, 0,
         "Frequency \"145.5010\" fits neither reference (5.00 or 6.25 kHz)"},
        {4, "145.5125", "-", "0.012", nullptr, "", 0, 0, 0, 0,
         "Frequency \"145.5125\" with its transmit frequency fits neither reference (5.00 or "
         "6.25 kHz)"},
        {1, "145.5000", "split", "145.5175", nullptr, "", 0, 0, 0, 0,
         "the transmit frequency 145.517500 fits neither reference (5.00 or 6.25 kHz)"},
        // Banks 4 and 5: one reference for the frequency and the transmit frequency.
        {4, "145.5125", "-", "0.6", nullptr, "", 0, 0, 1, 0, nullptr},
        {4, "145.5000", "+", "0.6", "12.50", "", 0, 0, 1, 0, nullptr},
        {4, "145.5100", "+", "0.002", nullptr, "", 0, 0, 0, 0,
         "Frequency \"145.5100\" with its transmit frequency fits neither reference (5.00 or "
         "6.25 kHz)"},
    };
    for (const auto &c : cases) {
        // A fresh image per case, so no reference or flag written by one row carries over into the
        // next.
        eep image = in_use_image();
        // Location is the bank times 100 plus the channel: bank 1, channel 3 is 103, bank 4,
        // channel 3 is 403.
        const int location = c.bank * 100 + 3;
        // Points into image itself, so after the import the same pointer reads the new bytes.
        u8 *record = channel_record(image, c.bank, 3);
        record[8] = c.held_receive == free_channel ? 1 : static_cast<u8>(c.held_receive);
        // Byte 9 is the transmit reference in banks 1 to 3 but the shift in banks 4 and 5, so it
        // must not be seeded there with a reference. The check after the import has the same
        // condition.
        if (c.bank <= 3) {
            record[9] = c.held_receive == free_channel ? 1 : static_cast<u8>(c.held_transmit);
        }
        // This flag is what tells a held reference from stale bytes: with 0 the import must ignore
        // the 1 stored above, so 145.5000 without a TStep comes out as 0.
        bank_flags(image, c.bank)[3] = c.held_receive == free_channel ? 0 : 1;
        // The TStep heading and its cell are added under the same condition, because a row whose
        // cell count differs from the header's is not placed. The Comment is quoted throughout, so
        // its content cannot split the row.
        std::string text = std::string("Location,Frequency,Duplex,Offset,Comment") +
                           (c.tstep ? ",TStep" : "") + "\n" + std::to_string(location) + "," +
                           c.frequency + "," + c.duplex + "," + c.offset + ",\"" + c.comment +
                           "\"" + (c.tstep ? std::string(",") + c.tstep : "") + "\n";
        // Copied after the seeding, so the comparison for refused rows covers the held references
        // and the flag as well.
        const eep before = image;
        const outcome o = import(text, image);
        const std::string what = std::string(c.frequency) + " " + c.duplex + c.offset + " TStep " +
                                 (c.tstep ? c.tstep : "none") + " held " +
                                 std::to_string(c.held_receive);
        if (c.unsupported != nullptr) {
            EXPECT_FALSE(o.written) << what;
            EXPECT_EQ(o.problems, "line 2: " + std::string(c.unsupported) + "\n") << what;
            EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0) << what;
            continue;
        }
        ASSERT_TRUE(o.written) << what << "\n" << o.problems;
        EXPECT_EQ(record[8], c.receive) << what;
        if (c.bank <= 3) {
            EXPECT_EQ(record[9], c.transmit) << what;
        }
        // Fatal on purpose: the next checks index channels[0].
        ASSERT_EQ(o.summary.channels.size(), 1u);
        EXPECT_EQ(o.summary.channels[0].line, 2);
        // Expected true just for the rows whose Comment names RxRef. A reference chosen by TStep
        // or by the raster does not count as given.
        EXPECT_EQ(o.summary.channels[0].receive_reference_given,
                  std::strstr(c.comment, "RxRef") != nullptr);
    }
}

TEST(image_csv_rules_test, modes_other_than_fm_and_nfm_are_rows_the_radio_cannot_hold)
{
    // An empty Mode is accepted like FM, and the lower-case nfm shows that case does not matter.
    struct {
        const char *mode;
        bool placed;
    } cases[] = {
        {"FM", true},   {"NFM", true},  {"nfm", true},  {"", true},      {"AM", false},
        {"DMR", false}, {"DV", false},  {"DN", false},  {"USB", false},  {"LSB", false},
        {"CW", false},  {"WFM", false}, {"NAM", false}, {"Auto", false},
    };
    for (const auto &c : cases) {
        eep image = in_use_image();
        // The FM row comes first so that there is something to lose: without skipping, one bad row
        // refuses the list, and with skipping the good row still goes in.
        const std::string text =
            "Location,Frequency,Mode\n100,145.5,FM\n101,145.525," + std::string(c.mode) + "\n";
        const outcome refused = import(text, image);
        EXPECT_EQ(refused.written, c.placed) << c.mode;
        if (!c.placed) {
            EXPECT_EQ(refused.problems,
                      "line 3: Mode \"" + std::string(c.mode) + "\": the radio works in FM only\n");
        }
        csv_import_options skip;
        skip.skip_unsupported = true;
        // A second image is needed because the first import has already written to image when the
        // mode is accepted.
        eep skipped = in_use_image();
        const outcome o = import(text, skipped, skip);
        // Must succeed for refused modes too, since the row for 100 remains after the other is
        // left out.
        ASSERT_TRUE(o.written) << o.problems;
        EXPECT_EQ(o.summary.placed, c.placed ? 2 : 1);
        EXPECT_EQ(o.summary.left_out.size(), c.placed ? 0u : 1u);
        // Counts the rows marked NFM, in either case; FM and an empty Mode give 0.
        EXPECT_EQ(o.summary.narrow,
                  std::strcmp(c.mode, "NFM") == 0 || std::strcmp(c.mode, "nfm") == 0 ? 1 : 0);
        // Index 1 is Location 101, the row under test. When it is left out its channel has to stay
        // free.
        EXPECT_EQ(skipped.BANK1_FLG[1], c.placed ? 1 : 0);
    }
}

TEST(image_csv_rules_test, rows_outside_the_radios_bands_are_named_with_its_limits)
{
    // The wording import puts after a band refusal, built from the limits set in the image. It is
    // shared by the import and export checks below.
    const std::string limits = "136.0000-174.0000, 400.0000-470.0000 MHz";
    // Both ends of a band belong to it: 174.000000 passes and 174.005000 does not. The transmit
    // side is judged as well: 136.6 - 0.6 = 136.0 passes, 136.5 - 0.6 = 135.9 is refused. With
    // split, the Offset cell is the transmit frequency itself.
    struct {
        const char *row; // Frequency,Duplex,Offset
        const char *unsupported;
    } cases[] = {
        {"136.000000,,", nullptr},
        {"135.995000,,", "Frequency \"135.995000\" is outside the radio's bands"},
        {"174.000000,,", nullptr},
        {"174.005000,,", "Frequency \"174.005000\" is outside the radio's bands"},
        {"399.995000,,", "Frequency \"399.995000\" is outside the radio's bands"},
        {"400.000000,,", nullptr},
        {"470.000000,,", nullptr},
        {"470.005000,,", "Frequency \"470.005000\" is outside the radio's bands"},
        {"29.600000,-,0.1", "Frequency \"29.600000\" is outside the radio's bands"},
        {"50.500000,,", "Frequency \"50.500000\" is outside the radio's bands"},
        {"250.000000,,", "Frequency \"250.000000\" is outside the radio's bands"},
        {"136.600000,-,0.6", nullptr},
        {"136.500000,-,0.6", "the transmit frequency 135.900000 is outside the radio's bands"},
        {"146.520000,split,50.5", "the transmit frequency 50.500000 is outside the radio's bands"},
        {"146.520000,split,446.0", nullptr},
    };
    for (const auto &c : cases) {
        eep image = radio_image();
        const std::string text =
            "Location,Frequency,Duplex,Offset\n100," + std::string(c.row) + "\n";
        const outcome o = import(text, image);
        EXPECT_EQ(o.written, c.unsupported == nullptr) << c.row;
        if (c.unsupported != nullptr) {
            EXPECT_EQ(o.problems, "line 2: " + std::string(c.unsupported) + " (" + limits + ")\n");
        }
        // An image whose limits are the blank ones limits nothing.
        eep blank = in_use_image();
        // Refused rows of the table must go in here too, which shows that the limits alone refused
        // them above and not their form or raster.
        EXPECT_TRUE(import(text, blank).written) << c.row;
    }
    // Banks 4 and 5: the frequency with its offset.
    eep image = radio_image();
    // 173.5 lies inside the band, so the refusal can come only from the sum, 173.5 + 0.6 = 174.1.
    EXPECT_EQ(import("Location,Frequency,Duplex,Offset\n400,173.5,+,0.6\n", image).problems,
              "line 2: the transmit frequency 174.100000 is outside the radio's bands (" + limits +
                  ")\n");
    // Export names such a channel rather than write a row import refuses.
    image.BANK1_FLG[0] = 1;
    // The text form has eight characters with leading zeros. Receive and transmit get the same
    // value, making a simplex channel, and the export reports it once, by its receive frequency.
    fsave(image.B_CH[0][0].RXF, "050.5000");
    fsave(image.B_CH[0][0].TXF, "050.5000");
    std::string text;
    std::vector<csv_problem> problems;
    EXPECT_FALSE(export_csv(image, text, problems));
    EXPECT_EQ(problems_text(problems),
              "line 0: bank 1 channel 000: Frequency \"50.500000\" is outside the radio's bands (" +
                  limits + "), which import refuses\n");
}

TEST(image_csv_rules_test, as_chirp_reads_it_offsets_empty_memories_and_repeated_columns)
{
    // No Offset column, or an empty cell: 0.6 MHz, as CHIRP takes it.
    eep image = in_use_image();
    // One row for each way of storing the transmit side: bank 1 holds the resulting frequency,
    // 145.6 - 0.6 = 145.0, while bank 4 holds the offset and a shift, 1 for plus.
    ASSERT_TRUE(
        import("Location,Frequency,Duplex\n100,145.6,-\n400,145.6,+\n401,145.5,\n", image).written);
    // Room for the eight characters of a frequency and the terminator; an offset such as 00.6000
    // is one shorter.
    char text[9];
    fload(text, image.B_CH[0][0].TXF);
    EXPECT_STREQ(text, "145.0000");
    offload(text, image.B4_CH[0].OFFSET);
    EXPECT_STREQ(text, "00.6000");
    EXPECT_EQ(image.B4_CH[0].SHIFT, 1);
    // Simplex in bank 4: no offset, whatever the default.
    offload(text, image.B4_CH[1].OFFSET);
    EXPECT_STREQ(text, "00.0000");
    image = in_use_image();
    // Here the column exists and its cell is empty; the trailing comma keeps the row at the
    // header's four cells.
    ASSERT_TRUE(import("Location,Frequency,Duplex,Offset\n100,145.6,-,\n", image).written);
    fload(text, image.B_CH[0][0].TXF);
    EXPECT_STREQ(text, "145.0000");

    // A Frequency of 0 is an empty memory: left out and named, without --skip-unsupported,
    // taking no channel and no Location.
    for (const char *zero : {"0", "0.000000", "000.0000"}) {
        image = in_use_image();
        const eep before = image;
        // Both rows name Location 100, which would normally be refused as a duplicate. It passes
        // because the empty memory never claims the number.
        const std::string list = "Location,Frequency\n100," + std::string(zero) + "\n100,146.52\n";
        outcome o = import(list, image);
        ASSERT_TRUE(o.written) << o.problems;
        EXPECT_EQ(o.summary.placed, 1);
        ASSERT_EQ(o.summary.left_out.size(), 1u);
        EXPECT_EQ(o.summary.left_out[0].line, 2);
        EXPECT_EQ(o.summary.left_out[0].reason, "Frequency \"" + std::string(zero) +
                                                    "\": an empty memory, skipped as CHIRP "
                                                    "skips it");
        // Back to the free channels, so the second import is not judged by what the first one
        // wrote.
        image = before;
        csv_import_options banks;
        banks.banks = {1};
        // Three rows but two channels: 145.5 goes to channel 0, the zero row takes none, and
        // 146.52 moves up to channel 1. Channel 2 therefore stays free.
        o = import("Frequency\n145.5\n" + std::string(zero) + "\n146.52\n", image, banks);
        ASSERT_TRUE(o.written) << o.problems;
        EXPECT_EQ(o.summary.placed, 2);
        fload(text, image.B_CH[0][1].RXF);
        EXPECT_STREQ(text, "146.5200");
        EXPECT_EQ(image.BANK1_FLG[2], 0);
    }
    // 0.005 MHz is a frequency (outside every real band, but not an empty memory).
    image = in_use_image();
    EXPECT_EQ(import("Location,Frequency\n100,0.005\n", image).summary.placed, 1);

    // Two columns of one name (in any case): which is meant cannot be told.
    image = in_use_image();
    const eep before = image;
    // The two headings differ in case and still count as one column. Fields are numbered from 1,
    // so they are 3 and 5.
    outcome o = import("Location,Frequency,Offset,Duplex,offset\n100,145.6,0.6,-,1.6\n", image);
    EXPECT_FALSE(o.written);
    EXPECT_EQ(o.problems, "line 1: the header has two Offset columns (fields 3 and 5)\n");
    o = import("Location,Frequency,Location\n100,145.6,101\n", image);
    EXPECT_EQ(o.problems, "line 1: the header has two Location columns (fields 1 and 3)\n");
    // One comparison covers both refused lists, since image was not reset between them.
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    // Columns of no meaning here may repeat, as empty ones after the last do.
    EXPECT_TRUE(import("Location,Frequency,Power,Power,,\n100,145.6,5W,5W,,\n", image).written);
}

TEST(image_csv_rules_test, replace_frees_the_channels_of_the_banks_the_list_does_not_reach)
{
    // All channels of all banks in use with recognisable content, so that both a freed channel and
    // one wrongly touched show up. It serves as the starting point for the imports below.
    eep full = in_use_image();
    for (int bank = 1; bank <= bank_count; ++bank) {
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            u8 *record = channel_record(full, bank, channel);
            fsave(record, "146.0000");
            // Byte 6 is the receive tone byte: 0x80 turns decode on and the rest is tone index 12.
            // Being non-zero, it makes the blanking visible.
            record[6] = 0x8C;
            bank_flags(full, bank)[channel] = 1;
        }
    }
    std::string list = "Frequency\n";
    // 22 rows against the order 1, 4, 2: bank 1 takes 20, bank 4 the last 2, and bank 2 gets none.
    for (int k = 0; k < 22; ++k) {
        list += "145.5\n";
    }
    csv_import_options options;
    options.banks = {1, 4, 2};
    options.replace = true;
    eep image = full;
    const outcome o = import(list, image, options);
    ASSERT_TRUE(o.written) << o.problems;
    // Bank 1 is full and has no entry. The entries follow the order the banks were given, so bank
    // 4 comes before bank 2: channels 2 to 9 of its ten, then all twenty of bank 2.
    ASSERT_EQ(o.summary.freed.size(), 2u);
    EXPECT_EQ(o.summary.freed[0].bank, 4);
    EXPECT_EQ(o.summary.freed[0].first, 2);
    EXPECT_EQ(o.summary.freed[0].count, 8);
    EXPECT_EQ(o.summary.freed[1].bank, 2);
    EXPECT_EQ(o.summary.freed[1].first, 0);
    EXPECT_EQ(o.summary.freed[1].count, 20);
    // As Del leaves them: free and blank (banks 4-5 with the 06.000 MHz offset); the reserved
    // bytes stay.
    EXPECT_EQ(image.BANK4_FLG[1], 1);
    EXPECT_EQ(image.BANK4_FLG[2], 0);
    // The middle offset byte holds the MHz units and the 100 kHz digit, so 0x60 reads 6.0 MHz; an
    // offset of 7.6 MHz would give 0x76.
    EXPECT_EQ(image.B4_CH[9].OFFSET[1], 0x60);
    EXPECT_EQ(image.B4_CH[9].RCV_TS, 0);
    EXPECT_EQ(image.BANK2_FLG[0], 0);
    EXPECT_EQ(image.B_CH[1][19].RCV_TS, 0);
    // Still the value of the blank image, which shows that freeing does not simply fill the whole
    // record with zeros.
    EXPECT_EQ(image.B_CH[1][19].dum[0], 0xFF);
    // The banks not given are left alone.
    EXPECT_EQ(std::memcmp(image.B_CH[2], full.B_CH[2], sizeof image.B_CH[2]), 0);
    EXPECT_EQ(std::memcmp(image.BANK5_FLG, full.BANK5_FLG, sizeof image.BANK5_FLG), 0);

    // Without --replace the channels after the list keep what they hold.
    options.replace = false;
    // Same list and banks as before, started again from the full image, so the replace option is
    // the single difference.
    image = full;
    const outcome kept = import(list, image, options);
    ASSERT_TRUE(kept.written);
    EXPECT_TRUE(kept.summary.freed.empty());
    EXPECT_EQ(image.BANK4_FLG[2], 1);
    // Index 1 is bank 2, which is among the banks given but receives no row; it must match byte
    // for byte.
    EXPECT_EQ(std::memcmp(image.B_CH[1], full.B_CH[1], sizeof image.B_CH[1]), 0);

    // A list that fills its banks frees nothing; a refused list frees nothing either.
    options.replace = true;
    options.banks = {1};
    image = full;
    std::string twenty = "Frequency\n";
    // Exactly the 20 channels of bank 1, so nothing is left over to free.
    for (int k = 0; k < 20; ++k) {
        twenty += "145.5\n";
    }
    EXPECT_TRUE(import(twenty, image, options).summary.freed.empty());
    image = full;
    // The second row has no valid frequency. The good row before it must not be written, nor the
    // rest of the bank freed, before the list has been accepted as a whole.
    EXPECT_FALSE(import("Frequency\n145.5\nx\n", image, options).written);
    EXPECT_EQ(std::memcmp(&image, &full, sizeof image), 0);
}

TEST(image_csv_rules_test, a_club_list_of_sixty_rows_imports_and_checks_clean)
{
    // Opened in binary so that the parser gets the line ends as they are in the file.
    std::ifstream in(std::string(RQ417_SOURCE_DIR) + "/tests/data/club_repeaters.csv",
                     std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops here if the file was not found or is empty, instead of failing later with misleading
    // counts.
    ASSERT_FALSE(list.empty());
    eep image = radio_image();
    csv_import_options options;
    // Banks 1 to 3 offer 3 x 20 = 60 channels, filled in file order.
    options.banks = {1, 2, 3};
    options.skip_unsupported = true;
    options.replace = true;
    const outcome o = import(list, image, options);
    ASSERT_TRUE(o.written) << o.problems;
    const std::string limits = " is outside the radio's bands (136.0000-174.0000, "
                               "400.0000-470.0000 MHz)";
    EXPECT_EQ(problems_text(o.summary.left_out),
              "line 13: Duplex \"off\": the radio cannot switch transmit off\n"
              "line 15: Mode \"AM\": the radio works in FM only\n"
              "line 16: Frequency \"29.620000\"" +
                  limits + "\n" + "line 17: Frequency \"53.010000\"" + limits + "\n" +
                  "line 18: Frequency \"223.940000\"" + limits + "\n" +
                  "line 19: Mode \"DMR\": the radio works in FM only\n"
                  "line 20: Mode \"DV\": the radio works in FM only\n"
                  "line 21: Mode \"DN\": the radio works in FM only\n"
                  "line 22: Frequency \"446.006250\" is not one the radio holds (1 kHz steps; it "
                  "would show 446.006000)\n"
                  "line 23: Frequency \"446.018750\" is not one the radio holds (1 kHz steps; it "
                  "would show 446.018000)\n"
                  "line 27: Tone \"DTCS\": the radio has no DTCS, only CTCSS tones\n"
                  "line 28: rToneFreq \"159.8\" is not a tone of the tone list\n"
                  "line 31: Frequency \"0.000000\": an empty memory, skipped as CHIRP skips it\n"
                  "line 32: Mode \"USB\": the radio works in FM only\n"
                  "line 33: Mode \"CW\": the radio works in FM only\n"
                  "line 34: Mode \"LSB\": the radio works in FM only\n"
                  "line 35: Mode \"WFM\": the radio works in FM only\n"
                  "line 50: Tone \"DTCS\": the radio has no DTCS, only CTCSS tones\n"
                  "line 52: Tone \"TSQL-R\": the radio has no reverse tone squelch\n");
    // Together with the 19 rows named above this accounts for all 60 rows of the list.
    EXPECT_EQ(o.summary.placed, 41);
    EXPECT_EQ(o.summary.narrow, 6);
    // The 12.5 kHz repeaters got 6.25 on both sides (GB3AA, line 7: 145.7875, input 145.1875).
    EXPECT_EQ(image.B_CH[0][5].RCV_REF, 1);
    EXPECT_EQ(image.B_CH[0][5].TRN_REF, 1);
    // What the radio would not do as written: nothing.
    for (const check_finding &f : check_image(image)) {
        // Reports each finding with its text, so a failure names what is wrong; no findings means
        // the loop body never runs.
        ADD_FAILURE() << finding_text(f);
    }
}

TEST(image_csv_rules_test, the_advice_for_a_bank_not_in_use_names_the_image_file)
{
    eep image = in_use_image();
    // Turns off bank 4 alone, the bank the list is sent to.
    image.BANK4_INF = 0x00;
    csv_import_options options;
    options.banks = {4};
    // The space in the name matters: the suggested shell command has to put the name in quotes,
    // for the input and the output alike.
    options.into_name = "club radio.ewd";
    const outcome o = import("Frequency\n145.5\n", image, options);
    EXPECT_EQ(o.problems,
              "line 0: bank 4 is not in use: turn it on with: printf 'bank 4 use mode: Used\\n' | "
              "rq417 load - --into 'club radio.ewd' -o 'club radio.ewd' --force (or in the screen program: Bank data, Bank4, Used, F10, then "
              "save); then import again\n");
}
