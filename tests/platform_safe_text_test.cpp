// Outside text as the messages show it: escaped, and a quoted value or a name cut to a line.
#include <gtest/gtest.h>

#include <string>

#include "platform/safe_text.h"

using platform::bounded_name;
using platform::quoted_limit;
using platform::quoted_value;

TEST(platform_safe_text_test, a_quoted_value_is_escaped_and_cut_at_the_limit_saying_its_length)
{
    const std::string at_limit(quoted_limit, 'A');
    const std::string past_limit(quoted_limit + 1, 'A');
    const struct {
        std::string value;
        std::string shown;
    } cases[] = {
        {"", "\"\""},
        {"145.5", "\"145.5\""},
        {"\x1b[2J", "\"\\x1b[2J\""},
        {std::string("a\0b", 3), "\"a\\x00b\""},
        {at_limit, "\"" + at_limit + "\""}, // the longest shown whole
        {past_limit, "\"" + at_limit + "...\" (" + std::to_string(quoted_limit + 1) + " bytes)"},
        // An escape that would cross the limit is left out whole, never split.
        {std::string(quoted_limit - 2, 'A') + "\x1b",
         "\"" + std::string(quoted_limit - 2, 'A') + "...\" (" + std::to_string(quoted_limit - 1) +
             " bytes)"},
        {std::string(quoted_limit - 4, 'A') + "\x1b",
         "\"" + std::string(quoted_limit - 4, 'A') + "\\x1b\""},
        {std::string(1000000, 'A'), "\"" + at_limit + "...\" (1000000 bytes)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quoted_value(c.value), c.shown);
    }
}

TEST(platform_safe_text_test, a_name_is_cut_as_a_value_is_without_quotes)
{
    const std::string at_limit(quoted_limit, 'k');
    EXPECT_EQ(bounded_name("general.volume_level"), "general.volume_level");
    EXPECT_EQ(bounded_name(at_limit), at_limit);
    EXPECT_EQ(bounded_name(at_limit + "k"),
              at_limit + "... (" + std::to_string(quoted_limit + 1) + " bytes)");
    EXPECT_EQ(bounded_name("gen\x1b"), "gen\\x1b");
}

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
