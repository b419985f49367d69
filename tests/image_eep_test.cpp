/*
 * Checks the radio's 4096-byte memory image at byte level: the blank image `data_init` builds, the
 * clean-up by `ch_init`, the group that `copy_hardware_group` copies, and the comparison behind
 * `image_unsaved`. Compile-time asserts first tie every field name to its address, so the tests
 * can mix field access with raw offsets. Most tests work on the global `EEPROM`, and some also on
 * its kept counterpart `EEPROM_KEPT`, so those tests call `data_init` first and do not depend on
 * what ran before. The order in the unsaved tests matters: `mark_image_kept` sets the reference,
 * then a change is made, then `image_unsaved` is asked.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "image/eep.h"
#include "image/geometry.h"

namespace {

// Reads one byte of the global `EEPROM` by its address. There is no range check, so the address
// must be below 4096.
u8 at(std::size_t address)
{
    return image_bytes(EEPROM)[address];
}

// The layout of the image, field by field, from the radio's memory map.
static_assert(sizeof(eep) == 4096);
// Both channel record types are 16 bytes, which is the stride the blank runs below use for every
// bank.
static_assert(sizeof(ch) == 16 && sizeof(cb_ch) == 16);
static_assert(sizeof(bank_record) == 8 && sizeof(trk_on_record) == 8 &&
              sizeof(trk_off_record) == 8 && sizeof(dialer_record) == 16);
// An offset that moves, through a resized field or through padding, stops the build here. The
// distance to the next offset gives a field's length: `STEP` at 0x048 and `dum3` at 0x04D leave 5
// bytes for `STEP`.
static_assert(offsetof(eep, START_INF) == 0x000);
static_assert(offsetof(eep, BANK1_INF) == 0x001);
static_assert(offsetof(eep, BANK2_INF) == 0x002);
static_assert(offsetof(eep, BANK3_INF) == 0x003);
static_assert(offsetof(eep, BANK4_INF) == 0x004);
static_assert(offsetof(eep, BANK5_INF) == 0x005);
static_assert(offsetof(eep, dum1) == 0x006);
static_assert(offsetof(eep, BANK) == 0x008);
static_assert(offsetof(eep, TRK_ON) == 0x030);
static_assert(offsetof(eep, TRK_OFF) == 0x038);
static_assert(offsetof(eep, CHECK1) == 0x040);
static_assert(offsetof(eep, TEL_SND) == 0x041);
static_assert(offsetof(eep, VOL) == 0x042);
static_assert(offsetof(eep, BELL) == 0x043);
static_assert(offsetof(eep, BEEP) == 0x044);
static_assert(offsetof(eep, KEY_LOCK) == 0x045);
static_assert(offsetof(eep, dum2) == 0x046);
static_assert(offsetof(eep, STEP) == 0x048);
static_assert(offsetof(eep, dum3) == 0x04D);
static_assert(offsetof(eep, IF) == 0x050);
static_assert(offsetof(eep, VHF_HETERO) == 0x053);
static_assert(offsetof(eep, UHF_HETERO) == 0x054);
static_assert(offsetof(eep, dum4) == 0x055);
static_assert(offsetof(eep, WP) == 0x058);
static_assert(offsetof(eep, TX_POWER) == 0x059);
static_assert(offsetof(eep, CLONE) == 0x05A);
static_assert(offsetof(eep, dum5) == 0x05B);
// Each limit takes 3 bytes, so a high and low pair fills 6 and the next pair starts 8 further on,
// after 2 reserved bytes.
static_assert(offsetof(eep, PV_HIGH) == 0x060);
static_assert(offsetof(eep, PV_LOW) == 0x063);
static_assert(offsetof(eep, dum6) == 0x066);
static_assert(offsetof(eep, PU_HIGH) == 0x068);
static_assert(offsetof(eep, PU_LOW) == 0x06B);
static_assert(offsetof(eep, dum7) == 0x06E);
static_assert(offsetof(eep, TV_HIGH) == 0x070);
static_assert(offsetof(eep, TV_LOW) == 0x073);
static_assert(offsetof(eep, dum8) == 0x076);
static_assert(offsetof(eep, TOT) == 0x078);
static_assert(offsetof(eep, DTMF_BURST) == 0x079);
static_assert(offsetof(eep, CALL_MID) == 0x07A);
static_assert(offsetof(eep, CALL_WAIT) == 0x07B);
static_assert(offsetof(eep, BCLO) == 0x07C);
static_assert(offsetof(eep, dum8_2) == 0x07D);
// Bank 5 lies apart from the other banks, before them: 10 records of 16 bytes fill 0x080 to 0x11F.
static_assert(offsetof(eep, B5_CH) == 0x080);
// The tables from here to 0x1AB span 100, 1, 1, 1, 10, 26 and 1 bytes. No blank run covers them,
// so they are 0xFF in a blank image.
static_assert(offsetof(eep, DSORT_IDX_CH) == 0x120);
static_assert(offsetof(eep, DSORT_IDX_SP) == 0x184);
static_assert(offsetof(eep, DSORT_IDX_SHARP) == 0x185);
static_assert(offsetof(eep, DSORT_IDX_ASTER) == 0x186);
static_assert(offsetof(eep, DSORT_IDX_NUM) == 0x187);
static_assert(offsetof(eep, DSORT_IDX_ALPHA) == 0x191);
static_assert(offsetof(eep, DSORT_IDX_LCH) == 0x1AB);
static_assert(offsetof(eep, dum9) == 0x1AC);
static_assert(offsetof(eep, ANI_16) == 0x1B0);
static_assert(offsetof(eep, ANI_3) == 0x1B8);
static_assert(offsetof(eep, ANI_TIMING) == 0x1BA);
static_assert(offsetof(eep, dum10) == 0x1BB);
static_assert(offsetof(eep, DOBJ_CNT_SP) == 0x1C0);
static_assert(offsetof(eep, DOBJ_CNT_SHARP) == 0x1C1);
static_assert(offsetof(eep, DOBJ_CNT_ASTER) == 0x1C2);
static_assert(offsetof(eep, DOBJ_CNT_NUM) == 0x1C3);
static_assert(offsetof(eep, DOBJ_CNT_ALPHA) == 0x1CD);
static_assert(offsetof(eep, dum10_2) == 0x1E7);
static_assert(offsetof(eep, PASSWORD_FLG) == 0x1E8);
static_assert(offsetof(eep, PASSWORD) == 0x1E9);
static_assert(offsetof(eep, dum10_3) == 0x1EF);
// Banks 1 to 3 share one array: 60 records of 16 bytes are 0x3C0 bytes, which end exactly where
// `B4_CH` starts at 0x5C0.
static_assert(offsetof(eep, B_CH) == 0x200);
static_assert(offsetof(eep, B4_CH) == 0x5C0);
// One flag byte per channel: 20 bytes for each of banks 1 to 3, 10 for each of banks 4 and 5, with
// reserved bytes after each block.
static_assert(offsetof(eep, BANK1_FLG) == 0x660);
static_assert(offsetof(eep, dum10_4) == 0x674);
static_assert(offsetof(eep, BANK2_FLG) == 0x678);
static_assert(offsetof(eep, dum10_5) == 0x68C);
static_assert(offsetof(eep, BANK3_FLG) == 0x690);
static_assert(offsetof(eep, dum10_6) == 0x6A4);
static_assert(offsetof(eep, BANK4_FLG) == 0x6A8);
static_assert(offsetof(eep, dum10_7) == 0x6B2);
static_assert(offsetof(eep, BANK5_FLG) == 0x6B8);
static_assert(offsetof(eep, dum10_8) == 0x6C2);
static_assert(offsetof(eep, dum10_9) == 0x6C8);
// 100 records of 16 bytes are 0x640 bytes, so the dialer ends right before `CHECK2` at 0xD40.
static_assert(offsetof(eep, DIALER) == 0x700);
static_assert(offsetof(eep, CHECK2) == 0xD40);
static_assert(offsetof(eep, dum11) == 0xD41);
static_assert(offsetof(ch, RXF) == 0);
static_assert(offsetof(ch, TXF) == 3);
static_assert(offsetof(ch, RCV_TS) == 6);
static_assert(offsetof(ch, TRN_TS) == 7);
static_assert(offsetof(ch, RCV_REF) == 8);
static_assert(offsetof(ch, TRN_REF) == 9);
static_assert(offsetof(ch, dum) == 10);
// The two channel types agree on the tone and receive reference bytes and on where the reserved
// bytes start, but bytes 3 to 5 hold `TXF` in one and `OFFSET` in the other, and byte 9 holds
// `TRN_REF` or `SHIFT`.
static_assert(offsetof(cb_ch, VHF) == 0);
static_assert(offsetof(cb_ch, OFFSET) == 3);
static_assert(offsetof(cb_ch, RCV_TS) == 6);
static_assert(offsetof(cb_ch, TRN_TS) == 7);
static_assert(offsetof(cb_ch, RCV_REF) == 8);
static_assert(offsetof(cb_ch, SHIFT) == 9);
static_assert(offsetof(cb_ch, dum) == 10);
static_assert(offsetof(bank_record, NAME) == 0);
static_assert(offsetof(bank_record, dum) == 5);
// Five bytes are used here and seven in `trk_off_record`, hence the different lengths of their two
// blank runs.
static_assert(offsetof(trk_on_record, TEL_BANK) == 0);
static_assert(offsetof(trk_on_record, SGL_BANK) == 1);
static_assert(offsetof(trk_on_record, CVT_BANK) == 2);
static_assert(offsetof(trk_on_record, CVT_CH) == 3);
static_assert(offsetof(trk_on_record, MODE) == 4);
static_assert(offsetof(trk_on_record, dum) == 5);
static_assert(offsetof(trk_off_record, TEL_BANK) == 0);
static_assert(offsetof(trk_off_record, TEL_CH) == 1);
static_assert(offsetof(trk_off_record, SGL_BANK) == 2);
static_assert(offsetof(trk_off_record, SGL_CH) == 3);
static_assert(offsetof(trk_off_record, CVT_BANK) == 4);
static_assert(offsetof(trk_off_record, CVT_CH) == 5);
static_assert(offsetof(trk_off_record, MODE) == 6);
static_assert(offsetof(trk_off_record, dum) == 7);
static_assert(offsetof(dialer_record, MEM) == 0);
static_assert(offsetof(dialer_record, COM) == 8);

// The blank image as runs of bytes over 4096 bytes of 0xFF: `bytes` at `at`, repeated `times`
// times `stride` bytes apart.
struct blank_run {
    std::size_t at;
    // The view carries its own length, so zero bytes inside a run count as data.
    std::string_view bytes;
    int times = 1;
    // Not used when `times` is 1. A repeated run must give it, or each repeat would land on the
    // first.
    std::size_t stride = 0;
};

using namespace std::string_view_literals;
// The `sv` suffix is needed: a view built from a plain pointer would end at the first zero and be
// empty. Ten bytes are the data part of a channel record, bytes 0 to 9.
constexpr std::string_view ten_zeros = "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"sv;
constexpr std::string_view twenty_zeros =
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"sv;

// Addresses left out stay 0xFF, among them the reserved bytes 10 to 15 of each channel record. The
// runs do not overlap, so their order has no effect on the result.
const blank_run blank_runs[] = {
    {0x001, "\x00\x00\x00\x00\x00"sv}, // BANK1_INF to BANK5_INF
    {0x008, "BANK1"sv},
    {0x010, "BANK2"sv},
    {0x018, "BANK3"sv},
    {0x020, "BANK4"sv},
    {0x028, "BANK5"sv},
    {0x030, "\x00\x00\x00\x00\x00"sv},         // TRK_ON
    {0x038, "\x00\x00\x00\x00\x00\x00\x00"sv}, // TRK_OFF
    {0x040, "\x55\x81\x03\x03\x01\x00"sv},     // CHECK1, TEL_SND, VOL, BELL, BEEP, KEY_LOCK
    {0x048, "\x03\x03\x03\x03\x03"sv},         // STEP
    {0x050, "\x00\x51\x04\x01\x00"sv},         // IF, VHF_HETERO, UHF_HETERO
    {0x058, "\x00\x00\x00"sv},                 // WP, TX_POWER, CLONE
    {0x060, "\x95\x99\x99\x00\x00\x00"sv},     // PV_HIGH, PV_LOW
    {0x068, "\x95\x99\x99\x00\x00\x00"sv},     // PU_HIGH, PU_LOW
    {0x070, "\x95\x99\x99\x00\x00\x00"sv},     // TV_HIGH, TV_LOW
    {0x078, "\x00\x00\x00\x00\x00"sv},         // TOT, DTMF_BURST, CALL_MID, CALL_WAIT, BCLO
    {0x080, ten_zeros, 10, 16},                // bank 5
    {0x1B0, "\xBB\xBB\xBB\xBB\xBB\xBB\xBB\xBB"sv}, // ANI_16
    {0x1B8, "\x00\x00\x00"sv},                     // ANI_3, ANI_TIMING
    {0x1E8, "\x00\x00\x00\x00\x00\x00\x00"sv},     // PASSWORD_FLG, PASSWORD
    {0x200, ten_zeros, 60, 16},                    // banks 1 to 3
    {0x5C0, ten_zeros, 10, 16},                    // bank 4
    {0x660, twenty_zeros}, // BANK1_FLG
    {0x678, twenty_zeros}, // BANK2_FLG
    {0x690, twenty_zeros}, // BANK3_FLG
    {0x6A8, ten_zeros},    // BANK4_FLG
    {0x6B8, ten_zeros},    // BANK5_FLG
    {0x700, "\xBB\xBB\xBB\xBB\xBB\xBB\xBB\xBB"sv, 100, 16}, // dialer MEM
    {0x708, "        "sv, 100, 16},                         // dialer COM
    {0xD40, "\xAA"sv},                                      // CHECK2
};

TEST(eep_test, the_whole_blank_image)
{
    u8 expected[4096];
    std::memset(expected, 0xFF, sizeof expected);
    for (const auto &run : blank_runs) {
        for (int k = 0; k < run.times; ++k) {
            // For bank 5 the last repeat, k = 9, writes 0x080 + 9 * 16 = 0x110 to 0x119.
            std::memcpy(expected + run.at + k * run.stride, run.bytes.data(), run.bytes.size());
        }
    }
    // 0x5A occurs nowhere in the expected image, so a byte that `data_init` failed to write shows
    // up at any address.
    std::memset(&EEPROM, 0x5A, sizeof EEPROM); // whatever was there before
    data_init();
    int differences = 0;
    for (std::size_t address = 0; address < sizeof expected; ++address) {
        // The increment runs only on a mismatch. The first ten are reported one by one and the
        // rest just counted, which keeps a shifted image from flooding the output.
        if (at(address) != expected[address] && ++differences <= 10) {
            ADD_FAILURE() << std::hex << "address 0x" << address << ": 0x" << int{at(address)}
                          << ", expected 0x" << int{expected[address]};
        }
    }
    EXPECT_EQ(differences, 0);
}

// Spot checks written independently of the run table, mostly at the edges of fields: 0x00C is the
// last character of the first bank name and 0x00D the reserved byte after it.
TEST(eep_test, blank_image_bytes)
{
    data_init();
    struct {
        std::size_t address;
        u8 value;
    } cases[] = {{0x000, 0xFF}, {0x001, 0x00}, {0x006, 0xFF}, {0x007, 0xFF}, {0x008, 'B'},
                 {0x00C, '1'}, {0x00D, 0xFF}, {0x02C, '5'}, {0x030, 0x00}, {0x035, 0xFF},
                 {0x03E, 0x00}, {0x03F, 0xFF}, {0x040, 0x55}, {0x041, 0x81}, {0x042, 3},
                 {0x044, 1},   {0x048, 3},    {0x050, 0x00}, {0x051, 0x51}, {0x052, 0x04},
                 {0x053, 1},   {0x060, 0x95}, {0x062, 0x99}, {0x063, 0x00}, {0x080, 0x00},
                 {0x089, 0x00}, {0x08A, 0xFF}, {0x120, 0xFF}, {0x1B0, 0xBB}, {0x1B8, 0x00},
                 {0x1E9, 0x00}, {0x1EF, 0xFF}, {0x200, 0x00}, {0x660, 0x00}, {0x674, 0xFF},
                 {0x700, 0xBB}, {0x708, ' '},  {0xD40, 0xAA}, {0xD41, 0xFF}, {0xFFF, 0xFF}};
    for (auto c : cases) {
        EXPECT_EQ(at(c.address), c.value) << std::hex << c.address;
    }
    // Index 2 is the third bank. The name fills its 5 bytes without a terminator, so it is
    // compared by length and not as a string.
    EXPECT_EQ(std::memcmp(EEPROM.BANK[2].NAME, "BANK3", 5), 0);
    EXPECT_EQ(EEPROM.B4_CH[0].OFFSET[1], 0x00); // the blank image, unlike a blanked channel
}

TEST(eep_test, ch_init_clears_off_banks_and_blanks_empty_slots)
{
    data_init();
    // The mode is the low two bits: 0x82 gives 2.
    EEPROM.BANK1_INF = 0x82; // DSQ bit does not count, mode 2 is on
    EEPROM.BANK2_INF = 0x80; // mode 0: off
    EEPROM.BANK4_INF = 0x01;
    // Every flag is set beforehand, so the zeros checked after `ch_init` can only come from the
    // clean-up.
    std::memset(EEPROM.BANK2_FLG, 1, 20);
    // Channel 4 of bank 2 has its flag set, yet is blanked because its bank is off.
    EEPROM.B_CH[1][4].RXF[0] = 0x25;
    EEPROM.BANK1_FLG[0] = 1;
    EEPROM.B_CH[0][0].RXF[0] = 0x25;
    EEPROM.B_CH[0][1].RXF[0] = 0x25; // flag 0: blanked
    EEPROM.BANK4_FLG[3] = 1;
    EEPROM.B4_CH[3].VHF[0] = 0x12;
    // Bank 4 is on, but this channel's flag is still 0 from `data_init`, so its data goes while
    // that of channel 3 stays.
    EEPROM.B4_CH[2].VHF[0] = 0x12;
    EEPROM.B4_CH[2].dum[0] = 0x42; // reserved bytes are left alone
    ch_init();
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(EEPROM.BANK2_FLG[k], 0);
    }
    EXPECT_EQ(EEPROM.B_CH[1][4].RXF[0], 0x00);
    EXPECT_EQ(EEPROM.B_CH[0][0].RXF[0], 0x25);
    EXPECT_EQ(EEPROM.B_CH[0][1].RXF[0], 0x00);
    EXPECT_EQ(EEPROM.B4_CH[3].VHF[0], 0x12);
    // The digits read as an offset of 06.0000: the high nibble of the middle byte is the MHz digit
    // 6.
    const u8 blank_offset[3] = {0x00, 0x60, 0x00};
    EXPECT_EQ(std::memcmp(EEPROM.B4_CH[2].OFFSET, blank_offset, 3), 0);
    EXPECT_EQ(EEPROM.B4_CH[2].VHF[0], 0x00);
    EXPECT_EQ(EEPROM.B4_CH[2].dum[0], 0x42);
    EXPECT_EQ(EEPROM.B5_CH[0].OFFSET[1], 0x60); // bank 5 is off: every channel blanked
}

TEST(eep_test, hardware_group_is_23_bytes_at_its_offsets)
{
    eep from;
    eep to;
    std::memset(&from, 0xAB, sizeof from);
    std::memset(&to, 0x00, sizeof to);
    // The destination comes first. The two fills differ, so each byte of `to` tells whether it was
    // copied.
    copy_hardware_group(to, from);
    int copied = 0;
    for (std::size_t i = 0; i < eeprom_size; ++i) {
        // In decimal, 80 to 84 are `IF` and the two heterodyne bytes, and the other three ranges
        // are the PV, PU and TV limit pairs: 5 + 6 + 6 + 6 = 23.
        bool in_group = (i >= 80 && i <= 84) || (i >= 96 && i <= 101) || (i >= 104 && i <= 109) ||
                        (i >= 112 && i <= 117);
        EXPECT_EQ(image_bytes(to)[i], in_group ? 0xAB : 0x00) << i;
        copied += in_group;
    }
    EXPECT_EQ(copied, 23);
}

TEST(eep_test, the_image_is_unsaved_when_any_byte_differs_from_the_kept_one)
{
    data_init();
    mark_image_kept();
    EXPECT_FALSE(image_unsaved());
    // The first byte, one inside and the last byte, so that a comparison stopping short at either
    // end fails. The loop variable hides the helper `at` here.
    for (std::size_t at : {std::size_t{0}, std::size_t{0x5A}, eeprom_size - 1}) {
        image_bytes(EEPROM)[at] ^= 0x01;
        EXPECT_TRUE(image_unsaved()) << at;
        image_bytes(EEPROM)[at] ^= 0x01; // changed back: nothing to lose
        EXPECT_FALSE(image_unsaved()) << at;
    }
    EEPROM.VOL = 7;
    mark_image_kept();
    EXPECT_FALSE(image_unsaved());
    // `data_init` puts `VOL` back to 3 but leaves the kept image at 7, so even a fresh blank image
    // counts as unsaved.
    data_init();
    EXPECT_TRUE(image_unsaved());
}

// The clean-up changes only records no channel uses: it leaves an image with nothing to lose as
// it was in that respect, and an image with changes still unsaved.
TEST(eep_test, the_clean_up_keeps_whether_the_image_is_unsaved)
{
    data_init();
    mark_image_kept();
    // In banks 4 and 5 this does alter bytes: `OFFSET[1]` goes from 0x00 to 0x60. The image must
    // still count as saved.
    ch_init(); // blanks every channel of the blank image
    EXPECT_FALSE(image_unsaved());
    EXPECT_EQ(EEPROM.B_CH[0][0].RXF[0], 0x00);
    EXPECT_EQ(EEPROM_KEPT.B_CH[0][0].RXF[0], 0x00);
    data_init();
    mark_image_kept();
    EEPROM.VOL = 7;
    ch_init();
    EXPECT_TRUE(image_unsaved());
    // A channel in use in a bank that is off loses its flag: that counts, whatever else.
    data_init();
    // Bank 2 is off after `data_init`, so `ch_init` will clear this flag, while the kept image,
    // taken on the next line, holds it as 1.
    EEPROM.BANK2_FLG[4] = 1;
    mark_image_kept();
    EEPROM.VOL = 7;
    ch_init();
    EXPECT_EQ(EEPROM.BANK2_FLG[4], 0);
    // Undoes the volume change, leaving the lost flag as the difference that must be noticed.
    EEPROM.VOL = EEPROM_KEPT.VOL;
    EXPECT_TRUE(image_unsaved());
}

// The channel data of a record not in use, in either image, is not counted; its reserved bytes,
// its flag and the records of channels in use are.
TEST(eep_test, the_data_of_channels_not_in_use_is_not_unsaved_work)
{
    struct record_case {
        const char *name;
        int bank;
        int channel;
        bool used_before;
        bool used_now;
        // Bytes 0 to 9 are channel data and 10 to 15 reserved, so the cases sit on both sides of
        // that limit.
        std::size_t byte; // of the record, changed
        bool unsaved;
    } cases[] = {
        {"bank 1, free, first byte", 1, 0, false, false, 0, false},
        {"bank 3, free, last data byte", 3, 19, false, false, 9, false},
        {"bank 3, free, first reserved byte", 3, 19, false, false, 10, true},
        {"bank 4, free, offset", 4, 0, false, false, 4, false},
        {"bank 5, free, last data byte", 5, 9, false, false, 9, false},
        {"bank 5, free, last reserved byte", 5, 9, false, false, 15, true},
        {"bank 2, in use", 2, 7, true, true, 0, true},
        {"bank 4, in use, shift", 4, 9, true, true, 9, true},
        {"bank 1, put in use", 1, 5, false, true, 3, true},
        {"bank 5, freed", 5, 0, true, false, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        data_init();
        u8 *flags[] = {EEPROM.BANK1_FLG, EEPROM.BANK2_FLG, EEPROM.BANK3_FLG, EEPROM.BANK4_FLG,
                       EEPROM.BANK5_FLG};
        // `B_CH` covers banks 1 to 3 by index, while banks 4 and 5 have arrays of their own.
        // Viewing each record as bytes lets one index serve both record types.
        u8 *record = c.bank <= 3   ? reinterpret_cast<u8 *>(&EEPROM.B_CH[c.bank - 1][c.channel])
                     : c.bank == 4 ? reinterpret_cast<u8 *>(&EEPROM.B4_CH[c.channel])
                                   : reinterpret_cast<u8 *>(&EEPROM.B5_CH[c.channel]);
        // The flag is set once before the image is kept and once after, so a case can differ in
        // the flag as well as in the data. For "bank 5, freed" the kept flag is 1 and the present
        // one 0, which counts as unsaved.
        flags[c.bank - 1][c.channel] = c.used_before ? 1 : 0;
        mark_image_kept();
        flags[c.bank - 1][c.channel] = c.used_now ? 1 : 0;
        // An exclusive or with a nonzero value changes the byte whatever it held.
        record[c.byte] ^= 0x5A;
        EXPECT_EQ(image_unsaved(), c.unsaved);
    }
}

} // namespace
