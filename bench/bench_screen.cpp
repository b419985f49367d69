// Screen output of the real program on a pseudo-terminal (80 x 25, xterm-256color): how long the
// first screen takes, how many bytes it costs, how many bytes one menu step costs against a full
// repaint, the same for one step in the channel list of bank 1 and for opening and closing a
// channel editor, for Alt-S (a sort) and Alt-Backspace (its undo) in that list, for marking one
// channel with Ins and for a bulk change of all 20 channels, and the
// program's peak memory. Prints one line per figure.
//
//   bench_screen [path-to-rq417]
#include <chrono>
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include "pty_driver.h"

int main(int argc, char **argv)
{
    const char *binary = argc > 1 ? argv[1] : RQ417_BINARY;
    session s;
    if (!s.start(binary, "bench_screen")) {
        return 1;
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
    const long repaint_bytes = s.repaint();
    figure("full_repaint_bytes", repaint_bytes, "bytes");
    if (repaint_bytes > 0) {
        figure("ratio_down_to_full_repaint", static_cast<double>(down_bytes) / repaint_bytes);
    }
    if (first_bytes > 0) {
        figure("ratio_down_to_first_screen", static_cast<double>(down_bytes) / first_bytes);
    }

    // Bank data, Enter on Bank1, Enter in its information panel: the channel list of bank 1.
    if (!s.open_bank_1_list()) {
        ok = false;
    }
    const long list_down_bytes = s.answer("\x1b[B");
    const long editor_open_bytes = s.answer("\r");
    const long editor_close_bytes = s.answer("\x1b");
    const long list_repaint_bytes = s.repaint();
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
    // Channel 001 stored in use (Enter, a frequency, Enter), then Alt-S sorts it to the top and
    // Alt-Backspace undoes the sort: the bytes of each, as for Down.
    s.answer("\r");
    s.answer("145.5");
    s.answer("\r");
    const long sort_bytes = s.answer("\x1bs");
    const long undo_bytes = s.answer("\x1b\x7f");
    figure("channel_list_alt_s_bytes", sort_bytes, "bytes");
    figure("channel_list_undo_bytes", undo_bytes, "bytes");
    if (list_repaint_bytes > 0) {
        const double repaint = static_cast<double>(list_repaint_bytes);
        figure("ratio_alt_s_to_full_repaint", sort_bytes / repaint);
        figure("ratio_undo_to_full_repaint", undo_bytes / repaint);
    }
    if (list_down_bytes > 0) {
        figure("ratio_alt_s_to_list_down", static_cast<double>(sort_bytes) / list_down_bytes);
        figure("ratio_undo_to_list_down", static_cast<double>(undo_bytes) / list_down_bytes);
    }
    // The edit undone too: the image is the blank one again, and Exit has nothing to ask.
    s.answer("\x1b\x7f");
    // Ins marks one channel (its line and the count on row 24 change, the highlight moves on).
    const long mark_bytes = s.answer("\x1b[2~");
    figure("channel_list_mark_one_bytes", mark_bytes, "bytes");
    if (list_down_bytes > 0) {
        figure("ratio_mark_one_to_list_down", static_cast<double>(mark_bytes) / list_down_bytes);
    }
    if (list_repaint_bytes > 0) {
        figure("ratio_mark_one_to_full_repaint",
               static_cast<double>(mark_bytes) / static_cast<double>(list_repaint_bytes));
    }
    // A bulk change of the 20 channels of bank 1: Ctrl-A marks them all (the one marked goes
    // first, so Ctrl-A twice), Enter opens the bulk editor, Tab Tab and 88 choose the receive
    // tone 88.5, Enter stores it into all 20. The bytes of each key and of the whole change; then
    // Alt-Backspace undoes it, and Ctrl-A unmarks.
    s.answer("\x01");
    const long mark_all_bytes = s.answer("\x01");
    long bulk_bytes = mark_all_bytes;
    const long bulk_open_bytes = s.answer("\r");
    bulk_bytes += bulk_open_bytes;
    for (const char *key : {"\t", "\t", "8", "8"}) {
        bulk_bytes += s.answer(key);
    }
    const long bulk_ok_bytes = s.answer("\r");
    bulk_bytes += bulk_ok_bytes;
    figure("channel_list_mark_all_bytes", mark_all_bytes, "bytes");
    figure("bulk_editor_open_bytes", bulk_open_bytes, "bytes");
    figure("bulk_change_20_ok_bytes", bulk_ok_bytes, "bytes");
    figure("bulk_change_20_total_bytes", bulk_bytes, "bytes");
    if (list_repaint_bytes > 0) {
        const double repaint = static_cast<double>(list_repaint_bytes);
        figure("ratio_bulk_ok_to_full_repaint", bulk_ok_bytes / repaint);
        figure("ratio_bulk_total_to_full_repaint", bulk_bytes / repaint);
    }
    s.answer("\x1b\x7f");
    s.answer("\x01");
    // Esc three times: the list, the bank information and the bank selection close.
    s.answer("\x1b");
    s.answer("\x1b");
    s.answer("\x1b");

    // Alt-F, then x: File, Exit.
    if (!s.file_exit()) {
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
