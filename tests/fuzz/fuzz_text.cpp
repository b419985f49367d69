// The text and JSON readers of an image on arbitrary bytes: a refused text leaves the image as it
// was and says why, by a line of the text; an accepted text (whole, or over a base image) loads
// to an image whose dump, as text and as JSON, loads again to the same image. Every message and
// warning is printable ASCII, whatever bytes the text held, and no longer than a few lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "image/catalogue.h"
#include "image/eep.h"
#include "image/text.h"

namespace
{

bool loads_back(const std::string &dump, const eep &image)
{
    eep again{};
    std::vector<text_problem> problems;
    return read_image_text(dump, nullptr, again, problems) &&
           std::memcmp(&again, &image, sizeof image) == 0;
}

// Longer than any message with its quoted values cut to a line: a value copied whole (the
// fuzzer's inputs run to some kilobytes) makes a message longer.
constexpr std::size_t message_limit = 1024;

// A message shows a control or non-ASCII byte escaped, so it can neither be cut short nor reach
// the terminal as a control sequence, and a value from the text cut to a line.
bool printable(const std::vector<text_problem> &messages, std::size_t lines)
{
    for (const text_problem &m : messages) {
        if (m.message.empty() || m.line < 0 || static_cast<std::size_t>(m.line) > lines + 1 ||
            m.message.size() > message_limit) {
            return false;
        }
        for (char c : m.message) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b >= 0x7F) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    eep base{};
    blank_image(base);
    base.BANK1_INF = 0x02;
    base.BANK1_FLG[0] = 1;
    eep image = base;
    const eep before = image;
    std::vector<text_problem> problems;
    std::vector<text_problem> warnings;
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // Even sizes have a base image, odd ones must be whole dumps.
    const eep *over = size % 2 == 0 ? &base : nullptr;
    if (!read_image_text(text, over, image, problems, nullptr, &warnings)) {
        if (problems.empty() || std::memcmp(&image, &before, sizeof image) != 0 ||
            !warnings.empty() || !printable(problems, lines)) {
            std::abort();
        }
        return 0;
    }
    if (!problems.empty() || !printable(warnings, lines) || !loads_back(dump_text(image), image) ||
        !loads_back(dump_json(image), image)) {
        std::abort();
    }
    return 0;
}
