#include "platform/terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string_view>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/serial.h"

namespace platform {

cursor_look cursor_look_of_shape(std::uint16_t shape)
{
    if (shape & 0x2000) {
        return cursor_look::hidden;
    }
    int start = (shape >> 8) & 0x1F;
    return start > 2 ? cursor_look::underline : cursor_look::block;
}

cell_look cell_look_of_attribute(unsigned char attr, colour_depth depth)
{
    // CGA order (black, blue, green, cyan, red, magenta, brown, light grey) in curses numbers.
    static constexpr int curses_of_cga[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    cell_look look;
    look.blink = (attr & 0x80) != 0;
    switch (depth) {
    case colour_depth::mono:
        look.blank = fg == bg;
        look.reverse = bg != 0;
        look.bold = (fg & 0x08) != 0;
        break;
    case colour_depth::eight:
        look.fg = curses_of_cga[fg & 0x07];
        look.bg = curses_of_cga[bg];
        look.bold = (fg & 0x08) != 0;
        break;
    case colour_depth::sixteen:
        look.fg = curses_of_cga[fg & 0x07] + ((fg & 0x08) ? 8 : 0);
        look.bg = curses_of_cga[bg];
        break;
    }
    return look;
}

glyph_fallback fallback_of_code(unsigned char code)
{
    // VT100 line-drawing letters: l ┌ k ┐ m └ j ┘ q ─ x │ t ├ u ┤ v ┴ w ┬ n ┼ a ▒ 0 █ ` ◆
    // f ° g ± ~ · , ← + → . ↓ - ↑ y ≤ z ≥ { π } £ o ⎺ s ⎽
    // The scroll bar's thumb (0xB2) is the solid block, so it stands out from its track (0xB0).
    // The half blocks are not full blocks: the lower and upper halves are the bottom and top scan
    // lines, and the left and right halves the brackets that face the same way as their outer
    // edge, so the drop-down mark of a string field reads "[↓]".
    struct acs_code {
        unsigned char code;
        char letter;
    };
    static constexpr acs_code line_drawing[] = {
        {0x04, '`'}, {0x10, '+'}, {0x11, ','}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'},
        {0x1B, ','}, {0x1E, '-'}, {0x1F, '.'}, {0x9C, '}'}, {0xB0, 'a'}, {0xB1, 'a'},
        {0xB2, '0'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB7, 'k'},
        {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'},
        {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'},
        {0xC4, 'q'}, {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'},
        {0xCA, 'v'}, {0xCB, 'w'}, {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'},
        {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'},
        {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'}, {0xDA, 'l'}, {0xDB, '0'},
        {0xDC, 's'}, {0xDF, 'o'}, {0xE3, '{'}, {0xF1, 'g'},
        {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'}, {0xFE, '~'},
    };
    // ASCII look-alikes of 0x00-0x1F and of 0x7F-0xFF.
    static constexpr std::string_view low = " oo****.#o#mf***><|!PS_|^v><L-^v";
    static constexpr std::string_view high = "^"
                                             "CueaaaaceeeiiiAA"
                                             "EaAooouuyOUcLYPf"
                                             "aiounNao?--24!<>"
                                             "###|++++++|+++++"
                                             "++++-++++++++=++"
                                             "++++++++++++#][#"
                                             "aBGpSsutFTOd8fen"
                                             "=+><()/~o..Vn2# ";
    static_assert(low.size() == 0x20 && high.size() == 0x81);
    for (const auto &a : line_drawing) {
        if (a.code == code) {
            return {a.letter, true};
        }
    }
    if (code < 0x20) {
        return {low[code], false};
    }
    if (code >= 0x7F) {
        return {high[code - 0x7F], false};
    }
    return {static_cast<char>(code), false};
}

namespace {

constexpr int esc_wait_ms = 30;
// A paste whose end mark does not come within this wait of its last byte has ended (a terminal
// that lost it must not leave the keyboard dead).
constexpr int paste_wait_ms = 1000;
// The most of one paste that is kept; the rest is read and dropped.
constexpr std::size_t paste_kept = 4096;
constexpr int cell_count = screen_rows * screen_cols;

// What the signal handlers need, set up before they are installed. Only async-signal-safe
// calls touch it from a handler: write(2), tcsetattr, sigaction, raise, _exit.
struct escape_text {
    char text[512];
    std::size_t length = 0;
};

struct tty_state {
    volatile std::sig_atomic_t active = 0;  // the terminal is in the program's mode
    volatile std::sig_atomic_t repaint = 0; // the screen must be painted afresh
    int in_fd = STDIN_FILENO;
    int out_fd = STDOUT_FILENO;
    int wake_fd = -1; // write end of the self-pipe
    termios shell{};
    termios program{};
    escape_text leave; // gives the terminal back: attributes, cursor, main screen
    escape_text enter; // takes it again: the alternate screen
};

tty_state tty;

constexpr int terminate_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int other_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};

struct saved_action {
    int sig;
    struct sigaction action;
};
saved_action previous_actions[std::size(terminate_signals) + std::size(crash_signals) +
                              std::size(other_signals)];

sigset_t handled_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : terminate_signals) {
        sigaddset(&set, s);
    }
    for (int s : crash_signals) {
        sigaddset(&set, s);
    }
    for (int s : other_signals) {
        sigaddset(&set, s);
    }
    return set;
}

// Blocks the handled signals for the life of the object, so a handler never sees half-set state.
class signals_blocked {
  public:
    signals_blocked()
    {
        sigset_t set = handled_set();
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~signals_blocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    signals_blocked(const signals_blocked &) = delete;
    signals_blocked &operator=(const signals_blocked &) = delete;

  private:
    sigset_t old_;
};

void write_all(int fd, const char *text, std::size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void wake_main_loop()
{
    int saved = errno;
    if (tty.wake_fd >= 0) {
        char c = 'w';
        [[maybe_unused]] ssize_t n = ::write(tty.wake_fd, &c, 1);
    }
    errno = saved;
}

// Async-signal-safe: the precomputed escapes and the saved terminal modes.
void give_back_now()
{
    if (tty.active) {
        tty.active = 0;
        write_all(tty.out_fd, tty.leave.text, tty.leave.length);
        tcsetattr(tty.in_fd, TCSANOW, &tty.shell);
    }
}

void take_again_now()
{
    if (!tty.active) {
        tcsetattr(tty.in_fd, TCSANOW, &tty.program);
        write_all(tty.out_fd, tty.enter.text, tty.enter.length);
        tty.active = 1;
    }
}

const struct sigaction *previous_action(int sig)
{
    for (const auto &p : previous_actions) {
        if (p.sig == sig) {
            return &p.action;
        }
    }
    return nullptr;
}

void on_resize(int)
{
    wake_main_loop();
}

void on_continue(int)
{
    tty.repaint = 1;
    wake_main_loop();
}

void on_terminate(int sig)
{
    // The serial port is given back as the terminal is: a port left with its exclusive flag and
    // the transfer's settings would refuse the next program that opens it.
    release_serial_ports_now();
    give_back_now();
    _exit(128 + sig);
}

void on_stop(int);

void install_stop_handler()
{
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sa.sa_mask = handled_set();
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
}

// A stop from outside (raw mode makes ^Z a key): give the terminal back, stop, and take it again
// when continued.
void on_stop(int)
{
    int saved = errno;
    bool was_active = tty.active != 0;
    give_back_now();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    install_stop_handler();
    if (was_active) {
        take_again_now();
    }
    tty.repaint = 1;
    wake_main_loop();
    errno = saved;
}

void on_crash(int sig, siginfo_t *info, void *)
{
    release_serial_ports_now();
    give_back_now();
    if (const struct sigaction *old = previous_action(sig)) {
        sigaction(sig, old, nullptr);
    } else {
        signal(sig, SIG_DFL);
    }
    // A fault the processor raised happens again when the handler returns, now under the
    // previous action (a debugger's or sanitizer's report, or the core dump); a sent signal is
    // sent again.
    if (info && info->si_code > 0 && sig != SIGABRT && sig != SIGQUIT) {
        return;
    }
    raise(sig);
}

std::terminate_handler previous_terminate = nullptr;

// An exception nobody caught: the terminal comes back first, so its message is seen.
void on_uncaught()
{
    release_serial_ports_now();
    give_back_now();
    if (previous_terminate) {
        previous_terminate();
    }
    std::abort();
}

void save_previous_actions()
{
    std::size_t i = 0;
    auto save = [&i](int s) {
        previous_actions[i].sig = s;
        sigaction(s, nullptr, &previous_actions[i].action);
        ++i;
    };
    for (int s : terminate_signals) {
        save(s);
    }
    for (int s : crash_signals) {
        save(s);
    }
    for (int s : other_signals) {
        save(s);
    }
}

// A signal ignored when the program started (nohup, a background job) stays ignored.
bool was_ignored(int sig)
{
    const struct sigaction *old = previous_action(sig);
    return old && !(old->sa_flags & SA_SIGINFO) && old->sa_handler == SIG_IGN;
}

void install_handlers()
{
    struct sigaction sa {};
    sa.sa_mask = handled_set();
    sa.sa_handler = on_terminate;
    for (int s : terminate_signals) {
        if (!was_ignored(s)) {
            sigaction(s, &sa, nullptr);
        }
    }
    struct sigaction crash {};
    crash.sa_mask = handled_set();
    crash.sa_sigaction = on_crash;
    crash.sa_flags = SA_SIGINFO | SA_NODEFER;
    for (int s : crash_signals) {
        sigdelset(&crash.sa_mask, s);
    }
    for (int s : crash_signals) {
        if (!was_ignored(s)) {
            sigaction(s, &crash, nullptr);
        }
    }
    // The rest of the program reads and writes files and the serial port: a resize must not
    // interrupt those calls.
    struct sigaction wake {};
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = SA_RESTART;
    wake.sa_handler = on_resize;
    sigaction(SIGWINCH, &wake, nullptr);
    wake.sa_handler = on_continue;
    sigaction(SIGCONT, &wake, nullptr);
    install_stop_handler();
}

void restore_previous_actions()
{
    for (const auto &p : previous_actions) {
        if (p.sig != 0) {
            sigaction(p.sig, &p.action, nullptr);
        }
    }
}

// A terminfo string without its padding marks ($<5>), or empty when the terminal has none.
std::string capability(const char *name)
{
    const char *s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char *>(-1)) {
        return {};
    }
    std::string out;
    for (const char *p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char *end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

void set_escape(escape_text &e, const std::string &text)
{
    e.length = std::min(text.size(), sizeof e.text);
    std::memcpy(e.text, text.data(), e.length);
}

bool locale_is_utf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

class terminal_backend;
terminal_backend *live = nullptr;

class terminal_backend final : public backend {
  public:
    terminal_backend() = default;
    ~terminal_backend() override;
    terminal_backend(const terminal_backend &) = delete;
    terminal_backend &operator=(const terminal_backend &) = delete;

    // Takes over the terminal; a failure with a message for the user when it cannot.
    platform::outcome start();

    void present(const screen_element *cells, const cursor_state &cursor) override;
    std::uint16_t read_key() override;
    bool has_colours() const override { return depth_ != colour_depth::mono; }
    void bell() override;
    void shut_down() override;
    void console_write(const std::string &text) override;

  private:
    struct glyph {
        bool wide = false;
        wchar_t wc = L' ';
        chtype narrow = ' ';
    };

    void set_up_colours();
    void build_glyphs();
    void ask_for_full_size(const char *term);
    void build_escapes();
    std::string bracketed_paste(bool on) const;
    void read_paste();
    bool handle_events();
    void paint();
    void paint_notice();
    void put_cell(int row, int col, screen_element e, colour_depth depth);
    void place_cursor();
    void send_now(const std::string &text);
    short pair_of(int fg, int bg) const;
    bool wait_for_input(int timeout_ms);
    [[noreturn]] void terminal_lost();

    SCREEN *screen_ = nullptr;
    bool in_curses_ = false; // between newterm and endwin
    bool shut_ = false;
    colour_depth depth_ = colour_depth::mono;
    int colours_per_row_ = 8; // foreground colours in the pair table
    bool pair_zero_used_ = false;
    key_quirks quirks_;
    std::array<glyph, 256> glyphs_{};
    std::string cursor_style_; // terminfo Ss: DECSCUSR, or empty
    std::string term_;         // TERM
    std::string style_to_send_;
    bool style_used_ = false;
    int wake_read_ = -1;
    int wake_write_ = -1;

    std::array<screen_element, cell_count> wanted_{};
    std::array<screen_element, cell_count> shown_{};
    cursor_state wanted_cursor_;
    bool have_wanted_ = false;
    bool all_dirty_ = true;
    colour_depth painted_depth_ = colour_depth::mono;
    int cursor_sent_ = -1; // cursor_look last sent; -1 unknown
    bool showing_notice_ = false;
    int notice_rows_ = 0;
    int notice_cols_ = 0;
    std::string input_;
};

platform::outcome terminal_backend::start()
{
    using platform::outcome;
    std::setlocale(LC_ALL, "");
    if (tcgetattr(tty.in_fd, &tty.shell) != 0) {
        const int error = errno;
        return outcome::failure(std::string("rq417: cannot read the terminal's settings: ") +
                                    std::strerror(error),
                                error);
    }
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        const int error = errno;
        return outcome::failure(
            std::string("rq417: cannot set up the terminal: ") + std::strerror(error), error);
    }
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    const char *term = std::getenv("TERM");
    term_ = term ? term : "";
    // Our handlers replace those ncurses would install; the ones from before come back at the end.
    save_previous_actions();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        if (term == nullptr || *term == '\0') {
            return outcome::failure("rq417: the terminal type is not set (TERM)");
        }
        return outcome::failure(std::string("rq417: the terminal type \"") + term +
                                "\" is not known (TERM)");
    }
    in_curses_ = true;
    if (capability("cup").empty()) {
        shut_down();
        return outcome::failure(std::string("rq417: the terminal \"") + (term ? term : "") +
                                "\" cannot move the cursor; a full-screen terminal is needed");
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    typeahead(-1);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // Every byte as it comes, all eight bits, no flow control: ^S, ^Q, ^C, ^Z are keys.
    termios t{};
    tcgetattr(tty.in_fd, &t);
    t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | BRKINT |
                                        PARMRK);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(tty.in_fd, TCSANOW, &t);
    def_prog_mode();
    tty.program = t;

    set_up_colours();
    build_glyphs();
    ask_for_full_size(term);
    cursor_style_ = capability("Ss");
    quirks_.utf8_text = locale_is_utf8();
    quirks_.meta_sends_8bit = !quirks_.utf8_text && tigetflag("km") > 0;
    // Terminals set the erase character to what their Backspace key sends.
    quirks_.backspace_sends_ctrl_h = tty.shell.c_cc[VERASE] == 0x08;

    {
        signals_blocked blocked;
        tty.wake_fd = wake_write_;
        build_escapes();
        tty.active = 1;
        tty.repaint = 0;
        install_handlers();
    }
    // A paste comes marked, so that its text is never taken as keys; the escapes that give the
    // terminal back turn the marks off again.
    send_now(bracketed_paste(true));
    // The window may have changed size before the handler was there to hear of it.
    wake_main_loop();
    live = this;
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        at_exit_registered = true;
        previous_terminate = std::set_terminate(on_uncaught);
        std::atexit([] {
            if (live) {
                live->shut_down();
            }
        });
    }
    return outcome::done();
}

terminal_backend::~terminal_backend()
{
    shut_down();
    if (screen_) {
        delscreen(screen_);
    }
    if (wake_read_ >= 0) {
        ::close(wake_read_);
    }
    if (wake_write_ >= 0) {
        ::close(wake_write_);
    }
    if (live == this) {
        live = nullptr;
    }
}

// Most terminals open with 24 rows, one short of the screen. Terminals of the xterm family take
// a request to resize their text area (a window operation, which the user may have disabled);
// it is sent once, only when the window is too small, and never makes it smaller. Whether it
// worked shows as a resize like any other.
void terminal_backend::ask_for_full_size(const char *term)
{
    if (LINES >= screen_rows && COLS >= screen_cols) {
        return;
    }
    if (term == nullptr || std::strncmp(term, "xterm", 5) != 0) {
        return;
    }
    char request[32];
    std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", std::max(LINES, screen_rows),
                  std::max(COLS, screen_cols));
    send_now(request);
}

void terminal_backend::set_up_colours()
{
    depth_ = colour_depth::mono;
    if (!has_colors() || start_color() != OK) {
        return;
    }
    // Pair 0 keeps the terminal's own colours: the monochrome look and the notice use them, and
    // returning to it after each update costs the least.
    use_default_colors();
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
        depth_ = colour_depth::sixteen;
        colours_per_row_ = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        depth_ = colour_depth::eight;
        colours_per_row_ = 8;
    } else {
        return;
    }
    // Pair 0 stands in for light grey on black only where the terminal has no pair to spare.
    pair_zero_used_ = COLOR_PAIRS <= colours_per_row_ * 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < colours_per_row_; ++fg) {
            short p = pair_of(fg, bg);
            if (p != 0) {
                init_pair(p, static_cast<short>(fg), static_cast<short>(bg));
            }
        }
    }
}

short terminal_backend::pair_of(int fg, int bg) const
{
    int index = bg * colours_per_row_ + fg;
    return static_cast<short>(pair_zero_used_ ? (index ^ COLOR_WHITE) : index + 1);
}

void terminal_backend::build_glyphs()
{
    for (int code = 0; code < 256; ++code) {
        glyph &g = glyphs_[code];
        auto cp = static_cast<wchar_t>(cp437_codepoint(static_cast<unsigned char>(code)));
        if ((cp >= 0x20 && cp < 0x7F) || ::wcwidth(cp) == 1) {
            g.wide = true;
            g.wc = cp;
            continue;
        }
        glyph_fallback f = fallback_of_code(static_cast<unsigned char>(code));
        g.wide = false;
        g.narrow = f.acs ? NCURSES_ACS(f.ch) : static_cast<chtype>(static_cast<unsigned char>(f.ch));
    }
}

// The escape that turns bracketed paste on or off: the terminal's own (terminfo BE and BD), or
// the xterm one for the families that take it without naming it; empty for the others, whose
// pastes arrive unmarked as before.
std::string terminal_backend::bracketed_paste(bool on) const
{
    std::string named = capability(on ? "BE" : "BD");
    if (!named.empty()) {
        return named;
    }
    for (const char *family : {"xterm", "rxvt", "screen", "tmux", "foot", "alacritty", "kitty"}) {
        if (term_.rfind(family, 0) == 0) {
            return on ? "\x1b[?2004h" : "\x1b[?2004l";
        }
    }
    return {};
}

void terminal_backend::build_escapes()
{
    std::string leave = capability("sgr0") + capability("cnorm") + bracketed_paste(false);
    if (style_used_) {
        leave += capability("Se");
    }
    std::string rmcup = capability("rmcup");
    if (!rmcup.empty()) {
        leave += rmcup;
    } else {
        // No alternate screen: leave the cursor below the picture.
        std::string cup = capability("cup");
        if (!cup.empty()) {
            if (const char *to = tiparm(cup.c_str(), LINES - 1, 0)) {
                leave += to;
            }
        }
        leave += "\r\n";
    }
    signals_blocked blocked;
    set_escape(tty.leave, leave);
    set_escape(tty.enter, capability("smcup") + bracketed_paste(true));
}

void terminal_backend::shut_down()
{
    if (shut_) {
        return;
    }
    shut_ = true;
    if (!in_curses_) {
        return;
    }
    {
        signals_blocked blocked;
        tty.active = 0;
        if (style_used_) {
            send_now(capability("Se"));
        }
        send_now(bracketed_paste(false));
        endwin();
        in_curses_ = false;
        tcsetattr(tty.in_fd, TCSANOW, &tty.shell);
        tty.wake_fd = -1;
        restore_previous_actions();
    }
    std::fflush(stdout);
}

void terminal_backend::console_write(const std::string &text)
{
    // The text belongs on the user's own screen, not the program's.
    shut_down();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void terminal_backend::bell()
{
    if (!shut_) {
        ::beep();
    }
}

void terminal_backend::present(const screen_element *cells, const cursor_state &cursor)
{
    if (shut_) {
        return;
    }
    std::copy(cells, cells + cell_count, wanted_.begin());
    wanted_cursor_ = cursor;
    have_wanted_ = true;
    handle_events();
    paint();
}

// Takes in what the signal handlers reported: a new size, a stop and continue.
bool terminal_backend::handle_events()
{
    char buf[64];
    bool woken = false;
    while (::read(wake_read_, buf, sizeof buf) > 0) {
        woken = true;
    }
    bool repaint = tty.repaint != 0;
    tty.repaint = 0;
    if (!woken && !repaint) {
        return false;
    }
    if (repaint) {
        // Stopped and continued: whoever had the terminal meanwhile may have changed its modes.
        tcsetattr(tty.in_fd, TCSANOW, &tty.program);
    }
    winsize ws{};
    if (ioctl(tty.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS)) {
        resizeterm(ws.ws_row, ws.ws_col);
        build_escapes();
        repaint = true;
    }
    if (repaint) {
        werase(stdscr);
        clearok(curscr, TRUE);
        all_dirty_ = true;
        cursor_sent_ = -1;
        showing_notice_ = false;
    }
    return true;
}

void terminal_backend::paint()
{
    if (!have_wanted_) {
        return;
    }
    if (LINES < screen_rows || COLS < screen_cols) {
        paint_notice();
        return;
    }
    if (showing_notice_) {
        showing_notice_ = false;
        werase(stdscr);
        all_dirty_ = true;
    }
    colour_depth depth = monochrome_wanted() ? colour_depth::mono : depth_;
    if (depth != painted_depth_) {
        painted_depth_ = depth;
        all_dirty_ = true;
    }
    for (int i = 0; i < cell_count; ++i) {
        const screen_element e = wanted_[i];
        if (all_dirty_ || e.ch != shown_[i].ch || e.attr != shown_[i].attr) {
            put_cell(i / screen_cols, i % screen_cols, e, depth);
            shown_[i] = e;
        }
    }
    all_dirty_ = false;
    place_cursor();
    wrefresh(stdscr);
    if (!style_to_send_.empty()) {
        send_now(style_to_send_);
        style_to_send_.clear();
    }
}

void terminal_backend::send_now(const std::string &text)
{
    write_all(tty.out_fd, text.data(), text.size());
}

void terminal_backend::paint_notice()
{
    if (showing_notice_ && notice_rows_ == LINES && notice_cols_ == COLS) {
        return;
    }
    showing_notice_ = true;
    notice_rows_ = LINES;
    notice_cols_ = COLS;
    werase(stdscr);
    char size[64];
    std::snprintf(size, sizeof size, "This window is %d x %d.", COLS, LINES);
    const std::string lines[] = {"rq417 needs a window of at least 80 x 25", size,
                                 "Make the window larger; in tmux, give the pane 25 rows",
                                 "(tmux resize-pane -y 25, or a window of 26 rows)."};
    constexpr int line_count = static_cast<int>(std::size(lines));
    int top = (LINES - line_count) / 2;
    if (top < 0) {
        top = 0;
    }
    for (int k = 0; k < line_count && top + k < LINES; ++k) {
        int width = static_cast<int>(lines[k].size());
        int col = COLS > width ? (COLS - width) / 2 : 0;
        mvwaddnstr(stdscr, top + k, col, lines[k].c_str(), COLS - col);
    }
    if (cursor_sent_ != static_cast<int>(cursor_look::hidden)) {
        curs_set(0);
        cursor_sent_ = static_cast<int>(cursor_look::hidden);
    }
    wrefresh(stdscr);
}

void terminal_backend::put_cell(int row, int col, screen_element e, colour_depth depth)
{
    const cell_look look = cell_look_of_attribute(e.attr, depth);
    attr_t a = A_NORMAL;
    if (look.bold) {
        a |= A_BOLD;
    }
    if (look.blink) {
        a |= A_BLINK;
    }
    if (look.reverse) {
        a |= A_REVERSE;
    }
    short pair = depth == colour_depth::mono ? 0 : pair_of(look.fg, look.bg);
    const glyph &g = glyphs_[look.blank ? ' ' : e.ch];
    if (g.wide) {
        wchar_t text[2] = {g.wc, L'\0'};
        cchar_t cc;
        setcchar(&cc, text, a, pair, nullptr);
        mvwadd_wch(stdscr, row, col, &cc);
    } else {
        mvwaddch(stdscr, row, col, g.narrow | a | COLOR_PAIR(pair));
    }
}

void terminal_backend::place_cursor()
{
    const cursor_state &c = wanted_cursor_;
    cursor_look look = cursor_look_of_shape(c.shape);
    if (c.row < 0 || c.row >= screen_rows || c.col < 0 || c.col >= screen_cols) {
        look = cursor_look::hidden;
    }
    if (look != cursor_look::hidden) {
        wmove(stdscr, c.row, c.col);
    }
    if (static_cast<int>(look) == cursor_sent_) {
        return;
    }
    if (cursor_sent_ < 0) {
        // State unknown (after a stop): pass through another state so the wanted one is sent.
        curs_set(look == cursor_look::hidden ? 1 : 0);
    }
    if (look == cursor_look::hidden) {
        curs_set(0);
    } else if (!cursor_style_.empty()) {
        curs_set(1);
        // DECSCUSR: 4 steady underline, 2 steady block. Sent after the update, which ncurses
        // writes from a buffer of its own.
        if (const char *s = tiparm(cursor_style_.c_str(), look == cursor_look::underline ? 4 : 2)) {
            style_to_send_ = s;
        }
        if (!style_used_) {
            style_used_ = true;
            build_escapes();
        }
    } else {
        // The terminal's normal cursor is usually the underline, its very visible one the block.
        curs_set(look == cursor_look::underline ? 1 : 2);
    }
    cursor_sent_ = static_cast<int>(look);
}

bool terminal_backend::wait_for_input(int timeout_ms)
{
    const std::int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        int wait = -1;
        if (timeout_ms >= 0) {
            std::int64_t left = deadline - monotonic_ms();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd fds[2] = {{tty.in_fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        int r = ::poll(fds, 2, wait);
        if (r < 0) {
            if (errno == EINTR) {
                if (handle_events()) {
                    paint();
                }
                continue;
            }
            terminal_lost();
        }
        if (r == 0) {
            return false;
        }
        if (fds[1].revents & POLLIN) {
            if (handle_events()) {
                paint();
            }
        }
        if (fds[0].revents & POLLNVAL) {
            terminal_lost();
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[256];
            ssize_t n = ::read(tty.in_fd, buf, sizeof buf);
            if (n > 0) {
                input_.append(buf, static_cast<std::size_t>(n));
                return true;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                terminal_lost();
            }
        }
    }
}

void terminal_backend::terminal_lost()
{
    // The terminal hung up: nobody is left to answer, end as a hang-up ends the program. The
    // hang-up signal that goes with it must not end the program halfway through.
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, nullptr);
    shut_down();
    std::signal(SIGHUP, SIG_IGN);
    end_program(128 + SIGHUP);
}

// Reads a paste's text up to its end mark (or until the terminal falls silent) into the pasted
// text; the bytes after the mark stay for the keys that follow.
void terminal_backend::read_paste()
{
    std::string text;
    for (;;) {
        const paste_scan scan = scan_paste(input_);
        text.append(input_, 0, std::min(scan.text, paste_kept - std::min(paste_kept, text.size())));
        input_.erase(0, scan.used);
        if (scan.ended) {
            break;
        }
        if (!wait_for_input(paste_wait_ms)) {
            input_.clear(); // what may have begun an end mark belongs to the paste
            break;
        }
    }
    set_pasted_text(std::move(text));
}

std::uint16_t terminal_backend::read_key()
{
    if (shut_) {
        return 0x011B; // the display was given back: nothing can be typed any more
    }
    for (;;) {
        if (handle_events()) {
            paint();
        }
        if (input_.empty()) {
            wait_for_input(-1);
            continue;
        }
        decoded_key d = decode_key(input_, false, quirks_);
        if (d.used == 0) {
            // The start of a sequence, or a lone Esc: wait briefly for the rest.
            if (wait_for_input(esc_wait_ms)) {
                continue;
            }
            d = decode_key(input_, true, quirks_);
        }
        input_.erase(0, d.used);
        if (d.key == paste_key) {
            read_paste();
        }
        if (d.key == 0) {
            continue;
        }
        if (showing_notice_) {
            // The screen cannot be seen: the key is not taken, and the bell says so.
            ::beep();
            continue;
        }
        return d.key;
    }
}

} // namespace

} // namespace platform

// The sanitizers call this after writing each piece of a report. The first piece went to the
// program's screen, which the terminal drops when the screen is given back: the terminal is given
// back at once and that piece written again, so the whole report stands on the user's screen.
// The rest follows there. Nothing calls it in a build without sanitizers.
extern "C" void __sanitizer_on_print(const char *text)
{
    using namespace platform;
    if (!tty.active) {
        return;
    }
    give_back_now();
    if (::isatty(STDERR_FILENO) && text != nullptr) {
        write_all(STDERR_FILENO, text, std::strlen(text));
    }
}

namespace platform {

outcome make_terminal_backend(std::unique_ptr<backend> &terminal)
{
    terminal.reset();
    if (!::isatty(STDIN_FILENO)) {
        return outcome::failure("rq417: standard input is not a terminal");
    }
    if (!::isatty(STDOUT_FILENO)) {
        return outcome::failure("rq417: standard output is not a terminal");
    }
    if (live) {
        return outcome::failure("rq417: the terminal is already in use");
    }
    auto b = std::make_unique<terminal_backend>();
    if (outcome started = b->start(); !started) {
        return started;
    }
    terminal = std::move(b);
    return outcome::done();
}

} // namespace platform
