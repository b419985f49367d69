/*
 * Converts between the packed nibbles of the stored fields and the text shown or typed for them.
 * Load functions spread nibbles into characters and save functions pack them back without checking
 * the text, so typed text has to pass a convert function and be normalised first. The convert
 * functions leave their results in file-level variables that format_frequency and check_offset
 * then read, so each parse overwrites the one before. DTMF text takes its own path through dtb and
 * dtmf_t, where code 0xB closes the digits.
 */
#include "image/codec.h"

#include <cstdio>

#include "image/geometry.h"

std::uint16_t fmhz;
std::uint16_t fkhz;
unsigned omhz;
unsigned okhz;
char osign = '+';

const char dtmf_t[17] = "0123456789ABCD*#";

const char *const tone_list[tone_count] = {
    " 67.0", " 69.3", " 71.9", " 74.4", " 77.0", " 79.7", " 82.5", " 85.4", " 88.5", " 91.5",
    " 94.8", " 97.4", "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
    "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "162.2", "167.9", "173.8", "179.9",
    "186.2", "192.8", "203.5", "210.7", "218.1", "225.7", "233.6", "241.8", "250.3"};

const char *tone_text(u8 tone_byte)
{
    unsigned index = tone_byte & tone_index_mask;
    return index < tone_count ? tone_list[index] : nullptr;
}

