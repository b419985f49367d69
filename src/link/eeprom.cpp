#include "link/eeprom.h"

#include <cstdio>
#include <cstring>

#include "kit/base.h"
#include "kit/dialog.h"
#include "kit/stdpanel/error.h"
#include "platform/serial.h"
#include "platform/video.h"

int com_select = 1;
bool link_bytewise = false;

namespace {

platform::serial_port port;
std::string open_error;

// The widest message line an error panel shows.
constexpr std::size_t error_text_width = 68;

// Time the line needs for n bytes, doubled, on top of the per-byte time-out: the limit for a
// whole frame's echo.
std::int64_t frame_echo_deadline(std::size_t n)
{
    return platform::monotonic_ms() + aux_byte_timeout_ms +
           2 * static_cast<std::int64_t>(n) * platform::serial_byte_us / 1000 + 1;
}

// "Cannot open PATH: REASON", the path cut at its front when the whole would not fit.
std::string open_failure_message(const std::string &path, const std::string &reason)
{
    std::string head = "Cannot open ";
    std::string tail = ": " + reason;
    std::string shown = path;
    if (head.size() + shown.size() + tail.size() > error_text_width) {
        std::size_t room = error_text_width - head.size() - tail.size();
        if (room > 3 && shown.size() > room) {
            shown = "..." + shown.substr(shown.size() - (room - 3));
        }
    }
    return head + shown + tail;
}

// Sends an acknowledgement and discards its echo.
void send_acknowledgement(u8 byte)
{
    out_aux(byte);
    in_aux();
}

// The progress panel of a transfer: its dialog, the hidden cursor, the text line.
class progress_panel {
  public:
    explicit progress_panel(const char *title)
        : dialog_(create_dialog(8, 20, 4, 38, title, nullptr, 0))
    {
        my_setcursor(0x2000);
    }
    ~progress_panel() { remove_dialog(dialog_); }
    progress_panel(const progress_panel &) = delete;
    progress_panel &operator=(const progress_panel &) = delete;

    // Writes the text line and shows it before the program waits on the line.
    void show(const char *text)
    {
        printf_dialog(dialog_, 1, 3, "%s", text);
        platform::present();
    }
    void show_block(const char *format, int block)
    {
        char text[64];
        std::snprintf(text, sizeof text, format, block);
        show(text);
    }

  private:
    dialog_handle *dialog_;
};

// Closes the port when a transfer ends, whichever way.
struct link_session {
    link_session() = default;
    ~link_session() { close_aux(); }
    link_session(const link_session &) = delete;
    link_session &operator=(const link_session &) = delete;
};

// Ends a transfer with a message: the port is let go first, so the device is free while the
// message waits for its key.
void fail(const char *message)
{
    close_aux();
    error_panel(message);
}

bool is_ready_reply(u8 cmd, const u8 *tb, int tlen)
{
    return cmd == cmd_ready && tlen >= 2 && tb[0] == 0x00 && tb[1] == 0x20;
}

} // namespace

int aux_port()
{
    return com_select == 2 ? 1 : 0;
}

int init_aux()
{
    const std::string &path = platform::com_device(aux_port() + 1);
    if (port.open(path)) {
        open_error.clear();
        return 0;
    }
    open_error = open_failure_message(path, port.reason());
    return -1;
}

bool init()
{
    return init_aux() == 0;
}

void close_aux()
{
    port.close();
}

const std::string &aux_error()
{
    return open_error;
}

int out_aux(int byte)
{
    u8 b = static_cast<u8>(byte);
    return port.write_bytes(&b, 1, platform::monotonic_ms() + aux_byte_timeout_ms) ? 0 : 0x80;
}

int in_aux(bool *timed_out)
{
    int b = port.read_byte(platform::monotonic_ms() + aux_byte_timeout_ms);
    if (timed_out) {
        *timed_out = b < 0;
    }
    return b < 0 ? 0 : b;
}

void send_set(u8 *bf, u8 cmd, const u8 *tb, int tlen)
{
    bf[0] = link_stx;
    bf[1] = static_cast<u8>(tlen + 1);
    bf[2] = cmd;
    u8 sum = static_cast<u8>(tlen + 1 + cmd);
    for (int i = 0; i < tlen; ++i) {
        bf[3 + i] = tb[i];
        sum = static_cast<u8>(sum + tb[i]);
    }
    bf[3 + tlen] = static_cast<u8>(sum ^ 0xFF);
    bf[4 + tlen] = link_etx;
}

void dsend(const u8 *buf, int ken)
{
    const std::size_t n = static_cast<std::size_t>(ken) + 5;
    if (link_bytewise) {
        for (std::size_t i = 0; i < n; ++i) {
            out_aux(buf[i]);
            in_aux();
        }
        return;
    }
    // The whole frame goes out at once and its echo is read back under one limit, so the
    // wait for the echo is paid once per frame, not once per byte.
    std::int64_t deadline = frame_echo_deadline(n);
    port.write_bytes(buf, n, deadline);
    u8 echo[frame_buffer_size];
    port.read_bytes(echo, n, deadline);
}

