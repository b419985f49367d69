// Full Radio Read and Radio Write against the virtual radio with real 9600-baud timing, with
// and without a USB adapter's latency, each as the time taken divided by the line's floor: the
// time every byte of the transfer needs on the line at 9600 baud plus the protocol's 30 ms
// pauses. The byte-by-byte exchange is measured too, for comparison.
//
//   bench_clone [--repeat N] [--skip-bytewise] [--latency MS ...]
//
// --latency (repeatable) measures whole-frame transfers at those latencies instead: 1 ms is what
// an FTDI adapter's latency timer is in the low-latency mode.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "image/eep.h"
#include "kit/init.h"
#include "link/engine.h"
#include "platform/serial.h"
#include "platform/video.h"
#include "sim_process.h"
#include "transfers/eeprom.h"

extern char **environ;

namespace {

// A display that shows nothing, so the transfers run with their real pauses; a key asked for
// means an error panel came up.
struct transfer_failed {};

class quiet_backend : public platform::backend {
  public:
    void present(const screen_element *, const platform::cursor_state &) override {}
    std::uint16_t read_key() override { throw transfer_failed{}; }
    bool has_colours() const override { return true; }
    void bell() override {}
    void shut_down() override {}
    void console_write(const std::string &) override {}
};

// Seconds one transfer took, or a negative value when it failed.
double timed(void (*transfer)())
{
    auto start = std::chrono::steady_clock::now();
    try {
        transfer();
    } catch (const transfer_failed &) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct result {
    const char *transfer;
    int latency;
    const char *mode;
    double seconds;
    double floor;
};

bool measure(int latency, bool bytewise, int repeat, std::vector<result> &results)
{
    sim_process sim(RQ417_SIM_BINARY, {"--pace", "--latency-ms", std::to_string(latency)});
    if (sim.path().empty()) {
        std::fprintf(stderr, "bench_clone: cannot start %s\n", RQ417_SIM_BINARY);
        return false;
    }
    platform::set_com_device(1, sim.path());
    com_select = 1;
    link_bytewise = bytewise;
    struct {
        const char *name;
        void (*run)();
        transfer_kind kind;
    } transfers[] = {{"Radio Read", read_all, transfer_kind::read},
                     {"Radio Write", write_all, transfer_kind::write}};
    for (const auto &t : transfers) {
        double best = -1;
        for (int i = 0; i < repeat; ++i) {
            double s = timed(t.run);
            if (s < 0) {
                std::fprintf(stderr, "bench_clone: %s failed at %d ms latency\n", t.name, latency);
                return false;
            }
            best = best < 0 || s < best ? s : best;
        }
        results.push_back({t.name, latency, bytewise ? "byte by byte" : "whole frames", best,
                           line_floor_seconds(t.kind)});
        std::fprintf(stderr, "  %-11s %2d ms %-12s %7.3f s\n", t.name, latency, results.back().mode,
                     best);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int repeat = 1;
    bool bytewise = true;
    std::vector<int> latencies;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--skip-bytewise") {
            bytewise = false;
        } else if (a == "--latency" && i + 1 < argc) {
            latencies.push_back(std::max(0, std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "usage: %s [--repeat N] [--skip-bytewise] [--latency MS ...]\n",
                         argv[0]);
            return 2;
        }
    }
    platform::set_backend(std::make_unique<quiet_backend>());
    init_tcua(0);
    data_init();

    std::vector<result> results;
    bool ok = true;
    if (latencies.empty()) {
        ok = measure(0, false, repeat, results) && measure(16, false, repeat, results) &&
             (!bytewise || measure(16, true, 1, results));
    }
    for (int latency : latencies) {
        ok = ok && measure(latency, false, repeat, results);
    }

    std::printf("%-11s %7s %-12s %9s %9s %7s %7s\n", "transfer", "latency", "mode", "time s",
                "floor s", "ratio", "goal");
    for (const auto &r : results) {
        double ratio = r.seconds / r.floor;
        const char *goal = std::strcmp(r.mode, "whole frames") != 0 ? ""
                           : r.latency == 0                         ? "1.05"
                           : r.latency == 16                        ? "1.12"
                                                                    : "";
        std::printf("%-11s %4d ms %-12s %9.3f %9.3f %7.3f %7s\n", r.transfer, r.latency, r.mode,
                    r.seconds, r.floor, ratio, goal);
    }
    platform::set_backend(nullptr);
    return ok ? 0 : 1;
}