namespace {

char digit_char(unsigned nibble)
{
    // Nibbles above 9 are not tested: they give the characters after '9'.
    return static_cast<char>('0' + nibble);
}

unsigned digit_value(char c)
{
    // There is no range test here: the parsers call is_digit first, while fsave and offsave rely
    // on digits already standing at the positions they read.
    return static_cast<u8>(c - '0');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Byte 2 holds the leading digits and byte 0 the last ones: bytes 0x22, 0x65, 0x14 in index order
// give "146.5225".
void fload(char *work, const u8 *lmh)
{
    work[0] = digit_char(lmh[2] >> 4);
    work[1] = digit_char(lmh[2] & 0x0F);
    work[2] = digit_char(lmh[1] >> 4);
    work[3] = '.';
    work[4] = digit_char(lmh[1] & 0x0F);
    work[5] = digit_char(lmh[0] >> 4);
    work[6] = digit_char(lmh[0] & 0x0F);
    // The last digit is derived from the 1 kHz digit, which is why fsave can drop it: "146.522" is
    // completed with 5, "146.520" with 0.
    work[7] = (work[6] == '2' || work[6] == '7') ? '5' : '0';
    work[8] = '\0';
}

void fsave(u8 *lmh, const char *work)
{
    lmh[2] = static_cast<u8>(digit_value(work[0]) * 16 + digit_value(work[1]));
    lmh[1] = static_cast<u8>(digit_value(work[2]) * 16 + digit_value(work[4]));
    lmh[0] = static_cast<u8>(digit_value(work[5]) * 16 + digit_value(work[6]));
}

void offload(char *work, const u8 *lmh)
{
    work[0] = digit_char(lmh[2] & 0x0F);
    work[1] = digit_char(lmh[1] >> 4);
    work[2] = '.';
    work[3] = digit_char(lmh[1] & 0x0F);
    work[4] = digit_char(lmh[0] >> 4);
    work[5] = digit_char(lmh[0] & 0x0F);
    work[6] = '0';
    work[7] = '\0';
}

void offsave(u8 *lmh, const char *work)
{
    lmh[2] = static_cast<u8>(digit_value(work[0]) & 0x0F);
    lmh[1] = static_cast<u8>(digit_value(work[1]) * 16 + digit_value(work[3]));
    lmh[0] = static_cast<u8>(digit_value(work[4]) * 16 + digit_value(work[5]));
}

// Both results are cleared first and filled as digits arrive, so after a return of 0 they hold a
// partial value.
int convert_frequency(const char *frequency)
{
    fmhz = 0;
    fkhz = 0;
    int i = 0;
    // The test comes before each digit is added, so a fourth significant digit is refused while
    // leading zeros are not.
    while (frequency[i] != '\0' && frequency[i] != '.') {
        if (fmhz * 10 > 999 || !is_digit(frequency[i])) {
            return 0;
        }
        fmhz = static_cast<std::uint16_t>(fmhz * 10 + digit_value(frequency[i]));
        ++i;
    }
    if (frequency[i] == '.') {
        ++i;
    }
    unsigned place = 10000;
    while (frequency[i] != '\0') {
        place /= 10;
        // The place runs 1000, 100, 10, 1 and reaches 0 at a fifth decimal, which is refused even
        // when it is a zero. For "146.52" the sum is 5000 + 200 = 5200.
        if (place == 0 || !is_digit(frequency[i])) {
            return 0;
        }
        fkhz = static_cast<std::uint16_t>(fkhz + place * digit_value(frequency[i]));
        ++i;
    }
    return 1;
}

void format_frequency(char *formatted)
{
    // The remainders cap the text at eight characters, so with the terminator it exactly fills the
    // 9 bytes.
    std::snprintf(formatted, 9, "%03u.%04u", static_cast<unsigned>(fmhz) % 1000u,
                  static_cast<unsigned>(fkhz) % 10000u);
}

int convert_offset(const char *offset)
{
    omhz = 0;
    okhz = 0;
    osign = '+';
    int i = 0;
    if (offset[0] == ' ' || offset[0] == '-' || offset[0] == '+') {
        // A typed space is kept as the sign character, distinct from the '+' used when no sign is
        // typed.
        osign = offset[0];
        i = 1;
    }
    while (offset[i] != '\0' && offset[i] != '.') {
        // A whole part of 9 can take another digit (90 is within 99), but 10 cannot (100 is not).
        if (omhz * 10 > 99 || !is_digit(offset[i])) {
            return 0;
        }
        omhz = omhz * 10 + digit_value(offset[i]);
        ++i;
    }
    if (offset[i] == '.') {
        ++i;
    }
    unsigned weight = 10000;
    while (offset[i] != '\0') {
        weight /= 10;
        if (weight == 0 || !is_digit(offset[i])) {
            return 0;
        }
        okhz += weight * digit_value(offset[i]);
        ++i;
    }
    return 1;
}

offset_check check_offset(const char *offset, char *formatted)
{
    if (!convert_offset(offset)) {
        return offset_check::malformed;
    }
    if (omhz > 15 || okhz > 9999) {
        return offset_check::out_of_range;
    }
    // The sign is not part of the text and stays in osign; "-.6" gives "00.6000". On the other
    // results the buffer is left untouched.
    std::snprintf(formatted, 8, "%2.2u.%4.4u", omhz, okhz);
    return offset_check::ok;
}

u8 dtb(char dt)
{
    if (dt >= '0' && dt <= '9') {
        return static_cast<u8>(dt - '0');
    }
    // 'B' comes out as 11, the same code as the end mark, so it ends a stored text just as an
    // unknown character does.
    if (dt >= 'A' && dt <= 'D') {
        return static_cast<u8>(dt - 'A' + 10);
    }
    if (dt >= 'a' && dt <= 'd') {
        return static_cast<u8>(dt - 'a' + 10);
    }
    if (dt == '*') {
        return 14;
    }
    if (dt == '#') {
        return 15;
    }
    return 11;
}

namespace {

// Writes the characters of `count` nibbles, high nibble first: spaces from the first end mark on.
void nibbles_to_dtmf(char *dtmf, const u8 *bcd, int count)
{
    bool end = false;
    for (int n = 0; n < count; ++n) {
        u8 nibble = (n % 2 == 0) ? bcd[n / 2] >> 4 : bcd[n / 2] & 0x0F;
        if (nibble == 0xB) {
            end = true;
        }
        dtmf[n] = end ? ' ' : dtmf_t[nibble];
    }
}

// One byte of a DTMF field from two characters, carrying the end flag.
u8 dtmf_pair(char first, char second, bool &end)
{
    u8 high = dtb(first);
    // Once the end is reached, both halves become 0xB whatever the characters are. A text ending
    // after '5' in the first half gives 0x5B, and the bytes after it 0xBB.
    u8 byte = end ? 0xB0 : static_cast<u8>(high << 4);
    if (high == 11) {
        end = true;
    }
    u8 low = dtb(second);
    if (end) {
        byte = static_cast<u8>((byte & 0xF0) | 0x0B);
    } else {
        byte = static_cast<u8>(byte | low);
    }
    if (low == 11) {
        end = true;
    }
    return byte;
}

} // namespace

void bcd16_to_dtmf(char *dtmf, const u8 *bcd)
{
    nibbles_to_dtmf(dtmf, bcd, 16);
}

void bcd3_to_dtmf(char *dtmf, const u8 *bcd)
{
    nibbles_to_dtmf(dtmf, bcd, 3);
}

void dtmf16_to_bcd(u8 *bcd, const char *dtmf)
{
    // The flag is carried across all eight bytes, so characters behind the terminator never reach
    // the stored field.
    bool end = false;
    for (int k = 0; k < 8; ++k) {
        bcd[k] = dtmf_pair(dtmf[2 * k], dtmf[2 * k + 1], end);
    }
}

void dtmf3_to_bcd(u8 *bcd, const char *dtmf)
{
    bool end = false;
    bcd[0] = dtmf_pair(dtmf[0], dtmf[1], end);
    // The third digit sits in the high nibble and the low one is zero: "123" is stored as 0x12,
    // 0x30, and "1" as 0x1B, 0xB0.
    bcd[1] = end ? 0xB0 : static_cast<u8>(dtb(dtmf[2]) << 4);
}
