// Drives the real program on a pseudo-terminal (80 x 25, xterm-256color) for the benchmarks: starts
// it, sends keys, keeps every byte it sends back and waits until the screen is quiet, and ends it
// through File, Exit. Also prints the benchmarks' figures.
#pragma once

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

    // Starts `binary` on a new pseudo-terminal of 80 x 25; `who` names the benchmark in the
    // messages. False (with a message) when no pseudo-terminal could be had.
    bool start(const char *binary, const char *who)
    {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        started = clock_type::now();
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) {
            std::fprintf(stderr, "%s: forkpty: %s\n", who, std::strerror(errno));
            return false;
        }
        if (pid == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::unsetenv("NO_COLOR");
            ::execl(binary, binary, static_cast<char *>(nullptr));
            std::fprintf(stderr, "%s: cannot start %s: %s\n", who, binary, std::strerror(errno));
            _exit(127);
        }
        return true;
    }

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

    // Bytes of a full repaint: a continue signal makes the program repaint the whole screen.
    long repaint()
    {
        std::size_t before = output.size();
        ::kill(pid, SIGCONT);
        settle();
        return static_cast<long>(output.size() - before);
    }

    // From the main menu: Bank data, Enter on Bank1, Enter in its information panel, which opens
    // the channel list of bank 1. False (with a message) when the list did not appear.
    bool open_bank_1_list()
    {
        answer("b");
        answer("\r");
        std::size_t from = output.size();
        [[maybe_unused]] ssize_t w = ::write(master, "\r", 1);
        if (!settle("Bank no. 1", from)) {
            std::printf("channel list: \"Bank no. 1\" did not appear\n");
            return false;
        }
        return true;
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

    // From the main menu: Alt-F, then x (File, Exit), and the wait for the program to end; one
    // that does not end is killed, and the answer is false (with a message).
    bool file_exit()
    {
        answer("\x1b" "f");
        [[maybe_unused]] ssize_t n = ::write(master, "x", 1);
        if (!wait_exit()) {
            std::printf("exit: the program did not end after File, Exit; stopped\n");
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return false;
        }
        return true;
    }
};

inline void figure(const char *name, double value, const char *unit = "")
{
    std::printf("%-34s %12.3f %s\n", name, value, unit);
}

inline void figure(const char *name, long value, const char *unit = "")
{
    std::printf("%-34s %12ld %s\n", name, value, unit);
}
