// The terminal backend on a pseudo-terminal: the test is the terminal. A child process takes the
// terminal with make_terminal_backend and runs a short scenario; the test reads what it sends,
// types keys, resizes the window, sends signals, and looks at the terminal modes it leaves.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/keydecode.h"
#include "platform/video.h"

namespace {

using namespace platform;

// wait_until spends this in slices of 20 ms, so a wait gives up after at most 500 calls of pump.
constexpr int patience_ms = 10000; // only against a hang; no result depends on it

// ---- In the child ----

int report_fd = -1;

// Reports go through a pipe of their own, so they can't mix with the screen output. The line end
// is added before the one write, so that a short line arrives whole even when the small shell and
// its job both report.
void report(const std::string &text)
{
    std::string line = text + "\n";
    [[maybe_unused]] ssize_t n = ::write(report_fd, line.data(), line.size());
}

// A mark in the terminal output stream, so the test can cut the output into steps.
void mark(const std::string &name)
{
    // The name is wrapped in ESC _ and ESC \, an application string a terminal doesn't show. It
    // goes out by a direct write, past any stdio buffer, so the mark stands in order only if the
    // backend's own bytes have already been written.
    std::string m = "\x1b_" + name + "\x1b\\";
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, m.data(), m.size());
}

// Must spell the same bytes as mark sends, since the tests find their place in the output by
// searching for this text.
std::string mark_text(const std::string &name)
{
    return "\x1b_" + name + "\x1b\\";
}

// Pads to four digits, so a byte such as 0x1F reads "001F" and a key 0x011B reads "011B". The
// buffer has room for seven digits and the terminating zero.
std::string hex(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// Rows of text in colour under a double-line box on row 0.
struct test_screen {
    // Stored row by row: row r, column c is at r * screen_cols + c.
    screen_element cells[screen_rows * screen_cols];
    cursor_state cursor;

    test_screen()
    {
        for (int r = 0; r < screen_rows; ++r) {
            char text[screen_cols + 1];
            std::snprintf(text, sizeof text, "LINE%02d", r);
            for (int c = 0; c < screen_cols; ++c) {
                // Only the six characters of "LINEnn" come from text; the rest of the row is
                // spaces. The last row reads "LINE24", which the tests wait for as the sign that a
                // paint has reached the bottom.
                unsigned char ch = c < 6 ? static_cast<unsigned char>(text[c]) : ' ';
                cells[r * screen_cols + c] = {ch, 0x1F};
            }
        }
        const unsigned char box[] = {0xC9, 0xCD, 0xBB};
        // The box takes columns 10 to 12 of row 0, past the row's "LINE00". Being neighbours, its
        // three cells come out as one run, "╔═╗" in UTF-8 or "lqk" in the line-drawing set.
        for (int c = 0; c < 3; ++c) {
            cells[10 + c] = {box[c], 0x70};
        }
        cursor.row = 5;
        cursor.col = 10;
        cursor.shape = 0x0607;
    }
};

std::unique_ptr<backend> take_terminal()
{
    std::unique_ptr<backend> b;
    // On failure the scenario has no terminal to work with, so the message goes to the pipe and
    // the process ends at once. _exit keeps the forked copy of the test program from running the
    // exit handlers it inherited.
    if (const outcome taken = make_terminal_backend(b); !taken) {
        report("error " + taken.message);
        _exit(2);
    }
    return b;
}

// Reads keys and reports them until Enter; then gives the terminal back.
int keys_until_enter(backend &b)
{
    for (;;) {
        // The key is reported before it is tested, so the Enter that ends the loop shows up in the
        // reports as well.
        std::uint16_t key = b.read_key();
        report("key " + hex(key));
        if (key == platform::paste_key) {
            // The pasted bytes, each as two hex digits.
            std::string text = "pasted";
            // Taken as unsigned char so that a byte from 0x80 up prints as two digits and not as a
            // sign-extended number. Each byte needs a space, two digits and the terminating zero,
            // exactly the four places of digits: "1.5" gives "pasted 31 2E 35".
            for (unsigned char c : platform::pasted_text()) {
                char digits[4];
                std::snprintf(digits, sizeof digits, " %02X", c);
                text += digits;
            }
            report(text);
        }
        if (key == 0x1C0D) {
            break;
        }
    }
    // The order matters: the "shut" mark must follow the bytes that give the screen back and
    // precede the farewell, because the test searches on both sides of it.
    b.shut_down();
    mark("shut");
    b.console_write("Thank-you\n");
    return 0;
}

int show_and_read_keys(int)
{
    auto b = take_terminal();
    test_screen s;
    b->present(s.cells, s.cursor);
    mark("ready");
    return keys_until_enter(*b);
}

// The hook that the sanitizer runtimes call with the text they print. The scenario calls it by
// hand, so it needs no real error to set it off.
extern "C" void __sanitizer_on_print(const char *text);

// A sanitizer's report, as the sanitizers hand it over piece by piece after writing it.
int sanitizer_report(int)
{
    auto b = take_terminal();
    test_screen s;
    b->present(s.cells, s.cursor);
    mark("ready");
    const char *pieces[] = {"runtime error: first piece\n", "second piece\n"};
    // Each piece is first written to standard error, which is the pseudo-terminal here, and then
    // handed to the hook. The first piece therefore lands on the program's own screen, before
    // anything can have given it back.
    for (const char *piece : pieces) {
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, piece, std::strlen(piece));
        __sanitizer_on_print(piece);
    }
    // The modes are read before abort, since the handling of SIGABRT also gives the terminal back
    // and would hide whether the hook had done it.
    termios t{};
    ::tcgetattr(STDIN_FILENO, &t);
    report((t.c_lflag & ICANON) ? "cooked" : "raw");
    std::abort();
}

