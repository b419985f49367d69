/*
 * Builds and checks the clone link's frames and carries them over a line whose cable returns every
 * sent byte. Sending and acknowledging therefore read their own echo back before the radio's
 * answer is awaited. drcv only collects a frame by its length byte; whether it is good is for
 * rcv_check to say afterwards. The waits are deadlines on the line's own clock.
 */
#include "link/frame.h"

#include <poll.h>

#include "platform/video.h"

void send_set(u8 *bf, u8 cmd, const u8 *tb, int tlen)
{
    bf[0] = link_stx;
    // LEN counts CMD too, so the limit of 254 data bytes gives 255, the most this byte can hold.
    bf[1] = static_cast<u8>(tlen + 1);
    bf[2] = cmd;
    u8 sum = static_cast<u8>(tlen + 1 + cmd);
    for (int i = 0; i < tlen; ++i) {
        bf[3 + i] = tb[i];
        sum = static_cast<u8>(sum + tb[i]);
    }
    // For the read request LEN 0x01 and CMD 0x50 add up to 0x51, whose complement is 0xAE: the
    // frame is 02 01 50 AE 03.
    bf[3 + tlen] = static_cast<u8>(sum ^ 0xFF);
    bf[4 + tlen] = link_etx;
}

int rcv_check(const u8 *bf, u8 *cmd, u8 *tb, int *tlen)
{
    if (bf[0] != link_stx || bf[1] < 1) {
        return 0;
    }
    // The outputs are filled before the checksum is known, so they mean something only when the
    // result is 1.
    const int len = bf[1];
    *cmd = bf[2];
    *tlen = len - 1;
    u8 sum = static_cast<u8>(len + bf[2]);
    for (int i = 0; i < len - 1; ++i) {
        tb[i] = bf[3 + i];
        sum = static_cast<u8>(sum + bf[3 + i]);
    }
    if (bf[2 + len] != static_cast<u8>(sum ^ 0xFF) || bf[3 + len] != link_etx) {
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// serial_line

std::int64_t serial_line::now_ms()
{
    return platform::monotonic_ms();
}

bool serial_line::write_bytes(const u8 *data, std::size_t length, std::int64_t deadline_ms)
{
    return port_.write_bytes(data, length, deadline_ms);
}

std::size_t serial_line::read_bytes(u8 *data, std::size_t length, std::int64_t deadline_ms)
{
    return port_.read_bytes(data, length, deadline_ms);
}

void serial_line::pause_ms(int ms)
{
    const std::int64_t until = platform::monotonic_ms() + ms;
    // poll can return early on a signal, so the time left is worked out again until it is used up.
    for (;;) {
        std::int64_t left = until - platform::monotonic_ms();
        if (left <= 0) {
            return;
        }
        poll(nullptr, 0, static_cast<int>(left));
    }
}

void serial_line::note(const std::string &text)
{
    port_.note(text);
}

// ---------------------------------------------------------------------------------------------
// frame_link

int frame_link::out_aux(int byte)
{
    u8 b = static_cast<u8>(byte);
    return line_.write_bytes(&b, 1, line_.now_ms() + aux_byte_timeout_ms) ? 0 : 0x80;
}

int frame_link::in_aux(bool *timed_out)
{
    u8 b = 0;
    bool came = line_.read_bytes(&b, 1, line_.now_ms() + aux_byte_timeout_ms) == 1;
    if (timed_out) {
        *timed_out = !came;
    }
    return came ? b : 0;
}

void frame_link::acknowledge(u8 byte)
{
    out_aux(byte);
    // An echo left unread would shift the next dsend's echo by one byte, and that frame's last
    // echoed byte would be taken for the radio's answer.
    in_aux();
}

void frame_link::dsend(const u8 *buf, int ken)
{
    const std::size_t n = static_cast<std::size_t>(ken) + 5;
    echoed_ = 0;
    if (bytewise_) {
        // Each missing echo costs its own time-out here: a 5-byte request on a silent port takes
        // about 5 s.
        for (std::size_t i = 0; i < n; ++i) {
            out_aux(buf[i]);
            bool timed_out = false;
            in_aux(&timed_out);
            echoed_ += timed_out ? 0 : 1;
        }
        return;
    }
    // The whole frame goes out at once and its echo is read back under one limit: the time the
    // line needs for it, doubled, on top of the per-byte time-out. The wait for the echo is so
    // paid once per frame, not once per byte.
    const std::int64_t deadline = line_.now_ms() + aux_byte_timeout_ms +
                                  2 * static_cast<std::int64_t>(n) * platform::serial_byte_us /
                                      1000 +
                                  1;
    line_.write_bytes(buf, n, deadline);
    u8 echo[frame_buffer_size];
    echoed_ = line_.read_bytes(echo, n, deadline);
}

int frame_link::drcv(u8 *buf)
{
    const std::int64_t limit = line_.now_ms() + frame_start_wait_ms + 1;
    for (;;) {
        std::int64_t now = line_.now_ms();
        if (now >= limit) {
            line_.note("no frame came");
            return no_frame;
        }
        // Bytes other than STX are skipped without moving the limit, so noise cannot prolong the
        // wait.
        std::int64_t until = now + aux_byte_timeout_ms;
        u8 b = 0;
        if (line_.read_bytes(&b, 1, until < limit ? until : limit) == 1 && b == link_stx) {
            break;
        }
    }
    buf[0] = link_stx;
    bool timed_out = false;
    buf[1] = static_cast<u8>(in_aux(&timed_out));
    // A byte that does not come breaks the frame: waiting out a time-out for each of the
    // remaining bytes could not mend it.
    for (int i = 0; !timed_out && i < buf[1] + 2; ++i) {
        buf[2 + i] = static_cast<u8>(in_aux(&timed_out));
    }
    if (timed_out) {
        line_.note("frame broken off");
        return frame_broken;
    }
    return frame_came;
}

int frame_link::dsendr(u8 *buf, int ken)
{
    // The reply overwrites the sent frame, except on no_frame, when buf still holds it.
    dsend(buf, ken);
    return drcv(buf);
}
