// The link layer: frames, their check, the port on a pseudo-terminal (numbering, settings,
// echo handling, the frame receive and its waits), the trace and the open failures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "link/frame.h"
#include "platform/serial.h"
#include "transfers/eeprom.h"

namespace {

using bytes = std::vector<u8>;

// Frames a command and its data the way the link does and returns just the bytes in use. STX, LEN,
// CMD, BCC and ETX make five bytes around the data, so a command without data gives 5 and a block
// of 128 gives 133; the rest of the buffer is left out because send_set has no reason to fill it.
bytes frame_of(u8 cmd, const bytes &data)
{
    u8 bf[frame_buffer_size];
    send_set(bf, cmd, data.data(), static_cast<int>(data.size()));
    return bytes(bf, bf + data.size() + 5);
}

TEST(link_frame_test, send_set_builds_the_worked_examples)
{
    // LEN counts the command as well as the data, and BCC is the complement of the low byte of the
    // sum of LEN, CMD and data. For 0x40 with 00 20 the sum is 03 + 40 + 00 + 20 = 63, so BCC is
    // 9C.
    struct {
        u8 cmd;
        bytes data;
        bytes frame;
    } cases[] = {
        {0x50, {}, {0x02, 0x01, 0x50, 0xAE, 0x03}},
        {0x60, {}, {0x02, 0x01, 0x60, 0x9E, 0x03}},
        {0x30, {}, {0x02, 0x01, 0x30, 0xCE, 0x03}},
        {0x40, {0x00, 0x20}, {0x02, 0x03, 0x40, 0x00, 0x20, 0x9C, 0x03}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(frame_of(c.cmd, c.data), c.frame) << std::hex << int(c.cmd);
    }
}

TEST(link_frame_test, a_block_frame_is_133_bytes_with_the_complemented_sum)
{
    // The sum overflows a byte many times over here: 128 times FF is 7F80, plus LEN 81 and CMD 85
    // gives 8086. The low byte 86 complemented is the 79 expected at offset 131, which shows that
    // carries are dropped.
    bytes f = frame_of(0x85, bytes(128, 0xFF));
    ASSERT_EQ(f.size(), 133u);
    EXPECT_EQ(f[0], 0x02);
    EXPECT_EQ(f[1], 0x81);
    EXPECT_EQ(f[2], 0x85);
    EXPECT_EQ(f[3], 0xFF);
    EXPECT_EQ(f[131], 0x79);
    EXPECT_EQ(f[132], 0x03);
}

TEST(link_frame_test, rcv_check_delivers_a_good_frame)
{
    bytes data(128);
    for (int i = 0; i < 128; ++i) {
        // Values that differ from one byte to the next, so a payload copied with a shift would not
        // compare equal.
        data[i] = static_cast<u8>(i * 7 + 3);
    }
    bytes f = frame_of(0x9F, data);
    u8 cmd = 0;
    u8 tb[data_buffer_size];
    int tlen = -1;
    ASSERT_EQ(rcv_check(f.data(), &cmd, tb, &tlen), 1);
    EXPECT_EQ(cmd, 0x9F);
    EXPECT_EQ(tlen, 128);
    EXPECT_EQ(bytes(tb, tb + 128), data);

    // A short frame goes through the same output variables, so tlen has to drop from 128 to 2; LEN
    // 3 less the command byte.
    bytes ready = {0x02, 0x03, 0x40, 0x00, 0x20, 0x9C, 0x03};
    ASSERT_EQ(rcv_check(ready.data(), &cmd, tb, &tlen), 1);
    EXPECT_EQ(cmd, 0x40);
    EXPECT_EQ(tlen, 2);
}

TEST(link_frame_test, rcv_check_rejects_any_changed_data_byte_and_broken_framing)
{
    bytes data(128, 0x5A);
    const bytes good = frame_of(0x81, data);
    u8 cmd = 0;
    u8 tb[data_buffer_size];
    int tlen = 0;
    // Data starts at offset 3, after STX, LEN and CMD. Flipping one bit moves the sum by 16 up or
    // down, so BCC no longer fits, whichever data byte is hit.
    for (std::size_t i = 3; i < 3 + 128; ++i) {
        bytes f = good;
        f[i] ^= 0x10;
        EXPECT_EQ(rcv_check(f.data(), &cmd, tb, &tlen), 0) << "data byte " << i - 3;
    }
    struct {
        const char *what;
        std::size_t offset;
        // One framing byte is replaced at a time. The good BCC is FD (81 + 81 is 102, and 128
        // times 5A adds 2D00, whose low byte is zero), so 00 is a real change. With LEN 80 the
        // check looks for BCC and ETX one place early and finds 5A and FD there.
        u8 value;
    } broken[] = {
        {"STX", 0, 0x00}, {"ETX", 132, 0x04}, {"BCC", 131, 0x00},
        {"CMD", 2, 0x82}, {"LEN", 1, 0x80},
    };
    for (const auto &b : broken) {
        bytes f = good;
        f[b.offset] = b.value;
        // rcv_check gets no size and finds the end of the frame through LEN, so the vector is
        // padded to a full frame buffer to keep reads past the 133 bytes inside it.
        f.resize(frame_buffer_size, 0);
        EXPECT_EQ(rcv_check(f.data(), &cmd, tb, &tlen), 0) << b.what;
    }
}

TEST(link_frame_test, rcv_check_refuses_len_zero_without_copying)
{
    // BCC is right for this frame: 00 + 40 complemented is BF. The refusal must therefore come
    // from LEN itself, which counts the command and so cannot be 0; taken at face value it would
    // mean a data length of -1.
    bytes f = {0x02, 0x00, 0x40, 0xBF, 0x03};
    f.resize(frame_buffer_size, 0);
    // The three outputs start with marker values, so the checks below show that a refused frame
    // writes to none of them.
    u8 cmd = 0x11;
    u8 tb[data_buffer_size];
    std::memset(tb, 0xEE, sizeof tb);
    int tlen = 99;
    EXPECT_EQ(rcv_check(f.data(), &cmd, tb, &tlen), 0);
    EXPECT_EQ(cmd, 0x11);
    EXPECT_EQ(tlen, 99);
    EXPECT_EQ(tb[0], 0xEE);
}

TEST(link_frame_test, port_numbering_follows_com_select)
{
    // Port numbers start at 0 while com_select starts at 1. The value 2 gives port 1; the others
    // tried here, 0, 3 and -1 among them, fall back to port 0.
    struct {
        int com;
        int port;
    } cases[] = {{1, 0}, {2, 1}, {0, 0}, {3, 0}, {-1, 0}};
    for (auto c : cases) {
        com_select = c.com;
        EXPECT_EQ(aux_port(), c.port) << c.com;
    }
    // com_select is a global that the tests share, so it goes back to the first port.
    com_select = 1;
}

// A pseudo-terminal standing in for the cable: the test plays the far end on the master.
struct pty_pair {
    pty_pair()
    {
        char name[256];
        termios raw{};
        // Raw mode from the start: otherwise the terminal itself would echo input and translate or
        // act on control bytes, and frames would not arrive as they were written.
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
            ADD_FAILURE() << "openpty";
        }
        path = name;
        // The master must not block, because taken() polls it and gives up after a while instead
        // of hanging the test when too little was sent.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~pty_pair()
    {
        close(master);
        if (slave >= 0) {
            close(slave);
        }
    }
    // The destructor closes the descriptors, so a copy would close them a second time.
    pty_pair(const pty_pair &) = delete;
    pty_pair &operator=(const pty_pair &) = delete;

    void put(const bytes &b) const
    {
        // A short write counts as a failure, since the tests rely on the whole byte string being
        // on the line.
        ASSERT_EQ(write(master, b.data(), b.size()), ssize_t(b.size()));
    }
    // What the PC sent, waiting briefly for it.
    bytes taken(std::size_t want) const
    {
        bytes out;
        // At most 200 rounds with 5 ms of sleep when nothing is there, so about a second. It may
        // return more than was wanted, because a read takes whatever is waiting; comparing the
        // result therefore also catches extra bytes.
        for (int i = 0; i < 200 && out.size() < want; ++i) {
            u8 buffer[512];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                out.insert(out.end(), buffer, buffer + n);
            } else {
                usleep(5000);
            }
        }
        return out;
    }

    int master = -1;
    // Held open for the life of the pair: it keeps the terminal from hanging up when the code
    // under test closes its own descriptor, and it lets a test read the terminal's settings
    // before, during and after an open.
    int slave = -1;
    std::string path;
};

class link_port_test : public ::testing::Test {
  protected:
    void SetUp() override
    {
        com_select = 1;
        link_bytewise = false;
        platform::set_com_device(1, radio.path);
        // A path below something that is not a directory can never be opened, so a test that picks
        // the second port by mistake fails instead of reaching real hardware.
        platform::set_com_device(2, "/dev/null/none");
    }
    void TearDown() override
    {
        // Both ways of opening the port are undone, as tests use either open_line() or init(); the
        // device names, options and trace are process-wide and would leak into the next test.
        line.close();
        close_aux();
        link_bytewise = false;
        com_select = 1;
        platform::set_com_device(1, "/dev/ttyUSB0");
        platform::set_com_device(2, "/dev/ttyUSB1");
        platform::set_trace_file("");
    }
    // The frame operations on the radio's end, as the transfer engine drives them.
    bool open_line() { return line.open(radio.path); }
    pty_pair radio;
    serial_line line;
    // Holds on to the line declared above it, so the order of these members matters: the line has
    // to be built first and destroyed last.
    frame_link link{line};
};

TEST_F(link_port_test, com_select_picks_the_device_of_its_port)
{
    pty_pair other;
    platform::set_com_device(2, other.path);
    struct {
        int com;
        // The value 7 names no port and has to end at the first device, like 1.
        const pty_pair *expected;
    } cases[] = {{2, &other}, {1, &radio}, {7, &radio}};
    for (auto c : cases) {
        com_select = c.com;
        ASSERT_TRUE(init()) << aux_error();
        // The port taken is the one a second program finds in use.
        for (const pty_pair *p : {&radio, &other}) {
            platform::serial_port second;
            // Opening is exclusive, so the second open must fail on the device that init() took
            // and succeed on the other one. That tells which device was chosen without sending a
            // byte.
            EXPECT_EQ(second.open(p->path), p != c.expected) << c.com << " " << p->path;
        }
        close_aux();
    }
}

TEST_F(link_port_test, open_sets_raw_9600_and_close_restores_the_settings)
{
    termios before{};
    tcgetattr(radio.slave, &before);
    // The terminal starts with echo, line mode and 1200 baud, the opposite of what the link needs,
    // so that both the change on opening and the return on closing can be seen.
    before.c_lflag |= ECHO | ICANON;
    cfsetispeed(&before, B1200);
    cfsetospeed(&before, B1200);
    tcsetattr(radio.slave, TCSANOW, &before);

    ASSERT_TRUE(init()) << aux_error();
    termios during{};
    // Settings belong to the terminal and not to a descriptor, so the test's own slave descriptor
    // shows what init() set through another one.
    tcgetattr(radio.slave, &during);
    EXPECT_EQ(cfgetospeed(&during), B9600);
    EXPECT_EQ(during.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(during.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), tcflag_t(0));
    EXPECT_EQ(during.c_iflag & (IXON | IXOFF), tcflag_t(0));
    close_aux();

    termios after{};
    tcgetattr(radio.slave, &after);
    EXPECT_EQ(cfgetospeed(&after), B1200);
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
}

TEST_F(link_port_test, open_drops_stale_input)
{
    radio.put({0x02, 0x01, 0x60, 0x9E, 0x03});
    // Gives the bytes time to reach the input queue; they have to be there before the open for it
    // to have something to drop.
    usleep(20000);
    ASSERT_TRUE(open_line());
    bool timed_out = false;
    EXPECT_EQ(link.in_aux(&timed_out), 0);
    EXPECT_TRUE(timed_out);
}

TEST_F(link_port_test, dsend_sends_the_frame_and_discards_exactly_its_echo)
{
    for (bool bytewise : {false, true}) {
        link.set_bytewise(bytewise);
        ASSERT_TRUE(open_line());
        u8 bf[frame_buffer_size];
        send_set(bf, 0x50, nullptr, 0);
        bytes frame(bf, bf + 5);
        // The cable returns what the PC sends, so the echo comes first and the answer after it.
        // All six bytes are queued before dsend, because the test has one thread and cannot answer
        // while dsend waits for its echo.
        bytes echo_and_reply = frame;
        echo_and_reply.push_back(link_ack);
        radio.put(echo_and_reply);
        link.dsend(bf, 0);
        EXPECT_EQ(radio.taken(5), frame) << "bytewise " << bytewise;
        bool timed_out = true;
        // The acknowledgement is the next byte only if dsend took exactly five: one fewer would
        // leave the ETX here, one more would swallow the answer.
        EXPECT_EQ(link.in_aux(&timed_out), link_ack) << "bytewise " << bytewise;
        EXPECT_FALSE(timed_out);
        line.close();
    }
}

TEST_F(link_port_test, drcv_skips_noise_before_the_start_byte)
{
    ASSERT_TRUE(open_line());
    // Four bytes of noise, an ETX among them, then the frame from index 4 on. The buffer must
    // begin with the STX, with nothing of the noise kept.
    bytes reply = {0x00, 0xFF, 0x15, 0x03, 0x02, 0x03, 0x40, 0x00, 0x20, 0x9C, 0x03};
    radio.put(reply);
    u8 bf[frame_buffer_size] = {};
    ASSERT_EQ(link.drcv(bf), 1);
    EXPECT_EQ(bytes(bf, bf + 7), bytes(reply.begin() + 4, reply.end()));
}

TEST_F(link_port_test, drcv_with_nothing_answering_gives_up_after_three_seconds)
{
    ASSERT_TRUE(open_line());
    u8 bf[frame_buffer_size];
    // A filled buffer shows that drcv stores nothing when no start byte comes.
    std::memset(bf, 0xA5, sizeof bf);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.drcv(bf), no_frame);
    // Microseconds: more than 3 s may still truncate to 3000 ms.
    auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    EXPECT_GT(waited, 3000000);
    EXPECT_LT(waited, 6000000);
    for (u8 b : bf) {
        ASSERT_EQ(b, 0xA5);
    }
}

