#include <gtest/gtest.h>

#include <cstring>

#include "image/eep.h"

namespace {

u8 at(std::size_t address)
{
    return image_bytes(EEPROM)[address];
}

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
    EXPECT_EQ(std::memcmp(EEPROM.BANK[2].NAME, "BANK3", 5), 0);
    EXPECT_EQ(EEPROM.B4_CH[0].OFFSET[1], 0x00); // the blank image, unlike a blanked channel
}

TEST(eep_test, ch_init_clears_off_banks_and_blanks_empty_slots)
{
    data_init();
    EEPROM.BANK1_INF = 0x82; // DSQ bit does not count, mode 2 is on
    EEPROM.BANK2_INF = 0x80; // mode 0: off
    EEPROM.BANK4_INF = 0x01;
    std::memset(EEPROM.BANK2_FLG, 1, 20);
    EEPROM.B_CH[1][4].RXF[0] = 0x25;
    EEPROM.BANK1_FLG[0] = 1;
    EEPROM.B_CH[0][0].RXF[0] = 0x25;
    EEPROM.B_CH[0][1].RXF[0] = 0x25; // flag 0: blanked
    EEPROM.BANK4_FLG[3] = 1;
    EEPROM.B4_CH[3].VHF[0] = 0x12;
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
    copy_hardware_group(to, from);
    int copied = 0;
    for (std::size_t i = 0; i < eeprom_size; ++i) {
        bool in_group = (i >= 80 && i <= 84) || (i >= 96 && i <= 101) || (i >= 104 && i <= 109) ||
                        (i >= 112 && i <= 117);
        EXPECT_EQ(image_bytes(to)[i], in_group ? 0xAB : 0x00) << i;
        copied += in_group;
    }
    EXPECT_EQ(copied, 23);
}

} // namespace
