// The help of the real program on a pseudo-terminal (80 x 25, xterm-256color): how long F1 in the
// channel list of bank 1 takes to show its first help page (and Esc to give the list back), and
// how many bytes PgDn in a long chapter (the index) costs against a full repaint of that page.
// Prints one line per figure.
//
//   bench_help [path-to-rq417]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "pty_driver.h"

int main(int argc, char **argv)
{
    const char *binary = argc > 1 ? argv[1] : RQ417_BINARY;
    session s;
    if (!s.start(binary, "bench_help")) {
        return 1;
    }

    bool ok = s.settle("For RQ-417");
    // Esc to the main menu, Bank data, Enter on Bank1, Enter: the channel list of bank 1.
    s.answer("\x1b");
    if (!s.open_bank_1_list()) {
        ok = false;
    }
    std::size_t from = 0;
    [[maybe_unused]] ssize_t w = 0;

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
    const long repaint_bytes = s.repaint();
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
    if (!s.file_exit()) {
        ok = false;
    }
    ok = ok && WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0;
    ::close(s.master);
    return ok ? 0 : 1;
}