// ---- In the test ----

struct child_process {
    pid_t pid = -1;
    int master = -1;
    // The read end of the child's report pipe; -1 once pump has met its end, so that it is neither
    // polled nor closed again.
    int reports_fd = -1;
    std::string output;
    std::string reports;
    bool exited = false;
    int status = 0;
    // Set when reading master has ended. The descriptor itself stays open, because modes still
    // needs it after the child has gone.
    bool master_gone = false;

    ~child_process()
    {
        // A child that wait_exit has reaped must not be signalled, as its pid may by then belong
        // to another process. A child still running, as after a failed ASSERT, is killed and
        // reaped here so that it doesn't outlive its test.
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (master >= 0) {
            ::close(master);
        }
        if (reports_fd >= 0) {
            ::close(reports_fd);
        }
    }

    // Reads what is there (waiting up to timeout_ms for the first bytes).
    bool pump(int timeout_ms)
    {
        // poll passes over a negative descriptor and leaves its revents zero, so a side that has
        // ended costs nothing and can't keep waking the loop. With both sides ended, the call
        // merely sleeps for the timeout.
        pollfd fds[2] = {{master_gone ? -1 : master, POLLIN, 0}, {reports_fd, POLLIN, 0}};
        if (::poll(fds, 2, timeout_ms) <= 0) {
            return false;
        }
        bool got = false;
        char buf[4096];
        // A hang-up counts as readable too: bytes the child left behind are still to be fetched,
        // and only the read that brings none marks the end.
        if (master >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                output.append(buf, static_cast<std::size_t>(n));
                got = true;
            } else {
                master_gone = true; // the child's side is closed; the modes can still be read
            }
        }
        if (reports_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::read(reports_fd, buf, sizeof buf);
            // A read of zero bytes means that the last holder of the pipe's write end has closed
            // it or exited.
            if (n > 0) {
                reports.append(buf, static_cast<std::size_t>(n));
                got = true;
            } else {
                ::close(reports_fd);
                reports_fd = -1;
            }
        }
        return got;
    }

    // The condition is tried before the first wait, so text that has already arrived costs no
    // time, and once more at the end, for what the last pump brought in. Conditions on output or
    // reports can change only through the pump in this loop.
    bool wait_until(const std::function<bool()> &done)
    {
        for (int waited = 0; waited < patience_ms; waited += 20) {
            if (done()) {
                return true;
            }
            pump(20);
        }
        return done();
    }

    // The search starts at from. Pass the output size noted before an action, or an earlier copy
    // of the same text will satisfy the wait.
    bool wait_output(const std::string &text, std::size_t from = 0)
    {
        return wait_until([&] { return output.find(text, from) != std::string::npos; });
    }

    bool wait_report(const std::string &text)
    {
        return wait_until([&] { return reports.find(text) != std::string::npos; });
    }

    bool wait_exit()
    {
        // Polls with WNOHANG between pumps and doesn't block in waitpid: a child that has filled
        // the terminal's buffer can finish only while somebody reads it. The exited flag keeps a
        // reaped pid from being waited for again.
        bool ok = wait_until([&] {
            if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
            }
            return exited;
        });
        // The child's last bytes may still be on their way when it is reaped, so reading goes on
        // until a pump brings nothing.
        while (pump(50)) {
        }
        return ok;
    }

    // Bytes written to the master side reach the child as typed input. Send them after the "ready"
    // mark: before the backend has changed the modes, the terminal driver would edit them, or turn
    // \x03 into a signal.
    void send(const std::string &bytes)
    {
        [[maybe_unused]] ssize_t n = ::write(master, bytes.data(), bytes.size());
    }

    // Asked of the master side, which shares its modes with the child's side, so they can be read
    // while the child runs and after it has ended.
    termios modes() const
    {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }

    // Takes rows first, while the notices on the screen name columns first. A changed size makes
    // the kernel send SIGWINCH to the foreground process group.
    void resize(int rows, int cols)
    {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master, TIOCSWINSZ, &ws);
    }
};

