#include <algorithm>
#include <string>

#include "editors/validate.h"
#include "support/screen_fixture.h"

namespace
{

class validate_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        hl().record_frames = true;
    }
    // The text where the error panel puts a message of this length, as the key that closes the
    // panel is awaited.
    std::string shown(const std::string &expected)
    {
        int n = std::max(29, static_cast<int>(expected.size()));
        int left = (80 - (n + 2)) / 2;
        return hl().frames.back().text(10, left + 1, static_cast<int>(expected.size()));
    }
};

constexpr const char *expecting_frequency =
    "Expecting <digit><digit><digit>.<digit><digit><digit><digit>";
constexpr const char *expecting_offset =
    "Expecting \"+\",\"-\",\" \"<digit><digit>.<digit><digit><digit><digit>";
constexpr const char *offset_range = "Range: -15.9990 to +15.9990";

TEST_F(validate_test, frequencies_are_normalised_or_refused_with_the_message)
{
    struct {
        const char *typed;
        int result;
        const char *text; // normalised text or the message
    } cases[] = {
        {"", 1, "000.0000"},
        {"145", 1, "145.0000"},
        {"145.", 1, "145.0000"},
        {".5", 1, "000.5000"},
        {"0145.5", 1, "145.5000"},
        {"999.9990", 1, "999.9990"},
        {"145.5125", 1, "145.5125"},
        {"145.5175", 1, "145.5175"},
        {"145.51", 1, "145.5100"},
        // Stored, these would show as other values: refused, with the nearest that can be.
        {"145.5220", 0, "145.5220 cannot be stored: the nearest are 145.5210 and 145.5225"},
        {"145.5125001", 0, expecting_frequency},
        {"145.5126", 0, "145.5126 cannot be stored: the nearest are 145.5125 and 145.5130"},
        {"145.5124", 0, "145.5124 cannot be stored: the nearest are 145.5110 and 145.5125"},
        {"145.5205", 0, "145.5205 cannot be stored: the nearest are 145.5200 and 145.5210"},
        {"999.9999", 0, "999.9999 cannot be stored: the nearest is 999.9990"},
        {"000.0001", 0, "000.0001 cannot be stored: the nearest are 000.0000 and 000.0010"},
        {"1000", 0, expecting_frequency},
        {"145.12345", 0, expecting_frequency},
        {"145,5", 0, expecting_frequency},
        {" 145", 0, expecting_frequency},
        {"-1", 0, expecting_frequency},
        {"145.1.2", 0, expecting_frequency},
    };
    for (const auto &c : cases) {
        char formatted[9] = "untouch";
        std::size_t before = hl().frames.size();
        if (c.result == 0) {
            feed({keys::enter});
        }
        EXPECT_EQ(validate_frequency(c.typed, formatted), c.result) << c.typed;
        if (c.result) {
            EXPECT_STREQ(formatted, c.text) << c.typed;
            EXPECT_EQ(hl().frames.size(), before) << c.typed; // no panel
        } else {
            EXPECT_STREQ(formatted, "untouch") << c.typed;
            ASSERT_EQ(hl().frames.size(), before + 1) << c.typed;
            EXPECT_EQ(shown(c.text), c.text) << c.typed;
        }
    }
}

TEST_F(validate_test, offsets_are_normalised_or_refused_with_their_messages)
{
    struct {
        const char *typed;
        int result;
        const char *text;
    } cases[] = {
        {"5", 1, "05.0000"},       {"-0.6", 1, "00.6000"},        {"", 1, "00.0000"},
        {"015", 1, "15.0000"},     {"+", 1, "00.0000"},
        // The last offset the field takes and the first it refuses above it; a 100 Hz digit is
        // not stored, so a value with one is refused with the nearest the field takes.
        {"15.999", 1, "15.9990"},
        {"15.9991", 0, "15.9991 cannot be stored: the nearest is 15.9990"},
        {"15.9999", 0, "15.9999 cannot be stored: the nearest is 15.9990"},
        {"-00.6005", 0, "00.6005 cannot be stored: the nearest are 00.6000 and 00.6010"},
        {"00.0001", 0, "00.0001 cannot be stored: the nearest are 00.0000 and 00.0010"},
        {"00.001", 1, "00.0010"},
        {"16", 0, offset_range},   {"1.23456", 0, expecting_offset}, {"5 ", 0, expecting_offset},
        {"100", 0, expecting_offset}, {"--1", 0, expecting_offset},
    };
    for (const auto &c : cases) {
        char formatted[8] = "untouc";
        std::size_t before = hl().frames.size();
        if (c.result == 0) {
            feed({keys::enter});
        }
        EXPECT_EQ(validate_offset(c.typed, formatted), c.result) << c.typed;
        if (c.result) {
            EXPECT_STREQ(formatted, c.text) << c.typed;
            EXPECT_EQ(hl().frames.size(), before) << c.typed;
        } else {
            EXPECT_STREQ(formatted, "untouc") << c.typed;
            ASSERT_EQ(hl().frames.size(), before + 1) << c.typed;
            EXPECT_EQ(shown(c.text), c.text) << c.typed;
        }
    }
}

} // namespace
