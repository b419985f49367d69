/*
 * Moves a radio's memory over a serial line in 32 blocks of 128 bytes, in either direction, and
 * words the failures for the user. A device call opens the port and builds an engine on it. The
 * engine's read or write starts with request(), runs the blocks and the end frame in step with
 * acknowledgements, and leaves through end(), which fills in the outcome and tells the listener.
 * The echo finding made in request() travels in the outcome, where the hint and advice texts use
 * it to tell a missing cable from a silent radio.
 */
#include "link/engine.h"

#include <cstring>

namespace {

// The length is tested before the data, since request() passes a tb that a short frame leaves
// unfilled. Data beyond the two bytes is accepted.
bool is_ready_reply(u8 cmd, const u8 *tb, int tlen)
{
    return cmd == cmd_ready && tlen >= 2 && tb[0] == 0x00 && tb[1] == 0x20;
}

// Why a received reply is not the ready reply, from what drcv and rcv_check said.
transfer_result judge_reply(int came, const u8 *bf, u8 &cmd, u8 *tb, int &tlen)
{
    // Tested first, because drcv then left the sent request in bf and rcv_check would accept it.
    if (came == no_frame) {
        return transfer_result::no_answer;
    }
    // A broken frame stops the test here, so rcv_check does not judge the request's leftover bytes
    // behind the few that came.
    if (came != frame_came || !rcv_check(bf, &cmd, tb, &tlen)) {
        return transfer_result::bad_ready;
    }
    if (!is_ready_reply(cmd, tb, tlen)) {
        return transfer_result::wrong_ready;
    }
    return transfer_result::ok;
}

} // namespace

const char *transfer_message(transfer_kind kind, transfer_result result)
{
    const bool read = kind == transfer_kind::read;
    switch (result) {
    // For open_failed the text comes from the port instead; on_device puts it into the outcome.
    case transfer_result::ok:
    case transfer_result::open_failed:
        return "";
    case transfer_result::no_answer:
        // With nothing answering, the request itself stays in the reply buffer: a good frame
        // that is not the ready reply.
        return read ? "EEPROM WRITE ERROR (RECEIVE DATA) !!!"
                    : "EEPROM WRITE ERROR (RECEIVE DATA2) !!!";
    // Only a write tells a broken reply (DATA1) from a missing or wrong one (DATA2); a read has
    // one text for all three.
    case transfer_result::bad_ready:
        return read ? "EEPROM WRITE ERROR (RECEIVE DATA) !!!"
                    : "EEPROM WRITE ERROR (RECEIVE DATA1) !!!";
    case transfer_result::wrong_ready:
        return read ? "EEPROM WRITE ERROR (RECEIVE DATA) !!!"
                    : "EEPROM WRITE ERROR (RECEIVE DATA2) !!!";
    case transfer_result::block_failed:
        return "EEPROM READ ERROR !!!";
    case transfer_result::end_failed:
        return "EEPROM WRITE ERROR (END DATA) !!!";
    case transfer_result::response:
        return "EEPROM WRITE ERROR (RESPONSE) !!!";
    case transfer_result::end_response:
        return "EEPROM WRITE ERROR (END RESPONSE) !!!";
    case transfer_result::stopped:
        return "Stopped";
    }
    return "";
}

std::string transfer_hint(const transfer_outcome &o)
{
    switch (o.result) {
    case transfer_result::no_answer:
        return o.echo == cable_echo::none
                   ? "no echo: not the cable's port, or the cable is not in it"
                   : "the cable echoes, the radio is silent: on? clone mode? plug in?";
    case transfer_result::bad_ready:
    case transfer_result::wrong_ready:
        return "the radio's answer was garbled: check the cable, try again";
    // end_failed carries block 32, one past the last, so "block 32" means that all blocks came and
    // only the end frame failed.
    case transfer_result::block_failed:
    case transfer_result::end_failed:
        return "broke off at block " + std::to_string(o.block) +
               ": check the cable and the battery";
    // A response failure at block 5 means that blocks 0 to 4 were acknowledged, so the radio's
    // memory has already been changed.
    case transfer_result::response:
        return "broke off at block " + std::to_string(o.block) +
               ": radio partly written; write again";
    case transfer_result::end_response:
        return "the radio did not confirm the end: write again";
    case transfer_result::ok:
    case transfer_result::open_failed:
    case transfer_result::stopped:
        break;
    }
    return "";
}