struct child_setup {
    const char *locale = "C.UTF-8";
    const char *term = "xterm-256color";
    // Runs the scenario in a process group of its own under a small job-control shell, as a
    // shell would run it (a stop signal stops only such a job).
    bool as_job = false;
    // Runs after the environment and the signals are set up; with as_job it runs in the small
    // shell, before the fork, so the job inherits its effects.
    std::function<void()> before; // in the child, before the scenario
    unsigned short rows = screen_rows; // the window's size at start
    unsigned short cols = screen_cols;
};

// Starts the scenario on a new pseudo-terminal and returns the test's handle on it, or null if the
// pipe or the fork fails. The scenario's return value becomes the child's exit status.
std::unique_ptr<child_process> spawn(int (*scenario)(int), const child_setup &setup = {})
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return nullptr;
    }
    winsize ws{};
    ws.ws_row = setup.rows;
    ws.ws_col = setup.cols;
    auto c = std::make_unique<child_process>();
    // Text still in the stdio buffers would be copied by the fork and could come out a second time
    // from the child.
    std::fflush(nullptr);
    // The child gets the new terminal as its controlling terminal and as descriptors 0, 1 and 2.
    // The window size is passed along here so that it already holds when the backend first asks
    // for it.
    c->pid = forkpty(&c->master, nullptr, nullptr, &ws);
    if (c->pid < 0) {
        return nullptr;
    }
    if (c->pid == 0) {
        ::close(pipe_fds[0]);
        report_fd = pipe_fds[1];
        ::setenv("TERM", setup.term, 1);
        ::setenv("LC_ALL", setup.locale, 1);
        ::unsetenv("NO_COLOR");
        // The scenarios send these signals and expect the program's own handling of them; a
        // test run under nohup, or started in the background by a shell, would hand them down
        // ignored (and the program rightly leaves an ignored SIGHUP ignored).
        for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) {
            std::signal(sig, SIG_DFL);
        }
        // The signal mask is inherited as well, and a signal blocked by whoever started the tests
        // would never reach the program's handlers.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (setup.before) {
            setup.before();
        }
        // Without a job the scenario runs in this very process, so the test can signal it through
        // child_process::pid.
        if (!setup.as_job) {
            _exit(scenario(report_fd));
        }
        // The parent stays behind as the shell. Its being in the same session but another process
        // group also keeps the job's group from being orphaned; the system doesn't let SIGTSTP
        // stop a process in an orphaned group.
        pid_t job = ::fork();
        if (job == 0) {
            // A process outside the foreground group that calls tcsetpgrp is sent SIGTTOU, which
            // would stop it. The signal is ignored just for that call and then put back to its
            // default for the scenario.
            std::signal(SIGTTOU, SIG_IGN);
            ::setpgid(0, 0);
            ::tcsetpgrp(STDIN_FILENO, ::getpid());
            std::signal(SIGTTOU, SIG_DFL);
            // child_process::pid is the shell's here, so the job has to tell the test which
            // process to signal.
            report("pid " + std::to_string(::getpid()));
            _exit(scenario(report_fd));
        }
        int st = 0;
        for (;;) {
            // With these two flags waitpid also returns when the job stops or continues, not just
            // when it ends, so the loop can report both and carry on.
            if (::waitpid(job, &st, WUNTRACED | WCONTINUED) < 0) {
                _exit(99);
            }
            if (WIFSTOPPED(st)) {
                report("stopped");
            } else if (WIFCONTINUED(st)) {
                report("continued");
            } else if (WIFEXITED(st)) {
                _exit(WEXITSTATUS(st));
            } else if (WIFSIGNALED(st)) {
                // A job killed by a signal is passed on as 100 plus its number, 109 for SIGKILL,
                // which keeps it apart from the 99 above and from the 128 plus the number that the
                // program itself exits with.
                _exit(100 + WTERMSIG(st));
            }
        }
    }
    ::close(pipe_fds[1]);
    // The parent closed its copy of the write end just before; while it held one, reading the
    // reports could never come to an end.
    c->reports_fd = pipe_fds[0];
    return c;
}

// Not the exact opposite of raw_mode: a terminal with just some of the flags set is neither, so a
// half-done restore fails this check.
bool cooked(const termios &t)
{
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
}

