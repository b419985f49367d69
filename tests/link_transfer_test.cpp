// The transfers against the virtual radio on a real pseudo-terminal: Radio Read, Hardware Read
// and Radio Write, every message they show, what they leave in the images and in the radio, the
// bytes they put on the line, and their progress panel.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "image/eep.h"
#include "image/ewd.h"
#include "image/geometry.h"
#include "kit/init.h"
#include "platform/headless.h"
#include "platform/serial.h"
#include "sim_process.h"
#include "support/screen_fixture.h"
#include "support/test_files.h"
#include "transfers/eeprom.h"

extern char **environ;

namespace {

using bytes = std::vector<u8>;

// The texts are looked for as parts of a screen row. The closing parenthesis keeps this one from
// matching RECEIVE DATA1 or RECEIVE DATA2. Despite its wording it is what a Radio Read shows when
// the ready reply fails.
const char *const receive_data = "EEPROM WRITE ERROR (RECEIVE DATA) !!!";
const char *const read_error = "EEPROM READ ERROR !!!";
const char *const end_data = "EEPROM WRITE ERROR (END DATA) !!!";
// A write tells two failures of the ready reply apart: DATA1 for a reply with a bad BCC, DATA2 for
// no reply or for one with the wrong data.
const char *const receive_data1 = "EEPROM WRITE ERROR (RECEIVE DATA1) !!!";
const char *const receive_data2 = "EEPROM WRITE ERROR (RECEIVE DATA2) !!!";
const char *const response = "EEPROM WRITE ERROR (RESPONSE) !!!";
const char *const end_response = "EEPROM WRITE ERROR (END RESPONSE) !!!";

// The image as a Radio Read leaves it: after the channel clean-up.
eep cleaned(const eep &image)
{
    // ch_init works on the global EEPROM, so the image is swapped in for the call and the caller's
    // contents are put back afterwards.
    eep saved = EEPROM;
    EEPROM = image;
    ch_init();
    eep result = EEPROM;
    EEPROM = saved;
    return result;
}

// All 2000 cells, to compare the screen before and after.
std::string all_cells()
{
    const screen_element *c = platform::video_memory();
    // Two bytes a cell, 4000 in all, so a change in attributes shows up as well as a change in the
    // text.
    return std::string(reinterpret_cast<const char *>(c), 2 * 25 * 80);
}

bool same(const eep &a, const eep &b)
{
    // Compares the raw bytes, since the image is what goes over the line byte for byte.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The virtual radio, started for one test and ended with it.
class test_sim : public sim_process {
  public:
    test_sim(const std::vector<std::string> &arguments, const std::string &log)
        : sim_process(RQ417_SIM_BINARY, arguments, log)
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so an empty
        // path is noted as a failure and construction goes on.
        EXPECT_FALSE(path().empty()) << "the virtual radio printed no device";
    }
};

// A headless screen that also keeps what the progress panel showed each time the screen was
// presented, and the cursor shape then.
class recording_backend : public platform::headless_backend {
  public:
    void present(const screen_element *cells, const platform::cursor_state &cursor) override
    {
        headless_backend::present(cells, cursor);
        std::string panel;
        // Rows 8 to 11, 38 columns from column 20: the area of the progress panel. Whatever else
        // is there before and after a transfer is recorded too, so the tests pick out the lines
        // they want by their text.
        for (int r = 8; r <= 11; ++r) {
            panel += columns(platform::row_text(r), 20, 38) + "\n";
        }
        // Presenting the same panel again adds nothing, so the list holds one entry for each
        // change. The shape is stored in the same step, which keeps both lists aligned by index.
        if (shown.empty() || shown.back() != panel) {
            shown.push_back(panel);
            shapes.push_back(cursor.shape);
        }
    }
    std::vector<std::string> shown;
    std::vector<std::uint16_t> shapes;
};

// What the PC sent, split into frames (by their command) and single bytes.
struct sent_item {
    // For a single byte, such as an ACK or NAK, the data stays empty; for a frame it is the
    // payload without the command.
    bool frame;
    u8 value; // command of a frame, or the single byte
    bytes data;
};

class link_transfer_test : public ::testing::Test {
  protected:
    void SetUp() override
    {
        auto b = std::make_unique<recording_backend>();
        // The pointer is taken before the backend is moved into the platform, which owns it from
        // then on. It is good until TearDown installs another backend.
        screen = b.get();
        platform::set_backend(std::move(b));
        platform::set_monochrome_option(false);
        reset_tcua();
        platform::console_clear();
        platform::cursor() = {};
        init_tcua(0);
        // Each test starts from the blank image, because EEPROM is a global that the test before
        // may have filled.
        data_init();
        com_select = 1;
        link_bytewise = false;
        char dir[] = "/tmp/rq417-link-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        work = dir;
        // What the radio holds. It differs from the patterns 1 to 13 that the tests put into
        // EEPROM, so a read that did nothing cannot pass for a good one.
        radio_image = pattern_image(417);
        write_text(work + "/radio.ewd", ewd_text(radio_image));
        const platform::outcome started = platform::set_trace_file(work + "/trace.txt");
        ASSERT_TRUE(started) << started.message;
    }

