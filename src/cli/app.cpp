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
#include "cli/command_io.h"
#include "cli/command_words.h"
#include "cli/completion.h"
#include "cli/help_format.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/radio.h"
#include "cli/trace_file.h"
#include "image/ewd.h"
#include "platform/fs.h"
#include "platform/serial.h"

#ifndef RQ417_VERSION
// Used when the build defines no version of its own; run's --version answer is made from it.
#define RQ417_VERSION "1.2.0"
#endif

namespace cli {

namespace {

// Plain text, not derived from the exit_ constants: a status that changes in the code has to be
// changed here and in the texts below as well.
const char *const exit_text =
    "Exit status:\n"
    "  0    done: every radio written and verified (read, matched)\n"
    "  2    usage error\n"
    "  3    file error (the image file, the output file, a backup, the log, the trace)\n"
    "  4    transfer failed (no radio, a broken transfer, a port that cannot be opened)\n"
    "  5    verify mismatch: the radio does not hold what was meant\n"
    "  130  interrupted (Ctrl-C)\n"
    "Each command's --help lists its own statuses (rq417 help COMMAND shows it);\n"
    "diff exits as diff(1) does: 0 equal, 1 different, 2 trouble.\n"
    "\n"
    "Without a command, rq417 starts the screen program (rq417 --help there).";

// Status 5 is absent because run_read compares nothing: a read is saved whole or it fails with 3,
// 4 or 130.
const char *const read_exit_text =
    "Exit status:\n"
    "  0    the radio was read into the file\n"
    "  2    usage error\n"
    "  3    file error (the output file or the trace)\n"
    "  4    transfer failed (no radio, a broken transfer, a port that cannot be opened)\n"
    "  130  interrupted (Ctrl-C)";

// The exit statuses of the commands that take several radios at once, after their own 0, 2
// and 3.
const char *const fleet_exit_text =
    "  4    transfer failed (no radio, a broken transfer, a port that cannot be opened)\n"
    "  5    verify mismatch: the radio does not hold what was meant\n"
    "  130  interrupted (Ctrl-C)\n"
    "With several radios, the status is the first of 130, 4, 5, 3 that occurred.";

// With --test the status is whatever test_port returns; a plain listing ends with 0 even when it
// finds nothing.
const char *const ports_exit_text =
    "Exit status:\n"
    "  0    listed (also when there is none); --test: a clone would work\n"
    "  2    usage error\n"
    "  4    --test: a clone would not work (the last line says why)\n"
    "  130  interrupted (Ctrl-C)";

const char *const help_exit_text = "Exit status:\n"
                                   "  0    shown\n"
                                   "  2    no such command";

// -----------------------------------------------------------------------------------------
// Termination signals

std::atomic<bool> stop{false};
// The handler both reads and writes this, hence the type the language allows there. It goes from 0
// to 1 once and is shared by the three signals, so Ctrl-C followed by SIGTERM counts as the second
// request.
volatile sig_atomic_t signals_seen = 0;

// Called from the signal handler, so it uses write(2) alone: stdio could deadlock on a lock held
// by the code the signal interrupted.
void write_text(const char *text)
{
    // A handler has nowhere to report a failed write, so the result is named only to be dropped.
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Stops in two stages. The first signal raises the flag the transfers are handed and returns, so
// the frame under way can end; the second ends the process from inside the handler, for a transfer
// that does not get as far as looking at the flag.
void on_stop_signal(int sig)
{
    if (signals_seen == 0) {
        signals_seen = 1;
        stop.store(true);
        write_text("\nrq417: stopping after the current frame (again to quit at once)\n");
        return;
    }
    // Must come before _exit, which runs no destructors and no atexit functions that could give
    // the ports back.
    platform::release_serial_ports_now();
    write_text("\nrq417: stopped at once; the serial ports were given back\n");
    // _exit also leaves stdio unflushed, as flushing is not allowed in a handler. Ctrl-C gives the
    // documented 130; other signals follow the shell's rule, so SIGTERM (15) gives 143 and SIGHUP
    // (1) gives 129.
    _exit(sig == SIGINT ? exit_interrupted : 128 + sig);
}

// -----------------------------------------------------------------------------------------
// Commands

struct command_state {
    // The callbacks of the commands return nothing to the parser, so each leaves its exit status
    // here and run picks it up after the parse.
    int status = exit_ok;
    // Bound to the app's own --trace and to those of read, write and verify, so the option may
    // stand before or after the command word.
    std::string trace;
    // read
    std::string read_port;
    std::string output;
    bool force = false;
    // write, verify
    std::string file;
    // The parser fills most of this directly; run_write adds the image file's name before it hands
    // the whole to write_radios.
    write_options write;
    std::vector<std::string> verify_ports;
    bool verify_factory = false;
    // ports
    std::string test_port;
    // help
    std::string help_command;
    // This and strict are read by write alone.
    bool dry_run = false;
    bool strict = false;
};

// True also when no trace was asked for. Call it only after file_of_its_own has accepted the name:
// opening comes first here, and a trace that shares a name with the image or a port would damage
// it.
bool start_trace(const command_state &s, const std::string &command)
{
    if (s.trace.empty()) {
        return true;
    }
    std::string error;
    if (!start_trace_file(s.trace, error)) {
        say(command, error);
        return false;
    }
    return true;
}

// Loads an image file (a channel table, or a text or JSON of dump); false (with the message
// said) when it cannot be used.
bool load_image(const std::string &command, const std::string &name, eep &image)
{
    // This callee is handed the full prefix, such as "rq417: write", where say is handed the bare
    // command.
    return read_image_input("rq417: " + command, name, image);
}

// The ports, each once (two names of one device count as one).
bool distinct_ports(const std::string &command, const std::vector<std::string> &ports)
{
    std::set<std::string> seen;
    for (const auto &p : ports) {
        char resolved[PATH_MAX];
        // realpath follows symbolic links, so a /dev/serial/by-id name and the /dev/ttyUSB0 it
        // points to get the same key. A path that cannot be resolved is compared as typed; a
        // missing device is left for the transfer to report.
        std::string key = realpath(p.c_str(), resolved) ? resolved : p;
        if (!seen.insert(key).second) {
            say(command, "--port " + p + " is given twice (each radio once)");
            return false;
        }
    }
    return true;
}

// The files and ports a command uses, as a trace or log must not name them.
std::vector<used_file> used_ports(const std::vector<std::string> &ports)
{
    // run_write and run_verify append the image file, and write its log, before they check a name
    // against the list.
    std::vector<used_file> files;
    for (const std::string &p : ports) {
        files.push_back({"the port", p});
    }
    return files;
}

// Everything that can be refused without the radio is refused first, and the output is written
// only after a complete read, so a failed or interrupted one leaves an existing file as it was.
int run_read(const command_state &s)
{
    if (!file_of_its_own("read", "--trace", s.trace,
                         {{"the output file", s.output}, {"the port", s.read_port}})) {
        return exit_usage;
    }
    // An empty string means the name may be used. Asking now spares the user a whole transfer
    // whose result could not be saved.
    const std::string refusal = output_refusal(s.output, s.force);
    if (!refusal.empty()) {
        say("read", refusal);
        return exit_file_error;
    }
    if (!start_trace(s, "read")) {
        return exit_file_error;
    }
    // Until here a signal has its default effect and simply ends the program, as no port is open
    // yet.
    install_stop_handlers();
    progress_board board(stderr);
    // The progress goes to standard error, which keeps it out of a redirected standard output.
    int row = board.add(s.read_port, 1);
    board_listener listener(board, row);
    board.phase(row, "read");
    eep image{};
    transfer_outcome o = read_device(s.read_port, image, &listener, &stop_flag());
    board.finish(row, o.ok(), o.result == transfer_result::stopped);
    board.close();
    // Tested before ok(), since a stopped read is not ok either and would otherwise be reported as
    // a failed transfer, with 4 in place of 130.
    if (o.result == transfer_result::stopped) {
        say("read", s.read_port + ": FAILED: interrupted: nothing was saved");
        return exit_interrupted;
    }
    if (!o.ok()) {
        say("read", s.read_port + ": FAILED: " + advice(o, s.read_port));
        return exit_transfer_failed;
    }
    // The file's name goes along with the image because its ending chooses the format: text, JSON
    // or channel table. The force option is passed again, as the whole transfer lies between the
    // first check and this save.
    if (const platform::outcome saved = platform::save_atomic(
            s.output.c_str(), image_file_data(s.output, image), output_save_mode(s.force));
        !saved) {
        say("read", output_failure(s.output, saved.error));
        return exit_file_error;
    }
    put_result(s.read_port + ": ok: read into " + s.output);
    return exit_ok;
}

// The order matters: names are checked before any file is opened, the image is loaded and judged
// before a port is used, and the log is opened before the radios are written. The state is not
// const because the file name is copied into the write options.
int run_write(command_state &s)
{
    std::vector<used_file> used = used_ports(s.write.ports);
    used.push_back({"the image file", s.file});
    if (!file_of_its_own("write", "--log", s.write.log, used)) {
        return exit_usage;
    }
    // Added after its own check, so that the trace is then compared with the log as well as with
    // the image and the ports.
    used.push_back({"the log", s.write.log});
    if (!file_of_its_own("write", "--trace", s.trace, used)) {
        return exit_usage;
    }
    if (!start_trace(s, "write")) {
        return exit_file_error;
    }
    if (!distinct_ports("write", s.write.ports)) {
        return exit_usage;
    }
    eep image{};
    if (!load_image("write", s.file, image)) {
        return exit_file_error;
    }
    // Stands before the dry run, so --strict refuses a dry run on the same findings as a real
    // write.
    if (!findings_allow_write("write", s.file, image, s.strict)) {
        return exit_file_error;
    }
    // Returns before the backup directory is prepared and the log opened: a dry run touches
    // neither, though a trace asked for is already open.
    if (s.dry_run) {
        install_stop_handlers();
        return dry_run_write(image, s.write);
    }
    // Everything that can fail without the radio fails before the first byte goes to a port.
    if (s.write.backup) {
        std::string error;
        if (!prepare_backup_dir(
                s.write.backup_dir.empty() ? default_backup_dir() : s.write.backup_dir, error)) {
            say("write", error + ": nothing was written");
            return exit_file_error;
        }
    }
    s.write.file = s.file;
    // Stays -1 when no log was asked for, which skips the logging after the transfer.
    int log_fd = -1;
    if (!s.write.log.empty()) {
        // O_APPEND keeps the lines of earlier runs and places each write at the current end, even
        // when another run is appending too.
        log_fd = open(s.write.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log_fd < 0) {
            say("write", "cannot write the log " + s.write.log + ": " + std::strerror(errno));
            return exit_file_error;
        }
    }
    install_stop_handlers();
    std::vector<radio_result> results = write_radios(image, s.write, stderr);
    print_results("write", results, "written and verified");
    // One status for all radios, in the order the help gives: a radio with 4 and another with 5
    // make 4.
    int status = combined_status(results);
    if (log_fd >= 0) {
        std::string lines;
        // Taken once, after the transfers, so all lines of one run carry the same time.
        const long long now = static_cast<long long>(std::time(nullptr));
        for (const auto &r : results) {
            lines += log_line(r, now) + "\n";
        }
        // One write of whole lines: appends of other runs never interleave with them.
        bool written = ::write(log_fd, lines.data(), lines.size()) ==
                       static_cast<ssize_t>(lines.size());
        // A short write counts as a failure but need not set errno; EIO then keeps the error from
        // being taken for success.
        int error = written ? 0 : (errno != 0 ? errno : EIO);
        // close can report a write error the system had put off. An earlier error is kept, being
        // nearer to the cause.
        if (::close(log_fd) != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            say("write", "cannot write the log " + s.write.log + ": " + std::strerror(error));
            // A log that failed turns 0 into 3 but does not hide a worse result: a transfer that
            // failed with 4 still ends with 4.
            if (status == exit_ok) {
                status = exit_file_error;
            }
        }
    }
    return status;
}

// Follows the order of run_write without its log, backup and findings steps, as nothing is written
// to the radio.
int run_verify(const command_state &s)
{
    std::vector<used_file> used = used_ports(s.verify_ports);
    used.push_back({"the image file", s.file});
    if (!file_of_its_own("verify", "--trace", s.trace, used)) {
        return exit_usage;
    }
    if (!start_trace(s, "verify")) {
        return exit_file_error;
    }
    if (!distinct_ports("verify", s.verify_ports)) {
        return exit_usage;
    }
    eep image{};
    if (!load_image("verify", s.file, image)) {
        return exit_file_error;
    }
    install_stop_handlers();
    std::vector<radio_result> results =
        verify_radios(image, s.file, s.verify_ports, s.verify_factory, stderr);
    // Only the radios that matched get this text; the others keep the reason verify_radios gave
    // them.
    for (auto &r : results) {
        if (r.status == exit_ok) {
            r.message = "the radio holds " + s.file;
        }
    }
    print_results("verify", results, "match");
    return combined_status(results);
}

int run_ports(const command_state &s)
{
    if (!s.test_port.empty()) {
        // Only the test uses a port and can be stopped midway; the listing below installs no
        // handlers.
        install_stop_handlers();
        return test_port(s.test_port, "/sys", "/proc", stdout);
    }
    std::vector<serial_device> devices = list_serial_devices("/dev", "/sys");
    for (const auto &d : devices) {
        std::printf("%s\n", describe_serial_device(d).c_str());
    }
    // A hint, not an error: the status stays 0, as the help promises.
    if (devices.empty()) {
        say("ports", "no serial devices found: plug in the clone cable (a USB adapter shows as "
                     "/dev/ttyUSB0 or /dev/ttyACM0)");
    }
    return exit_ok;
}

int run_help(const CLI::App &app, const std::string &command)
{
    if (command.empty()) {
        // The app's own help: App::help would show the help command's, as it is the one chosen.
        std::fputs(app.get_formatter()
                       ->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal)
                       .c_str(),
                   stdout);
        return exit_ok;
    }
    const CLI::App *sub = find_command(app, command);
    if (sub == nullptr) {
        say("help", unknown_command_message(app, command));
        return exit_usage;
    }
    // The app's name is passed as the prefix, so the usage line reads "rq417 read" and not just
    // "read".
    std::fputs(sub->help(app.get_name()).c_str(), stdout);
    return exit_ok;
}

// The same string is bound wherever this is called, so start_trace need not know where the option
// stood.
void add_trace(CLI::App *app, command_state &s)
{
    named(app->add_option("--trace", s.trace,
                          "write every byte sent to and received from the radio to FILE"))
        ->type_name("FILE");
}

// rq417 read: the radio's memory into a file.
void add_read_command(CLI::App &app, command_state &s)
{
    CLI::App *read = app.add_subcommand(
        "read", "Read the radio's whole memory into a channel table file, exactly as read");
    named(read->add_option("--port", s.read_port, "serial device of the clone cable"))
        ->required()
        ->type_name("DEV");
    named(read->add_option("-o,--output", s.output,
                           "the file to write (replaced atomically): .txt the text of dump, "
                           ".json its JSON, else a channel table (.EWD)"))
        ->required()
        ->type_name("FILE");
    read->add_flag("--force", s.force, "replace an existing file");
    add_trace(read, s);
    read->footer(read_exit_text);
    // Runs inside app.parse, after the options were read. The state is captured by reference and
    // must outlive the parse, as it does in run.
    read->callback([&s] { s.status = run_read(s); });
}

// rq417 write: a file into one radio or several.
void add_write_command(CLI::App &app, command_state &s)
{
    CLI::App *write = app.add_subcommand(
        "write", "Write a channel table file into one radio or several at once: back up each "
                 "radio first, keep its own factory data, verify after");
    named(write->add_option("FILE", s.file, "the image to write (.EWD, text or JSON)"))->required();
    // Without allow_extra_args(false) a list option takes the words that follow it too: in "write
    // --port A x.ewd --port B" the file would become a port. With it each --port takes one value.
    named(
        write->add_option("--port", s.write.ports, "serial device of a radio (repeat for several)"))
        ->required()
        ->allow_extra_args(false)
        ->type_name("DEV");
    named(write->add_option("--backup-dir", s.write.backup_dir,
                            "where the backups go (default ${XDG_STATE_HOME:-~/.local/state}/rq417/"
                            "backups)"))
        ->type_name("DIR");
    // A function and not a bound bool, because giving the flag has to clear the field; the count
    // the parser passes is of no use here. --no-verify works the same way.
    write->add_flag("--no-backup", [&s](std::int64_t) { s.write.backup = false; },
                    "keep no backup of the radio's memory");
    write->add_flag("--with-factory-data",
                    [&s](std::int64_t) { s.write.with_factory_data = true; },
                    "write the file's factory data instead of the radio's own");
    write->add_flag("--no-verify", [&s](std::int64_t) { s.write.verify = false; },
                    "do not read back and compare");
    named(write->add_option("--log", s.write.log, "append one JSON line per radio to FILE"))
        ->type_name("FILE");
    write->add_flag("--dry-run", s.dry_run, "show what would change; write nothing");
    write->add_flag("--strict", s.strict,
                    "write nothing when rq417 check finds what the radio would not do");
    add_trace(write, s);
    write->footer(std::string("Exit status:\n"
                              "  0    every radio was written and verified (--dry-run: "
                              "nothing would change)\n"
                              "  1    --dry-run: the write would change the radio\n"
                              "  2    usage error\n"
                              "  3    file error (the image file, a backup, the log or the "
                              "trace;\n"
                              "       --strict: a finding of rq417 check)\n") +
                  fleet_exit_text);
    write->callback([&s] { s.status = run_write(s); });
}

// rq417 verify: the radios compared with a file.
void add_verify_command(CLI::App &app, command_state &s)
{
    CLI::App *verify = app.add_subcommand(
        "verify", "Read the radio and compare it with a channel table file");
    named(verify->add_option("FILE", s.file, "the image to compare with (.EWD, text or JSON)"))
        ->required();
    named(verify->add_option("--port", s.verify_ports,
                             "serial device of a radio (repeat for several)"))
        ->required()
        ->allow_extra_args(false)
        ->type_name("DEV");
    verify->add_flag("--with-factory-data", s.verify_factory,
                     "compare the factory data too (by default the radio's own is expected)");
    add_trace(verify, s);
    verify->footer(std::string("Exit status:\n"
                               "  0    every radio holds the file\n"
                               "  2    usage error\n"
                               "  3    file error (the image file or the trace)\n") +
                   fleet_exit_text);
    verify->callback([&s] { s.status = run_verify(s); });
}

// rq417 ports: the serial devices, or the test of one.
void add_ports_command(CLI::App &app, command_state &s)
{
    CLI::App *ports = app.add_subcommand("ports", "List the serial devices present, or test one "
                                                  "before a clone");
    named(ports->add_option("--test", s.test_port,
                            "open DEV as a transfer does and tell, one line each, what a clone "
                            "needs; reads the radio once into memory, saves nothing"))
        ->type_name("DEV");
    ports->footer(ports_exit_text);
    // ports adds no --trace, but the app accepts one before the command word. no_trace_before
    // looks for that, and when it returns false the command ends with 2 before any port is opened.
    ports->callback(
        [&app, &s] { s.status = no_trace_before("ports", app) ? run_ports(s) : exit_usage; });
}

// rq417 help, and the bash completion the build installs.
void add_help_commands(CLI::App &app, command_state &s)
{
    CLI::App *help = app.add_subcommand("help", "Show the help of the command line, or of one "
                                                "command");
    help->add_option("COMMAND", s.help_command, "the command to explain")->type_name("");
    help->footer(help_exit_text);
    help->callback([&app, &s] { s.status = run_help(app, s.help_command); });

    // Prints the bash completion made from these definitions (the build installs it).
    CLI::App *completion =
        app.add_subcommand("bash-completion", "Print the bash completion script");
    // An empty group hides the command from the help, and command_names leaves it out by the same
    // mark.
    completion->group("");
    completion->callback([&app, &s] {
        std::fputs(bash_completion(app).c_str(), stdout);
        s.status = exit_ok;
    });
}

// The whole command line, with its commands bound to the state, in the order --help lists them.
void build(CLI::App &app, command_state &s)
{
    // Both the real run and the functions that only inspect the commands build through here, so
    // the help, the completion and the parser cannot disagree.
    app.name("rq417");
    app.description("Programs the RQ-417 dual-band handheld over its clone cable.");
    app.footer(exit_text);
    // Set before the commands are added: each command takes its help flag from the app's.
    app.set_help_flag("-h,--help", "show this help and exit");
    app.set_version_flag("--version", std::string("rq417 ") + RQ417_VERSION,
                         "show the version and exit");
    // Exactly one command: none at all, or a second one, is a parse error.
    app.require_subcommand(1, 1);
    add_trace(&app, s);

    add_read_command(app, s);
    add_write_command(app, s);
    add_verify_command(app, s);
    add_ports_command(app, s);
    // These commands get only the place for their status, and keep their options outside
    // command_state.
    add_image_commands(app, s.status);
    add_text_commands(app, s.status);
    add_help_commands(app, s);

    // Comes last, when all commands have been added.
    use_help_format(app);
}

} // namespace

// Shared by the signal handler, which sets it, and the transfers, which are given its address.
// Nothing here clears it, so a stop holds for the rest of the run.
std::atomic<bool> &stop_flag()
{
    return stop;
}

// Called just before a command starts on the radio, after its checks.
void install_stop_handlers()
{
    // The flags stay zero, so SA_RESTART is off: a blocking call fails with EINTR when a signal
    // comes, and its loop gets the chance to see the stop flag.
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // With no new action given this only asks for the present one. SA_SIGINFO is tested first
        // because the plain handler field has a meaning only without it.
        sigaction(sig, nullptr, &old);
        // A signal ignored when the program started (nohup) stays ignored.
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &sa, nullptr);
    }
    platform::release_serial_ports_on_crash();
}

