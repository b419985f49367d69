#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "image/catalogue.h"
#include "image/codec.h"
#include "image/eep.h"

namespace
{

// Resets the shared EEPROM and returns a copy, so a test can change its image without touching the
// global or another image.
eep blank_image()
{
    data_init();
    return EEPROM;
}

// A programmed image: bank 2 (Used SMP, DSQ) with channel 005, bank 4 (Used) with channel 003,
// changed general settings and one dialer memory.
eep programmed_image()
{
    eep image = blank_image();
    // The low bits hold the use mode and bit 7 the DSQ feature: 0x82 is mode 2, "Used SMP", with
    // DSQ available.
    image.BANK2_INF = 0x82;
    // Exactly five bytes without a terminator. The 0x01 is there to show how the dump writes a
    // character that cannot be printed.
    std::memcpy(image.BANK[1].NAME, "RPT\x01 ", 5);
    // A step is stored as a code, and code 2 is shown as 12.5. The array counts banks from 0, so
    // this is bank 2.
    image.STEP[1] = 2;
    ch &c = image.B_CH[1][5];
    fsave(c.RXF, "145.5000");
    fsave(c.TXF, "144.9000");
    c.RCV_TS = 0x88; // decode 88.5
    // 0xCC is 0x80 for encode, 0x40 for the scrambler and 0x0C for tone index 12, shown as 100.0.
    // The receive byte is laid out the same way, with bit 7 for decode.
    c.TRN_TS = 0xCC; // encode 100.0, scrambler
    c.RCV_REF = 0x01;
    image.BANK2_FLG[5] = 1;
    // A channel of bank 2 with stale data and no flag, and one of an unused bank with a flag.
    fsave(image.B_CH[1][6].RXF, "146.0000");
    // BANK3_INF stays at "Not used", so this flag must not make the channel count as in use.
    image.BANK3_FLG[0] = 1;
    image.BANK4_INF = 0x01;
    cb_ch &d = image.B4_CH[3];
    fsave(d.VHF, "438.5125");
    offsave(d.OFFSET, "07.6000");
    d.SHIFT = 1;
    // Only the scrambler bit is set, so decode is off and the tone index is 0, shown as 67.0.
    d.RCV_TS = 0x40;
    d.TRN_TS = 0x20; // tone index 32 (203.5), encode off
    image.BANK4_FLG[3] = 1;
    image.KEY_LOCK = 1;
    // Stored as a code too: 3 is shown as 090.
    image.TOT = 3;
    // DTMF digits above 9 have codes of their own, and 14 is the '*'.
    image.CALL_MID = 14;
    image.PASSWORD_FLG = 1;
    // The zero bytes fill the field, and the dump must leave them out and show "ABC".
    std::memcpy(image.PASSWORD, "ABC\0\0\0", 6);
    // The digits are padded with spaces to 16 characters. The dump drops this padding but keeps
    // the spaces of the comment "HOME    ".
    dtmf16_to_bcd(image.DIALER[0].MEM, "123*#           ");
    std::memcpy(image.DIALER[0].COM, "HOME    ", 8);
    return image;
}

// Splits at each newline and keeps empty lines. The text must end with a newline: `from` then
// lands on the text's size, which ends the loop without adding an empty last entry.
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

// Compares whole lines, so the column spacing of the channel tables and any added "(0x..)" are
// checked as well.
bool has_line(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(image_catalogue_test, dump_of_the_blank_image)
{
    const std::vector<std::string> lines = lines_of(dump_text(blank_image()));
    for (const char *expected : {
             "bank 1 name: \"BANK1\"",
             "bank 1 use mode: Not used",
             "bank 1 DSQ feature: Not available",
             "bank 5 step frequency: 15.0",
             "bank 3 channels in use: 0",
             "Landline Call: 1*",
             "Key lock: Keylock off",
             "Bell level: 03",
             "ANI sent upon: Not Used",
             "ANI data: \"\"",
             "DSQ code: \"000\"",
             "Beep: beep on",
             "Transmit power: Low",
             "Cloning: Allowed",
             "TOT: 000",
             "DTMF burst-time: 60 ms",
             "Middle code: 0",
             "Delay for 1st digit DTMF: 400 ms",
             "Password: \"\"",
             "intermediate frequency: 045.1000",
             "VHF heterodyne side: up",
             "UHF heterodyne side: low",
             "phone mode VHF transmit upper limit: 999.9950",
             "transceiver mode VHF transmit lower limit: 000.0000",
         }) {
        EXPECT_TRUE(has_line(lines, expected)) << expected;
    }
    // What is as in the blank image and no panel shows is not listed: the dialer memories, the
    // fields no panel shows and the bytes no field names.
    for (const char *absent : {"# dialer memories", "  001 ", "# fields no panel shows",
                               "START_INF:", "CHECK1:", "# bytes no field names", "bytes 0x"}) {
        // rfind with position 0 can match only at the start of a line, so the text may occur
        // further along a line without being counted.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string &l) { return l.rfind(absent, 0) == 0; }),
                  0)
            << absent;
    }
    // No bank is in use, so no channel table.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.rfind("  chan ", 0) == 0; }),
              0);
}

