// The channel table reader on arbitrary bytes: it never reads out of bounds, every file it
// accepts writes back to a text that reads again to the same image, and it accepts only what the
// writer writes, up to the case of the hex digits, the line ends (any run of carriage returns,
// blanks and tabs before them, an end-of-file mark 0x1A in place of the last one), the header
// and what follows the last data line. A refusal names a line of the text.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "image/ewd.h"

namespace
{

// The n-th line of the text (from 0), without its line end and the carriage returns, blanks
// and tabs before it; the last data line (256) ends at an end-of-file mark. False past the end.
bool line_of(std::string_view text, int n, std::string &line)
{
    for (int k = 0; k < n; ++k) {
        const std::size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            return false;
        }
        text.remove_prefix(lf + 1);
    }
    if (text.empty()) {
        return false;
    }
    line.assign(text.substr(0, text.find('\n')));
    if (n == 256) {
        line = line.substr(0, line.find('\x1A'));
    }
    const std::size_t kept = line.find_last_not_of("\r");
    line.erase(kept == std::string::npos ? 0 : kept + 1);
    const std::size_t data = line.find_last_not_of(" \t");
    line.erase(data == std::string::npos ? 0 : data + 1);
    return true;
}

std::size_t line_count(std::string_view text)
{
    const std::size_t lf = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return lf + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    eep image{};
    ewd_fault fault;
    if (!parse_ewd(text, image, &fault)) {
        // The faulty line is one of the text's lines, or the one after its last.
        if (fault.line < 1 || static_cast<std::size_t>(fault.line) > line_count(text) + 1 ||
            fault.reason.empty()) {
            std::abort();
        }
        // The reason names a byte by its number, never as it is: printable ASCII only.
        for (const char ch : fault.reason) {
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) {
                std::abort();
            }
        }
        return 0;
    }
    std::string again = ewd_text(image);
    eep second{};
    if (!parse_ewd(again, second) || std::memcmp(&image, &second, sizeof image) != 0 ||
        again.size() != ewd_file_size) {
        std::abort();
    }
    for (int n = 1; n <= 256; ++n) {
        std::string read;
        std::string written;
        if (!line_of(text, n, read) || !line_of(again, n, written)) {
            std::abort();
        }
        std::transform(read.begin(), read.end(), read.begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
        if (read != written) {
            std::abort();
        }
    }
    return 0;
}
