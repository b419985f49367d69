// The serial port's low-latency mode, through a fake device in place of the TIOCGSERIAL and
// TIOCSSERIAL ioctls: asked for on open, the device's own flags put back on close and on the
// signals that end the program; a pty used as it is. Then `rq417 ports` (built-in UARTs, USB
// drivers and the FTDI latency timer from a fake sysfs tree, what to do without access) and a
// --port that is not a serial port. Last, `rq417 ports --test` against the virtual radio and its
// faults, a port held by another process, a plain file and a missing device.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/radio.h"
#include "platform/serial.h"
#include "platform/video.h"
#include "sim_process.h"
#include "support/test_files.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The fake device

// One call the program made: 'G' for get, 'S' for set, with the flags it carried.
struct call {
    // The equality below lets whole lists of calls be compared with EXPECT_EQ, so a call that is
    // missing, added or out of order fails the test.
    char what;
    int flags;
    bool operator==(const call &o) const { return what == o.what && flags == o.flags; }
};

// GoogleTest prints a failed comparison through this. With the low-latency flag added to
// own_flags, a set shows as S(0x6040); without it, as S(0x4040). The stream goes back to decimal
// for what follows.
std::ostream &operator<<(std::ostream &out, const call &c)
{
    return out << c.what << "(0x" << std::hex << c.flags << std::dec << ")";
}

// The device's own flags before the program came: not the low-latency one.
constexpr int own_flags = ASYNC_SKIP_TEST | ASYNC_BUGGY_UART;

// Kept in plain variables and written with write(2) only, as a signal handler may.
struct fake_device {
    int get_errno = 0;      // get fails with this (ENOTTY: no serial settings, as a pty)
    int set_errno = 0;      // set fails with this
    bool keeps_flag = true; // a set low-latency flag reads back
    int flags = own_flags;
    int record_fd = -1; // each call also written here
    call calls[32];
    // How many entries of `calls` are in use. Tests set it to 0 to start a new list without
    // touching the flags the device holds.
    int count = 0;
};
fake_device fake;

// Keeps the first 32 calls in the array; a later one is left out there but still goes to
// record_fd. The whole struct is sent in one write, and the parent of a forked child reads it back
// in pieces of the same size.
void record(char what, int flags)
{
    call c{what, flags};
    if (fake.count < 32) {
        fake.calls[fake.count++] = c;
    }
    if (fake.record_fd >= 0) {
        [[maybe_unused]] ssize_t n = write(fake.record_fd, &c, sizeof c);
    }
}

// The call is recorded before the fake decides whether to fail, so a failed get appears in the
// list too. The type and line given out here are marks that fake_set looks for.
int fake_get(int, serial_struct *s)
{
    record('G', fake.flags);
    if (fake.get_errno) {
        errno = fake.get_errno;
        return -1;
    }
    *s = serial_struct{};
    s->type = 4;
    s->line = 7;
    s->flags = fake.flags;
    return 0;
}

// A set that fails is recorded with the flags it asked for, but the device's own flags stay as
// they were.
int fake_set(int, const serial_struct *s)
{
    record('S', s->flags);
    if (fake.set_errno) {
        errno = fake.set_errno;
        return -1;
    }
    if (s->type != 4 || s->line != 7) {
        return -1; // the rest of the settings must come back as they were read
    }
    // With keeps_flag off, the call succeeds and the flag is dropped: a set of 0x6040 leaves
    // 0x4040, and a later get shows it. That is the device of the "ignores it" case.
    fake.flags = fake.keeps_flag ? s->flags : s->flags & ~ASYNC_LOW_LATENCY;
    return 0;
}

const platform::serial_settings_calls fake_calls{fake_get, fake_set};

// A copy of the calls since `count` was last 0, so the caller may reset the fake and still hold
// the list.
std::vector<call> calls_made()
{
    return std::vector<call>(fake.calls, fake.calls + fake.count);
}

// A pseudo-terminal pair: the port under test opens the slave by its path while the test plays the
// other end through the master. Our own slave descriptor stays open as well, so closing the port
// does not hang up the line.
struct pty_line {
    pty_line()
    {
        char name[256];
        termios raw{};
        // Raw mode turns off echo, line editing, newline changes and signal characters. Without it
        // a byte such as 0x03 could be taken as an interrupt and never arrive.
        cfmakeraw(&raw);
        // A constructor cannot use ASSERT_EQ, which returns from the function it stands in, so a
        // failure is noted here and the constructor goes on.
        EXPECT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
        path = name;
    }
    ~pty_line()
    {
        close(master);
        close(slave);
    }
    // The destructor closes both descriptors; a copy would close them a second time.
    pty_line(const pty_line &) = delete;
    pty_line &operator=(const pty_line &) = delete;

    int master = -1;
    int slave = -1;
    std::string path;
};

// A byte each way through an open port.
void expect_bytes_pass(platform::serial_port &port, const pty_line &line)
{
    const unsigned char out[] = {0x02, 0x01, 0x50, 0xAE, 0x03};
    // The last argument is a deadline on the monotonic clock, not a duration: the current time
    // plus 1000 ms. read_byte below takes its limit in the same form.
    ASSERT_TRUE(port.write_bytes(out, sizeof out, platform::monotonic_ms() + 1000));
    unsigned char got[8] = {};
    ASSERT_EQ(read(line.master, got, sizeof out), ssize_t(sizeof out));
    EXPECT_EQ(std::memcmp(got, out, sizeof out), 0);
    ASSERT_EQ(write(line.master, "\x06", 1), 1);
    EXPECT_EQ(port.read_byte(platform::monotonic_ms() + 1000), 0x06);
}