TEST_F(link_port_test, a_frame_broken_off_is_no_frame)
{
    ASSERT_TRUE(open_line());
    // LEN 81 promises a frame of 133 bytes, but six come. A start byte was seen, so the result is
    // frame_broken and not the no_frame of a silent line.
    bytes part = {0x02, 0x81, 0x80, 0x11, 0x22, 0x33};
    radio.put(part);
    u8 bf[frame_buffer_size] = {};
    EXPECT_EQ(link.drcv(bf), frame_broken);
}

TEST_F(link_port_test, in_aux_times_out_with_a_byte_value)
{
    ASSERT_TRUE(open_line());
    bool timed_out = false;
    // The return value alone cannot tell a timeout from a received 00, so callers have to look at
    // the flag; it is also cleared again when a byte does come.
    EXPECT_EQ(link.in_aux(&timed_out), 0);
    EXPECT_TRUE(timed_out);
    radio.put({0xC3});
    EXPECT_EQ(link.in_aux(&timed_out), 0xC3);
    EXPECT_FALSE(timed_out);
}

TEST_F(link_port_test, a_vanished_device_reads_as_silence)
{
    ASSERT_TRUE(open_line());
    // Closing the master hangs up the slave side, as when a USB adapter is pulled out while its
    // port is open.
    close(radio.master);
    radio.master = open("/dev/null", O_RDONLY); // keeps the destructor's close harmless
    bool timed_out = false;
    EXPECT_EQ(link.in_aux(&timed_out), 0);
    EXPECT_TRUE(timed_out);
    EXPECT_EQ(link.out_aux(link_ack), 0x80);
    // A whole valid frame is already in the buffer, as after an earlier exchange. The caller must
    // go by no_frame, because the old contents stay in place and would still pass the check.
    u8 bf[frame_buffer_size] = {0x02, 0x01, 0x50, 0xAE, 0x03};
    EXPECT_EQ(link.drcv(bf), no_frame);
    EXPECT_EQ(bf[2], 0x50);
}

