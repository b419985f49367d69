// rq417-sim: a virtual RQ-417 on its clone cable.
//
// It opens a pseudo-terminal (or a serial device it is given) and plays the radio at the other
// end: it holds a 4096-byte memory, returns every byte it receives as the one-wire cable does,
// and answers read and write requests as the radio does. It can keep real 9600-baud timing on
// the line, hold the bytes for the PC as a USB adapter's latency timer does, and misbehave in
// chosen ways, so the program's transfers can be tried without a radio.
//
// The line model: one wire carries the PC's bytes and the radio's, one byte time each (10 bits
// at 9600 baud); the PC sees on its receive side everything on the wire, its own bytes (the
// echo) and the radio's. The radio acts on a byte when the byte has crossed the wire.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "image/eep.h"
#include "image/ewd.h"
#include "image/geometry.h"

namespace {

constexpr std::int64_t byte_ns_at_9600 = 10LL * 1000000000LL / 9600;
// A USB serial adapter sends what it holds when this many bytes are waiting.
constexpr std::size_t adapter_packet = 62;
// The radio forgets a frame that stops arriving for this long.
constexpr std::int64_t frame_gap_ns = 500LL * 1000000LL;

constexpr unsigned char stx = 0x02, etx = 0x03, ack = 0x06, nak = 0x15;

volatile std::sig_atomic_t stop_requested = 0;

void on_stop_signal(int)
{
    stop_requested = 1;
}

std::int64_t now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void log_event(const std::string &text)
{
    std::fprintf(stderr, "rq417-sim: %s\n", text.c_str());
}

// ---------------------------------------------------------------------------------------------
// Options

enum class fault_kind {
    none,
    no_answer,   // no ready reply to a request
    bad_ready,   // ready reply with a wrong BCC
    ready_data,  // ready reply with data 0x00 0x21
    bad_bcc,     // read: block N with a wrong BCC
    short_block, // read: block N with 127 data bytes
    long_block,  // read: block N with 129 data bytes
    silent_from, // nothing more from the radio from block N on
    nak_block,   // write: block N answered with NAK
    gone,        // the device disappears at block N
    no_end,      // read: no end frame
    bad_end,     // read: end frame with code 0x61
    nak_end,     // write: end frame answered with NAK
    bad_store,   // write: block N stored with one byte wrong, yet acknowledged
    no_echo,     // nothing comes back at all, not even the echo: an adapter with no cable on it
};

struct fault_name {
    const char *name;
    fault_kind kind;
    bool has_block;
};

constexpr fault_name fault_names[] = {
    {"no-answer", fault_kind::no_answer, false},
    {"bad-ready", fault_kind::bad_ready, false},
    {"ready-data", fault_kind::ready_data, false},
    {"bad-bcc", fault_kind::bad_bcc, true},
    {"short-block", fault_kind::short_block, true},
    {"long-block", fault_kind::long_block, true},
    {"silent-from", fault_kind::silent_from, true},
    {"nak", fault_kind::nak_block, true},
    {"gone", fault_kind::gone, true},
    {"no-end", fault_kind::no_end, false},
    {"bad-end", fault_kind::bad_end, false},
    {"nak-end", fault_kind::nak_end, false},
    {"bad-store", fault_kind::bad_store, true},
    {"no-echo", fault_kind::no_echo, false},
};

struct fault {
    fault_kind kind = fault_kind::none;
    int block = -1;
};

struct options {
    bool pace = false;
    int latency_ms = 0;
    std::string link;
    std::string tty;
    std::string load;
    std::string save;
    std::string dump;
    std::string dump_clean;
    std::vector<fault> faults;
};

const char usage_text[] =
    "usage: rq417-sim [options]\n"
    "Plays an RQ-417 radio on its clone cable: opens a pseudo-terminal, prints its path,\n"
    "and answers the clone protocol on it until SIGTERM or SIGINT.\n"
    "  --pace              real 9600-baud timing on the line\n"
    "  --latency-ms N      hold bytes for the PC up to N ms, as a USB adapter's latency timer\n"
    "  --link PATH         make PATH a symbolic link to the pseudo-terminal (removed at exit)\n"
    "  --tty DEVICE        play the radio on this serial device instead of a pseudo-terminal\n"
    "  --load FILE.EWD     the radio's memory (default: a built-in programmed radio)\n"
    "  --save FILE.EWD     write the memory to the file after every completed write\n"
    "  --dump FILE.EWD     write the memory to the file and exit\n"
    "  --dump-clean FILE   write the memory as a read leaves it after the channel clean-up, exit\n"
    "  --fault KIND[:N]    misbehave (may be given more than once):\n"
    "      no-answer, bad-ready, ready-data, no-end, bad-end, nak-end,\n"
    "      bad-bcc:N, short-block:N, long-block:N, silent-from:N, nak:N, gone:N,\n"
    "      bad-store:N (block N of a write kept with its byte 5 wrong, yet acknowledged),\n"
    "      no-echo (nothing comes back, not even the echo: an adapter with no cable on it)\n"
    "      (N: block number 0 to 31)\n";

[[noreturn]] void usage_error(const std::string &text)
{
    std::fprintf(stderr, "rq417-sim: %s\n%s", text.c_str(), usage_text);
    std::exit(2);
}

std::optional<fault> parse_fault(const std::string &text)
{
    std::string name = text;
    std::string number;
    if (auto colon = text.find(':'); colon != std::string::npos) {
        name = text.substr(0, colon);
        number = text.substr(colon + 1);
    }
    for (const auto &f : fault_names) {
        if (name != f.name) {
            continue;
        }
        fault result{f.kind, -1};
        if (f.has_block) {
            char *end = nullptr;
            long n = std::strtol(number.c_str(), &end, 10);
            if (number.empty() || *end != '\0' || n < 0 || n > 31) {
                return std::nullopt;
            }
            result.block = static_cast<int>(n);
        } else if (!number.empty()) {
            return std::nullopt;
        }
        return result;
    }
    return std::nullopt;
}

options parse_options(int argc, char **argv)
{
    options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage_error(a + " needs a value");
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage_text, stdout);
            std::exit(0);
        } else if (a == "--pace") {
            o.pace = true;
        } else if (a == "--latency-ms") {
            std::string v = value();
            char *end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 0 || n > 1000) {
                usage_error("--latency-ms wants 0 to 1000");
            }
            o.latency_ms = static_cast<int>(n);
        } else if (a == "--link") {
            o.link = value();
        } else if (a == "--tty") {
            o.tty = value();
        } else if (a == "--load") {
            o.load = value();
        } else if (a == "--save") {
            o.save = value();
        } else if (a == "--dump") {
            o.dump = value();
        } else if (a == "--dump-clean") {
            o.dump_clean = value();
        } else if (a == "--fault") {
            std::string v = value();
            auto f = parse_fault(v);
            if (!f) {
                usage_error("unknown fault " + v);
            }
            o.faults.push_back(*f);
        } else {
            usage_error("unknown option " + a);
        }
    }
    return o;
}

