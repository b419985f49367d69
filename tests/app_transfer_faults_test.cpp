// Every fault the virtual radio plays, at the first, a middle and the last block, against Radio
// Read, Hardware Read and Radio Write, through the real program on the headless screen: the
// image before and after, the Exit question, and what row 24 says.
//
// The user has typed work before the transfer: for the reads a channel in bank 1 of the blank
// image (bank 1 is off, so the channel clean-up of a read would blank it), for the write the same
// channel in bank 1 turned on (an image the check before a write finds nothing in).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "image/check.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "image/undo.h"
#include "platform/keys.h"
#include "platform/serial.h"
#include "sim_process.h"
#include "support/screen_fixture.h"
#include "support/test_files.h"
#include "transfers/eeprom.h"

namespace
{

using platform::keys::alt_f, platform::keys::alt_h, platform::keys::alt_r, platform::keys::alt_w,
    platform::keys::alt_x;

constexpr unsigned short yes = 0x1500 | 'y';

const std::string question = "Exit and lose the changes not saved or written?";

enum class command { radio_read, hardware_read, radio_write };

const char *command_name(command c)
{
    switch (c) {
    case command::radio_read:
        return "Radio Read";
    case command::hardware_read:
        return "Hardware Read";
    case command::radio_write:
        return "Radio Write";
    }
    return "";
}

struct fault_kind {
    const char *name;       // as rq417-sim --fault takes it
    bool has_block;         // takes :N
    bool breaks_read;       // a read meets it
    bool breaks_write;      // a write meets it
    const char *hint;       // what row 24 says after a failed read; "@" stands for the block
    const char *write_hint; // after a failed write, when it says otherwise
};

// Every fault of the virtual radio.
const fault_kind faults[] = {
    {"no-answer", false, true, true, "the cable echoes, the radio is silent", nullptr},
    {"no-echo", false, true, true, "no echo: not the cable's port, or the cable is not in it",
     nullptr},
    {"bad-ready", false, true, true, "the radio's answer was garbled", nullptr},
    {"ready-data", false, true, true, "the radio's answer was garbled", nullptr},
    {"bad-bcc", true, true, false, "broke off at block @: check the cable", nullptr},
    {"short-block", true, true, false, "broke off at block @: check the cable", nullptr},
    {"long-block", true, true, false, "broke off at block @: check the cable", nullptr},
    {"silent-from", true, true, true, "broke off at block @: check the cable",
     "broke off at block @: radio partly written; write again"},
    {"gone", true, true, true, "broke off at block @: check the cable",
     "broke off at block @: radio partly written; write again"},
    {"nak", true, false, true, "", "broke off at block @: radio partly written; write again"},
    {"bad-store", true, false, false, "", nullptr},
    {"no-end", false, true, false, "broke off at block 32: check the cable", nullptr},
    {"bad-end", false, true, false, "broke off at block 32: check the cable", nullptr},
    {"nak-end", false, false, true, "", "the radio did not confirm the end: write again"},
};

struct fault_case {
    const fault_kind *fault;
    int block; // -1 for a fault without one
    command what;
    std::string name;
};

void PrintTo(const fault_case &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<fault_case> all_cases()
{
    std::vector<fault_case> cases;
    for (const fault_kind &f : faults) {
        for (int block : f.has_block ? std::vector<int>{0, 15, 31} : std::vector<int>{-1}) {
            for (command what :
                 {command::radio_read, command::hardware_read, command::radio_write}) {
                std::string name = f.name;
                for (char &ch : name) {
                    ch = ch == '-' ? '_' : ch;
                }
                if (block >= 0) {
                    name += "_block_" + std::to_string(block);
                }
                name += what == command::radio_read      ? "_radio_read"
                        : what == command::hardware_read ? "_hardware_read"
                                                         : "_radio_write";
                cases.push_back({&f, block, what, name});
            }
        }
    }
    return cases;
}

bool same(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The work typed before the transfer.
eep typed_work(command what)
{
    eep work;
    blank_image(work);
    const u8 frequency[3] = {0x00, 0x55, 0x14}; // 145.500 MHz
    std::memcpy(work.B_CH[0][0].RXF, frequency, 3);
    std::memcpy(work.B_CH[0][0].TXF, frequency, 3);
    work.BANK1_FLG[0] = 1;
    if (what == command::radio_write) {
        work.BANK1_INF = 0x02; // Used SMP
    }
    return work;
}

class app_transfer_faults_test : public screen_test,
                                 public ::testing::WithParamInterface<fault_case>
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        image_history().clear();
        com_select = 1;
        char dir[] = "/tmp/rq417-faults-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        work = dir;
        saved_device = platform::com_device(1);
    }
    void TearDown() override
    {
        hl().on_read = nullptr;
        sim.reset();
        platform::set_com_device(1, saved_device);
        image_history().clear();
        const std::string command = "rm -rf '" + work + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        screen_test::TearDown();
    }
    // The radio's memory, and as a read leaves it after the channel clean-up.
    void radio_memory(eep &memory, eep &cleaned)
    {
        const std::string command = std::string(RQ417_SIM_BINARY) + " --dump '" + work +
                                    "/radio.ewd' --dump-clean '" + work + "/clean.ewd'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(parse_ewd(read_text(work + "/radio.ewd"), memory, nullptr));
        ASSERT_TRUE(parse_ewd(read_text(work + "/clean.ewd"), cleaned, nullptr));
    }
    std::string row24(std::size_t shot) const
    {
        return columns(dump_row(shots.at(shot), 24), 0, 80);
    }

    std::string work;
    std::string saved_device;
    std::unique_ptr<sim_process> sim;
    std::vector<std::string> shots;
};

TEST_P(app_transfer_faults_test, a_failed_transfer_leaves_the_work_and_row_24_says_why)
{
    const fault_case &c = GetParam();
    const bool write = c.what == command::radio_write;
    const bool fails = write ? c.fault->breaks_write : c.fault->breaks_read;
    eep memory{}, cleaned{};
    radio_memory(memory, cleaned);
    const std::string fault =
        std::string(c.fault->name) + (c.block >= 0 ? ":" + std::to_string(c.block) : "");
    sim = std::make_unique<sim_process>(
        RQ417_SIM_BINARY,
        std::vector<std::string>{"--fault", fault, "--save", work + "/written.ewd"},
        work + "/sim.log");
    ASSERT_FALSE(sim->path().empty());
    platform::set_com_device(1, sim->path());

    // The work is typed before the first key, as one step of the history.
    const eep typed = typed_work(c.what);
    if (write) {
        ASSERT_TRUE(check_image(typed).empty());
    }
    const int first = hl().keys_read;
    hl().on_read = [this, first, typed] {
        if (hl().keys_read == first) {
            const image_state before = current_image_state();
            EEPROM = typed;
            record_image_step("Channel", before);
        }
    };

    std::vector<std::uint16_t> script;
    switch (c.what) {
    case command::radio_read:
        script = {alt_r};
        break;
    case command::hardware_read:
        script = {alt_h};
        break;
    case command::radio_write:
        script = {keys::esc, alt_r, alt_w};
        break;
    }
    if (fails) {
        script.push_back(keys::enter); // the error panel
    }
    const std::size_t note_key = script.size();
    script.insert(script.end(), {alt_f, alt_x});
    // A Hardware Read changes the image; a failed transfer keeps nothing.
    const bool asks = fails || c.what == command::hardware_read;
    if (asks) {
        script.push_back(yes);
    }
    hl().feed(script);
    shots.clear();
    hl().snapshots = &shots;
    const char *args[] = {"rq417"};
    int status = -1;
    EXPECT_NO_THROW(status = rq417_main(1, const_cast<char **>(args))) << platform::dump_text();
    hl().snapshots = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hl().keys_left(), 0u);
    ASSERT_EQ(shots.size(), script.size());

