// The channel table reader on arbitrary bytes: it never reads out of bounds, and every file it
// accepts writes back to a text that reads again to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "image/ewd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    eep image{};
    if (!parse_ewd(text, image)) {
        return 0;
    }
    std::string again = ewd_text(image);
    eep second{};
    if (!parse_ewd(again, second) || std::memcmp(&image, &second, sizeof image) != 0 ||
        again.size() != ewd_file_size) {
        std::abort();
    }
    return 0;
}