// Each flag would keep some key from the program: ISIG takes Ctrl-C and Ctrl-Z, IXON takes Ctrl-S
// and Ctrl-Q, ICRNL turns Enter's \r into \n, and ICANON holds input back until a line end.
bool raw_mode(const termios &t)
{
    return !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_iflag & (IXON | ICRNL));
}

const std::string enter_alternate = "\x1b[?1049h";
const std::string leave_alternate = "\x1b[?1049l";
const std::string paste_on = "\x1b[?2004h";
const std::string paste_off = "\x1b[?2004l";

// ---- Pure parts ----

TEST(terminal, cursor_shapes)
{
    struct {
        std::uint16_t shape;
        cursor_look look;
    } cases[] = {{0x2000, cursor_look::hidden},    {0x2607, cursor_look::hidden},
                 {0x0607, cursor_look::underline}, {0x0B0C, cursor_look::underline},
                 {0x0007, cursor_look::block},     {0x000C, cursor_look::block}};
    for (auto c : cases) {
        EXPECT_EQ(cursor_look_of_shape(c.shape), c.look) << hex(c.shape);
    }
}

TEST(terminal, attributes_at_each_colour_depth)
{
    // The low four bits are the foreground, the next three the background, the top one blink. CGA
    // and curses have the red and blue bits swapped: 0x1E is 14 on 1, so the 6 within 14 becomes 3
    // and the 1 becomes 4. Sixteen colours show it as 8 + 3 = 11 on 4, eight colours as 3 in bold
    // on 4.
    struct expected {
        unsigned char attr;
        colour_depth depth;
        int fg, bg;
        bool bold, blink, reverse, blank;
    } cases[] = {
        // Colour: CGA blue is curses 4, brown curses 3 (yellow), cyan 6, red 1.
        {0x1E, colour_depth::sixteen, 11, 4, false, false, false, false},
        {0x1E, colour_depth::eight, 3, 4, true, false, false, false},
        {0x70, colour_depth::sixteen, 0, 7, false, false, false, false},
        {0x3F, colour_depth::eight, 7, 6, true, false, false, false},
        {0x4F, colour_depth::sixteen, 15, 1, false, false, false, false},
        {0x08, colour_depth::sixteen, 8, 0, false, false, false, false},
        {0x9A, colour_depth::sixteen, 10, 4, false, true, false, false},
        // Mono, as the adapter shows its four attributes, and what it makes of colours.
        {0x07, colour_depth::mono, 0, 0, false, false, false, false},
        {0x0F, colour_depth::mono, 0, 0, true, false, false, false},
        {0x70, colour_depth::mono, 0, 0, false, false, true, false},
        {0x00, colour_depth::mono, 0, 0, false, false, false, true},
        {0x87, colour_depth::mono, 0, 0, false, true, false, false},
        {0x1F, colour_depth::mono, 0, 0, true, false, true, false},
        {0x77, colour_depth::mono, 0, 0, false, false, true, true},
    };
    for (const auto &c : cases) {
        cell_look l = cell_look_of_attribute(c.attr, c.depth);
        std::string what = "attribute " + hex(c.attr) + " depth " + std::to_string(int(c.depth));
        // In mono the look is carried by the four flags alone; the zeros in the table's colour
        // columns are fillers and are not compared.
        if (c.depth != colour_depth::mono) {
            EXPECT_EQ(l.fg, c.fg) << what;
            EXPECT_EQ(l.bg, c.bg) << what;
        }
        EXPECT_EQ(l.bold, c.bold) << what;
        EXPECT_EQ(l.blink, c.blink) << what;
        EXPECT_EQ(l.reverse, c.reverse) << what;
        EXPECT_EQ(l.blank, c.blank) << what;
    }
}

TEST(terminal, fallback_glyphs)
{
    // Where acs is true, ch is a letter of the VT100 line-drawing set and not the character
    // itself: l and j are corners, q and x lines. The set has single lines only, so the double
    // 0xC9 becomes a plain corner.
    struct {
        unsigned char code;
        char ch;
        bool acs;
    } cases[] = {{0xC9, 'l', true},  {0xBC, 'j', true},  {0xCD, 'q', true}, {0xB3, 'x', true},
                 {0xC5, 'n', true},  {0xB0, 'a', true},  {0x18, '-', true}, {0xF8, 'f', true},
                 {0x82, 'e', false}, {0x00, ' ', false}, {'A', 'A', false}, {0xFF, ' ', false},
                 {0xE1, 'B', false},
                 // The scroll bar's thumb unlike its track; half blocks unlike the full block.
                 {0xB2, '0', true},  {0xDB, '0', true},  {0xDC, 's', true}, {0xDF, 'o', true},
                 {0xDD, ']', false}, {0xDE, '[', false}};
    for (auto c : cases) {
        glyph_fallback f = fallback_of_code(c.code);
        EXPECT_EQ(f.ch, c.ch) << hex(c.code);
        EXPECT_EQ(f.acs, c.acs) << hex(c.code);
    }
}

