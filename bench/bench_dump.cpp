// The length of the dump in lines: the blank image, the virtual radio's programmed memory (as
// read, and as the screen program saves it after its channel clean-up), a radio with all 80
// channels in use, and random images. Prints one line per figure with its ratio to 150 lines,
// the length a programmed radio's dump should stay within to be read in a screen or two.
//
//   bench_dump [path-to-rq417-sim]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "image/catalogue.h"
#include "image/codec.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "platform/fs.h"

namespace
{

constexpr double goal = 150.0;

std::size_t lines_of(const eep &image)
{
    const std::string text = dump_text(image);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void print(const char *what, std::size_t lines)
{
    std::printf("dump of %s: %zu lines (%.2f of %.0f)\n", what, lines,
                static_cast<double>(lines) / goal, goal);
}

// The virtual radio's memory, written by its --dump or --dump-clean option.
bool simulated(const char *sim, const char *option, eep &image)
{
    char dir[] = "/tmp/bench-dump-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return false;
    }
    const std::string file = std::string(dir) + "/radio.ewd";
    const std::string command = std::string("'") + sim + "' " + option + " '" + file + "'";
    std::string text;
    const bool ok = std::system(command.c_str()) == 0 &&
                    platform::read_file(file.c_str(), text, 1 << 16).ok() && parse_ewd(text, image);
    unlink(file.c_str());
    rmdir(dir);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const char *sim = argc > 1 ? argv[1] : RQ417_SIM_BINARY;
    eep blank{};
    blank_image(blank);
    print("the blank image", lines_of(blank));

    eep radio{};
    if (simulated(sim, "--dump", radio)) {
        print("the virtual radio as read", lines_of(radio));
    } else {
        std::printf("dump of the virtual radio: %s --dump failed\n", sim);
    }
    if (simulated(sim, "--dump-clean", radio)) {
        print("the virtual radio after the channel clean-up", lines_of(radio));
    }

    eep full = blank;
    for (int bank = 1; bank <= bank_count; ++bank) {
        (&full.BANK1_INF)[bank - 1] = bank <= 3 ? 2 : 1;
        for (int c = 0; c < channels_of_bank(bank); ++c) {
            u8 *record = channel_record(full, bank, c);
            fsave(record, bank <= 3 ? "145.5000" : "438.5000");
            bank_flags(full, bank)[c] = 1;
        }
    }
    print("a radio with all 80 channels in use", lines_of(full));

    std::mt19937 random(25);
    std::size_t least = ~std::size_t{0};
    std::size_t most = 0;
    std::size_t total = 0;
    constexpr int count = 1000;
    for (int n = 0; n < count; ++n) {
        eep image{};
        u8 *bytes = image_bytes(image);
        for (std::size_t k = 0; k < eeprom_size; ++k) {
            bytes[k] = static_cast<u8>(random());
        }
        const std::size_t lines = lines_of(image);
        least = std::min(least, lines);
        most = std::max(most, lines);
        total += lines;
    }
    print("random images (mean)", total / count);
    std::printf("dump of random images: %zu to %zu lines\n", least, most);
    return 0;
}
