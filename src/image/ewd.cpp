#include "image/ewd.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

constexpr int lines_of_data = 256;
constexpr int bytes_per_line = 16;
constexpr std::size_t address_digits = 4;
constexpr std::size_t data_digits = 32;

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The number of hex digits the text begins with.
std::size_t leading_hex_digits(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && hex_digit_value(text[n]) >= 0) {
        ++n;
    }
    return n;
}

// The DOS end-of-file mark, which DOS editors leave at the end of a text file.
constexpr char end_of_file_mark = '\x1A';

// The data of a line: without its line feed, the carriage returns before it (or at the end of
// the text) and the blanks and tabs that DOS editors leave at the end of a line. On the last
// data line an end-of-file mark may stand in place of the line end: the line ends there.
std::string_view line_data(std::string_view line, bool last)
{
    if (last) {
        line = line.substr(0, line.find(end_of_file_mark));
    }
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string hex4(unsigned int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// A character of a faulty line as a message shows it: 'G', or byte 0x09 when it would not show.
std::string character_name(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    char text[16];
    if (byte >= 0x20 && byte < 0x7F) {
        std::snprintf(text, sizeof text, "'%c'", c);
    } else {
        std::snprintf(text, sizeof text, "byte 0x%02X", byte);
    }
    return text;
}

// Splits text into lines: each line keeps its line end, and a last line without a line feed is
// a line all the same.
class line_reader
{
  public:
    explicit line_reader(std::string_view text) : rest_(text) {}

    // False at the end of the text.
    bool next(std::string_view &line)
    {
        if (rest_.empty()) {
            return false;
        }
        const std::size_t lf = rest_.find('\n');
        const std::size_t length = lf == std::string_view::npos ? rest_.size() : lf + 1;
        line = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return true;
    }

  private:
    std::string_view rest_;
};

} // namespace

unsigned int htoi(const char *s)
{
    unsigned int value = 0;
    for (; *s != '\0'; ++s) {
        value *= 16;
        const int digit = hex_digit_value(*s);
        if (digit < 0) {
            break;
        }
        value += static_cast<unsigned int>(digit);
    }
    return value;
}

unsigned int hi2(const char *s, int length)
{
    char copy[20];
    if (length > 19) {
        length = 19;
    }
    int n = 0;
    while (n < length && s[n] != '\0') {
        copy[n] = s[n];
        ++n;
    }
    copy[n] = '\0';
    return htoi(copy);
}

std::string ewd_text(const eep &image)
{
    const u8 *bytes = image_bytes(image);
    std::string text;
    text.reserve(ewd_file_size);
    text += ewd_header;
    text += "\r\n";
    char field[8];
    for (int i = 0; i < lines_of_data; ++i) {
        std::snprintf(field, sizeof field, "%04X:", i * bytes_per_line);
        text += field;
        for (int k = 0; k < bytes_per_line; ++k) {
            std::snprintf(field, sizeof field, "%02X", bytes[i * bytes_per_line + k]);
            text += field;
        }
        text += "\r\n";
    }
    return text;
}

bool parse_ewd(std::string_view text, eep &image, ewd_fault *fault)
{
    auto refuse = [&](int line, std::string reason) {
        if (fault != nullptr) {
            fault->line = line;
            fault->reason = std::move(reason);
        }
        return false;
    };
    u8 *bytes = image_bytes(image);
    line_reader reader(text);
    std::string_view line;
    // The header is read and not examined.
    if (!reader.next(line)) {
        return refuse(1, "the file is empty");
    }
    for (int i = 0; i < lines_of_data; ++i) {
        const int number = i + 2;
        if (!reader.next(line)) {
            // A missing line: its address cannot match.
            return refuse(number, "the file ends here, after " + std::to_string(i) +
                                      " of its 256 data lines");
        }
        std::string_view data = line_data(line, i == lines_of_data - 1);
        const unsigned int address = static_cast<unsigned int>(i * bytes_per_line);
        if (leading_hex_digits(data) < address_digits) {
            return refuse(number, "the line does not begin with the address " + hex4(address));
        }
        const unsigned int found = hi2(std::string(data.substr(0, address_digits)).c_str(),
                                       static_cast<int>(address_digits));
        if (found != address) {
            return refuse(number,
                          "address " + hex4(found) + " where " + hex4(address) + " was expected");
        }
        if (data.size() <= address_digits || data[address_digits] != ':') {
            return refuse(number, "no ':' after the address");
        }
        data.remove_prefix(address_digits + 1);
        const std::size_t digits = leading_hex_digits(data);
        const std::size_t column = address_digits + 2 + digits; // of the first other character
        if (digits < data_digits && digits < data.size()) {
            return refuse(number, character_name(data[digits]) + " at column " +
                                      std::to_string(column) + " is not a hex digit");
        }
        if (digits < data_digits) {
            return refuse(number, std::to_string(digits) + " hex digits where 32 were expected");
        }
        if (data.size() > data_digits) {
            return refuse(number, "text after the 32 hex digits, at column " +
                                      std::to_string(address_digits + 2 + data_digits));
        }
        for (std::size_t k = 0; k < bytes_per_line; ++k) {
            bytes[i * bytes_per_line + static_cast<int>(k)] = static_cast<u8>(
                hex_digit_value(data[2 * k]) * 16 + hex_digit_value(data[2 * k + 1]));
        }
    }
    return true;
}

std::string ewd_fault_text(const std::string &name, const ewd_fault &fault)
{
    return name + ":" + std::to_string(fault.line) + ": " + fault.reason;
}

bool looks_like_ewd(std::string_view text)
{
    if (text.substr(0, 6) == "GW418:") {
        return true;
    }
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || text.size() < end + 6) {
        return false;
    }
    for (std::size_t i = end + 1; i < end + 5; ++i) {
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
    }
    return text[end + 5] == ':';
}