// ---- On a pseudo-terminal ----

int take_and_report(int)
{
    std::unique_ptr<backend> b;
    const outcome taken = make_terminal_backend(b);
    report(taken ? "taken" : "error " + taken.message);
    return 0;
}

TEST(terminal, refuses_what_is_not_a_usable_terminal)
{
    struct {
        int fd_to_null;
        const char *term;
        std::string message;
    } cases[] = {
        {STDIN_FILENO, "xterm-256color", "rq417: standard input is not a terminal"},
        {STDOUT_FILENO, "xterm-256color", "rq417: standard output is not a terminal"},
        {-1, "nonesuch", "rq417: the terminal type \"nonesuch\" is not known (TERM)"},
        {-1, "dumb", "rq417: the terminal \"dumb\" cannot move the cursor; a full-screen "
                     "terminal is needed"},
    };
    for (const auto &c : cases) {
        child_setup setup;
        setup.term = c.term;
        int fd = c.fd_to_null;
        // The redirection has to happen in the child after forkpty, which has just pointed the
        // standard descriptors at the terminal. For the cases with -1 it does nothing, and the
        // terminal type alone is at fault.
        setup.before = [fd] {
            if (fd >= 0) {
                int null_fd = ::open("/dev/null", O_RDWR);
                ::dup2(null_fd, fd);
            }
        };
        auto child = spawn(take_and_report, setup);
        ASSERT_TRUE(child);
        ASSERT_TRUE(child->wait_exit());
        // Compares the whole report stream, so a second message, or "taken", fails as well.
        EXPECT_EQ(child->reports, "error " + c.message + "\n");
        EXPECT_TRUE(cooked(child->modes()));
    }
}

TEST(terminal, takes_the_terminal_and_gives_it_back)
{
    auto c = spawn(show_and_read_keys);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_output(mark_text("ready"))) << c->reports;
    std::size_t ready = c->output.find(mark_text("ready"));
    EXPECT_NE(c->output.find(enter_alternate), std::string::npos);
    EXPECT_LT(c->output.find(enter_alternate), ready);
    EXPECT_NE(c->output.find("LINE24"), std::string::npos);
    EXPECT_NE(c->output.find("\x1b[4 q"), std::string::npos); // insert cursor: underline
    // find gives npos, the largest size, for a missing text, so this comparison also fails when
    // the sequence was never sent.
    EXPECT_LT(c->output.find(paste_on), ready);               // pastes come marked
    EXPECT_TRUE(raw_mode(c->modes()));

    c->send("\r");
    ASSERT_TRUE(c->wait_exit());
    ASSERT_TRUE(WIFEXITED(c->status));
    EXPECT_EQ(WEXITSTATUS(c->status), 0);
    EXPECT_TRUE(cooked(c->modes()));
    std::size_t shut = c->output.find(mark_text("shut"));
    ASSERT_NE(shut, std::string::npos);
    // Cut between the two marks, so that a sequence sent earlier, while the terminal was being
    // taken, can't pass for the one that gives it back.
    std::string giving_back = c->output.substr(ready, shut - ready);
    EXPECT_NE(giving_back.find(leave_alternate), std::string::npos);
    EXPECT_NE(giving_back.find(paste_off), std::string::npos);
    EXPECT_NE(giving_back.find("\x1b[2 q"), std::string::npos); // the terminal's cursor style
    // The farewell comes after the screen was given back.
    EXPECT_NE(c->output.find("Thank-you", shut), std::string::npos);
}

TEST(terminal, keys_arrive_decoded_and_control_keys_are_keys)
{
    struct {
        std::string bytes;
        std::uint16_t key;
    } cases[] = {
        {"\x1b[A", 0x4800}, {"\x1b", 0x011B},   {"\x03", 0x2E03},     {"\x1a", 0x2C1A},
        {"\x13", 0x1F13},   {"\x11", 0x1011},   {"\x1bOP", 0x3B00},   {"\x1b[21~", 0x4400},
        {"\x7f", 0x0E08},   {"\x1bx", 0x2D00},  {"\xc3\xa9y", 0x1579}, {"\r", 0x1C0D},
    };
    auto c = spawn(show_and_read_keys);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_output(mark_text("ready")));
    // Each key is sent after the report of the one before. Otherwise the lone ESC would run
    // together with the next bytes and be read as the start of a sequence. Enter must stay last,
    // as it ends the scenario. In "\xc3\xa9y" the two-byte letter yields no key, so the one report
    // is that of y.
    for (const auto &k : cases) {
        std::size_t before = c->reports.size();
        c->send(k.bytes);
        ASSERT_TRUE(c->wait_until([&] { return c->reports.find('\n', before) != std::string::npos; }));
        EXPECT_EQ(c->reports.substr(before), "key " + hex(k.key) + "\n") << "sent " << hex(static_cast<unsigned char>(k.bytes[0]));
    }
    ASSERT_TRUE(c->wait_exit());
    EXPECT_EQ(WEXITSTATUS(c->status), 0);
}

