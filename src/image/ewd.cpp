#include "image/ewd.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr int lines_of_data = 256;
constexpr int bytes_per_line = 16;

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

// Splits text into lines the way a text-mode read sees them: each line keeps its line feed, a
// carriage return right before the line feed is dropped, and a last line without a line feed is
// a line all the same.
class line_reader
{
  public:
    explicit line_reader(std::string_view text) : rest_(text) {}

    // False at the end of the text.
    bool next(std::string &line)
    {
        if (rest_.empty()) {
            return false;
        }
        const std::size_t lf = rest_.find('\n');
        const std::size_t length = lf == std::string_view::npos ? rest_.size() : lf + 1;
        line.assign(rest_.substr(0, length));
        rest_.remove_prefix(length);
        if (line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r') {
            line.erase(line.size() - 2, 1);
        }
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

bool parse_ewd(std::string_view text, eep &image)
{
    u8 *bytes = image_bytes(image);
    line_reader reader(text);
    std::string line;
    // The header is read and not examined.
    if (!reader.next(line)) {
        return false;
    }
    for (int i = 0; i < lines_of_data; ++i) {
        if (!reader.next(line)) {
            return false; // a missing line: its address cannot match
        }
        const char *p = line.c_str();
        if (hi2(p, 4) != static_cast<unsigned int>(i * bytes_per_line)) {
            return false;
        }
        if (line.size() < 5 || line[4] != ':') {
            return false;
        }
        // Pairs past the end of a short line read as empty text, value 0.
        for (int k = 0; k < bytes_per_line; ++k) {
            const std::size_t at = 5 + 2 * static_cast<std::size_t>(k);
            const char *pair = at < line.size() ? p + at : "";
            bytes[i * bytes_per_line + k] = static_cast<u8>(hi2(pair, 2) & 0xFF);
        }
    }
    return true;
}
