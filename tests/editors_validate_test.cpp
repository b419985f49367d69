#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editors/validate.h"
#include "image/codec.h"
#include "image/format.h"
#include "kit/base.h"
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
        // The message's column follows from the panel's width. The 27 characters of offset_range
        // are raised to n = 29, so left = (80 - 31) / 2 = 24 and the text is read from column 25;
        // the 60 of expecting_frequency give left = 9 and column 10.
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
        {"5", 1, "05.0000"},
        {"-0.6", 1, "00.6000"},
        {"", 1, "00.0000"},
        {"015", 1, "15.0000"},
        {"+", 1, "00.0000"},
        // The last offset the field takes and the first it refuses above it; a 100 Hz digit is
        // not stored, so a value with one is refused with the nearest the field takes.
        {"15.999", 1, "15.9990"},
        {"15.9991", 0, "15.9991 cannot be stored: the nearest is 15.9990"},
        {"15.9999", 0, "15.9999 cannot be stored: the nearest is 15.9990"},
        {"-00.6005", 0, "00.6005 cannot be stored: the nearest are 00.6000 and 00.6010"},
        {"00.0001", 0, "00.0001 cannot be stored: the nearest are 00.0000 and 00.0010"},
        {"00.001", 1, "00.0010"},
        {"16", 0, offset_range},
        {"1.23456", 0, expecting_offset},
        {"5 ", 0, expecting_offset},
        {"100", 0, expecting_offset},
        {"--1", 0, expecting_offset},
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

// Runs a screen validator on `typed`: true when it takes the text, with `formatted` set; a
// refusal's error panel is closed by the key fed before.
template <typename validator, std::size_t size>
bool screen_takes(platform::headless_backend &screen, validator validate, const std::string &typed,
                  char (&formatted)[size])
{
    screen.feed({keys::enter});
    const bool takes = validate(typed.c_str(), formatted) == 1;
    EXPECT_EQ(screen.keys_left(), takes ? 1u : 0u) << typed; // a panel exactly for a refusal
    if (screen.keys_left() != 0) {
        my_getch();
    }
    return takes;
}

// Random typed texts of digits and points, up to `length` characters.
std::vector<std::string> typed_texts(unsigned seed, int length, std::vector<std::string> texts)
{
    std::mt19937 gen(seed);
    const char alphabet[] = "0123456789.";
    for (int n = 0; n < 6000; ++n) {
        std::string t;
        const int size = 1 + static_cast<int>(gen() % static_cast<unsigned>(length));
        for (int k = 0; k < size; ++k) {
            t += alphabet[gen() % (n % 2 == 0 ? 11 : 10)];
        }
        if (n % 2 == 1 && size > 2) {
            t[gen() % static_cast<unsigned>(size)] = '.';
        }
        texts.push_back(t);
    }
    return texts;
}

// The texts the text form takes on purpose and the screen does not, or the other way: decimals
// past the fourth that are all 0 ("1.500000", as CSV writes them: the screen's field refuses a
// fifth decimal), and an empty text or a lone point (the screen reads them as 0, the text form
// wants a value).
bool differs_on_purpose(const std::string &t)
{
    const std::size_t point = t.find('.');
    const bool fine_zeros = point != std::string::npos && t.size() - point - 1 > 4 &&
                            t.find_first_not_of('0', point + 5) == std::string::npos &&
                            t.find('.', point + 1) == std::string::npos;
    return t.empty() || t == "." || fine_zeros;
}

// The screen's frequency field (validate_frequency, as the editors run it) and the text form
// take the same typed texts, refuse the same texts, and store the same bytes.
TEST_F(validate_test, the_screen_and_the_text_form_take_the_same_frequencies)
{
    hl().record_frames = false;
    const std::vector<std::string> texts = typed_texts(
        31, 8,
        {"145.5225", "145.5220", "145.5125", "999.999", "999.9995", "999.9990", "0145.5", "145.",
         ".5", "1000", "145.1.2", "00000145", "145.5275", "145.5270", "000.0001"});
    int taken = 0;
    for (const std::string &t : texts) {
        if (differs_on_purpose(t)) {
            continue;
        }
        char formatted[9] = {};
        const bool screen = screen_takes(hl(), validate_frequency, t, formatted);
        u8 text[3] = {};
        const platform::outcome read = read_value(frequency_format(), t, text);
        ASSERT_EQ(screen, read.ok()) << t << ": " << read.message;
        if (screen) {
            u8 stored[3] = {};
            fsave(stored, formatted);
            EXPECT_EQ(std::memcmp(stored, text, 3), 0) << t;
            ++taken;
        }
    }
    EXPECT_GT(taken, 100); // both kinds of text were met
}

// The screen's offset field (validate_offset) and the text form likewise, the sign the screen
// takes (which only the Shift list decides, so it is not part of the value) left out of the text
// form's text. Besides the differences on purpose above, the text form takes offsets above
// 15.9990 MHz up to 99.9990 (an image may hold them; it warns), which the screen's field refuses
// with its range: the radio uses no more.
TEST_F(validate_test, the_screen_and_the_text_form_take_the_same_offsets)
{
    hl().record_frames = false;
    const std::vector<std::string> texts =
        typed_texts(36, 7,
                    {"15.999", "15.9991", "15.9999", "16", "00.6005", "00.601", "015", "06.0001",
                     "99.999", "5", ".6", "1.23456", "0.0", "100"});
    int taken = 0;
    for (const std::string &t : texts) {
        if (differs_on_purpose(t)) {
            continue;
        }
        u8 text[3] = {};
        const platform::outcome read = read_value(offset_format(), t, text);
        const bool text_takes = read.ok();
        const std::optional<long> units = text_takes ? offset_units(text) : std::nullopt;
        for (const char *sign : {"", "+", "-", " "}) {
            char formatted[8] = {};
            const bool screen = screen_takes(hl(), validate_offset, sign + t, formatted);
            if (units && offset_beyond_radio(*units)) {
                EXPECT_FALSE(screen) << t;
                continue;
            }
            ASSERT_EQ(screen, text_takes) << sign << t << ": " << read.message;
            if (screen) {
                u8 stored[3] = {};
                offsave(stored, formatted);
                EXPECT_EQ(std::memcmp(stored, text, 3), 0) << t;
                ++taken;
            }
        }
    }
    EXPECT_GT(taken, 100);
}

} // namespace