// A bracketed paste arrives as one key with its text, whatever it holds (a line end, keys, a
// start mark), also when its end mark comes split across two writes; the bytes after the end
// mark are keys again. A terminal without the marks (TERM=vt100 here) is not asked for them.
TEST(terminal, a_bracketed_paste_is_one_key_with_its_text)
{
    auto c = spawn(show_and_read_keys);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_output(mark_text("ready")));
    std::size_t before = c->reports.size();
    // Breaks off inside the end mark ESC [201~. The pause that follows lets the child read this
    // part by itself before the rest arrives.
    c->send("\x1b[200~1.5\r\x1b[A\x1b[20");
    ::usleep(100 * 1000);
    c->send("1~\x1b[B");
    ASSERT_TRUE(
        c->wait_until([&] { return c->reports.find("key 5000", before) != std::string::npos; }));
    // The \r and the cursor key inside the paste stay bytes (0D, 1B 5B 41) and neither ends the
    // scenario nor gets a report of its own; the Down after the mark is a key, 5000.
    EXPECT_EQ(c->reports.substr(before), "key FF00\npasted 31 2E 35 0D 1B 5B 41\nkey 5000\n");
    c->send("\r");
    ASSERT_TRUE(c->wait_exit());
    EXPECT_EQ(WEXITSTATUS(c->status), 0);

    child_setup vt100;
    vt100.term = "vt100";
    auto plain = spawn(show_and_read_keys, vt100);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain->wait_output(mark_text("ready")));
    plain->send("\r");
    ASSERT_TRUE(plain->wait_exit());
    EXPECT_EQ(plain->output.find(paste_on), std::string::npos);
    EXPECT_EQ(plain->output.find(paste_off), std::string::npos);
}

int present_steps(int)
{
    auto b = take_terminal();
    test_screen s;
    b->present(s.cells, s.cursor);
    mark("full");
    b->present(s.cells, s.cursor);
    mark("same");
    // One cell, row 10 and column 40, changes between two calls that are otherwise alike.
    s.cells[10 * screen_cols + 40] = {'Z', 0x1F};
    b->present(s.cells, s.cursor);
    mark("one");
    // Changes the cursor and no cell, so the output up to the next mark shows how the cursor alone
    // is updated.
    s.cursor.shape = 0x2000;
    b->present(s.cells, s.cursor);
    mark("hidden");
    b->shut_down();
    return 0;
}

std::string between(const std::string &out, const std::string &from, const std::string &to)
{
    std::size_t a = out.find(mark_text(from));
    std::size_t b = out.find(mark_text(to));
    if (a == std::string::npos || b == std::string::npos || b < a) {
        // Not an empty string, since the test takes an empty result to mean that nothing was sent.
        return "(marks missing)";
    }
    a += mark_text(from).size();
    return out.substr(a, b - a);
}

TEST(terminal, only_changed_cells_are_sent)
{
    auto c = spawn(present_steps);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_exit());
    std::string full = c->output.substr(0, c->output.find(mark_text("full")));
    for (const char *line : {"LINE00", "LINE12", "LINE24"}) {
        EXPECT_NE(full.find(line), std::string::npos) << line;
    }
    std::string same = between(c->output, "full", "same");
    std::string one = between(c->output, "same", "one");
    std::string hidden = between(c->output, "one", "hidden");
    EXPECT_EQ(same, "");
    EXPECT_NE(one.find('Z'), std::string::npos);
    // Leaves room for a cursor move, an attribute and the character, but is less than the 80 cells
    // of a row written out.
    EXPECT_LT(one.size(), 64u) << one;
    EXPECT_NE(hidden.find("\x1b[?25l"), std::string::npos) << hidden;
}

int present_once(int)
{
    auto b = take_terminal();
    test_screen s;
    b->present(s.cells, s.cursor);
    mark("shown");
    b->shut_down();
    return 0;
}

