// The serial port that carries the clone cable: a host tty device standing for COM1 or COM2.
//
// The port is opened for one transfer and closed after it, so the cable can be moved between
// transfers. While open it is ours alone (TIOCEXCL and an flock), set to raw 9600 baud 8N1
// without flow control, with DTR and RTS raised, and in the driver's low-latency mode where the
// device has one (a USB adapter then hands received bytes on at once instead of holding them up
// to its latency timer, 16 ms on FTDI chips); closing it lowers DTR and RTS and puts the
// device's own settings and serial flags back.
//
// Each port is used by one thread at a time; several ports may be used by several threads at
// once, and the trace takes their lines in turn.
//
// Every wait is a poll with a time limit on the monotonic clock; nothing here waits without
// bound. A device that goes away while open (a USB adapter pulled: EIO, ENXIO, hang-up, end of
// file) turns into a silent line: reads wait out their time-out and yield nothing, writes do
// nothing. No operation spins on a dead descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <linux/serial.h>
#include <termios.h>

#include "platform/outcome.h"

namespace platform {

constexpr int serial_baud = 9600;
// Time one byte (start bit, 8 data bits, stop bit) takes on the line, in microseconds.
constexpr int serial_byte_us = 10 * 1000000 / serial_baud;

// The devices that stand for COM1 and COM2 (defaults /dev/ttyUSB0 and /dev/ttyUSB1). A com
// other than 2 means COM1.
void set_com_device(int com, const std::string &path);
const std::string &com_device(int com);

// Writes every byte sent and received from now on to the file, one line per run of bytes in one
// direction: time in seconds since the trace began, whose line it is (the port's device, or its
// label, and the process id: "/dev/ttyUSB0[4242]"), "TX" or "RX", the bytes in hex. Events of
// the port (open, close, time-outs, a device gone) are lines of "--", whose, ":" and the event;
// lines of no port are the program's ("rq417[4242]"). So the traces of two runs appended to one
// file, and of several ports in one run, are told apart line by line. An empty path
// ends tracing. Fails, with the errno and a message naming the file and the reason ("Cannot
// write the trace file PATH: REASON"), when it cannot be written.
outcome set_trace_file(const std::string &path);
// Ends tracing. Fails when a write, flush or close of the trace failed since it began, with the
// first failure's errno ("cannot write the trace file PATH: REASON"); a trace that cannot be
// written never stops a transfer.
outcome end_trace_file();
bool tracing();
// Adds an event line to the trace (when tracing).
void trace_note(const std::string &text);

// Gives back every serial port the process holds open, as a terminating signal's handler must:
// the exclusive mode released, the device's own settings restored, the descriptor closed.
// Async-signal-safe; meant for the way out of a process that is about to end.
void release_serial_ports_now();

// Installs handlers of the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, and SIGQUIT,
// the keyboard's core dump, as the terminal's handlers take it) that give every serial port back
// and then let the signal take its course under the action it had before (a sanitizer's report,
// the core dump). For programs that hold ports without the terminal, whose own handlers do the
// same.
void release_serial_ports_on_crash();

// The device's serial settings (the TIOCGSERIAL and TIOCSSERIAL ioctls), through which the
// low-latency mode is asked for and the device's own flags put back. Tests put a fake device in
// their place. The handlers of terminating signals call `set`, so it must be async-signal-safe.
// Both return 0, or -1 with errno set.
struct serial_settings_calls {
    int (*get)(int fd, serial_struct *settings);
    int (*set)(int fd, const serial_struct *settings);
};
// Uses these calls from now on; null puts the ioctls back. Change it only while no port is open.
void set_serial_settings_calls(const serial_settings_calls *calls);

// What became of the low-latency mode on an open port.
enum class low_latency_mode {
    unsupported, // the device has no serial settings (a pty): used as it is
    taken,       // asked for, and the device reports it on
    refused,     // asked for, and the device refused it or does not report it on
    already_on,  // the device was in the mode already: left as it is
};

class serial_port {
  public:
    serial_port() = default;
    ~serial_port();
    serial_port(const serial_port &) = delete;
    serial_port &operator=(const serial_port &) = delete;

    // Opens and sets up the device; drops input that was waiting. On failure returns false and
    // error() names the device and the reason.
    bool open(const std::string &path);
    // Lowers DTR and RTS, restores the device's settings and closes it. Does nothing when closed.
    void close();

    bool is_open() const { return fd_ >= 0; }
    // True once the device went away while open.
    bool gone() const { return gone_; }
    const std::string &error() const { return error_; }
    // The reason part of error(), without the device.
    const std::string &reason() const { return reason_; }
    const std::string &path() const { return path_; }
    // What became of the low-latency mode when the port was opened.
    low_latency_mode low_latency() const { return low_latency_; }
    // A label for this port's trace lines ("LABEL[PID] TX ..."); empty (the default) labels
    // them with the device.
    void set_trace_label(const std::string &label) { label_ = label; }
    // Adds an event line of this port to the trace.
    void note(const std::string &text) const;

    // Writes all bytes, waiting for room until the deadline (monotonic_ms). False when the
    // device is gone or the bytes could not all be written in time.
    bool write_bytes(const unsigned char *data, std::size_t length, std::int64_t deadline_ms);
    // Reads bytes until `length` came or the deadline passed; returns how many came.
    std::size_t read_bytes(unsigned char *data, std::size_t length, std::int64_t deadline_ms);
    // One byte 0 to 255, or -1 when none came before the deadline.
    int read_byte(std::int64_t deadline_ms);

  private:
    // The name this port's trace lines carry: its label, else its device.
    const std::string &trace_name() const { return label_.empty() ? path_ : label_; }
    // Marks the device gone (with the reason for the trace).
    void lose(int err);
    // Asks for the low-latency mode and keeps the trace line that says what came of it.
    void ask_low_latency();

    int fd_ = -1;
    int slot_ = -1; // the entry of the open port in the table the signal handlers release
    bool gone_ = false;
    bool saved_valid_ = false;
    termios saved_{};
    low_latency_mode low_latency_ = low_latency_mode::unsupported;
    bool serial_changed_ = false; // the serial flags were changed: close puts saved_serial_ back
    serial_struct saved_serial_{};
    std::string low_latency_note_;
    std::string path_;
    std::string error_;
    std::string reason_;
    std::string label_;
};

} // namespace platform
