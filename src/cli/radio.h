// The command line's radio commands: read, write (with backup and verify, several radios at
// once), verify and ports, and the command line itself.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image/eep.h"
#include "link/engine.h"

namespace CLI {
class App;
}

namespace cli {

// Runs the command line on the arguments (argv[1] a command name): the exit status.
int run(int argc, char **argv);

// True when the arguments name a command of the command line: the first argument that is not an
// option (or the value of the screen program's --com1, --com2, --trace) is a command name.
bool is_command_line(int argc, char **argv);

// The names of the commands, as `rq417 help` lists them (the hidden ones left out).
std::vector<std::string> command_names();

// Builds the whole command line and hands it to `look`, which may read every command, option
// and help text of it (nothing is parsed or run).
void look_at_command_line(const std::function<void(const CLI::App &)> &look);

// The flag the termination signals set; engines stop after their current frame once it is set.
std::atomic<bool> &stop_flag();
// Installs the handlers of SIGINT, SIGTERM and SIGHUP: the first sets stop_flag, a second gives
// every serial port back and ends the process at once.
void install_stop_handlers();

// What write does to each radio.
struct write_options {
    std::vector<std::string> ports;
    bool backup = true;
    std::string backup_dir; // empty: the default directory
    bool with_factory_data = false;
    bool verify = true;
    std::string log; // JSON lines appended here; empty: none
    std::string file; // the channel table file, named in the messages
    // The radio's memory as already read (one port only): it stands for the first read, as the
    // backup and the source of the radio's own factory data, so the radio is read once fewer.
    const eep *as_read = nullptr;
};

// The outcome for one radio.
struct radio_result {
    std::string device;
    int status = 0;       // an exit_status
    std::string result;   // "ok", "transfer-failed", "verify-mismatch", "file-error", "interrupted"
    std::string message;  // what happened and what to do
    std::string backup;   // the backup file, empty when none was kept
    double seconds = 0;
};

// The program's state directory: ${XDG_STATE_HOME:-~/.local/state}/rq417.
std::string state_dir();
// Where backups go by default: the state directory's backups/.
std::string default_backup_dir();
// Where edit keeps the texts that were neither saved nor written: the state directory's edits/.
std::string kept_edits_dir();
// Makes a directory and its parents (private to the user where it makes them). False with
// `error` saying why not.
bool make_private_dir(const std::string &dir, std::string &error);
// Makes the backup directory (and its parents, private to the user) and checks that a backup can
// be made there, before any radio is touched. False with `error` saying why not.
bool prepare_backup_dir(const std::string &dir, std::string &error);
// A backup file name for a device at a time (UTC): 20261224T055518Z-ttyUSB0.ewd.
std::string backup_name(const std::string &device, long long unix_seconds);

// Programs every radio of the options with the image, in parallel, one engine each; progress
// goes to `progress` (null: none). Results in the order of the ports.
std::vector<radio_result> write_radios(const eep &image, const write_options &options,
                                       std::FILE *progress);
// Reads every radio and compares it with the image of `file` (the radio's own factory data taken
// into the image unless with_factory_data).
std::vector<radio_result> verify_radios(const eep &image, const std::string &file,
                                        const std::vector<std::string> &ports,
                                        bool with_factory_data, std::FILE *progress);

// The exit status of several radios' results: 0 when all are ok, else the first of
// interrupted, transfer failed, verify mismatch, file error that occurs.
int combined_status(const std::vector<radio_result> &results);

// Prints each radio's result: "DEVICE: ok: ..." on standard output, a failure as "rq417:
// COMMAND: DEVICE: FAILED: ..." on standard error; with several radios, "N of M radios DONE"
// on standard output.
void print_results(const std::string &command, const std::vector<radio_result> &results,
                   const char *done);

// The first differing addresses of two images, as "0x0123 (expected 0xAB, read 0xCD)", at most
// `limit` of them, and the count of all.
std::string describe_mismatch(const eep &expected, const eep &got, int limit, int &count);

// The fields of the image that differ, by the names diff prints ("bank 1 channel 003 receive
// frequency"), at most `limit` of them, then "and N more".
std::string differing_fields(const eep &expected, const eep &got, int limit);

// A transfer's message with what the user can do about it.
std::string advice(const transfer_outcome &outcome, const std::string &device);

// The serial devices under a /dev directory: by-id names with what they point to, then the
// ttyUSB and ttyACM devices and the ttyS devices with a UART behind them, each as the kernel
// describes it under the sysfs root (/sys).
struct serial_device {
    std::string path;
    std::string target;         // for a by-id name: the device it points to
    std::string driver;         // a USB adapter's kernel driver (ftdi_sio, cp210x, ch341, cdc_acm)
    int latency_ms = -1;        // an FTDI adapter's latency timer; -1 when not known
    std::string uart;           // a built-in port: its UART ("16550A")
    std::string access;         // empty when the user may open it, else what to do about it
    std::string access_command; // the command that does it, when there is one
};
std::vector<serial_device> list_serial_devices(const std::string &dev_root,
                                               const std::string &sys_root);
// A device's line (or lines) as `rq417 ports` shows it.
std::string describe_serial_device(const serial_device &device);
// What a user not in a device's group can do about it: the group to join and the command that
// does it (none when joining the group is no remedy).
struct permission_remedy {
    std::string advice;
    std::string command;
};
permission_remedy permission_advice(const std::string &group);

// rq417 ports --test DEV: opens the device as a transfer does and prints, one line each, what a
// clone needs: the device, its driver and adapter (as sysfs under `sys_root` tells), whether the
// user may open it, which processes hold it (as `proc_root` shows them), the latency timer and
// the low-latency mode, the cable's echo, and a whole read of the radio (into memory) against
// the line's floor. The exit status: 0 when a clone would work, else exit_transfer_failed.
// What ports --test says of a device's driver (`device` the real path, not a link): a built-in
// port's UART, a USB adapter's driver and chip (maker, product, vendor and product ids, as sysfs
// under `sys_root` tells), a pseudo-terminal, or that sysfs does not tell. `driver` gets the
// kernel driver's name, empty when there is none. One line, safe to show.
std::string port_driver_text(const std::string &device, const std::string &sys_root,
                             std::string &driver);
int test_port(const std::string &device, const std::string &sys_root, const std::string &proc_root,
              std::FILE *out);

// The JSON line of a result for the log.
std::string log_line(const radio_result &result, long long unix_seconds);

} // namespace cli