// Makes a new directory and returns its path, for example /tmp/rq417-latency- followed by six
// characters. The caller removes it with remove_tree. mkdtemp creates it with mode 0700, so tests
// that let another user in have to widen the mode themselves.
std::string temp_dir(const char *what)
{
    std::string pattern = std::string("/tmp/rq417-") + what + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
    // null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    EXPECT_NE(mkdtemp(name.data()), nullptr);
    return name.data();
}

// The path goes through a shell inside single quotes, so it must not contain one itself. Names
// from temp_dir meet this, being a fixed prefix, a word from the test and letters or digits.
void remove_tree(const std::string &dir)
{
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Gives each test a fresh fake device, installed in place of the ioctls, and a directory for its
// trace. The fake is a global that the installed functions write to, so it is reset before they
// are put in place and they are taken out again afterwards; tests outside this fixture do not go
// through it.
class low_latency_test : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fake = fake_device{};
        platform::set_serial_settings_calls(&fake_calls);
        work = temp_dir("latency");
    }
    void TearDown() override
    {
        platform::set_serial_settings_calls(nullptr);
        platform::set_trace_file("");
        remove_tree(work);
    }
    std::string work;
};

// ---------------------------------------------------------------------------------------------
// Asked for on open, put back on close

TEST_F(low_latency_test, each_kind_of_device_is_asked_and_given_its_own_flags_back)
{
    const int low = own_flags | ASYNC_LOW_LATENCY;
    // Each row sets how the fake behaves and gives the calls expected on open and on close. The
    // full sequence on open is get, set, get: read the flags, set them with the low-latency one
    // added, and read again to see whether it held. In the first row these carry 0x4040, 0x6040
    // and 0x6040, and close then makes a single set with 0x4040.
    struct {
        const char *name;
        int get_errno;
        int set_errno;
        bool keeps_flag;
        int flags_before;
        platform::low_latency_mode mode;
        std::vector<call> on_open;
        std::vector<call> on_close;
        const char *note;
    } cases[] = {
        {"takes it",
         0,
         0,
         true,
         own_flags,
         platform::low_latency_mode::taken,
         {{'G', own_flags}, {'S', low}, {'G', low}},
         {{'S', own_flags}},
         "low-latency mode asked for and taken"},
        {"no serial settings (a pty)",
         ENOTTY,
         0,
         true,
         own_flags,
         platform::low_latency_mode::unsupported,
         {{'G', own_flags}},
         {},
         "low-latency mode not asked for: the device has no serial settings"},
        {"refuses it",
         0,
         EINVAL,
         true,
         own_flags,
         platform::low_latency_mode::refused,
         {{'G', own_flags}, {'S', low}},
         {},
         "low-latency mode asked for, not taken: Invalid"},
        {"ignores it",
         0,
         0,
         false,
         own_flags,
         platform::low_latency_mode::refused,
         {{'G', own_flags}, {'S', low}, {'G', own_flags}},
         {{'S', own_flags}},
         "low-latency mode asked for, not taken: the device does not report it on"},
        {"on already",
         0,
         0,
         true,
         low,
         platform::low_latency_mode::already_on,
         {{'G', low}},
         {},
         "low-latency mode on already: left as it is"},
    };
    // The flags are put back only where a set succeeded. "Refuses it" changed nothing, so close
    // makes no call; "ignores it" accepted the set, so close writes the old flags even though the
    // mode was not taken. "On already" makes no set at all, neither on open nor on close.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake = fake_device{};
        fake.get_errno = c.get_errno;
        fake.set_errno = c.set_errno;
        fake.keeps_flag = c.keeps_flag;
        fake.flags = c.flags_before;
        const std::string trace = work + "/trace.txt";
        std::remove(trace.c_str()); // a trace is appended to: each case starts a new one
        ASSERT_TRUE(platform::set_trace_file(trace));
        // Declared outside the inner block, so the line is still open when the port's destructor
        // runs.
        pty_line line;
        {
            platform::serial_port port;
            ASSERT_TRUE(port.open(line.path)) << port.error();
            EXPECT_EQ(port.low_latency(), c.mode);
            EXPECT_EQ(calls_made(), c.on_open);
            expect_bytes_pass(port, line);
            // The list is emptied after open and again after close, so each comparison sees the
            // calls of one step alone.
            fake.count = 0;
            port.close();
            EXPECT_EQ(calls_made(), c.on_close);
            fake.count = 0;
        } // the destructor does not put the flags back a second time
        EXPECT_EQ(calls_made(), std::vector<call>{});
        EXPECT_EQ(fake.flags, c.flags_before);
        platform::set_trace_file("");
        const std::string text = read_text(trace);
        std::size_t at = text.find(c.note);
        EXPECT_NE(at, std::string::npos) << text;
        // The search starts one character past the first match, so any further mention of the mode
        // fails the test. If there were no match at all, npos + 1 wraps to 0 and the search simply
        // runs from the start again.
        EXPECT_EQ(text.find("low-latency", text.find("low-latency") + 1), std::string::npos)
            << "noted more than once:\n"
            << text;
    }
}