// Nothing is parsed, so no command runs. The app and its state end with this call: look may copy
// from them but must not keep a reference.
void look_at_command_line(const std::function<void(const CLI::App &)> &look)
{
    CLI::App app;
    command_state s;
    build(app, s);
    look(app);
}

std::vector<std::string> command_names()
{
    std::vector<std::string> names;
    look_at_command_line([&names](const CLI::App &app) {
        // The filter drops commands with an empty group, such as bash-completion, and disabled
        // ones. The names are copied, as the app is gone once the call returns.
        for (const CLI::App *sub : app.get_subcommands(
                 [](const CLI::App *c) { return !c->get_group().empty() && !c->get_disabled(); })) {
            names.push_back(sub->get_name());
        }
    });
    return names;
}

// Chooses between the commands and the screen program without running either. "rq417 read" gives
// true; no word at all, or an existing file whose name is no command, gives false.
bool is_command_line(int argc, char **argv)
{
    const std::string word = first_word(argc, argv);
    if (word.empty()) {
        return false;
    }
    CLI::App app;
    command_state s;
    build(app, s);
    // A word that names no command and no file but looks like a command is a mistyped command,
    // told as such rather than opened as a channel table file that is not there.
    return find_command(app, word) != nullptr || (looks_like_command(word) && !path_exists(word));
}

