// Programming and verifying radios: one engine and one thread per radio.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli/command_io.h"
#include "cli/progress.h"
#include "cli/radio.h"
#include "image/catalogue.h"
#include "image/ewd.h"
#include "platform/fs.h"

namespace cli {

namespace {

// `digits` is a minimum width filled with zeros: hex(0xA, 2) gives "0x0A" and hex(0x123, 4) gives
// "0x0123".
std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Makes each prefix of the path from the top down: "/a/b" gives "/a", then "/a/b". The search
// starts one past the last slash, so a leading slash yields no empty prefix. An empty path makes
// nothing and fails at the stat below.
bool make_directories(const std::string &path, std::string &error)
{
    std::string partial;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty()) {
            continue;
        }
        // EEXIST passes because the parents usually exist, and because several radios' jobs may
        // make the same directory at once. A directory that is already there keeps its mode; 0700
        // applies only to the ones made here.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the directory " + partial + ": " + std::strerror(errno);
            return false;
        }
    }
    // mkdir also says EEXIST for a plain file of that name, so the end of the path is checked to
    // be a directory. stat follows links, so a link to a directory will do.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a directory";
        return false;
    }
    return true;
}

} // namespace

bool make_private_dir(const std::string &dir, std::string &error)
{
    return make_directories(dir, error);
}