TEST_F(low_latency_test, a_device_gone_while_open_is_left_alone_on_close)
{
    pty_line line;
    platform::serial_port port;
    ASSERT_TRUE(port.open(line.path)) << port.error();
    ASSERT_EQ(port.low_latency(), platform::low_latency_mode::taken);
    // Closing the master hangs up the slave, which is how an unplugged adapter looks to the port.
    // The read that follows is what lets the port notice it, so it has to come before gone() is
    // checked.
    close(line.master);
    // The destructor closes `master` again. With a new descriptor in its place it closes that one,
    // not a number that may since have been given to some other file.
    line.master = open("/dev/null", O_RDONLY); // for the destructor
    port.read_byte(platform::monotonic_ms() + 200);
    ASSERT_TRUE(port.gone());
    // Emptied so that the calls made on open do not count: from here on a port that is gone must
    // make none.
    fake.count = 0;
    port.close();
    EXPECT_EQ(calls_made(), std::vector<call>{});
}

// Outside the fixture, so the port asks a real pseudo-terminal for its serial settings and not the
// fake. This checks that the ENOTTY row of the table above matches what the kernel does.
TEST(low_latency_pty_test, a_pty_is_used_as_it_is)
{
    pty_line line;
    platform::serial_port port;
    ASSERT_TRUE(port.open(line.path)) << port.error();
    EXPECT_EQ(port.low_latency(), platform::low_latency_mode::unsupported);
    expect_bytes_pass(port, line);
    port.close();
}

// ---------------------------------------------------------------------------------------------
// Put back by the signal handlers

// Opens a port on the fake device in a child that holds the command line's handlers, sends it
// the signals and returns the calls it made, in order; `status` is how the child ended.
std::vector<call> calls_of_a_child_ended_by(const std::vector<int> &signals, int &status)
{
    // Opened before the fork and held by the parent, so the line stays up however the child ends
    // and no hang-up mixes with the signals under test.
    pty_line line;
    int records[2];
    int ready[2];
    EXPECT_EQ(pipe(records), 0);
    EXPECT_EQ(pipe(ready), 0);
    // Two pipes run from child to parent: `ready` tells that the port is open, and `records`
    // carries each call as it is made. The fake's own array cannot serve here, because after the
    // fork the child changes its own copy of it.
    pid_t pid = fork();
    if (pid == 0) {
        close(records[0]);
        close(ready[0]);
        fake = fake_device{};
        fake.record_fd = records[1];
        platform::set_serial_settings_calls(&fake_calls);
        cli::install_stop_handlers();
        static platform::serial_port port;
        if (!port.open(line.path)) {
            // _exit skips the exit handlers and the buffered output the child inherited from the
            // test program, which would otherwise run or be printed twice.
            _exit(99);
        }
        // Sent after open has returned, so the calls made by open are in the pipe before any
        // signal is sent.
        [[maybe_unused]] ssize_t n = write(ready[1], "R", 1);
        // The child never leaves this loop by itself, so neither close nor the port's destructor
        // is reached from here. A set that puts the flags back must therefore come from a signal
        // handler.
        for (;;) {
            pause();
        }
    }
    // The parent gives up its own write ends. While it held that of `records`, the reading loop at
    // the end would never see the end of the pipe.
    close(records[1]);
    close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 10000), 1) << "the child did not open the port";
    for (int sig : signals) {
        kill(pid, sig);
        // Standard signals do not queue: a second SIGTERM sent while the first is still pending
        // would be merged with it. The 100 ms lets the child handle one before the next arrives.
        usleep(100000);
    }
    status = 0;
    // Waits at most 500 times 10 ms, about five seconds, for the child to end by itself.
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        usleep(10000);
    }
    // Once the loop has collected the child, this call returns -1, as there is no child left to
    // wait for. A return of 0 means it is still running, and it is then killed so that the reading
    // below can finish.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the child did not end";
    }
    std::vector<call> made;
    call c{};
    // The pipe keeps what the child wrote after it has ended. The loop stops at the end of the
    // pipe, when read returns 0 and not a whole record.
    while (read(records[0], &c, sizeof c) == ssize_t(sizeof c)) {
        made.push_back(c);
    }
    close(records[0]);
    close(ready[0]);
    return made;
}

