#include "platform/serial.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/video.h"

namespace platform {

namespace {

std::string devices[2] = {"/dev/ttyUSB0", "/dev/ttyUSB1"};

// Bytes of one direction that follow each other closely share a trace line.
constexpr std::size_t trace_bytes_per_line = 16;
constexpr std::int64_t trace_gap_us = 2000;

std::int64_t monotonic_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class trace_log {
  public:
    ~trace_log()
    {
        std::string path;
        stop(path);
    }

    outcome start(const std::string &path)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_locked();
        if (path.empty()) {
            return outcome::done();
        }
        // Appended to, never emptied: a mistyped name (a channel table, say) loses nothing, and
        // the traces of several runs stand one after the other.
        file_ = std::fopen(path.c_str(), "a");
        if (!file_) {
            const int error = errno;
            return outcome::failure(
                "Cannot write the trace file " + path + ": " + std::strerror(error), error);
        }
        origin_ = monotonic_us();
        path_ = path;
        run_ = "[" + std::to_string(getpid()) + "]";
        failure_ = 0;
        active_ = true;
        note_locked("", "trace of the clone cable: time in seconds, TX sent, RX received");
        return outcome::done();
    }

    // Ends the trace; the errno of its first failed write, flush or close, or 0, and the file's
    // name.
    int stop(std::string &path)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_locked();
        path = path_;
        return failure_;
    }

    bool active() const { return active_.load(); }

    void bytes(const std::string &label, const char *direction, const unsigned char *data,
               std::size_t length)
    {
        if (!active()) {
            return;
        }
        std::lock_guard<std::mutex> hold(mutex_);
        if (!file_) {
            return;
        }
        for (std::size_t i = 0; i < length; ++i) {
            std::int64_t now = monotonic_us();
            if (pending_.empty() || direction != direction_ || label != label_ ||
                pending_.size() >= trace_bytes_per_line || now - last_ > trace_gap_us) {
                end_line();
                direction_ = direction;
                label_ = label;
                first_ = now;
            }
            pending_.push_back(data[i]);
            last_ = now;
        }
    }

    void note(const std::string &label, const std::string &text)
    {
        if (!active()) {
            return;
        }
        std::lock_guard<std::mutex> hold(mutex_);
        note_locked(label, text);
    }

  private:
    void stop_locked()
    {
        if (file_) {
            end_line();
            if (std::fclose(file_) != 0) {
                failed();
            }
            file_ = nullptr;
            active_ = false;
        }
    }

    void note_locked(const std::string &label, const std::string &text)
    {
        if (!file_) {
            return;
        }
        end_line();
        if (std::fprintf(file_, "%s -- %s: %s\n", stamp(monotonic_us()).c_str(), who(label).c_str(),
                         text.c_str()) < 0 ||
            std::fflush(file_) != 0) {
            failed();
        }
    }

    // Whose line it is: the port (or the program, for a line of no port) and the process, so
    // the lines of two runs traced into one file are told apart.
    std::string who(const std::string &label) const
    {
        return (label.empty() ? std::string("rq417") : label) + run_;
    }

    // Keeps the first failure: the trace goes on being tried, the transfer never waits on it.
    void failed()
    {
        if (failure_ == 0) {
            failure_ = errno != 0 ? errno : EIO;
        }
    }

    std::string stamp(std::int64_t us) const
    {
        char text[32];
        std::int64_t t = us - origin_;
        std::snprintf(text, sizeof text, "%4lld.%06lld", static_cast<long long>(t / 1000000),
                      static_cast<long long>(t % 1000000));
        return text;
    }

    void end_line()
    {
        if (pending_.empty()) {
            return;
        }
        std::string line = stamp(first_) + " " + who(label_) + " " + direction_;
        for (unsigned char b : pending_) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            line += hex;
        }
        if (std::fprintf(file_, "%s\n", line.c_str()) < 0 || std::fflush(file_) != 0) {
            failed();
        }
        pending_.clear();
    }

    std::mutex mutex_;
    std::atomic<bool> active_{false};
    std::FILE *file_ = nullptr;
    int failure_ = 0;
    std::int64_t origin_ = 0;
    std::string label_;
    std::string run_;  // "[PID]"
    std::string path_; // the trace file, as it was named
    std::vector<unsigned char> pending_;
    const char *direction_ = "";
    std::int64_t first_ = 0;
    std::int64_t last_ = 0;
};

