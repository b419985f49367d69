// Several radios written and verified at once, as `rq417 write --port ... --port ...` does it,
// against virtual radios with real 9600-baud timing:
//
// - one radio written and verified, against the line's floor of a write plus a read (every
//   byte of both transfers at 9600 baud and the protocol's 30 ms pauses);
// - eight radios written and verified in parallel, as their time divided by one radio's time in
//   the same run.
//
//   bench_fleet [--radios N] [--repeat N] [--latency-ms N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/radio.h"
#include "image/eep.h"
#include "sim_process.h"

namespace {

// Seconds to write and verify the radios, or a negative value when one failed.
double timed(const eep &image, const std::vector<std::string> &ports)
{
    cli::write_options o;
    o.ports = ports;
    o.backup = false;
    o.with_factory_data = true;
    o.verify = true;
    auto start = std::chrono::steady_clock::now();
    std::vector<cli::radio_result> results = cli::write_radios(image, o, nullptr);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto &r : results) {
        if (r.status != cli::exit_ok) {
            std::fprintf(stderr, "bench_fleet: %s: %s\n", r.device.c_str(), r.message.c_str());
            return -1;
        }
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    int radios = 8;
    int repeat = 1;
    int latency = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--radios" && i + 1 < argc) {
            radios = std::max(2, std::atoi(argv[++i]));
        } else if (a == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--latency-ms" && i + 1 < argc) {
            latency = std::max(0, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--radios N] [--repeat N] [--latency-ms N]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<std::unique_ptr<sim_process>> sims;
    std::vector<std::string> ports;
    for (int i = 0; i < radios; ++i) {
        sims.push_back(std::make_unique<sim_process>(
            RQ417_SIM_BINARY,
            std::vector<std::string>{"--pace", "--latency-ms", std::to_string(latency)}));
        if (sims.back()->path().empty()) {
            std::fprintf(stderr, "bench_fleet: cannot start %s\n", RQ417_SIM_BINARY);
            return 1;
        }
        ports.push_back(sims.back()->path());
    }
    data_init();
    eep image = EEPROM;
    image.VOL = 5;

    double one = -1;
    double all = -1;
    for (int i = 0; i < repeat; ++i) {
        double s1 = timed(image, {ports[0]});
        double sn = timed(image, ports);
        if (s1 < 0 || sn < 0) {
            return 1;
        }
        one = one < 0 || s1 < one ? s1 : one;
        all = all < 0 || sn < all ? sn : all;
        std::fprintf(stderr, "  run %d: one radio %.3f s, %d radios %.3f s\n", i + 1, s1, radios,
                     sn);
    }
    const double floor =
        line_floor_seconds(transfer_kind::write) + line_floor_seconds(transfer_kind::read);
    std::printf("%-34s %9s %9s %7s %5s\n", "measure", "time s", "base s", "ratio", "goal");
    std::printf("%-34s %9.3f %9.3f %7.3f %5s\n", "write+verify, 1 radio / line floor", one,
                floor, one / floor, "1.05");
    char name[64];
    std::snprintf(name, sizeof name, "write+verify, %d radios / 1 radio", radios);
    std::printf("%-34s %9.3f %9.3f %7.3f %5s\n", name, all, one, all / one, "1.15");
    std::printf("(adapter latency %d ms, best of %d)\n", latency, repeat);
    return 0;
}