TEST(low_latency_signal_test, the_device_flags_come_back_on_termination_and_crash_signals)
{
    const int low = own_flags | ASYNC_LOW_LATENCY;
    // The first three calls come from open and the last from the handler. It must appear once, so
    // in the rows with two signals the flags are not put back twice.
    const std::vector<call> expected = {{'G', own_flags}, {'S', low}, {'G', low}, {'S', own_flags}};
    struct {
        const char *name;
        std::vector<int> signals;
    } cases[] = {
        // The first stops the transfer after its frame; the second gives the ports back at once.
        {"SIGTERM twice", {SIGTERM, SIGTERM}},
        {"SIGINT twice", {SIGINT, SIGINT}},
        {"SIGHUP twice", {SIGHUP, SIGHUP}},
        {"SIGSEGV", {SIGSEGV}},
        {"SIGABRT", {SIGABRT}},
        {"SIGQUIT", {SIGQUIT}}, // Ctrl-\: a core dump, the device put back first
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        EXPECT_EQ(calls_of_a_child_ended_by(c.signals, status), expected);
        // Death by a signal and a nonzero exit code both pass. An exit with 0 does not, as it
        // would tell the caller that an interrupted run had succeeded.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

TEST(low_latency_signal_test, one_signal_alone_leaves_the_port_to_the_transfer)
{
    // The first signal only asks the transfer to stop; the port stays as the transfer has it.
    int status = 0;
    const int low = own_flags | ASYNC_LOW_LATENCY;
    // The child is ended with SIGKILL, which no handler sees.
    std::vector<call> made = calls_of_a_child_ended_by({SIGTERM, SIGKILL}, status);
    // The list ends with the third call. Flags put back on the first SIGTERM would show as a
    // fourth, since the child has 100 ms to make it before SIGKILL is sent.
    EXPECT_EQ(made, (std::vector<call>{{'G', own_flags}, {'S', low}, {'G', low}}));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// ---------------------------------------------------------------------------------------------
// rq417 ports: what the kernel tells of each device

void make_dirs(const std::string &path)
{
    // With -p the parents are made too and a directory that exists is no error, so callers may
    // name overlapping paths. A failed ASSERT_EQ leaves this function but not the test that called
    // it.
    std::string command = "mkdir -p '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(ports_sysfs_test, uarts_usb_drivers_and_the_ftdi_latency_come_from_sysfs)
{
    const std::string root = temp_dir("ports");
    const std::string dev = root + "/dev";
    const std::string sys = root + "/sys";
    make_dirs(dev);
    // The devices are empty plain files, so what is told of them has to come from their names and
    // the sysfs tree. Two get no sysfs entry at all: ttyS4 is then left out, while ttyUSB2 is
    // still listed by its path. "null" is there to be passed over.
    for (const char *name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyS4", "ttyUSB0", "ttyUSB1",
                             "ttyACM0", "ttyACM1", "ttyUSB2", "null"}) {
        write_text(dev + "/" + name, "");
    }
    struct {
        const char *tty;
        const char *file;
        const char *text;
    } attributes[] = {
        {"ttyS0", "type", "4\n"}, // 16550A
        {"ttyS1", "type", "0\n"}, // no UART: the last value refused
        {"ttyS2", "type", "1\n"}, // 8250: the first accepted
        {"ttyS3", "type", "x\n"}, // not a number
        {"ttyUSB0", "device/latency_timer", "16\n"},
        {"ttyUSB1", "device/latency_timer", "1\n"},
        {"ttyACM0", "device/latency_timer", "16\n"}, // not FTDI: not shown
    };
    for (const auto &a : attributes) {
        std::string path = sys + "/class/tty/" + a.tty + "/" + a.file;
        // Makes the directory the attribute goes into: for ttyUSB0 the path ends in
        // ttyUSB0/device/latency_timer, and cutting at the last slash leaves ttyUSB0/device.
        make_dirs(path.substr(0, path.rfind('/')));
        write_text(path, a.text);
    }
    struct {
        const char *tty;
        const char *driver;
    } drivers[] = {{"ttyUSB0", "ftdi_sio"},
                   {"ttyUSB1", "ftdi_sio"},
                   {"ttyACM0", "cdc_acm"},
                   {"ttyACM1", "odd\x1b[2J\nname"}}; // shown, but it cannot steer the terminal
    for (const auto &d : drivers) {
        std::string device = sys + "/class/tty/" + d.tty + "/device";
        make_dirs(device);
        // The driver's name is the last part of the link's target. The target itself is never made
        // in this tree, so the name must be found by reading the link, not by following it.
        std::string target = std::string("../../../../bus/usb-serial/drivers/") + d.driver;
        ASSERT_EQ(symlink(target.c_str(), (device + "/driver").c_str()), 0);
    }
    std::vector<std::string> shown;
    for (const auto &d : cli::list_serial_devices(dev, sys)) {
        shown.push_back(cli::describe_serial_device(d));
    }
    // The order is checked as well: sorted by path, although the files were made in another order.
    // In the odd driver name the escape and newline bytes come out as the visible text \x1b and
    // \x0a, so the entry stays on one line.
    std::vector<std::string> expected = {
        dev + "/ttyACM0  USB adapter, driver cdc_acm",
        dev + "/ttyACM1  USB adapter, driver odd\\x1b[2J\\x0aname",
        dev + "/ttyS0  built-in serial port (16550A UART)",
        dev + "/ttyS2  built-in serial port (8250 UART)",
        dev + "/ttyUSB0  USB adapter, driver ftdi_sio, latency timer 16 ms",
        dev + "/ttyUSB1  USB adapter, driver ftdi_sio, latency timer 1 ms",
        dev + "/ttyUSB2", // no sysfs entry: nothing to tell
    };
    EXPECT_EQ(shown, expected);
    remove_tree(root);
}

// Runs `what` in a child as the user nobody (when we are root; otherwise as ourselves) and
// returns what it wrote to the pipe it is given.
template <typename F> std::string as_nobody(F what)
{
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    // `what` runs in a copy of this process, so changes it makes to captured variables are lost.
    // What it writes to the pipe is all that comes back.
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (geteuid() == 0) {
            gid_t none[] = {65534};
            // The user is changed last: once setuid has given up root, the two group calls would
            // no longer be allowed. setgroups is needed because the child would otherwise keep
            // root's supplementary groups and the access they give.
            if (setgroups(1, none) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(98);
            }
        }
        what(out[1]);
        _exit(0);
    }
    // Without this the parent would itself keep the pipe open for writing, and the loop below
    // would wait for ever.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Read to the end before waiting for the child. In the other order, a child that wrote more
    // than the pipe holds would block while the parent waited for it.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}

// Writes straight to the descriptor, with no stdio buffer between, because as_nobody's child
// leaves through _exit, which does not flush one.
void put(int fd, const std::string &text)
{
    [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
}

TEST(ports_access_test, a_port_the_user_may_not_open_names_the_group_and_the_command)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a device to the group dialout";
    }
    const group *dialout = getgrnam("dialout");
    if (!dialout) {
        GTEST_SKIP() << "no group dialout here";
    }
    const std::string dev = temp_dir("access");
    // temp_dir leaves the directory closed to others. Nobody must be able to reach the files in
    // it, so that the answer depends on each file's own mode and group.
    ASSERT_EQ(chmod(dev.c_str(), 0755), 0);
    // Owner, group and mode decide the advice. Nobody is in neither group, so mode 0660 shuts it
    // out and 0666 lets it in. Joining a group is advised for dialout but not for root, and read
    // access alone, as with 0640, does not count as being able to open the port.
    struct {
        const char *name;
        mode_t mode;
        gid_t group;
        const char *access;
        const char *command;
    } cases[] = {
        {"ttyUSB0", 0660, dialout->gr_gid,
         "you may not open it: join the group dialout, then log out and in again",
         "sudo usermod -aG dialout $USER"},
        {"ttyUSB1", 0666, dialout->gr_gid, "", ""},
        {"ttyUSB2", 0660, 0, "you may not open it (group root): ask the administrator for access",
         ""},
        {"ttyUSB3", 0640, dialout->gr_gid, // readable, not writable
         "you may not open it: join the group dialout, then log out and in again",
         "sudo usermod -aG dialout $USER"},
    };
    for (const auto &c : cases) {
        const std::string path = dev + "/" + c.name;
        write_text(path, "");
        ASSERT_EQ(chown(path.c_str(), 0, c.group), 0);
        // Set with chmod after the file exists, because the umask could take bits away from a mode
        // given when it is created.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    }
    // The listing itself runs in the child, so the access it reports is that of nobody and not of
    // root. Fields are parted by a bar, which shows an empty one as clearly as a full one.
    std::string text = as_nobody([&](int out) {
        for (const auto &d : cli::list_serial_devices(dev, dev + "/sys")) {
            put(out, d.path + "|" + d.access + "|" + d.access_command + "\n");
        }
    });
    std::string expected;
    // The rows stand in order of name, which is also the order of the listing, so the expected
    // text can be built straight from the table.
    for (const auto &c : cases) {
        expected += dev + "/" + c.name + "|" + c.access + "|" + c.command + "\n";
    }
    EXPECT_EQ(text, expected);
    // Filled in by hand to check the wording alone. With a command, the advice ends in a colon and
    // the command gets a line of its own; without one, the advice ends the text and no colon is
    // added.
    cli::serial_device d;
    d.path = dev + "/ttyUSB0";
    d.driver = "ch341";
    d.access = cases[0].access;
    d.access_command = cases[0].command;
    EXPECT_EQ(cli::describe_serial_device(d),
              dev + "/ttyUSB0  USB adapter, driver ch341\n    you may not open it: join the "
                    "group dialout, then log out and in again:\n    sudo usermod -aG dialout "
                    "$USER");
    d.access = cases[2].access;
    d.access_command = "";
    EXPECT_EQ(cli::describe_serial_device(d),
              dev + "/ttyUSB0  USB adapter, driver ch341\n    " + cases[2].access);
    remove_tree(dev);
}

// ---------------------------------------------------------------------------------------------
// Through the real program

// The program where nobody may run it. A checkout in a private directory (mode 0700, as a home
// directory or mktemp -d is) keeps nobody from the build, so the program is copied into a
// directory of its own under /tmp for the test's life.
class nobody_program
{
  public:
    // Stops at the first step that fails and leaves the reason in why_; tests then skip instead of
    // failing, as the cause lies in the machine and not in the program. It returns and does not
    // throw, so the destructor still runs and removes the directory.
    nobody_program() : dir_(temp_dir("nobody"))
    {
        path_ = dir_ + "/rq417";
        std::error_code error;
        std::filesystem::copy_file(RQ417_BINARY, path_, error);
        if (error) {
            why_ = "cannot copy " + std::string(RQ417_BINARY) + ": " + error.message();
            return;
        }
        if (chmod(dir_.c_str(), 0755) != 0 || chmod(path_.c_str(), 0755) != 0) {
            why_ = "cannot open " + dir_ + " to nobody: " + std::strerror(errno);
            return;
        }
        // /tmp itself may keep nobody out, or forbid running programs from it (noexec).
        const std::string can = as_nobody([&](int out) {
            // access(2) checks the real user id. as_nobody changes that one too when it starts as
            // root, so the answer holds for nobody.
            put(out, access(path_.c_str(), X_OK) == 0 ? "yes" : std::strerror(errno));
        });
        if (can != "yes") {
            why_ = "nobody cannot run " + path_ + ": " + can;
        }
    }
    ~nobody_program() { remove_tree(dir_); }
    // The destructor removes the directory, so a copy would take the program away from the object
    // it was copied from.
    nobody_program(const nobody_program &) = delete;
    nobody_program &operator=(const nobody_program &) = delete;

    // Empty when nobody may run the program; else why not.
    const std::string &why_not() const { return why_; }
    const std::string &path() const { return path_; }

  private:
    std::string dir_;
    std::string path_;
    std::string why_;
};

// The program's standard output and errors together, and its exit status, run as nobody (when
// we are root).
struct outcome {
    // The program's exit code, or 128 plus the signal number if a signal ended it; a SIGSEGV,
    // number 11, gives 139.
    int status = -1;
    std::string text;
};

outcome run_as_nobody(const nobody_program &program, const std::vector<std::string> &args)
{
    // as_nobody hands back text only, so the exit status travels through a pipe of its own. There
    // are two forks: the outer child becomes nobody and waits, and the inner one turns into the
    // program.
    int status_pipe[2];
    EXPECT_EQ(pipe(status_pipe), 0);
    outcome o;
    o.text = as_nobody([&](int out) {
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out, 1);
            dup2(out, 2);
            // Standard input is empty, so a program that asks a question gets end of file and does
            // not wait for the terminal.
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(program.path().c_str()));
            for (const auto &a : args) {
                argv.push_back(const_cast<char *>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.path().c_str(), argv.data());
            // Reached only when execv fails. The code 127 is the one a shell gives for a command
            // it cannot find.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        [[maybe_unused]] ssize_t n = write(status_pipe[1], &code, sizeof code);
    });
    // Closed before the read, so that a child that ended without writing a status gives end of
    // file here and not an endless wait.
    close(status_pipe[1]);
    if (read(status_pipe[0], &o.status, sizeof o.status) != ssize_t(sizeof o.status)) {
        ADD_FAILURE() << "no status";
    }
    close(status_pipe[0]);
    return o;
}

TEST(ports_program_test, a_port_that_is_no_serial_port_is_named_so_before_permissions)
{
    const nobody_program program;
    if (!program.why_not().empty()) {
        GTEST_SKIP() << program.why_not();
    }
    const std::string work = temp_dir("notport");
    // Open to all, so that nobody can reach the paths inside and could also create the output file
    // there. The refusal must then come from the port and not from the directory.
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    const std::string file = work + "/radio.ewd";
    write_text(file, "not a device");
    // With mode 0 an attempt to open the file as nobody fails with a permission error. The
    // expected message speaks of the kind of file instead, so the kind has to be looked at first.
    ASSERT_EQ(chmod(file.c_str(), 0), 0); // nobody may open it
    const std::string directory = work + "/dir";
    ASSERT_EQ(mkdir(directory.c_str(), 0), 0);
    const std::string fifo = work + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // /dev/null differs from the other three: it is a character device, and one that anybody may
    // normally open, so neither its file type nor its mode gives it away as no serial port.
    for (const std::string &port : {file, directory, fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(port);
        outcome o = run_as_nobody(program, {"read", "--port", port, "-o", work + "/out.ewd"});
        EXPECT_EQ(o.status, cli::exit_transfer_failed) << o.text;
        EXPECT_NE(o.text.find("Cannot open " + port + ": not a serial port"), std::string::npos)
            << o.text;
        EXPECT_EQ(o.text.find("permission"), std::string::npos) << o.text;
    }
    remove_tree(work);
}

TEST(ports_program_test, a_serial_port_the_user_may_not_open_names_the_group_to_join)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a device nobody may open";
    }
    const group *dialout = getgrnam("dialout");
    if (!dialout) {
        GTEST_SKIP() << "no group dialout here";
    }
    const nobody_program program;
    if (!program.why_not().empty()) {
        GTEST_SKIP() << program.why_not();
    }
    pty_line line; // a serial device of root's, as a clone cable's is
    const std::string work = temp_dir("denied");
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    struct {
        gid_t group;
        const char *advice;
    } cases[] = {
        {dialout->gr_gid, "permission denied (group dialout); join the group dialout, then log "
                          "out and in again: sudo usermod -aG dialout $USER"},
        {0, "permission denied (group root); ask the administrator for access"},
    };
    for (const auto &c : cases) {
        // The line is made once and its group changed for each row, so the two runs differ in
        // nothing but the group that owns the device.
        ASSERT_EQ(chown(line.path.c_str(), 0, c.group), 0);
        ASSERT_EQ(chmod(line.path.c_str(), 0660), 0);
        outcome o = run_as_nobody(program, {"read", "--port", line.path, "-o", work + "/out.ewd"});
        EXPECT_EQ(o.status, cli::exit_transfer_failed) << o.text;
        EXPECT_NE(o.text.find(c.advice), std::string::npos) << o.text;
    }
    remove_tree(work);
}

TEST(ports_program_test, ports_lists_the_built_in_ports_the_kernel_has_a_uart_for)
{
    // What the kernel of this machine says, read here independently of the program.
    std::vector<std::string> with_uart;
    std::vector<std::string> without;
    if (DIR *d = opendir("/sys/class/tty")) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            // rfind with position 0 tests for a prefix. An entry without a node under /dev is
            // passed over, as there is nothing there for the program to list.
            if (name.rfind("ttyS", 0) != 0 || access(("/dev/" + name).c_str(), F_OK) != 0) {
                continue;
            }
            std::ifstream type("/sys/class/tty/" + name + "/type");
            // A type that is missing or not a number leaves the stream failed, and the port is
            // counted as having no UART, just like a type of 0. On a machine without such ports
            // both lists stay empty and only the exit status is tested.
            int value = 0;
            type >> value;
            (type && value > 0 ? with_uart : without).push_back("/dev/" + name);
        }
        closedir(d);
    }
    const nobody_program program;
    if (!program.why_not().empty()) {
        GTEST_SKIP() << program.why_not();
    }
    outcome o = run_as_nobody(program, {"ports"});
    EXPECT_EQ(o.status, 0) << o.text;
    for (const auto &path : with_uart) {
        EXPECT_NE(o.text.find(path + "  built-in serial port ("), std::string::npos) << path << "\n"
                                                                                     << o.text;
    }
    for (const auto &path : without) {
        // The path is looked for with the character that would follow it, a space or a newline.
        // Searched for alone, /dev/ttyS1 would also be found inside /dev/ttyS10.
        EXPECT_EQ(o.text.find(path + " "), std::string::npos) << path << "\n" << o.text;
        EXPECT_EQ(o.text.find(path + "\n"), std::string::npos) << path << "\n" << o.text;
    }
}

