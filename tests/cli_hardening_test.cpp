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
#include <grp.h>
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

namespace
{

// The program copied where the user nobody may run it (a build inside a private directory is
// out of its reach), and run as that user. Empty `why` when it can be.
class as_nobody
{
  public:
    explicit as_nobody(const std::string &work)
    {
        if (geteuid() != 0) {
            why = "needs root to run a command as the user nobody";
            return;
        }
        const std::string dir = work + "/bin";
        program = dir + "/rq417";
        if (chmod(work.c_str(), 0755) != 0 || mkdir(dir.c_str(), 0755) != 0 ||
            std::system(("cp '" + std::string(RQ417_BINARY) + "' '" + program + "'").c_str()) !=
                0 ||
            chmod(program.c_str(), 0755) != 0) {
            why = "cannot copy the program where nobody may run it";
            program.clear();
        }
    }

    // Runs the program as nobody; its errors go to `err` (made by the caller's user).
    int run(const std::vector<std::string> &arguments, const std::string &err) const
    {
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = open("/dev/null", O_RDWR);
            const gid_t none[] = {65534};
            if (fd < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(fd, 2) < 0 ||
                setgroups(1, none) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(98);
            }
            std::vector<char *> argv = {const_cast<char *>(program.c_str())};
            for (const std::string &a : arguments) {
                argv.push_back(const_cast<char *>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string why;
    std::string program;
};

// A process number that no process has now: a child's, once it has ended and been reaped.
pid_t ended_process()
{
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    return pid;
}

// The longest line of a text.
std::size_t longest_line(const std::string &text)
{
    std::size_t longest = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        longest = std::max(longest, line.size());
    }
    return longest;
}

} // namespace

// The screen program refuses a trace that names the channel table it opens or one of its ports
// (the defaults included) before the screen starts, as the commands refuse theirs: nothing is
// appended to the table, nothing is sent down the port.
TEST_F(cli_hardening_test, the_screen_program_refuses_a_trace_naming_its_file_or_a_port)
{
    const std::string table = file("t1.ewd", ewd_text(programmed()));
    const std::string port = work + "/port"; // stands for a device: a file the test can read
    write_text(port, "");
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--trace", table, table}, "the channel table"},
        {{"--trace", work + "/./t1.ewd", "--mono", table}, "the channel table"},
        {{table, "--trace=" + table}, "the channel table"},
        {{"--com1", port, "--trace", port}, "the port"},
        {{"--com2", port, "--trace", work + "/../" + work.substr(work.rfind('/') + 1) + "/port"},
         "the port"},
        {{"--trace", "/dev/ttyUSB0"}, "the port"}, // COM1's default
        {{"--trace", "/dev/ttyUSB1"}, "the port"}, // COM2's default
        {{"--com1", port, "--trace", "/dev/ttyUSB1", table}, "the port"},
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &a : c.args) {
            shown += a + " ";
        }
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, cli::exit_usage) << shown << r.err;
        EXPECT_NE(r.err.find(" is " + c.named + " "), std::string::npos) << shown << r.err;
        EXPECT_NE(r.err.find("give it a file of its own"), std::string::npos) << shown << r.err;
        EXPECT_EQ(r.err.find("terminal"), std::string::npos) << shown << r.err;
        EXPECT_EQ(read_text(table), ewd_text(programmed())) << shown;
        EXPECT_EQ(read_text(port), "") << shown;
    }
    // A trace of its own passes the check (and, with no terminal here, the program stops at
    // the screen, with the trace begun).
    const std::string trace = work + "/trace.txt";
    const run_result r = run({"--com1", port, "--trace", trace, table});
    EXPECT_NE(r.status, cli::exit_usage) << r.err;
    EXPECT_EQ(r.err.find("file of its own"), std::string::npos) << r.err;
    EXPECT_NE(read_text(trace).find("trace of the clone cable"), std::string::npos);
}