bool prepare_backup_dir(const std::string &dir, std::string &error)
{
    if (!make_directories(dir, error)) {
        return false;
    }
    // Making a file in a directory takes both write and search permission on it.
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write backups into " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

// Saves the backup of a device's memory in the directory; the path, or empty with `error`.
std::string save_backup(const std::string &dir, const std::string &device, const eep &image,
                        std::string &error)
{
    // Made again here, so that a job does not depend on prepare_backup_dir having run.
    if (!make_directories(dir, error)) {
        return "";
    }
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string name = backup_name(device, now);
    std::string path = dir + "/" + name;
    // Two backups of one device within a second keep both, also when made at once.
    for (int n = 2;; ++n) {
        // With new_only a name already taken comes back as EEXIST, which is what sends the loop on
        // to the next name.
        const platform::outcome saved =
            platform::save_atomic(path.c_str(), ewd_text(image), platform::save_mode::new_only);
        if (saved) {
            return path;
        }
        // Any other error would meet the next name too, so it ends the loop instead of trying
        // numbers forever.
        if (saved.error != EEXIST) {
            error = "cannot write the backup " + path + ": " + std::strerror(saved.error);
            return "";
        }
        // Built from `name` without its four characters ".ewd", not from the last path, so the
        // numbers do not pile up: ...-ttyUSB0.ewd, then ...-ttyUSB0-2.ewd, then ...-ttyUSB0-3.ewd.
        path = dir + "/" + name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".ewd";
    }
}

const char *result_word(int status)
{
    switch (status) {
    case exit_ok:
        return "ok";
    case exit_file_error:
        return "file-error";
    case exit_transfer_failed:
        return "transfer-failed";
    case exit_verify_mismatch:
        return "verify-mismatch";
    case exit_interrupted:
        return "interrupted";
    default:
        return "failed";
    }
}

// One radio's job on its own thread: its port held for the whole job.
class radio_job {
  public:
    radio_job(const std::string &device, progress_board &board, int row, bool label)
        : device_(device), board_(board), row_(row), listener_(board, row)
    {
        result_.device = device;
        if (label) {
            line_.set_trace_label(device);
        }
    }

    // The clock starts before the port is opened, so the seconds include the opening. finish runs
    // after a failed open as well, so the board's row is always ended.
    radio_result write(const eep &file, const write_options &o)
    {
        auto start = std::chrono::steady_clock::now();
        if (open()) {
            run_write(file, o);
        }
        return finish(start);
    }

    radio_result verify(const eep &file, const std::string &file_name, bool with_factory_data)
    {
        auto start = std::chrono::steady_clock::now();
        if (open()) {
            board_.phase(row_, "verify");
            eep radio{};
            transfer_outcome r = engine_.read(radio);
            if (r.result == transfer_result::stopped) {
                set(exit_interrupted, "interrupted: nothing was compared");
            } else if (!r.ok()) {
                set(exit_transfer_failed, advice(r, device_));
            } else {
                eep expected = file;
                // The radio's own factory data goes into the expected image, so those bytes
                // compare equal and cannot count as a mismatch.
                if (!with_factory_data) {
                    copy_hardware_group(expected, radio);
                }
                compare(expected, radio, file_name, "");
            }
        }
        return finish(start);
    }

  private:
    // A failed open is put into a transfer_outcome, so that advice words it like any other
    // transfer failure. The result is then already set, and the caller only has to finish.
    bool open()
    {
        if (line_.open(device_)) {
            engine_.set_stop_flag(&stop_flag());
            return true;
        }
        transfer_outcome o;
        o.result = transfer_result::open_failed;
        o.message = line_.error();
        set(exit_transfer_failed, advice(o, device_));
        return false;
    }

    // Every way out of a job has to pass through here: the status starts at 0, which stands for
    // success, so a new early return without a call would be reported as ok.
    void set(int status, const std::string &message)
    {
        result_.status = status;
        result_.message = message;
    }

    // How to put the radio back as it was.
    std::string restore_hint() const
    {
        if (result_.backup.empty()) {
            return "no backup was kept";
        }
        // The backup holds the radio's whole memory. Without --with-factory-data the write would
        // take that data from the radio as it is now, which may be half written.
        return "write the backup back with: rq417 write --with-factory-data " + result_.backup +
               " --port " + device_;
    }

    // The order protects the radio: read, save the backup, and only then write. Each failure
    // before the write returns with the radio unchanged; each one after it says what state the
    // radio may be in.
    void run_write(const eep &file, const write_options &o)
    {
        // `file` is shared by the jobs of all radios, so each one puts its radio's factory data
        // into a copy of its own.
        eep image = file;
        // Only a write with no backup and with the file's factory data can do without the radio's
        // present memory. write_radios counts its phases by the same condition, so the two must
        // change together.
        if (o.backup || !o.with_factory_data) {
            // Without a backup the first read only fetches the radio's own factory data.
            eep before{};
            if (o.as_read != nullptr) {
                before = *o.as_read;
            } else {
                board_.phase(row_, o.backup ? "backup" : "read");
                transfer_outcome r = engine_.read(before);
                if (r.result == transfer_result::stopped) {
                    set(exit_interrupted, "interrupted before writing: the radio is unchanged");
                    return;
                }
                if (!r.ok()) {
                    set(exit_transfer_failed,
                        advice(r, device_) + "; nothing was written, the radio is unchanged");
                    return;
                }
            }
            if (o.backup) {
                std::string error;
                result_.backup = save_backup(o.backup_dir.empty() ? default_backup_dir()
                                                                   : o.backup_dir,
                                             device_, before, error);
                if (result_.backup.empty()) {
                    set(exit_file_error, error + "; nothing was written, the radio is unchanged");
                    return;
                }
            }
            // From here on `image` is what this radio should hold, and the verify at the end
            // compares with it, not with `file`.
            if (!o.with_factory_data) {
                copy_hardware_group(image, before);
            }
        }

        board_.phase(row_, "write");
        transfer_outcome w = engine_.write(image);
        // A stop at block 0 or below counts as nothing written. This test must come before the
        // general one for a stop, which would otherwise report a partial image.
        if (w.result == transfer_result::stopped && w.block <= 0) {
            set(exit_interrupted, "interrupted before the first block was written: the radio "
                                  "is unchanged");
            return;
        }
        if (w.result == transfer_result::stopped) {
            set(exit_interrupted, "interrupted during the write at block " +
                                      std::to_string(w.block) +
                                      ": the radio may hold a partial image; " + restore_hint());
            return;
        }
        if (!w.ok()) {
            // Unlike a stop, a failure at block 0 already counts as a possible partial image; only
            // a negative block means that the radio is unchanged.
            std::string state = w.block < 0 ? "the radio is unchanged"
                                            : "the radio may hold a partial image; " +
                                                  restore_hint();
            set(exit_transfer_failed, advice(w, device_) + "; " + state);
            return;
        }
        if (!o.verify) {
            set(exit_ok, "written (not verified)");
            return;
        }

        board_.phase(row_, "verify");
        eep after{};
        transfer_outcome v = engine_.read(after);
        if (v.result == transfer_result::stopped) {
            set(exit_interrupted, "interrupted during the verify: the radio was written but not "
                                  "verified");
            return;
        }
        if (!v.ok()) {
            set(exit_transfer_failed,
                advice(v, device_) + "; the radio was written but could not be verified");
            return;
        }
        compare(image, after, o.file, "; " + restore_hint());
    }

    // Compares what the radio holds with what was meant: the differing fields by name, then the
    // first addresses, and the command that shows every difference.
    void compare(const eep &expected, const eep &got, const std::string &file,
                 const std::string &hint)
    {
        int count = 0;
        // The text names at most four addresses, but `count` covers the whole image, so zero means
        // that the images are equal.
        std::string where = describe_mismatch(expected, got, 4, count);
        if (count == 0) {
            set(exit_ok, "written and verified");
            return;
        }
        // One difference reads "1 byte differs, at 0x0123 (expected 0xAB, read 0xCD)"; several
        // read "7 bytes differ, first at ...".
        const char *differ = count == 1 ? " byte differs, at " : " bytes differ, first at ";
        std::string all = "; rq417 diff " + (file.empty() ? std::string("FILE") : file) +
                          " --port " + device_ + " shows them all";
        set(exit_verify_mismatch, "verify failed in " + differing_fields(expected, got, 3) +
                                      ": " + std::to_string(count) + differ + where + all + hint);
    }

    // Ends the job: the port is closed first, then the word is derived from the status, so the two
    // always agree. The row is marked last, when the result is complete.
    radio_result finish(std::chrono::steady_clock::time_point start)
    {
        line_.close();
        result_.result = result_word(result_.status);
        result_.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        board_.finish(row_, result_.status == exit_ok, result_.status == exit_interrupted);
        return result_;
    }

    std::string device_;
    progress_board &board_;
    int row_;
    board_listener listener_;
    serial_line line_;
    // Members are built in the order they are declared, and the engine takes the line and the
    // listener's address, so it has to stay below both. It is also destroyed before them.
    transfer_engine engine_{line_, &listener_};
    radio_result result_;
};

// Runs a job per port on its own thread; results in the order of the ports.
template <typename Job>
std::vector<radio_result> on_every_radio(const std::vector<std::string> &ports, int phases,
                                         std::FILE *progress, Job job)
{
    progress_board board(progress);
    std::vector<int> rows;
    // All rows are added before the first thread starts, so the threads read `rows` while nothing
    // changes it.
    for (const auto &p : ports) {
        rows.push_back(board.add(p, phases));
    }
    // Sized in advance: each thread writes only its own element, so the vector never moves and
    // needs no lock.
    std::vector<radio_result> results(ports.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // `i` is captured by value because the loop goes on changing it. The rest is captured by
        // reference, which holds because every thread is joined before this function returns.
        threads.emplace_back([&, i] {
            radio_job radio(ports[i], board, rows[i], ports.size() > 1);
            results[i] = job(radio);
        });
    }
    // The joins come before the board's last draw and before the results are handed back, so both
    // see finished jobs.
    for (auto &t : threads) {
        t.join();
    }
    board.close();
    return results;
}

} // namespace

