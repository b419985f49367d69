/*
 * Defines the three memory images the program shares and the routines that fill or copy them. A
 * blank image starts as 0xFF in every byte, and the fields needing another value are written over
 * that, so whatever blank_image does not name stays 0xFF. The hardware group copy and the kept
 * image work on the same struct as raw bytes or as a whole.
 */
#include "image/eep.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>

// Static storage starts as zeros, which is not the blank image: that one comes from data_init.
eep EEPROM;
eep EEPROM2; // all zero until a Hardware Read
eep EEPROM_KEPT;

namespace {

// The channel's data bytes (the record's first ten, before the reserved ones) set to 0.
template <typename record> void clear_channel_bytes(record &channel)
{
    // In both record types dum begins at offset 10, so the six reserved bytes keep their 0xFF.
    std::memset(&channel, 0x00, offsetof(record, dum));
}

} // namespace

void blank_image(eep &image)
{
    // Must come first, since it overwrites the whole image.
    std::memset(&image, 0xFF, sizeof image);
    image.START_INF = 0xFF;
    image.BANK1_INF = image.BANK2_INF = image.BANK3_INF = 0x00;
    image.BANK4_INF = image.BANK5_INF = 0x00;
    const char *names[5] = {"BANK1", "BANK2", "BANK3", "BANK4", "BANK5"};
    for (std::size_t b = 0; b < std::size(image.BANK); ++b) {
        // Five characters fill NAME exactly; the terminator of the literal is left out.
        std::memcpy(image.BANK[b].NAME, names[b], 5);
    }
    // The lengths 5 and 7 stop before the dum bytes of the two records.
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
        clear_channel_bytes(c);
    }
    for (auto &bank : image.B_CH) {
        for (auto &c : bank) {
            clear_channel_bytes(c);
        }
    }
    for (auto &c : image.B4_CH) {
        clear_channel_bytes(c);
    }
    for (u8 *flags : {image.BANK1_FLG, image.BANK2_FLG, image.BANK3_FLG}) {
        // The size is taken from the array, as `flags` is a pointer; the three arrays are equally
        // long.
        std::memset(flags, 0x00, sizeof image.BANK1_FLG);
    }
    for (u8 *flags : {image.BANK4_FLG, image.BANK5_FLG}) {
        std::memset(flags, 0x00, sizeof image.BANK4_FLG);
    }
    for (auto &d : image.DIALER) {
        // Nibble B ends the digits of a DTMF field, so 0xBB throughout is an empty number.
        std::memset(d.MEM, 0xBB, sizeof d.MEM);
        std::memset(d.COM, ' ', sizeof d.COM);
    }
    image.CHECK2 = 0xAA;
}

void data_init()
{
    blank_image(EEPROM);
}

void copy_hardware_group(eep &to, const eep &from)
{
    // Copies 5 + 6 + 6 + 6 = 23 bytes; the rest of `to` is untouched.
    for (const auto &run : hardware_group) {
        std::memcpy(image_bytes(to) + run.offset, image_bytes(from) + run.offset, run.length);
    }
}

void mark_image_kept()
{
    EEPROM_KEPT = EEPROM;
}