// ---------------------------------------------------------------------------------------------
// rq417 ports --test

// What test_port printed and returned.
struct port_test {
    int status = -1;
    std::string text;
};

port_test test_port_on(const std::string &device, const std::string &sys, const std::string &proc)
{
    char *buffer = nullptr;
    std::size_t size = 0;
    // Collects the output in memory. The buffer and its size can be relied on only after fclose,
    // so the text is copied after that, and the buffer then has to be freed here.
    std::FILE *out = open_memstream(&buffer, &size);
    port_test t;
    t.status = cli::test_port(device, sys, proc, out);
    std::fclose(out);
    t.text.assign(buffer, size);
    std::free(buffer);
    return t;
}

// The line of a label ("echo:"), joined with its wrapped lines.
std::string line_of(const std::string &text, const std::string &label)
{
    // A label counts only at the start of a line: after a newline or at the very start of the
    // text. If it is in neither place the result is an empty string, which fails the comparisons
    // that use it.
    std::size_t at = text.find("\n" + label);
    at = text.rfind(label, 0) == 0 ? 0 : (at == std::string::npos ? at : at + 1);
    if (at == std::string::npos) {
        return "";
    }
    std::string line;
    for (std::size_t end = text.find('\n', at); at < text.size(); end = text.find('\n', at)) {
        std::string part = text.substr(at, end - at);
        // Text starts in column 15, so a wrapped line begins with 15 spaces and any other line
        // ends the entry. "echo:" with ten spaces and "a", followed by 15 spaces and "b" on the
        // next line, comes back as one line ending in "a b".
        if (!line.empty() && part.rfind(std::string(15, ' '), 0) != 0) {
            break;
        }
        line += line.empty() ? part : " " + part.substr(15);
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return line;
}

// Turns a list of faults into the simulator's arguments: {"no-echo"} becomes --fault no-echo, and
// an empty list gives no arguments.
std::vector<std::string> sim_faults(const std::vector<std::string> &faults)
{
    std::vector<std::string> args;
    for (const auto &f : faults) {
        args.push_back("--fault");
        args.push_back(f);
    }
    return args;
}

// A USB adapter and the processes around it, as sysfs and /proc tell of them.
TEST(ports_test_test, a_clone_that_works_names_the_adapter_and_who_else_is_about)
{
    sim_process sim(RQ417_SIM_BINARY, {});
    ASSERT_FALSE(sim.path().empty());
    // The last part of the simulator's path serves as the device's name in the fake sysfs, since
    // that is where the program looks up the port it is given.
    const std::string name = sim.path().substr(sim.path().rfind('/') + 1);
    const std::string root = temp_dir("porttest");
    const std::string sys = root + "/sys", proc = root + "/proc";
    const std::string usb = sys + "/devices/usb1/1-1";
    // The class entry links to this directory, while the vendor, product and name files lie two
    // levels above it, in the USB device's own directory. The program has to climb from the one to
    // the other to name the adapter.
    const std::string tty = usb + "/1-1:1.0/ttyUSB0";
    make_dirs(tty);
    make_dirs(sys + "/class/tty/" + name);
    make_dirs(sys + "/bus/usb-serial/drivers/ch341");
    write_text(usb + "/idVendor", "1a86\n");
    write_text(usb + "/idProduct", "7523\n");
    write_text(usb + "/manufacturer", "QinHeng\n");
    write_text(usb + "/product", "USB Serial\x1b[2J\n"); // shown, but it cannot steer the terminal
    ASSERT_EQ(symlink("../../../../bus/usb-serial/drivers/ch341", (tty + "/driver").c_str()), 0);
    ASSERT_EQ(symlink(tty.c_str(), (sys + "/class/tty/" + name + "/device").c_str()), 0);
    // Only minicom has a descriptor that links to the port. brltty and ModemManager hold nothing
    // and are to be mentioned for merely running; bash neither holds the port nor matters and must
    // not appear.
    struct {
        const char *pid, *comm;
        bool holds;
    } processes[] = {{"100", "brltty", false},
                     {"200", "ModemManager", false},
                     {"300", "minicom", true},
                     {"400", "bash", false}};
    for (const auto &p : processes) {
        make_dirs(proc + "/" + p.pid + "/fd");
        write_text(proc + "/" + p.pid + "/comm", std::string(p.comm) + "\n");
        const std::string target = p.holds ? sim.path() : "/dev/null";
        ASSERT_EQ(symlink(target.c_str(), (proc + "/" + p.pid + "/fd/3").c_str()), 0);
    }
    port_test t = test_port_on(sim.path(), sys, proc);
    EXPECT_EQ(t.status, cli::exit_ok) << t.text;
    EXPECT_EQ(line_of(t.text, "device:"), "device:        " + sim.path());
    EXPECT_EQ(line_of(t.text, "driver:"),
              "driver:        ch341, adapter QinHeng USB Serial\\x1b[2J (1a86:7523)");
    EXPECT_EQ(line_of(t.text, "access:"), "access:        you may open it");
    // The holder comes first although its process number is higher than those of the two that only
    // run.
    EXPECT_EQ(line_of(t.text, "held by:"),
              "held by:       minicom (pid 300); ModemManager runs: it may probe the adapter when "
              "it is plugged in; brltty runs: it takes CH340 and CH341 adapters on some "
              "distributions");
    EXPECT_EQ(line_of(t.text, "latency:"),
              "latency:       no latency timer; no low-latency mode (the device has no serial "
              "settings)");
    EXPECT_EQ(line_of(t.text, "echo:"), "echo:          the cable echoes what is sent");
    // The time taken differs from run to run, so only the text before it and the end of the line
    // are compared.
    EXPECT_EQ(line_of(t.text, "radio:")
                  .rfind("radio:         answers: a whole read of 4096 bytes "
                         "took ",
                         0),
              0u)
        << t.text;
    EXPECT_NE(line_of(t.text, "radio:").find(" x); nothing saved"), std::string::npos);
    EXPECT_EQ(line_of(t.text, "result:"), "result:        a clone would work");
    // One line each, none wider than the terminal.
    std::istringstream lines(t.text);
    // line_of joins wrapped lines and would hide one that is too long, so the width is checked on
    // the text as printed.
    for (std::string l; std::getline(lines, l);) {
        EXPECT_LE(l.size(), 79u) << l;
    }
    remove_tree(root);
}

// The cable's echo tells a port with nothing on it from a radio that is silent.
TEST(ports_test_test, the_echo_tells_the_cable_from_the_radio)
{
    struct {
        std::vector<std::string> faults;
        const char *echo;
        const char *result;
    } cases[] = {
        {{"no-echo"},
         "echo:          none: not a byte came back, so no clone cable is on this port",
         "not even the clone cable's echo: check that it is the cable's port and that the cable "
         "is plugged into it"},
        {{"no-answer"},
         "echo:          the cable echoes what is sent",
         "the cable echoes, so check that the radio is switched on and set for cloning and that "
         "the plug is in the radio firmly"},
        {{"bad-bcc:9"},
         "echo:          the cable echoes what is sent",
         "the transfer broke off at block 9"},
    };
    for (const auto &c : cases) {
        sim_process sim(RQ417_SIM_BINARY, sim_faults(c.faults));
        ASSERT_FALSE(sim.path().empty());
        // Neither tree exists, so nothing is known of the adapter or of other processes and the
        // result rests on the transfer alone.
        port_test t = test_port_on(sim.path(), "/nonexistent", "/nonexistent");
        EXPECT_EQ(t.status, cli::exit_transfer_failed) << t.text;
        EXPECT_EQ(line_of(t.text, "echo:"), c.echo) << t.text;
        EXPECT_NE(line_of(t.text, "result:").find(c.result), std::string::npos) << t.text;
        // The advice may not tell the user to run the very command that is printing it.
        EXPECT_EQ(t.text.find("ports --test"), std::string::npos) << "sent to itself";
    }
}

// A port another process holds is named with that process; the run ends before the radio.
TEST(ports_test_test, a_port_held_by_another_process_names_it)
{
    sim_process sim(RQ417_SIM_BINARY, {});
    ASSERT_FALSE(sim.path().empty());
    // This test process is the other program: it keeps the port open while the real binary runs as
    // a separate process, so the holder to be named is our own process id.
    platform::serial_port held;
    ASSERT_TRUE(held.open(sim.path()));
    const std::string command =
        std::string(RQ417_BINARY) + " ports --test '" + sim.path() + "' 2>&1";
    std::FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        text += buffer;
    }
    // pclose returns a wait status, not the exit code itself, so it has to be unpacked.
    const int status = pclose(out);
    EXPECT_EQ(WEXITSTATUS(status), cli::exit_transfer_failed) << text;
    const std::string pid = "(pid " + std::to_string(getpid()) + ")";
    EXPECT_NE(line_of(text, "held by:").find(pid), std::string::npos) << text;
    EXPECT_EQ(line_of(text, "open:"),
              "open:          Cannot open " + sim.path() + ": in use by another program");
    EXPECT_NE(line_of(text, "result:").find("in use by another program: "), std::string::npos);
    EXPECT_NE(line_of(text, "result:").find(pid + "; close it and test again"), std::string::npos)
        << text;
    // No echo line at all: the run stopped when the port could not be opened, before anything was
    // sent.
    EXPECT_EQ(text.find("echo:"), std::string::npos);
}

TEST(ports_test_test, a_plain_file_or_a_missing_device_is_no_port)
{
    const std::string root = temp_dir("porttest");
    write_text(root + "/radio.ewd", "x");
    struct {
        std::string device;
        std::string said;
    } cases[] = {
        {root + "/radio.ewd", "device:        " + root +
                                  "/radio.ewd: not a serial port (a plain "
                                  "file)"},
        {root, "device:        " + root + ": not a serial port (a directory)"},
        {root + "/ttyUSB7", "device:        " + root + "/ttyUSB7: No such file or directory"},
    };
    for (const auto &c : cases) {
        // The real trees are given here, but the run is expected to end at the device line, before
        // it tells anything of access or of other processes.
        port_test t = test_port_on(c.device, "/sys", "/proc");
        EXPECT_EQ(t.status, cli::exit_transfer_failed) << t.text;
        EXPECT_EQ(line_of(t.text, "device:"), c.said) << t.text;
        EXPECT_EQ(line_of(t.text, "result:").rfind("result:        a clone would not work: ", 0),
                  0u)
            << t.text;
        EXPECT_EQ(t.text.find("access:"), std::string::npos) << "nothing more after the device";
    }
    remove_tree(root);
}

} // namespace
