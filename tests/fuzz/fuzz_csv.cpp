// The channel list CSV reader on arbitrary bytes: it never reads out of bounds, a refused text
// leaves the image as it was, and an image it accepted exports to a text that imports again
// without a change. Every side it placed has a reference on whose raster its frequency lies
// (unless the row's Comment gave the reference), lies in the radio's bands, and check finds
// nothing else on it. An input that begins with a byte 0x10 to 0x1F takes the import's options
// from it: bit 0 leaves out the rows the radio cannot hold, bits 1-3 choose the banks to fill in
// file order (none: by Location). A first byte 0x20 to 0x3F does the same on an image with a
// radio's band limits, and bit 4 frees the channels the rows do not reach. Every reason it gives
// is printable ASCII, whatever bytes the cells hold, so no message can drive the terminal, and
// no longer than a few lines, however long the cells are.
// A row whose cells are fewer or more than the header's is never placed; only the banks that
// receive rows must be in use; a refusal made only of rows the radio cannot hold is lifted by
// skipping them; a channel of a simplex bank that transmits off its receive frequency is named by
// check; and a bank 4-5 channel without offset exports with an empty Duplex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/catalogue.h"
#include "image/check.h"
#include "image/codec.h"
#include "image/csv.h"
#include "image/eep.h"
#include "../support/radio_limits.h"

namespace
{

// Bank lists for --bank: {1, 3} takes rows only up to bank 1's end, since bank 3 is not in use;
// the last is refused (a bank given twice, none 6).
const std::vector<int> bank_choices[8] = {{},        {1},    {4},    {1, 2},
                                          {5, 4, 1}, {2, 5}, {1, 3}, {1, 6, 1}};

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

// Longer than any reason with its quoted cells cut to a line: a cell copied whole (the
// fuzzer's inputs run to some kilobytes) makes a reason longer.
constexpr std::size_t reason_limit = 1024;

void check_reasons(const std::vector<csv_problem> &problems)
{
    for (const csv_problem &p : problems) {
        check(printable(p.reason) && p.reason.size() <= reason_limit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    csv_import_options options;
    bool limited = false;
    // A first byte 0x10 to 0x3F is the option byte.
    if (!text.empty() && (text[0] & 0xF0) != 0 && (text[0] & 0xC0) == 0) {
        limited = (text[0] & 0x20) != 0;
        options.skip_unsupported = text[0] & 1;
        options.banks = bank_choices[(text[0] >> 1) & 7];
        options.replace = limited && (text[0] & 0x10) != 0;
        text.remove_prefix(1);
    }
    std::vector<csv_record> records;
    int line = 0;
    check(printable(parse_csv(text, records, line).message));

    data_init();
    eep image = EEPROM;
    image.BANK1_INF = image.BANK2_INF = 0x02;
    image.BANK3_INF = 0x01; // shows "Not used": its rows are refused
    image.BANK4_INF = image.BANK5_INF = 0x01;
    if (limited) {
        set_radio_limits(image);
    }
    const std::vector<band_range> bands = radio_bands(image);
    const eep before = image;
    std::vector<csv_problem> problems;
    csv_import_summary summary;
    const bool imported = import_csv(text, image, options, summary, problems);
    check_reasons(problems);
    check_reasons(summary.left_out);
    if (!imported) {
        check(!problems.empty() && std::memcmp(&image, &before, sizeof image) == 0);
        // A refusal made only of rows the radio cannot hold is one --skip-unsupported lifts.
        bool all_skippable = true;
        for (const csv_problem &p : problems) {
            all_skippable = all_skippable && p.skippable && p.line > 0;
        }
        if (all_skippable && !options.skip_unsupported) {
            csv_import_options skipping = options;
            skipping.skip_unsupported = true;
            eep copy = before;
            std::vector<csv_problem> again;
            csv_import_summary skipped;
            check(import_csv(text, copy, skipping, skipped, again));
        }
        return 0;
    }
    check(problems.empty());
    // Without skip_unsupported only the empty memories (Frequency 0) are left out.
    for (const csv_problem &left : summary.left_out) {
        check(options.skip_unsupported ||
              left.reason.find(": an empty memory,") != std::string::npos);
    }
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
        if (options.replace) {
            // The channels of the banks given that the rows did not reach are free.
            for (int bank : options.banks) {
                int reached = 0;
                for (const csv_placed_run &run : summary.runs) {
                    reached = run.bank == bank ? run.count : reached;
                }
                for (int channel = reached; channel < channels_of_bank(bank); ++channel) {
                    check(bank_flags(image, bank)[channel] == 0);
                }
            }
        }
    }
    check(summary.channels.size() == static_cast<std::size_t>(summary.placed));
    for (const csv_placed_channel &placed : summary.channels) {
        const u8 *record = channel_record(image, placed.bank, placed.channel);
        const long receive = *frequency_units(record);
        long transmit = 0;
        if (placed.bank <= 3) {
            transmit = *frequency_units(record + 3);
            check(placed.transmit_reference_given || on_raster(transmit, record[9] & 1));
        } else {
            const long offset = *offset_units(record + 3);
            check(offset <= offset_limit);
            transmit = (record[9] & 1) ? receive + offset : receive - offset;
            check(placed.receive_reference_given || on_raster(transmit, record[8] & 1));
        }
        check(placed.receive_reference_given || on_raster(receive, record[8] & 1));
        check(in_bands(bands, receive) && in_bands(bands, transmit));
        check(bank_flags(image, placed.bank)[placed.channel] == 1);
        // Only a bank in use takes rows.
        check(bank_in_use(image, placed.bank));
        // The row placed has as many cells as the header.
        for (const csv_record &record : records) {
            if (record.line == placed.line) {
                check(record.fields.size() == records.front().fields.size());
            }
        }
    }
    // Of what check finds, a placed channel may have only a reference its Comment gave or a
    // twin in its bank.
    for (const check_finding &f : check_image(image)) {
        check(printable(finding_text(f)));
        for (const csv_placed_channel &placed : summary.channels) {
            if (placed.bank == f.bank && placed.channel == f.channel) {
                check(f.what.find(" kHz raster: reference ") != std::string::npos ||
                      f.what.find(" fits neither reference ") != std::string::npos ||
                      f.what.find("the same channel as") == 0 ||
                      f.what.find(" is Used SMP (simplex)") != std::string::npos);
            }
        }
    }
    // Every channel of a simplex bank that transmits off its receive frequency is named.
    for (int bank = 1; bank <= 3; ++bank) {
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            const u8 *record = channel_record(image, bank, channel);
            if ((bank_info(image, bank) & 3) != 2 || bank_flags(image, bank)[channel] == 0 ||
                frequency_units(record) == frequency_units(record + 3)) {
                continue;
            }
            bool named = false;
            for (const check_finding &f : check_image(image)) {
                named = named || (f.bank == bank && f.channel == channel &&
                                  f.what.find("(simplex)") != std::string::npos);
            }
            check(named);
        }
    }
    std::string exported;
    if (!export_csv(image, exported, problems)) {
        std::abort();
    }
    // Banks 4 and 5: no offset is a simplex channel, an empty Duplex.
    std::vector<csv_record> rows;
    check(parse_csv(exported, rows, line).ok());
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &cells = rows[r].fields;
        check(cells.size() == rows.front().fields.size());
        if (cells[0] >= "400") {
            check((cells[4] == "0.000000") == cells[3].empty());
        }
    }
    eep again = image;
    check(import_csv(exported, again, problems) && std::memcmp(&again, &image, sizeof image) == 0);
    return 0;
}
