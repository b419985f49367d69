// Screen output of the real program on a pseudo-terminal (80 x 25, xterm-256color): how long the
// first screen takes, how many bytes it costs, how many bytes one menu step costs against a full
// repaint, the same for one step in the channel list of bank 1 and for opening and closing a
// channel editor, and the program's peak memory. Prints one line per figure.
//
//   bench_screen [path-to-rq417]
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
        std::perror("bench_screen: forkpty");
        return 1;
    }
    if (s.pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("NO_COLOR");
        ::execl(binary, binary, static_cast<char *>(nullptr));
        std::fprintf(stderr, "bench_screen: cannot start %s: %s\n", binary, std::strerror(errno));
        _exit(127);
    }

    bool ok = true;
    if (!s.settle("For RQ-417")) {
        std::printf("first screen: the heading \"For RQ-417\" did not appear\n");
        ok = false;
    }
    const long first_bytes = static_cast<long>(s.output.size());
    const double first_ms =
        std::chrono::duration<double, std::milli>(s.last_byte - s.started).count();
    figure("first_screen_time", first_ms, "ms");
    figure("first_screen_bytes", first_bytes, "bytes");

    // Esc leaves the Top menu for the main menu; Down moves the highlight one entry.
    const long esc_bytes = s.answer("\x1b");
    const long down_bytes = s.answer("\x1b[B");
    figure("esc_to_main_menu_bytes", esc_bytes, "bytes");
    figure("down_bytes", down_bytes, "bytes");

    // A continue signal makes the program repaint the whole screen: the cost of a full repaint.
    std::size_t before = s.output.size();
    ::kill(s.pid, SIGCONT);
    s.settle();
    const long repaint_bytes = static_cast<long>(s.output.size() - before);
    figure("full_repaint_bytes", repaint_bytes, "bytes");
    if (repaint_bytes > 0) {
        figure("ratio_down_to_full_repaint", static_cast<double>(down_bytes) / repaint_bytes);
    }
    if (first_bytes > 0) {
        figure("ratio_down_to_first_screen", static_cast<double>(down_bytes) / first_bytes);
    }

    // Bank data, Enter on Bank1, Enter in its information panel: the channel list of bank 1.
    s.answer("b");
    s.answer("\r");
    std::size_t from = s.output.size();
    [[maybe_unused]] ssize_t w = ::write(s.master, "\r", 1);
    if (!s.settle("Bank no. 1", from)) {
        std::printf("channel list: \"Bank no. 1\" did not appear\n");
        ok = false;
    }
    const long list_down_bytes = s.answer("\x1b[B");
    const long editor_open_bytes = s.answer("\r");
    const long editor_close_bytes = s.answer("\x1b");
    before = s.output.size();
    ::kill(s.pid, SIGCONT);
    s.settle();
    const long list_repaint_bytes = static_cast<long>(s.output.size() - before);
    figure("channel_list_down_bytes", list_down_bytes, "bytes");
    figure("channel_editor_open_bytes", editor_open_bytes, "bytes");
    figure("channel_editor_close_bytes", editor_close_bytes, "bytes");
    figure("channel_list_full_repaint_bytes", list_repaint_bytes, "bytes");
    if (list_repaint_bytes > 0) {
        const double repaint = static_cast<double>(list_repaint_bytes);
        figure("ratio_list_down_to_full_repaint", list_down_bytes / repaint);
        figure("ratio_editor_open_to_full_repaint", editor_open_bytes / repaint);
        figure("ratio_editor_close_to_full_repaint", editor_close_bytes / repaint);
    }
    // Esc three times: the list, the bank information and the bank selection close.
    s.answer("\x1b");
    s.answer("\x1b");
    s.answer("\x1b");

    // Alt-F, then x: File, Exit.
    s.answer("\x1b" "f");
    [[maybe_unused]] ssize_t n = ::write(s.master, "x", 1);
    if (!s.wait_exit()) {
        std::printf("exit: the program did not end after File, Exit; stopped\n");
        ::kill(s.pid, SIGKILL);
        ::wait4(s.pid, &s.status, 0, &s.usage);
        ok = false;
    }
    figure("peak_rss", static_cast<long>(s.usage.ru_maxrss), "KiB");
    if (WIFEXITED(s.status)) {
        figure("exit_status", static_cast<long>(WEXITSTATUS(s.status)));
        ok = ok && WEXITSTATUS(s.status) == 0;
    } else if (WIFSIGNALED(s.status)) {
        std::printf("%-34s %12d (signal)\n", "exit_signal", WTERMSIG(s.status));
        ok = false;
    }
    ::close(s.master);
    return ok ? 0 : 1;
}
