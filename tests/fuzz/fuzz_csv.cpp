// The channel list CSV reader on arbitrary bytes: it never reads out of bounds, a refused text
// leaves the image as it was, and an image it accepted exports to a text that imports again
// without a change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/csv.h"
#include "image/eep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<csv_record> records;
    int line = 0;
    std::string reason;
    parse_csv(text, records, line, reason);

    data_init();
    eep image = EEPROM;
    image.BANK1_INF = image.BANK2_INF = 0x02;
    image.BANK3_INF = 0x01; // shows "Not used": its rows are refused
    image.BANK4_INF = image.BANK5_INF = 0x01;
    const eep before = image;
    std::vector<csv_problem> problems;
    if (!import_csv(text, image, problems)) {
        if (problems.empty() || std::memcmp(&image, &before, sizeof image) != 0) {
            std::abort();
        }
        return 0;
    }
    std::string exported;
    if (!export_csv(image, exported, problems)) {
        std::abort();
    }
    eep again = image;
    if (!import_csv(exported, again, problems) || std::memcmp(&again, &image, sizeof image) != 0) {
        std::abort();
    }
    return 0;
}