// ---------------------------------------------------------------------------------------------
// The radio's memory

// Packed decimal of a frequency in kHz, least significant byte first.
void put_frequency(u8 *to, long khz)
{
    auto bcd = [](long v) { return static_cast<u8>(((v / 10) % 10) << 4 | (v % 10)); };
    to[0] = bcd(khz % 100);
    to[1] = bcd((khz / 100) % 100);
    to[2] = bcd((khz / 10000) % 100);
}

// DTMF digits, two per byte, high nibble first, 0xB after the last.
void put_digits(u8 *to, int bytes, const char *digits)
{
    std::memset(to, 0xBB, bytes);
    for (int i = 0; digits[i] && i < 2 * bytes; ++i) {
        u8 code = static_cast<u8>(digits[i] - '0');
        if (i % 2 == 0) {
            to[i / 2] = static_cast<u8>((code << 4) | 0x0B);
        } else {
            to[i / 2] = static_cast<u8>((to[i / 2] & 0xF0) | code);
        }
    }
}

void put_name(bank_record &bank, const char *name)
{
    std::memcpy(bank.NAME, name, 5);
}

void put_channel_123(ch &c, long rx_khz, long tx_khz, u8 rx_tone, u8 tx_tone)
{
    put_frequency(c.RXF, rx_khz);
    put_frequency(c.TXF, tx_khz);
    c.RCV_TS = rx_tone;
    c.TRN_TS = tx_tone;
    c.RCV_REF = (rx_khz % 5 == 0) ? 0 : 1;
    c.TRN_REF = (tx_khz % 5 == 0) ? 0 : 1;
}