    void TearDown() override
    {
        // The radio goes first: its log and its saved memory are in the work directory, which is
        // removed further down.
        sim.reset();
        platform::set_trace_file("");
        platform::set_com_device(1, "/dev/ttyUSB0");
        platform::set_com_device(2, "/dev/ttyUSB1");
        com_select = 1;
        link_bytewise = false;
        reset_tcua();
        platform::set_backend(nullptr);
        std::string command = "rm -rf '" + work + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << work;
        }
    }

    // Starts the virtual radio with the test's memory and the given extra options, as COM1.
    void start_radio(const std::vector<std::string> &extra)
    {
        // The radio loads its memory from one file and saves what it was sent to another, so a
        // test can check the radio's side without talking to it. The extra options, mostly faults,
        // come after these.
        std::vector<std::string> args = {"--load", work + "/radio.ewd", "--save",
                                         work + "/written.ewd"};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<test_sim>(args, work + "/sim.log");
        platform::set_com_device(1, sim->path());
    }

    // Runs a transfer. With a message expected, one key is there for its error panel and the
    // screen under the panel is returned; without, any panel would run out of keys and fail.
    std::string run(const std::function<void()> &transfer, const char *message)
    {
        std::vector<std::string> snapshots;
        // The backend is lent a local vector, so the pointer has to be taken back before this
        // function returns.
        screen->snapshots = &snapshots;
        if (message) {
            // The key is queued beforehand, because the transfer runs to its end inside the call
            // and nothing could press a key for it meanwhile.
            screen->feed({keys::enter});
        }
        try {
            transfer();
        } catch (const platform::script_exhausted &) {
            // Catching this here turns a surprise panel into an ordinary failure with the screen
            // in its text, and lets the clean-up below run.
            ADD_FAILURE() << "an unexpected panel waited for a key:\n" << platform::dump_text();
        }
        screen->snapshots = nullptr;
        // A key left over means that the expected panel never asked for it, so a transfer that
        // wrongly succeeds fails here.
        EXPECT_EQ(screen->keys_left(), 0u) << "expected the message " << message;
        // No panel waited for a key, which is the normal course of a transfer without a message.
        if (snapshots.empty()) {
            return "";
        }
        if (message) {
            // Only the first panel is looked at, on the row where the error text stands.
            EXPECT_NE(dump_row(snapshots[0], 10).find(message), std::string::npos)
                << "expected " << message << " in\n"
                << snapshots[0] << "\nradio log:\n"
                << read_text(work + "/sim.log");
        }
        return snapshots[0];
    }

    // Everything the trace saw in one direction.
    bytes traced(const char *direction) const
    {
        bytes out;
        std::istringstream in(read_text(work + "/trace.txt"));
        std::string line;
        const std::string tag = std::string(" ") + direction + " ";
        while (std::getline(in, line)) {
            auto at = line.find(tag);
            // Notes such as open and close carry the mark " -- " and are passed over, so no word
            // of them is taken for hex bytes.
            if (at == std::string::npos || line.find(" -- ") != std::string::npos) {
                continue;
            }
            std::istringstream hex(line.substr(at + tag.size()));
            unsigned value = 0;
            // Reading stops at the end of the line. The bytes of all lines run together, so how
            // the trace grouped them no longer matters.
            while (hex >> std::hex >> value) {
                out.push_back(static_cast<u8>(value));
            }
        }
        return out;
    }

