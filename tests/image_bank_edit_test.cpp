// Pasting, moving and sorting channels in an image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "image/bank_edit.h"
#include "image/eep.h"

namespace
{

// Writes n bytes as two-digit hex with single spaces between them and none at the ends, so {0x00,
// 0x5A} gives "00 5A" and a failed comparison shows the whole record.
std::string hex(const u8 *p, int n)
{
    std::string out;
    char b[4];
    for (int k = 0; k < n; ++k) {
        std::snprintf(b, sizeof b, "%02X", p[k]);
        out += (k ? " " : "") + std::string(b);
    }
    return out;
}

// Builds a held channel whose record starts with the given bytes. Whatever the list does not cover
// stays 0x77, so a reserved byte copied by mistake would appear in the target as 77 instead of 5A.
// The list must not be longer than the record.
channel_copy copy_of(int bank, std::initializer_list<int> bytes)
{
    channel_copy c;
    c.held = true;
    c.bank = bank;
    std::memset(c.record, 0x77, sizeof c.record); // reserved bytes of the source
    int k = 0;
    for (int b : bytes) {
        c.record[k++] = static_cast<u8>(b);
    }
    return c;
}

class bank_edit_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Starts from a fresh image, so records and flags changed by an earlier test or case are
        // gone.
        data_init();
        // The target slots hold reserved bytes and bits of their own.
        for (int bank = 1; bank <= 5; ++bank) {
            for (int k = 0; k < channels_of_bank(bank); ++k) {
                u8 *r = channel_record(EEPROM, bank, k);
                std::memset(r + 10, 0x5A, 6);
                // The upper bits set here belong to the target. A paste may change only bit 0 of
                // bytes 8 and 9, which is why the expected records show F0 or F1 and A0 or A1,
                // even for a source byte of FF.
                r[8] = 0xF0;
                r[9] = 0xA0;
            }
        }
    }
};

