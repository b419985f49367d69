// The command line: `rq417 COMMAND ...`, its options, its help, and the exit statuses.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/progress.h"
#include "cli/radio.h"
#include "image/ewd.h"
#include "platform/fs.h"
#include "platform/serial.h"

#ifndef RQ417_VERSION
#define RQ417_VERSION "1.2.0"
#endif

namespace cli {

namespace {

const char *const exit_text =
    "Exit status:\n"
    "  0    every radio was written and verified (read, matched)\n"
    "  2    usage error\n"
    "  3    file error (the image file, the output file, a backup or the log)\n"
    "  4    transfer failed (no radio, a broken transfer, a port that cannot be opened)\n"
    "  5    verify mismatch: the radio does not hold what was meant\n"
    "  130  interrupted (Ctrl-C)\n"
    "With several radios, the status is the first of 130, 4, 5, 3 that occurred.\n"
    "diff exits as diff(1) does: 0 equal, 1 different, 2 trouble; dump, export and import\n"
    "give 0, 2 or 3 (see each command's --help).\n"
    "\n"
    "Without a command, rq417 starts the screen program (rq417 --help there).";

// -----------------------------------------------------------------------------------------
// Termination signals

std::atomic<bool> stop{false};
volatile sig_atomic_t signals_seen = 0;

void write_text(const char *text)
{
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

void on_stop_signal(int sig)
{
    if (signals_seen == 0) {
        signals_seen = 1;
        stop.store(true);
        write_text("\nrq417: stopping after the current frame (again to quit at once)\n");
        return;
    }
    platform::release_serial_ports_now();
    write_text("\nrq417: stopped at once; the serial ports were given back\n");
    _exit(sig == SIGINT ? exit_interrupted : 128 + sig);
}

// -----------------------------------------------------------------------------------------
// Commands

struct command_state {
    int status = exit_ok;
    std::string trace;
    // read
    std::string read_port;
    std::string output;
    bool force = false;
    // write, verify
    std::string file;
    write_options write;
    std::vector<std::string> verify_ports;
    bool verify_factory = false;
    bool dry_run = false;
};

void say(const std::string &text)
{
    std::fprintf(stderr, "rq417: %s\n", text.c_str());
}

bool start_trace(const command_state &s)
{
    if (s.trace.empty()) {
        return true;
    }
    std::string error;
    if (!platform::set_trace_file(s.trace, &error)) {
        say(error);
        return false;
    }
    return true;
}

// Loads an image file (a channel table, or a text or JSON of dump); false (with the message
// said) when it cannot be used.
bool load_image(const std::string &name, eep &image)
{
    return read_image_input("rq417", name, image);
}

// The ports, each once (two names of one device count as one).
bool distinct_ports(const std::vector<std::string> &ports)
{
    std::set<std::string> seen;
    for (const auto &p : ports) {
        char resolved[PATH_MAX];
        std::string key = realpath(p.c_str(), resolved) ? resolved : p;
        if (!seen.insert(key).second) {
            say("--port " + p + " is given twice (each radio once)");
            return false;
        }
    }
    return true;
}

void print_results(const std::vector<radio_result> &results, const char *done)
{
    int good = 0;
    for (const auto &r : results) {
        if (r.status == exit_ok) {
            ++good;
            std::printf("%s: ok: %s%s\n", r.device.c_str(), r.message.c_str(),
                        r.backup.empty() ? "" : (" (backup " + r.backup + ")").c_str());
        } else {
            std::printf("%s: FAILED: %s\n", r.device.c_str(), r.message.c_str());
        }
    }
    if (results.size() > 1) {
        std::printf("%d of %zu radios %s\n", good, results.size(), done);
    }
    std::fflush(stdout);
}

int run_read(const command_state &s)
{
    if (!start_trace(s)) {
        return exit_file_error;
    }
    if (platform::file_exists(s.output.c_str()) && !s.force) {
        say(s.output + " exists: give --force to replace it");
        return exit_file_error;
    }
    if (!platform::can_save(s.output.c_str())) {
        say("cannot write " + s.output + ": " + std::strerror(errno));
        return exit_file_error;
    }
    install_stop_handlers();
    progress_board board(stderr);
    int row = board.add(s.read_port, 1);
    board_listener listener(board, row);
    board.phase(row, "read");
    eep image{};
    transfer_outcome o = read_device(s.read_port, image, &listener, &stop_flag());
    board.finish(row, o.ok());
    board.close();
    if (o.result == transfer_result::stopped) {
        std::printf("%s: FAILED: interrupted: nothing was saved\n", s.read_port.c_str());
        return exit_interrupted;
    }
    if (!o.ok()) {
        std::printf("%s: FAILED: %s\n", s.read_port.c_str(), advice(o, s.read_port).c_str());
        return exit_transfer_failed;
    }
    if (!platform::save_atomic(s.output.c_str(), ewd_text(image))) {
        say("cannot write " + s.output + ": " + std::strerror(errno));
        return exit_file_error;
    }
    std::printf("%s: ok: read into %s\n", s.read_port.c_str(), s.output.c_str());
    return exit_ok;
}

int run_write(command_state &s)
{
    if (!start_trace(s)) {
        return exit_file_error;
    }
    if (!distinct_ports(s.write.ports)) {
        return exit_usage;
    }
    eep image{};
    if (!load_image(s.file, image)) {
        return exit_file_error;
    }
    if (s.dry_run) {
        install_stop_handlers();
        return dry_run_write(image, s.write);
    }
    int log_fd = -1;
    if (!s.write.log.empty()) {
        log_fd = open(s.write.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log_fd < 0) {
            say("cannot write the log " + s.write.log + ": " + std::strerror(errno));
            return exit_file_error;
        }
    }
    install_stop_handlers();
    std::vector<radio_result> results = write_radios(image, s.write, stderr);
    print_results(results, "written and verified");
    int status = combined_status(results);
    if (log_fd >= 0) {
        std::string lines;
        const long long now = static_cast<long long>(std::time(nullptr));
        for (const auto &r : results) {
            lines += log_line(r, now) + "\n";
        }
        // One write of whole lines: appends of other runs never interleave with them.
        bool written = ::write(log_fd, lines.data(), lines.size()) ==
                       static_cast<ssize_t>(lines.size());
        if (::close(log_fd) != 0 || !written) {
            say("cannot write the log " + s.write.log + ": " + std::strerror(errno));
            if (status == exit_ok) {
                status = exit_file_error;
            }
        }
    }
    return status;
}

int run_verify(const command_state &s)
{
    if (!start_trace(s)) {
        return exit_file_error;
    }
    if (!distinct_ports(s.verify_ports)) {
        return exit_usage;
    }
    eep image{};
    if (!load_image(s.file, image)) {
        return exit_file_error;
    }
    install_stop_handlers();
    std::vector<radio_result> results =
        verify_radios(image, s.verify_ports, s.verify_factory, stderr);
    for (auto &r : results) {
        if (r.status == exit_ok) {
            r.message = "the radio holds " + s.file;
        }
    }
    print_results(results, "match");
    return combined_status(results);
}

int run_ports()
{
    std::vector<serial_device> devices = list_serial_devices("/dev");
    for (const auto &d : devices) {
        if (d.target.empty()) {
            std::printf("%s\n", d.path.c_str());
        } else {
            std::printf("%s -> %s\n", d.path.c_str(), d.target.c_str());
        }
    }
    if (devices.empty()) {
        say("no serial devices found: plug in the clone cable (a USB adapter shows as "
            "/dev/ttyUSB0 or /dev/ttyACM0)");
    }
    return exit_ok;
}

void add_trace(CLI::App *app, command_state &s)
{
    app->add_option("--trace", s.trace,
                    "write every byte sent to and received from the radio to FILE")
        ->type_name("FILE");
}

// The whole command line, with its commands bound to the state.
void build(CLI::App &app, command_state &s)
{
    app.description("Programs the RQ-417 dual-band handheld over its clone cable.");
    app.footer(exit_text);
    app.set_version_flag("--version", std::string("rq417 ") + RQ417_VERSION);
    app.require_subcommand(1, 1);
    add_trace(&app, s);

    CLI::App *read = app.add_subcommand(
        "read", "Read the radio's whole memory into a channel table file, exactly as read");
    read->add_option("--port", s.read_port, "serial device of the clone cable")
        ->required()
        ->type_name("DEV");
    read->add_option("-o,--output", s.output, "the .EWD file to write (replaced atomically)")
        ->required()
        ->type_name("FILE");
    read->add_flag("--force", s.force, "replace an existing file");
    add_trace(read, s);
    read->footer(exit_text);
    read->callback([&s] { s.status = run_read(s); });

    CLI::App *write = app.add_subcommand(
        "write", "Write a channel table file into one radio or several at once: back up each "
                 "radio first, keep its own factory data, verify after");
    write->add_option("FILE", s.file, "the .EWD file to write")->required();
    write->add_option("--port", s.write.ports, "serial device of a radio (repeat for several)")
        ->required()
        ->allow_extra_args(false)
        ->type_name("DEV");
    write->add_option("--backup-dir", s.write.backup_dir,
                      "where the backups go (default ${XDG_STATE_HOME:-~/.local/state}/rq417/"
                      "backups)")
        ->type_name("DIR");
    write->add_flag("--no-backup", [&s](std::int64_t) { s.write.backup = false; },
                    "keep no backup of the radio's memory");
    write->add_flag("--with-factory-data",
                    [&s](std::int64_t) { s.write.with_factory_data = true; },
                    "write the file's factory data instead of the radio's own");
    write->add_flag("--no-verify", [&s](std::int64_t) { s.write.verify = false; },
                    "do not read back and compare");
    write->add_option("--log", s.write.log, "append one JSON line per radio to FILE")
        ->type_name("FILE");
    write->add_flag("--dry-run", s.dry_run, "show what would change; write nothing");
    add_trace(write, s);
    write->footer(exit_text);
    write->callback([&s] { s.status = run_write(s); });

    CLI::App *verify = app.add_subcommand(
        "verify", "Read the radio and compare it with a channel table file");
    verify->add_option("FILE", s.file, "the .EWD file to compare with")->required();
    verify->add_option("--port", s.verify_ports, "serial device of a radio (repeat for several)")
        ->required()
        ->allow_extra_args(false)
        ->type_name("DEV");
    verify->add_flag("--with-factory-data", s.verify_factory,
                     "compare the factory data too (by default the radio's own is expected)");
    add_trace(verify, s);
    verify->footer(exit_text);
    verify->callback([&s] { s.status = run_verify(s); });

    CLI::App *ports = app.add_subcommand("ports", "List the serial devices present");
    add_trace(ports, s);
    ports->footer(exit_text);
    ports->callback([&s] { s.status = start_trace(s) ? run_ports() : exit_file_error; });

    add_image_commands(app, s.status);
    add_text_commands(app, s.status);
}

} // namespace

std::atomic<bool> &stop_flag()
{
    return stop;
}

void install_stop_handlers()
{
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal ignored when the program started (nohup) stays ignored.
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &sa, nullptr);
    }
}

bool is_command_line(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            return false;
        }
        if (a == "--com1" || a == "--com2" || a == "--trace") {
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') {
            continue;
        }
        CLI::App app;
        command_state s;
        build(app, s);
        for (const CLI::App *sub : app.get_subcommands([](CLI::App *) { return true; })) {
            if (sub->get_name() == a) {
                return true;
            }
        }
        return false;
    }
    return false;
}

int run(int argc, char **argv)
{
    CLI::App app;
    command_state s;
    build(app, s);
    app.name("rq417");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int code = app.exit(e);
        return code == 0 ? exit_ok : exit_usage;
    }
    std::fflush(stdout);
    platform::set_trace_file("");
    return s.status;
}

} // namespace cli