void put_channel_45(cb_ch &c, long khz, long offset_khz, bool plus, u8 tone)
{
    put_frequency(c.VHF, khz);
    c.OFFSET[0] = static_cast<u8>(((offset_khz / 10) % 10) << 4 | (offset_khz % 10));
    c.OFFSET[1] = static_cast<u8>(((offset_khz / 1000) % 10) << 4 | ((offset_khz / 100) % 10));
    c.OFFSET[2] = static_cast<u8>((offset_khz / 10000) % 10);
    c.RCV_TS = 0;
    c.TRN_TS = tone;
    c.RCV_REF = 0;
    c.SHIFT = plus ? 1 : 0;
}

// A radio as a dealer would have programmed it: simplex and repeater banks with tones, the
// factory band limits, a few dialer memories. Bank 3 was switched off and still holds its old
// channels, and bank 1 holds a deleted channel, as radios in the field do.
eep built_in_memory()
{
    data_init();
    eep m = EEPROM;
    m.START_INF = 0x01;
    m.BANK1_INF = 0x02; // SMP
    m.BANK2_INF = 0x83; // DUP, DSQ
    m.BANK3_INF = 0x00; // off
    m.BANK4_INF = 0x01; // on
    m.BANK5_INF = 0x81; // on, DSQ
    put_name(m.BANK[0], "LOCAL");
    put_name(m.BANK[1], "RPTRS");
    put_name(m.BANK[2], "EVENT");
    put_name(m.BANK[3], "MARIN");
    put_name(m.BANK[4], "CLUB ");
    const u8 step[5] = {3, 5, 3, 2, 3};
    std::memcpy(m.STEP, step, 5);

    // Factory data: IF 21.400 MHz, VHF high side injection, band limits.
    put_frequency(m.IF, 21400);
    m.VHF_HETERO = 1;
    m.UHF_HETERO = 0;
    put_frequency(m.PV_HIGH, 174000);
    put_frequency(m.PV_LOW, 136000);
    put_frequency(m.PU_HIGH, 470000);
    put_frequency(m.PU_LOW, 400000);
    put_frequency(m.TV_HIGH, 148000);
    put_frequency(m.TV_LOW, 144000);

    m.TEL_SND = 0x82;
    m.VOL = 5;
    m.BELL = 4;
    m.BEEP = 1;
    m.TX_POWER = 1;
    m.TOT = 6;
    m.DTMF_BURST = 1;
    m.CALL_MID = 0x0E;
    m.BCLO = 1;
    put_digits(m.ANI_16, 8, "4175");
    m.ANI_3[0] = 0x21;
    m.ANI_3[1] = 0x70;
    m.ANI_TIMING = 1;

    // Bank 1, simplex: channels 000 to 007 used, 004 deleted with its data left behind.
    const long simplex[8] = {145500, 145525, 145550, 145575, 145600, 146520, 145512, 433500};
    for (int k = 0; k < 8; ++k) {
        put_channel_123(m.B_CH[0][k], simplex[k], simplex[k], 0, k % 3 == 0 ? 0x88 : 0);
        m.BANK1_FLG[k] = k == 4 ? 0 : 1;
    }
    // Bank 2, repeaters: UHF with -7.6 MHz, VHF with -0.6 MHz, tone 88.5 / 123.0.
    const long rx2[6] = {439000, 439025, 438650, 145600, 145625, 145775};
    const long tx2[6] = {431400, 431425, 431050, 145000, 145025, 145175};
    for (int k = 0; k < 6; ++k) {
        put_channel_123(m.B_CH[1][k], rx2[k], tx2[k], k < 3 ? 0x92 : 0, k < 3 ? 0x92 : 0x88);
        m.BANK2_FLG[k] = 1;
    }
    // Bank 3, switched off: its channels and flags are stale.
    for (int k = 0; k < 5; ++k) {
        put_channel_123(m.B_CH[2][k], 446006 + 12 * k, 446006 + 12 * k, 0, 0);
        m.BANK3_FLG[k] = 1;
    }
    // Bank 4, marine-style channels with shift; bank 5, club channels.
    const long marine[4] = {156800, 156300, 156650, 157100};
    for (int k = 0; k < 4; ++k) {
        put_channel_45(m.B4_CH[k], marine[k], 4600, true, 0);
        m.BANK4_FLG[k] = 1;
    }
    put_channel_45(m.B4_CH[6], 156450, 0, false, 0); // flag 0: stale
    const long club[3] = {145650, 145675, 145700};
    for (int k = 0; k < 3; ++k) {
        put_channel_45(m.B5_CH[k], club[k], 600, false, 0x8C);
        m.BANK5_FLG[k] = 1;
    }

    // Dialer memories.
    const char *numbers[3] = {"5551234", "0800123456", "112"};
    const char *comments[3] = {"HOME    ", "OFFICE  ", "EMERG   "};
    for (int i = 0; i < 3; ++i) {
        put_digits(m.DIALER[i].MEM, 8, numbers[i]);
        std::memcpy(m.DIALER[i].COM, comments[i], 8);
    }
    return m;
}