TEST(image_catalogue_test, dump_of_a_programmed_image)
{
    const std::string text = dump_text(programmed_image());
    const std::vector<std::string> lines = lines_of(text);
    for (const char *expected : {
             "bank 2 name: \"RPT\\x01 \"",
             "bank 2 use mode: Used SMP",
             "bank 2 DSQ feature: Available",
             "bank 2 step frequency: 12.5",
             "bank 2 channels in use: 1",
             "  chan receive   dec   tone     scrbl  ref   transmit  enc   tone     scrbl  ref",
             "  005  145.5000  Dec   88.5     None   6.25  144.9000  Enc   100.0    Scrbl  5.00",
             "bank 3 channels in use: 0",
             "bank 4 use mode: Used",
             "  chan frequency dec   tone     scrbl  ref   offset   shift  enc   tone     scrbl",
             "  003  438.5125  None  67.0     Scrbl  5.00  07.6000  +      None  203.5    None",
             "Key lock: Keylock on",
             "TOT: 090",
             "Middle code: *",
             "Password feature: On",
             "Password: \"ABC\"",
             "  001 \"123*#\" \"HOME    \"",
         }) {
        EXPECT_TRUE(has_line(lines, expected)) << expected;
    }
    // The free channel 006 of bank 2 keeps its record in the table of channels not in use; the
    // flagged channel of the unused bank 3 is in the table of channels marked in use; neither is
    // counted in use.
    for (const char *expected : {
             "bank 2 channels in use: 1",
             "bank 2 channels not in use: 1",
             "  006  146.0000  None  67.0     None   5.00  000.0000  None  67.0     None   5.00",
             "bank 3 channels in use: 0",
             "bank 3 channels marked in use: 1",
             "  000  000.0000  None  67.0     None   5.00  000.0000  None  67.0     None   5.00",
         }) {
        EXPECT_TRUE(has_line(lines, expected)) << expected;
    }
    // The flagged channel is the only one in bank 3 that differs from the blank image, so a table
    // of channels not in use would have nothing to list.
    EXPECT_EQ(text.find("bank 3 channels not in use"), std::string::npos);
    EXPECT_EQ(text.find("bank 3 channel 000 in use"), std::string::npos);
}

TEST(image_catalogue_test, choices_show_a_stored_byte_the_panel_would_not_write_back)
{
    eep image = blank_image();
    // Any value but 0 may read as on, yet the panel would store 1 for it. The dump therefore adds
    // the stored byte, or 5 and 1 would look the same.
    image.KEY_LOCK = 5;
    image.TEL_SND = 0x83;
    // The low bits of 0x0A are 2, the code for 12.5, and one more bit is set above them, so the
    // hex value is shown behind the name.
    image.STEP[0] = 0x0A;
    // No choice has this code, so the dump gives the bare number instead of a name; the same goes
    // for the middle code and the bell level.
    image.ANI_TIMING = 7;
    image.CALL_MID = 10; // the DTMF digit A, which the middle code list does not offer
    image.BELL = 8;
    // The bank has to be in use and the channel flagged, or the table row with the odd tone would
    // not be among the channels in use.
    image.BANK5_INF = 0x01;
    image.BANK5_FLG[0] = 1;
    // Bit 7 still reads as decode on, while index 45 is past the known tones and is shown as
    // "?45".
    image.B5_CH[0].RCV_TS = 0x80 | 45; // a tone index that names no tone
    const std::vector<std::string> lines = lines_of(dump_text(image));
    for (const char *expected : {"Key lock: Keylock on (0x05)", "Landline Call: 2* (0x83)",
                                 "bank 1 step frequency: 12.5 (0x0A)", "ANI sent upon: code 7",
                                 "Middle code: code 10", "Bell level: code 8",
                                 "  000  000.0000  Dec   ?45      None   5.00  00.0000  -      None  "
                                 "67.0     None"}) {
        EXPECT_TRUE(has_line(lines, expected)) << expected;
    }
}

