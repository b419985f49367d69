// The command line's radio commands run as the real program against the virtual radio over
// pseudo-terminals: read, write with backup and verify, verify, several radios at once, the
// log, the exit statuses and messages, Ctrl-C, and the ports given back after a signal.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli/radio.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "sim_process.h"
#include "support/test_files.h"

namespace {

bool same(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

eep load(const std::string &path)
{
    eep image{};
    EXPECT_TRUE(parse_ewd(read_text(path), image)) << path << " is not a channel table";
    return image;
}

// The program run once: its status, its output and its errors.
struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts the program with the arguments; its output and errors go to files in `dir`.
class program {
  public:
    program(const std::string &dir, const std::vector<std::string> &arguments) : dir_(dir)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_ = spawn_process(RQ417_BINARY, arguments, actions);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_GT(pid_, 0) << "cannot start " << RQ417_BINARY;
    }
    ~program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    program(const program &) = delete;
    program &operator=(const program &) = delete;

    void signal(int sig) const { kill(pid_, sig); }
    std::string errors() const { return read_text(dir_ + "/err.txt"); }

    run_result wait()
    {
        run_result r;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        pid_ = -1;
        r.out = read_text(dir_ + "/out.txt");
        r.err = read_text(dir_ + "/err.txt");
        return r;
    }

  private:
    std::string dir_;
    pid_t pid_ = -1;
};

class cli_radio_test : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char dir[] = "/tmp/rq417-cli-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        work = dir;
    }
    void TearDown() override
    {
        sims.clear();
        std::string command = "rm -rf '" + work + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << work;
        }
    }

    // Starts a virtual radio holding `memory`; its memory after each write goes to
    // written<N>.ewd. Returns its device.
    std::string radio(const eep &memory, const std::vector<std::string> &extra = {})
    {
        const std::string n = std::to_string(sims.size());
        write_text(work + "/radio" + n + ".ewd", ewd_text(memory));
        std::vector<std::string> args = {"--load", work + "/radio" + n + ".ewd", "--save",
                                         work + "/written" + n + ".ewd"};
        args.insert(args.end(), extra.begin(), extra.end());
        sims.push_back(std::make_unique<sim_process>(RQ417_SIM_BINARY, args,
                                                     work + "/sim" + n + ".log"));
        EXPECT_FALSE(sims.back()->path().empty()) << "the virtual radio printed no device";
        return sims.back()->path();
    }

    run_result run(const std::vector<std::string> &arguments)
    {
        program p(work, arguments);
        return p.wait();
    }

    std::string file(const std::string &name, const eep &image)
    {
        std::string path = work + "/" + name;
        write_text(path, ewd_text(image));
        return path;
    }

    std::vector<std::string> backups() const
    {
        std::vector<std::string> names;
        std::string listing = work + "/listing.txt";
        std::string command = "ls '" + work + "/backups' > '" + listing + "' 2>/dev/null";
        if (std::system(command.c_str()) == 0) {
            std::istringstream in(read_text(listing));
            std::string name;
            while (std::getline(in, name)) {
                names.push_back(work + "/backups/" + name);
            }
        }
        return names;
    }

    std::string work;
    std::vector<std::unique_ptr<sim_process>> sims;
};

// ---------------------------------------------------------------------------------------------
// read

