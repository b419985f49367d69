// The bank and channel geometry: channels of each bank, the use modes and the mode-1 rule of the
// clean-up after a load, and the records and flags every face reaches through it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/catalogue.h"
#include "image/eep.h"
#include "image/geometry.h"

TEST(image_geometry_test, use_modes_as_the_panel_shows_them_and_as_the_clean_up_keeps_them)
{
    struct mode_case {
        int bank;
        u8 info;
        u8 mode;
        bool in_use; // the panel shows it used, the radio offers its channels
        bool kept;   // the clean-up keeps its channels marked in use
    };
    for (const mode_case &c : std::vector<mode_case>{
             {1, 0x00, 0, false, false},
             {1, 0x01, 1, false, true}, // mode 1: shown "Not used", yet kept by the clean-up
             {1, 0x02, 2, true, true},
             {1, 0x03, 3, true, true},
             {3, 0x41, 1, false, true},
             {3, 0x80, 0, false, false}, // the DSQ bit is not a mode
             {2, 0xFE, 2, true, true},
             {4, 0x00, 0, false, false},
             {4, 0x01, 1, true, true},
             {5, 0x02, 0, false, false}, // banks 4 and 5 read bit 0 only
             {5, 0x83, 1, true, true},
         }) {
        eep image{};
        blank_image(image);
        *bank_info_byte(image, c.bank) = c.info;
        EXPECT_EQ(use_mode(image, c.bank), c.mode) << c.bank << " " << int(c.info);
        EXPECT_EQ(bank_in_use(image, c.bank), c.in_use) << c.bank << " " << int(c.info);
        EXPECT_EQ(bank_kept_by_clean_up(image, c.bank), c.kept) << c.bank << " " << int(c.info);

        // Marked in use is the flag alone, whatever the mode; in use needs the bank in use too.
        bank_flags(image, c.bank)[0] = 0x80;
        bank_flags(image, c.bank)[channels_of_bank(c.bank) - 1] = flag_used;
        EXPECT_TRUE(channel_marked(image, c.bank, 0)) << c.bank;
        EXPECT_FALSE(channel_marked(image, c.bank, 1)) << c.bank;
        EXPECT_EQ(channels_marked(image, c.bank), 2) << c.bank;
        EXPECT_EQ(channel_in_use(image, c.bank, 0), c.in_use) << c.bank;
        EXPECT_FALSE(channel_in_use(image, c.bank, 1)) << c.bank;

        // The clean-up keeps a flagged channel exactly when the bank is kept.
        EEPROM = image;
        bank_flags(EEPROM, c.bank)[1] = flag_used;
        channel_record(EEPROM, c.bank, 1)[at_receive_frequency + 2] = 0x14;
        bank_flags(EEPROM, c.bank)[2] = flag_free;
        channel_record(EEPROM, c.bank, 2)[at_receive_frequency + 2] = 0x14;
        ch_init();
        EXPECT_EQ(bank_flags(EEPROM, c.bank)[1], c.kept ? flag_used : flag_free) << c.bank;
        EXPECT_EQ(channel_record(EEPROM, c.bank, 1)[2], c.kept ? 0x14 : 0x00) << c.bank;
        EXPECT_EQ(channel_record(EEPROM, c.bank, 2)[2], 0x00) << c.bank;
        EXPECT_EQ(channel_in_use(EEPROM, c.bank, 1), c.kept && c.in_use) << c.bank;
    }
}

TEST(image_geometry_test, records_flags_and_the_blank_pattern_lie_where_the_map_has_them)
{
    eep image{};
    blank_image(image);
    EXPECT_EQ(channels_of_bank(1), 20);
    EXPECT_EQ(channels_of_bank(3), 20);
    EXPECT_EQ(channels_of_bank(4), 10);
    EXPECT_EQ(channels_of_bank(5), 10);
    EXPECT_EQ(channel_record(image, 1, 0) - image_bytes(image), 0x200);
    EXPECT_EQ(channel_record(image, 3, 19) - image_bytes(image), 0x200 + 320 * 2 + 16 * 19);
    EXPECT_EQ(channel_record(image, 4, 0) - image_bytes(image), 0x5C0);
    EXPECT_EQ(channel_record(image, 5, 9) - image_bytes(image), 0x080 + 16 * 9);
    EXPECT_EQ(bank_flags(image, 2) - image_bytes(image), 0x678);
    EXPECT_EQ(bank_flags(image, 5) - image_bytes(image), 0x6B8);
    EXPECT_EQ(bank_info_byte(image, 5) - image_bytes(image), 0x005);
    // Freeing a channel: the blank pattern of its kind, flag 0, the reserved bytes kept.
    for (int bank : {2, 4}) {
        u8 *record = channel_record(image, bank, 3);
        std::memset(record, 0x77, channel_record_size);
        bank_flags(image, bank)[3] = flag_used;
        free_channel(image, bank, 3);
        EXPECT_EQ(bank_flags(image, bank)[3], flag_free);
        EXPECT_EQ(record[at_offset + 1], has_transmit_frequency(bank) ? 0x00 : 0x60) << bank;
        EXPECT_EQ(record[at_shift], 0x00);
        EXPECT_EQ(record[channel_data_size], 0x77) << bank;
        EXPECT_EQ(record[channel_record_size - 1], 0x77) << bank;
    }
}