TEST(image_catalogue_test, unnamed_bytes_are_the_reserved_bytes_of_the_memory_map)
{
    // The reserved `dum` bytes of the map: 2 + 5 x 3 + 3 + 1 + 2 + 3 + 3 + 5 + 2 + 2 + 2 + 3,
    // 6 in each of the 80 channel records, 4 + 5 + 1 + 17, the gaps after the flags
    // 4 + 4 + 4 + 6 + 6, 56 and 703.
    std::size_t total = 0;
    std::vector<bool> unnamed(eeprom_size, false);
    for (const byte_run &run : unnamed_runs()) {
        // The lengths are added up apart from the marks, so a byte named by two runs would make
        // the total too large even though it is marked once.
        total += run.length;
        for (std::size_t k = 0; k < run.length; ++k) {
            unnamed[run.offset + k] = true;
        }
    }
    EXPECT_EQ(total, 43u + 480u + 27u + 24u + 56u + 703u);
    // Every other byte is read by a field.
    std::vector<bool> named(eeprom_size, false);
    // Fields are only marked, not added up, because several may read the same byte, as the use
    // mode and the DSQ feature do.
    for (const image_field &field : image_catalogue(blank_image())) {
        for (std::size_t k = 0; k < field.length; ++k) {
            named[field.offset + k] = true;
        }
    }
    for (std::size_t k = 0; k < eeprom_size; ++k) {
        // Fails for a byte that is in neither set and also for one that is in both.
        EXPECT_NE(named[k], unnamed[k]) << k;
    }
}

TEST(image_catalogue_test, json_dump_parses_back_with_stable_keys)
{
    eep image = programmed_image();
    // The first letter of "BANK1" is replaced, and the name must come out as the escaped text
    // \xE9ANK1, since a lone 0xE9 is not valid UTF-8.
    image.BANK[0].NAME[0] = 0xE9; // a byte that is not ASCII still gives valid JSON
    // ordered_json keeps the keys in the order of the text, so the comparison of the top keys
    // below checks their order and not only their presence.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(dump_json(image));
    std::vector<std::string> top;
    for (const auto &item : j.items()) {
        top.push_back(item.key());
    }
    EXPECT_EQ(top, (std::vector<std::string>{"banks", "general", "general_2", "factory", "dialer",
                                             "other", "unnamed"}));
    // Banks are keyed by their number from 1 and channels by three digits, in contrast to the
    // indexes from 0 of the image arrays.
    const auto &channel = j["banks"]["2"]["channels"]["005"];
    EXPECT_EQ(channel["receive_frequency"], "145.5000");
    EXPECT_EQ(channel["transmit_frequency"], "144.9000");
    EXPECT_EQ(channel["receive_decode"], "Dec");
    EXPECT_EQ(channel["transmit_tone"], "100.0");
    EXPECT_EQ(channel["transmit_scrambler"], "Scrbl");
    EXPECT_FALSE(channel.contains("in_use")); // in use, stored as 1
    // The free channel with a record, and the flagged channel of the unused bank, are listed.
    EXPECT_EQ(j["banks"]["2"]["channels"].size(), 2u);
    // in_use is written only where the flag is not 1, so its absence elsewhere means a plain 1.
    EXPECT_EQ(j["banks"]["2"]["channels"]["006"]["in_use"], "no");
    EXPECT_EQ(j["banks"]["2"]["channels"]["006"]["receive_frequency"], "146.0000");
    EXPECT_EQ(j["banks"]["4"]["channels"]["003"]["offset"], "07.6000");
    EXPECT_EQ(j["banks"]["4"]["channels"]["003"]["shift"], "+");
    EXPECT_TRUE(j["banks"]["3"]["channels"].is_object());
    EXPECT_EQ(j["banks"]["3"]["channels"].size(), 1u);
    // The key reflects the stored flag, not the mode of the bank: the flag is 1 here although bank
    // 3 is not used.
    EXPECT_FALSE(j["banks"]["3"]["channels"]["000"].contains("in_use"));
    EXPECT_TRUE(j["banks"]["5"]["channels"].empty());
    EXPECT_EQ(j["banks"]["1"]["name"], "\\xE9ANK1");
    EXPECT_EQ(j["banks"]["2"]["use_mode"], "Used SMP");
    EXPECT_EQ(j["general"]["key_lock"], "Keylock on");
    EXPECT_EQ(j["general"]["dsq_code"], "000");
    EXPECT_EQ(j["general_2"]["tot"], "090");
    EXPECT_EQ(j["general_2"]["password"], "ABC");
    EXPECT_EQ(j["factory"]["intermediate_frequency"], "045.1000");
    EXPECT_EQ(j["dialer"]["001"]["digits"], "123*#");
    // The JSON lists all 100 memories, while the text dump leaves out those that are as in the
    // blank image.
    EXPECT_EQ(j["dialer"].size(), 100u);
    EXPECT_EQ(j["other"]["CHECK1"], "55");
    // A run of several bytes is keyed by its first and last address, a single byte by its address
    // alone.
    EXPECT_EQ(j["unnamed"]["0x006-0x007"], "FF FF");
    EXPECT_EQ(j["unnamed"]["0x03F"], "FF");
}

