// The commands as the real program against what a careless or hostile world does to them: a
// trace or log named like a file the command uses, edits that end without a save (declined,
// failed, signalled), the edit's temporary file swapped by another user, termination signals
// during saves, outputs that cannot be written, empty names, bytes meant for the terminal in
// the inputs, too many problems, symbolic links as outputs, and traces of several runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/cli.h"
#include "image/catalogue.h"
#include "image/codec.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "sim_process.h"
#include "support/test_files.h"

namespace
{

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

eep programmed()
{
    eep image{};
    blank_image(image);
    image.BANK1_INF = 0x02;
    fsave(image.B_CH[0][2].RXF, "145.5000");
    fsave(image.B_CH[0][2].TXF, "144.9000");
    image.B_CH[0][2].TRN_TS = 0x88;
    image.BANK1_FLG[2] = 1;
    image.VOL = 5;
    return image;
}

bool same(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

eep image_of_file(const std::string &path)
{
    eep image{};
    EXPECT_TRUE(parse_ewd(read_text(path), image)) << path;
    return image;
}

bool exists(const std::string &path)
{
    struct stat st {
    };
    return lstat(path.c_str(), &st) == 0;
}

// True while the process runs (a zombie, dead but not yet reaped, does not count).
bool running(pid_t pid)
{
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// The names in a directory that begin with `prefix`.
std::vector<std::string> names_in(const std::string &dir, const std::string &prefix = "")
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name.rfind(prefix, 0) == 0) {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// True when the text holds no byte a terminal could act on: printable ASCII and line feeds.
bool terminal_safe_text(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\n' || (c >= 0x20 && c < 0x7F);
    });
}

// The program started with its standard input on a pipe the test holds, its output and errors
// in files.
class started
{
  public:
    started(const std::string &dir, const std::vector<std::string> &arguments,
            const std::string &out = "")
        : dir_(dir)
    {
        int in[2];
        EXPECT_EQ(pipe(in), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addopen(&actions, 1,
                                         out.empty() ? (dir + "/out.txt").c_str() : out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_ = spawn_process(RQ417_BINARY, arguments, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        input_ = in[1];
        EXPECT_GT(pid_, 0);
    }
    ~started()
    {
        close_input();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    started(const started &) = delete;
    started &operator=(const started &) = delete;

    pid_t pid() const { return pid_; }
    void type(const std::string &text) const
    {
        EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_input()
    {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
    }
    void signal(int sig) const { kill(pid_, sig); }
    std::string errors() const { return read_text(dir_ + "/err.txt"); }
    // Waits (at most about 20 s) until the errors hold `text`.
    bool wait_for_error(const std::string &text) const
    {
        for (int k = 0; k < 2000; ++k) {
            if (errors().find(text) != std::string::npos) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }
    run_result wait()
    {
        close_input();
        run_result r;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        pid_ = -1;
        r.out = read_text(dir_ + "/out.txt");
        r.err = errors();
        return r;
    }

  private:
    std::string dir_;
    pid_t pid_ = -1;
    int input_ = -1;
};

class cli_hardening_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char dir[] = "/tmp/rq417-hard-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        work = dir;
        state = work + "/state";
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        unsetenv("VISUAL");
        unsetenv("TMPDIR");
    }
    void TearDown() override
    {
        sims.clear();
        unsetenv("EDITOR");
        unsetenv("TMPDIR");
        unsetenv("XDG_STATE_HOME");
        const std::string command =
            "chmod -R u+w '" + work + "' 2>/dev/null; rm -rf '" + work + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << work;
        }
    }

    run_result run(const std::vector<std::string> &arguments, const std::string &input = "",
                   const std::string &out = "")
    {
        started p(work, arguments, out);
        p.type(input);
        return p.wait();
    }

    std::string file(const std::string &name, const std::string &text)
    {
        write_text(work + "/" + name, text);
        return work + "/" + name;
    }

    std::string radio(const eep &memory)
    {
        const std::string n = std::to_string(sims.size());
        const std::string load = file("radio" + n + ".ewd", ewd_text(memory));
        sims.push_back(std::make_unique<sim_process>(
            RQ417_SIM_BINARY,
            std::vector<std::string>{"--load", load, "--save", work + "/written" + n + ".ewd"},
            work + "/sim" + n + ".log"));
        EXPECT_FALSE(sims.back()->path().empty());
        return sims.back()->path();
    }

    // An editor that runs the shell commands on the file "$1".
    void editor(const std::string &commands)
    {
        const std::string path = file("editor.sh", "#!/bin/sh\n" + commands + "\n");
        chmod(path.c_str(), 0755);
        setenv("EDITOR", path.c_str(), 1);
    }

    std::string kept_dir() const { return state + "/rq417/edits"; }

    // The file the errors say the edited text is kept in (empty when none).
    static std::string kept_path(const std::string &errors)
    {
        const std::string mark = "the edited text is kept in ";
        const std::size_t at = errors.find(mark);
        if (at == std::string::npos) {
            return "";
        }
        const std::size_t from = at + mark.size();
        return errors.substr(from, errors.find('\n', from) - from);
    }

    std::string work;
    std::string state;
    std::vector<std::unique_ptr<sim_process>> sims;
};

const char *const volume_01 = "sed -i 's/^Volume level: .*/Volume level: 01/' \"$1\"";

} // namespace

// A trace or a log appended to a file the command reads or writes would damage it; one that
// names the command's port would send its lines to the radio. Told by identity, not spelling.
TEST_F(cli_hardening_test, a_trace_or_log_naming_a_file_the_command_uses_is_refused)
{
    const std::string image = file("radio.txt", dump_text(programmed()));
    const std::string other = file("other.ewd", ewd_text(programmed()));
    symlink(image.c_str(), (work + "/link.txt").c_str());
    const std::string fresh = work + "/new.ewd";
    const std::string spelt_fresh = work + "/./new.ewd";
    const std::string port = "/dev/null"; // any device: nothing may be opened
    const std::string log = work + "/log.jsonl";
    struct {
        std::vector<std::string> args;
        std::string named; // what the refusal names
    } cases[] = {
        {{"write", image, "--port", port, "--trace", image}, "the image file"},
        {{"write", image, "--port", port, "--trace", work + "/link.txt"}, "the image file"},
        {{"write", work + "/../" + work.substr(work.rfind('/') + 1) + "/radio.txt", "--port", port,
          "--log", image},
         "the image file"},
        {{"write", image, "--port", port, "--log", log, "--trace", log}, "the log"},
        {{"write", image, "--port", port, "--trace", port}, "the port"},
        {{"read", "--port", port, "-o", fresh, "--trace", spelt_fresh}, "the output file"},
        {{"--trace", spelt_fresh, "read", "--port", port, "-o", fresh}, "the output file"},
        {{"verify", image, "--port", port, "--trace", image}, "the image file"},
        {{"dump", image, "--trace", image}, "the image file"},
        {{"--trace", image, "dump", image}, "the image file"},
        {{"dump", "--port", port, "--trace", port}, "the port"},
        {{"diff", other, image, "--trace", image}, "the image file"},
        {{"edit", image, "--trace", image}, "the image file"},
    };
    editor("true");
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &a : c.args) {
            shown += a + " ";
        }
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, cli::exit_usage) << shown << r.err;
        EXPECT_NE(r.err.find(" is " + c.named + " "), std::string::npos) << shown << r.err;
        EXPECT_NE(r.err.find("give it a file of its own"), std::string::npos) << shown << r.err;
        EXPECT_EQ(read_text(image), dump_text(programmed())) << shown;
        EXPECT_FALSE(exists(fresh)) << shown;
        EXPECT_FALSE(exists(log)) << shown;
    }
    // A file of its own is taken.
    const run_result r = run({"dump", image, "--trace", work + "/trace.txt"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
}

// The lines of two runs traced into one file are told apart: each names its port and process.
TEST_F(cli_hardening_test, every_trace_line_carries_its_port_and_process)
{
    const std::string device = radio(programmed());
    const std::string trace = work + "/trace.txt";
    std::set<std::string> runs;
    for (int k = 0; k < 2; ++k) {
        started p(work, {"dump", "--port", device, "--trace", trace});
        runs.insert(device + "[" + std::to_string(p.pid()) + "]");
        EXPECT_EQ(p.wait().status, cli::exit_ok);
    }
    ASSERT_EQ(runs.size(), 2u);
    std::map<std::string, int> lines_of;
    std::istringstream in(read_text(trace));
    std::string line;
    const std::regex bytes(R"(^ *\d+\.\d{6} (\S+) (TX|RX)( [0-9A-F]{2})+$)");
    const std::regex event(R"(^ *\d+\.\d{6} -- (\S+): .*$)");
    int counted = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, bytes) || std::regex_match(line, m, event)) << line;
        const std::string who = m[1];
        if (who.rfind("rq417[", 0) != 0) {
            EXPECT_EQ(runs.count(who), 1u) << line;
            ++lines_of[who];
        }
        ++counted;
    }
    EXPECT_GT(counted, 100);
    for (const std::string &who : runs) {
        EXPECT_GT(lines_of[who], 40) << who;
    }
}

