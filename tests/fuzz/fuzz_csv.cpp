// The channel list CSV reader on arbitrary bytes: it never reads out of bounds, a refused text
// leaves the image as it was, and an image it accepted exports to a text that imports again
// without a change. An input that begins with a byte 0x10 to 0x1F takes the import's options
// from it: bit 0 leaves out the rows the radio cannot hold, bits 1-3 choose the banks to fill in
// file order (none: by Location). Every reason it gives is printable ASCII, whatever bytes the
// cells hold, so no message can drive the terminal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/catalogue.h"
#include "image/csv.h"
#include "image/eep.h"

namespace
{

// Bank lists for --bank, the last two refused (a bank not in use; a bank given twice, none 6).
const std::vector<int> bank_choices[8] = {{}, {1}, {4}, {1, 2}, {5, 4, 1}, {2, 5}, {3}, {1, 6, 1}};

void check(bool good)
{
    if (!good) {
        std::abort();
    }
}

bool printable(const std::string &text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

void check_reasons(const std::vector<csv_problem> &problems)
{
    for (const csv_problem &p : problems) {
        check(printable(p.reason));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    csv_import_options options;
    if (!text.empty() && (text[0] & 0xF0) == 0x10) {
        options.skip_unsupported = text[0] & 1;
        options.banks = bank_choices[(text[0] >> 1) & 7];
        text.remove_prefix(1);
    }
    std::vector<csv_record> records;
    int line = 0;
    std::string reason;
    parse_csv(text, records, line, reason);
    check(printable(reason));

    data_init();
    eep image = EEPROM;
    image.BANK1_INF = image.BANK2_INF = 0x02;
    image.BANK3_INF = 0x01; // shows "Not used": its rows are refused
    image.BANK4_INF = image.BANK5_INF = 0x01;
    const eep before = image;
    std::vector<csv_problem> problems;
    csv_import_summary summary;
    const bool imported = import_csv(text, image, options, summary, problems);
    check_reasons(problems);
    check_reasons(summary.left_out);
    if (!imported) {
        check(!problems.empty() && std::memcmp(&image, &before, sizeof image) == 0);
        return 0;
    }
    check(problems.empty());
    check(options.skip_unsupported || summary.left_out.empty());
    check(summary.placed + summary.left_out.size() < records.size());
    if (!options.banks.empty()) {
        // The rows fill the banks given, in order, each from its first channel.
        int placed = 0;
        std::size_t next = 0;
        for (const csv_placed_run &run : summary.runs) {
            while (next < options.banks.size() && options.banks[next] != run.bank) {
                ++next;
            }
            check(next < options.banks.size() && run.first == 0 && run.count >= 1 &&
                  run.count <= channels_of_bank(run.bank));
            ++next;
            placed += run.count;
        }
        check(placed == summary.placed);
    }
    std::string exported;
    if (!export_csv(image, exported, problems)) {
        std::abort();
    }
    eep again = image;
    check(import_csv(exported, again, problems) && std::memcmp(&again, &image, sizeof image) == 0);
    return 0;
}
