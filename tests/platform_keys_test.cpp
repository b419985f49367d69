#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/keydecode.h"
#include "platform/keys.h"
#include "support/key_names.h"

namespace
{

namespace keys = platform::keys;

// One name per code and one code per name: a key the table names twice would print, and be
// matched, under the wrong name.
TEST(key_names, each_code_and_each_name_once)
{
    std::set<std::uint16_t> codes;
    std::set<std::string> names;
    for (const auto &k : platform::key_names) {
        EXPECT_TRUE(codes.insert(k.code).second) << platform::key_name(k.code);
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
    }
}

TEST(key_names, keys_print_by_name_and_code)
{
    struct {
        std::uint16_t key;
        std::string shown;
    } cases[] = {
        {keys::enter, "Enter (0x1C0D)"},
        {keys::alt_s, "Alt-S (0x1F00)"},
        {keys::grey_up, "grey Up (0x48E0)"},
        {keys::pad_del, "Shift-Del (0x532E)"},
        {keys::alt_0, "Alt-0 (0x8100)"},
        {0x1579, "'y' (0x1579)"},
        {0x1E01, "Ctrl-A (0x1E01)"},
        {0x2C1A, "Ctrl-Z (0x2C1A)"},
        {0, "no key (0x0000)"},
        {0x2EFF, "0x2EFF"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::key_name(c.key), c.shown);
        EXPECT_EQ(::testing::PrintToString(key_code{c.key}), c.shown);
    }
}

// The names the BIOS gives Alt with a letter: the letter's scan code with a zero low byte.
TEST(key_names, alt_letters_are_the_scan_codes_of_the_letters)
{
    const std::uint16_t alt[] = {
        keys::alt_a, keys::alt_b, keys::alt_c, keys::alt_d, keys::alt_e, keys::alt_f, keys::alt_g,
        keys::alt_h, keys::alt_i, keys::alt_j, keys::alt_k, keys::alt_l, keys::alt_m, keys::alt_n,
        keys::alt_o, keys::alt_p, keys::alt_q, keys::alt_r, keys::alt_s, keys::alt_t, keys::alt_u,
        keys::alt_v, keys::alt_w, keys::alt_x, keys::alt_y, keys::alt_z};
    for (int i = 0; i < 26; ++i) {
        const auto letter = static_cast<unsigned char>('a' + i);
        EXPECT_EQ(key_code{alt[i]},
                  key_code{static_cast<std::uint16_t>(platform::scan_code_of_ascii(letter) << 8)})
            << letter;
        EXPECT_EQ(platform::key_name(alt[i]).substr(0, 5),
                  "Alt-" + std::string(1, static_cast<char>('A' + i)));
    }
}

} // namespace