// A save's temporary file is private to its writer until it is complete: watched all through
// many saves of a private (0600) file and of a new one, it never shows a permission bit for
// others while it holds less than the whole file; and the user nobody, trying to open it all
// the while, never does. The saved files keep their modes.
TEST_F(cli_hardening_test, a_save_is_private_until_it_is_complete)
{
    const std::string text = file("image.txt", dump_text(programmed()));
    const std::string out_dir = work + "/out";
    mkdir(out_dir.c_str(), 0755);
    chmod(out_dir.c_str(), 0755);
    const std::string out = out_dir + "/o.ewd";
    const std::size_t whole = ewd_text(programmed()).size();
    const mode_t test_umask = umask(022);
    umask(test_umask);
    // nobody's attempts to open the temporary file, in a child that runs until it is stopped;
    // each one that succeeds is counted on the pipe.
    const bool root = geteuid() == 0;
    if (root) {
        chmod(work.c_str(), 0755);
    } else {
        std::printf("the user nobody's attempts skipped: needs root to become that user\n");
    }
    int opened[2];
    ASSERT_EQ(pipe(opened), 0);
    const auto start_reader = [&]() -> pid_t {
        if (!root) {
            return -1;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(opened[0]);
            const gid_t none[] = {65534};
            if (setgroups(1, none) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(98);
            }
            for (;;) {
                for (const std::string &name : names_in(out_dir, ".o.ewd.tmp")) {
                    const int fd = open((out_dir + "/" + name).c_str(), O_RDONLY);
                    if (fd >= 0) {
                        close(fd);
                        if (::write(opened[1], "x", 1) < 0) {
                            _exit(97);
                        }
                    }
                }
            }
        }
        return pid;
    };
    int seen = 0;
    int exposed = 0;
    int saves = 0;
    pid_t reader = -1;
    for (const mode_t mode : {mode_t{0600}, mode_t{0}}) {
        // A new file is made as the umask says, readable by others once it is whole: nobody
        // tries the private file only.
        if (mode != 0) {
            reader = start_reader();
        }
        for (int k = 0; k < 60; ++k, ++saves) {
            if (mode != 0) {
                write_text(out, "old\n");
                chmod(out.c_str(), mode);
            } else {
                std::remove(out.c_str());
            }
            started p(work, {"load", text, "-o", out, "--force"});
            // Watches the directory until the save ends.
            for (int spins = 0; spins < 200000; ++spins) {
                bool any = false;
                for (const std::string &name : names_in(out_dir, ".o.ewd.tmp")) {
                    struct stat st {
                    };
                    if (lstat((out_dir + "/" + name).c_str(), &st) == 0) {
                        any = true;
                        ++seen;
                        if ((st.st_mode & 077) != 0 &&
                            static_cast<std::size_t>(st.st_size) < whole) {
                            ++exposed;
                        }
                    }
                }
                if (!any && !running(p.pid())) {
                    break;
                }
            }
            const run_result r = p.wait();
            ASSERT_EQ(r.status, cli::exit_ok) << r.err;
            struct stat st {
            };
            ASSERT_EQ(stat(out.c_str(), &st), 0);
            if (mode != 0) {
                EXPECT_EQ(st.st_mode & 07777, mode);
            } else {
                EXPECT_EQ(st.st_mode & 07777, 0666u & ~test_umask);
            }
        }
        if (reader > 0) {
            kill(reader, SIGKILL);
            waitpid(reader, nullptr, 0);
            reader = -1;
        }
    }
    close(opened[1]);
    unsigned long opened_by_nobody = 0;
    fcntl(opened[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(opened[0], buffer, sizeof buffer)) > 0;) {
        opened_by_nobody += static_cast<unsigned long>(n);
    }
    close(opened[0]);
    std::printf("%d saves: temporary file seen %d times, %d with bits for others before it was "
                "whole; opened by nobody %lu times\n",
                saves, seen, exposed, opened_by_nobody);
    EXPECT_EQ(exposed, 0);
    EXPECT_EQ(opened_by_nobody, 0u);
}

// Two commands that write one new name at once, without --force: one writes it, the other is
// refused as it would be after it, and the file is the whole output of the one that won.
TEST_F(cli_hardening_test, two_writers_of_one_new_name_never_both_win)
{
    eep a = programmed();
    eep b = programmed();
    b.VOL = 1;
    const std::string text_a = file("a.txt", dump_text(a));
    const std::string text_b = file("b.txt", dump_text(b));
    const std::string out = work + "/new.ewd";
    int both = 0;
    int one = 0;
    int other = 0;
    const int tries = 40;
    for (int k = 0; k < tries; ++k) {
        std::remove(out.c_str());
        const std::string dir_a = work + "/a";
        const std::string dir_b = work + "/b";
        mkdir(dir_a.c_str(), 0755);
        mkdir(dir_b.c_str(), 0755);
        started pa(dir_a, {"load", text_a, "-o", out});
        started pb(dir_b, {"load", text_b, "-o", out});
        const run_result ra = pa.wait();
        const run_result rb = pb.wait();
        const bool a_won = ra.status == cli::exit_ok;
        const bool b_won = rb.status == cli::exit_ok;
        both += a_won && b_won ? 1 : 0;
        one += a_won != b_won ? 1 : 0;
        other += !a_won && !b_won ? 1 : 0;
        const run_result &lost = a_won ? rb : ra;
        if (a_won != b_won) {
            EXPECT_EQ(lost.status, cli::exit_file_error) << lost.err;
            EXPECT_NE(lost.err.find(out + " exists: give --force to replace it"), std::string::npos)
                << lost.err;
            EXPECT_EQ(read_text(out), ewd_text(a_won ? a : b));
        }
        EXPECT_TRUE(names_in(work, ".new.ewd.tmp").empty());
    }
    std::printf("%d tries: one writer won %d times, both %d, neither %d\n", tries, one, both,
                other);
    EXPECT_EQ(both, 0);
    EXPECT_EQ(one, tries);
}

