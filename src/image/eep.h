// The radio memory image: a byte-for-byte copy of the radio's 4096-byte EEPROM (a 24LC32), laid
// out as the radio's own memory map. Offsets are EEPROM addresses.
#pragma once

#include <cstddef>

using u8 = unsigned char;

// Channel record of banks 1 to 3.
struct ch {
    u8 RXF[3];   // 0: receive frequency, packed decimal
    u8 TXF[3];   // 3: transmit frequency
    u8 RCV_TS;   // 6: bit 7 decoder on, bit 6 scrambler, bits 0-5 tone index
    u8 TRN_TS;   // 7: bit 7 encoder on, bit 6 scrambler, bits 0-5 tone index
    u8 RCV_REF;  // 8: bit 0 receive reference 5.00 / 6.25 kHz
    u8 TRN_REF;  // 9: bit 0 transmit reference
    u8 dum[6];   // 10: reserved
};

// Channel record of banks 4 and 5.
struct cb_ch {
    u8 VHF[3];    // 0: receive frequency
    u8 OFFSET[3]; // 3: transmit offset 00.000-15.999 MHz
    u8 RCV_TS;    // 6
    u8 TRN_TS;    // 7
    u8 RCV_REF;   // 8
    u8 SHIFT;     // 9: bit 0 offset direction, 0 minus, 1 plus
    u8 dum[6];    // 10: reserved
};

struct bank_record {
    u8 NAME[5]; // bank name characters, no terminator
    u8 dum[3];
};

struct trk_on_record {
    u8 TEL_BANK, SGL_BANK, CVT_BANK, CVT_CH, MODE;
    u8 dum[3];
};

struct trk_off_record {
    u8 TEL_BANK, TEL_CH, SGL_BANK, SGL_CH, CVT_BANK, CVT_CH, MODE;
    u8 dum;
};

struct dialer_record {
    u8 MEM[8]; // up to 16 DTMF digits
    u8 COM[8]; // comment characters
};

struct eep {
    u8 START_INF;             // 0x000
    u8 BANK1_INF;             // 0x001: bits 0-1 use mode (0 off, 2 SMP, 3 DUP), bit 7 DSQ
    u8 BANK2_INF;             // 0x002
    u8 BANK3_INF;             // 0x003
    u8 BANK4_INF;             // 0x004: bit 0 use mode, bit 7 DSQ
    u8 BANK5_INF;             // 0x005
    u8 dum1[2];               // 0x006
    bank_record BANK[5];      // 0x008
    trk_on_record TRK_ON;     // 0x030
    trk_off_record TRK_OFF;   // 0x038
    u8 CHECK1;                // 0x040
    u8 TEL_SND;               // 0x041
    u8 VOL;                   // 0x042
    u8 BELL;                  // 0x043
    u8 BEEP;                  // 0x044
    u8 KEY_LOCK;              // 0x045
    u8 dum2[2];               // 0x046
    u8 STEP[5];               // 0x048
    u8 dum3[3];               // 0x04D
    u8 IF[3];                 // 0x050
    u8 VHF_HETERO;            // 0x053
    u8 UHF_HETERO;            // 0x054
    u8 dum4[3];               // 0x055
    u8 WP;                    // 0x058
    u8 TX_POWER;              // 0x059
    u8 CLONE;                 // 0x05A
    u8 dum5[5];               // 0x05B
    u8 PV_HIGH[3];            // 0x060
    u8 PV_LOW[3];             // 0x063
    u8 dum6[2];               // 0x066
    u8 PU_HIGH[3];            // 0x068
    u8 PU_LOW[3];             // 0x06B
    u8 dum7[2];               // 0x06E
    u8 TV_HIGH[3];            // 0x070
    u8 TV_LOW[3];             // 0x073
    u8 dum8[2];               // 0x076
    u8 TOT;                   // 0x078
    u8 DTMF_BURST;            // 0x079
    u8 CALL_MID;              // 0x07A
    u8 CALL_WAIT;             // 0x07B
    u8 BCLO;                  // 0x07C
    u8 dum8_2[3];             // 0x07D
    cb_ch B5_CH[10];          // 0x080
    u8 DSORT_IDX_CH[100];     // 0x120
    u8 DSORT_IDX_SP;          // 0x184
    u8 DSORT_IDX_SHARP;       // 0x185
    u8 DSORT_IDX_ASTER;       // 0x186
    u8 DSORT_IDX_NUM[10];     // 0x187
    u8 DSORT_IDX_ALPHA[26];   // 0x191
    u8 DSORT_IDX_LCH;         // 0x1AB
    u8 dum9[4];               // 0x1AC
    u8 ANI_16[8];             // 0x1B0
    u8 ANI_3[2];              // 0x1B8
    u8 ANI_TIMING;            // 0x1BA
    u8 dum10[5];              // 0x1BB
    u8 DOBJ_CNT_SP;           // 0x1C0
    u8 DOBJ_CNT_SHARP;        // 0x1C1
    u8 DOBJ_CNT_ASTER;        // 0x1C2
    u8 DOBJ_CNT_NUM[10];      // 0x1C3
    u8 DOBJ_CNT_ALPHA[26];    // 0x1CD
    u8 dum10_2;               // 0x1E7
    u8 PASSWORD_FLG;          // 0x1E8
    u8 PASSWORD[6];           // 0x1E9
    u8 dum10_3[17];           // 0x1EF
    ch B_CH[3][20];           // 0x200: banks 1 to 3
    cb_ch B4_CH[10];          // 0x5C0
    u8 BANK1_FLG[20];         // 0x660
    u8 dum10_4[4];            // 0x674
    u8 BANK2_FLG[20];         // 0x678
    u8 dum10_5[4];            // 0x68C
    u8 BANK3_FLG[20];         // 0x690
    u8 dum10_6[4];            // 0x6A4
    u8 BANK4_FLG[10];         // 0x6A8
    u8 dum10_7[6];            // 0x6B2
    u8 BANK5_FLG[10];         // 0x6B8
    u8 dum10_8[6];            // 0x6C2
    u8 dum10_9[56];           // 0x6C8
    dialer_record DIALER[100]; // 0x700
    u8 CHECK2;                // 0xD40
    u8 dum11[703];            // 0xD41
};