int run(int argc, char **argv)
{
    // Output to a file or a pipe is held until the end (or until a command flushes it), where
    // a write that fails is seen with its reason.
    static char output_buffer[1 << 16];
    // Has to precede the first output, as setvbuf requires. The buffer is static because stdout is
    // still flushed after this function has returned. A terminal keeps its usual buffering.
    if (isatty(STDOUT_FILENO) == 0) {
        std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    }
    CLI::App app;
    command_state s;
    build(app, s);
    const std::string word = first_word(argc, argv);
    // Checked ahead of the parser so that a mistyped command gets this message. An empty word, as
    // with options alone, is left to the parser.
    if (!word.empty() && find_command(app, word) == nullptr) {
        say("", unknown_command_message(app, word));
        return exit_usage;
    }
    try {
        // The chosen command runs to its end inside this call. --help and --version also leave it
        // as a ParseError, so parse_failure handles answers as well as mistakes.
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        s.status = parse_failure(app, e);
    }
    // Empty when the parse ended before a command was recognised; the messages below then name the
    // program alone.
    const std::string command =
        app.get_subcommands().empty() ? "" : app.get_subcommands().front()->get_name();
    const bool diff = command == "diff";
    // What was asked for and could not be shown, as help on a full disk, is a failure; diff
    // fails as diff(1) fails with trouble.
    if (!standard_output_written(command) && (s.status == exit_ok || s.status == exit_differ)) {
        // For diff the value is the 2 of "trouble", which is the number of exit_usage; other
        // commands report a file error, 3.
        s.status = diff ? exit_usage : exit_file_error;
    }
    std::string error;
    if (!finish_trace_file(error)) {
        say(command, error);
        // The transfer went on; the command fails now, as diff(1) fails with trouble.
        if (s.status == exit_ok || (diff && s.status == exit_differ)) {
            // A failure already found keeps its status: a transfer that ended with 4 stays 4 even
            // when the trace failed too, while a diff that found differences goes from 1 to 2.
            s.status = diff ? exit_usage : exit_file_error;
        }
    }
    return s.status;
}

} // namespace cli
