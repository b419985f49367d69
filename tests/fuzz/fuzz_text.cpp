// The text and JSON readers of an image on arbitrary bytes: a refused text leaves the image as it
// was and says why; an accepted text (whole, or over a base image) loads to an image whose dump,
// as text and as JSON, loads again to the same image.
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
    // Even sizes have a base image, odd ones must be whole dumps.
    const eep *over = size % 2 == 0 ? &base : nullptr;
    if (!read_image_text(text, over, image, problems)) {
        if (problems.empty() || std::memcmp(&image, &before, sizeof image) != 0) {
            std::abort();
        }
        return 0;
    }
    if (!problems.empty() || !loads_back(dump_text(image), image) ||
        !loads_back(dump_json(image), image)) {
        std::abort();
    }
    return 0;
}