std::string state_dir()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    // Only an absolute path is taken; a relative one, like an unset or empty variable, falls back
    // to the home directory.
    if (state && state[0] == '/') {
        return std::string(state) + "/rq417";
    }
    const char *home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    // With HOME unset or empty, the home directory comes from the user's password entry.
    if (h.empty()) {
        if (const passwd *pw = getpwuid(getuid())) {
            h = pw->pw_dir;
        }
    }
    return h + "/.local/state/rq417";
}

std::string default_backup_dir()
{
    return state_dir() + "/backups";
}

std::string kept_edits_dir()
{
    return state_dir() + "/edits";
}

std::string backup_name(const std::string &device, long long unix_seconds)
{
    std::string name = device;
    if (name.rfind("/dev/", 0) == 0) {
        name = name.substr(5);
    }
    // Every byte outside this ASCII set becomes an underscore, slashes included, so the name
    // cannot lead into another directory: /dev/serial/by-id/usb-1 gives serial_by-id_usb-1.
    for (char &c : name) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
        if (!safe) {
            c = '_';
        }
    }
    while (!name.empty() && name[0] == '.') {
        name[0] = '_';
    }
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    // gmtime_r fills a local struct; gmtime's shared one could be overwritten by another radio's
    // thread saving its backup at the same time.
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    return std::string(stamp) + "-" + name + ".ewd";
}

std::vector<radio_result> write_radios(const eep &image, const write_options &options,
                                       std::FILE *progress)
{
    const bool first_read =
        options.as_read == nullptr && (options.backup || !options.with_factory_data);
    // The board must be told as many phases as run_write will begin. With the defaults that is 3
    // (backup, write, verify); with `as_read` given it is 2.
    int phases = 1 + (first_read ? 1 : 0) + (options.verify ? 1 : 0);
    return on_every_radio(options.ports, phases, progress,
                          [&](radio_job &radio) { return radio.write(image, options); });
}

std::vector<radio_result> verify_radios(const eep &image, const std::string &file,
                                        const std::vector<std::string> &ports,
                                        bool with_factory_data, std::FILE *progress)
{
    return on_every_radio(ports, 1, progress, [&](radio_job &radio) {
        return radio.verify(image, file, with_factory_data);
    });
}

// The outer loop goes over the statuses, so their rank decides and not the order of the ports: a
// verify mismatch on the first radio and a failed transfer on the second give
// exit_transfer_failed.
int combined_status(const std::vector<radio_result> &results)
{
    for (int status : {exit_interrupted, exit_transfer_failed, exit_verify_mismatch,
                       exit_file_error}) {
        for (const auto &r : results) {
            if (r.status == status) {
                return status;
            }
        }
    }
    // Catches a status that the list above lacks, so that no failure ends as exit_ok.
    for (const auto &r : results) {
        if (r.status != exit_ok) {
            return r.status;
        }
    }
    return exit_ok;
}