// Whenever an edited text is neither saved nor written, it is kept, and the command printed
// loads it.
TEST_F(cli_hardening_test, an_edit_not_saved_is_kept_with_how_to_load_it)
{
    struct {
        const char *what;
        std::string editor;
        std::string input;
        int status;
        std::string says;
    } cases[] = {
        {"declined", volume_01, "n\n", cli::exit_ok, "nothing written"},
        {"Enter at the question", volume_01, "\n", cli::exit_ok, "nothing written"},
        {"no answer (end of input)", volume_01, "", cli::exit_unanswered,
         "no answer (end of input): nothing written"},
        {"gave up on a problem",
         "sed -i 's/^Volume level: .*/Volume level: 01/; s/^Beep: .*/Beep: loud/' \"$1\"", "n\n",
         cli::exit_file_error, "gave up"},
        {"the editor failed", std::string(volume_01) + "; exit 1", "", cli::exit_file_error,
         "failed with status 1"},
        {"the editor was killed", std::string(volume_01) + "; kill -9 $$", "", cli::exit_file_error,
         "the editor (" + work + "/editor.sh) was killed by signal 9"},
    };
    const eep image = programmed();
    for (const auto &c : cases) {
        const std::string ewd = file("image.ewd", ewd_text(image));
        editor(c.editor);
        const run_result r = run({"edit", ewd}, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << r.err;
        EXPECT_EQ(read_text(ewd), ewd_text(image)) << c.what;
        const std::string kept = kept_path(r.err);
        ASSERT_FALSE(kept.empty()) << c.what << r.err;
        EXPECT_EQ(kept.rfind(kept_dir() + "/", 0), 0u) << kept;
        EXPECT_NE(read_text(kept).find("\nVolume level: 01\n"), std::string::npos) << c.what;
        const std::string load =
            "rq417 load " + kept + " --into " + ewd + " -o " + ewd + " --force";
        EXPECT_NE(r.err.find("to load it: " + load), std::string::npos) << c.what << r.err;
        if (c.status == cli::exit_ok || c.status == cli::exit_unanswered) {
            // The command printed gives the edit back.
            EXPECT_EQ(run({"load", kept, "--into", ewd, "-o", ewd, "--force"}).status,
                      cli::exit_ok);
            EXPECT_EQ(image_of_file(ewd).VOL, 1) << c.what;
        }
    }
    struct stat st {
    };
    ASSERT_EQ(stat(kept_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing edited, nothing kept; saved, nothing kept.
    std::system(("rm -rf '" + kept_dir() + "'").c_str());
    const std::string ewd = file("image.ewd", ewd_text(image));
    editor("true");
    EXPECT_EQ(run({"edit", ewd}, "n\n").status, cli::exit_ok);
    editor(volume_01);
    EXPECT_EQ(run({"edit", ewd}, "y\n").status, cli::exit_ok);
    EXPECT_TRUE(names_in(kept_dir()).empty());
}

// SIGTERM or SIGHUP while the editor runs ends the editor's whole process group, keeps the
// text, removes the temporary file and ends as the signal's status; at a question too.
TEST_F(cli_hardening_test, a_termination_signal_during_an_edit_ends_the_editor_and_keeps_the_text)
{
    const std::string tmp = work + "/tmp";
    mkdir(tmp.c_str(), 0700);
    setenv("TMPDIR", tmp.c_str(), 1);
    for (int sig : {SIGTERM, SIGHUP}) {
        const std::string ewd = file("image.ewd", ewd_text(programmed()));
        // The editor edits, then waits on a child of its own, as an editor's helper would.
        std::remove((work + "/child.pid").c_str());
        editor(std::string(volume_01) + "\nsleep 300 &\necho $! > '" + work + "/child.pid'\nwait");
        started p(work, {"edit", ewd});
        for (int k = 0; k < 2000 && read_text(work + "/child.pid").empty(); ++k) {
            usleep(10000);
        }
        const std::string child_text = read_text(work + "/child.pid");
        ASSERT_FALSE(child_text.empty());
        const pid_t child = std::atoi(child_text.c_str());
        p.signal(sig);
        const run_result r = p.wait();
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        for (int k = 0; k < 300 && running(child); ++k) {
            usleep(10000);
        }
        EXPECT_FALSE(running(child)) << "the editor's child runs on after signal " << sig;
        if (running(child)) {
            kill(child, SIGKILL);
        }
        EXPECT_TRUE(names_in(tmp).empty()) << names_in(tmp).front();
        EXPECT_EQ(read_text(ewd), ewd_text(programmed()));
        const std::string kept = kept_path(r.err);
        ASSERT_FALSE(kept.empty()) << r.err;
        EXPECT_NE(read_text(kept).find("\nVolume level: 01\n"), std::string::npos);
    }
    // At the question: no answer is taken, nothing is saved.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        const std::string ewd = file("image.ewd", ewd_text(programmed()));
        editor(volume_01);
        started p(work, {"edit", ewd});
        ASSERT_TRUE(p.wait_for_error("[y/N]")) << p.errors();
        p.signal(sig);
        p.type("y\n");
        const run_result r = p.wait();
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        EXPECT_EQ(read_text(ewd), ewd_text(programmed()));
        EXPECT_TRUE(names_in(tmp).empty());
        EXPECT_FALSE(kept_path(r.err).empty()) << r.err;
    }
}

// edit --port reads the radio once: the read it showed the changes against is the write's
// backup. A signal at its question stops there: nothing more is read or written.
TEST_F(cli_hardening_test, edit_of_a_radio_reads_it_once_and_stops_at_a_signal)
{
    const eep memory = programmed();
    const std::string device = radio(memory);
    const std::string trace = work + "/trace.txt";
    editor("sed -i 's/^Volume level: .*/Volume level: 06/' \"$1\"");
    run_result r =
        run({"edit", "--port", device, "--backup-dir", work + "/backups", "--trace", trace}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    const std::string frames = read_text(trace);
    const auto count = [&](const std::string &what) {
        std::size_t n = 0;
        for (std::size_t at = frames.find(what); at != std::string::npos;
             at = frames.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    // One read for the text, one write, one read to verify.
    EXPECT_EQ(count("TX 02 01 50 AE 03"), 2u) << frames;
    EXPECT_EQ(count("TX 02 01 30 CE 03"), 1u) << frames;
    const std::vector<std::string> backups = names_in(work + "/backups");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(read_text(work + "/backups/" + backups[0]), ewd_text(memory));
    eep want = memory;
    want.VOL = 6;
    EXPECT_TRUE(same(image_of_file(work + "/written0.ewd"), want));

    // A signal at the question: no write, no second read.
    std::remove(trace.c_str());
    std::remove((work + "/written0.ewd").c_str());
    editor("sed -i 's/^Volume level: .*/Volume level: 03/' \"$1\"");
    started p(work,
              {"edit", "--port", device, "--backup-dir", work + "/backups", "--trace", trace});
    ASSERT_TRUE(p.wait_for_error("Write these changes to the radio? [y/N]")) << p.errors();
    p.signal(SIGTERM);
    p.type("y\n");
    r = p.wait();
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_FALSE(exists(work + "/written0.ewd"));
    EXPECT_EQ(read_text(trace).find("TX 02 01 30 CE 03"), std::string::npos);
    const std::string kept = kept_path(r.err);
    ASSERT_FALSE(kept.empty()) << r.err;
    EXPECT_NE(r.err.find("rq417 write radio.ewd --port " + device), std::string::npos) << r.err;
}

// The temporary file is read back only when it is still the regular file rq417 made and owns:
// a symbolic link planted in its place (to a secret) or a file of another user is refused.
TEST_F(cli_hardening_test, edit_reads_back_only_its_own_temporary_file)
{
    const std::string secret = file("secret.txt", "Volume level: 07\nthe secret\n");
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    struct {
        const char *what;
        std::string commands;
        bool needs_root;
    } swaps[] = {
        {"a symbolic link", "rm -f \"$1\"; ln -s '" + secret + "' \"$1\"", false},
        {"a hard link", "rm -f \"$1\"; ln '" + secret + "' \"$1\"", false},
        {"a directory", "rm -f \"$1\"; mkdir \"$1\"", false},
        {"another user's file", std::string(volume_01) + "; chown 65534 \"$1\"", true},
    };
    for (const auto &s : swaps) {
        if (s.needs_root && geteuid() != 0) {
            std::printf("skipped %s: needs root to give a file to another user\n", s.what);
            continue;
        }
        editor(s.commands);
        const run_result r = run({"edit", ewd}, "y\n");
        EXPECT_EQ(r.status, cli::exit_file_error) << s.what << r.err;
        EXPECT_NE(r.err.find("is not the file rq417 made"), std::string::npos) << s.what << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << s.what << r.err;
        EXPECT_EQ(r.out, "") << s.what;
        EXPECT_EQ(read_text(ewd), ewd_text(programmed())) << s.what;
        EXPECT_EQ(read_text(secret), "Volume level: 07\nthe secret\n");
        EXPECT_TRUE(names_in(kept_dir()).empty()) << s.what;
    }
    // A directory every user may write, without the sticky bit, is refused before anything.
    const std::string shared = work + "/shared";
    mkdir(shared.c_str(), 0777);
    chmod(shared.c_str(), 0777);
    setenv("TMPDIR", shared.c_str(), 1);
    editor("echo ran > '" + work + "/ran'");
    run_result r = run({"edit", ewd});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find("the temporary directory " + shared), std::string::npos) << r.err;
    EXPECT_FALSE(exists(work + "/ran"));
    // With the sticky bit it is taken.
    chmod(shared.c_str(), 01777);
    editor("true");
    EXPECT_EQ(run({"edit", ewd}).status, cli::exit_ok);
    // A temporary file that cannot be made names the directory.
    setenv("TMPDIR", (work + "/none").c_str(), 1);
    r = run({"edit", ewd});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find("cannot write a temporary file in " + work + "/none: "), std::string::npos)
        << r.err;
}

// Another user (nobody) cannot swap the temporary file in a shared sticky directory, and the
// edit then goes on as usual. Needs root to become that user.
TEST_F(cli_hardening_test, another_user_cannot_swap_the_temporary_file)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a command as the user nobody";
    }
    if (access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs setpriv to run a command as the user nobody";
    }
    const std::string shared = work + "/shared";
    mkdir(shared.c_str(), 01777);
    chmod(shared.c_str(), 01777);
    chmod(work.c_str(), 0755);
    setenv("TMPDIR", shared.c_str(), 1);
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    // The editor edits, then nobody tries to put a link to a secret in its place.
    editor(std::string(volume_01) +
           "; setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'rm -f \"$1\"; ln -sf "
           "/etc/shadow \"$1\"' sh \"$1\" 2>/dev/null; true");
    const run_result r = run({"edit", ewd}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(image_of_file(ewd).VOL, 1);
}

// A termination signal during a save never leaves the temporary file beside the output, and
// the output is the old file or the new one, whole.
TEST_F(cli_hardening_test, signals_during_saves_leave_no_temporary_file_and_no_damaged_output)
{
    const eep image = programmed();
    const std::string base = file("base.ewd", ewd_text(image));
    const std::string text = file("image.txt", dump_text(image));
    const std::string csv = file("list.csv", "Location,Name,Frequency\n100,A,145.5\n101,B,146.5\n");
    const std::string out_dir = work + "/out";
    mkdir(out_dir.c_str(), 0755);
    const std::string old_text = "old\n";
    std::mt19937 random(26);
    struct {
        const char *what;
        std::vector<std::string> args;
    } commands[] = {
        {"load", {"load", text, "-o", out_dir + "/o.ewd", "--force"}},
        {"import", {"import", csv, "--into", base, "-o", out_dir + "/o.ewd", "--force"}},
        {"export", {"export", base, "-o", out_dir + "/o.ewd", "--force"}},
    };
    int left = 0;
    int damaged = 0;
    for (const auto &c : commands) {
        run_result whole = run(c.args);
        ASSERT_EQ(whole.status, cli::exit_ok) << whole.err;
        const std::string complete = read_text(out_dir + "/o.ewd");
        for (int k = 0; k < 40; ++k) {
            write_text(out_dir + "/o.ewd", old_text);
            started p(work, c.args);
            usleep(static_cast<useconds_t>(random() % 6000));
            const int sigs[] = {SIGINT, SIGTERM, SIGHUP};
            p.signal(sigs[k % 3]);
            p.wait();
            left += static_cast<int>(names_in(out_dir, ".o.ewd.tmp").size());
            const std::string now = read_text(out_dir + "/o.ewd");
            damaged += now != old_text && now != complete ? 1 : 0;
            for (const std::string &name : names_in(out_dir, ".o.ewd.tmp")) {
                std::remove((out_dir + "/" + name).c_str());
            }
        }
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(damaged, 0);
}

// What a command was asked to show and could not is a failure with the reason, for every
// command; and an empty name names nothing.
TEST_F(cli_hardening_test, every_output_is_checked_and_an_empty_name_is_refused)
{
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    const std::vector<std::vector<std::string>> shown = {
        {"help"},           {"help", "dump"},    {"--help"}, {"--version"},
        {"read", "--help"}, {"bash-completion"}, {"ports"},  {"dump", ewd},
        {"export", ewd},    {"edit", "--help"},
    };
    for (const auto &args : shown) {
        const run_result r = run(args, "", "/dev/full");
        if (args[0] == "ports" && r.status == cli::exit_ok &&
            r.err.find("no serial") != std::string::npos) {
            continue; // no device here, so nothing to show
        }
        EXPECT_EQ(r.status, cli::exit_file_error) << args[0] << " " << r.err;
        EXPECT_NE(r.err.find("standard output: cannot write: No space left on device"),
                  std::string::npos)
            << args[0] << " " << r.err;
    }
    const std::string csv = file("list.csv", "Location,Frequency\n0,145.5\n");
    const std::vector<std::vector<std::string>> empty = {
        {"export", ewd, "-o", ""},
        {"export", ""},
        {"read", "--port", "/dev/null", "-o", ""},
        {"read", "--port", "", "-o", work + "/x.ewd"},
        {"read", "--port", "/dev/null", "-o", work + "/x.ewd", "--trace", ""},
        {"--trace", "", "dump", ewd},
        {"write", ewd, "--port", "/dev/null", "--log", ""},
        {"write", ewd, "--port", "/dev/null", "--backup-dir", ""},
        {"load", ewd, "-o", ""},
        {"load", ewd, "-o", work + "/x.ewd", "--into", ""},
        {"import", csv, "--into", ewd, "-o", ""},
        {"import", csv, "--into", "", "-o", work + "/x.ewd"},
        {"dump", "--port", "", ewd},
        {"diff", ewd, ""},
        {"edit", ""},
        {"edit", "--port", ""},
    };
    editor("true");
    for (const auto &args : empty) {
        const run_result r = run(args);
        std::string text;
        for (const auto &a : args) {
            text += "'" + a + "' ";
        }
        EXPECT_EQ(r.status, cli::exit_usage) << text << r.err;
        EXPECT_NE(r.err.find("an empty name names no file or device"), std::string::npos)
            << text << r.err;
        EXPECT_EQ(r.out, "") << text;
        EXPECT_FALSE(exists(work + "/x.ewd")) << text;
    }
}

// No byte of an input or of a name reaches the terminal as it is; problems are listed up to 50.
TEST_F(cli_hardening_test, messages_are_safe_for_the_terminal_and_bounded)
{
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    const std::string evil = "\x1b[2J\x1b]0;owned\x07\x9b" + std::string(1, '\0') + "x\xc3\xa9";
    const std::string csv_header = file("header.csv", "Location," + evil + ",Frequency\n0,,1\n");
    const std::string csv_cells = file("cells.csv", "Location,Name,Frequency,Tone\n0," + evil +
                                                        "," + evil + "," + evil + "\n");
    std::string bad_ewd = ewd_text(programmed());
    bad_ewd.replace(bad_ewd.find("\n") + 6, 2, "\x1b\x00");
    const std::string ewd_bad = file("bad.ewd", bad_ewd);
    const std::string text_bad = file("bad.txt", "Volume level: " + evil + "\n");
    const std::string named = file("name\x1b[31m\n.ewd", "not a table\n");
    const std::vector<std::vector<std::string>> cases = {
        {"import", csv_header, "--into", ewd, "-o", work + "/o.ewd"},
        {"import", csv_cells, "--into", ewd, "-o", work + "/o.ewd"},
        {"dump", ewd_bad},
        {"load", text_bad, "--into", ewd, "-o", work + "/o.ewd"},
        {"dump", named},
        {"dump", work + "/missing\x1b[2J.ewd"},
        {"export", named, "-o", work + "/\x1b[2J.csv"},
        {"dump", "--bogus\x1b[2J"},
        {"wirte\x1b[2J"},
    };
    for (const auto &args : cases) {
        const run_result r = run(args);
        EXPECT_NE(r.status, cli::exit_ok) << args[0];
        EXPECT_FALSE(r.err.empty()) << args[0];
        EXPECT_TRUE(terminal_safe_text(r.err)) << args[0] << ": " << r.err;
        EXPECT_TRUE(terminal_safe_text(r.out)) << args[0] << ": " << r.out;
    }
    // Problems: the first 50, then how many more; both sides of the limit, for the text and
    // for a long list.
    const auto check_listing = [&](const std::string &name, const run_result &r) -> std::size_t {
        std::smatch total_match;
        if (!std::regex_search(r.err, total_match,
                               std::regex(R"(nothing written: (\d+) problem)"))) {
            ADD_FAILURE() << r.err;
            return 0;
        }
        const std::size_t total = std::stoul(total_match[1]);
        std::size_t listed = 0;
        for (std::size_t at = r.err.find(name + ":"); at != std::string::npos;
             at = r.err.find(name + ":", at + 1)) {
            listed += std::isdigit(static_cast<unsigned char>(r.err[at + name.size() + 1])) != 0;
        }
        EXPECT_EQ(listed, std::min<std::size_t>(total, 50)) << name;
        const std::size_t more = total > 50 ? total - 50 : 0;
        if (more == 0) {
            EXPECT_EQ(r.err.find("more problem"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(name + ": and " + std::to_string(more) +
                                 (more == 1 ? " more problem\n" : " more problems\n")),
                      std::string::npos)
                << r.err.substr(r.err.size() > 300 ? r.err.size() - 300 : 0);
        }
        EXPECT_LT(r.err.size(), 12000u) << name;
        return total;
    };
    for (int lines : {50, 51}) {
        std::string text;
        for (int k = 0; k < lines; ++k) {
            text += "no such field " + std::to_string(k) + ": 1\n";
        }
        const std::string txt = file("many.txt", text);
        const run_result r = run({"load", txt, "--into", ewd, "-o", work + "/o.ewd"});
        EXPECT_EQ(r.status, cli::exit_file_error);
        EXPECT_EQ(check_listing(txt, r), static_cast<std::size_t>(lines));
    }
    std::string list = "Location,Frequency\n";
    for (int k = 0; k < 2000; ++k) {
        list += "300,x\n";
    }
    const std::string csv = file("many.csv", list);
    const run_result r = run({"import", csv, "--into", ewd, "-o", work + "/o.ewd"});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_GE(check_listing(csv, r), 2000u);
}

// A symbolic link given as an output with --force is written through, to the file it names,
// whether that file exists yet or not; the link stays.
TEST_F(cli_hardening_test, an_output_link_is_written_through_whether_dangling_or_live)
{
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    const std::string text = file("image.txt", dump_text(programmed()));
    mkdir((work + "/real").c_str(), 0755);
    struct {
        const char *what;
        std::vector<std::string> args;
        std::string expected;
    } commands[] = {
        {"load", {"load", text}, ewd_text(programmed())},
        {"export", {"export", ewd}, ""},
    };
    for (auto &c : commands) {
        for (bool live : {true, false}) {
            const std::string target = work + "/real/target";
            const std::string link = work + "/link";
            std::remove(target.c_str());
            std::remove(link.c_str());
            if (live) {
                write_text(target, "old\n");
            }
            ASSERT_EQ(symlink("real/target", link.c_str()), 0);
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"-o", link});
            // Without --force a link, live or dangling, is refused.
            run_result r = run(args);
            EXPECT_EQ(r.status, cli::exit_file_error) << c.what << live << r.err;
            EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
            args.push_back("--force");
            r = run(args);
            EXPECT_EQ(r.status, cli::exit_ok) << c.what << live << r.err;
            struct stat st {
            };
            ASSERT_EQ(lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << " live " << live;
            const std::string written = read_text(target);
            EXPECT_NE(written, "old\n") << c.what;
            if (!c.expected.empty()) {
                EXPECT_EQ(written, c.expected) << c.what << " live " << live;
            } else {
                EXPECT_NE(written.find("145.5"), std::string::npos) << c.what << written;
            }
            EXPECT_TRUE(names_in(work + "/real", ".").empty());
        }
    }
    // A dangling link into a directory that does not exist cannot be written.
    std::remove((work + "/link").c_str());
    ASSERT_EQ(symlink("nowhere/target", (work + "/link").c_str()), 0);
    const run_result r = run({"load", text, "-o", work + "/link", "--force"});
    EXPECT_EQ(r.status, cli::exit_file_error) << r.err;
}

// On a terminal the editor has the terminal while it runs: it reads it, and Ctrl-C reaches the
// editor alone, not rq417, which then goes on to its question.
TEST_F(cli_hardening_test, on_a_terminal_the_editor_has_it_and_ctrl_c_reaches_the_editor_alone)
{
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    const std::string w = work + "/";
    editor("trap 'echo int >> " + w + "int' INT\n" + volume_01 + "\necho ready > " + w +
           "ready\nwhile ! read line < /dev/tty; do :; done\necho \"$line\" > " + w + "line");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(RQ417_BINARY, RQ417_BINARY, "edit", ewd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string screen;
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(master, buffer, sizeof buffer)) > 0) {
            screen.append(buffer, static_cast<std::size_t>(n));
        }
    };
    const auto wait_until = [&](const std::function<bool()> &done) {
        for (int k = 0; k < 2000 && !done(); ++k) {
            drain();
            usleep(10000);
        }
        return done();
    };
    EXPECT_TRUE(wait_until([&] { return exists(w + "ready"); }));
    EXPECT_EQ(::write(master, "\x03", 1), 1); // Ctrl-C
    EXPECT_TRUE(wait_until([&] { return exists(w + "int"); })) << screen;
    EXPECT_EQ(::write(master, "typed\n", 6), 6);
    EXPECT_TRUE(wait_until([&] { return screen.find("[y/N]") != std::string::npos; })) << screen;
    EXPECT_EQ(::write(master, "y\n", 2), 2);
    int status = -1;
    bool ended = false;
    EXPECT_TRUE(wait_until([&] {
        return ended || (ended = waitpid(pid, &status, WNOHANG) == pid);
    })) << screen;
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_EQ(read_text(w + "line"), "typed\n");
    EXPECT_EQ(image_of_file(ewd).VOL, 1);
}
