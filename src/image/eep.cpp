#include "image/eep.h"

#include <cstring>
#include <initializer_list>

#include "image/geometry.h"

eep EEPROM;
eep EEPROM2; // all zero until a Hardware Read
eep EEPROM_KEPT;

namespace {

void clear_channel_bytes(u8 *record)
{
    std::memset(record, 0x00, channel_data_size);
}

} // namespace

void blank_image(eep &image)
{
    std::memset(&image, 0xFF, sizeof image);
    image.START_INF = 0xFF;
    image.BANK1_INF = image.BANK2_INF = image.BANK3_INF = 0x00;
    image.BANK4_INF = image.BANK5_INF = 0x00;
    const char *names[5] = {"BANK1", "BANK2", "BANK3", "BANK4", "BANK5"};
    for (int b = 0; b < bank_count; ++b) {
        std::memcpy(image.BANK[b].NAME, names[b], 5);
    }
    std::memset(&image.TRK_ON, 0x00, 5);
    std::memset(&image.TRK_OFF, 0x00, 7);
    image.CHECK1 = 0x55;
    image.TEL_SND = 0x81;
    image.VOL = 3;
    image.BELL = 3;
    image.BEEP = 1;
    image.KEY_LOCK = 0;
    std::memset(image.STEP, 3, sizeof image.STEP);
    const u8 if_freq[3] = {0x00, 0x51, 0x04};
    std::memcpy(image.IF, if_freq, 3);
    image.VHF_HETERO = 1;
    image.UHF_HETERO = 0;
    image.WP = image.TX_POWER = image.CLONE = 0;
    const u8 high[3] = {0x95, 0x99, 0x99};
    for (u8 *limit : {image.PV_HIGH, image.PU_HIGH, image.TV_HIGH}) {
        std::memcpy(limit, high, 3);
    }
    for (u8 *limit : {image.PV_LOW, image.PU_LOW, image.TV_LOW}) {
        std::memset(limit, 0x00, 3);
    }
    image.TOT = image.DTMF_BURST = image.CALL_MID = image.CALL_WAIT = image.BCLO = 0;
    std::memset(image.ANI_16, 0xBB, sizeof image.ANI_16);
    std::memset(image.ANI_3, 0x00, sizeof image.ANI_3);
    image.ANI_TIMING = 0;
    image.PASSWORD_FLG = 0;
    std::memset(image.PASSWORD, 0x00, sizeof image.PASSWORD);

    for (auto &c : image.B5_CH) {
        clear_channel_bytes(reinterpret_cast<u8 *>(&c));
    }
    for (auto &bank : image.B_CH) {
        for (auto &c : bank) {
            clear_channel_bytes(reinterpret_cast<u8 *>(&c));
        }
    }
    for (auto &c : image.B4_CH) {
        clear_channel_bytes(reinterpret_cast<u8 *>(&c));
    }
    for (int b = 1; b <= bank_count; ++b) {
        std::memset(bank_flags(image, b), flag_free, static_cast<std::size_t>(channels_of_bank(b)));
    }
    for (auto &d : image.DIALER) {
        std::memset(d.MEM, 0xBB, sizeof d.MEM);
        std::memset(d.COM, ' ', sizeof d.COM);
    }
    image.CHECK2 = 0xAA;
}

void data_init()
{
    blank_image(EEPROM);
}

void blank_channel_123(ch *channel)
{
    clear_channel_bytes(reinterpret_cast<u8 *>(channel));
}

void blank_channel_45(cb_ch *channel)
{
    clear_channel_bytes(reinterpret_cast<u8 *>(channel));
    channel->OFFSET[1] = 0x60; // 06.000 MHz
}

void ch_init()
{
    // The clean-up touches only records no channel uses: an image with nothing to lose before it
    // has nothing to lose after it (a failed Open or Radio Read runs it on the image as it was).
    const bool kept = !image_unsaved();
    for (int bank = 1; bank <= bank_count; ++bank) {
        // Mode 0 empties the bank; any other mode, mode 1 of banks 1 to 3 included, keeps the
        // channels marked in use (see `bank_kept_by_clean_up`).
        const bool off = !bank_kept_by_clean_up(EEPROM, bank);
        u8 *flags = bank_flags(EEPROM, bank);
        for (int k = 0; k < channels_of_bank(bank); ++k) {
            if (off) {
                flags[k] = flag_free;
            }
            if (flags[k] == flag_free) {
                blank_channel_record(channel_record(EEPROM, bank, k), bank);
            }
        }
    }
    if (kept) {
        mark_image_kept();
    }
}

void copy_hardware_group(eep &to, const eep &from)
{
    for (const auto &run : hardware_group) {
        std::memcpy(image_bytes(to) + run.offset, image_bytes(from) + run.offset, run.length);
    }
}

void mark_image_kept()
{
    EEPROM_KEPT = EEPROM;
}

bool image_unsaved()
{
    // The data of a channel that is not in use, in the working image and in the kept one, is
    // not the user's work: opening a free channel or blanking it rewrites it, and nothing of it
    // is lost. Such records are compared as if they matched.
    eep working = EEPROM;
    for (int bank = 1; bank <= bank_count; ++bank) {
        const u8 *flags = bank_flags(working, bank);
        const u8 *kept_flags = bank_flags(EEPROM_KEPT, bank);
        for (int k = 0; k < channels_of_bank(bank); ++k) {
            if (flags[k] == flag_free && kept_flags[k] == flag_free) {
                std::memcpy(channel_record(working, bank, k), channel_record(EEPROM_KEPT, bank, k),
                            channel_data_size);
            }
        }
    }
    return std::memcmp(&working, &EEPROM_KEPT, sizeof working) != 0;
}