std::string transfer_advice(const transfer_outcome &o, const std::string &device, bool suggest_test)
{
    switch (o.result) {
    case transfer_result::no_answer:
        // An unknown echo would get the second text, but the engine reports no_answer only after
        // request() has set none or came.
        if (o.echo == cable_echo::none) {
            return "no answer on " + device +
                   ", not even the clone cable's echo: check that it is the cable's port and "
                   "that the cable is plugged into it" +
                   (suggest_test ? " (rq417 ports --test " + device + " tells)" : "");
        }
        return "no answer from the radio on " + device +
               ": the cable echoes, so check that the radio is switched on and set for cloning "
               "and that the plug is in the radio firmly";
    case transfer_result::bad_ready:
    case transfer_result::wrong_ready:
        return "the radio's answer was garbled: check the cable and try again";
    case transfer_result::block_failed:
    case transfer_result::end_failed:
    case transfer_result::response:
    case transfer_result::end_response:
        return "the transfer broke off at block " + std::to_string(o.block) +
               ": check the cable and the radio's battery, then try again";
    case transfer_result::ok:
    case transfer_result::open_failed:
    case transfer_result::stopped:
        break;
    }
    return "";
}

double line_floor_seconds(transfer_kind kind)
{
    // Request 5 bytes, ready reply 7, ACK; 32 blocks of 133 bytes each with its
    // acknowledgement; the end frame 5 and its acknowledgement.
    constexpr int bytes_on_line = 5 + 7 + 1 + block_count * (block_size + 5 + 1) + 5 + 1;
    // A read pauses before the request's ACK, after each block and after the end frame, 34 times
    // in all. A write pauses only before that ACK and before its first block.
    const int pauses = kind == transfer_kind::read ? 1 + block_count + 1 : 2;
    // Each byte counts as ten bits on the line. The 4307 bytes take about 4.49 s at 9600 baud, so
    // the floor is about 5.51 s for a read and 4.55 s for a write.
    return bytes_on_line * 10.0 / platform::serial_baud + pauses * 0.030;
}

// The returns of read() and write() all go through here, so a listener gets one transfer_ended for
// each transfer_started. Under read_device and write_device the port is still open during that
// call.
transfer_outcome transfer_engine::end(transfer_kind kind, transfer_result result, int block)
{
    transfer_outcome o;
    o.kind = kind;
    o.result = result;
    o.block = block;
    o.message = transfer_message(kind, result);
    o.echo = echo_;
    if (listener_) {
        listener_->transfer_ended(o);
    }
    return o;
}

transfer_result transfer_engine::request(transfer_kind kind, u8 command)
{
    if (listener_) {
        listener_->transfer_started(kind);
    }
    u8 bf[frame_buffer_size];
    u8 tb[data_buffer_size];
    u8 cmd = 0;
    int tlen = 0;

    send_set(bf, command, nullptr, 0);
    link_.dsend(bf, 0);
    // Taken now because the dsend calls of a write replace last_echo(). A single returned byte
    // counts as came; the bytes are not compared.
    echo_ = link_.last_echo() == 0 ? cable_echo::none : cable_echo::came;
    transfer_result reply = judge_reply(link_.drcv(bf), bf, cmd, tb, tlen);
    if (reply == transfer_result::ok) {
        line_.pause_ms(30);
        link_.acknowledge(link_ack);
    }
    return reply;
}

