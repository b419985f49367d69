// The command line's radio commands run as the real program against the virtual radio over
// pseudo-terminals: read, write with backup and verify, verify, several radios at once, the
// log, the exit statuses and messages, Ctrl-C, and the ports given back after a signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <regex>
#include <set>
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

// Compares two images as raw memory, so a single differing byte anywhere, padding included, makes
// them unequal. sizeof on a reference gives the size of the struct itself, so the comparison
// covers the whole image.
bool same(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads a channel table file into an image. A file that does not parse is recorded as a failure
// but does not stop the test: the caller still gets an image back, so later comparisons fail as
// well.
eep load(const std::string &path)
{
    eep image{};
    EXPECT_TRUE(parse_ewd(read_text(path), image)) << path << " is not a channel table";
    return image;
}

// The program run once: its status, its output and its errors.
struct run_result {
    // Stays -1 when the program never started or could not be waited for. Otherwise it is the exit
    // status, or 128 plus the signal number when a signal ended the program.
    int status = -1;
    std::string out;
    std::string err;
};

// Starts the program with the arguments; its output and errors go to files in `dir`, or its
// errors to a terminal (a pseudo-terminal read here) when `errors_on_terminal`.
class program {
  public:
    // Sets up the child's three standard streams as spawn actions, then starts it at once. A
    // failed start is recorded as a test failure and leaves nothing for wait() or the destructor
    // to reap.
    program(const std::string &dir, const std::vector<std::string> &arguments,
            bool errors_on_terminal = false)
        : dir_(dir)
    {
        int terminal = -1;
        if (errors_on_terminal) {
            EXPECT_EQ(openpty(&master_, &terminal, nullptr, nullptr, nullptr), 0);
            // Non-blocking, so that errors() can take what has arrived so far and return, instead
            // of hanging until the program writes more.
            fcntl(master_, F_SETFL, O_NONBLOCK);
        }
        // The actions run in the child in the order they are added, before the program's own code;
        // this process's descriptors are not touched.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so a program that tried to ask a question would meet the end of
        // input and not wait for the person running the tests.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // O_TRUNC matters because runs in one directory share this file name: without it a shorter
        // output would keep the tail of the run before.
        posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (terminal >= 0) {
            // Descriptor 2 becomes the pseudo-terminal while output still goes to a file, which
            // lets a test see what the program draws for a person and keep its results apart.
            posix_spawn_file_actions_adddup2(&actions, terminal, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err.txt").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        // The actions must stay alive until the process has been spawned, which is why they are
        // destroyed only after this call.
        pid_ = spawn_process(RQ417_BINARY, arguments, actions);
        posix_spawn_file_actions_destroy(&actions);
        if (terminal >= 0) {
            // The child has its own copies by now. Giving up this one lets the terminal hang up
            // once the child's copies are gone.
            close(terminal);
        }
        EXPECT_GT(pid_, 0) << "cannot start " << RQ417_BINARY;
    }
    // Cleans up after a test that left early, for example by a failed ASSERT before wait(). The
    // child is killed and reaped so that it neither goes on using the radio nor stays as a zombie.
    ~program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }
    // Two copies would hold the same process number and descriptor, and both destructors would
    // kill and close them.
    program(const program &) = delete;
    program &operator=(const program &) = delete;

    // Must be called before wait(), which resets pid_ to -1, a value that kill() does not take for
    // one process.
    void signal(int sig) const { kill(pid_, sig); }
    // Gives everything written to standard error since the start, not just what is new, and may be
    // called again and again while the program runs. The file can be read afresh each time, but
    // bytes taken from a terminal are gone, so those are gathered in terminal_text_.
    std::string errors()
    {
        if (master_ < 0) {
            return read_text(dir_ + "/err.txt");
        }
        char buffer[4096];
        ssize_t n;
        // With nothing waiting, the non-blocking read returns -1 and ends the loop; it ends the
        // same way after the program has closed its side.
        while ((n = read(master_, buffer, sizeof buffer)) > 0) {
            terminal_text_.append(buffer, static_cast<std::size_t>(n));
        }
        return terminal_text_;
    }

    // Waits for the program to end and collects its status and texts. With a terminal it polls
    // every 10 ms and keeps emptying it; with files it can simply block. The object is spent
    // afterwards: the process number and the terminal are both reset.
    run_result wait()
    {
        run_result r;
        int status = 0;
        // The terminal is read while waiting, so the program never blocks on a full one.
        while (pid_ > 0 && master_ >= 0 && waitpid(pid_, &status, WNOHANG) == 0) {
            errors();
            usleep(10000);
        }
        // In terminal mode the loop above ended because waitpid() had already answered, so status
        // is filled in and a second wait would find no child. In file mode the waiting happens
        // here.
        if (pid_ > 0 && (master_ >= 0 || waitpid(pid_, &status, 0) == pid_)) {
            // A program killed by SIGTERM (15) gives 143, the same number a shell reports. A
            // program that catches the signal and exits with 143 gives the same value, so the two
            // cannot be told apart here.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // The child has been reaped and its number may be given to another process, so the
        // destructor must find nothing to kill.
        pid_ = -1;
        r.out = read_text(dir_ + "/out.txt");
        // Read once more after the end, and before the terminal is closed, to catch what was
        // written between the last poll and the exit.
        r.err = errors();
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
        return r;
    }

  private:
    std::string dir_;
    // Greater than 0 while there is a child to reap, -1 before the start and after wait().
    pid_t pid_ = -1;
    // Also tells the two modes apart: -1 means that the errors go to err.txt, anything else is the
    // terminal to read them from.
    int master_ = -1;
    std::string terminal_text_;
};

// Gives each test its own temporary directory and the virtual radios it starts. Images, backups,
// logs and outputs live in that directory, so tests do not see each other's files.
class cli_radio_test : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp() writes the chosen name over the XXXXXX, so this has to be a writable array and
        // not a pointer to a literal.
        char dir[] = "/tmp/rq417-cli-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        work = dir;
    }
    void TearDown() override
    {
        // The radios go first, since they keep their logs and saved memory in the directory that
        // is about to be removed.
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
        // The number is the count of radios before this one is added, so the first radio has
        // written0.ewd and sim0.log, the second written1.ewd and sim1.log. Tests use these names
        // directly.
        const std::string n = std::to_string(sims.size());
        write_text(work + "/radio" + n + ".ewd", ewd_text(memory));
        std::vector<std::string> args = {"--load", work + "/radio" + n + ".ewd", "--save",
                                         work + "/written" + n + ".ewd"};
        // The caller's options, such as --fault or --pace, follow the fixed ones.
        args.insert(args.end(), extra.begin(), extra.end());
        // The vector owns the process and keeps it until TearDown, so a radio lives through
        // several runs of the program and remembers what was written to it.
        sims.push_back(std::make_unique<sim_process>(RQ417_SIM_BINARY, args,
                                                     work + "/sim" + n + ".log"));
        EXPECT_FALSE(sims.back()->path().empty()) << "the virtual radio printed no device";
        return sims.back()->path();
    }

    // Runs the program to its end. The output files are reused by the next run, but the result
    // holds their text as strings, so it stays valid and two results can be compared.
    run_result run(const std::vector<std::string> &arguments)
    {
        program p(work, arguments);
        return p.wait();
    }

    // Writes an image as a channel table and returns its path. The same name used twice replaces
    // the earlier file, which loops over cases rely on.
    std::string file(const std::string &name, const eep &image)
    {
        std::string path = work + "/" + name;
        write_text(path, ewd_text(image));
        return path;
    }

    // Full paths of the backups in the order ls sorts them. When the directory does not exist ls
    // fails and the list is empty, so an empty result covers both "no directory" and "nothing in
    // it".
    std::vector<std::string> backups() const
    {
        std::vector<std::string> names;
        // The listing lies beside the backups directory, not in it, or it would be counted as a
        // backup.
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

    // The test's directory, without a slash at its end.
    std::string work;
    // A radio's index here is the number in its file names.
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
    // The texts are compared, not the parsed images, so the layout of the written file is checked
    // along with the bytes.
    EXPECT_EQ(read_text(work + "/copy.ewd"), ewd_text(memory));
    EXPECT_NE(r.out.find("read into"), std::string::npos) << r.out;
}

// The old content is deliberately not a channel table: finding it unchanged shows that the refused
// run did not touch the file, and the forced run must then replace the whole of it.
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

// The image file itself is given as the trace file, twice. Its text must survive at the front,
// with two traces after it.
TEST_F(cli_radio_test, a_trace_is_appended_and_never_replaces_a_file)
{
    // A mistyped --trace naming a channel table must not cost the table.
    const std::string image = file("image.ewd", pattern_image(25));
    const std::string before = read_text(image);
    const std::string device = radio(pattern_image(26));
    // Each run reads into a file of its own, copy0.ewd and copy1.ewd, because a second read into
    // the same name would be refused without --force.
    for (int run_no = 0; run_no < 2; ++run_no) {
        run_result r = run({"read", "--port", device, "-o", work + "/copy" +
                            std::to_string(run_no) + ".ewd", "--trace", image});
        EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    }
    const std::string after = read_text(image);
    // Fatal on purpose: if the file had become shorter than before, the substr() that follows
    // would throw.
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the file's text was replaced";
    const std::string traces = after.substr(before.size());
    std::size_t first = traces.find("trace of the clone cable");
    ASSERT_NE(first, std::string::npos) << traces;
    // Searching from one past the first heading finds the second run's heading and not the first
    // one again.
    EXPECT_NE(traces.find("trace of the clone cable", first + 1), std::string::npos)
        << "the second run's trace did not follow the first";
}

TEST_F(cli_radio_test, a_missing_port_is_a_transfer_failure_that_names_it)
{
    // A name inside the test's fresh directory, so it cannot exist by chance as a name under /dev
    // might.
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
        EXPECT_NE(r.err.find("Cannot open " + missing + ": no such device"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("rq417 ports"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A failure to open the port must come before anything is created: no output file from the
    // read, no backup from the write.
    EXPECT_FALSE(std::ifstream(work + "/copy.ewd").good());
    EXPECT_TRUE(backups().empty());
}

// True when the line is one a command writes on standard error besides its errors: a line of a
// file (NAME:LINE: reason, as a compiler has it) or a radio's progress (DEVICE: PHASE).
bool file_or_progress_line(const std::string &line)
{
    // Matches "image.ewd:257: reason". An ordinary error such as "rq417: write: ..." does not
    // match, because a blank and not a line number follows its first colon.
    static const std::regex file_line(R"(^[^ :]+:[0-9]+: .+)");
    // Matches a whole line such as "/dev/pts/3: write". Text after the phase, as in a failure
    // message, keeps the line from matching.
    static const std::regex progress(R"(^[^ ]+: (read|write|backup|verify)$)");
    return std::regex_match(line, file_line) || std::regex_match(line, progress);
}

// Runs one table of failures through the program and checks every line of standard error, so a
// message printed without the common prefix is caught even when the expected words are there too.
TEST_F(cli_radio_test, every_failure_goes_to_standard_error_after_rq417_and_the_command)
{
    const std::string missing = work + "/no-such-tty";
    const std::string image = file("image.ewd", pattern_image(27));
    write_text(work + "/bad.ewd", "not a channel table\r\n");
    struct {
        std::vector<std::string> args;
        // The command that the prefix must name. It is kept apart from args[0] because an option
        // may come first, as in the rows that begin with --trace.
        const char *command;
        int status;
        // A string and not a char pointer, since many rows build it from the test's own paths.
        std::string says; // on standard error
    } cases[] = {
        {{"read", "--port", missing, "-o", work + "/copy.ewd"},
         "read",
         cli::exit_transfer_failed,
         missing + ": FAILED: Cannot open " + missing},
        {{"read", "--port", missing, "-o", image}, "read", cli::exit_file_error, "exists"},
        {{"read", "--port", missing, "-o", work + "/copy.ewd", "--trace", work + "/no/t"},
         "read",
         cli::exit_file_error,
         "cannot write the trace file " + work + "/no/t"},
        {{"read", "-o", work + "/copy.ewd"}, "read", cli::exit_usage, "--port"},
        {{"write", image, "--port", missing, "--backup-dir", work + "/backups"},
         "write",
         cli::exit_transfer_failed,
         missing + ": FAILED: Cannot open " + missing},
        {{"write", image, "--port", missing, "--dry-run"},
         "write",
         cli::exit_transfer_failed,
         missing + ": FAILED: Cannot open " + missing},
        {{"write", work + "/none.ewd", "--port", missing},
         "write",
         cli::exit_file_error,
         work + "/none.ewd: cannot read"},
        {{"write", work + "/bad.ewd", "--port", missing},
         "write",
         cli::exit_file_error,
         "bad.ewd:2: "},
        {{"write", image, "--port", "/dev/a", "--port", "/dev/a"},
         "write",
         cli::exit_usage,
         "twice"},
        {{"write", image, "--port", missing, "--log", work + "/no/log"},
         "write",
         cli::exit_file_error,
         "cannot write the log " + work + "/no/log"},
        {{"write", image, "--port", missing, "--backup-dir", "/dev/null/backups"},
         "write",
         cli::exit_file_error,
         "nothing was written"},
        {{"write", image, "--port", missing, "--trace", work + "/no/t"},
         "write",
         cli::exit_file_error,
         "cannot write the trace file"},
        {{"verify", image, "--port", missing},
         "verify",
         cli::exit_transfer_failed,
         missing + ": FAILED: Cannot open " + missing},
        {{"verify", work + "/none.ewd", "--port", missing},
         "verify",
         cli::exit_file_error,
         "cannot read"},
        {{"verify", image, "--port", missing, "--port", missing},
         "verify",
         cli::exit_usage,
         "twice"},
        {{"--trace", work + "/no/t", "verify", image, "--port", missing},
         "verify",
         cli::exit_file_error,
         "cannot write the trace file"},
        {{"dump"}, "dump", cli::exit_usage, "give either"},
        {{"dump", "--port", missing}, "dump", cli::exit_transfer_failed, missing},
        {{"dump", work + "/none.ewd"}, "dump", cli::exit_file_error, "cannot read"},
        {{"diff", image}, "diff", 2, "give two images"},
        {{"diff", image, work + "/none.ewd"}, "diff", 2, "cannot read"},
        {{"check"}, "check", 2, "give either"},
        {{"check", "--port", missing}, "check", 2, missing},
        {{"check", work + "/none.ewd"}, "check", 2, "cannot read"},
        {{"export", work + "/none.ewd"}, "export", cli::exit_file_error, "cannot read"},
        {{"import", work + "/none.csv", "--into", image, "-o", work + "/new.ewd"},
         "import",
         cli::exit_file_error,
         "cannot read"},
        {{"load", work + "/none.txt", "-o", work + "/new.ewd"},
         "load",
         cli::exit_file_error,
         "cannot read"},
        {{"edit"}, "edit", cli::exit_usage, "give either"},
        {{"edit", "--port", missing, "--backup-dir", work + "/backups"},
         "edit",
         cli::exit_transfer_failed,
         missing},
        {{"--trace", work + "/t", "ports"}, "ports", cli::exit_usage, "opens no serial port"},
        {{"ports", "--frobnicate"}, "ports", cli::exit_usage, "unknown option"},
        {{"help", "frobnicate"}, "help", cli::exit_usage, "unknown command 'frobnicate'"},
    };
    // Collects the commands the table has exercised, for the check against the program's own list
    // at the end.
    std::set<std::string> covered;
    for (const auto &c : cases) {
        // Names the case in the failures reported inside this loop, which otherwise could not be
        // told apart.
        SCOPED_TRACE(c.args[0] + " " + c.says);
        covered.insert(c.command);
        run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Nothing of a failure on standard output: it holds results only.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        std::istringstream lines(r.err);
        std::string line;
        while (std::getline(lines, line)) {
            // After a usage error, where to read more.
            const std::string see = "rq417: see 'rq417 " + std::string(c.command) + " --help'";
            // Lines that need no prefix are skipped: file lines, progress lines and the one hint,
            // which for read is "rq417: see 'rq417 read --help'".
            if (!file_or_progress_line(line) && line != see) {
                // rfind() with position 0 can only match at the very start of the line, so
                // comparing with 0 asks "does it begin with this".
                EXPECT_EQ(line.rfind("rq417: " + std::string(c.command) + ": ", 0), 0u) << line;
            }
        }
    }
    // Every command has its failures in the table.
    for (const std::string &name : cli::command_names()) {
        // The names come from the program's code, so a new command fails here until it gets a row
        // in the table.
        EXPECT_EQ(covered.count(name), 1u) << name << " has no case here";
    }
}

TEST_F(cli_radio_test, usage_and_file_errors_have_their_statuses)
{
    // The ports in this table are no radio, so the statuses expected here have to come from checks
    // made before any transfer.
    const std::string image = file("image.ewd", pattern_image(24));
    write_text(work + "/bad.ewd", "not a channel table\r\n");
    std::string damaged = ewd_text(pattern_image(25));
    // The offset 7 skips the two characters of the line end and the five of "0FF0:", which leads
    // to the first digit. The 34 characters replaced are 32 hex digits and CR LF. Address 0FF0
    // begins the 256th block of 16 bytes, and one line stands before the data, hence
    // "damaged.ewd:257: 2 hex digits".
    damaged.replace(damaged.find("\r\n0FF0:") + 7, 34, "00\r\n"); // the last line cut short
    write_text(work + "/damaged.ewd", damaged);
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
         "bad.ewd:2: the file ends here, after 0 of its 256 data lines\n"},
        {{"verify", work + "/bad.ewd", "--port", "/dev/null"}, cli::exit_file_error,
         "bad.ewd:2: the file ends here, after 0 of its 256 data lines\n"},
        {{"write", work + "/damaged.ewd", "--port", "/dev/null"}, cli::exit_file_error,
         "damaged.ewd:257: 2 hex digits where 32 were expected\n"},
        {{"verify", work + "/damaged.ewd", "--port", "/dev/null"}, cli::exit_file_error,
         "damaged.ewd:257: 2 hex digits where 32 were expected\n"},
        {{"write", image, "--port", "/dev/null", "--log", work + "/no/dir/log"},
         cli::exit_file_error, "log"},
        {{"read", "--port", "/dev/null", "-o", work + "/x.ewd", "--trace", work + "/no/t"},
         cli::exit_file_error, "trace"},
    };
    for (const auto &c : cases) {
        run_result r = run(c.args);
        // The message carries the command and the expected words, as the table's rows have no
        // names of their own.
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
    // Pins the major version alone; what follows "1." may change without touching the test.
    EXPECT_EQ(r.out.rfind("rq417 1.", 0), 0u) << r.out;
    r = run({"ports", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("serial devices"), std::string::npos) << r.out;
}

TEST_F(cli_radio_test, the_trace_works_before_and_after_the_command)
{
    std::string device = radio(pattern_image(25));
    // The same read runs with --trace in front of the command and then behind its arguments.
    // --force is there because both runs write c.ewd.
    for (bool before : {true, false}) {
        // to_string() turns the bool into 1 or 0, so the runs trace into trace1.txt and trace0.txt
        // and the second cannot pass on the first one's text.
        const std::string trace = work + "/trace" + std::to_string(before) + ".txt";
        std::vector<std::string> args = {"read", "--port", device, "-o", work + "/c.ewd",
                                         "--force"};
        args.insert(before ? args.begin() : args.end(), {"--trace", trace});
        run_result r = run(args);
        EXPECT_EQ(r.status, cli::exit_ok) << r.err;
        // The frame that asks the radio for its memory must be in the trace, which shows that the
        // option was acted on and not merely accepted in that place.
        EXPECT_NE(read_text(trace).find(" TX 02 01 50 AE 03"), std::string::npos) << before;
    }
}

TEST(cli_manual_test, the_manual_page_covers_every_command_and_option)
{
    // The page is found from the path this source was compiled under, cut at the last "/tests/".
    // The build therefore has to pass a path that contains that directory.
    std::string source = __FILE__;
    std::string page = read_text(source.substr(0, source.rfind("/tests/")) + "/man/rq417.1");
    ASSERT_FALSE(page.empty());
    // The page is searched in its source form, where a hyphen of an option is written \-, so
    // --port appears as \-\-port and each backslash is doubled again for C++.
    for (const char *text :
         {".B rq417 read", ".B rq417 write", ".B rq417 verify", ".B rq417 ports", "\\-\\-port",
          "\\-\\-force", "\\-\\-backup\\-dir", "\\-\\-no\\-backup",
          "\\-\\-with\\-factory\\-data", "\\-\\-no\\-verify", "\\-\\-log",
          "\\-\\-trace", "\\-\\-com1", "\\-\\-com2", "\\-\\-mono", "EXIT STATUS",
          ".B 130", ".SH ENVIRONMENT", ".B NO_COLOR", ".B TERM", ".B XDG_STATE_HOME",
          ".BR VISUAL \", \" EDITOR", ".SH FILES", "bash-completion/completions/rq417",
          "RQ417.HLP", "TARN.HLP", "HELP.GLB", "backups/", ".B rq417 check", ".BR check ,",
          "\\-\\-strict", "\\-\\-replace"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// write

TEST_F(cli_radio_test, write_backs_up_keeps_the_radios_factory_data_and_verifies)
{
    // The radio's memory and the file come from different patterns, so the test can tell which of
    // the two each byte of the backup and of the result came from.
    const eep before = pattern_image(31);
    std::string device = radio(before);
    const eep image = pattern_image(32);
    const std::string path = file("image.ewd", image);
    run_result r = run({"write", path, "--port", device, "--backup-dir", work + "/backups"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;

    std::vector<std::string> kept = backups();
    // Fatal, because kept[0] is used right after it.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(same(load(kept[0]), before)) << "the backup is not the radio's memory before";
    // The user has to be told where the backup is, so its full path must be in the output.
    EXPECT_NE(r.out.find(kept[0]), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("written and verified"), std::string::npos) << r.out;

    eep expected = image;
    // The expected memory is the file's image with the factory data taken from the radio's memory
    // before the write.
    copy_hardware_group(expected, before);
    // Guards the test itself: if both patterns had the same factory data, the next check could not
    // show that the radio kept its own.
    EXPECT_FALSE(same(expected, image));
    EXPECT_TRUE(same(load(work + "/written0.ewd"), expected))
        << "the radio does not hold the file with its own factory data";

    // Its memory now is what was written: a read gives it back.
    r = run({"read", "--port", device, "-o", work + "/after.ewd"});
    EXPECT_EQ(r.status, cli::exit_ok);
    // The same radio process still runs, so this second command sees the memory the first one
    // left.
    EXPECT_TRUE(same(load(work + "/after.ewd"), expected));
}

TEST_F(cli_radio_test, without_a_backup_the_first_read_is_not_called_one)
{
    std::string device = radio(pattern_image(35));
    run_result r = run({"write", file("image.ewd", pattern_image(36)), "--port", device,
                        "--no-backup"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    // The two phases must follow each other directly. Even with --no-backup the memory is read
    // first, since the radio's factory data is needed for the image, but that phase has to be
    // shown as "read".
    EXPECT_NE(r.err.find(device + ": read\n" + device + ": write\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("backup"), std::string::npos) << r.err;
    EXPECT_TRUE(backups().empty());
}

TEST_F(cli_radio_test, write_with_factory_data_and_without_backup_writes_the_file_exactly)
{
    std::string device = radio(pattern_image(33));
    const eep image = pattern_image(34);
    // Both options together remove the two reasons for reading first: no backup is wanted and no
    // factory data has to be fetched.
    run_result r = run({"write", file("image.ewd", image), "--port", device, "--no-backup",
                        "--with-factory-data", "--backup-dir", work + "/backups", "--trace",
                        work + "/trace.txt"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    EXPECT_TRUE(backups().empty());
    // Compared with the plain image and not with a merged one: here the factory data in the file
    // goes to the radio too.
    EXPECT_TRUE(same(load(work + "/written0.ewd"), image));
    // No read before: the first frame on the line is the write request.
    std::string trace = read_text(work + "/trace.txt");
    std::smatch first;
    // Finds the first line marked TX after its time, device and process number, and captures the
    // frame's bytes. Were there a read first, its request would be captured instead of the
    // write's.
    ASSERT_TRUE(
        std::regex_search(trace, first, std::regex(R"(\n +\d+\.\d+ \S+\[\d+\] TX ([^\n]*)\n)")))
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
    // The radio's own log is the witness here: it records the requests that arrived, whatever the
    // program says it did.
    std::string log = read_text(work + "/sim0.log");
    int reads = 0;
    // Each hit is counted, then the search moves one past its start so that the same text is not
    // found again. The one read allowed is the backup; a verify would add a second.
    for (std::size_t at = 0; (at = log.find("read request", at)) != std::string::npos; ++at) {
        ++reads;
    }
    EXPECT_EQ(reads, 1) << log;
}

struct fault_case {
    // Becomes part of the test's name, for which GoogleTest takes letters, digits and underscores.
    const char *name;
    std::vector<std::string> sim;   // the radio's faults
    std::vector<std::string> extra; // more options of write
    int status;
    // The device's name is known only once the radio has started, so the table holds "@" and the
    // test fills it in.
    const char *message; // "@" stands for the device
    bool backup_named;   // the message names the backup to write back
};

// GoogleTest finds this function by its name and argument and calls it to show a parameter;
// without it a failure would print the struct as raw bytes.
void PrintTo(const fault_case &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the fixture, with its radio(), run() and backups(), to GoogleTest's parameter interface,
// so the test body runs once for each fault.
class cli_fault_test : public cli_radio_test, public ::testing::WithParamInterface<fault_case> {};

TEST_P(cli_fault_test, each_fault_gives_its_status_and_message)
{
    const fault_case &c = GetParam();
    std::vector<std::string> faults;
    // Each fault becomes two arguments for the virtual radio, so "nak:10" turns into --fault
    // nak:10.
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
    // The failure, with what to do, on standard error; nothing of it on standard output.
    std::string message = c.message;
    // Replaces every "@", since a message may name the device twice, as the one for no-echo does.
    // The search starts again from the front, so a device name must not contain "@" itself or the
    // loop would not end.
    for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@')) {
        message.replace(at, 1, device);
    }
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rq417: write: " + device + ": FAILED: "), std::string::npos) << r.err;
    // The faults must leave standard output empty, so a script that reads results there gets
    // nothing from a failed write.
    EXPECT_EQ(r.out, "");
    std::vector<std::string> kept = backups();
    // When the write had begun, the radio may hold a mixture, so the exact command that puts the
    // backup back has to be shown, and the backup must equal the memory before.
    if (c.backup_named) {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(same(load(kept[0]), before));
        EXPECT_NE(r.err.find("rq417 write --with-factory-data " + kept[0] + " --port " + device),
                  std::string::npos)
            << r.err;
    } else {
        // When nothing was written there is nothing to put back, and suggesting such a command
        // would mislead.
        EXPECT_EQ(r.err.find("--with-factory-data"), std::string::npos) << r.err;
    }
}

// The statuses are written as numbers, the way a calling script sees them: 4 for a failed
// transfer, 5 for a verify that found a difference. The lambda at the end names each test after
// its fault, so a single one can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(
    cli, cli_fault_test,
    ::testing::Values(
        // The backup read meets the fault first: nothing is written.
        fault_case{"no_answer", {"no-answer"}, {}, 4, "(RECEIVE DATA) !!! - no answer", false},
        // The cable's echo tells a silent radio from a port with no cable on it.
        fault_case{"no_answer_with_echo",
                   {"no-answer"},
                   {},
                   4,
                   ": the cable echoes, so check that the radio is switched on and set for cloning",
                   false},
        fault_case{"no_echo",
                   {"no-echo"},
                   {},
                   4,
                   "(RECEIVE DATA) !!! - no answer on @, not even the clone cable's echo: check "
                   "that it is the cable's port and that the cable is plugged into it (rq417 "
                   "ports --test @ tells)",
                   false},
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
                   "verify failed in DSORT_IDX_SHARP: 1 byte differs, at 0x0185",
                   true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// verify

TEST_F(cli_radio_test, verify_compares_with_the_radios_own_factory_data)
{
    const eep memory = pattern_image(51);
    std::string device = radio(memory);
    eep other_factory = memory;
    // XOR with a nonzero value changes the byte whatever the pattern put there. This byte belongs
    // to the factory data, which verify leaves out unless --with-factory-data is given.
    other_factory.IF[0] ^= 0x11;
    eep changed = memory;
    // One byte changes in each of two separate places outside the factory data, so the message
    // must count 2 and name the lower address first.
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
        // A match is a result (standard output), a mismatch a failure (standard error).
        const std::string &shown = c.status == cli::exit_ok ? r.out : r.err;
        EXPECT_NE(shown.find(c.says), std::string::npos) << c.name << "\n" << r.out << r.err;
        // The other stream must not carry the message, so a result is never reported in both
        // places.
        EXPECT_EQ((c.status == cli::exit_ok ? r.err : r.out).find(c.says), std::string::npos)
            << c.name << "\n"
            << r.out << r.err;
    }
}

// ---------------------------------------------------------------------------------------------
// Several radios

TEST_F(cli_radio_test, three_radios_in_parallel_one_failing)
{
    const eep image = pattern_image(61);
    // The elements of a braced list are evaluated from left to right, so devices[0] is radio 0,
    // and the index also fits written<N>.ewd and the pattern numbers 62, 63 and 64.
    std::vector<std::string> devices = {radio(pattern_image(62)),
                                        radio(pattern_image(63), {"--fault", "nak:10"}),
                                        radio(pattern_image(64))};
    const std::string log = work + "/log.jsonl";
    // A line from an earlier day, to show that the log is appended to and not begun anew.
    write_text(log, "{\"earlier\":true}\n");
    run_result r = run({"write", file("image.ewd", image), "--port", devices[0], "--port",
                        devices[1], "--port", devices[2], "--backup-dir", work + "/backups",
                        "--log", log, "--trace", work + "/trace.txt"});
    // One failing radio is enough for the failure status, although the other two were written and
    // verified.
    EXPECT_EQ(r.status, cli::exit_transfer_failed) << r.out << r.err;
    EXPECT_NE(r.out.find(devices[0] + ": ok"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("rq417: write: " + devices[1] +
                         ": FAILED: EEPROM WRITE ERROR "
                         "(RESPONSE) !!!"),
              std::string::npos)
        << r.err;
    // Standard output holds results, so the failed device must not be named there at all.
    EXPECT_EQ(r.out.find(devices[1]), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(devices[2] + ": ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 of 3 radios written and verified"), std::string::npos) << r.out;
    // Only the radios that worked are compared. Radio i began with pattern 62 + i, so radio 2 must
    // keep the factory data of pattern 64.
    for (int i : {0, 2}) {
        eep expected = image;
        copy_hardware_group(expected, pattern_image(62 + i));
        EXPECT_TRUE(same(load(work + "/written" + std::to_string(i) + ".ewd"), expected)) << i;
    }
    // The failing radio has its backup too, because its memory was read before the write that went
    // wrong.
    EXPECT_EQ(backups().size(), 3u);
    // One trace of all three lines: each line names its device and the run's process.
    const std::string trace = read_text(work + "/trace.txt");
    for (const auto &d : devices) {
        // Matches a blank, the device and a process number in brackets, so a frame is credited to
        // the right line although the three transfers write into one trace.
        const std::string who = " " + d + R"(\[\d+\] )";
        EXPECT_TRUE(std::regex_search(trace, std::regex(who + "TX 02 01 50 AE 03\n"))) << d;
        EXPECT_TRUE(std::regex_search(trace, std::regex(who + "TX 02 01 30 CE 03\n"))) << d;
    }

    std::istringstream lines(read_text(log));
    std::string line;
    std::vector<nlohmann::json> entries;
    while (std::getline(lines, line)) {
        // parse() throws on a line that is not complete JSON, so lines mixed up by the parallel
        // transfers would fail here.
        entries.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(entries.size(), 4u) << "the log keeps its earlier line and gets one per radio";
    for (int i = 0; i < 3; ++i) {
        // Entry 0 is the line that was there before. The new ones must follow in the order of the
        // --port options, not in the order the radios finished.
        const auto &e = entries[i + 1];
        EXPECT_EQ(e["device"], devices[i]);
        EXPECT_EQ(e["result"], i == 1 ? "transfer-failed" : "ok");
        EXPECT_TRUE(e["backup"].is_string());
        EXPECT_GT(e["seconds"].get<double>(), 0.0);
        EXPECT_TRUE(e["message"].is_string());
        // A UTC time such as 2026-12-24T05:55:18Z has 20 characters.
        EXPECT_EQ(e["time"].get<std::string>().size(), 20u) << e["time"];
    }
}

// ---------------------------------------------------------------------------------------------
// Signals: the port is always given back

// The exclusive flag of a tty, read through a descriptor of our own.
int exclusive_flag(const std::string &path)
{
    // O_NOCTTY keeps the device from becoming this process's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    int flag = -1;
    // Gives 1 while some process holds the device in exclusive mode and 0 when it is free; -1 is
    // kept for a device that could not be opened or asked.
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
    // In a helper, ASSERT returns from the helper alone, so the test that called it goes on with
    // the failure recorded.
    ASSERT_GE(fd, 0);
    termios t{};
    // The present settings are read first, so that only the speed and the two mode flags below are
    // changed.
    tcgetattr(fd, &t);
    // Echo and line editing would spoil a binary transfer, so a program has to switch them off
    // while it works. Finding them on again afterwards proves that the old settings were put back.
    t.c_lflag |= ECHO | ICANON;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    tcsetattr(fd, TCSANOW, &t);
    close(fd);
}

// Checks both halves of giving a port back: exclusive mode has been lifted, and the speed and
// flags chosen by set_cooked_1200() are in force again. That function must have run before the
// program started, or there is nothing to recognise.
void expect_given_back(const std::string &path)
{
    EXPECT_EQ(exclusive_flag(path), 0) << "the port was left in exclusive mode";
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    close(fd);
    EXPECT_EQ(cfgetospeed(&t), B1200) << "the port's settings were not restored";
    // Both flags have to be set; comparing with the full mask fails if one of them is missing.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
}

// Calls `text` about 50 times a second until its result contains `what`, and returns false when
// the time is up. For 20 seconds that is 1000 tries of 20 ms. `text` may do work as well, such as
// emptying a terminal.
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
    // Done before the program starts, so that these are the settings it finds and has to restore.
    set_cooked_1200(device);
    program p(work, {"write", file("image.ewd", pattern_image(72)), "--port", device,
                     "--backup-dir", work + "/backups"});
    // The signal must come during the write, not during the backup read, so the test waits for the
    // progress line of that phase.
    ASSERT_TRUE(wait_for_text([&] { return p.errors(); }, device + ": write", 20)) << p.errors();
    // Lets some blocks go out first. It relies on the paced radio still being busy with the write
    // after 0.3 seconds.
    usleep(300000);
    p.signal(SIGINT);
    run_result r = p.wait();
    EXPECT_EQ(r.status, cli::exit_interrupted) << r.out << r.err;
    EXPECT_NE(r.err.find("interrupted during the write at block"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("partial image"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    std::vector<std::string> kept = backups();
    // The backup was finished before the write began, so the interruption must leave it in place
    // and the message must name it.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(r.err.find("rq417 write --with-factory-data " + kept[0]), std::string::npos);
    expect_given_back(device);
}

TEST_F(cli_radio_test, a_second_signal_ends_at_once_and_gives_the_port_back)
{
    std::string device = radio(pattern_image(73), {"--pace"});
    set_cooked_1200(device);
    program p(work, {"read", "--port", device, "-o", work + "/copy.ewd"});
    // The radio's log is watched, not the program's output: a request that has arrived there
    // proves that the port is open and the transfer running.
    ASSERT_TRUE(wait_for_text([&] { return read_text(work + "/sim0.log"); }, "read request", 20));
    EXPECT_EQ(exclusive_flag(device), 1) << "the transfer does not hold the port exclusively";
    p.signal(SIGTERM);
    // Two equal signals sent at once could merge into one while the first is still pending. The
    // pause keeps them apart, yet is short enough for the second to come before the first has
    // ended the program.
    usleep(50000);
    p.signal(SIGTERM);
    run_result r = p.wait();
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    // The status alone would also fit a program simply killed by SIGTERM; this message shows that
    // it gave the port back itself.
    EXPECT_NE(r.err.find("given back"), std::string::npos) << r.err;
    expect_given_back(device);
    // An interrupted read must not leave a file that could be taken for a full copy.
    EXPECT_FALSE(std::ifstream(work + "/copy.ewd").good());
}

// The screen program: a terminating signal during a transfer gives the port back as it gives
// the terminal back.
TEST_F(cli_radio_test, the_screen_program_gives_the_port_back_on_a_terminating_signal)
{
    std::string device = radio(pattern_image(74), {"--pace"});
    set_cooked_1200(device);
    // The device's settings are set once, before the loop, so each round depends on the one before
    // having restored them.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        int master = -1;
        // 25 rows and 80 columns, given before the start, so the screen program finds a terminal
        // of a known size.
        winsize size{25, 80, 0, 0};
        // The child gets the new pseudo-terminal as its controlling terminal and as its three
        // standard streams, which a full-screen program needs.
        pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TERM", "xterm", 1);
            execl(RQ417_BINARY, RQ417_BINARY, "--com1", device.c_str(), nullptr);
            // Reached only when execl() failed. _exit() skips the exit handlers and buffers copied
            // from the test process, and 127 then fails the status check below.
            _exit(127);
        }
        std::string screen;
        // Takes whatever the program has drawn, without waiting, and returns all of it so far.
        // Calling it regularly also keeps the program from blocking on a full terminal.
        auto drain = [&] {
            char buffer[4096];
            pollfd pf{master, POLLIN, 0};
            while (poll(&pf, 1, 0) > 0) {
                ssize_t n = read(master, buffer, sizeof buffer);
                // After the program has gone, poll() goes on reporting the hang-up, so without
                // this exit the loop would spin forever.
                if (n <= 0) {
                    break;
                }
                screen.append(buffer, static_cast<std::size_t>(n));
            }
            return screen;
        };
        ASSERT_TRUE(wait_for_text(drain, "MENU", 10)) << "no Top menu";
        // The radio's log still holds the requests of earlier rounds. Its length now marks where
        // this round's text begins, and the wait below searches just what follows.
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
        // Allows up to 250 steps of 20 ms, about 5 seconds, and keeps reading the screen so that
        // the program can finish its last output.
        for (int i = 0; i < 250 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
            drain();
            usleep(20000);
        }
        // If the loop has already reaped the child, this call returns -1 and leaves status alone;
        // 0 means it is still running, so it is killed and the failure recorded.
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end on signal " << sig;
        }
        close(master);
        // Stricter than program::wait(): the program must have exited by itself with 128 plus the
        // signal, and dying from the signal does not count.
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
        // True when the arguments belong to a command, false when they are for the screen program.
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
        {{"wirte", "radio.ewd"}, true}, // a mistyped command, told as such
        {{"--mono", "exprot"}, true},
        {{"Radio"}, false}, // no command word: a file name for the screen program
        {{"radio.ewd"}, false},
        {{"/tmp"}, false},
    };
    for (auto &c : cases) {
        // The argument vector begins with the program's name, as main() receives it.
        std::vector<std::string> args = {"rq417"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv;
        for (auto &a : args) {
            // The pointers lead into the strings of args, so args must not grow or change after
            // this loop.
            argv.push_back(a.data());
        }
        // Ends the array as the C convention has it; the count passed below leaves this entry out.
        argv.push_back(nullptr);
        EXPECT_EQ(cli::is_command_line(static_cast<int>(args.size()), argv.data()), c.command)
            << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(cli_pieces_test, backup_names_hold_the_time_and_a_safe_device_name)
{
    const long long t = 1798091718; // 2026-12-24 05:55:18 UTC
    // The names show the rules: a leading /dev/ is dropped, and slashes and blanks become
    // underscores. For "../x y" the first dot becomes an underscore as well, which gives "_._x_y"
    // behind the time and a hyphen, so no part of a device name can lead out of the backup
    // directory.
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
    // The values are copied before the first setenv(), which may make the pointers from getenv()
    // useless as text. Afterwards the pointers just tell whether a variable was set at all.
    std::string saved_state = state ? state : "";
    std::string saved_home = home ? home : "";
    setenv("HOME", "/home/tech", 1);
    setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(cli::default_backup_dir(), "/var/state/rq417/backups");
    // A relative value is ignored, as the XDG rules want, and the directory under HOME is used as
    // if the variable were not set.
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(cli::default_backup_dir(), "/home/tech/.local/state/rq417/backups");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(cli::default_backup_dir(), "/home/tech/.local/state/rq417/backups");
    // An unset variable is removed again rather than set to an empty text, so later tests in this
    // process see the environment as it was. The checks above are EXPECTs, so a failed one still
    // gets here.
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
    // Plain files do, as the listing goes by names. ttyS0 and null are there to be left out, and
    // the USB names are created out of order to show that the result is sorted.
    for (const char *name : {"ttyUSB1", "ttyACM0", "ttyS0", "null", "ttyUSB0"}) {
        write_text(root + "/" + name, "");
    }
    // The link is relative, as on a real system: two steps up from serial/by-id is the root.
    ASSERT_EQ(symlink("../../ttyUSB1", (root + "/serial/by-id/usb-FTDI_A1-port0").c_str()), 0);
    std::vector<cli::serial_device> found = cli::list_serial_devices(root, root + "/sys");
    std::vector<std::string> shown;
    for (const auto &d : found) {
        // Joins path and target into one text, so that the order and both parts can be compared in
        // a single check.
        shown.push_back(d.path + (d.target.empty() ? "" : " -> " + d.target));
    }
    char real[PATH_MAX];
    // Targets are reported with links resolved, so the expected text needs the real root in case
    // /tmp is itself a link.
    ASSERT_NE(realpath(root.c_str(), real), nullptr);
    // The names under by-id come first, then the plain ones in order. ttyUSB1 appears twice, once
    // through its link and once under its own name.
    std::vector<std::string> expected = {
        root + "/serial/by-id/usb-FTDI_A1-port0 -> " + real + "/ttyUSB1",
        root + "/ttyACM0",
        root + "/ttyUSB0",
        root + "/ttyUSB1",
    };
    EXPECT_EQ(shown, expected);
    std::string command = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A missing device directory is no error and gives an empty list.
    EXPECT_TRUE(cli::list_serial_devices(root, root + "/sys").empty());
}

TEST(cli_pieces_test, mismatches_name_the_first_addresses)
{
    eep a = pattern_image(81);
    eep b = a;
    // Starts with an impossible value, so the 0 checked below must have been written by the call.
    int count = -1;
    EXPECT_EQ(cli::describe_mismatch(a, b, 4, count), "");
    EXPECT_EQ(count, 0);
    // Five bytes in rising order. Flipping every bit makes each differ, whatever the pattern
    // holds.
    for (std::size_t at : {0x010u, 0x011u, 0x200u, 0x7FFu, 0xFFFu}) {
        image_bytes(b)[at] = static_cast<u8>(image_bytes(a)[at] ^ 0xFF);
    }
    // The limit of 2 shortens the text, not the count: two addresses are named, yet all five
    // differences are counted.
    std::string text = cli::describe_mismatch(a, b, 2, count);
    EXPECT_EQ(count, 5);
    char first[64];
    // The first image is the expected side and the second the one read. The values are given for
    // the first address, and the next address follows directly.
    std::snprintf(first, sizeof first, "0x0010 (expected 0x%02X, read 0x%02X), 0x0011",
                  image_bytes(a)[0x10], image_bytes(b)[0x10]);
    EXPECT_EQ(text.rfind(first, 0), 0u) << text;
    // The last five characters are a comma, a blank and three dots, which show that more
    // differences follow.
    EXPECT_EQ(text.substr(text.size() - 5), ", ...") << text;
    EXPECT_EQ(text.find("0x0200"), std::string::npos) << text;
}

TEST(cli_pieces_test, a_log_line_is_one_json_object)
{
    cli::radio_result r;
    r.device = "/dev/ttyUSB0";
    r.status = cli::exit_verify_mismatch;
    r.result = "verify-mismatch";
    // Holds what could break a one-line record: quotes, a line end and a byte that is not valid
    // UTF-8.
    r.message = "verify \"failed\"\n\xff";
    r.seconds = 12.34567;
    std::string line = cli::log_line(r, 1798091718);
    // The line end in the message must be escaped, or one record would take two lines of the log.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["time"], "2026-12-24T05:55:18Z");
    EXPECT_EQ(j["device"], "/dev/ttyUSB0");
    EXPECT_EQ(j["result"], "verify-mismatch");
    EXPECT_EQ(j["status"], 5);
    // No backup was set in the result, and that must be written as null rather than as an empty
    // text.
    EXPECT_TRUE(j["backup"].is_null());
    // Seconds are rounded to three decimals: 12.34567 becomes 12.346.
    EXPECT_DOUBLE_EQ(j["seconds"].get<double>(), 12.346);
    // The first 16 characters are the message up to and including its line end. What the invalid
    // byte turns into is left open.
    EXPECT_EQ(j["message"].get<std::string>().substr(0, 16), "verify \"failed\"\n");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The conventions every command keeps: its help, its errors, its files

// The exit statuses a command's help lists in its table.
std::set<int> listed_statuses(const std::string &help)
{
    std::set<int> statuses;
    // Matching starts at the table, so numbers elsewhere in the help are not taken for statuses. A
    // help without a table gives an empty set.
    const std::size_t table = help.find("Exit status");
    if (table == std::string::npos) {
        return statuses;
    }
    std::istringstream in(help.substr(table));
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        // A row is two blanks, the number, at least two blanks and a text, so "  3    file error"
        // gives 3. Continuation lines, which do not begin with a number, are passed over.
        if (std::regex_match(line, m, std::regex(R"(  (\d+) {2,}\S.*)"))) {
            statuses.insert(std::stoi(m[1]));
        }
    }
    return statuses;
}

TEST_F(cli_radio_test, every_commands_help_fits_80_columns_and_lists_its_own_exit_statuses)
{
    const std::vector<std::string> names = cli::command_names();
    // Without a lower bound, an empty list of names would let the loops below pass without
    // checking anything.
    ASSERT_GE(names.size(), 9u);
    std::vector<std::vector<std::string>> calls = {{"help"}};
    for (const std::string &name : names) {
        // Both ways of asking for help are run for each command, along with the plain help.
        calls.push_back({name, "--help"});
        calls.push_back({"help", name});
    }
    for (const auto &call : calls) {
        run_result r = run(call);
        const std::string what = call[0] + (call.size() > 1 ? " " + call[1] : "");
        EXPECT_EQ(r.status, cli::exit_ok) << what << "\n" << r.err;
        EXPECT_TRUE(r.err.empty()) << what << "\n" << r.err;
        EXPECT_NE(r.out.find("Exit status"), std::string::npos) << what;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_LE(line.size(), 80u) << what << ": " << line;
        }
    }
    // The screen program's own help fits too.
    run_result screen = run({"--help"});
    EXPECT_EQ(screen.status, cli::exit_ok);
    std::istringstream lines(screen.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    // `help COMMAND` is `COMMAND --help`.
    EXPECT_EQ(run({"help", "write"}).out, run({"write", "--help"}).out);

    // Each command's table holds its own statuses; the several-radio rule only where several
    // radios are taken; --trace only where a port is opened.
    struct {
        const char *name;
        std::set<int> statuses;
        // Whether the help explains what happens with several radios.
        bool fleet;
        bool trace;
    } cases[] = {
        {"read", {0, 2, 3, 4, 130}, false, true},
        {"write", {0, 1, 2, 3, 4, 5, 130}, true, true}, // 1: --dry-run would change the radio
        {"verify", {0, 2, 3, 4, 5, 130}, true, true},
        {"ports", {0, 2, 4, 130}, false, false}, // 4, 130: --test
        {"dump", {0, 2, 3, 4, 130}, false, true},
        {"diff", {0, 1, 2, 130}, false, true},
        {"export", {0, 2, 3}, false, false},
        {"import", {0, 2, 3}, false, false},
        {"load", {0, 2, 3}, false, false},
        {"edit", {0, 2, 3, 4, 5, 6, 130}, false, true},
        {"help", {0, 2}, false, false},
    };
    for (const auto &c : cases) {
        const std::string help = run({c.name, "--help"}).out;
        // The sets must be equal, so a status missing from the help fails as much as one the
        // command does not have.
        EXPECT_EQ(listed_statuses(help), c.statuses) << c.name << "\n" << help;
        EXPECT_EQ(help.find("With several radios") != std::string::npos, c.fleet) << c.name;
        EXPECT_EQ(help.find("--trace") != std::string::npos, c.trace) << c.name;
    }
    // verify keeps no backup and writes no log: its file errors are the image and the trace.
    const std::string verify = run({"verify", "--help"}).out;
    EXPECT_NE(verify.find("  3    file error (the image file or the trace)\n"), std::string::npos)
        << verify;
    // Since verify makes no backup, a mention of one would be text carried over from write.
    EXPECT_EQ(verify.find("backup"), std::string::npos) << verify;
}

TEST_F(cli_radio_test, unknown_commands_are_named_with_the_nearest_one)
{
    struct {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{"wirte"}, "rq417: unknown command 'wirte' (did you mean 'write'?)\n"},
        {{"wirte", "radio.ewd", "--port", "X"},
         "rq417: unknown command 'wirte' (did you mean 'write'?)\n"},
        {{"--trace", "t.txt", "exprot", "a.ewd"},
         "rq417: unknown command 'exprot' (did you mean 'export'?)\n"},
        {{"dum"}, "rq417: unknown command 'dum' (did you mean 'dump'?)\n"},
        {{"frobnicate"}, "rq417: unknown command 'frobnicate' (rq417 help lists the commands)\n"},
        {{"help", "verfiy"}, "rq417: help: unknown command 'verfiy' (did you mean 'verify'?)\n"},
    };
    for (const auto &c : cases) {
        run_result r = run(c.args);
        EXPECT_EQ(r.status, cli::exit_usage) << c.args[0];
        // The whole of standard error is compared, so the hint has to be the single line printed.
        EXPECT_EQ(r.err, c.says);
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_FALSE(std::ifstream(work + "/t.txt").good()) << "an unknown command opened a trace";
    run_result r = run({"help"});
    EXPECT_EQ(r.status, cli::exit_ok);
    for (const std::string &name : cli::command_names()) {
        // Looks for the name at the start of a line, after two blanks and with a blank behind it,
        // so that a name within a sentence or a longer word does not count.
        EXPECT_NE(r.out.find("\n  " + name + " "), std::string::npos) << name << "\n" << r.out;
    }
}

TEST_F(cli_radio_test, option_errors_carry_the_prefix_and_name_an_unknown_option_first)
{
    // Several rows have more than one mistake: read --bogus also lacks --port. The unknown option
    // must be named first, because a mistyped option is often the cause of the missing one.
    const std::string image = file("image.ewd", pattern_image(81));
    struct {
        std::vector<std::string> args;
        const char *first_line;
    } cases[] = {
        {{"read", "--bogus"}, "rq417: read: unknown option '--bogus'"},
        {{"read", "--froce", "-o", work + "/x.ewd"},
         "rq417: read: unknown option '--froce' (did you mean '--force'?)"},
        {{"write", image, "--port", "/dev/null", "--no-verfy"},
         "rq417: write: unknown option '--no-verfy' (did you mean '--no-verify'?)"},
        {{"read", "-o", work + "/x.ewd"}, "rq417: read: --port is required"},
        {{"write", image, "other.ewd", "--port", "/dev/null"},
         "rq417: write: unexpected argument 'other.ewd'"},
        {{"--bogus", "ports"}, "rq417: ports: unknown option '--bogus'"},
        {{"ports", "--port"}, "rq417: ports: unknown option '--port'"},
    };
    for (const auto &c : cases) {
        run_result r = run(c.args);
        EXPECT_EQ(r.status, cli::exit_usage) << c.first_line;
        // Takes the text up to the first line end and compares it exactly; the lines after it need
        // just the prefix.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line) << r.err;
        std::istringstream in(r.err);
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_EQ(line.rfind("rq417: ", 0), 0u) << line;
        }
    }
    // Commands that open no port have no --trace, and one given before them is refused.
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"ports"}, {"export", image, "-o", work + "/o.csv"},
          {"import", work + "/o.csv", "--into", image, "-o", work + "/o.ewd"}}) {
        // The files named here do not have to exist, since the refusal must come from the
        // arguments, before a file is read.
        std::vector<std::string> args = {"--trace", work + "/t.txt"};
        args.insert(args.end(), command.begin(), command.end());
        run_result r = run(args);
        EXPECT_EQ(r.status, cli::exit_usage) << command[0] << r.err;
        EXPECT_NE(r.err.find("opens no serial port"), std::string::npos) << r.err;
    }
}

TEST_F(cli_radio_test, no_command_replaces_a_file_without_force_or_writes_into_a_directory)
{
    // Fills the global EEPROM, which is copied on the next line, so the order of the two matters.
    data_init();
    const eep image = EEPROM; // the blank image: one that has a CSV form
    const std::string ewd = file("image.ewd", image);
    const std::string device = radio(image);
    run_result exported = run({"export", ewd});
    ASSERT_EQ(exported.status, cli::exit_ok) << exported.err;
    // The exported text serves as the input of the import case, so export and import together must
    // give back the image they started from.
    write_text(work + "/list.csv", exported.out);
    const std::string target = work + "/target";
    mkdir((work + "/dir").c_str(), 0755);
    // Each row must end with the output path: the directory checks below replace the last
    // argument.
    struct {
        std::vector<std::string> args;
        std::string expected; // the target's contents after --force
    } cases[] = {
        {{"read", "--port", device, "-o", target}, ewd_text(image)},
        {{"export", ewd, "-o", target}, exported.out},
        {{"import", work + "/list.csv", "--into", ewd, "-o", target}, ewd_text(image)},
    };
    for (const auto &c : cases) {
        const std::string &command = c.args[0];
        // Written anew for each case, because the forced run of the case before has replaced it.
        write_text(target, "keep me");
        run_result r = run(c.args);
        EXPECT_EQ(r.status, cli::exit_file_error) << command << "\n" << r.err;
        EXPECT_NE(r.err.find(target + " exists: give --force to replace it"), std::string::npos)
            << command << "\n" << r.err;
        EXPECT_EQ(read_text(target), "keep me") << command;

        std::vector<std::string> forced = c.args;
        forced.push_back("--force");
        r = run(forced);
        EXPECT_EQ(r.status, cli::exit_ok) << command << "\n" << r.err;
        EXPECT_EQ(read_text(target), c.expected) << command;

        // A directory is named as one at once, --force or not, before any port is opened.
        for (const std::string &dir : {work + "/dir", work + "/dir/"}) {
            std::vector<std::string> into = c.args;
            // Swaps the target, which is the last argument, for the directory.
            into.back() = dir;
            into.push_back("--force");
            r = run(into);
            EXPECT_EQ(r.status, cli::exit_file_error) << command << "\n" << r.err;
            EXPECT_NE(r.err.find(dir + " is a directory"), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("ok"), std::string::npos) << r.out;
        }
    }
}

TEST_F(cli_radio_test, what_can_be_checked_without_the_radio_is_checked_before_the_first_byte)
{
    const std::string image = file("image.ewd", pattern_image(83));
    const std::string device = radio(pattern_image(84));
    // A plain file in a directory's place: it can neither be the backup directory nor have one
    // created below it.
    write_text(work + "/plain", "a file, not a directory");
    mkdir((work + "/out").c_str(), 0755);
    struct {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{"write", image, "--port", device, "--backup-dir", work + "/plain/backups"},
         "plain/backups"},
        {{"write", image, "--port", device, "--backup-dir", work + "/plain"},
         "plain is not a directory"},
        {{"write", image, "--port", device, "--backup-dir", work + "/b", "--log",
          work + "/out"},
         "cannot write the log"},
        {{"read", "--port", device, "-o", work + "/out"}, "is a directory"},
        {{"edit", "--port", device, "--backup-dir", work + "/plain"}, "plain is not a directory"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--trace", work + "/trace.txt"});
        run_result r = run(args);
        EXPECT_EQ(r.status, cli::exit_file_error) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::regex_search(read_text(work + "/trace.txt"), std::regex(R"(\d TX )")))
            << c.says << ": a byte went to the port first";
    }
    // The virtual radio saves its memory after a write, so a missing file means that no write took
    // place.
    EXPECT_FALSE(std::ifstream(work + "/written0.ewd").good()) << "the radio was written";
}

TEST_F(cli_radio_test, ctrl_c_shows_interrupted_on_the_progress_line)
{
    std::string device = radio(pattern_image(85), {"--pace"});
    // The last argument sends the errors to a pseudo-terminal, because this test is about a
    // progress line that is redrawn in place.
    program p(work, {"read", "--port", device, "-o", work + "/copy.ewd"}, true);
    // The opening bracket of the bar shows that the read has begun; the signal must not come
    // before that.
    ASSERT_TRUE(wait_for_text([&] { return p.errors(); }, "read    [", 20)) << p.errors();
    usleep(300000);
    p.signal(SIGINT);
    run_result r = p.wait();
    EXPECT_EQ(r.status, cli::exit_interrupted) << r.out << r.err;
    // The last progress line, above the failure's own.
    const std::size_t drawn = r.err.rfind("\x1b[K" + device);
    ASSERT_NE(drawn, std::string::npos) << r.err;
    // Skips the three characters of the escape sequence, so the text begins with the device.
    const std::string last = r.err.substr(drawn + 3);
    EXPECT_EQ(last.substr(0, last.find_first_of("\r\n")), device + "  interrupted") << r.err;
    EXPECT_NE(r.err.find("rq417: read: " + device + ": FAILED: interrupted: nothing was saved"),
              std::string::npos)
        << r.err;
    // The search tells capitals from small letters: FAILED belongs in the message above, but the
    // progress line must not call an interrupted transfer "failed".
    EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
    // The message of the first Ctrl-C stays: the line is drawn afresh below it, not over it.
    const std::string said = "(again to quit at once)\r\n";
    const std::size_t at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The four characters are a carriage return and the clearing sequence. Directly behind the
    // message's line end they act on the new line, so the message stays readable.
    EXPECT_EQ(r.err.compare(at + said.size(), 4, "\r\x1b[K"), 0) << r.err;
}

TEST_F(cli_radio_test, a_verify_mismatch_names_the_fields_then_the_addresses)
{
    const eep memory = pattern_image(86);
    std::string device = radio(memory);
    eep changed = memory;
    // Two single-byte changes in two different fields, so diff must print two lines and verify
    // must name both.
    changed.B_CH[1][2].RXF[1] ^= 0x01;
    changed.DIALER[3].COM[0] ^= 0x20;
    const std::string path = file("image.ewd", changed);
    run_result r = run({"verify", path, "--port", device});
    EXPECT_EQ(r.status, cli::exit_verify_mismatch) << r.out << r.err;
    // The names diff prints, in its order.
    run_result d = run({"diff", path, "--port", device});
    ASSERT_EQ(d.status, cli::exit_differ) << d.err;
    std::vector<std::string> fields;
    std::istringstream in(d.out);
    std::string line;
    while (std::getline(in, line)) {
        // The field's name is what stands before the first colon and blank.
        fields.push_back(line.substr(0, line.find(": ")));
    }
    ASSERT_EQ(fields.size(), 2u) << d.out;
    // Indices count from 0 in the image and from 1 in the text, so B_CH[1] is shown as bank 2.
    EXPECT_NE(fields[0].find("bank 2 channel"), std::string::npos) << fields[0];
    // Built from what diff printed, so the two commands cannot drift apart in how they name a
    // field or in which order.
    const std::string says = "verify failed in " + fields[0] + ", " + fields[1] +
                             ": 2 bytes differ, first at 0x0361";
    EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;
    EXPECT_NE(r.err.find("; rq417 diff " + path + " --port " + device + " shows them all"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(cli_radio_test, a_trace_or_log_that_cannot_be_written_fails_the_command_after_the_transfer)
{
    // /dev/full can be opened like any file but refuses each write for lack of space. That gets
    // past a check made when the file is opened and brings the error out later, when text is
    // really written.
    const eep memory = pattern_image(87);
    const std::string device = radio(memory);
    const std::string image = file("image.ewd", pattern_image(88));
    struct {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{"read", "--port", device, "-o", work + "/copy.ewd", "--trace", "/dev/full"},
         cli::exit_file_error, "cannot write the trace file /dev/full: No space left on device"},
        {{"dump", "--port", device, "--trace", "/dev/full"}, cli::exit_file_error,
         "cannot write the trace file /dev/full: No space left on device"},
        {{"diff", image, "--port", device, "--trace", "/dev/full"}, 2,
         "cannot write the trace file /dev/full: No space left on device"},
        {{"write", image, "--port", device, "--no-backup", "--log", "/dev/full"},
         cli::exit_file_error, "cannot write the log /dev/full: No space left on device"},
    };
    for (const auto &c : cases) {
        run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("rq417: " + c.args[0] + ": " + c.says), std::string::npos) << r.err;
    }
    // The transfers went on: the file was read, the radio written.
    EXPECT_EQ(read_text(work + "/copy.ewd"), ewd_text(memory));
    // Saved by the radio after a write, so its presence shows that the failing log did not hold
    // the write back.
    EXPECT_TRUE(std::ifstream(work + "/written0.ewd").good());
}

// The words the completion offers after `rq417 WORDS...` (the last word being completed), in
// the directory `dir`.
std::vector<std::string> completions(const std::string &dir, const std::string &words)
{
    // The completion script lies beside the program, under the program's name with a suffix.
    const std::string script = std::string(RQ417_BINARY) + ".bash-completion";
    const std::string out = dir + "/completion.txt";
    // Does what bash does on Tab: loads the script, passed as $0, fills COMP_WORDS and COMP_CWORD,
    // calls _rq417 and prints COMPREPLY sorted. `words` ends up inside single quotes, so it must
    // not contain one; an empty word to complete is written as two double quotes. The outer shell
    // creates completion.txt before bash runs, so that file is among the names offered.
    const std::string command = "cd '" + dir + "' && bash -c '. \"$0\"; COMP_WORDS=(" + words +
                                "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                "_rq417; printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort' '" +
                                script + "' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> words_out;
    std::istringstream in(read_text(out));
    std::string w;
    while (std::getline(in, w)) {
        // With no offers printf still prints one empty line, which must not count as a word.
        if (!w.empty()) {
            words_out.push_back(w);
        }
    }
    return words_out;
}

TEST_F(cli_radio_test, the_bash_completion_offers_commands_options_files_and_ports)
{
    // The installed script is the program's own.
    run_result r = run({"bash-completion"});
    ASSERT_EQ(r.status, cli::exit_ok);
    EXPECT_EQ(read_text(std::string(RQ417_BINARY) + ".bash-completion"), r.out);

    const std::string dir = work + "/files";
    mkdir(dir.c_str(), 0755);
    // Upper and lower case endings are mixed to show that the choice by ending ignores case.
    // readme has no ending at all, and the directory must be offered so that one can go on into
    // it.
    write_text(dir + "/a.ewd", "x");
    write_text(dir + "/B.EWD", "x");
    write_text(dir + "/c.csv", "x");
    write_text(dir + "/notes.txt", "x");
    write_text(dir + "/Dump.JSON", "x");
    write_text(dir + "/readme", "x");
    mkdir((dir + "/sub").c_str(), 0755);
    using list = std::vector<std::string>;
    EXPECT_EQ(completions(dir, "rq417 wr"), list{"write"});
    EXPECT_EQ(completions(dir, "rq417 --trace t.txt d"), (list{"diff", "dump"}));
    EXPECT_EQ(completions(dir, "rq417 read --f"), list{"--force"});
    EXPECT_EQ(completions(dir, "rq417 import \"\""), (list{"c.csv", "sub"}));
    EXPECT_EQ(completions(dir, "rq417 export a.ewd -o \"\""), (list{"c.csv", "sub"}));
    // In byte order, capitals before small letters, as sort gives it in the C locale.
    const list any_file{"B.EWD",     "Dump.JSON", "a.ewd", "c.csv", "completion.txt",
                        "notes.txt", "readme",    "sub"};
    EXPECT_EQ(completions(dir, "rq417 write a.ewd --log \"\""), any_file);
    EXPECT_EQ(completions(dir, "rq417 write a.ewd --backup-dir \"\""), list{"sub"});
    EXPECT_EQ(completions(dir, "rq417 help ver"), list{"verify"});
    // Where a command takes an image, its texts (.txt, .json) are offered beside the .EWD.
    const list image{"B.EWD", "Dump.JSON", "a.ewd", "completion.txt", "notes.txt", "sub"};
    for (const char *words :
         {"rq417 write \"\"", "rq417 verify \"\"", "rq417 dump \"\"", "rq417 diff \"\"",
          "rq417 diff a.ewd \"\"", "rq417 export \"\"", "rq417 import c.csv --into \"\"",
          "rq417 edit \"\"", "rq417 check \"\""}) {
        EXPECT_EQ(completions(dir, words), image) << words;
    }
    // A text to load may have any name, and so may the image it changes.
    EXPECT_EQ(completions(dir, "rq417 load \"\""), any_file);
    EXPECT_EQ(completions(dir, "rq417 load notes.txt --into \"\""), any_file);
    EXPECT_EQ(completions(dir, "rq417 import c.csv --bank 1 --r"), list{"--replace"});
    // The output of load, read and import is a text, a JSON or a channel table by its name.
    for (const char *words : {"rq417 load notes.txt -o \"\"", "rq417 read --port /dev/null -o \"\"",
                              "rq417 import c.csv -o \"\""}) {
        EXPECT_EQ(completions(dir, words), image) << words;
    }
    // The screen program opens channel tables.
    const list found = completions(dir, "rq417 \"\"");
    // Searched for one by one and not compared as a whole list, because other words may be offered
    // at this place as well.
    for (const char *name : {"B.EWD", "a.ewd", "sub"}) {
        EXPECT_NE(std::find(found.begin(), found.end(), name), found.end());
    }
    for (const char *name : {"Dump.JSON", "notes.txt", "c.csv", "readme"}) {
        EXPECT_EQ(std::find(found.begin(), found.end(), name), found.end());
    }
    // --port offers the serial devices there are.
    std::vector<std::string> devices;
    // The real devices of the machine are taken, so with none present the loop below has nothing
    // to compare.
    for (const auto &d : cli::list_serial_devices("/dev", "/sys")) {
        devices.push_back(d.path);
    }
    const list ports = completions(dir, "rq417 read --port /dev/tty");
    for (const std::string &d : devices) {
        if (d.rfind("/dev/tty", 0) == 0) {
            EXPECT_NE(std::find(ports.begin(), ports.end(), d), ports.end()) << d;
        }
    }
    // The reverse check: whatever is offered must begin with the text already typed.
    for (const std::string &p : ports) {
        EXPECT_EQ(p.rfind("/dev/tty", 0), 0u) << p;
    }

    // Every option each command's help names is completed after "--", and every command that
    // takes a positional argument completes it.
    for (const std::string &name : cli::command_names()) {
        const std::string help = run({name, "--help"}).out;
        // The help prints this heading for commands that take positional arguments, so the test
        // needs no list of its own.
        if (help.find("Positionals:") != std::string::npos) {
            EXPECT_FALSE(completions(dir, "rq417 " + name + " \"\"").empty()) << name;
        }
        const list offered = completions(dir, "rq417 " + name + " --");
        std::smatch m;
        std::string rest = help;
        // An option counts when it stands at the start or after a blank or a comma. The second
        // group is the option itself, with its two hyphens.
        while (std::regex_search(rest, m, std::regex(R"((^|[ ,])(--[a-z][a-z0-9-]*))"))) {
            EXPECT_NE(std::find(offered.begin(), offered.end(), m[2].str()), offered.end())
                << name << " " << m[2];
            // Goes on behind the option just found. The match refers to the old text, so it must
            // not be used after this line until the next search has filled it.
            rest = m.suffix();
        }
    }
}

// Derives the wanted options from each command's help, so an option added to the program but not
// to the page fails here without a change to the test.
TEST_F(cli_radio_test, the_manual_page_names_every_command_and_every_option_of_its_help)
{
    std::string source = __FILE__;
    std::string page = read_text(source.substr(0, source.rfind("/tests/")) + "/man/rq417.1");
    ASSERT_FALSE(page.empty());
    for (const std::string &name : cli::command_names()) {
        EXPECT_NE(page.find(".B rq417 " + name), std::string::npos) << name;
        std::string rest = run({name, "--help"}).out;
        std::smatch m;
        // The second group leaves out the two leading hyphens, since the page writes them in
        // another form.
        while (std::regex_search(rest, m, std::regex(R"((^|[ ,])--([a-z][a-z0-9-]*))"))) {
            std::string escaped = "\\-\\-";
            for (char c : m[2].str()) {
                // Each hyphen within the name is escaped as well: no-backup is looked for as
                // \-\-no\-backup.
                escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            }
            EXPECT_NE(page.find(escaped), std::string::npos) << name << " --" << m[2];
            rest = m.suffix();
        }
    }
}
