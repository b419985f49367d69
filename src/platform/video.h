// The machine under the kit: video memory, cursor, keyboard, time and the console.
//
// The kit writes cells into the in-memory video array directly, as it would into text video
// memory. A backend presents the array: the user's terminal, or the headless screen of the tests.
// Nothing above this layer touches a terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct screen_element {
    unsigned char ch;   // character, code page 437
    unsigned char attr; // bits 0-3 foreground, 4-6 background, 7 blink
};
static_assert(sizeof(screen_element) == 2);

namespace platform {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// Cursor as the BIOS keeps it: row, column and shape word.
struct cursor_state {
    int row = 0;
    int col = 0;
    std::uint16_t shape = 0x0607;
};

// What a backend provides. One backend is active at a time.
class backend {
  public:
    virtual ~backend() = default;
    // Shows the cells and the cursor. Called whenever the program is about to wait.
    virtual void present(const screen_element *cells, const cursor_state &cursor) = 0;
    // Waits for one key and returns its BIOS code. The cells were presented just before.
    virtual std::uint16_t read_key() = 0;
    // True when the display shows colours.
    virtual bool has_colours() const = 0;
    // Rings the bell.
    virtual void bell() = 0;
    // Gives the display back (terminal restored); further calls do nothing.
    virtual void shut_down() = 0;
    // Text written to the console after the screen was given back (the farewell line).
    virtual void console_write(const std::string &text) = 0;

    // What the backend asks of the program around it. A display the user watches keeps real
    // time and ends with the process; the headless screen of the tests takes neither, so a
    // test runs at once and sees the program's end as a value.
    // True when pauses wait their time (false: a pause only presents).
    virtual bool keeps_real_time() const { return true; }
    // True when end_program ends the process (false: it throws program_ended to the caller).
    virtual bool ends_the_process() const { return true; }
};

// Installs a backend; the previous one is shut down and dropped.
void set_backend(std::unique_ptr<backend> b);
backend *current_backend();

// The 25 x 80 video array. Always valid; cells start as blanks in attribute 0x07.
screen_element *video_memory();

cursor_state &cursor();

// Presents the video array now (before a wait the program does not spend reading keys).
void present();

// Presents, then waits for a key.
std::uint16_t read_key();

// The text of the last bracketed paste: read_key gives platform::paste_key (keydecode.h) for a
// paste, and this holds its bytes as the terminal sent them until the next paste.
const std::string &pasted_text();
void set_pasted_text(std::string text);

// Presents, then sleeps.
void pause_ms(int ms);

// Rings the bell (the program does not stall for a sound's duration).
void bell();

// Monotonic clock in milliseconds.
std::int64_t monotonic_ms();

// Time of day in whole seconds.
long time_of_day_seconds();

// True when the program must use the monochrome palette: --mono, NO_COLOR, or no colours.
bool monochrome_wanted();
void set_monochrome_option(bool on);

// Clears the console screen after the display was given back (the text that follows stands at
// the top of the user's screen).
void console_clear();
void console_write(const std::string &text);

// Ends the program: the display is given back, then the process ends with the status. Under a
// backend that does not end the process (the headless one) this throws program_ended instead,
// so tests can observe it.
[[noreturn]] void end_program(int status);

struct program_ended {
    int status;
};

// Thrown by read_key when no key can come: no backend, or the headless script ran out.
struct script_exhausted {};

} // namespace platform