TEST(terminal, code_page_437_follows_the_locale)
{
    // UTF-8: the glyphs themselves. Otherwise the line-drawing set and plain ASCII.
    auto utf8 = spawn(present_once);
    ASSERT_TRUE(utf8);
    ASSERT_TRUE(utf8->wait_exit());
    EXPECT_NE(utf8->output.find("╔═╗"), std::string::npos);

    child_setup setup;
    setup.locale = "C";
    auto plain = spawn(present_once, setup);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain->wait_exit());
    std::string shown = plain->output.substr(0, plain->output.find(mark_text("shown")));
    // ESC ( 0 switches the terminal to its line-drawing set, in which the letters lqk show as the
    // top of a box.
    EXPECT_NE(shown.find("\x1b(0"), std::string::npos);
    EXPECT_NE(shown.find("lqk"), std::string::npos);
    // With plain char, bytes from 0x80 up could be negative and would pass the comparison.
    for (unsigned char ch : shown) {
        ASSERT_LT(ch, 0x80) << "a byte outside ASCII in a non-UTF-8 locale";
    }
    EXPECT_NE(shown.find("LINE00"), std::string::npos);
}

TEST(terminal, signals_give_the_terminal_back)
{
    // The statuses are 128 plus the signal number: SIGTERM is 15 and gives 143, SIGINT 2 gives
    // 130, SIGHUP 1 gives 129.
    struct {
        int sig;
        int exit_status; // 0: a crash, ended by the signal itself (or a sanitizer's report)
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}, {SIGSEGV, 0}, {SIGABRT, 0}};
    for (auto k : cases) {
        auto c = spawn(show_and_read_keys);
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->wait_output(mark_text("ready")));
        std::size_t ready = c->output.size();
        ::kill(c->pid, k.sig);
        ASSERT_TRUE(c->wait_exit());
        if (k.exit_status) {
            ASSERT_TRUE(WIFEXITED(c->status)) << k.sig;
            EXPECT_EQ(WEXITSTATUS(c->status), k.exit_status);
        } else {
            // A crash may end by the signal or, under a sanitizer, by a non-zero exit; just a
            // normal exit with 0 is ruled out.
            EXPECT_FALSE(WIFEXITED(c->status) && WEXITSTATUS(c->status) == 0) << k.sig;
        }
        EXPECT_NE(c->output.find(leave_alternate, ready), std::string::npos) << k.sig;
        EXPECT_NE(c->output.find(paste_off, ready), std::string::npos) << k.sig;
        EXPECT_TRUE(cooked(c->modes())) << k.sig;
    }
}

TEST(terminal, a_sanitizer_report_stands_on_the_given_back_screen)
{
    auto c = spawn(sanitizer_report);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_output(mark_text("ready")));
    ASSERT_TRUE(c->wait_exit());
    EXPECT_EQ(c->reports, "cooked\n");
    // The first piece is written again once the program's screen is gone; the second only once.
    const std::size_t left = c->output.find(leave_alternate);
    ASSERT_NE(left, std::string::npos);
    const std::string after = c->output.substr(left);
    EXPECT_NE(after.find("runtime error: first piece"), std::string::npos);
    EXPECT_NE(after.find("second piece"), std::string::npos);
    // The first and the last place found being the same means that the text occurs once. The first
    // piece isn't held to this, as it was also written before the screen was left.
    EXPECT_EQ(c->output.find("second piece"), c->output.rfind("second piece"));
    EXPECT_TRUE(cooked(c->modes()));
}

TEST(terminal, a_lost_terminal_ends_the_program)
{
    auto c = spawn(show_and_read_keys);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_output(mark_text("ready")));
    ::close(c->master);
    // Keeps pump and the destructor away from a descriptor number that is closed and may be in use
    // again for something else.
    c->master = -1;
    ASSERT_TRUE(c->wait_exit());
    ASSERT_TRUE(WIFEXITED(c->status)) << "signal " << WTERMSIG(c->status);
    // Closing the master hangs the terminal up, and the program ends as it does on SIGHUP: 128 +
    // 1.
    EXPECT_EQ(WEXITSTATUS(c->status), 129);
}

