// The help of the real program on a pseudo-terminal (80 x 25, xterm-256color): how long F1 in the
// channel list of bank 1 takes to show its first help page (and Esc to give the list back), and
// how many bytes PgDn in a long chapter (the index) costs against a full repaint of that page.
// Prints one line per figure.
//
//   bench_help [path-to-rq417]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int quiet_ms = 300;      // no byte for this long: the screen is complete
constexpr int patience_ms = 15000; // give up on a step after this long

struct session {
    pid_t pid = -1;
    int master = -1;
    std::string output;
    clock_type::time_point started;
    clock_type::time_point last_byte;
    bool exited = false;
    int status = 0;
    rusage usage{};

    // Reads until no byte came for quiet_ms (and `needle`, when given, has appeared since
    // `from`). Returns false when that did not happen in time.
    bool settle(const char *needle = nullptr, std::size_t from = 0)
    {
        auto deadline = clock_type::now() + std::chrono::milliseconds(patience_ms);
        for (;;) {
            pollfd p{master, POLLIN, 0};
            int r = ::poll(&p, 1, quiet_ms);
            if (r > 0) {
                char buf[8192];
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0) {
                    return needle == nullptr || output.find(needle, from) != std::string::npos;
                }
                output.append(buf, static_cast<std::size_t>(n));
                last_byte = clock_type::now();
            } else if (r == 0) {
                if (needle == nullptr || output.find(needle, from) != std::string::npos) {
                    return true;
                }
            } else if (errno != EINTR) {
                return false;
            }
            if (clock_type::now() > deadline) {
                return false;
            }
        }
    }

    // Bytes the program sends in answer to `keys`.
    long answer(const std::string &keys)
    {
        std::size_t before = output.size();
        [[maybe_unused]] ssize_t n = ::write(master, keys.data(), keys.size());
        settle();
        return static_cast<long>(output.size() - before);
    }

    bool wait_exit()
    {
        auto deadline = clock_type::now() + std::chrono::milliseconds(patience_ms);
        while (clock_type::now() < deadline) {
            pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
            if (r == pid) {
                exited = true;
                return true;
            }
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[8192];
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) {
                    output.append(buf, static_cast<std::size_t>(n));
                }
            }
        }
        return false;
    }
};

void figure(const char *name, double value, const char *unit = "")
{
    std::printf("%-34s %12.3f %s\n", name, value, unit);
}

void figure(const char *name, long value, const char *unit = "")
{
    std::printf("%-34s %12ld %s\n", name, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    const char *binary = argc > 1 ? argv[1] : RQ417_BINARY;
    session s;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    s.started = clock_type::now();
    s.pid = forkpty(&s.master, nullptr, nullptr, &ws);
    if (s.pid < 0) {
        std::perror("bench_help: forkpty");
        return 1;
    }
    if (s.pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("NO_COLOR");
        ::execl(binary, binary, static_cast<char *>(nullptr));
        std::fprintf(stderr, "bench_help: cannot start %s: %s\n", binary, std::strerror(errno));
        _exit(127);
    }

    bool ok = s.settle("For RQ-417");
    // Esc to the main menu, Bank data, Enter on Bank1, Enter: the channel list of bank 1.
    s.answer("\x1b");
    s.answer("b");
    s.answer("\r");
    std::size_t from = s.output.size();
    [[maybe_unused]] ssize_t w = ::write(s.master, "\r", 1);
    if (!s.settle("Bank no. 1", from)) {
        std::printf("channel list: \"Bank no. 1\" did not appear\n");
        ok = false;
    }

    // F1 until the first page has been sent, then Esc until the list is back; several times.
    constexpr int runs = 20;
    std::vector<double> open_ms;
    std::vector<double> close_ms;
    long open_bytes = 0;
    long close_bytes = 0;
    for (int i = 0; i < runs && ok; ++i) {
        from = s.output.size();
        const auto pressed = clock_type::now();
        w = ::write(s.master, "\x1bOP", 3);
        if (!s.settle("Channel list", from)) {
            std::printf("help: the chapter \"Channel list\" did not appear\n");
            ok = false;
            break;
        }
        open_ms.push_back(std::chrono::duration<double, std::milli>(s.last_byte - pressed).count());
        open_bytes = static_cast<long>(s.output.size() - from);
        from = s.output.size();
        const auto escaped = clock_type::now();
        w = ::write(s.master, "\x1b", 1);
        s.settle();
        close_ms.push_back(
            std::chrono::duration<double, std::milli>(s.last_byte - escaped).count());
        close_bytes = static_cast<long>(s.output.size() - from);
    }
    if (!open_ms.empty()) {
        std::sort(open_ms.begin(), open_ms.end());
        std::sort(close_ms.begin(), close_ms.end());
        figure("f1_to_first_page_median", open_ms[open_ms.size() / 2], "ms");
        figure("f1_to_first_page_max", open_ms.back(), "ms");
        figure("f1_first_page_bytes", open_bytes, "bytes");
        figure("esc_to_list_median", close_ms[close_ms.size() / 2], "ms (with the lone-Esc wait)");
        figure("esc_to_list_bytes", close_bytes, "bytes");
    }

    // F1, then F3: the index, a chapter longer than a page. PgDn against a full repaint.
    s.answer("\x1bOP");
    from = s.output.size();
    w = ::write(s.master, "\x1bOR", 3);
    if (!s.settle("Index", from)) {
        std::printf("help: the index did not appear\n");
        ok = false;
    }
    const long pgdn_bytes = s.answer("\x1b[6~");
    const long pgup_bytes = s.answer("\x1b[5~");
    const long down_link_bytes = s.answer("\x1b[B");
    std::size_t before = s.output.size();
    ::kill(s.pid, SIGCONT);
    s.settle();
    const long repaint_bytes = static_cast<long>(s.output.size() - before);
    figure("help_pgdn_bytes", pgdn_bytes, "bytes");
    figure("help_pgup_bytes", pgup_bytes, "bytes");
    figure("help_down_to_next_link_bytes", down_link_bytes, "bytes");
    figure("help_full_repaint_bytes", repaint_bytes, "bytes");
    if (repaint_bytes > 0) {
        figure("ratio_pgdn_to_full_repaint", static_cast<double>(pgdn_bytes) / repaint_bytes);
        figure("ratio_f1_page_to_full_repaint", static_cast<double>(open_bytes) / repaint_bytes);
    }

    // Esc closes the help; three more close the list, the bank information and the selection;
    // Alt-F, x: File, Exit.
    s.answer("\x1b");
    s.answer("\x1b");
    s.answer("\x1b");
    s.answer("\x1b");
    s.answer("\x1b" "f");
    [[maybe_unused]] ssize_t n = ::write(s.master, "x", 1);
    if (!s.wait_exit()) {
        std::printf("exit: the program did not end after File, Exit; stopped\n");
        ::kill(s.pid, SIGKILL);
        ::wait4(s.pid, &s.status, 0, &s.usage);
        ok = false;
    }
    ok = ok && WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0;
    ::close(s.master);
    return ok ? 0 : 1;
}