bool load_memory(const std::string &path, eep &memory)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_event("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    eep loaded{};
    ewd_fault fault;
    if (!parse_ewd(text.str(), loaded, &fault)) {
        log_event(ewd_fault_text(path, fault));
        return false;
    }
    memory = loaded;
    return true;
}

// Writes the memory as a channel table file: a temporary file renamed over the target, so a
// reader never sees half a file.
bool save_memory(const std::string &path, const eep &memory)
{
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ewd_text(memory);
        out.flush();
        if (!out) {
            log_event("cannot write " + temporary + ": " + std::strerror(errno));
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        log_event("cannot rename " + temporary + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The line: the wire and the USB adapter on the PC's receive side

class line {
  public:
    line(bool pace, int latency_ms)
        : byte_ns_(pace ? byte_ns_at_9600 : 0), latency_ns_(latency_ms * 1000000LL)
    {
        next_tick_ = now_ns() + latency_ns_;
    }

    // A byte the PC sent has been taken from the device at `now`: it crosses the wire, and its
    // echo goes back to the PC. Returns when it has crossed.
    std::int64_t from_pc(unsigned char b, std::int64_t now)
    {
        std::int64_t end = occupy(now);
        wire_.push_back({end, b, false});
        return end;
    }

    // The radio puts a byte on the wire, not before `earliest`.
    void from_radio(unsigned char b, std::int64_t earliest)
    {
        wire_.push_back({occupy(earliest), b, false});
    }

    // The device vanishes once everything before on the wire has crossed.
    void vanish(std::int64_t earliest) { wire_.push_back({occupy(earliest), 0, true}); }

    // Moves what is due from the wire through the adapter to the bytes ready for the PC.
    // Returns false when the device is to vanish now.
    bool advance(std::int64_t now)
    {
        while (!wire_.empty() && wire_.front().time <= now) {
            wire_byte w = wire_.front();
            wire_.pop_front();
            if (w.vanish) {
                return false;
            }
            if (latency_ns_ == 0) {
                ready_.push_back(w.value);
                continue;
            }
            held_.push_back(w.value);
            if (held_.size() >= adapter_packet) {
                release();
                next_tick_ = w.time + latency_ns_;
            }
        }
        if (latency_ns_ > 0 && now >= next_tick_) {
            release();
            next_tick_ += ((now - next_tick_) / latency_ns_ + 1) * latency_ns_;
        }
        return true;
    }

    // Time of the next thing the line has to do, or -1 when it waits only for the PC.
    std::int64_t next_event() const
    {
        std::int64_t t = -1;
        if (!wire_.empty()) {
            t = wire_.front().time;
        }
        if (latency_ns_ > 0 && !held_.empty() && (t < 0 || next_tick_ < t)) {
            t = next_tick_;
        }
        return t;
    }

    std::vector<unsigned char> &ready() { return ready_; }

    // The PC let go of the device: what was under way is lost.
    void clear()
    {
        wire_.clear();
        held_.clear();
        ready_.clear();
        wire_free_ = 0;
    }

  private:
    struct wire_byte {
        std::int64_t time;
        unsigned char value;
        bool vanish;
    };

    std::int64_t occupy(std::int64_t earliest)
    {
        std::int64_t start = earliest > wire_free_ ? earliest : wire_free_;
        wire_free_ = start + byte_ns_;
        return wire_free_;
    }

    void release()
    {
        ready_.insert(ready_.end(), held_.begin(), held_.end());
        held_.clear();
    }

    std::int64_t byte_ns_;
    std::int64_t latency_ns_;
    std::int64_t wire_free_ = 0;
    std::int64_t next_tick_;
    std::deque<wire_byte> wire_;
    std::vector<unsigned char> held_;
    std::vector<unsigned char> ready_;
};

// ---------------------------------------------------------------------------------------------
// The radio's side of the clone protocol

class radio {
  public:
    radio(line &wire, const options &o, const eep &memory) : wire_(wire), options_(o)
    {
        std::memcpy(memory_, &memory, sizeof memory_);
    }

    void on_byte(unsigned char b, std::int64_t t)
    {
        if (in_frame_ && t - last_byte_ > frame_gap_ns) {
            in_frame_ = false;
        }
        last_byte_ = t;
        if (in_frame_) {
            frame_.push_back(b);
            if (frame_.size() >= 2 && frame_.size() == frame_[1] + 4u) {
                in_frame_ = false;
                on_frame(t);
            }
            return;
        }
        if (awaiting_ack_ && (b == ack || b == nak)) {
            awaiting_ack_ = false;
            on_acknowledgement(b == ack, t);
            return;
        }
        if (b == stx) {
            in_frame_ = true;
            frame_.assign(1, b);
        }
    }

    // The PC closed the device: a transfer under way is over.
    void forget()
    {
        state_ = state::idle;
        awaiting_ack_ = false;
        in_frame_ = false;
    }

  private:
    enum class state { idle, read_ready, read_block, read_end, write_ready, write_blocks };

    const fault *find_fault(fault_kind kind, int block = -1) const
    {
        for (const auto &f : options_.faults) {
            if (f.kind == kind && (block < 0 || f.block == block)) {
                return &f;
            }
        }
        return nullptr;
    }

    bool silent_at(int block) const
    {
        const fault *f = find_fault(fault_kind::silent_from);
        return f && block >= f->block;
    }

    void send(unsigned char b, std::int64_t t)
    {
        if (!muted_) {
            wire_.from_radio(b, t);
        }
    }

    void send_frame(unsigned char cmd, const unsigned char *data, int length, std::int64_t t,
                    bool wrong_bcc = false)
    {
        unsigned char sum = static_cast<unsigned char>(length + 1 + cmd);
        send(stx, t);
        send(static_cast<unsigned char>(length + 1), t);
        send(cmd, t);
        for (int i = 0; i < length; ++i) {
            send(data[i], t);
            sum = static_cast<unsigned char>(sum + data[i]);
        }
        unsigned char bcc = static_cast<unsigned char>(~sum);
        send(wrong_bcc ? static_cast<unsigned char>(bcc ^ 0x01) : bcc, t);
        send(etx, t);
    }

    void send_ready(std::int64_t t)
    {
        const unsigned char good[2] = {0x00, 0x20};
        const unsigned char odd[2] = {0x00, 0x21};
        send_frame(0x40, find_fault(fault_kind::ready_data) ? odd : good, 2, t,
                   find_fault(fault_kind::bad_ready) != nullptr);
        awaiting_ack_ = true;
    }

    bool frame_is_good() const
    {
        if (frame_.size() < 5 || frame_[0] != stx || frame_[1] == 0) {
            return false;
        }
        unsigned char sum = 0;
        for (std::size_t i = 1; i < frame_.size() - 2; ++i) {
            sum = static_cast<unsigned char>(sum + frame_[i]);
        }
        return frame_[frame_.size() - 2] == static_cast<unsigned char>(~sum) &&
               frame_.back() == etx;
    }

    void on_frame(std::int64_t t)
    {
        if (muted_) {
            return;
        }
        const bool good = frame_is_good();
        const unsigned char cmd = frame_.size() > 2 ? frame_[2] : 0;
        const int length = frame_.size() >= 5 ? static_cast<int>(frame_.size()) - 5 : -1;
        if (good && cmd == 0x50 && length == 0) {
            log_event("read request");
            state_ = state::idle;
            if (!find_fault(fault_kind::no_answer)) {
                send_ready(t);
                state_ = state::read_ready;
            }
            return;
        }
        if (good && cmd == 0x30 && length == 0) {
            log_event("write request");
            state_ = state::idle;
            if (!find_fault(fault_kind::no_answer)) {
                send_ready(t);
                state_ = state::write_ready;
            }
            return;
        }
        if (state_ != state::write_blocks) {
            log_event("frame ignored");
            return;
        }
        if (good && length == 128 && cmd == 0x80 + block_) {
            if (find_fault(fault_kind::gone, block_)) {
                log_event("device gone at block " + std::to_string(block_));
                wire_.vanish(t);
                state_ = state::idle;
                return;
            }
            if (silent_at(block_)) {
                log_event("silent from block " + std::to_string(block_));
                muted_ = true;
                return;
            }
            if (find_fault(fault_kind::nak_block, block_)) {
                log_event("NAK of block " + std::to_string(block_));
                send(nak, t);
                state_ = state::idle;
                return;
            }
            std::memcpy(memory_ + 128 * block_, &frame_[3], 128);
            if (find_fault(fault_kind::bad_store, block_)) {
                log_event("block " + std::to_string(block_) + " stored wrongly");
                memory_[128 * block_ + 5] ^= 0x5A;
            }
            ++block_;
            send(ack, t);
            return;
        }
        if (good && length == 0 && cmd == 0x60 && block_ == 32) {
            state_ = state::idle;
            if (find_fault(fault_kind::nak_end)) {
                log_event("NAK of the end frame");
                send(nak, t);
                return;
            }
            // Saved before the ACK goes out: when the PC has its ACK, the file is there.
            if (!options_.save.empty()) {
                eep m;
                std::memcpy(&m, memory_, sizeof m);
                save_memory(options_.save, m);
            }
            log_event("write complete" +
                      (options_.save.empty() ? std::string() : ", saved to " + options_.save));
            send(ack, t);
            return;
        }
        log_event("bad frame during a write: NAK");
        send(nak, t);
        state_ = state::idle;
    }

    void on_acknowledgement(bool positive, std::int64_t t)
    {
        if (!positive) {
            log_event("NAK from the PC");
            state_ = state::idle;
            return;
        }
        switch (state_) {
        case state::read_ready:
            send_block(0, t);
            break;
        case state::read_block:
            if (block_ + 1 < 32) {
                send_block(block_ + 1, t);
            } else {
                send_end(t);
            }
            break;
        case state::read_end:
            log_event("read complete");
            state_ = state::idle;
            break;
        case state::write_ready:
            state_ = state::write_blocks;
            block_ = 0;
            break;
        default:
            break;
        }
    }

    void send_block(int n, std::int64_t t)
    {
        block_ = n;
        state_ = state::idle;
        if (find_fault(fault_kind::gone, n)) {
            log_event("device gone at block " + std::to_string(n));
            wire_.vanish(t);
            return;
        }
        if (silent_at(n)) {
            log_event("silent from block " + std::to_string(n));
            muted_ = true;
            return;
        }
        unsigned char data[129];
        std::memcpy(data, memory_ + 128 * n, 128);
        data[128] = 0xFF;
        int length = 128;
        if (find_fault(fault_kind::short_block, n)) {
            length = 127;
        } else if (find_fault(fault_kind::long_block, n)) {
            length = 129;
        }
        send_frame(static_cast<unsigned char>(0x80 + n), data, length, t,
                   find_fault(fault_kind::bad_bcc, n) != nullptr);
        state_ = state::read_block;
        awaiting_ack_ = true;
    }

    void send_end(std::int64_t t)
    {
        state_ = state::idle;
        if (find_fault(fault_kind::no_end)) {
            log_event("no end frame");
            return;
        }
        send_frame(find_fault(fault_kind::bad_end) ? 0x61 : 0x60, nullptr, 0, t);
        state_ = state::read_end;
        awaiting_ack_ = true;
    }

    line &wire_;
    const options &options_;
    unsigned char memory_[4096];
    state state_ = state::idle;
    int block_ = 0;
    bool awaiting_ack_ = false;
    bool in_frame_ = false;
    bool muted_ = false;
    std::int64_t last_byte_ = 0;
    std::vector<unsigned char> frame_;
};

// ---------------------------------------------------------------------------------------------
// The device

int open_pseudo_terminal(std::string &slave_path)
{
    int master = -1;
    int slave = -1;
    char name[256];
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        log_event(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
        return -1;
    }
    // The slave is the program's to open; while nobody holds it the master reports a hang-up.
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    slave_path = name;
    return master;
}

int open_serial_device(const std::string &path)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        log_event("cannot open " + path + ": " + std::strerror(errno));
        return -1;
    }
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~CRTSCTS;
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(fd, TCSANOW, &t);
    }
    tcflush(fd, TCIOFLUSH);
    return fd;
}