int drcv(u8 *buf)
{
    const std::int64_t limit = platform::monotonic_ms() + frame_start_wait_ms + 1;
    for (;;) {
        std::int64_t now = platform::monotonic_ms();
        if (now >= limit) {
            platform::trace_note("no frame came");
            return 0;
        }
        std::int64_t until = now + aux_byte_timeout_ms;
        int b = port.read_byte(until < limit ? until : limit);
        if (b == link_stx) {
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
        platform::trace_note("frame broken off");
        return 0;
    }
    return 1;
}

int dsendr(u8 *buf, int ken)
{
    dsend(buf, ken);
    return drcv(buf);
}

int rcv_check(const u8 *bf, u8 *cmd, u8 *tb, int *tlen)
{
    if (bf[0] != link_stx || bf[1] < 1) {
        return 0;
    }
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

bool read_sub(eep *image)
{
    progress_panel panel("READ");
    panel.show("Sending Command ...");
    link_session session;
    if (!init()) {
        fail(aux_error().c_str());
        return false;
    }
    u8 bf[frame_buffer_size];
    u8 tb[data_buffer_size];
    u8 cmd = 0;
    int tlen = 0;

    send_set(bf, cmd_read_request, nullptr, 0);
    if (!dsendr(bf, 0) || !rcv_check(bf, &cmd, tb, &tlen)) {
        fail("EEPROM WRITE ERROR (RECEIVE DATA) !!!");
        return false;
    }
    if (!is_ready_reply(cmd, tb, tlen)) {
        fail("EEPROM WRITE ERROR (RECEIVE DATA) !!!");
        return false;
    }
    platform::pause_ms(30);
    send_acknowledgement(link_ack);

    // Only a read that brought every block whole may replace the target.
    eep scratch{};
    u8 *position = image_bytes(scratch);
    for (int n = 0; n < block_count; ++n) {
        panel.show_block("Reading Block number %3.3d ...   ", n);
        int came = drcv(bf);
        platform::pause_ms(30);
        if (!came || !rcv_check(bf, &cmd, tb, &tlen) || tlen != block_size) {
            send_acknowledgement(link_nak);
            fail("EEPROM READ ERROR !!!");
            return false;
        }
        std::memcpy(position, tb, block_size);
        send_acknowledgement(link_ack);
        position += block_size;
    }

    int came = drcv(bf);
    platform::pause_ms(30);
    if (!came || !rcv_check(bf, &cmd, tb, &tlen) || cmd != cmd_end) {
        send_acknowledgement(link_nak);
        fail("EEPROM WRITE ERROR (END DATA) !!!");
        return false;
    }
    send_acknowledgement(link_ack);
    *image = scratch;
    return true;
}

void read_all()
{
    read_sub(&EEPROM);
    ch_init();
}

void read_hardware()
{
    if (read_sub(&EEPROM2)) {
        copy_hardware_group(EEPROM, EEPROM2);
    }
}

void write_all()
{
    progress_panel panel("WRITE");
    panel.show("Sending Command ...");
    link_session session;
    if (!init()) {
        fail(aux_error().c_str());
        return;
    }
    u8 bf[frame_buffer_size];
    u8 tb[data_buffer_size];
    u8 cmd = 0;
    int tlen = 0;

    send_set(bf, cmd_write_request, nullptr, 0);
    if (!dsendr(bf, 0) || !rcv_check(bf, &cmd, tb, &tlen)) {
        fail("EEPROM WRITE ERROR (RECEIVE DATA1) !!!");
        return;
    }
    if (!is_ready_reply(cmd, tb, tlen)) {
        fail("EEPROM WRITE ERROR (RECEIVE DATA2) !!!");
        return;
    }
    platform::pause_ms(30);
    send_acknowledgement(link_ack);
    platform::pause_ms(30);

    const u8 *memory = image_bytes(EEPROM);
    for (int n = 0; n < block_count; ++n) {
        panel.show_block(" Sending block number %3.3d ...  ", n);
        std::memcpy(tb, memory + block_size * n, block_size);
        send_set(bf, static_cast<u8>(cmd_block + n), tb, block_size);
        dsend(bf, block_size);
        if (in_aux() != link_ack) {
            fail("EEPROM WRITE ERROR (RESPONSE) !!!");
            return;
        }
    }
    send_set(bf, cmd_end, nullptr, 0);
    dsend(bf, 0);
    if (in_aux() != link_ack) {
        fail("EEPROM WRITE ERROR (END RESPONSE) !!!");
    }
}