// In a shared sticky directory (mode 1777) another user's file that the saver may write is
// written in place, keeping its owner and mode; a file the saver may not write is refused as
// before. Needs root to be the other user.
TEST_F(cli_hardening_test, a_sticky_directory_takes_a_save_over_another_users_file_in_place)
{
    const as_nobody nobody(work);
    if (!nobody.why.empty()) {
        GTEST_SKIP() << nobody.why;
    }
    const std::string shared = work + "/shared";
    mkdir(shared.c_str(), 01777);
    chmod(shared.c_str(), 01777);
    const std::string text = file("image.txt", dump_text(programmed()));
    chmod(text.c_str(), 0644);
    const std::string target = shared + "/radio.ewd";
    write_text(target, "old\n");
    chmod(target.c_str(), 0666);
    const std::string err = work + "/nobody-err.txt";
    EXPECT_EQ(nobody.run({"load", text, "-o", target, "--force"}, err), cli::exit_ok)
        << read_text(err);
    EXPECT_EQ(read_text(target), ewd_text(programmed()));
    struct stat st {
    };
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u); // written in place: still root's
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_TRUE(names_in(shared, ".radio.ewd.tmp").empty());
    // A file nobody may not write is refused, and left as it was.
    write_text(target, "old\n");
    chmod(target.c_str(), 0644);
    EXPECT_EQ(nobody.run({"load", text, "-o", target, "--force"}, err), cli::exit_file_error);
    EXPECT_NE(read_text(err).find("Permission denied"), std::string::npos) << read_text(err);
    EXPECT_EQ(read_text(target), "old\n");
    // nobody's own new file there is nobody's.
    const std::string own = shared + "/own.ewd";
    EXPECT_EQ(nobody.run({"load", text, "-o", own}, err), cli::exit_ok) << read_text(err);
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// Every command that puts its results on standard output gives the reason of the write that
// failed there (a full disk), not that of a later call.
TEST_F(cli_hardening_test, a_full_standard_output_gives_the_reason_of_the_write_that_failed)
{
    eep other = programmed();
    other.VOL = 2;
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    const std::string differs = file("other.ewd", ewd_text(other));
    const std::string device = radio(programmed());
    eep doubtful = programmed();
    doubtful.BANK3_FLG[0] = 1; // a channel of a bank that is not in use: check finds it
    const std::string findings = radio(doubtful);
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"verify", ewd, "--port", device}, cli::exit_file_error},
        {{"write", ewd, "--port", device, "--no-backup"}, cli::exit_file_error},
        {{"write", differs, "--port", device, "--dry-run"}, cli::exit_file_error},
        {{"read", "--port", device, "-o", work + "/read.ewd"}, cli::exit_file_error},
        {{"dump", "--port", device}, cli::exit_file_error},
        {{"dump", "--port", device, "--json"}, cli::exit_file_error},
        {{"check", "--port", findings}, 2},
        {{"diff", differs, "--port", device}, 2},
        {{"diff", ewd, differs}, 2},
        {{"export", ewd}, cli::exit_file_error},
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &a : c.args) {
            shown += a + " ";
        }
        const run_result r = run(c.args, "", "/dev/full");
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_NE(r.err.find("standard output: cannot write: No space left on device"),
                  std::string::npos)
            << shown << r.err;
        EXPECT_EQ(r.err.find("Input/output error"), std::string::npos) << shown << r.err;
    }
}