TEST_F(cli_radio_test, read_gives_the_radio_memory_byte_for_byte)
{
    const eep memory = pattern_image(21);
    std::string device = radio(memory);
    run_result r = run({"read", "--port", device, "-o", work + "/copy.ewd"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    EXPECT_EQ(read_text(work + "/copy.ewd"), ewd_text(memory));
    EXPECT_NE(r.out.find("read into"), std::string::npos) << r.out;
}

TEST_F(cli_radio_test, read_replaces_an_existing_file_only_with_force)
{
    const eep memory = pattern_image(22);
    std::string device = radio(memory);
    const std::string target = work + "/copy.ewd";
    write_text(target, "keep me");
    run_result r = run({"read", "--port", device, "-o", target});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(target), "keep me");
    r = run({"read", "--port", device, "-o", target, "--force"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    EXPECT_EQ(read_text(target), ewd_text(memory));
}

TEST_F(cli_radio_test, a_missing_port_is_a_transfer_failure_that_names_it)
{
    const std::string missing = work + "/no-such-tty";
    const std::string image = file("image.ewd", pattern_image(23));
    struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"read", "--port", missing, "-o", work + "/copy.ewd"}},
        {{"write", image, "--port", missing, "--backup-dir", work + "/backups"}},
        {{"verify", image, "--port", missing}},
    };
    for (const auto &c : cases) {
        run_result r = run(c.args);
        EXPECT_EQ(r.status, cli::exit_transfer_failed) << c.args[0];
        EXPECT_NE(r.out.find("Cannot open " + missing + ": no such device"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("rq417 ports"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(std::ifstream(work + "/copy.ewd").good());
    EXPECT_TRUE(backups().empty());
}

TEST_F(cli_radio_test, usage_and_file_errors_have_their_statuses)
{
    const std::string image = file("image.ewd", pattern_image(24));
    write_text(work + "/bad.ewd", "not a channel table\r\n");
    struct {
        std::vector<std::string> args;
        int status;
        const char *says; // in the errors
    } cases[] = {
        {{"write", image}, cli::exit_usage, "--port"},
        {{"read", "-o", work + "/x.ewd"}, cli::exit_usage, "--port"},
        {{"write", image, "--port", "/dev/null", "--frobnicate"}, cli::exit_usage, "frobnicate"},
        {{"write", image, "--port", "/dev/a", "--port", "/dev/a"}, cli::exit_usage, "twice"},
        {{"write", work + "/none.ewd", "--port", "/dev/null"}, cli::exit_file_error, "none.ewd"},
        {{"write", work + "/bad.ewd", "--port", "/dev/null"}, cli::exit_file_error,
         "not a channel table"},
        {{"verify", work + "/bad.ewd", "--port", "/dev/null"}, cli::exit_file_error,
         "not a channel table"},
        {{"write", image, "--port", "/dev/null", "--log", work + "/no/dir/log"},
         cli::exit_file_error, "log"},
        {{"read", "--port", "/dev/null", "-o", work + "/x.ewd", "--trace", work + "/no/t"},
         cli::exit_file_error, "trace"},
    };
    for (const auto &c : cases) {
        run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(cli_radio_test, help_and_version)
{
    run_result r = run({"write", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *text : {"--port", "--backup-dir", "--no-backup", "--with-factory-data",
                             "--no-verify", "--log", "--trace", "Exit status", "130"}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
    r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("rq417 1.", 0), 0u) << r.out;
    r = run({"ports", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("serial devices"), std::string::npos) << r.out;
}

TEST_F(cli_radio_test, the_trace_works_before_and_after_the_command)
{
    std::string device = radio(pattern_image(25));
    for (bool before : {true, false}) {
        const std::string trace = work + "/trace" + std::to_string(before) + ".txt";
        std::vector<std::string> args = {"read", "--port", device, "-o", work + "/c.ewd",
                                         "--force"};
        args.insert(before ? args.begin() : args.end(), {"--trace", trace});
        run_result r = run(args);
        EXPECT_EQ(r.status, cli::exit_ok) << r.err;
        EXPECT_NE(read_text(trace).find(" TX 02 01 50 AE 03"), std::string::npos) << before;
    }
}

TEST(cli_manual_test, the_manual_page_covers_every_command_and_option)
{
    std::string source = __FILE__;
    std::string page = read_text(source.substr(0, source.rfind("/tests/")) + "/man/rq417.1");
    ASSERT_FALSE(page.empty());
    for (const char *text :
         {".B rq417 read", ".B rq417 write", ".B rq417 verify", ".B rq417 ports", "\\-\\-port",
          "\\-\\-force", "\\-\\-backup\\-dir", "\\-\\-no\\-backup",
          "\\-\\-with\\-factory\\-data", "\\-\\-no\\-verify", "\\-\\-log",
          "\\-\\-trace", "\\-\\-com1", "\\-\\-com2", "\\-\\-mono", "EXIT STATUS",
          ".B 130"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// write

TEST_F(cli_radio_test, write_backs_up_keeps_the_radios_factory_data_and_verifies)
{
    const eep before = pattern_image(31);
    std::string device = radio(before);
    const eep image = pattern_image(32);
    const std::string path = file("image.ewd", image);
    run_result r = run({"write", path, "--port", device, "--backup-dir", work + "/backups"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;

    std::vector<std::string> kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(same(load(kept[0]), before)) << "the backup is not the radio's memory before";
    EXPECT_NE(r.out.find(kept[0]), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("written and verified"), std::string::npos) << r.out;

    eep expected = image;
    copy_hardware_group(expected, before);
    EXPECT_FALSE(same(expected, image));
    EXPECT_TRUE(same(load(work + "/written0.ewd"), expected))
        << "the radio does not hold the file with its own factory data";

    // Its memory now is what was written: a read gives it back.
    r = run({"read", "--port", device, "-o", work + "/after.ewd"});
    EXPECT_EQ(r.status, cli::exit_ok);
    EXPECT_TRUE(same(load(work + "/after.ewd"), expected));
}

TEST_F(cli_radio_test, write_with_factory_data_and_without_backup_writes_the_file_exactly)
{
    std::string device = radio(pattern_image(33));
    const eep image = pattern_image(34);
    run_result r = run({"write", file("image.ewd", image), "--port", device, "--no-backup",
                        "--with-factory-data", "--backup-dir", work + "/backups", "--trace",
                        work + "/trace.txt"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    EXPECT_TRUE(backups().empty());
    EXPECT_TRUE(same(load(work + "/written0.ewd"), image));
    // No read before: the first frame on the line is the write request.
    std::string trace = read_text(work + "/trace.txt");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(trace, first, std::regex(R"(\n +\d+\.\d+ TX ([^\n]*)\n)")))
        << trace;
    EXPECT_EQ(first[1], "02 01 30 CE 03");
}

TEST_F(cli_radio_test, write_without_verify_reads_once)
{
    std::string device = radio(pattern_image(35));
    run_result r = run({"write", file("image.ewd", pattern_image(36)), "--port", device,
                        "--no-verify", "--backup-dir", work + "/backups"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    EXPECT_NE(r.out.find("not verified"), std::string::npos) << r.out;
    std::string log = read_text(work + "/sim0.log");
    int reads = 0;
    for (std::size_t at = 0; (at = log.find("read request", at)) != std::string::npos; ++at) {
        ++reads;
    }
    EXPECT_EQ(reads, 1) << log;
}

struct fault_case {
    const char *name;
    std::vector<std::string> sim;   // the radio's faults
    std::vector<std::string> extra; // more options of write
    int status;
    const char *message;
    bool backup_named; // the message names the backup to write back
};

void PrintTo(const fault_case &c, std::ostream *os)
{
    *os << c.name;
}

class cli_fault_test : public cli_radio_test, public ::testing::WithParamInterface<fault_case> {};

TEST_P(cli_fault_test, each_fault_gives_its_status_and_message)
{
    const fault_case &c = GetParam();
    std::vector<std::string> faults;
    for (const auto &f : c.sim) {
        faults.push_back("--fault");
        faults.push_back(f);
    }
    const eep before = pattern_image(41);
    std::string device = radio(before, faults);
    std::vector<std::string> args = {"write", file("image.ewd", pattern_image(42)), "--port",
                                     device, "--backup-dir", work + "/backups"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    run_result r = run(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(device + ": FAILED: "), std::string::npos) << r.out;
    std::vector<std::string> kept = backups();
    if (c.backup_named) {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(same(load(kept[0]), before));
        EXPECT_NE(r.out.find("rq417 write --with-factory-data " + kept[0] + " --port " + device),
                  std::string::npos)
            << r.out;
    } else {
        EXPECT_EQ(r.out.find("--with-factory-data"), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    cli, cli_fault_test,
    ::testing::Values(
        // The backup read meets the fault first: nothing is written.
        fault_case{"no_answer", {"no-answer"}, {}, 4, "(RECEIVE DATA) !!! - no answer", false},
        fault_case{"bad_ready", {"bad-ready"}, {}, 4, "(RECEIVE DATA) !!!", false},
        fault_case{"ready_data", {"ready-data"}, {}, 4, "(RECEIVE DATA) !!!", false},
        fault_case{"bad_bcc", {"bad-bcc:5"}, {}, 4, "EEPROM READ ERROR !!!", false},
        fault_case{"short_block", {"short-block:3"}, {}, 4, "EEPROM READ ERROR !!!", false},
        fault_case{"long_block", {"long-block:3"}, {}, 4, "EEPROM READ ERROR !!!", false},
        fault_case{"silent", {"silent-from:7"}, {}, 4, "EEPROM READ ERROR !!!", false},
        fault_case{"gone", {"gone:9"}, {}, 4, "EEPROM READ ERROR !!!", false},
        fault_case{"no_end", {"no-end"}, {}, 4, "(END DATA) !!!", false},
        fault_case{"bad_end", {"bad-end"}, {}, 4, "(END DATA) !!!", false},
        // Nothing read first: the write meets it.
        fault_case{"no_answer_to_write",
                   {"no-answer"},
                   {"--no-backup", "--with-factory-data"},
                   4,
                   "EEPROM WRITE ERROR (RECEIVE DATA2) !!! - no answer",
                   false},
        // The write itself fails: the radio may hold part of the image.
        fault_case{"nak", {"nak:10"}, {}, 4, "(RESPONSE) !!!", true},
        fault_case{"nak_end", {"nak-end"}, {}, 4, "(END RESPONSE) !!!", true},
        fault_case{"stored_wrongly",
                   {"bad-store:3"},
                   {},
                   5,
                   "verify failed: 1 byte differs, at 0x0185",
                   true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// verify

TEST_F(cli_radio_test, verify_compares_with_the_radios_own_factory_data)
{
    const eep memory = pattern_image(51);
    std::string device = radio(memory);
    eep other_factory = memory;
    other_factory.IF[0] ^= 0x11;
    eep changed = memory;
    changed.B_CH[1][2].RXF[1] ^= 0x01;
    changed.DIALER[3].COM[0] ^= 0x20;
    struct {
        const char *name;
        eep image;
        std::vector<std::string> extra;
        int status;
        const char *says;
    } cases[] = {
        {"same", memory, {}, cli::exit_ok, ": ok: the radio holds"},
        {"factory data differs", other_factory, {}, cli::exit_ok, ": ok:"},
        {"factory data compared", other_factory, {"--with-factory-data"},
         cli::exit_verify_mismatch, "1 byte differs, at 0x0050"},
        {"channels differ", changed, {}, cli::exit_verify_mismatch,
         "2 bytes differ, first at 0x0361"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"verify", file("image.ewd", c.image), "--port", device};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        run_result r = run(args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
    }
}

// ---------------------------------------------------------------------------------------------
// Several radios

TEST_F(cli_radio_test, three_radios_in_parallel_one_failing)
{
    const eep image = pattern_image(61);
    std::vector<std::string> devices = {radio(pattern_image(62)),
                                        radio(pattern_image(63), {"--fault", "nak:10"}),
                                        radio(pattern_image(64))};
    const std::string log = work + "/log.jsonl";
    write_text(log, "{\"earlier\":true}\n");
    run_result r = run({"write", file("image.ewd", image), "--port", devices[0], "--port",
                        devices[1], "--port", devices[2], "--backup-dir", work + "/backups",
                        "--log", log, "--trace", work + "/trace.txt"});
    EXPECT_EQ(r.status, cli::exit_transfer_failed) << r.out << r.err;
    EXPECT_NE(r.out.find(devices[0] + ": ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(devices[1] + ": FAILED: EEPROM WRITE ERROR (RESPONSE) !!!"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(devices[2] + ": ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 of 3 radios written and verified"), std::string::npos) << r.out;
    for (int i : {0, 2}) {
        eep expected = image;
        copy_hardware_group(expected, pattern_image(62 + i));
        EXPECT_TRUE(same(load(work + "/written" + std::to_string(i) + ".ewd"), expected)) << i;
    }
    EXPECT_EQ(backups().size(), 3u);
    // One trace of all three lines: each line names its device.
    const std::string trace = read_text(work + "/trace.txt");
    for (const auto &d : devices) {
        EXPECT_NE(trace.find(" " + d + " TX 02 01 50 AE 03\n"), std::string::npos) << d;
        EXPECT_NE(trace.find(" " + d + " TX 02 01 30 CE 03\n"), std::string::npos) << d;
    }

    std::istringstream lines(read_text(log));
    std::string line;
    std::vector<nlohmann::json> entries;
    while (std::getline(lines, line)) {
        entries.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(entries.size(), 4u) << "the log keeps its earlier line and gets one per radio";
    for (int i = 0; i < 3; ++i) {
        const auto &e = entries[i + 1];
        EXPECT_EQ(e["device"], devices[i]);
        EXPECT_EQ(e["result"], i == 1 ? "transfer-failed" : "ok");
        EXPECT_TRUE(e["backup"].is_string());
        EXPECT_GT(e["seconds"].get<double>(), 0.0);
        EXPECT_TRUE(e["message"].is_string());
        EXPECT_EQ(e["time"].get<std::string>().size(), 20u) << e["time"];
    }
}

// ---------------------------------------------------------------------------------------------
// Signals: the port is always given back

// The exclusive flag of a tty, read through a descriptor of our own.
int exclusive_flag(const std::string &path)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    int flag = -1;
    if (ioctl(fd, TIOCGEXCL, &flag) != 0) {
        flag = -1;
    }
    close(fd);
    return flag;
}

// Sets settings unlike a transfer's on the device, to see them come back.
void set_cooked_1200(const std::string &path)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    t.c_lflag |= ECHO | ICANON;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    tcsetattr(fd, TCSANOW, &t);
    close(fd);
}

void expect_given_back(const std::string &path)
{
    EXPECT_EQ(exclusive_flag(path), 0) << "the port was left in exclusive mode";
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    close(fd);
    EXPECT_EQ(cfgetospeed(&t), B1200) << "the port's settings were not restored";
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
}

bool wait_for_text(const std::function<std::string()> &text, const std::string &what,
                   int seconds)
{
    for (int i = 0; i < seconds * 50; ++i) {
        if (text().find(what) != std::string::npos) {
            return true;
        }
        usleep(20000);
    }
    return false;
}

TEST_F(cli_radio_test, ctrl_c_during_a_write_stops_after_the_frame_and_names_the_backup)
{
    std::string device = radio(pattern_image(71), {"--pace"});
    set_cooked_1200(device);
    program p(work, {"write", file("image.ewd", pattern_image(72)), "--port", device,
                     "--backup-dir", work + "/backups"});
    ASSERT_TRUE(wait_for_text([&] { return p.errors(); }, device + ": write", 20)) << p.errors();
    usleep(300000);
    p.signal(SIGINT);
    run_result r = p.wait();
    EXPECT_EQ(r.status, cli::exit_interrupted) << r.out << r.err;
    EXPECT_NE(r.out.find("interrupted during the write at block"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("partial image"), std::string::npos) << r.out;
    std::vector<std::string> kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(r.out.find("rq417 write --with-factory-data " + kept[0]), std::string::npos);
    expect_given_back(device);
}

TEST_F(cli_radio_test, a_second_signal_ends_at_once_and_gives_the_port_back)
{
    std::string device = radio(pattern_image(73), {"--pace"});
    set_cooked_1200(device);
    program p(work, {"read", "--port", device, "-o", work + "/copy.ewd"});
    ASSERT_TRUE(wait_for_text([&] { return read_text(work + "/sim0.log"); }, "read request", 20));
    EXPECT_EQ(exclusive_flag(device), 1) << "the transfer does not hold the port exclusively";
    p.signal(SIGTERM);
    usleep(50000);
    p.signal(SIGTERM);
    run_result r = p.wait();
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_NE(r.err.find("given back"), std::string::npos) << r.err;
    expect_given_back(device);
    EXPECT_FALSE(std::ifstream(work + "/copy.ewd").good());
}

// The screen program: a terminating signal during a transfer gives the port back as it gives
// the terminal back.
TEST_F(cli_radio_test, the_screen_program_gives_the_port_back_on_a_terminating_signal)
{
    std::string device = radio(pattern_image(74), {"--pace"});
    set_cooked_1200(device);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        int master = -1;
        winsize size{25, 80, 0, 0};
        pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TERM", "xterm", 1);
            execl(RQ417_BINARY, RQ417_BINARY, "--com1", device.c_str(), nullptr);
            _exit(127);
        }
        std::string screen;
        auto drain = [&] {
            char buffer[4096];
            pollfd pf{master, POLLIN, 0};
            while (poll(&pf, 1, 0) > 0) {
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                screen.append(buffer, static_cast<std::size_t>(n));
            }
            return screen;
        };
        ASSERT_TRUE(wait_for_text(drain, "MENU", 10)) << "no Top menu";
        const std::string log_before = read_text(work + "/sim0.log");
        ASSERT_EQ(write(master, "r", 1), 1); // Radio Read
        ASSERT_TRUE(wait_for_text(
            [&] {
                drain();
                return read_text(work + "/sim0.log").substr(log_before.size());
            },
            "read request", 10));
        usleep(200000);
        EXPECT_EQ(exclusive_flag(device), 1);
        kill(pid, sig);
        int status = 0;
        for (int i = 0; i < 250 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
            drain();
            usleep(20000);
        }
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end on signal " << sig;
        }
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << sig;
        expect_given_back(device);
    }
}

// ---------------------------------------------------------------------------------------------
// Pieces

TEST(cli_pieces_test, commands_are_told_from_the_screen_programs_arguments)
{
    struct {
        std::vector<std::string> args;
        bool command;
    } cases[] = {
        {{}, false},
        {{"read", "--port", "x"}, true},
        {{"ports"}, true},
        {{"file.ewd"}, false},
        {{"--mono", "file.ewd"}, false},
        {{"--com1", "read"}, false},
        {{"--trace", "t.txt", "write", "f"}, true},
        {{"--trace=t.txt", "verify"}, true},
        {{"--", "read"}, false},
        {{"--help"}, false},
    };
    for (auto &c : cases) {
        std::vector<std::string> args = {"rq417"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv;
        for (auto &a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(cli::is_command_line(static_cast<int>(args.size()), argv.data()), c.command)
            << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(cli_pieces_test, backup_names_hold_the_time_and_a_safe_device_name)
{
    const long long t = 1798091718; // 2026-12-24 05:55:18 UTC
    struct {
        const char *device;
        const char *name;
    } cases[] = {
        {"/dev/ttyUSB0", "20261224T055518Z-ttyUSB0.ewd"},
        {"/dev/serial/by-id/usb-FTDI_A1-if00",
         "20261224T055518Z-serial_by-id_usb-FTDI_A1-if00.ewd"},
        {"../x y", "20261224T055518Z-_._x_y.ewd"},
        {"/tmp/a/b", "20261224T055518Z-_tmp_a_b.ewd"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cli::backup_name(c.device, t), c.name);
    }
}

TEST(cli_pieces_test, the_default_backup_directory_follows_xdg_state_home)
{
    const char *state = std::getenv("XDG_STATE_HOME");
    const char *home = std::getenv("HOME");
    std::string saved_state = state ? state : "";
    std::string saved_home = home ? home : "";
    setenv("HOME", "/home/tech", 1);
    setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(cli::default_backup_dir(), "/var/state/rq417/backups");
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(cli::default_backup_dir(), "/home/tech/.local/state/rq417/backups");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(cli::default_backup_dir(), "/home/tech/.local/state/rq417/backups");
    state ? setenv("XDG_STATE_HOME", saved_state.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    home ? setenv("HOME", saved_home.c_str(), 1) : unsetenv("HOME");
}

TEST(cli_pieces_test, ports_lists_by_id_names_with_their_devices_then_usb_and_acm)
{
    char dir[] = "/tmp/rq417-dev-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    ASSERT_EQ(mkdir((root + "/serial").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/serial/by-id").c_str(), 0755), 0);
    for (const char *name : {"ttyUSB1", "ttyACM0", "ttyS0", "null", "ttyUSB0"}) {
        write_text(root + "/" + name, "");
    }
    ASSERT_EQ(symlink("../../ttyUSB1", (root + "/serial/by-id/usb-FTDI_A1-port0").c_str()), 0);
    std::vector<cli::serial_device> found = cli::list_serial_devices(root, root + "/sys");
    std::vector<std::string> shown;
    for (const auto &d : found) {
        shown.push_back(d.path + (d.target.empty() ? "" : " -> " + d.target));
    }
    char real[PATH_MAX];
    ASSERT_NE(realpath(root.c_str(), real), nullptr);
    std::vector<std::string> expected = {
        root + "/serial/by-id/usb-FTDI_A1-port0 -> " + real + "/ttyUSB1",
        root + "/ttyACM0",
        root + "/ttyUSB0",
        root + "/ttyUSB1",
    };
    EXPECT_EQ(shown, expected);
    std::string command = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(cli::list_serial_devices(root, root + "/sys").empty());
}

TEST(cli_pieces_test, mismatches_name_the_first_addresses)
{
    eep a = pattern_image(81);
    eep b = a;
    int count = -1;
    EXPECT_EQ(cli::describe_mismatch(a, b, 4, count), "");
    EXPECT_EQ(count, 0);
    for (std::size_t at : {0x010u, 0x011u, 0x200u, 0x7FFu, 0xFFFu}) {
        image_bytes(b)[at] = static_cast<u8>(image_bytes(a)[at] ^ 0xFF);
    }
    std::string text = cli::describe_mismatch(a, b, 2, count);
    EXPECT_EQ(count, 5);
    char first[64];
    std::snprintf(first, sizeof first, "0x0010 (expected 0x%02X, read 0x%02X), 0x0011",
                  image_bytes(a)[0x10], image_bytes(b)[0x10]);
    EXPECT_EQ(text.rfind(first, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 5), ", ...") << text;
    EXPECT_EQ(text.find("0x0200"), std::string::npos) << text;
}

TEST(cli_pieces_test, a_log_line_is_one_json_object)
{
    cli::radio_result r;
    r.device = "/dev/ttyUSB0";
    r.status = cli::exit_verify_mismatch;
    r.result = "verify-mismatch";
    r.message = "verify \"failed\"\n\xff";
    r.seconds = 12.34567;
    std::string line = cli::log_line(r, 1798091718);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["time"], "2026-12-24T05:55:18Z");
    EXPECT_EQ(j["device"], "/dev/ttyUSB0");
    EXPECT_EQ(j["result"], "verify-mismatch");
    EXPECT_EQ(j["status"], 5);
    EXPECT_TRUE(j["backup"].is_null());
    EXPECT_DOUBLE_EQ(j["seconds"].get<double>(), 12.346);
    EXPECT_EQ(j["message"].get<std::string>().substr(0, 16), "verify \"failed\"\n");
}

} // namespace