    std::vector<sent_item> sent() const
    {
        bytes tx = traced("TX");
        std::vector<sent_item> items;
        for (std::size_t i = 0; i < tx.size();) {
            // A frame needs its start byte, a LEN to read and room for LEN + 4 bytes, the four
            // being STX, LEN, BCC and ETX. The tests of i come before the access, so a start byte
            // at the very end is kept as a single byte instead of reading past the vector.
            if (tx[i] == link_stx && i + 1 < tx.size() && i + tx[i + 1] + 4u <= tx.size()) {
                std::size_t length = tx[i + 1];
                // LEN includes the command, so the data is LEN - 1 bytes from the fourth on. For
                // 02 01 50 AE 03 that is an empty range, and i moves on by 5.
                items.push_back(
                    {true, tx[i + 2], bytes(tx.begin() + i + 3, tx.begin() + i + 3 + length - 1)});
                i += length + 4;
            } else {
                items.push_back({false, tx[i], {}});
                ++i;
            }
        }
        return items;
    }

    // Not owned: the platform holds the backend, see SetUp.
    recording_backend *screen = nullptr;
    std::string work;
    eep radio_image;
    // Empty until start_radio, so a test can also run with no radio at all.
    std::unique_ptr<test_sim> sim;
};

// ---------------------------------------------------------------------------------------------
// Radio Read

enum class last_sent { ack, nak, request_only, nothing_after_loss };

// One run of a Radio Read: the faults given to the radio, the message the user must see and how
// the PC's side of the line must end.
struct read_case {
    const char *name;
    std::vector<std::string> faults;
    const char *message; // null: the read succeeds
    last_sent last;
};

// Cases print as their names in test listings and failures.
void PrintTo(const read_case &c, std::ostream *os)
{
    *os << c.name;
}

class radio_read_test : public link_transfer_test,
                        public ::testing::WithParamInterface<read_case> {};

TEST_P(radio_read_test, shows_its_message_and_replaces_eeprom_only_when_complete)
{
    const read_case &c = GetParam();
    std::vector<std::string> args;
    for (const auto &f : c.faults) {
        // Each fault becomes its own option pair, so a case can combine several; an empty list
        // gives a radio that behaves.
        args.push_back("--fault");
        args.push_back(f);
    }
    start_radio(args);
    const eep before = pattern_image(1);
    // The blank image is marked as kept and EEPROM is then given another one, so the image starts
    // out unsaved. A false from image_unsaved() afterwards has to come from the read.
    data_init();
    mark_image_kept(); // kept: another image
    EEPROM = before;
    run(read_all, c.message);
    // A complete read is what the image can be had back from, with its clean-up; a failed one
    // leaves the image unsaved.
    EXPECT_EQ(image_unsaved(), c.message != nullptr);

    // A failed read leaves EEPROM exactly as it was, without even the clean-up.
    EXPECT_TRUE(same(EEPROM, c.message ? before : cleaned(radio_image)))
        << (c.message ? "a failed read changed EEPROM"
                      : "EEPROM is not the radio's memory after the clean-up");
    std::vector<sent_item> items = sent();
    ASSERT_FALSE(items.empty());
    // The command must have gone out as a whole frame, whatever happens later.
    ASSERT_TRUE(items[0].frame);
    EXPECT_EQ(items[0].value, cmd_read_request);
    switch (c.last) {
    case last_sent::ack:
        EXPECT_FALSE(items.back().frame);
        EXPECT_EQ(items.back().value, link_ack);
        break;
    case last_sent::nak:
        EXPECT_FALSE(items.back().frame);
        EXPECT_EQ(items.back().value, link_nak);
        break;
    case last_sent::request_only:
        EXPECT_EQ(items.size(), 1u) << "nothing may follow the request, not even a NAK";
        break;
    case last_sent::nothing_after_loss:
        // With the device gone there is no line left to answer on, so the end of the trace is not
        // checked for this case.
        break;
    }
}