void print_results(const std::string &command, const std::vector<radio_result> &results,
                   const char *done)
{
    int good = 0;
    for (const auto &r : results) {
        if (r.status == exit_ok) {
            ++good;
            put_result(r.device + ": ok: " + r.message +
                       (r.backup.empty() ? "" : " (backup " + r.backup + ")"));
        } else {
            say(command, r.device + ": FAILED: " + r.message);
        }
    }
    if (results.size() > 1) {
        std::printf("%d of %zu radios %s\n", good, results.size(), done);
    }
    flush_standard_output();
}

// Goes on through the whole image after `limit` is reached, because `count` must be the full
// number. It is reset here, so the caller's value does not matter. Six differences with a limit of
// 4 give four addresses and then ", ...".
std::string describe_mismatch(const eep &expected, const eep &got, int limit, int &count)
{
    std::string text;
    count = 0;
    const u8 *a = image_bytes(expected);
    const u8 *b = image_bytes(got);
    for (std::size_t i = 0; i < eeprom_size; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        if (count < limit) {
            if (count > 0) {
                text += ", ";
            }
            text += hex(static_cast<unsigned>(i), 4) + " (expected " + hex(a[i], 2) + ", read " +
                    hex(b[i], 2) + ")";
        }
        ++count;
    }
    if (count > limit) {
        text += ", ...";
    }
    return text;
}

std::string differing_fields(const eep &expected, const eep &got, int limit)
{
    const std::vector<std::string> lines = diff_lines(expected, got);
    std::string text;
    int shown = 0;
    for (const std::string &line : lines) {
        if (shown == limit) {
            break;
        }
        // The field's name is what stands before the first ": " of a diff line; a line without one
        // is taken whole.
        text += (shown > 0 ? ", " : "") + line.substr(0, line.find(": "));
        ++shown;
    }
    // Five lines with a limit of 3 give three names and " and 2 more".
    if (lines.size() > static_cast<std::size_t>(shown)) {
        text += " and " + std::to_string(lines.size() - shown) + " more";
    }
    return text;
}

// Open failures are told apart by words in the message that the serial line gave, so a change to
// that wording also changes which advice is shown here.
std::string advice(const transfer_outcome &o, const std::string &device)
{
    switch (o.result) {
    case transfer_result::ok:
        return "";
    case transfer_result::open_failed:
        if (o.message.find("no such device") != std::string::npos) {
            return o.message + "; check that the cable is plugged in (rq417 ports lists the "
                               "serial devices)";
        }
        if (o.message.find("permission denied") != std::string::npos) {
            const std::string mark = "(group ";
            std::size_t at = o.message.find(mark);
            std::string group;
            if (at != std::string::npos) {
                at += mark.size();
                // "(group dialout)" gives "dialout". A message without the mark leaves the group
                // empty, and permission_advice is asked with that.
                group = o.message.substr(at, o.message.find(')', at) - at);
            }
            permission_remedy remedy = permission_advice(group);
            return o.message + "; " + remedy.advice +
                   (remedy.command.empty() ? "" : ": " + remedy.command);
        }
        if (o.message.find("in use") != std::string::npos) {
            return o.message + "; close the other program that uses it";
        }
        return o.message;
    case transfer_result::no_answer:
    case transfer_result::bad_ready:
    case transfer_result::wrong_ready:
    case transfer_result::block_failed:
    case transfer_result::end_failed:
    case transfer_result::response:
    case transfer_result::end_response:
        return o.message + " - " + transfer_advice(o, device);
    case transfer_result::stopped:
        return "interrupted";
    }
    // Reached only by a value outside the cases. With no default in the switch, a compiler can
    // warn when a new transfer_result is not handled.
    return o.message;
}

std::string log_line(const radio_result &r, long long unix_seconds)
{
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    nlohmann::json j;
    j["time"] = stamp;
    j["device"] = r.device;
    j["result"] = r.result;
    j["status"] = r.status;
    j["message"] = r.message;
    // No backup is logged as null rather than as an empty string, so a reader of the log can tell
    // it from a path.
    j["backup"] = r.backup.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.backup);
    // Rounds to whole milliseconds by adding a half and cutting off: 12.34567 becomes 12346 and is
    // logged as 12.346.
    j["seconds"] = static_cast<double>(static_cast<long long>(r.seconds * 1000 + 0.5)) / 1000;
    // Device names and messages are the user's bytes: invalid UTF-8 is replaced, not refused.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace cli
