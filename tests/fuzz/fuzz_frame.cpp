// The frame receive path on arbitrary bytes from the radio's side, over a fake line with a
// virtual clock: drcv, rcv_check and a whole read transfer.
//
// - drcv that finds no frame leaves its buffer untouched; a frame it delivers and rcv_check
//   accepts is rebuilt byte for byte by send_set.
// - A read transfer that fails never touches its target.
// - The cable's echo: over a line that echoes, every transfer sees its request come back; over
//   one that does not, only a radio's bytes can stand for it, and with none the transfer ends
//   with no answer and no echo.
// - No busy wait: every read of the line that gets nothing moves the clock to its deadline, and
//   the reads that get nothing stay few (each waits out a time-out on the virtual clock).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "link/engine.h"
#include "link/frame.h"

namespace {

// The line: what the radio sends is the input; every byte the PC sends comes back first (the
// cable's echo). Time passes only in waits: a read that gets nothing sleeps to its deadline.
class fake_line : public link_line {
  public:
    fake_line(const uint8_t *data, size_t size, bool echoes = true)
        : input_(data, data + size), echoes_(echoes)
    {
    }

    std::int64_t now_ms() override { return now_; }

    bool write_bytes(const u8 *data, std::size_t length, std::int64_t) override
    {
        if (echoes_) {
            echo_.insert(echo_.end(), data, data + length);
        }
        return true;
    }

    std::size_t read_bytes(u8 *data, std::size_t length, std::int64_t deadline_ms) override
    {
        std::size_t done = 0;
        while (done < length && !echo_.empty()) {
            data[done++] = echo_.front();
            echo_.pop_front();
        }
        while (done < length && at_ < input_.size()) {
            data[done++] = input_[at_++];
        }
        if (done < length) {
            // Nothing more will come: the wait runs out. A deadline that is not in the future
            // would let a caller spin.
            if (deadline_ms <= now_) {
                ++stalled_reads_;
            }
            now_ = deadline_ms > now_ ? deadline_ms : now_;
            ++empty_reads_;
        }
        return done;
    }

    void pause_ms(int ms) override { now_ += ms; }

    int empty_reads() const { return empty_reads_; }
    int stalled_reads() const { return stalled_reads_; }

  private:
    std::vector<u8> input_;
    bool echoes_;
    std::size_t at_ = 0;
    std::deque<u8> echo_;
    std::int64_t now_ = 1000;
    int empty_reads_ = 0;
    int stalled_reads_ = 0;
};

void check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

void receive_one_frame(const uint8_t *data, size_t size)
{
    fake_line line(data, size);
    frame_link link(line);
    u8 bf[frame_buffer_size];
    std::memset(bf, 0xA5, sizeof bf);
    int came = link.drcv(bf);
    check(came == frame_came || came == no_frame || came == frame_broken);
    if (came == no_frame) {
        for (u8 b : bf) {
            check(b == 0xA5);
        }
    }
    // The wait for a start byte is 3 s in slices of at most 1 s; a broken frame ends at its
    // first missing byte.
    check(line.empty_reads() <= 5);
    check(line.stalled_reads() == 0);
    if (came != frame_came) {
        return;
    }
    u8 cmd = 0;
    u8 tb[data_buffer_size];
    int tlen = -1;
    if (rcv_check(bf, &cmd, tb, &tlen)) {
        check(tlen >= 0 && tlen <= data_buffer_size);
        u8 again[frame_buffer_size];
        send_set(again, cmd, tb, tlen);
        check(std::memcmp(again, bf, static_cast<std::size_t>(tlen) + 5) == 0);
    }
}

void read_transfer(const uint8_t *data, size_t size, bool echoes)
{
    fake_line line(data, size, echoes);
    transfer_engine engine(line);
    eep target;
    std::memset(&target, 0x5A, sizeof target);
    const eep before = target;
    transfer_outcome o = engine.read(target);
    if (!o.ok()) {
        check(std::memcmp(&target, &before, sizeof target) == 0);
        check(!o.message.empty());
    }
    if (echoes) {
        check(o.echo == cable_echo::came);
    } else {
        check((o.echo == cable_echo::none) == (size == 0));
        check(o.echo != cable_echo::none || o.result == transfer_result::no_answer);
    }
    check(line.stalled_reads() == 0);
    // Each of the 34 frames waits at most its start wait once; everything else comes or ends
    // the transfer.
    check(line.empty_reads() <= 34 * 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    receive_one_frame(data, size);
    read_transfer(data, size, true);
    read_transfer(data, size, false);
    return 0;
}
