/*
 * Holds the state of each radio's transfer and turns it into lines of text. Radio threads report
 * through phase, block and finish, which lock mutex_ and change their own row; on a terminal a
 * report then goes to draw_locked, which rewrites all the rows with text. Those two take no lock
 * themselves and rely on the caller holding it. A row number comes from add, so add must run
 * before any report for that row.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>

#include "cli/radio.h"
#include "platform/safe_text.h"

namespace cli {

namespace {

constexpr int bar_width = 20;
constexpr auto redraw_interval = std::chrono::milliseconds(100);

} // namespace

// isatty is asked only about a non-null stream, so terminal_ implies that out_ is set and the
// drawing code needs no null check.
progress_board::progress_board(std::FILE *out)
    : out_(out), terminal_(out && isatty(fileno(out)))
{
}

int progress_board::add(const std::string &device, int phases)
{
    std::lock_guard<std::mutex> hold(mutex_);
    line l;
    l.device = platform::terminal_safe(device); // a name the user gave, shown as it is safe
    l.phases = phases > 0 ? phases : 1;
    l.start = std::chrono::steady_clock::now();
    lines_.push_back(l);
    return static_cast<int>(lines_.size()) - 1;
}

void progress_board::phase(int row, const std::string &name)
{
    std::lock_guard<std::mutex> hold(mutex_);
    line &l = lines_[row];
    l.phase = name;
    ++l.phase_index;
    l.block = 0;
    if (!out_) {
        return;
    }
    if (terminal_) {
        draw_locked(true);
    } else {
        std::fprintf(out_, "%s: %s\n", l.device.c_str(), name.c_str());
        std::fflush(out_);
    }
}

void progress_board::block(int row, int n)
{
    std::lock_guard<std::mutex> hold(mutex_);
    lines_[row].block = n;
    if (terminal_) {
        draw_locked(false);
    }
}

void progress_board::finish(int row, bool ok, bool interrupted)
{
    std::lock_guard<std::mutex> hold(mutex_);
    lines_[row].done = true;
    lines_[row].ok = ok;
    lines_[row].interrupted = interrupted && !ok;
    if (terminal_) {
        draw_locked(true);
    }
}

void progress_board::close()
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (terminal_) {
        draw_locked(true);
    }
}

std::string progress_board::text(const line &l) const
{
    std::size_t width = 0;
    for (const auto &other : lines_) {
        width = std::max(width, other.device.size());
    }
    // The line is one of lines_, so width is at least its size and the subtraction cannot wrap.
    std::string s = l.device + std::string(width - l.device.size(), ' ') + "  ";
    if (l.done) {
        return s + (l.ok ? "done" : l.interrupted ? "interrupted" : "failed");
    }
    char phase[16];
    std::snprintf(phase, sizeof phase, "%-7s", l.phase.c_str());
    s += phase;
    const int total = l.phases * block_count;
    // The time left covers all phases, while the bar and the percent cover the current one. With
    // three phases, a third of the blocks is done when the second begins: after 30 s that leaves
    // 30 * 2 / 1 = 60 s, shown as 1:00.
    const int done = (l.phase_index < 0 ? 0 : l.phase_index) * block_count + l.block;
    const int filled = l.block * bar_width / block_count;
    s += " [" + std::string(filled, '#') + std::string(bar_width - filled, '.') + "]";
    char tail[48];
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - l.start).count();
    if (done > 0) {
        int left = static_cast<int>(elapsed * (total - done) / done + 0.5);
        std::snprintf(tail, sizeof tail, " %3d%%  %d:%02d left", l.block * 100 / block_count,
                      left / 60, left % 60);
    } else {
        std::snprintf(tail, sizeof tail, " %3d%%  -:-- left", l.block * 100 / block_count);
    }
    return s + tail;
}

void progress_board::draw_locked(bool force)
{
    auto now = std::chrono::steady_clock::now();
    if (!force && now - last_draw_ < redraw_interval) {
        return;
    }
    last_draw_ = now;
    // The first Ctrl-C's handler has written its message below the lines: they are drawn afresh
    // under it rather than over it.
    if (!stop_seen_ && stop_flag().load()) {
        stop_seen_ = true;
        drawn_ = 0;
    }
    std::string out;
    // At 0, before the first draw or after a stop message, the rows start at the cursor instead of
    // over earlier ones.
    if (drawn_ > 0) {
        out += "\x1b[" + std::to_string(drawn_) + "A";
    }
    for (const auto &l : lines_) {
        out += "\r\x1b[K" + text(l) + "\n";
    }
    drawn_ = static_cast<int>(lines_.size());
    std::fputs(out.c_str(), out_);
    std::fflush(out_);
}

} // namespace cli