    // The image.
    eep expected = typed;
    if (!fails && c.what == command::radio_read) {
        expected = cleaned;
    } else if (!fails && c.what == command::hardware_read) {
        copy_hardware_group(expected, memory);
    }
    EXPECT_TRUE(same(EEPROM, expected))
        << (fails ? "a failed transfer changed the image" : "the transfer did not give its image");
    if (write) {
        EXPECT_EQ(access((work + "/written.ewd").c_str(), F_OK) == 0, !fails);
    }

    // The Exit question, asked only when the work would be lost, under no menu's text.
    int questions = 0;
    for (std::size_t k = 0; k < shots.size(); ++k) {
        if (shots[k].find(question) != std::string::npos) {
            ++questions;
            EXPECT_NE(columns(row24(k), 1, 1), "│") << "a menu's text under the question";
        }
    }
    EXPECT_EQ(questions, asks ? 1 : 0);

    // During the transfer's message row 24 shows no menu's text.
    if (fails) {
        const std::size_t message = note_key - 1;
        EXPECT_NE(shots[message].find(write ? "WRITE" : "READ"), std::string::npos);
        EXPECT_NE(columns(row24(message), 1, 1), "│") << row24(message);
    }

    // Row 24 says what was done, or what to check, until the next key.
    const std::string name = command_name(c.what);
    std::string said;
    if (!fails) {
        said = c.what == command::radio_read      ? "Radio Read: 4096 bytes from " + sim->path()
               : c.what == command::hardware_read ? "Hardware Read: 23 bytes of factory data "
                                                    "from " +
                                                        sim->path()
                                                  : "Radio Write: 4096 bytes to " + sim->path();
        EXPECT_EQ(row24(note_key), " " + said + std::string(79 - said.size(), ' '));
    } else {
        std::string hint = write && c.fault->write_hint ? c.fault->write_hint : c.fault->hint;
        const std::size_t at = hint.find('@');
        if (at != std::string::npos) {
            hint.replace(at, 1, std::to_string(c.block));
        }
        said = " " + name + ": " + hint;
        EXPECT_EQ(row24(note_key).substr(0, said.size()), said) << row24(note_key);
    }
    EXPECT_NE(shots[note_key].find("Main MENU"), std::string::npos);
    // The next key (Alt-F) brings the File menu's text.
    EXPECT_EQ(columns(row24(note_key + 1), 1, 1), "│") << row24(note_key + 1);
}

INSTANTIATE_TEST_SUITE_P(app, app_transfer_faults_test, ::testing::ValuesIn(all_cases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
