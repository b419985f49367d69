#include <gtest/gtest.h>

#include <string>

#include "platform/safe_text.h"

namespace {

// Each byte that is not printable ASCII becomes \x and its two hex digits, high digit first:
// bytes whose digits differ (0x1b, 0xb1, 0x0a, 0xa0) tell the order apart.
TEST(terminal_safe, escapes_every_byte_outside_printable_ascii_high_digit_first)
{
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text ~!", "plain text ~!"},
        {std::string("\x1b[2J", 4), "\\x1b[2J"},
        {std::string("\xb1", 1), "\\xb1"},
        {std::string("a\nb", 3), "a\\x0ab"},
        {std::string("\xa0", 1), "\\xa0"},
        {std::string("\0", 1), "\\x00"},
        {std::string("\x1f\x20", 2), "\\x1f "},   // last control byte, first printable one
        {std::string("\x7e\x7f", 2), "~\\x7f"},   // last printable byte, DEL
        {std::string("\xff\xe9", 2), "\\xff\\xe9"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::terminal_safe(c.in), c.out) << "input of " << c.in.size() << " bytes";
    }
}

} // namespace
