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
