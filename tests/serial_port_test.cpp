// The serial port's low-latency mode, through a fake device in place of the TIOCGSERIAL and
// TIOCSSERIAL ioctls: asked for on open, the device's own flags put back on close and on the
// signals that end the program; a pty used as it is. Then `rq417 ports` (built-in UARTs, USB
// drivers and the FTDI latency timer from a fake sysfs tree, what to do without access) and a
// --port that is not a serial port.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "support/test_files.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The fake device

// One call the program made: 'G' for get, 'S' for set, with the flags it carried.
struct call {
    char what;
    int flags;
    bool operator==(const call &o) const { return what == o.what && flags == o.flags; }
};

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
    int count = 0;
};
fake_device fake;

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
    fake.flags = fake.keeps_flag ? s->flags : s->flags & ~ASYNC_LOW_LATENCY;
    return 0;
}

const platform::serial_settings_calls fake_calls{fake_get, fake_set};

std::vector<call> calls_made()
{
    return std::vector<call>(fake.calls, fake.calls + fake.count);
}

struct pty_line {
    pty_line()
    {
        char name[256];
        termios raw{};
        cfmakeraw(&raw);
        EXPECT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
        path = name;
    }
    ~pty_line()
    {
        close(master);
        close(slave);
    }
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
    ASSERT_TRUE(port.write_bytes(out, sizeof out, platform::monotonic_ms() + 1000));
    unsigned char got[8] = {};
    ASSERT_EQ(read(line.master, got, sizeof out), ssize_t(sizeof out));
    EXPECT_EQ(std::memcmp(got, out, sizeof out), 0);
    ASSERT_EQ(write(line.master, "\x06", 1), 1);
    EXPECT_EQ(port.read_byte(platform::monotonic_ms() + 1000), 0x06);
}

std::string temp_dir(const char *what)
{
    std::string pattern = std::string("/tmp/rq417-") + what + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    EXPECT_NE(mkdtemp(name.data()), nullptr);
    return name.data();
}

void remove_tree(const std::string &dir)
{
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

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
        pty_line line;
        {
            platform::serial_port port;
            ASSERT_TRUE(port.open(line.path)) << port.error();
            EXPECT_EQ(port.low_latency(), c.mode);
            EXPECT_EQ(calls_made(), c.on_open);
            expect_bytes_pass(port, line);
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
    close(line.master);
    line.master = open("/dev/null", O_RDONLY); // for the destructor
    port.read_byte(platform::monotonic_ms() + 200);
    ASSERT_TRUE(port.gone());
    fake.count = 0;
    port.close();
    EXPECT_EQ(calls_made(), std::vector<call>{});
}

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
    pty_line line;
    int records[2];
    int ready[2];
    EXPECT_EQ(pipe(records), 0);
    EXPECT_EQ(pipe(ready), 0);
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
            _exit(99);
        }
        [[maybe_unused]] ssize_t n = write(ready[1], "R", 1);
        for (;;) {
            pause();
        }
    }
    close(records[1]);
    close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 10000), 1) << "the child did not open the port";
    for (int sig : signals) {
        kill(pid, sig);
        usleep(100000);
    }
    status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        usleep(10000);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the child did not end";
    }
    std::vector<call> made;
    call c{};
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
    EXPECT_EQ(made, (std::vector<call>{{'G', own_flags}, {'S', low}, {'G', low}}));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// ---------------------------------------------------------------------------------------------
// rq417 ports: what the kernel tells of each device

void make_dirs(const std::string &path)
{
    std::string command = "mkdir -p '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(ports_sysfs_test, uarts_usb_drivers_and_the_ftdi_latency_come_from_sysfs)
{
    const std::string root = temp_dir("ports");
    const std::string dev = root + "/dev";
    const std::string sys = root + "/sys";
    make_dirs(dev);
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
        std::string target = std::string("../../../../bus/usb-serial/drivers/") + d.driver;
        ASSERT_EQ(symlink(target.c_str(), (device + "/driver").c_str()), 0);
    }
    std::vector<std::string> shown;
    for (const auto &d : cli::list_serial_devices(dev, sys)) {
        shown.push_back(cli::describe_serial_device(d));
    }
    std::vector<std::string> expected = {
        dev + "/ttyACM0  USB adapter, driver cdc_acm",
        dev + "/ttyACM1  USB adapter, driver odd??2J?name",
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
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (geteuid() == 0) {
            gid_t none[] = {65534};
            if (setgroups(1, none) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(98);
            }
        }
        what(out[1]);
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}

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
    ASSERT_EQ(chmod(dev.c_str(), 0755), 0);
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
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    }
    std::string text = as_nobody([&](int out) {
        for (const auto &d : cli::list_serial_devices(dev, dev + "/sys")) {
            put(out, d.path + "|" + d.access + "|" + d.access_command + "\n");
        }
    });
    std::string expected;
    for (const auto &c : cases) {
        expected += dev + "/" + c.name + "|" + c.access + "|" + c.command + "\n";
    }
    EXPECT_EQ(text, expected);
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
            put(out, access(path_.c_str(), X_OK) == 0 ? "yes" : std::strerror(errno));
        });
        if (can != "yes") {
            why_ = "nobody cannot run " + path_ + ": " + can;
        }
    }
    ~nobody_program() { remove_tree(dir_); }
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
    int status = -1;
    std::string text;
};

outcome run_as_nobody(const nobody_program &program, const std::vector<std::string> &args)
{
    int status_pipe[2];
    EXPECT_EQ(pipe(status_pipe), 0);
    outcome o;
    o.text = as_nobody([&](int out) {
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out, 1);
            dup2(out, 2);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(program.path().c_str()));
            for (const auto &a : args) {
                argv.push_back(const_cast<char *>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.path().c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        [[maybe_unused]] ssize_t n = write(status_pipe[1], &code, sizeof code);
    });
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
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    const std::string file = work + "/radio.ewd";
    write_text(file, "not a device");
    ASSERT_EQ(chmod(file.c_str(), 0), 0); // nobody may open it
    const std::string directory = work + "/dir";
    ASSERT_EQ(mkdir(directory.c_str(), 0), 0);
    const std::string fifo = work + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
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
            if (name.rfind("ttyS", 0) != 0 || access(("/dev/" + name).c_str(), F_OK) != 0) {
                continue;
            }
            std::ifstream type("/sys/class/tty/" + name + "/type");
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
        EXPECT_EQ(o.text.find(path + " "), std::string::npos) << path << "\n" << o.text;
        EXPECT_EQ(o.text.find(path + "\n"), std::string::npos) << path << "\n" << o.text;
    }
}

} // namespace
