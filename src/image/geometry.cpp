#include "image/geometry.h"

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

bool channel_in_use(const eep &image, int bank, int channel)
{
    return bank_in_use(image, bank) && bank_flags(image, bank)[channel] != flag_free;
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