// The number after a colon is the block at which the fault strikes. Up to the ready reply a
// failure ends the read in silence, with the request as the one thing sent; from block 0 to the
// end frame it is answered with a NAK. So bad-bcc:5 gives the read error and a NAK, and no-end
// gives the end data message and a NAK. The last argument turns a case's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    link_transfer, radio_read_test,
    ::testing::Values(
        read_case{"complete", {}, nullptr, last_sent::ack},
        read_case{"no_ready_reply", {"no-answer"}, receive_data, last_sent::request_only},
        read_case{"ready_reply_bad_bcc", {"bad-ready"}, receive_data, last_sent::request_only},
        read_case{"ready_reply_wrong_data", {"ready-data"}, receive_data,
                  last_sent::request_only},
        read_case{"block_5_bad_bcc", {"bad-bcc:5"}, read_error, last_sent::nak},
        read_case{"block_3_short", {"short-block:3"}, read_error, last_sent::nak},
        read_case{"block_3_long", {"long-block:3"}, read_error, last_sent::nak},
        read_case{"block_0_does_not_come", {"silent-from:0"}, read_error, last_sent::nak},
        read_case{"block_7_does_not_come", {"silent-from:7"}, read_error, last_sent::nak},
        read_case{"device_gone_at_block_9", {"gone:9"}, read_error,
                  last_sent::nothing_after_loss},
        read_case{"no_end_frame", {"no-end"}, end_data, last_sent::nak},
        read_case{"wrong_end_frame", {"bad-end"}, end_data, last_sent::nak}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(link_transfer_test, a_read_acknowledges_the_ready_reply_and_every_block)
{
    start_radio({});
    run(read_all, nullptr);
    std::vector<sent_item> items = sent();
    // One request, one ACK for the ready reply, 32 for the blocks and one for the end frame: 35
    // items. A block asked for or acknowledged twice would change the count.
    ASSERT_EQ(items.size(), 1u + 1u + 32u + 1u);
    EXPECT_TRUE(items[0].frame);
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_FALSE(items[i].frame);
        EXPECT_EQ(items[i].value, link_ack) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Hardware Read

bool only_hardware_group_differs(const eep &a, const eep &b, const eep &source)
{
    // Checks a against the two images it should be made of: source inside the hardware ranges, b
    // everywhere else. It stops at the first wrong address, so one slip does not give thousands of
    // failures.
    for (std::size_t i = 0; i < sizeof a; ++i) {
        bool in_group = false;
        for (const auto &run : hardware_group) {
            // The ranges leave out their end: one with offset 16 and length 4 covers addresses 16
            // to 19.
            in_group = in_group || (i >= run.offset && i < run.offset + run.length);
        }
        u8 expected = in_group ? image_bytes(source)[i] : image_bytes(b)[i];
        if (image_bytes(a)[i] != expected) {
            ADD_FAILURE() << "address " << i;
            return false;
        }
    }
    return true;
}

TEST_F(link_transfer_test, hardware_read_takes_over_only_the_factory_data)
{
    start_radio({});
    const eep before = pattern_image(2);
    EEPROM = before;
    // Here the mark comes after EEPROM is set, so the image starts out as the kept one and the
    // read has to be what makes it unsaved.
    mark_image_kept();
    run(read_hardware, nullptr);
    EXPECT_TRUE(only_hardware_group_differs(EEPROM, before, radio_image));
    EXPECT_TRUE(image_unsaved()); // the factory data came in: the image is not the kept one
    // The scratch image gets the radio's whole memory as it came, without the channel clean-up of
    // a Radio Read.
    EXPECT_TRUE(same(EEPROM2, radio_image));
}

TEST_F(link_transfer_test, a_failed_hardware_read_copies_nothing)
{
    // Blocks 0 to 4 arrive whole before the fault. They must not show up in either image, so a
    // transfer has to gather its blocks elsewhere and copy them when it is complete.
    start_radio({"--fault", "bad-bcc:5"});
    const eep before = pattern_image(3);
    const eep scratch_before = pattern_image(4);
    EEPROM = before;
    // The scratch image gets a pattern of its own, so that a partial copy into it would be noticed
    // too.
    EEPROM2 = scratch_before;
    run(read_hardware, read_error);
    EXPECT_TRUE(same(EEPROM, before));
    EXPECT_TRUE(same(EEPROM2, scratch_before));
}

// ---------------------------------------------------------------------------------------------
// Radio Write

struct write_case {
    const char *name;
    std::vector<std::string> faults;
    const char *message;
    int last_block;  // last block sent, -1 none
    bool end_frame;  // the end frame was sent
    // False when the ready reply is missing or wrong; the write then ends with the request as its
    // one item on the line.
    bool ready_acked;
};

// Cases print as their names in test listings and failures.
void PrintTo(const write_case &c, std::ostream *os)
{
    *os << c.name;
}

class radio_write_test : public link_transfer_test,
                         public ::testing::WithParamInterface<write_case> {};

TEST_P(radio_write_test, sends_the_blocks_in_order_and_stops_at_the_first_failure)
{
    const write_case &c = GetParam();
    std::vector<std::string> args;
    for (const auto &f : c.faults) {
        args.push_back("--fault");
        args.push_back(f);
    }
    start_radio(args);
    // Not the blank image, so no question comes up before the write, and again different from the
    // image marked as kept.
    const eep image = pattern_image(5);
    data_init();
    mark_image_kept(); // kept: another image
    EEPROM = image;
    run(write_all, c.message);
    EXPECT_TRUE(same(EEPROM, image)) << "a write changed EEPROM";
    EXPECT_EQ(image_unsaved(), c.message != nullptr) << "only a complete write keeps the image";

    std::vector<sent_item> items = sent();
    // Walks through what was sent in the order the protocol asks for. Each step checks that an
    // item is there before using it and then moves i on, so at the end i is the number of items
    // expected.
    std::size_t i = 0;
    ASSERT_GT(items.size(), i);
    EXPECT_TRUE(items[i].frame);
    EXPECT_EQ(items[i].value, cmd_write_request);
    ++i;
    if (c.ready_acked) {
        ASSERT_GT(items.size(), i);
        EXPECT_FALSE(items[i].frame);
        EXPECT_EQ(items[i].value, link_ack);
        ++i;
    }
    // Does not run at all for -1. The command tells the block number, and block n carries the 128
    // bytes from 128 * n: block 10 is bytes 1280 to 1407, block 31 ends with byte 4095.
    for (int n = 0; n <= c.last_block; ++n, ++i) {
        ASSERT_GT(items.size(), i) << "block " << n << " was not sent";
        EXPECT_TRUE(items[i].frame);
        EXPECT_EQ(items[i].value, cmd_block + n);
        EXPECT_EQ(items[i].data,
                  bytes(image_bytes(image) + 128 * n, image_bytes(image) + 128 * n + 128));
    }
    if (c.end_frame) {
        ASSERT_GT(items.size(), i);
        EXPECT_TRUE(items[i].frame);
        EXPECT_EQ(items[i].value, cmd_end);
        EXPECT_TRUE(items[i].data.empty());
        ++i;
    }
    // Catches a write that goes on after a failure, with a further block, a repeat or an end
    // frame.
    EXPECT_EQ(items.size(), i) << "more was sent after the transfer ended";

    // The radio's own copy is compared only after a complete write.
    if (!c.message) {
        eep written{};
        ASSERT_TRUE(parse_ewd(read_text(work + "/written.ewd"), written));
        EXPECT_TRUE(same(written, image)) << "the radio does not hold EEPROM";
    }
}

// last_block counts the block that failed, since it was sent before the answer was missed: nak:10
// means eleven blocks, 0 to 10, and no end frame. With nak-end all 32 blocks and the end frame are
// out before the message comes.
INSTANTIATE_TEST_SUITE_P(
    link_transfer, radio_write_test,
    ::testing::Values(
        write_case{"complete", {}, nullptr, 31, true, true},
        write_case{"no_ready_reply", {"no-answer"}, receive_data2, -1, false, false},
        write_case{"ready_reply_bad_bcc", {"bad-ready"}, receive_data1, -1, false, false},
        write_case{"ready_reply_wrong_data", {"ready-data"}, receive_data2, -1, false, false},
        write_case{"block_10_nak", {"nak:10"}, response, 10, false, true},
        write_case{"silent_from_block_4", {"silent-from:4"}, response, 4, false, true},
        write_case{"device_gone_at_block_6", {"gone:6"}, response, 6, false, true},
        write_case{"end_frame_nak", {"nak-end"}, end_response, 31, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(link_transfer_test, whole_frames_put_the_same_bytes_on_the_line_as_byte_by_byte)
{
    start_radio({});
    EEPROM = pattern_image(6);
    run(write_all, nullptr);
    run(read_all, nullptr);
    // Taken out of the file now, because the trace is about to be removed for the second round.
    const bytes framed_tx = traced("TX");
    const bytes framed_rx = traced("RX");
    std::remove((work + "/trace.txt").c_str()); // a trace is appended to: start a new one
    platform::set_trace_file(work + "/trace.txt");
    link_bytewise = true;
    // Set again because the read before has replaced EEPROM. Both rounds have to send the same
    // image or the traces could not be equal.
    EEPROM = pattern_image(6);
    run(write_all, nullptr);
    run(read_all, nullptr);
    EXPECT_EQ(traced("TX"), framed_tx);
    EXPECT_EQ(traced("RX"), framed_rx);
    // Two empty traces would be equal as well, so this makes sure that at least the 32 block
    // frames of 133 bytes were seen.
    EXPECT_GT(framed_tx.size(), 32u * 133u);
}

// The blank image is written only when the user says so.
TEST_F(link_transfer_test, writing_the_blank_image_asks_first_and_no_writes_nothing)
{
    start_radio({});
    data_init();
    // The image as data_init leaves it is the one the program asks about.
    const eep blank = EEPROM;
    struct {
        std::uint16_t answer;
        bool written;
    } cases[] = {{keys::alt_n, false}, {keys::esc, false}, {keys::alt_y, true}};
    for (auto c : cases) {
        // Each case starts without a saved memory, so a file found afterwards was written in this
        // round and not in an earlier one.
        std::remove((work + "/written.ewd").c_str());
        std::remove((work + "/trace.txt").c_str()); // a trace is appended to: start a new one
        platform::set_trace_file(work + "/trace.txt");
        std::vector<std::string> snapshots;
        screen->snapshots = &snapshots;
        screen->feed({c.answer});
        // Called directly, because run() would feed Enter or allow no panel at all, and this panel
        // needs the answer of the case.
        write_all();
        screen->snapshots = nullptr;
        ASSERT_FALSE(snapshots.empty());
        EXPECT_NE(snapshots[0].find("Write the blank memory image to the radio?"),
                  std::string::npos)
            << snapshots[0];
        EXPECT_NE(snapshots[0].find("CONFIRMATION"), std::string::npos) << snapshots[0];
        EXPECT_EQ(snapshots.size(), 1u) << "a second panel waited for a key";
        // A refusal must leave the line untouched, without even the write request.
        EXPECT_EQ(sent().empty(), !c.written) << std::hex << c.answer;
        eep written{};
        bool saved = parse_ewd(read_text(work + "/written.ewd"), written);
        EXPECT_EQ(saved, c.written);
        if (c.written) {
            EXPECT_TRUE(same(written, blank));
        }
    }
}

TEST_F(link_transfer_test, any_other_image_is_written_without_a_question)
{
    start_radio({});
    data_init();
    EEPROM.VOL = 4; // one byte away from the blank image
    // No key is queued, so a question here would run out of input and fail the test.
    run(write_all, nullptr);
    eep written{};
    ASSERT_TRUE(parse_ewd(read_text(work + "/written.ewd"), written));
    EXPECT_TRUE(same(written, EEPROM));
}

// The protocol's 30 ms pauses, as the trace's time stamps show them.
struct traced_line {
    double time;
    std::string direction;
    bytes data;
};

std::vector<traced_line> trace_lines(const std::string &text)
{
    std::vector<traced_line> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A byte line reads as time, port with process, direction and then the bytes. In a note
        // the mark "--" is read as the second field and a name as the third, which is neither TX
        // nor RX, so notes and lines without a time are dropped.
        std::istringstream fields(line);
        traced_line t;
        std::string who; // the port and the process
        if (!(fields >> t.time >> who >> t.direction) ||
            (t.direction != "TX" && t.direction != "RX")) {
            continue;
        }
        unsigned value = 0;
        while (fields >> std::hex >> value) {
            t.data.push_back(static_cast<u8>(value));
        }
        // One entry for each line, unlike traced(), because the pauses are measured between lines.
        lines.push_back(t);
    }
    return lines;
}

TEST_F(link_transfer_test, a_read_pauses_30_ms_before_every_acknowledgement)
{
    start_radio({});
    run(read_all, nullptr);
    std::vector<traced_line> lines = trace_lines(read_text(work + "/trace.txt"));
    int acknowledgements = 0;
    // Negative until something was received, so an acknowledgement sent before any input fails
    // below.
    double last_rx = -1;
    for (const auto &l : lines) {
        if (l.direction == "RX") {
            last_rx = l.time;
            continue;
        }
        if (l.data == bytes{link_ack}) {
            ++acknowledgements;
            ASSERT_GE(last_rx, 0);
            // The pause is measured from the last byte line received. One millisecond less than 30
            // is accepted, as the stamps are not taken at the exact ends of the pause.
            EXPECT_GE(l.time - last_rx, 0.029) << "acknowledgement " << acknowledgements;
        }
    }
    EXPECT_EQ(acknowledgements, 34); // ready reply, 32 blocks, end frame
}

TEST_F(link_transfer_test, a_write_pauses_30_ms_before_and_after_acknowledging_the_reply)
{
    start_radio({});
    EEPROM = pattern_image(13);
    run(write_all, nullptr);
    std::vector<traced_line> lines = trace_lines(read_text(work + "/trace.txt"));
    std::size_t ack = 0;
    // Finds the first line that is nothing but an ACK, the one for the ready reply.
    while (ack < lines.size() &&
           !(lines[ack].direction == "TX" && lines[ack].data == bytes{link_ack})) {
        ++ack;
    }
    ASSERT_LT(ack, lines.size());
    // The line before it is used next, so it has to exist.
    ASSERT_GT(ack, 0u);
    EXPECT_EQ(lines[ack - 1].direction, "RX");
    EXPECT_GE(lines[ack].time - lines[ack - 1].time, 0.029) << "before the acknowledgement";
    // Skips whatever is received in between and stops at the next thing sent, which has to be
    // block 0.
    std::size_t block = ack + 1;
    while (block < lines.size() && lines[block].direction != "TX") {
        ++block;
    }
    ASSERT_LT(block, lines.size());
    ASSERT_GE(lines[block].data.size(), 3u);
    // The third byte of a frame is its command. The whole frame stands on one line here because
    // SetUp turns byte-by-byte sending off.
    EXPECT_EQ(lines[block].data[2], cmd_block);
    EXPECT_GE(lines[block].time - lines[ack].time, 0.029) << "before block 0";
}

// ---------------------------------------------------------------------------------------------
// The progress panel

std::string panel_line(const std::string &panel, int row)
{
    std::istringstream in(panel);
    std::string line;
    // Rows count from 0 inside the recorded panel, so row 0 is screen row 8, where the title is,
    // and row 1 holds the progress text.
    for (int r = 0; r <= row; ++r) {
        std::getline(in, line);
    }
    return line;
}

TEST_F(link_transfer_test, the_read_panel_shows_every_block_number_with_the_cursor_hidden)
{
    start_radio({});
    // A known shape set before the transfer, so the last check can tell that it was put back.
    my_setcursor(0x0607);
    std::string before = all_cells();
    run(read_all, nullptr);
    const auto &shown = screen->shown;
    ASSERT_GE(shown.size(), 33u);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The 31 columns inside the frame, which is why the texts compared below keep their
        // trailing blanks.
        std::string line = columns(panel_line(shown[i], 1), 3, 31);
        bool progress = line.find("Reading") != std::string::npos ||
                        line.find("Sending") != std::string::npos;
        if (progress) {
            texts.push_back(line);
            // The shape recorded together with this very panel, so the cursor is checked at each
            // step and not just once.
            EXPECT_EQ(screen->shapes[i], 0x2000) << line;
        }
    }
    // The command line and 32 blocks. The command comes first, so block n is entry n + 1 and entry
    // 8 shows 007.
    ASSERT_EQ(texts.size(), 33u);
    EXPECT_EQ(texts[0].substr(0, 19), "Sending Command ...");
    EXPECT_EQ(texts[8], "Reading Block number 007 ...   ");
    EXPECT_EQ(texts[32], "Reading Block number 031 ...   ");
    EXPECT_NE(panel_line(shown[1], 0).find("READ"), std::string::npos) << shown[1];
    EXPECT_EQ(all_cells(), before) << "the panel did not give the screen back";
    EXPECT_EQ(my_getcursor(), 0x0607);
}

TEST_F(link_transfer_test, the_write_panel_shows_every_block_number)
{
    start_radio({});
    EEPROM = pattern_image(12);
    run(write_all, nullptr);
    std::vector<std::string> texts;
    for (const auto &panel : screen->shown) {
        std::string line = columns(panel_line(panel, 1), 3, 31);
        // The lower-case word is in the block lines of a write but not in its command line, so
        // here entry n is block n and entry 7 shows 007.
        if (line.find("block") != std::string::npos) {
            texts.push_back(line);
        }
    }
    ASSERT_EQ(texts.size(), 32u);
    EXPECT_EQ(texts[7], " Sending block number 007 ...  ");
    EXPECT_NE(panel_line(screen->shown[1], 0).find("WRITE"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Ports and devices

TEST_F(link_transfer_test, the_transfer_uses_the_device_of_the_chosen_port)
{
    start_radio({});
    const std::string missing = work + "/no-such-tty";
    struct {
        int com;
        // The numbers 0 and 3 fall back to the first port. In the last case the radio is on the
        // second port, so 3 has to fail: it must not reach the radio by accident.
        bool com1_is_radio;
        bool succeeds;
    } cases[] = {{1, true, true}, {2, true, false}, {2, false, true}, {0, true, true},
                 {3, false, false}};
    for (auto c : cases) {
        platform::set_com_device(1, c.com1_is_radio ? sim->path() : missing);
        platform::set_com_device(2, c.com1_is_radio ? missing : sim->path());
        com_select = c.com;
        // Set anew each time, or the image from an earlier good read would still be there and hide
        // a failure.
        EEPROM = pattern_image(7);
        run(read_all, c.succeeds ? nullptr : "Cannot open");
        EXPECT_EQ(same(EEPROM, cleaned(radio_image)), c.succeeds) << "com_select " << c.com;
    }
}

TEST_F(link_transfer_test, a_missing_device_is_named_and_changes_nothing)
{
    const std::string missing = "/dev/rq417-test-ttyUSB7";
    // No radio is started; the open fails before a byte could be sent.
    platform::set_com_device(1, missing);
    const eep before = pattern_image(8);
    EEPROM = before;
    const std::string message = "Cannot open " + missing + ": no such device";
    // Passing a pointer into the string is fine because message outlives the call.
    run(read_all, message.c_str());
    EXPECT_TRUE(same(EEPROM, before));
    // The command to type on row 24, with the device when it fits whole (79 columns): this one
    // is a column too long.
    EXPECT_EQ(take_transfer_note(), "Radio Read: cannot open the port; try rq417 ports --test DEV");
    EEPROM = before;
    run(write_all, message.c_str());
    EEPROM = before;
    run(read_hardware, message.c_str());
    EXPECT_TRUE(same(EEPROM, before));
    // The note of the write before was not collected, and the one found here belongs to the last
    // transfer.
    EXPECT_EQ(take_transfer_note(),
              "Hardware Read: cannot open the port; try rq417 ports --test DEV");
    // One that fits to the last column.
    const std::string fits = "/dev/rq417-test-ttyS77";
    platform::set_com_device(1, fits);
    run(read_all, ("Cannot open " + fits).c_str());
    const std::string note = take_transfer_note();
    EXPECT_EQ(note, "Radio Read: cannot open the port; try rq417 ports --test " + fits);
    EXPECT_EQ(note.size(), 79u);
}

TEST_F(link_transfer_test, a_device_held_by_another_program_is_refused)
{
    start_radio({});
    platform::serial_port other;
    // Stands for the other program. The radio is running and its device exists, so the lock is the
    // one reason for the refusal.
    ASSERT_TRUE(other.open(sim->path()));
    const std::string message = "Cannot open " + sim->path() + ": in use by another program";
    run(read_all, message.c_str());
    // Once the port is let go the same device must work again, which shows that the refused
    // attempt left nothing behind.
    other.close();
    EEPROM = pattern_image(9);
    run(read_all, nullptr);
    EXPECT_TRUE(same(EEPROM, cleaned(radio_image)));
}

// Nothing at all on the line: no cable echo, no radio.
class no_radio_test : public link_transfer_test {
  protected:
    void SetUp() override
    {
        link_transfer_test::SetUp();
        char name[256];
        termios raw{};
        cfmakeraw(&raw);
        ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
        // The program opens the device by its name, so the slave descriptor is not needed. The
        // master stays open, which keeps the device there, but nobody reads it or answers.
        close(slave);
        platform::set_com_device(1, name);
    }
    void TearDown() override
    {
        // Closed here and not by the base class, which knows nothing of this terminal.
        close(master);
        link_transfer_test::TearDown();
    }
    // Microseconds: more than 3 s may still truncate to 3000 ms.
    long timed_run(const std::function<void()> &transfer, const char *message)
    {
        // A steady clock, so setting the system time during the wait cannot change the result.
        auto start = std::chrono::steady_clock::now();
        run(transfer, message);
        return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
    }
    int master = -1;
    int slave = -1;
};

TEST_F(no_radio_test, a_read_fails_after_more_than_three_seconds_and_within_six)
{
    const eep before = pattern_image(10);
    EEPROM = before;
    long waited = timed_run(read_all, receive_data);
    EXPECT_GT(waited, 3000000);
    // Waiting more than three seconds for the echo and again for the reply would pass six, so this
    // bound allows one full wait and not two.
    EXPECT_LT(waited, 6000000);
    EXPECT_TRUE(same(EEPROM, before));
    // Not even the echo came back: row 24 says so.
    EXPECT_EQ(take_transfer_note(), "Radio Read: no echo: not the cable's port, or the cable is "
                                    "not in it");
}

TEST_F(no_radio_test, a_write_fails_after_more_than_three_seconds_and_within_six)
{
    EEPROM = pattern_image(11);
    // The write ends like the no-answer case of its table, with DATA2. The image is not the blank
    // one, so no question takes the key that is meant for the error panel.
    long waited = timed_run(write_all, receive_data2);
    EXPECT_GT(waited, 3000000);
    EXPECT_LT(waited, 6000000);
}

} // namespace
