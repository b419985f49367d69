// The transfer engine: the read and write transfers of the radio's whole memory over one line,
// with the protocol's messages. It reports progress and its outcome to a listener and never
// draws; the screen program's progress panel and the command line's progress lines are views
// of it. Each engine has its own line, so several run at once on several threads.
//
// Read: request 0x50, ready reply 0x40 (data 0x00 0x20), ACK; 32 blocks, each received, 30 ms,
// ACK; the end frame 0x60, 30 ms, ACK. Write: request 0x30, ready reply, 30 ms, ACK, 30 ms; the
// blocks 0x80 to 0x9F of 128 bytes, each answered by ACK; the end frame, answered by ACK.
#pragma once

#include <atomic>
#include <string>

#include "image/eep.h"
#include "link/frame.h"

enum class transfer_kind { read, write };

enum class transfer_result {
    ok,
    open_failed,  // the port could not be opened
    no_answer,    // no ready reply came at all
    bad_ready,    // the reply was broken or failed its check
    wrong_ready,  // a good frame, but not the ready reply
    block_failed, // read: a block did not come whole, failed its check or was not 128 bytes
    end_failed,   // read: the end frame did not come or was not 0x60
    response,     // write: a block was not answered by ACK
    end_response, // write: the end frame was not answered by ACK
    stopped,      // stopped on request after a frame
};

// Whether the request's own bytes came back: the clone cable echoes every byte the PC sends, with
// or without a radio on it, so a port that returns nothing has no cable on it.
enum class cable_echo {
    unknown, // no request went out
    none,    // not one byte of the request came back
    came,    // the request's echo came back
};

struct transfer_outcome {
    transfer_kind kind = transfer_kind::read;
    transfer_result result = transfer_result::ok;
    // The block the transfer was at when it ended (-1 before the first block, 32 after all).
    int block = -1;
    // The protocol's message ("EEPROM READ ERROR !!!" ...), or the port's for open_failed;
    // empty on success.
    std::string message;
    cable_echo echo = cable_echo::unknown;

    bool ok() const { return result == transfer_result::ok; }
};

// The protocol's message of a result.
const char *transfer_message(transfer_kind kind, transfer_result result);

// What to check after a failed transfer (not for ok, open_failed or stopped, which have their
// own words). `transfer_hint` is short enough for the screen's bottom row after the command's
// name (at most 62 characters); `transfer_advice` is the command line's, naming the device.
std::string transfer_hint(const transfer_outcome &outcome);
// With `suggest_test`, a port that gave no echo is sent to rq417 ports --test.
std::string transfer_advice(const transfer_outcome &outcome, const std::string &device,
                            bool suggest_test = true);
constexpr std::size_t transfer_hint_width = 62;

// The line's floor for a whole read or write: the time every byte of the transfer needs on the
// line at 9600 baud plus the protocol's 30 ms pauses. A transfer takes at least this long.
double line_floor_seconds(transfer_kind kind);

// What an engine tells while it works. Called on the engine's thread.
class transfer_listener {
  public:
    virtual ~transfer_listener() = default;
    // The request is about to go out.
    virtual void transfer_started(transfer_kind) {}
    // Block n (0 to 31) is about to be received or sent.
    virtual void block_started(transfer_kind, int) {}
    // The transfer ended, well or not.
    virtual void transfer_ended(const transfer_outcome &) {}
};

class transfer_engine {
  public:
    explicit transfer_engine(link_line &line, transfer_listener *listener = nullptr)
        : line_(line), link_(line), listener_(listener)
    {
    }

    // Sends frames byte by byte (see frame_link::set_bytewise).
    void set_bytewise(bool on) { link_.set_bytewise(on); }
    // A flag that, once set, stops a transfer after its current frame: a read sends NAK, a
    // write sends nothing more. Either ends as `stopped`.
    void set_stop_flag(const std::atomic<bool> *stop) { stop_ = stop; }
    void set_listener(transfer_listener *listener) { listener_ = listener; }

    // Reads the radio's whole memory. `image` is replaced only when every block came whole.
    transfer_outcome read(eep &image);
    // Writes the whole image into the radio.
    transfer_outcome write(const eep &image);

  private:
    transfer_outcome end(transfer_kind kind, transfer_result result, int block);
    // The opening of a transfer: tells the listener, sends the request and judges the reply; a
    // ready reply is acknowledged after the 30 ms pause.
    transfer_result request(transfer_kind kind, u8 command);
    bool stop_requested() const { return stop_ && stop_->load(); }

    link_line &line_;
    frame_link link_;
    transfer_listener *listener_;
    cable_echo echo_ = cable_echo::unknown;
    const std::atomic<bool> *stop_ = nullptr;
};

// Opens the device, runs one transfer with its own engine, and closes the device: the port is
// held only for the transfer. An open failure ends as open_failed with the port's message
// ("Cannot open DEVICE: REASON").
transfer_outcome read_device(const std::string &device, eep &image,
                             transfer_listener *listener = nullptr,
                             const std::atomic<bool> *stop = nullptr);
transfer_outcome write_device(const std::string &device, const eep &image,
                              transfer_listener *listener = nullptr,
                              const std::atomic<bool> *stop = nullptr);
