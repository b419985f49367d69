/*
 * Builds small programmed images, runs the image check over them and compares the findings as one
 * text, so a missing, extra or reordered finding fails a test. Most tests start from an image with
 * its banks turned on and the band limits of a radio set, then change a channel, a bank mode or a
 * limit. The blank image comes from the global EEPROM, which has to be reset before it is copied;
 * edits are then made to the copy. The band ranges and the shell command that turns a bank on are
 * also tested directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/check.h"
#include "image/codec.h"
#include "image/eep.h"
#include "support/radio_limits.h"

namespace
{

// The blank image with banks 1 to 3 "Used DUP" (repeater channels are what they are for), banks 4
// and 5 "Used", and the band limits of a radio: VHF 136-174 MHz, UHF 400-470 MHz, transceiver
// mode 144-148 MHz.
eep radio_image()
{
    // The reset comes before the copy, so nothing an earlier test left in EEPROM reaches this
    // image.
    data_init();
    eep image = EEPROM;
    // In banks 1 to 3, bit 1 turns the bank on and bit 0 chooses DUP over SMP: 0x03 is Used DUP,
    // 0x02 Used SMP, and 0x01 still reads as not used. In banks 4 and 5, 0x01 is enough to turn
    // the bank on. Without these modes a channel marked in use would add a finding about its bank.
    image.BANK1_INF = image.BANK2_INF = image.BANK3_INF = 0x03;
    image.BANK4_INF = image.BANK5_INF = 0x01;
    set_radio_limits(image);
    return image;
}

std::string findings_text(const eep &image)
{
    std::string out;
    for (const check_finding &f : check_image(image)) {
        // Each finding ends in a newline, so expected texts must carry it too, and an empty string
        // means no findings.
        out += finding_text(f) + "\n";
    }
    return out;
}

// Channel 0 of bank 1, in use, receiving and transmitting on the frequencies given.
void set_channel(eep &image, const char *receive, const char *transmit, u8 rcv_ref, u8 trn_ref)
{
    fsave(image.B_CH[0][0].RXF, receive);
    fsave(image.B_CH[0][0].TXF, transmit);
    image.B_CH[0][0].RCV_REF = rcv_ref;
    image.B_CH[0][0].TRN_REF = trn_ref;
    // The flag is what makes the channel count as in use. A test that wants the channel free has
    // to clear it after this call.
    image.BANK1_FLG[0] = 1;
}

const std::string bands = "136.0000-174.0000, 400.0000-470.0000 MHz";

} // namespace

TEST(image_check_test, a_blank_image_and_a_good_one_have_no_findings)
{
    data_init();
    // This checks EEPROM itself: no bank is on and its limits are blank, so there is nothing to
    // report.
    EXPECT_EQ(findings_text(EEPROM), "");
    eep image = radio_image();
    // The two sides differ, which is no finding here because bank 1 is Used DUP.
    set_channel(image, "145.5000", "144.9000", 0, 0);
    EXPECT_EQ(findings_text(image), "");
}

TEST(image_check_test, each_side_must_lie_on_its_references_raster)
{
    // Counted in steps of 100 Hz, 5 kHz is 50 and 6.25 kHz is 62.5. 145.5125 is 1455125: 23282
    // steps of 62.5 but 29102.5 of 50, so 6.25 alone fits. 145.5100 is 29102 steps of 50 but
    // 23281.6 of 62.5, so 5.00 alone fits. 145.5175 divides by neither, and 145.5250 by both.
    struct {
        const char *frequency;
        u8 reference;        // bit 0: 6.25 kHz; the other bits do not count
        const char *finding; // empty: none
    } cases[] = {
        {"145.5000", 0, ""},
        {"145.5000", 1, ""},
        {"145.5250", 0xFF, ""},
        {"145.5100", 0, ""},
        {"145.5100", 1, "145.5100 is not on the 6.25 kHz raster: reference 5.00 fits"},
        {"145.5125", 1, ""},
        {"145.5125", 0xFE, "145.5125 is not on the 5.00 kHz raster: reference 6.25 fits"},
        {"145.5150", 0, ""},
        {"145.5375", 1, ""},
        {"145.5175", 0, "145.5175 fits neither reference (5.00 or 6.25 kHz)"},
        {"145.5010", 1, "145.5010 fits neither reference (5.00 or 6.25 kHz)"},
    };
    for (const auto &c : cases) {
        // The side not under test stays on 145.5000 with reference 5.00, which is on the raster
        // and inside the bands, so a finding can come from the tested side alone.
        for (const bool receive : {true, false}) {
            eep image = radio_image();
            if (receive) {
                set_channel(image, c.frequency, "145.5000", c.reference, 0);
            } else {
                set_channel(image, "145.5000", c.frequency, 0, c.reference);
            }
            std::string expected;
            if (c.finding[0] != '\0') {
                const std::string side = receive ? "receive" : "transmit";
                expected = "bank 1 channel 000 " + side + " frequency: " + c.finding + "\n";
            }
            EXPECT_EQ(findings_text(image), expected) << c.frequency << " " << receive;
        }
    }
}

TEST(image_check_test, frequencies_outside_the_band_limits_are_named_at_each_limit)
{
    // The limits themselves count as inside. The frequencies are all multiples of 5 kHz, so with
    // reference 0 no raster finding mixes with the band finding.
    struct {
        const char *frequency;
        bool inside;
    } cases[] = {
        {"135.9950", false}, {"136.0000", true},  {"174.0000", true},  {"174.0050", false},
        {"399.9950", false}, {"400.0000", true},  {"470.0000", true},  {"470.0050", false},
        {"029.6000", false}, {"050.5000", false}, {"250.0000", false}, {"146.5200", true},
    };
    for (const auto &c : cases) {
        eep image = radio_image();
        set_channel(image, c.frequency, "145.5000", 0, 0);
        EXPECT_EQ(findings_text(image),
                  c.inside ? std::string()
                           : "bank 1 channel 000 receive frequency: " + std::string(c.frequency) +
                                 " is outside the radio's band limits (" + bands + ")\n")
            << c.frequency;
        // The transmit side is checked just for having a finding or none; the wording was compared
        // on the receive side.
        set_channel(image, "145.5000", c.frequency, 0, 0);
        EXPECT_EQ(findings_text(image).empty(), c.inside) << c.frequency;

        // Blank limits limit nothing.
        data_init();
        eep blank = EEPROM;
        // Used SMP is quiet here because both sides get the same frequency.
        blank.BANK1_INF = 0x02;
        fsave(blank.B_CH[0][0].RXF, c.frequency);
        fsave(blank.B_CH[0][0].TXF, c.frequency);
        blank.BANK1_FLG[0] = 1;
        EXPECT_EQ(findings_text(blank), "") << c.frequency;
    }
}

TEST(image_check_test, the_bands_are_the_limits_joined)
{
    eep image = radio_image();
    std::vector<band_range> b = radio_bands(image);
    // The transceiver range 144-148 MHz lies within 136-174 and is absorbed by it, which leaves
    // two ranges.
    ASSERT_EQ(b.size(), 2u);
    // Limits are integers in units of 100 Hz: 136.0000 MHz is 1360000.
    EXPECT_EQ(b[0].low, 1360000);
    EXPECT_EQ(b[0].high, 1740000);
    EXPECT_EQ(b[1].low, 4000000);
    EXPECT_EQ(b[1].high, 4700000);
    EXPECT_EQ(bands_text(b), bands);

    // One range whose bytes are not digits counts for nothing; the others still limit.
    image.PU_HIGH[2] = 0xAB;
    // 0xAB is not a pair of decimal digits, so the phone mode UHF receive range drops out. What
    // remains is 136-174 MHz: 435 MHz is now outside and 145 MHz still inside.
    b = radio_bands(image);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_FALSE(in_bands(b, 4350000));
    EXPECT_TRUE(in_bands(b, 1450000));

    // All blank: nothing is limited, 999.9950 MHz included.
    data_init();
    // An empty list means no limit, not that nothing is allowed.
    EXPECT_TRUE(radio_bands(EEPROM).empty());
    EXPECT_TRUE(in_bands(radio_bands(EEPROM), 9999950));
    // Only the upper limit of one range moved: the limits are no longer the blank ones.
    eep moved = EEPROM;
    // One changed limit is enough to make the list non-empty. The ranges left at 000.0000-999.9950
    // now count as well, and joined with the narrowed one they still cover everything.
    fsave(moved.TV_HIGH, "148.0000");
    EXPECT_EQ(bands_text(radio_bands(moved)), "000.0000-999.9950 MHz");
}

TEST(image_check_test, banks_4_and_5_offset_and_transmit_frequency)
{
    // Shift 1 adds the offset and 0 subtracts it, and the channel's one reference must fit both
    // frequencies. 145.5125 - 00.6000 = 144.9125 is on the 6.25 raster like its receive frequency,
    // so that case is clean of findings. 439.0000 + 16.0000 = 455.0000 would be on the raster and
    // in band, so the offset's size is the sole finding.
    struct {
        const char *frequency;
        const char *offset;
        u8 shift;
        u8 reference;
        const char *finding;
    } cases[] = {
        {"145.5000", "00.6000", 0, 0, ""},
        // The last offset the radio takes is no multiple of a raster: only the raster is named.
        {"439.0000", "15.9990", 1, 0,
         "offset: the transmit frequency 439.0000 + 15.9990 = 454.9990 fits neither reference "
         "(5.00 or 6.25 kHz)"},
        {"439.0000", "16.0000", 1, 0,
         "offset: 16.0000 is beyond 15.999 MHz, the most the radio takes"},
        {"145.5125", "00.6000", 0, 1, ""},
        // 145.5000 - 0.012 lies on neither raster.
        {"145.5000", "00.0120", 0, 0,
         "offset: the transmit frequency 145.5000 - 00.0120 = 145.4880 fits neither reference "
         "(5.00 or 6.25 kHz)"},
        {"173.8000", "00.2000", 1, 0, ""}, // the upper limit itself
        // A channel as Del leaves it, marked in use.
        {"000.0000", "06.0000", 0, 0,
         "receive frequency: 000.0000 is outside the radio's band limits (136.0000-174.0000, "
         "400.0000-470.0000 MHz)\nbank 4 channel 002 offset: the transmit frequency 000.0000 - "
         "06.0000 is below 0 MHz"},
        {"173.8000", "00.2050", 1, 0,
         "offset: the transmit frequency 173.8000 + 00.2050 = 174.0050 is outside the radio's "
         "band limits (136.0000-174.0000, 400.0000-470.0000 MHz)"},
    };
    for (const auto &c : cases) {
        eep image = radio_image();
        cb_ch &channel = image.B4_CH[2];
        fsave(channel.VHF, c.frequency);
        offsave(channel.OFFSET, c.offset);
        channel.SHIFT = c.shift;
        channel.RCV_REF = c.reference;
        image.BANK4_FLG[2] = 1;
        // The channel prefix is added once, in front of the first finding. The case with two
        // findings therefore spells out the second prefix in its own text.
        EXPECT_EQ(findings_text(image), c.finding[0] == '\0'
                                            ? std::string()
                                            : "bank 4 channel 002 " + std::string(c.finding) + "\n")
            << c.frequency << " " << c.offset;
    }
}

TEST(image_check_test, tones_in_use_must_name_a_tone)
{
    // Bit 7 of a tone byte turns decode or encode on, bit 6 is not part of the tone, and the low
    // six bits are the index. Index 38 names a tone and 39 does not; 63 is the highest that six
    // bits can hold.
    struct {
        u8 rcv_ts;
        u8 trn_ts;
        const char *findings;
    } cases[] = {
        {0x80 | 38, 0x80 | 38, ""},
        {0x80 | 39, 0x00,
         "bank 1 channel 000 receive tone: ?39 names no tone of the tone list, "
         "and decode is on\n"},
        {0x00 | 39, 0x40 | 63, ""}, // off: the index is not used
        {0x00, 0x80 | 63,
         "bank 1 channel 000 transmit tone: ?63 names no tone of the tone list, "
         "and encode is on\n"},
    };
    for (const auto &c : cases) {
        eep image = radio_image();
        set_channel(image, "145.5000", "145.5000", 0, 0);
        // The tone bytes are set here because set_channel leaves them alone.
        image.B_CH[0][0].RCV_TS = c.rcv_ts;
        image.B_CH[0][0].TRN_TS = c.trn_ts;
        EXPECT_EQ(findings_text(image), c.findings);
    }
}

TEST(image_check_test, channels_in_use_in_a_bank_not_in_use_and_channels_alike)
{
    eep image = radio_image();
    image.BANK2_INF = 0x01; // shows "Not used"
    image.BANK2_FLG[4] = 1;
    image.BANK5_INF = 0x80; // off, DSQ bit set
    image.BANK5_FLG[9] = 1;
    // Both records still hold 000.0000, which is outside the band limits, yet no such finding
    // appears: a channel in a bank that is off gets this one finding and no further checks.
    EXPECT_EQ(findings_text(image),
              "bank 2 channel 004 in use: yes, but bank 2 is not in use: the radio does not "
              "offer the channel\n"
              "bank 5 channel 009 in use: yes, but bank 5 is not in use: the radio does not "
              "offer the channel\n");

    // Alike: what the radio does with them is the same, a tone that is off and the bits beside
    // the references not counted; a channel not in use is not compared.
    image = radio_image();
    for (int k : {1, 5, 7}) {
        fsave(image.B_CH[2][k].RXF, "145.5000");
        fsave(image.B_CH[2][k].TXF, "144.9000");
        image.B_CH[2][k].TRN_TS = 0x8C;
        image.BANK3_FLG[k] = 1;
    }
    image.B_CH[2][5].RCV_TS = 0x05; // decode off: its tone does not count
    // Bit 0 is clear in 0xF0, so the reference is still 5.00, the same as channel 1.
    image.B_CH[2][5].RCV_REF = 0xF0;
    // 144.9000 fits 6.25 as well, so the changed reference makes the channel different without
    // causing a raster finding.
    image.B_CH[2][7].TRN_REF = 0x01; // another reference: not alike
    fsave(image.B_CH[2][9].RXF, "145.5000");
    fsave(image.B_CH[2][9].TXF, "144.9000");
    image.B_CH[2][9].TRN_TS = 0x8C; // not in use
    // The same channel in another bank is no finding.
    image.B_CH[0][1] = image.B_CH[2][1];
    image.BANK1_FLG[1] = 1;
    // The later channel of the pair is the one reported, and it points back to the earlier one.
    EXPECT_EQ(findings_text(image),
              "bank 3 channel 005: the same channel as channel 001 of the bank\n");
}

TEST(image_check_test, the_advice_to_turn_a_bank_on_quotes_the_file_for_a_shell)
{
    // The doubled backslash leaves a literal \n in the advice, which the shell's printf turns into
    // the line end. A plain file name is left unquoted.
    EXPECT_EQ(bank_on_advice(3, "radio.ewd"),
              "turn it on with: printf 'bank 3 use mode: Used DUP\\n' | rq417 load - --into "
              "radio.ewd -o radio.ewd --force (or in the screen "
              "program: Bank data, Bank3, Used SMP or Used DUP, F10, then save)");
    // This name has a space, an apostrophe and $(x). Single quotes keep the shell from splitting
    // or expanding it; the apostrophe closes the quotes, stands escaped, and opens them again.
    const std::string advice = bank_on_advice(5, "my radio's $(x).ewd");
    EXPECT_NE(advice.find("bank 5 use mode: Used\\n"), std::string::npos);
    EXPECT_NE(advice.find("--into 'my radio'\\''s $(x).ewd' -o 'my radio'\\''s $(x).ewd'"),
              std::string::npos)
        << advice;
}

TEST(image_check_test, a_simplex_bank_names_a_channel_that_transmits_off_its_receive_frequency)
{
    const std::string finding = "bank 1 channel 000 transmit frequency: 144.9000 differs from the "
                                "receive frequency 145.5000, but bank 1 is Used SMP (simplex): "
                                "Used DUP makes it a bank of repeaters\n";
    struct {
        u8 mode; // BANK1_INF
        const char *transmit;
        bool in_use;
        bool found;
    } cases[] = {
        {0x02, "144.9000", true, true},   {0x82, "144.9000", true, true}, // DSQ bit apart
        {0x02, "145.5000", true, false},  {0x03, "144.9000", true, false},
        {0x02, "144.9000", false, false}, {0x00, "145.5000", false, false},
    };
    for (const auto &c : cases) {
        eep image = radio_image();
        set_channel(image, "145.5000", c.transmit, 0, 0);
        image.BANK1_INF = c.mode;
        // This replaces the flag set_channel wrote. With mode 0x00 a flagged channel would be
        // reported for its bank being off.
        image.BANK1_FLG[0] = c.in_use ? 1 : 0;
        EXPECT_EQ(findings_text(image), c.found ? finding : "")
            << int(c.mode) << " " << c.transmit << " " << c.in_use;
    }
    // A cross-band channel is named the same way; banks 4 and 5 have no simplex mode.
    eep image = radio_image();
    image.BANK2_INF = 0x02;
    fsave(image.B_CH[1][3].RXF, "145.5000");
    // 435.0000 is inside the UHF band and on the 5 kHz raster, so the difference from the receive
    // frequency is all there is to report.
    fsave(image.B_CH[1][3].TXF, "435.0000");
    image.BANK2_FLG[3] = 1;
    fsave(image.B5_CH[0].VHF, "145.5000");
    image.BANK5_FLG[0] = 1;
    EXPECT_EQ(findings_text(image),
              "bank 2 channel 003 transmit frequency: 435.0000 differs from the receive frequency "
              "145.5000, but bank 2 is Used SMP (simplex): Used DUP makes it a bank of "
              "repeaters\n");
}

TEST(image_check_test, the_advice_to_turn_a_bank_on_can_free_its_channels)
{
    // Freeing adds a second line to the piped text, covering the whole bank: 000-019 for bank 3,
    // and 000-009 for bank 4, which has ten channels.
    EXPECT_EQ(bank_on_advice(3, "radio.ewd", true),
              "turn it on with its channels freed: printf 'bank 3 use mode: Used DUP\\nbank 3 "
              "channels blanked by the editor: 000-019\\n' | rq417 load - --into radio.ewd -o "
              "radio.ewd --force (or in the screen program: Bank data, Bank3, Used SMP or Used "
              "DUP, F10, Del on each old channel of its channel list, then save)");
    EXPECT_NE(
        bank_on_advice(4, "radio.ewd", true)
            .find("bank 4 use mode: Used\\nbank 4 channels blanked by the editor: 000-009\\n"),
        std::string::npos);
}