TEST(image_catalogue_test, diff_names_one_change_in_each_kind_of_field)
{
    const eep base = programmed_image();
    struct {
        void (*change)(eep &);
        const char *line;
    } cases[] = {
        {[](eep &e) { fsave(e.B_CH[1][5].RXF, "145.5250"); },
         "bank 2 channel 005 receive frequency: 145.5000 -> 145.5250"},
        {[](eep &e) { e.B_CH[1][5].TRN_TS = 0x8C; },
         "bank 2 channel 005 transmit scrambler: Scrbl -> None"},
        {[](eep &e) { offsave(e.B4_CH[3].OFFSET, "00.6000"); },
         "bank 4 channel 003 offset: 07.6000 -> 00.6000"},
        {[](eep &e) { e.BANK2_FLG[6] = 1; }, "bank 2 channel 006 in use: no -> yes"},
        {[](eep &e) { std::memcpy(e.BANK[0].NAME, "AB   ", 5); },
         "bank 1 name: \"BANK1\" -> \"AB   \""},
        {[](eep &e) { e.BANK3_INF = 0x03; }, "bank 3 use mode: Not used -> Used DUP"},
        {[](eep &e) { e.STEP[4] = 7; }, "bank 5 step frequency: 15.0 -> 50.0"},
        {[](eep &e) { e.VOL = 7; }, "Volume level: 03 -> 07"},
        {[](eep &e) { dtmf16_to_bcd(e.ANI_16, "555             "); }, "ANI data: \"\" -> \"555\""},
        // Bits the radio does not read change bytes, not what a field shows.
        {[](eep &e) { e.KEY_LOCK = 5; }, "byte 0x045 (Key lock): 01 -> 05"},
        {[](eep &e) { e.BCLO = 1; }, "Busy Channel Lock Out: Off -> On"},
        {[](eep &e) { e.VHF_HETERO = 0; }, "VHF heterodyne side: up -> low"},
        {[](eep &e) { fsave(e.PU_LOW, "400.0000"); },
         "phone mode UHF receive lower limit: 000.0000 -> 400.0000"},
        {[](eep &e) { std::memcpy(e.DIALER[99].COM, "CALL    ", 8); },
         "dialer memory 100 comment: \"        \" -> \"CALL    \""},
        {[](eep &e) { e.CHECK2 = 0; }, "CHECK2: AA -> 00"},
        {[](eep &e) { e.dum1[0] = 0; }, "byte 0x006: FF -> 00"},
        {[](eep &e) { std::memset(e.dum11, 0, 3); }, "bytes 0xD41-0xD43: FF FF FF -> 00 00 00"},
        // Bits no panel shows are told by address with the fields that read the byte.
        {[](eep &e) { e.BANK1_INF = 0x10; },
         "byte 0x001 (bank 1 use mode, bank 1 DSQ feature): 00 -> 10"},
        {[](eep &e) { e.B4_CH[3].OFFSET[2] = 0x20; },
         "byte 0x5F5 (bank 4 channel 003 offset): 00 -> 20"},
    };
    for (const auto &c : cases) {
        eep changed = base;
        c.change(changed);
        EXPECT_EQ(diff_lines(base, changed), std::vector<std::string>{c.line}) << c.line;
    }
    EXPECT_TRUE(diff_lines(base, base).empty());
}

TEST(image_catalogue_test, diff_tells_a_change_of_any_byte)
{
    const eep base = programmed_image();
    // The fixed seed makes each run flip the same bits, so a failure can be repeated.
    std::mt19937 gen(7);
    // Every seventh address: it meets every place of the 16-byte records and rows.
    for (std::size_t k = 0; k < eeprom_size; k += 7) {
        eep changed = base;
        // Flipping exactly one bit always changes the byte, whatever it held, so an empty list can
        // only mean that the change was missed.
        image_bytes(changed)[k] ^= static_cast<u8>(1u << (gen() % 8));
        EXPECT_FALSE(diff_lines(base, changed).empty()) << k;
    }
}

} // namespace