// The symbolic link to the pseudo-terminal, removed again at exit.
class device_link {
  public:
    bool make(const std::string &path, const std::string &target)
    {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                log_event(path + " exists and is not a link");
                return false;
            }
            unlink(path.c_str());
        }
        if (symlink(target.c_str(), path.c_str()) != 0) {
            log_event("cannot make the link " + path + ": " + std::strerror(errno));
            return false;
        }
        path_ = path;
        return true;
    }
    ~device_link()
    {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }

  private:
    std::string path_;
};

void write_ready_bytes(int fd, line &wire)
{
    auto &out = wire.ready();
    while (!out.empty()) {
        ssize_t n = write(fd, out.data(), out.size());
        if (n > 0) {
            out.erase(out.begin(), out.begin() + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            out.clear(); // nobody at the other end
        }
    }
}

int run(const options &o, const eep &memory)
{
    std::string path;
    const bool pseudo = o.tty.empty();
    int fd = pseudo ? open_pseudo_terminal(path) : open_serial_device(o.tty);
    if (fd < 0) {
        return 1;
    }
    if (!pseudo) {
        path = o.tty;
    }
    device_link link;
    if (!o.link.empty() && !link.make(o.link, path)) {
        close(fd);
        return 1;
    }

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGHUP);
    sigset_t waiting_mask;
    sigprocmask(SIG_BLOCK, &stop_signals, &waiting_mask);
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    log_event("radio on " + path + (o.pace ? ", 9600-baud timing" : "") +
              (o.latency_ms ? ", adapter latency " + std::to_string(o.latency_ms) + " ms" : ""));

    line wire(o.pace, o.latency_ms);
    radio rq417(wire, o, memory);
    bool no_echo = false;
    for (const auto &f : o.faults) {
        no_echo = no_echo || f.kind == fault_kind::no_echo;
    }
    bool connected = false;
    while (!stop_requested) {
        std::int64_t now = now_ns();
        if (!wire.advance(now)) {
            log_event("device gone");
            break;
        }
        write_ready_bytes(fd, wire);

        pollfd p{fd, POLLIN, 0};
        if (!wire.ready().empty()) {
            p.events |= POLLOUT;
        }
        std::int64_t next = wire.next_event();
        timespec wait{};
        timespec *wait_for = nullptr;
        if (next >= 0) {
            std::int64_t left = next - now_ns();
            if (left < 0) {
                left = 0;
            }
            wait.tv_sec = left / 1000000000LL;
            wait.tv_nsec = left % 1000000000LL;
            wait_for = &wait;
        }
        int r = ppoll(&p, 1, wait_for, &waiting_mask);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            log_event(std::string("poll: ") + std::strerror(errno));
            break;
        }
        if (r == 0) {
            continue;
        }
        bool hung_up = (p.revents & (POLLHUP | POLLERR)) != 0;
        if (p.revents & POLLIN) {
            unsigned char buffer[512];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0 && no_echo) {
                connected = true;
                continue; // the bytes go nowhere
            }
            if (n > 0) {
                connected = true;
                std::int64_t t = now_ns();
                for (ssize_t i = 0; i < n; ++i) {
                    std::int64_t crossed = wire.from_pc(buffer[i], t);
                    rq417.on_byte(buffer[i], crossed);
                }
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                hung_up = true;
            }
        }
        if (hung_up) {
            if (!pseudo) {
                log_event("the device hung up");
                break;
            }
            // Nobody holds the pseudo-terminal: wait for the program to open it again.
            if (connected) {
                connected = false;
                wire.clear();
                rq417.forget();
            }
            timespec nap{0, 20 * 1000000L};
            ppoll(nullptr, 0, &nap, &waiting_mask);
        }
    }
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    options o = parse_options(argc, argv);
    eep memory = built_in_memory();
    if (!o.load.empty() && !load_memory(o.load, memory)) {
        return 1;
    }
    if (!o.dump.empty() || !o.dump_clean.empty()) {
        if (!o.dump.empty() && !save_memory(o.dump, memory)) {
            return 1;
        }
        if (!o.dump_clean.empty()) {
            EEPROM = memory;
            ch_init();
            if (!save_memory(o.dump_clean, EEPROM)) {
                return 1;
            }
        }
        return 0;
    }
    return run(o, memory);
}