trace_log trace;

// The open ports, for the handlers of terminating signals: a fixed table a handler can walk
// without taking a lock. A slot is claimed under the mutex and published by storing its
// descriptor last; a handler only reads slots whose descriptor is set. The serial flags to put
// back are published the same way, by setting `restore_serial` after `serial`.
struct open_port_slot {
    std::atomic<int> fd{-1};
    termios saved{};
    std::atomic<bool> restore_serial{false};
    serial_struct serial{};
};
constexpr int port_slots = 64;
open_port_slot open_ports[port_slots];
std::mutex open_ports_mutex;

int register_port(int fd, const termios &saved)
{
    std::lock_guard<std::mutex> hold(open_ports_mutex);
    for (int i = 0; i < port_slots; ++i) {
        if (open_ports[i].fd.load() < 0) {
            open_ports[i].saved = saved;
            open_ports[i].restore_serial.store(false);
            open_ports[i].fd.store(fd);
            return i;
        }
    }
    return -1;
}

void unregister_port(int slot)
{
    if (slot >= 0) {
        std::lock_guard<std::mutex> hold(open_ports_mutex);
        open_ports[slot].fd.store(-1);
        open_ports[slot].restore_serial.store(false);
    }
}

// From now on a terminating signal puts these serial flags back on the slot's device (or, with
// null, no longer does).
void publish_serial(int slot, const serial_struct *serial)
{
    if (slot < 0) {
        return;
    }
    std::lock_guard<std::mutex> hold(open_ports_mutex);
    open_ports[slot].restore_serial.store(false);
    if (serial) {
        open_ports[slot].serial = *serial;
        open_ports[slot].restore_serial.store(true);
    }
}

int ioctl_get_serial(int fd, serial_struct *settings)
{
    return ioctl(fd, TIOCGSERIAL, settings);
}

int ioctl_set_serial(int fd, const serial_struct *settings)
{
    return ioctl(fd, TIOCSSERIAL, const_cast<serial_struct *>(settings));
}

const serial_settings_calls ioctl_calls{ioctl_get_serial, ioctl_set_serial};
std::atomic<const serial_settings_calls *> settings_calls{&ioctl_calls};

// Sleeps until the deadline: the wait of a line that stays silent.
void sleep_until(std::int64_t deadline_ms)
{
    for (;;) {
        std::int64_t left = deadline_ms - monotonic_ms();
        if (left <= 0) {
            return;
        }
        poll(nullptr, 0, static_cast<int>(left));
    }
}

int milliseconds_left(std::int64_t deadline_ms)
{
    std::int64_t left = deadline_ms - monotonic_ms();
    if (left <= 0) {
        return 0;
    }
    return left > 60000 ? 60000 : static_cast<int>(left);
}

// Why a device could not be opened, in words a user can act on.
std::string open_failure_reason(const std::string &path, int err)
{
    switch (err) {
    case ENOENT:
        return "no such device (unplugged?)";
    case EACCES:
    case EPERM: {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) {
            if (const group *g = getgrgid(st.st_gid)) {
                return std::string("permission denied (group ") + g->gr_name + ")";
            }
        }
        return "permission denied";
    }
    case EBUSY:
    case EWOULDBLOCK:
        return "in use by another program";
    case ENOTTY:
        return "not a serial port";
    case ENXIO:
    case ENODEV:
        return "device not ready";
    default:
        return std::strerror(err);
    }
}

} // namespace

void set_com_device(int com, const std::string &path)
{
    devices[com == 2 ? 1 : 0] = path;
}

const std::string &com_device(int com)
{
    return devices[com == 2 ? 1 : 0];
}

outcome set_trace_file(const std::string &path)
{
    return trace.start(path);
}

outcome end_trace_file()
{
    std::string path;
    const int failure = trace.stop(path);
    if (failure != 0) {
        return outcome::failure(
            "cannot write the trace file " + path + ": " + std::strerror(failure), failure);
    }
    return outcome::done();
}

bool tracing()
{
    return trace.active();
}

void trace_note(const std::string &text)
{
    trace.note("", text);
}

