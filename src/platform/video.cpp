/*
 * Keeps the active backend together with the cells and cursor it shows. Callers change both
 * through the pointer and reference handed out here, and the backend is given them when present,
 * read_key or pause_ms runs. With no backend, presenting, the bell and console text do nothing,
 * while read_key throws.
 */
#include "platform/video.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>

namespace platform {

namespace {

std::unique_ptr<backend> active;
screen_element cells[screen_rows * screen_cols];
cursor_state cursor_now;
bool mono_option = false;

// The constructor fills the array during static initialization; zeroed storage alone would leave
// attribute 0 instead of 0x07.
struct blank_cells {
    blank_cells()
    {
        for (auto &c : cells) {
            c = {' ', 0x07};
        }
    }
} init_cells;

} // namespace

void set_backend(std::unique_ptr<backend> b)
{
    // The old backend is shut down before the move destroys it. A null argument leaves none
    // active.
    if (active) {
        active->shut_down();
    }
    active = std::move(b);
}

backend *current_backend()
{
    return active.get();
}

screen_element *video_memory()
{
    return cells;
}

cursor_state &cursor()
{
    return cursor_now;
}

void present()
{
    if (active) {
        active->present(cells, cursor_now);
    }
}

std::uint16_t read_key()
{
    if (!active) {
        // Without a display nothing can be typed; behave as a script that ran out.
        throw script_exhausted{};
    }
    active->present(cells, cursor_now);
    return active->read_key();
}

namespace
{
std::string last_paste;
} // namespace

const std::string &pasted_text()
{
    return last_paste;
}

void set_pasted_text(std::string text)
{
    last_paste = std::move(text);
}

void pause_ms(int ms)
{
    present();
    // With no backend the pause still sleeps; zero or a negative time only presents.
    if (ms > 0 && (!active || active->keeps_real_time())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void bell()
{
    if (active) {
        active->bell();
    }
}

std::int64_t monotonic_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long time_of_day_seconds()
{
    return static_cast<long>(std::time(nullptr));
}

void set_monochrome_option(bool on)
{
    mono_option = on;
}

bool monochrome_wanted()
{
    if (mono_option) {
        return true;
    }
    const char *no_colour = std::getenv("NO_COLOR");
    // A NO_COLOR that is set but empty counts as unset.
    if (no_colour && *no_colour) {
        return true;
    }
    return active && !active->has_colours();
}

void console_clear()
{
    for (auto &c : cells) {
        c = {' ', 0x07};
    }
    // The cursor goes home but keeps its shape.
    cursor_now.row = 0;
    cursor_now.col = 0;
}

void console_write(const std::string &text)
{
    if (active) {
        active->console_write(text);
    }
}

void end_program(int status)
{
    // Thrown before shut_down, so the backend is still active for whoever catches it.
    if (active && !active->ends_the_process()) {
        throw program_ended{status};
    }
    if (active) {
        // std::exit does not unwind the callers' stack, so the display is given back explicitly
        // first.
        active->shut_down();
    }
    std::exit(status);
}

} // namespace platform