// Every reader's messages show a value from outside escaped and cut to a terminal line,
// saying how long it was: a million characters give a message of a line.
TEST_F(cli_hardening_test, a_value_of_a_million_characters_gives_a_message_of_a_line)
{
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    const std::string big = "\x1b" + std::string(999999, 'A');
    const std::string plain(1000000, 'A'); // JSON takes no control character in a string
    const std::regex length(R"(\.\.\."? \(100000\d bytes\))"); // the whole length, after the cut
    std::string bad_ewd = ewd_text(programmed());
    bad_ewd.insert(bad_ewd.find('\n') + 1, big);
    const struct {
        const char *what;
        std::string name;
        std::string text;
        bool says_length;
    } cases[] = {
        {"a field's value", "v.txt", "Volume level: " + big + "\n", true},
        {"a field's text", "n.txt", "bank 1 name: \"" + big + "\"\n", true},
        {"text after a field's text", "a.txt", "bank 1 name: \"A\" " + big + "\n", true},
        {"a label", "l.txt", big + ": 1\n", true},
        {"a line without a label", "w.txt", big + "\n", true},
        {"a run of bytes", "r.txt", "bytes 0x006-" + big + ": 00\n", false},
        {"a byte", "b.txt", "byte 0x006: " + big + "\n", true},
        {"a JSON key", "k.json", "{\"" + plain + "\": 1}", false},
        {"a JSON key below", "g.json", "{\"general\": {\"" + plain + "\": \"1\"}}", true},
        {"a JSON value", "j.json", "{\"general\": {\"volume_level\": \"" + plain + "\"}}", true},
        {"a CSV cell", "c.csv", "Location,Name,Frequency\n100,A," + big + "\n", true},
        {"a CSV location", "o.csv", "Location,Name,Frequency\n" + big + ",A,145.5\n", true},
        {"a CSV tone", "t.csv", "Location,Name,Frequency,Tone\n100,A,145.5," + big + "\n", true},
        {"a CSV header", "h.csv", "Location," + big + ",Frequency\n100,A,145.5\n", false},
        {"a channel table line", "e.ewd", bad_ewd, false},
    };
    for (const auto &c : cases) {
        const std::string path = file(c.name, c.text);
        const std::string ending = c.name.substr(c.name.find('.'));
        run_result r;
        if (ending == ".csv") {
            r = run({"import", path, "--into", ewd, "-o", work + "/o.ewd"});
        } else if (ending == ".ewd") {
            r = run({"dump", path});
        } else {
            r = run({"load", path, "--into", ewd, "-o", work + "/o.ewd"});
        }
        EXPECT_FALSE(r.err.empty()) << c.what;
        EXPECT_TRUE(terminal_safe_text(r.err)) << c.what;
        EXPECT_LT(longest_line(r.err), 400u) << c.what << ": " << r.err.substr(0, 600);
        EXPECT_EQ(r.err.find(std::string(100, 'A')), std::string::npos) << c.what;
        if (c.says_length) {
            EXPECT_TRUE(std::regex_search(r.err, length)) << c.what << ": " << r.err;
        }
    }
}

// A save killed outright leaves its temporary file; the next save of the same file removes
// those whose process is gone, and no other: not those of a process that runs, not another
// file's, not a name of another form.
TEST_F(cli_hardening_test, the_next_save_removes_what_killed_saves_left)
{
    const std::string text = file("image.txt", dump_text(programmed()));
    const std::string out_dir = work + "/out";
    mkdir(out_dir.c_str(), 0755);
    const std::string out = out_dir + "/o.ewd";
    const std::string gone = std::to_string(ended_process());
    const std::string alive = std::to_string(getpid());
    const std::vector<std::string> removed = {".o.ewd.tmp" + gone + "_0",
                                              ".o.ewd.tmp" + gone + "_17"};
    const std::vector<std::string> kept = {
        ".o.ewd.tmp" + alive + "_0",
        ".other.ewd.tmp" + gone + "_0",
        ".o.ewd.tmp" + gone,
        ".o.ewd.tmp" + gone + "_0.x",
        ".o.ewd.tmpx_0",
        ".o.ewd.tmp_0",
        "o.ewd.tmp" + gone + "_0",
    };
    for (const auto &name : removed) {
        write_text(out_dir + "/" + name, "left\n");
    }
    for (const auto &name : kept) {
        write_text(out_dir + "/" + name, "left\n");
    }
    const run_result r = run({"load", text, "-o", out});
    ASSERT_EQ(r.status, cli::exit_ok) << r.err;
    for (const auto &name : removed) {
        EXPECT_FALSE(exists(out_dir + "/" + name)) << name;
    }
    for (const auto &name : kept) {
        EXPECT_TRUE(exists(out_dir + "/" + name)) << name;
    }
    // SIGKILL at random moments of saves, counted: what it leaves, the next save removes.
    for (const auto &name : kept) {
        std::remove((out_dir + "/" + name).c_str());
    }
    std::mt19937 random(35);
    std::set<std::string> left_by_kills;
    int damaged = 0;
    const std::string whole = ewd_text(programmed());
    for (int k = 0; k < 40; ++k) {
        write_text(out, "old\n");
        started p(work, {"load", text, "-o", out, "--force"});
        usleep(static_cast<useconds_t>(random() % 6000));
        p.signal(SIGKILL);
        p.wait();
        for (const std::string &name : names_in(out_dir, ".o.ewd.tmp")) {
            left_by_kills.insert(name);
        }
        const std::string now = read_text(out);
        damaged += now != "old\n" && now != whole ? 1 : 0;
    }
    ASSERT_EQ(run({"load", text, "-o", out, "--force"}).status, cli::exit_ok);
    std::printf("40 saves killed: %zu temporary files left, removed by the next save; %d outputs "
                "damaged\n",
                left_by_kills.size(), damaged);
    EXPECT_TRUE(names_in(out_dir, ".o.ewd.tmp").empty());
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(read_text(out), whole);
}