void set_serial_settings_calls(const serial_settings_calls *calls)
{
    settings_calls.store(calls ? calls : &ioctl_calls);
}

void release_serial_ports_now()
{
    const serial_settings_calls *calls = settings_calls.load();
    for (auto &slot : open_ports) {
        int fd = slot.fd.exchange(-1);
        if (fd >= 0) {
            int lines = TIOCM_DTR | TIOCM_RTS;
            ioctl(fd, TIOCMBIC, &lines);
            tcsetattr(fd, TCSANOW, &slot.saved);
            if (slot.restore_serial.exchange(false)) {
                calls->set(fd, &slot.serial);
            }
            ioctl(fd, TIOCNXCL);
            ::close(fd);
        }
    }
}

namespace {

// The crash signals, and SIGQUIT (Ctrl-\ on the command line), which dumps core just as they do.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction crash_previous[std::size(crash_signals)];

void on_crash(int sig, siginfo_t *info, void *)
{
    release_serial_ports_now();
    for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
        if (crash_signals[i] == sig) {
            sigaction(sig, &crash_previous[i], nullptr);
        }
    }
    // A fault the processor raised happens again when the handler returns, now under the
    // previous action; a sent signal (SIGABRT, SIGQUIT: from the keyboard, too) is sent again.
    if (info && info->si_code > 0 && sig != SIGABRT && sig != SIGQUIT) {
        return;
    }
    raise(sig);
}

} // namespace

void release_serial_ports_on_crash()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction crash {};
        sigemptyset(&crash.sa_mask);
        crash.sa_sigaction = on_crash;
        crash.sa_flags = SA_SIGINFO | SA_NODEFER;
        for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
            sigaction(crash_signals[i], nullptr, &crash_previous[i]);
            const struct sigaction &old = crash_previous[i];
            if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) {
                continue;
            }
            sigaction(crash_signals[i], &crash, nullptr);
        }
    });
}

void serial_port::note(const std::string &text) const
{
    trace.note(trace_name(), text);
}

serial_port::~serial_port()
{
    close();
}

bool serial_port::open(const std::string &path)
{
    close();
    gone_ = false;
    error_.clear();
    reason_.clear();
    path_ = path;
    low_latency_ = low_latency_mode::unsupported;
    low_latency_note_.clear();
    bool exclusive = false;
    auto fail = [&](int err) {
        reason_ = open_failure_reason(path, err);
        error_ = "Cannot open " + path + ": " + reason_;
        note(error_);
        unregister_port(slot_);
        slot_ = -1;
        if (fd_ >= 0) {
            if (exclusive) {
                ioctl(fd_, TIOCNXCL);
            }
            ::close(fd_);
            fd_ = -1;
        }
        return false;
    };
    if (path.empty()) {
        return fail(ENOENT);
    }
    // A regular file, a directory or a pipe is no serial port, whoever may open it.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode)) {
        return fail(ENOTTY);
    }
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return fail(errno);
    }
    if (!isatty(fd_)) {
        return fail(ENOTTY);
    }
    // Another program that follows the lock convention holds it: leave the device alone.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    }
    // Further opens of the device fail with EBUSY while we hold it.
    exclusive = ioctl(fd_, TIOCEXCL) == 0;
    if (tcgetattr(fd_, &saved_) != 0) {
        return fail(errno);
    }
    // From here on a terminating signal puts the device back as it found it.
    slot_ = register_port(fd_, saved_);
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    raw.c_iflag &= ~(IXON | IXOFF | IXANY);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
        return fail(errno);
    }
    saved_valid_ = true;
    ask_low_latency();
    // Clone cables often draw their power from DTR and RTS. A pseudo-terminal has no modem
    // lines; the call then fails harmlessly.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &lines);
    tcflush(fd_, TCIFLUSH);
    note("open " + path + ": 9600 8N1 raw, DTR and RTS raised");
    note(low_latency_note_);
    return true;
}

