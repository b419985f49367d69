// The frames of the clone link and the line they travel on.
//
// Frame: STX, LEN (CMD and DATA together), CMD, DATA (0 to 254 bytes), BCC (complement of the
// 8-bit sum of LEN, CMD and DATA), ETX. Acknowledgements are the single bytes ACK and NAK. The
// cable returns every byte the PC sends; that echo is read back and discarded.
//
// Everything here works on one line object, so several links, each with its own port, can run
// at once. Nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/eep.h"
#include "platform/serial.h"

constexpr u8 link_stx = 0x02;
constexpr u8 link_etx = 0x03;
constexpr u8 link_ack = 0x06;
constexpr u8 link_nak = 0x15;

// Command codes.
constexpr u8 cmd_read_request = 0x50;
constexpr u8 cmd_write_request = 0x30;
constexpr u8 cmd_ready = 0x40;
constexpr u8 cmd_block = 0x80; // + block number 0 to 31
constexpr u8 cmd_end = 0x60;

constexpr int frame_buffer_size = 259;
constexpr int data_buffer_size = 254;
constexpr int block_count = 32;
constexpr int block_size = 128;

// How long a byte may take to come before the line counts as silent.
constexpr int aux_byte_timeout_ms = 1000;
// How long a frame's start byte may take to come.
constexpr int frame_start_wait_ms = 3000;

// What drcv found on the line.
constexpr int frame_came = 1;   // a whole frame, to be judged by rcv_check
constexpr int no_frame = 0;     // no start byte within the wait: the buffer is untouched
constexpr int frame_broken = -1; // a byte of the frame did not come: the buffer holds what came

// Builds the frame of cmd with tlen (0 to 254) data bytes from tb in bf.
void send_set(u8 *bf, u8 cmd, const u8 *tb, int tlen);
// 1 when bf holds a good frame, delivering its command, data and data length; 0 if not.
int rcv_check(const u8 *bf, u8 *cmd, u8 *tb, int *tlen);

// The line under the frames: one port's bytes and the clock its waits are measured on.
class link_line {
  public:
    virtual ~link_line() = default;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t now_ms() = 0;
    // Writes all bytes, waiting for room until the deadline; false when they did not all go.
    virtual bool write_bytes(const u8 *data, std::size_t length, std::int64_t deadline_ms) = 0;
    // Reads until `length` bytes came or the deadline passed; returns how many came. A read
    // that gets nothing waits until the deadline: it never returns early without a byte.
    virtual std::size_t read_bytes(u8 *data, std::size_t length, std::int64_t deadline_ms) = 0;
    // Waits the protocol's pauses.
    virtual void pause_ms(int ms) = 0;
    // An event for the trace.
    virtual void note(const std::string &) {}
};

// A serial device as the line.
class serial_line : public link_line {
  public:
    // Opens the device; false with error() naming it and reason() the cause.
    bool open(const std::string &path) { return port_.open(path); }
    void close() { port_.close(); }
    bool is_open() const { return port_.is_open(); }
    const std::string &error() const { return port_.error(); }
    const std::string &reason() const { return port_.reason(); }
    // What became of the low-latency mode when the device was opened.
    platform::low_latency_mode low_latency() const { return port_.low_latency(); }
    // Trace lines of this port carry the label (the device) when several ports are traced.
    void set_trace_label(const std::string &label) { port_.set_trace_label(label); }

    std::int64_t now_ms() override;
    bool write_bytes(const u8 *data, std::size_t length, std::int64_t deadline_ms) override;
    std::size_t read_bytes(u8 *data, std::size_t length, std::int64_t deadline_ms) override;
    void pause_ms(int ms) override;
    void note(const std::string &text) override;

  private:
    platform::serial_port port_;
};

// The frame operations over one line.
class frame_link {
  public:
    explicit frame_link(link_line &line) : line_(line) {}

    // Sends every frame one byte at a time, each byte followed by its echo, instead of the whole
    // frame followed by its whole echo. The bytes on the line are the same.
    void set_bytewise(bool on) { bytewise_ = on; }

    // Sends one byte; 0 when it went out, 0x80 (time-out) when not.
    int out_aux(int byte);
    // Receives one byte, 0 to 255, waiting up to the per-byte time-out. On a time-out the
    // result is 0 and *timed_out (when given) is set.
    int in_aux(bool *timed_out = nullptr);
    // Sends an acknowledgement and discards its echo.
    void acknowledge(u8 byte);
    // Sends the frame in buf with ken data bytes (ken + 5 bytes) and reads back its echo.
    void dsend(const u8 *buf, int ken);
    // Receives one frame into buf: frame_came, no_frame or frame_broken.
    int drcv(u8 *buf);
    // dsend, then drcv into the same buffer.
    int dsendr(u8 *buf, int ken);
    // How many bytes of the last frame dsend sent came back as its echo: the clone cable returns
    // every byte, so none at all means nothing is on the other end of the port.
    std::size_t last_echo() const { return echoed_; }

    link_line &line() { return line_; }

  private:
    link_line &line_;
    bool bytewise_ = false;
    std::size_t echoed_ = 0;
};
