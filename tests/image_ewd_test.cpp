/*
 * Checks the text form of the memory image: ewd_text writes a header and 256 lines of 16 bytes in
 * hex, and parse_ewd reads such text back into an image. Most tests write a random image out,
 * alter the text, parse it into an image filled from another seed and compare the bytes. For text
 * that is refused they also check how many bytes were stored before the fault, or which line and
 * reason the ewd_fault names. The helpers at the top cut and rebuild text and rely on the regular
 * form that ewd_text gives it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/eep.h"
#include "image/ewd.h"

namespace
{

// Text that ends in CR LF yields no empty last entry, so the count equals the number of lines. A
// last piece without a line end is kept, and empty text gives an empty list.
std::vector<std::string> split_crlf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// The same seed gives the same image, as the sequence of mt19937 is fixed by the standard. Tests
// use different seeds for the source and the target, so bytes the reader did not store show up in
// the comparison.
eep random_image(unsigned seed)
{
    eep image;
    std::mt19937 gen(seed);
    u8 *bytes = image_bytes(image);
    for (std::size_t k = 0; k < eeprom_size; ++k) {
        bytes[k] = static_cast<u8>(gen());
    }
    return image;
}

// Replaces every CR LF with LF.
std::string lf_only(std::string text)
{
    // Drops CRs wherever they stand. That comes to the same thing for text from ewd_text, which
    // has them in its line ends alone.
    std::string out;
    for (char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// The header and the first `data_lines` data lines of the text.
std::string first_lines(const std::string &text, int data_lines)
{
    std::size_t at = 0;
    // Runs data_lines + 1 times, because the header is a line too: with 0 the result is the header
    // and its line end.
    for (int k = 0; k <= data_lines; ++k) {
        // The text must have that many line ends. If find came back with npos, adding 2 would wrap
        // to 1 and the search would start over near the top.
        at = text.find("\r\n", at) + 2;
    }
    return text.substr(0, at);
}

TEST(files_ewd_test, blank_image_text)
{
    data_init();
    const std::string text = ewd_text(EEPROM);
    // The header has 30 characters and its line end 2; a data line has 37 and 2. That gives 32 +
    // 256 * 39 = 10016.
    EXPECT_EQ(text.size(), 10016u);
    EXPECT_EQ(text.size(), ewd_file_size);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 257);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 257);
    const auto lines = split_crlf(text);
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "GW418:EEPROM(24LC32/Microchip)");
    // Byte 0 is 0xFF, the five bank bytes are 00, two fillers follow, then 42414E4B31 spells
    // BANK1.
    EXPECT_EQ(lines[1], "0000:FF0000000000FFFF42414E4B31FFFFFF");
    EXPECT_EQ(lines[5], "0040:558103030100FFFF0303030303FFFFFF");
    EXPECT_EQ(lines[213], "0D40:AA" + std::string(30, 'F'));
    EXPECT_EQ(lines[256].substr(0, 5), "0FF0:");
    for (std::size_t k = 1; k < lines.size(); ++k) {
        // Four address digits, a colon and 32 data digits.
        EXPECT_EQ(lines[k].size(), 37u) << k;
    }
}

TEST(files_ewd_test, any_image_round_trips)
{
    for (unsigned seed : {1u, 2u, 417u}) {
        const eep image = random_image(seed);
        const std::string text = ewd_text(image);
        EXPECT_EQ(text.size(), ewd_file_size);
        // Starts from other contents, so the comparison fails if the reader leaves part of the
        // image unwritten.
        eep back = random_image(seed + 100);
        ASSERT_TRUE(parse_ewd(text, back));
        EXPECT_EQ(std::memcmp(&back, &image, sizeof image), 0) << seed;
    }
}

// htoi takes the first character that is not a hex digit as a digit 0 and stops there: "12 3"
// gives 0x120, and the 3 is not read. The end of the string adds nothing, so "A" stays 0x0A.
TEST(files_ewd_test, htoi_and_hi2)
{
    struct {
        const char *text;
        unsigned int value;
    } cases[] = {{"", 0},
                 {"0", 0},
                 {"A", 0x0A},
                 {"a", 0x0A},
                 {"1G", 0x10},
                 {"G", 0},
                 {"ff", 0xFF},
                 {"0FF0", 0x0FF0},
                 {"7\n", 0x70},
                 {"1:", 0x10},
                 {"DeadBeef", 0xDEADBEEF},
                 {"12 3", 0x120}};
    for (auto c : cases) {
        EXPECT_EQ(htoi(c.text), c.value) << '"' << c.text << '"';
    }
    // The second argument limits how many characters are taken, so the colon and the FF behind it
    // stay out of the result.
    EXPECT_EQ(hi2("0010:FF", 4), 0x10u);
    EXPECT_EQ(hi2("ABCD", 2), 0xABu);
    EXPECT_EQ(hi2("A", 2), 0x0Au); // the copy ends with the string
    EXPECT_EQ(hi2("F", 0), 0u);
    // At most 19 characters are copied: the 20th digit never counts.
    EXPECT_EQ(hi2("00000000000000000001", 20), 0u);
    // With 19 digits the final 1 is still within the limit, which fixes the boundary from the
    // other side.
    EXPECT_EQ(hi2("0000000000000000001", 19), 1u);
}

TEST(files_ewd_test, reader_accepts_lower_case_lf_only_and_any_header)
{
    const eep image = random_image(7);
    const std::string text = ewd_text(image);
    // Index of the first data line, so cases can swap the header and keep the data.
    const std::size_t header_end = text.find("\r\n") + 2;
    std::string lower = text.substr(header_end);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    // The header's text is not examined, even when it contains something like an address. Reading
    // ends after the 256th data line, which is why trailing text does no harm and the final line
    // end may be missing.
    struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"upper", text},
        {"lower-case hex", std::string(ewd_header) + "\r\n" + lower},
        {"lf only", lf_only(text)},
        {"empty header", "\r\n" + text.substr(header_end)},
        {"other header", "anything at all: 0000:\n" + text.substr(header_end)},
        {"long header", std::string(300, 'x') + "\r\n" + text.substr(header_end)},
        {"no final line end", text.substr(0, text.size() - 2)},
        {"last line ends in CR alone", text.substr(0, text.size() - 1)},
        {"text after the last line", text + "garbage\r\nmore\r\n"},
    };
    for (const auto &c : cases) {
        eep back = random_image(99);
        EXPECT_TRUE(parse_ewd(c.text, back)) << c.what;
        EXPECT_EQ(std::memcmp(&back, &image, sizeof image), 0) << c.what;
    }
}

TEST(files_ewd_test, format_errors_stop_after_the_good_lines)
{
    const eep image = random_image(11);
    const std::string text = ewd_text(image);
    std::string third_out_of_sequence = text;
    // Line 3 (the second data line) holds address 0010; give it 0020.
    const std::size_t line3 = text.find("\r\n0010:") + 2;
    third_out_of_sequence.replace(line3, 4, "0020");
    std::string no_colon = text;
    const std::size_t line5 = text.find("\r\n0030:") + 2;
    // Four digits on from the start of the line is the colon.
    no_colon[line5 + 4] = ';';
    std::string bad_address_digit = text;
    bad_address_digit[text.find("\r\n0010:") + 2 + 2] = 'x'; // "00x0" reads as 0
    struct {
        const char *what;
        std::string text;
        // Good data lines before the fault times 16: a fault in the line of address 0030 comes
        // after three good lines, hence 48.
        std::size_t bytes_stored;
    } cases[] = {
        {"address out of sequence", third_out_of_sequence, 16},
        {"missing colon", no_colon, 48},
        {"address not hex", bad_address_digit, 16},
        {"100 data lines", first_lines(text, 100), 1600},
        {"255 data lines", first_lines(text, 255), 4080},
        {"header only", first_lines(text, 0), 0},
        {"empty file", "", 0},
    };
    const eep before = random_image(12);
    for (const auto &c : cases) {
        eep back = before;
        EXPECT_FALSE(parse_ewd(c.text, back)) << c.what;
        EXPECT_EQ(std::memcmp(&back, &image, c.bytes_stored), 0) << c.what;
        // Lines are stored as they are read, so a failed parse leaves the target part new and part
        // old. A caller that needs the old image after a failure must parse into a copy.
        EXPECT_EQ(std::memcmp(image_bytes(back) + c.bytes_stored,
                              image_bytes(before) + c.bytes_stored, eeprom_size - c.bytes_stored),
                  0)
            << c.what;
    }
}

// The text with the data line of `address` (four hex digits) replaced by `line`.
std::string with_line(const std::string &text, const std::string &address, const std::string &line)
{
    const std::size_t at = text.find("\r\n" + address + ":") + 2;
    std::string changed = text;
    // Replaces the 37 characters of the line and leaves its CR LF in place, so the new line is
    // passed without a line end and may have another length.
    changed.replace(at, 37, line);
    return changed;
}

TEST(files_ewd_test, a_damaged_data_line_is_refused_with_its_line_and_fault)
{
    const eep image = random_image(21);
    const std::string text = ewd_text(image);
    // Skips the CR LF and the five characters "0020:" to reach the 32 digits.
    const std::string digits = text.substr(text.find("\r\n0020:") + 7, 32);
    struct {
        const char *what;
        std::string line; // the data line of address 0020, line 4 of the file
        // Columns count from 1 and the digits begin at column 6, so a bad character after 4 digits
        // is at column 10 and anything after all 32 is at column 38. Printable characters are
        // quoted, while a tab is given as byte 0x09. Blanks at the end of the line do not count as
        // digits or as bad ones, which is why 30 digits and a blank are reported as 30 digits.
        const char *reason;
    } cases[] = {
        {"pair GG", "0020:GG" + digits.substr(2), "'G' at column 6 is not a hex digit"},
        {"pair 1G", "0020:" + digits.substr(0, 6) + "1G" + digits.substr(8),
         "'G' at column 13 is not a hex digit"},
        {"a tab", "0020:" + digits.substr(0, 4) + "\t" + digits.substr(5),
         "byte 0x09 at column 10 is not a hex digit"},
        {"two digits short", "0020:" + digits.substr(0, 30),
         "30 hex digits where 32 were expected"},
        {"one digit short", "0020:" + digits.substr(0, 31), "31 hex digits where 32 were expected"},
        {"no digits", "0020:", "0 hex digits where 32 were expected"},
        {"two digits more", "0020:" + digits + "AB", "text after the 32 hex digits, at column 38"},
        {"a blank, then a digit", "0020:" + digits + " 0",
         "text after the 32 hex digits, at column 38"},
        {"a carriage return, then a blank", "0020:" + digits + "\r ",
         "text after the 32 hex digits, at column 38"},
        {"an end-of-file mark before the last line", "0020:" + digits + "\x1A",
         "text after the 32 hex digits, at column 38"},
        {"a blank inside the digits", "0020:" + digits.substr(0, 4) + " " + digits.substr(5),
         "' ' at column 10 is not a hex digit"},
        {"two digits short, then a blank", "0020:" + digits.substr(0, 30) + " ",
         "30 hex digits where 32 were expected"},
        {"address 002G", "002G:" + digits, "the line does not begin with the address 0020"},
        {"address 20", "20:" + digits, "the line does not begin with the address 0020"},
        {"empty line", "", "the line does not begin with the address 0020"},
        {"address out of sequence", "0030:" + digits, "address 0030 where 0020 was expected"},
        {"no colon", "0020;" + digits, "no ':' after the address"},
    };
    const eep before = random_image(22);
    for (const auto &c : cases) {
        eep back = before;
        ewd_fault fault;
        EXPECT_FALSE(parse_ewd(with_line(text, "0020", c.line), back, &fault)) << c.what;
        EXPECT_EQ(fault.line, 4) << c.what;
        EXPECT_EQ(fault.reason, c.reason) << c.what;
        // The two good lines before it are stored, nothing after.
        EXPECT_EQ(std::memcmp(&back, &image, 32), 0) << c.what;
        EXPECT_EQ(std::memcmp(image_bytes(back) + 32, image_bytes(before) + 32, eeprom_size - 32),
                  0)
            << c.what;
    }
    // The last line counts the same way, and either case of the digits is a good line.
    std::string lower = digits;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    eep back;
    EXPECT_TRUE(parse_ewd(with_line(text, "0020", "0020:" + lower), back));
    ewd_fault fault;
    EXPECT_FALSE(parse_ewd(with_line(text, "0FF0", "0FF0:" + digits.substr(1)), back, &fault));
    // One header and 256 data lines make the last line number 257.
    EXPECT_EQ(fault.line, 257);
    EXPECT_EQ(fault.reason, "31 hex digits where 32 were expected");
    // An end-of-file mark ends the last line, wherever it stands in it.
    EXPECT_FALSE(parse_ewd(
        with_line(text, "0FF0", "0FF0:" + digits.substr(0, 20) + "\x1A" + digits.substr(21)), back,
        &fault));
    EXPECT_EQ(fault.line, 257);
    // The mark replaces the digit at index 20, so 20 digits come before it and the 11 after it are
    // ignored.
    EXPECT_EQ(fault.reason, "20 hex digits where 32 were expected");
    EXPECT_FALSE(parse_ewd(with_line(text, "0FF0", "0FF0:" + digits + "0\x1A"), back, &fault));
    // The mark does not hide what stands before it: the 33rd digit is still reported as extra
    // text.
    EXPECT_EQ(fault.reason, "text after the 32 hex digits, at column 38");
}

// What DOS editors leave in a file whose data is whole: blanks or tabs after the 32 digits, any
// run of carriage returns before a line feed, an end-of-file mark (0x1A) in place of the last
// line end or after it.
TEST(files_ewd_test, reader_takes_what_dos_editors_leave)
{
    const eep image = random_image(8);
    const std::string text = ewd_text(image);
    // Every data line's CR LF replaced by `end`.
    auto every_line_end = [&](const std::string &end) {
        // The header keeps its own CR LF; rewriting starts at the first data line.
        std::string out = text.substr(0, text.find("\r\n") + 2);
        for (std::size_t at = out.size(); at < text.size();) {
            // Relies on the text ending in CR LF, so that a line end is found for the last line
            // too and the loop stops exactly at the end of the text.
            const std::size_t crlf = text.find("\r\n", at);
            out += text.substr(at, crlf - at) + end;
            at = crlf + 2;
        }
        return out;
    };
    // Ends right after the last digit, so cases can append their own ending.
    const std::string no_end = text.substr(0, text.size() - 2);
    // Blanks and tabs come before the CRs in these cases. A CR followed by a blank is refused, as
    // the test of damaged lines shows.
    struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"a blank after the digits", every_line_end(" \r\n")},
        {"blanks after the digits", every_line_end("    \r\n")},
        {"a tab after the digits", every_line_end("\t\r\n")},
        {"blanks and tabs, LF only", every_line_end(" \t \t\n")},
        {"two CRs", every_line_end("\r\r\n")},
        {"three CRs", every_line_end("\r\r\r\n")},
        {"eight CRs", every_line_end(std::string(8, '\r') + "\n")},
        {"a blank before the CRs", every_line_end(" \r\r\r\n")},
        {"0x1A in place of the last line end", no_end + "\x1A"},
        {"0x1A after the last line end", text + "\x1A"},
        {"0x1A after a CR", no_end + "\r\x1A"},
        {"0x1A after blanks, then more text", no_end + "  \x1A\r\ngarbage"},
        {"CRs at the end of the text", no_end + "\r\r\r"},
        {"a blank at the end of the text", no_end + " "},
        {"a tab, then CRs at the end of the text", no_end + "\t\r\r"},
    };
    for (const auto &c : cases) {
        eep back = random_image(99);
        ewd_fault fault;
        // The fault is passed in so that a failure message can say which line was refused and why.
        EXPECT_TRUE(parse_ewd(c.text, back, &fault))
            << c.what << ": " << fault.line << ": " << fault.reason;
        EXPECT_EQ(std::memcmp(&back, &image, sizeof image), 0) << c.what;
    }
}

TEST(files_ewd_test, every_format_error_names_its_line)
{
    const std::string text = ewd_text(random_image(31));
    struct {
        const char *what;
        std::string text;
        int line;
        const char *reason;
    } cases[] = {
        {"empty file", "", 1, "the file is empty"},
        {"header only", first_lines(text, 0), 2,
         "the file ends here, after 0 of its 256 data lines"},
        {"100 data lines", first_lines(text, 100), 102,
         "the file ends here, after 100 of its 256 data lines"},
        {"a lone header without line end", "GW418", 2,
         "the file ends here, after 0 of its 256 data lines"},
    };
    for (const auto &c : cases) {
        eep back;
        ewd_fault fault;
        EXPECT_FALSE(parse_ewd(c.text, back, &fault)) << c.what;
        EXPECT_EQ(fault.line, c.line) << c.what;
        EXPECT_EQ(fault.reason, c.reason) << c.what;
    }
    // The result has the form name:line: reason, and the line number stands first in the braces
    // that build the ewd_fault.
    EXPECT_EQ(ewd_fault_text("radio.ewd", {4, "no ':' after the address"}),
              "radio.ewd:4: no ':' after the address");
}

} // namespace