transfer_outcome transfer_engine::read(eep &image)
{
    constexpr transfer_kind kind = transfer_kind::read;
    transfer_result reply = request(kind, cmd_read_request);
    if (reply != transfer_result::ok) {
        return end(kind, reply, -1);
    }
    u8 bf[frame_buffer_size];
    u8 tb[data_buffer_size];
    u8 cmd = 0;
    int tlen = 0;

    // Only a read that brought every block whole may replace the target.
    eep scratch{};
    u8 *position = image_bytes(scratch);
    for (int n = 0; n < block_count; ++n) {
        if (listener_) {
            listener_->block_started(kind, n);
        }
        int came = link_.drcv(bf);
        // The pause comes before the frame is judged, so it precedes a NAK as well as an ACK.
        line_.pause_ms(30);
        // The length must be exactly 128: shorter data would let the copy below take stale bytes
        // from tb, longer data would be cut.
        if (came != frame_came || !rcv_check(bf, &cmd, tb, &tlen) || tlen != block_size) {
            link_.acknowledge(link_nak);
            return end(kind, transfer_result::block_failed, n);
        }
        std::memcpy(position, tb, block_size);
        position += block_size;
        // The NAK takes the place of this block's ACK. Block n is already stored, but only in
        // scratch, so the caller's image stays as it was even when the stop is seen at block 31.
        if (stop_requested()) {
            link_.acknowledge(link_nak);
            return end(kind, transfer_result::stopped, n);
        }
        link_.acknowledge(link_ack);
    }

    int came = link_.drcv(bf);
    line_.pause_ms(30);
    // The stop flag is not looked at any more: once block 31 is acknowledged, the read ends as ok
    // or end_failed.
    if (came != frame_came || !rcv_check(bf, &cmd, tb, &tlen) || cmd != cmd_end) {
        link_.acknowledge(link_nak);
        return end(kind, transfer_result::end_failed, block_count);
    }
    link_.acknowledge(link_ack);
    image = scratch;
    return end(kind, transfer_result::ok, block_count);
}

transfer_outcome transfer_engine::write(const eep &source)
{
    constexpr transfer_kind kind = transfer_kind::write;
    // The image is copied first: the caller's may change while the transfer runs.
    const eep image = source;
    transfer_result reply = request(kind, cmd_write_request);
    if (reply != transfer_result::ok) {
        return end(kind, reply, -1);
    }
    // request() paused before its ACK; this second pause separates that ACK from the first block.
    line_.pause_ms(30);
    u8 bf[frame_buffer_size];
    u8 tb[data_buffer_size];

    const u8 *memory = image_bytes(image);
    for (int n = 0; n < block_count; ++n) {
        // Checked before the block goes out, so n is the first block not sent. After block 31 the
        // flag is not looked at, and the end frame follows.
        if (stop_requested()) {
            return end(kind, transfer_result::stopped, n);
        }
        if (listener_) {
            listener_->block_started(kind, n);
        }
        // Block 31, for example, is taken from offset 3968 and goes out with command 0x9F.
        std::memcpy(tb, memory + block_size * n, block_size);
        send_set(bf, static_cast<u8>(cmd_block + n), tb, block_size);
        link_.dsend(bf, block_size);
        // in_aux gives 0 on a time-out, so silence, a NAK and any other byte all end the write
        // here. A block is not sent a second time.
        if (link_.in_aux() != link_ack) {
            return end(kind, transfer_result::response, n);
        }
    }
    send_set(bf, cmd_end, nullptr, 0);
    link_.dsend(bf, 0);
    if (link_.in_aux() != link_ack) {
        return end(kind, transfer_result::end_response, block_count);
    }
    return end(kind, transfer_result::ok, block_count);
}

namespace {

// Calls run at most once and before returning, which is why the lambdas below may capture the
// caller's image by reference.
template <typename Run>
transfer_outcome on_device(const std::string &device, transfer_kind kind,
                           transfer_listener *listener, const std::atomic<bool> *stop, Run run)
{
    serial_line line;
    if (!line.open(device)) {
        // No engine exists yet, so the listener is told from here: it gets transfer_ended without
        // transfer_started, with block -1 and the echo unknown.
        transfer_outcome o;
        o.kind = kind;
        o.result = transfer_result::open_failed;
        o.message = line.error();
        if (listener) {
            listener->transfer_ended(o);
        }
        return o;
    }
    // The engine keeps a reference to line, so line has to be declared first and outlive it.
    transfer_engine engine(line, listener);
    engine.set_stop_flag(stop);
    transfer_outcome o = run(engine);
    line.close();
    return o;
}

} // namespace

transfer_outcome read_device(const std::string &device, eep &image, transfer_listener *listener,
                             const std::atomic<bool> *stop)
{
    return on_device(device, transfer_kind::read, listener, stop,
                     [&](transfer_engine &e) { return e.read(image); });
}

transfer_outcome write_device(const std::string &device, const eep &image,
                              transfer_listener *listener, const std::atomic<bool> *stop)
{
    return on_device(device, transfer_kind::write, listener, stop,
                     [&](transfer_engine &e) { return e.write(image); });
}