static_assert(sizeof(ch) == 16 && sizeof(cb_ch) == 16);
static_assert(sizeof(eep) == 4096);
static_assert(offsetof(eep, BANK) == 0x008);
static_assert(offsetof(eep, TRK_ON) == 0x030);
static_assert(offsetof(eep, TRK_OFF) == 0x038);
static_assert(offsetof(eep, CHECK1) == 0x040);
static_assert(offsetof(eep, STEP) == 0x048);
static_assert(offsetof(eep, IF) == 0x050);
static_assert(offsetof(eep, WP) == 0x058);
static_assert(offsetof(eep, PV_HIGH) == 0x060);
static_assert(offsetof(eep, PU_HIGH) == 0x068);
static_assert(offsetof(eep, TV_HIGH) == 0x070);
static_assert(offsetof(eep, TOT) == 0x078);
static_assert(offsetof(eep, BCLO) == 0x07C);
static_assert(offsetof(eep, B5_CH) == 0x080);
static_assert(offsetof(eep, DSORT_IDX_CH) == 0x120);
static_assert(offsetof(eep, DSORT_IDX_LCH) == 0x1AB);
static_assert(offsetof(eep, ANI_16) == 0x1B0);
static_assert(offsetof(eep, ANI_3) == 0x1B8);
static_assert(offsetof(eep, ANI_TIMING) == 0x1BA);
static_assert(offsetof(eep, DOBJ_CNT_SP) == 0x1C0);
static_assert(offsetof(eep, DOBJ_CNT_ALPHA) == 0x1CD);
static_assert(offsetof(eep, PASSWORD_FLG) == 0x1E8);
static_assert(offsetof(eep, PASSWORD) == 0x1E9);
static_assert(offsetof(eep, B_CH) == 0x200);
static_assert(offsetof(eep, B4_CH) == 0x5C0);
static_assert(offsetof(eep, BANK1_FLG) == 0x660);
static_assert(offsetof(eep, BANK2_FLG) == 0x678);
static_assert(offsetof(eep, BANK3_FLG) == 0x690);
static_assert(offsetof(eep, BANK4_FLG) == 0x6A8);
static_assert(offsetof(eep, BANK5_FLG) == 0x6B8);
static_assert(offsetof(eep, dum10_9) == 0x6C8);
static_assert(offsetof(eep, DIALER) == 0x700);
static_assert(offsetof(eep, CHECK2) == 0xD40);

constexpr std::size_t eeprom_size = sizeof(eep);

// The working image and the scratch image of the Hardware Read.
extern eep EEPROM;
extern eep EEPROM2;
// The image as it was last read from the radio, loaded from a file, saved to one or written to
// the radio: what the working image can be had back from.
extern eep EEPROM_KEPT;

// Makes the working image the kept one, after a read, load, save or write that succeeded.
void mark_image_kept();
// Whether the working image differs from the kept one is `image_unsaved` (image/geometry.h):
// it compares channel records by the geometry's rule of free channels.

// Makes EEPROM the blank image.
void data_init();
// Fills `image` with the blank image data_init gives EEPROM.
void blank_image(eep &image);
// The clean-up after a load (`ch_init`) and the blank channel records are the geometry's
// (image/geometry.h), which stands on this struct.

// The hardware information group, the factory data a Hardware Read takes over: runs of
// (offset, length).
struct byte_run {
    std::size_t offset;
    std::size_t length;
};
constexpr byte_run hardware_group[] = {{0x050, 5}, {0x060, 6}, {0x068, 6}, {0x070, 6}};
void copy_hardware_group(eep &to, const eep &from);

// The image as raw bytes.
inline u8 *image_bytes(eep &image)
{
    return reinterpret_cast<u8 *>(&image);
}
inline const u8 *image_bytes(const eep &image)
{
    return reinterpret_cast<const u8 *>(&image);
}