// A paste goes through the rules of the target's channel editor: what it writes is a channel
// the editor's OK would take and that means what the copy meant, or nothing changes and `why`
// says what is wrong.
TEST_F(bank_edit_test, paste_across_the_two_kinds)
{
    struct {
        const char *what;
        channel_copy from;
        int bank;
        paste_outcome outcome;
        const char *record; // bytes 0-15 of the target after the paste; or the refusal
    } cases[] = {
        // Banks 1-3 into banks 4-5: the offset and the shift of the transmit frequency, and the
        // one reference that fits both frequencies.
        {"offset 15.995 plus, 5.00 fits both",
         copy_of(1, {0x00, 0x00, 0x14, 0x95, 0x59, 0x15, 0xCC, 0x8A, 0x01, 0x01}), 4,
         paste_outcome::pasted, "00 00 14 95 59 01 CC 8A F0 A1 5A 5A 5A 5A 5A 5A"},
        {"offset 16.000 plus",
         copy_of(1, {0x00, 0x00, 0x14, 0x00, 0x60, 0x15, 0xCC, 0x8A, 0x01, 0x01}), 4,
         paste_outcome::offset_too_large,
         "Offset over 15.999 MHz: banks 4-5 cannot hold this channel"},
        {"offset 15.995 minus",
         copy_of(2, {0x95, 0x59, 0x15, 0x00, 0x00, 0x14, 0x12, 0x13, 0x00, 0x01}), 5,
         paste_outcome::pasted, "95 59 15 95 59 01 12 13 F0 A0 5A 5A 5A 5A 5A 5A"},
        {"offset 16.000 minus",
         copy_of(2, {0x00, 0x60, 0x15, 0x00, 0x00, 0x14, 0x12, 0x13, 0x00, 0x01}), 5,
         paste_outcome::offset_too_large,
         "Offset over 15.999 MHz: banks 4-5 cannot hold this channel"},
        {"simplex", copy_of(3, {0x00, 0x50, 0x44, 0x00, 0x50, 0x44, 0x00, 0x00, 0x00, 0x00}), 4,
         paste_outcome::pasted, "00 50 44 00 00 00 00 00 F0 A0 5A 5A 5A 5A 5A 5A"},
        {"a digit that is not decimal", copy_of(1, {0x0A, 0x00, 0x14, 0x00, 0x00, 0x14}), 4,
         paste_outcome::not_a_number, "Not a valid frequency: this channel cannot be pasted"},
        // 145.5125 on 6.25 and 145.5100 on 5.00: with one reference the radio would transmit
        // 145.5105 (offset 00.0020), which the copy never meant.
        {"no reference fits both",
         copy_of(1, {0x12, 0x55, 0x14, 0x10, 0x55, 0x14, 0x00, 0x00, 0x01, 0x00}), 4,
         paste_outcome::off_raster, "No reference fits both 145.5125 and transmit 145.5100"},
        {"an offset of 12.5 kHz",
         copy_of(1, {0x12, 0x50, 0x14, 0x25, 0x50, 0x14, 0x00, 0x00, 0x01, 0x01}), 5,
         paste_outcome::not_storable,
         "Offset 00.0125 cannot be stored: this channel cannot be pasted"},
        // Banks 4-5 into banks 1-3: the transmit frequency and a reference that fits it.
        {"145.0125 plus 0.600, 6.25 fits",
         copy_of(4, {0x12, 0x50, 0x14, 0x00, 0x06, 0x00, 0x40, 0x41, 0x01, 0x01}), 1,
         paste_outcome::pasted, "12 50 14 12 56 14 40 41 F1 A1 5A 5A 5A 5A 5A 5A"},
        {"446.005 minus 5.000, 5.00 fits",
         copy_of(5, {0x05, 0x60, 0x44, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00}), 2,
         paste_outcome::pasted, "05 60 44 05 10 44 00 00 F0 A0 5A 5A 5A 5A 5A 5A"},
        {"6.25 given, only 5.00 fits",
         copy_of(5, {0x05, 0x60, 0x44, 0x00, 0x50, 0x00, 0x00, 0x00, 0x01, 0x00}), 2,
         paste_outcome::off_raster, "446.0050 is not on the 6.25 kHz raster: reference 5.00 fits"},
        {"5.00 given, both fit",
         copy_of(4, {0x00, 0x50, 0x14, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01}), 3,
         paste_outcome::pasted, "00 50 14 00 56 14 00 00 F0 A0 5A 5A 5A 5A 5A 5A"},
        {"neither fits", copy_of(4, {0x01, 0x50, 0x14, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x01}),
         3, paste_outcome::off_raster, "145.0010 fits neither reference (5.00 or 6.25 kHz)"},
        {"a transmit frequency that cannot be stored",
         copy_of(4, {0x12, 0x55, 0x14, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}), 1,
         paste_outcome::not_storable,
         "Transmit 145.5135 cannot be stored: this channel cannot be pasted"},
        {"below 000.000", copy_of(4, {0x00, 0x03, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00}),
         1, paste_outcome::transmit_out_of_range,
         "Transmit frequency out of range: this channel cannot be pasted"},
        {"above 999.999", copy_of(4, {0x99, 0x99, 0x99, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}),
         1, paste_outcome::transmit_out_of_range,
         "Transmit frequency out of range: this channel cannot be pasted"},
        {"offset high nibble ignored",
         copy_of(4, {0x00, 0x00, 0x14, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x01}), 1,
         paste_outcome::pasted, "00 00 14 00 00 15 00 00 F0 A0 5A 5A 5A 5A 5A 5A"},
        // The same kind: what the editor writes, the target's reserved bytes and bits kept.
        {"banks 1-3 to 1-3",
         copy_of(1, {0x12, 0x51, 0x14, 0x25, 0x63, 0x14, 0xCC, 0xA6, 0xFF, 0xFE}), 3,
         paste_outcome::pasted, "12 51 14 25 63 14 CC A6 F1 A0 5A 5A 5A 5A 5A 5A"},
        {"banks 1-3 to 1-3, off the transmit raster",
         copy_of(1, {0x12, 0x51, 0x14, 0x30, 0x63, 0x14, 0xCC, 0xA6, 0xFF, 0xFF}), 2,
         paste_outcome::off_raster,
         "Transmit 146.3300 is not on the 6.25 kHz raster: reference 5.00 fits"},
        {"banks 4-5 to 4-5",
         copy_of(5, {0x12, 0x51, 0x14, 0x00, 0x06, 0xF0, 0xCC, 0xA6, 0xFF, 0xFF}), 4,
         paste_outcome::pasted, "12 51 14 00 06 F0 CC A6 F1 A1 5A 5A 5A 5A 5A 5A"},
        {"banks 4-5 to 4-5, the transmit frequency off the raster",
         copy_of(5, {0x00, 0x51, 0x14, 0x05, 0x00, 0x00, 0xCC, 0xA6, 0xFF, 0xFF}), 5,
         paste_outcome::off_raster,
         "Transmit 145.1050 is not on the 6.25 kHz raster: reference 5.00 fits"},
        {"a tone that names no tone",
         copy_of(2, {0x00, 0x50, 0x14, 0x00, 0x50, 0x14, 0x2D, 0x00, 0x00, 0x00}), 1,
         paste_outcome::tone_not_in_list, "Tone ?45 names no tone: this channel cannot be pasted"},
    };
    for (const auto &c : cases) {
        SetUp();
        const int k = 3;
        u8 *target = channel_record(EEPROM, c.bank, k);
        const std::string was = hex(target, 16);
        std::string why;
        EXPECT_EQ(paste_channel(EEPROM, c.from, c.bank, k, &why), c.outcome) << c.what;
        if (c.outcome != paste_outcome::pasted) {
            EXPECT_EQ(why, c.record) << c.what;
            EXPECT_EQ(hex(target, 16), was) << c.what;
            EXPECT_EQ(bank_flags(EEPROM, c.bank)[k], 0) << c.what;
        } else {
            EXPECT_EQ(hex(target, 16), c.record) << c.what;
            EXPECT_EQ(bank_flags(EEPROM, c.bank)[k], 1) << c.what;
        }
    }
}