std::string read_text(const std::string &path)
{
    // A file that cannot be opened gives an empty string, not a failure.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(link_port_test, trace_shows_every_byte_with_direction_and_time)
{
    char dir[] = "/tmp/rq417-trace-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/trace.txt";
    const platform::outcome started = platform::set_trace_file(path);
    ASSERT_TRUE(started) << started.message;
    ASSERT_TRUE(open_line());
    u8 bf[frame_buffer_size];
    send_set(bf, 0x30, nullptr, 0);
    // Plays the cable's echo, so the same five bytes must show up once as TX and once as RX.
    radio.put({0x02, 0x01, 0x30, 0xCE, 0x03});
    link.dsend(bf, 0);
    line.close();
    // Ends the trace before the file is read and deleted.
    platform::set_trace_file("");
    std::string text = read_text(path);
    std::remove(path.c_str());
    rmdir(dir);
    // Each line names the port and the process, so two runs appended to one file stay apart.
    const std::string pid = std::to_string(getpid());
    // The brackets are escaped in the pattern but plain in the text searches, hence two forms of
    // the same name.
    const std::string who = radio.path + "[" + pid + "]";
    const std::string who_pattern = radio.path + R"(\[)" + pid + R"(\])";
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\n +\d+\.\d{6} )" + who_pattern + R"( TX 02 01 30 CE 03\n)")))
        << text;
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\n +\d+\.\d{6} )" + who_pattern + R"( RX 02 01 30 CE 03\n)")))
        << text;
    EXPECT_NE(text.find("-- " + who + ": open " + radio.path), std::string::npos) << text;
    EXPECT_NE(text.find("-- " + who + ": close " + radio.path), std::string::npos) << text;
    // The first note in the file has to be the heading: the search for it and the search for the
    // first note mark must meet at the same place.
    EXPECT_EQ(text.find(" -- rq417[" + std::to_string(getpid()) + "]: trace of the clone cable"),
              text.find(" -- "))
        << text;
}