void serial_port::ask_low_latency()
{
    const serial_settings_calls *calls = settings_calls.load();
    serial_changed_ = false;
    serial_struct current{};
    if (calls->get(fd_, &current) != 0) {
        low_latency_ = low_latency_mode::unsupported;
        low_latency_note_ = std::string("low-latency mode not asked for: the device has no serial "
                                        "settings (") +
                            std::strerror(errno) + ")";
        return;
    }
    if (current.flags & ASYNC_LOW_LATENCY) {
        low_latency_ = low_latency_mode::already_on;
        low_latency_note_ = "low-latency mode on already: left as it is";
        return;
    }
    // From here on every way out puts the device's own flags back.
    saved_serial_ = current;
    serial_changed_ = true;
    publish_serial(slot_, &saved_serial_);
    serial_struct wanted = current;
    wanted.flags |= ASYNC_LOW_LATENCY;
    std::string why;
    if (calls->set(fd_, &wanted) != 0) {
        why = std::strerror(errno);
        // Nothing changed: nothing to put back.
        serial_changed_ = false;
        publish_serial(slot_, nullptr);
    } else {
        serial_struct now{};
        if (calls->get(fd_, &now) != 0 || !(now.flags & ASYNC_LOW_LATENCY)) {
            why = "the device does not report it on";
        }
    }
    if (why.empty()) {
        low_latency_ = low_latency_mode::taken;
        low_latency_note_ = "low-latency mode asked for and taken";
    } else {
        low_latency_ = low_latency_mode::refused;
        low_latency_note_ = "low-latency mode asked for, not taken: " + why;
    }
}

void serial_port::close()
{
    if (fd_ < 0) {
        return;
    }
    // Everything goes back before the slot is given up, so a signal meanwhile finds the port
    // restored or restores it itself (the handlers end the process, so nothing runs after them).
    if (serial_changed_ && !gone_) {
        settings_calls.load()->set(fd_, &saved_serial_);
    }
    serial_changed_ = false;
    if (!gone_) {
        int lines = TIOCM_DTR | TIOCM_RTS;
        ioctl(fd_, TIOCMBIC, &lines);
        if (saved_valid_) {
            tcsetattr(fd_, TCSANOW, &saved_);
        }
        // The exclusive flag outlives our descriptor when another one keeps the device open.
        ioctl(fd_, TIOCNXCL);
    }
    unregister_port(slot_);
    slot_ = -1;
    ::close(fd_);
    fd_ = -1;
    saved_valid_ = false;
    note("close " + path_);
}

void serial_port::lose(int err)
{
    if (gone_) {
        return;
    }
    gone_ = true;
    note("device gone: " + std::string(err ? std::strerror(err) : "hang-up"));
}

bool serial_port::write_bytes(const unsigned char *data, std::size_t length,
                              std::int64_t deadline_ms)
{
    if (fd_ < 0 || gone_) {
        return false;
    }
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd_, data + done, length - done);
        if (n > 0) {
            trace.bytes(trace_name(), "TX", data + done, static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            lose(errno);
            return false;
        }
        int left = milliseconds_left(deadline_ms);
        if (left == 0) {
            note("write stalled");
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, left) < 0 && errno != EINTR) {
            lose(errno);
            return false;
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            lose(0);
            return false;
        }
    }
    return true;
}

std::size_t serial_port::read_bytes(unsigned char *data, std::size_t length,
                                    std::int64_t deadline_ms)
{
    if (fd_ < 0) {
        return 0;
    }
    std::size_t done = 0;
    while (done < length) {
        if (gone_) {
            sleep_until(deadline_ms);
            break;
        }
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, milliseconds_left(deadline_ms));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            lose(errno);
            continue;
        }
        if (r == 0) {
            break;
        }
        if (p.revents & POLLNVAL) {
            lose(EBADF);
            continue;
        }
        ssize_t n = ::read(fd_, data + done, length - done);
        if (n > 0) {
            trace.bytes(trace_name(), "RX", data + done, static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            // Readable, yet nothing to read: the other end hung up.
            lose(0);
        } else if (errno != EAGAIN && errno != EINTR) {
            lose(errno);
        } else if (p.revents & (POLLHUP | POLLERR)) {
            lose(0);
        }
    }
    if (done < length && !gone_) {
        note("time-out: " + std::to_string(done) + " of " + std::to_string(length) +
                   " bytes came");
    }
    return done;
}

int serial_port::read_byte(std::int64_t deadline_ms)
{
    unsigned char b = 0;
    return read_bytes(&b, 1, deadline_ms) == 1 ? b : -1;
}

} // namespace platform