// A copy of a free channel frees the target as Del does: its record blanked (the reserved bytes
// kept) and its flag 0, whatever the copy's record holds.
TEST_F(bank_edit_test, paste_of_a_free_channel_frees_the_target)
{
    for (int bank : {1, 4}) {
        for (int from : {2, 5}) {
            SetUp();
            channel_copy c = copy_of(from, {0x0A, 0x55, 0x14, 0x10, 0x55, 0x14, 0x3F, 0x3F});
            c.in_use = false;
            u8 *target = channel_record(EEPROM, bank, 7);
            std::memset(target, 0x11, 10);
            bank_flags(EEPROM, bank)[7] = 1;
            EXPECT_EQ(paste_channel(EEPROM, c, bank, 7), paste_outcome::freed);
            EXPECT_EQ(hex(target, 16), bank <= 3
                                           ? "00 00 00 00 00 00 00 00 00 00 5A 5A 5A 5A 5A 5A"
                                           : "00 00 00 00 60 00 00 00 00 00 5A 5A 5A 5A 5A 5A");
            EXPECT_EQ(bank_flags(EEPROM, bank)[7], 0);
        }
    }
}

// Unlike a paste, a swap carries the reserved bytes along, so all 16 bytes of both records are
// compared.
TEST_F(bank_edit_test, swap_moves_records_and_flags_whole)
{
    // The pointers name slots, not channels: after the swap, a reads the bytes that were written
    // through b.
    u8 *a = channel_record(EEPROM, 4, 0);
    u8 *b = channel_record(EEPROM, 4, 1);
    std::memset(a, 0x11, 16);
    std::memset(b, 0x22, 16);
    EEPROM.BANK4_FLG[0] = 1;
    EEPROM.BANK4_FLG[1] = 0;
    swap_channels(EEPROM, 4, 0, 1);
    EXPECT_EQ(hex(a, 16), "22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22");
    EXPECT_EQ(hex(b, 16), "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11");
    EXPECT_EQ(EEPROM.BANK4_FLG[0], 0);
    EXPECT_EQ(EEPROM.BANK4_FLG[1], 1);
}

TEST_F(bank_edit_test, sort_puts_channels_in_use_first_by_receive_frequency)
{
    // Bank 2: in use 446.000 (k 5), 145.500 (k 2), 145.500 again (k 9), 430.000 (k 19); the
    // free ones keep their order, whatever their records hold.
    struct {
        int k;
        // The frequency in the order it is stored, lowest digits first: 0x00, 0x60, 0x44 is
        // 446.000.
        u8 low, mid, high;
        u8 flag;
    } set[] = {{5, 0x00, 0x60, 0x44, 1},  {2, 0x00, 0x55, 0x14, 1}, {9, 0x00, 0x55, 0x14, 2},
               {19, 0x00, 0x30, 0x43, 1}, {0, 0x00, 0x00, 0x01, 0}, {1, 0x00, 0x00, 0x00, 0}};
    for (const auto &s : set) {
        u8 *r = channel_record(EEPROM, 2, s.k);
        r[0] = s.low;
        r[1] = s.mid;
        r[2] = s.high;
        // Byte 15 is one of the reserved bytes, so the tag does not affect the frequency that is
        // sorted on.
        r[15] = static_cast<u8>(s.k); // tells which record went where
        EEPROM.BANK2_FLG[s.k] = s.flag;
    }
    sort_bank(EEPROM, 2);
    // Old positions in their new order. The equal 145.500 channels 2 and 9 keep their order, then
    // come 430.000 and 446.000. Free channel 0 stays before channel 1 although it holds 010.000
    // and channel 1 holds 000.000, so free records are not sorted.
    const int order[] = {2, 9, 19, 5, 0, 1, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(channel_record(EEPROM, 2, k)[15], k < 4 || order[k] <= 1 ? order[k] : 0x5A)
            << "line " << k;
    }
    EXPECT_EQ(EEPROM.BANK2_FLG[1], 2); // flags move with their records
    EXPECT_EQ(EEPROM.BANK2_FLG[4], 0);
    EXPECT_EQ(hex(channel_record(EEPROM, 2, 3), 3), "00 60 44");
    // Banks 1 and 3 are untouched.
    EXPECT_EQ(channel_record(EEPROM, 1, 0)[15], 0x5A);
}

} // namespace