TEST_F(link_port_test, a_trace_file_that_cannot_be_written_is_reported)
{
    const platform::outcome started = platform::set_trace_file("/nonexistent-dir/trace.txt");
    EXPECT_FALSE(started);
    EXPECT_NE(started.message.find("/nonexistent-dir/trace.txt"), std::string::npos)
        << started.message;
    EXPECT_FALSE(platform::tracing());
}

TEST_F(link_port_test, a_device_that_cannot_be_opened_is_named_with_the_reason)
{
    char file[] = "/tmp/rq417-not-a-tty-XXXXXX";
    // An ordinary file opens without trouble, so the refusal has to come from the check that it is
    // a terminal.
    int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    platform::serial_port holder;
    ASSERT_TRUE(holder.open(radio.path));
    // 103 characters, far more than fit: the words around the path take 28 of the 68 allowed,
    // which leaves 40 for the path. The front is cut and replaced by dots, so the name of the
    // device stays readable.
    const std::string long_path = "/tmp/" + std::string(90, 'x') + "/ttyUSB0";
    struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/dev/rq417-no-such-tty", "Cannot open /dev/rq417-no-such-tty: no such device"},
        {file, std::string("Cannot open ") + file + ": not a serial port"},
        {radio.path, "Cannot open " + radio.path + ": in use by another program"},
        {long_path, "Cannot open ..."},
    };
    for (const auto &c : cases) {
        platform::set_com_device(1, c.path);
        EXPECT_FALSE(init()) << c.path;
        // Compares the beginning only, since the table gives the shortened message just up to the
        // dots.
        EXPECT_EQ(aux_error().substr(0, c.message.size()), c.message);
        EXPECT_LE(aux_error().size(), 68u) << aux_error();
    }
    // Still the message of the last case, the long path, so that case has to stay last in the
    // table.
    EXPECT_NE(aux_error().find("ttyUSB0: no such device"), std::string::npos) << aux_error();
    std::remove(file);
}

} // namespace