TEST(terminal, stop_and_continue_give_back_and_repaint)
{
    child_setup setup;
    setup.as_job = true;
    auto c = spawn(show_and_read_keys, setup);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_output(mark_text("ready")));
    ASSERT_TRUE(c->wait_report("pid "));
    // atoi stops at the line end, so "pid 1234\n" gives 1234.
    pid_t job = std::atoi(c->reports.c_str() + c->reports.find("pid ") + 4);
    std::size_t ready = c->output.size();

    ::kill(job, SIGTSTP);
    ASSERT_TRUE(c->wait_report("stopped"));
    // The "stopped" report comes through the pipe and may be read before the terminal output that
    // the job sent ahead of stopping, so these are waits and not plain searches.
    EXPECT_TRUE(c->wait_output(leave_alternate, ready));
    EXPECT_TRUE(c->wait_output(paste_off, ready));
    EXPECT_TRUE(cooked(c->modes()));

    // The alternate screen was already entered once at the start; searching from here finds the
    // second time.
    std::size_t stopped = c->output.size();
    ::kill(job, SIGCONT);
    ASSERT_TRUE(c->wait_output(enter_alternate, stopped));
    EXPECT_TRUE(c->wait_output(paste_on, stopped));
    // Nothing changed on the program's screen, yet all of it comes again.
    EXPECT_TRUE(c->wait_output("LINE24", stopped));
    EXPECT_TRUE(raw_mode(c->modes()));

    c->send("\r");
    ASSERT_TRUE(c->wait_report("key 1C0D"));
    ASSERT_TRUE(c->wait_exit());
    EXPECT_EQ(WEXITSTATUS(c->status), 0);
}

TEST(terminal, a_window_too_small_shows_a_notice_and_takes_no_keys)
{
    auto c = spawn(show_and_read_keys);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->wait_output(mark_text("ready")));

    std::size_t before = c->output.size();
    c->resize(20, 60);
    ASSERT_TRUE(c->wait_output("rq417 needs a window of at least 80 x 25", before));
    EXPECT_TRUE(c->wait_output("This window is 60 x 20.", before));
    std::size_t notice = c->output.size();
    c->send("a");
    // Waiting for the bell also makes sure that "a" was dealt with while the window was still
    // small, before the resize below.
    ASSERT_TRUE(c->wait_output("\a", notice)); // not taken: the bell says so

    std::size_t small = c->output.size();
    c->resize(25, 80);
    ASSERT_TRUE(c->wait_output("LINE24", small));
    c->send("b");
    ASSERT_TRUE(c->wait_report("key "));
    c->send("\r");
    ASSERT_TRUE(c->wait_exit());
    // The whole stream holds "b" and Enter and no "a", so the key typed during the notice was
    // dropped, not kept for later.
    EXPECT_EQ(c->reports, "key 3062\nkey 1C0D\n");
}

TEST(terminal, a_window_of_24_rows_is_asked_once_for_25_and_told_how_to_get_them)
{
    struct {
        const char *term;
        unsigned short rows, cols;
        // The request is ESC [8;rows;cols t, with each number the larger of the window's and the
        // needed one: 24 x 132 asks for 25 and 132, 30 x 70 for 30 and 80.
        const char *request; // null: none is sent
    } cases[] = {
        {"xterm-256color", 24, 80, "\x1b[8;25;80t"},
        {"xterm-256color", 24, 132, "\x1b[8;25;132t"}, // never narrower
        {"xterm-256color", 30, 70, "\x1b[8;30;80t"},   // never lower
        {"xterm-256color", 25, 80, nullptr},           // big enough already
        {"screen", 24, 80, nullptr},                   // not a terminal of the xterm family
    };
    for (const auto &k : cases) {
        child_setup setup;
        setup.term = k.term;
        setup.rows = k.rows;
        setup.cols = k.cols;
        auto c = spawn(show_and_read_keys, setup);
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->wait_output(mark_text("ready"))) << k.term << " " << k.rows;
        const std::string ask = "\x1b[8;";
        if (k.request) {
            // A plain search without a wait, so the request has to be out before the "ready" mark.
            const std::size_t at = c->output.find(k.request);
            EXPECT_NE(at, std::string::npos) << k.term << " " << k.rows;
            EXPECT_EQ(c->output.find(ask, at + 1), std::string::npos); // once
        } else {
            EXPECT_EQ(c->output.find(ask), std::string::npos) << k.term << " " << k.rows;
        }
        // Goes by the size and not by whether a request was sent: the "screen" case gets none, yet
        // must show the notice.
        if (k.rows < screen_rows || k.cols < screen_cols) {
            const std::string size = "This window is " + std::to_string(k.cols) + " x " +
                                     std::to_string(k.rows) + ".";
            EXPECT_TRUE(c->wait_output(size)) << size;
            EXPECT_TRUE(c->wait_output("Make the window larger; in tmux, give the pane 25 rows"));
            EXPECT_TRUE(c->wait_output("(tmux resize-pane -y 25, or a window of 26 rows)."));
            // The request was not granted here: the notice stays until the window grows.
            std::size_t small = c->output.size();
            // Until the window is large enough no key is taken, so the Enter sent below would be
            // lost without this resize and the repaint it brings.
            c->resize(25, 80);
            ASSERT_TRUE(c->wait_output("LINE24", small));
        }
        c->send("\r");
        ASSERT_TRUE(c->wait_exit());
    }
}

} // namespace
