#include "image/geometry.h"

#include <cstring>

int channels_of_bank(int bank)
{
    return has_transmit_frequency(bank) ? channels_123 : channels_45;
}

u8 use_mode_mask(int bank)
{
    return has_transmit_frequency(bank) ? use_mode_mask_123 : use_mode_mask_45;
}

u8 bank_info(const eep &image, int bank)
{
    return (&image.BANK1_INF)[bank - 1];
}

const u8 *bank_info_byte(const eep &image, int bank)
{
    return &image.BANK1_INF + (bank - 1);
}

u8 *bank_info_byte(eep &image, int bank)
{
    return &image.BANK1_INF + (bank - 1);
}

u8 use_mode(const eep &image, int bank)
{
    return static_cast<u8>(bank_info(image, bank) & use_mode_mask(bank));
}

bool bank_in_use(const eep &image, int bank)
{
    const u8 mode = use_mode(image, bank);
    return has_transmit_frequency(bank) ? mode >= mode_smp : mode == mode_used_45;
}

bool bank_kept_by_clean_up(const eep &image, int bank)
{
    return use_mode(image, bank) != mode_off;
}

const u8 *bank_flags(const eep &image, int bank)
{
    switch (bank) {
    case 1:
        return image.BANK1_FLG;
    case 2:
        return image.BANK2_FLG;
    case 3:
        return image.BANK3_FLG;
    case 4:
        return image.BANK4_FLG;
    default:
        return image.BANK5_FLG;
    }
}

u8 *bank_flags(eep &image, int bank)
{
    return const_cast<u8 *>(bank_flags(static_cast<const eep &>(image), bank));
}

bool channel_marked(const eep &image, int bank, int channel)
{
    return bank_flags(image, bank)[channel] != flag_free;
}

int channels_marked(const eep &image, int bank)
{
    int marked = 0;
    for (int k = 0; k < channels_of_bank(bank); ++k) {
        marked += channel_marked(image, bank, k) ? 1 : 0;
    }
    return marked;
}

bool channel_in_use(const eep &image, int bank, int channel)
{
    return bank_in_use(image, bank) && channel_marked(image, bank, channel);
}

const u8 *channel_record(const eep &image, int bank, int channel)
{
    if (has_transmit_frequency(bank)) {
        return reinterpret_cast<const u8 *>(&image.B_CH[bank - 1][channel]);
    }
    const cb_ch *records = bank == 4 ? image.B4_CH : image.B5_CH;
    return reinterpret_cast<const u8 *>(&records[channel]);
}

u8 *channel_record(eep &image, int bank, int channel)
{
    return const_cast<u8 *>(channel_record(static_cast<const eep &>(image), bank, channel));
}

void blank_channel_record(u8 *record, int bank)
{
    if (has_transmit_frequency(bank)) {
        blank_channel_123(reinterpret_cast<ch *>(record));
    } else {
        blank_channel_45(reinterpret_cast<cb_ch *>(record));
    }
}

void free_channel(eep &image, int bank, int channel)
{
    blank_channel_record(channel_record(image, bank, channel), bank);
    bank_flags(image, bank)[channel] = flag_free;
}

void blank_channel_123(ch *channel)
{
    std::memset(channel, 0x00, channel_data_size);
}

void blank_channel_45(cb_ch *channel)
{
    std::memset(channel, 0x00, channel_data_size);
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
