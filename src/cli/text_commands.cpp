// The text commands: load (a text or JSON of dump back into a channel table file), edit (an
// image in the user's editor, then saved or written to the radio), and write --dry-run.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/command_io.h"
#include "cli/output.h"
#include "cli/radio.h"
#include "image/catalogue.h"
#include "image/csv.h"
#include "image/ewd.h"
#include "image/text.h"
#include "platform/fs.h"
#include "platform/safe_text.h"

namespace cli
{

namespace
{

std::string count_text(std::size_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool same_image(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------------------------------------
// load

struct load_options {
    std::string text;
    std::string output;
    std::string into;
    bool force = false;
    const CLI::App *app = nullptr;
};

// What load wrote, in one line: "radio.ewd written (a channel table): 2 fields changed from
// radio.ewd".
std::string load_summary(const load_options &o, bool whole, const eep &base, const eep &image)
{
    const image_form form = output_form(o.output);
    std::string text = o.output + " written (" +
                       (form == image_form::text   ? "the text of dump"
                        : form == image_form::json ? "the JSON of dump"
                                                   : "a channel table") +
                       ")";
    if (whole) {
        eep blank{};
        blank_image(blank);
        const std::size_t differ = diff_lines(blank, image).size();
        return text +
               " from a whole text: " + count_text(differ, "field differs", "fields differ") +
               " from the blank image";
    }
    const std::size_t changed = diff_lines(base, image).size();
    return text + ": " + count_text(changed, "field changed", "fields changed") + " from " + o.into;
}

int run_load(const load_options &o)
{
    if (!no_trace_before("load", *o.app)) {
        return exit_usage;
    }
    const std::string refusal = output_refusal(o.output, o.force);
    if (!refusal.empty()) {
        say("load", refusal);
        return exit_file_error;
    }
    std::string text;
    if (!read_input_or_stdin("rq417: load", o.text, text)) {
        return exit_file_error;
    }
    const std::string name = o.text == "-" ? "standard input" : o.text;
    if (looks_like_ewd(text)) {
        say("load", name + ": a channel table file already; load reads the text or JSON that "
                           "rq417 dump writes");
        return exit_file_error;
    }
    eep base{};
    if (!o.into.empty() && !read_image_input("rq417: load", o.into, base)) {
        return exit_file_error;
    }
    eep image{};
    std::vector<text_problem> problems;
    std::vector<text_problem> warnings;
    bool whole = false;
    if (!read_image_text(text, o.into.empty() ? nullptr : &base, image, problems, &whole,
                         &warnings)) {
        if (looks_like_csv_list(text)) {
            say("load", name + ": " + csv_list_advice(o.text));
            return exit_file_error;
        }
        print_text_problems(name, problems);
        say("load", std::string("nothing written: ") +
                        count_text(problems.size(), "problem", "problems") +
                        (o.into.empty() && problems.size() == 1 && problems[0].line == 0
                             ? " (give --into BASE.ewd for a text that names only some fields)"
                             : ""));
        return exit_file_error;
    }
    // Values the panels would refuse are taken, since the image holds them, and named.
    print_text_warnings(name, warnings);
    if (const platform::outcome saved = platform::save_atomic(
            o.output.c_str(), image_file_data(o.output, image), output_save_mode(o.force));
        !saved) {
        say("load", output_failure(o.output, saved.error));
        return exit_file_error;
    }
    say("load", load_summary(o, whole, base, image));
    return exit_ok;
}

// ---------------------------------------------------------------------------------------------
// edit

struct edit_options {
    std::string file;
    std::string port;
    std::string backup_dir;
    bool with_factory_data = false;
    bool strict = false;
    trace_choice trace;
};

bool in_path(const char *program)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
        if (access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

// $VISUAL, else $EDITOR, else editor, else vi; as git does, the shell reads it, so it may carry
// options ("emacs -nw").
std::string editor_command()
{
    for (const char *name : {"VISUAL", "EDITOR"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return in_path("editor") ? "editor" : "vi";
}

// The termination signal that came during the edit (0 while none did). While the edit holds
// them, SIGINT, SIGTERM and SIGHUP only set it; the edit then stops at the next step it takes:
// the editor is ended, a question is not answered, and the edited text is kept.
volatile sig_atomic_t edit_signal = 0;

void on_edit_signal(int sig)
{
    if (edit_signal == 0) {
        edit_signal = sig;
    }
}

// Holds the termination signals for the edit while it lives, without restarting the call they
// interrupt (a wait for the editor, a read of an answer), so the edit sees them at once. A
// signal ignored when the program started (nohup) stays ignored.
class edit_signals
{
  public:
    edit_signals()
    {
        struct sigaction sa {
        };
        sa.sa_handler = on_edit_signal;
        sigemptyset(&sa.sa_mask);
        for (std::size_t k = 0; k < std::size(signals_); ++k) {
            sigaction(signals_[k], nullptr, &old_[k]);
            if (!(old_[k].sa_flags & SA_SIGINFO) && old_[k].sa_handler == SIG_IGN) {
                continue;
            }
            sigaction(signals_[k], &sa, nullptr);
        }
    }
    ~edit_signals()
    {
        for (std::size_t k = 0; k < std::size(signals_); ++k) {
            sigaction(signals_[k], &old_[k], nullptr);
        }
    }
    edit_signals(const edit_signals &) = delete;
    edit_signals &operator=(const edit_signals &) = delete;

  private:
    static constexpr int signals_[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[3]{};
};

// Sets the terminal's foreground process group with SIGTTOU held back: the caller may be in the
// background just then (after the editor's group had the terminal).
void give_terminal(int tty, pid_t group)
{
    sigset_t hold;
    sigset_t old;
    sigemptyset(&hold);
    sigaddset(&hold, SIGTTOU);
    sigprocmask(SIG_BLOCK, &hold, &old);
    tcsetpgrp(tty, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The controlling terminal, opened, when rq417's process group has it in the foreground; else
// -1.
int foreground_terminal()
{
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0 && tcgetpgrp(tty) != getpgrp()) {
        close(tty);
        return -1;
    }
    return tty;
}

// How the editor ended.
struct editor_outcome {
    bool ok = false; // exited with status 0
    int signal = 0;  // the termination signal of rq417 that ended it, 0 when none
};

// The child's part: in a process group of its own, given the terminal when rq417 holds it, the
// signals rq417 takes back to their defaults, the shell runs `command` on the file.
[[noreturn]] void exec_editor(const std::string &command, const std::string &path, int tty,
                              const struct sigaction &old_quit)
{
    setpgid(0, 0);
    if (tty >= 0) {
        give_terminal(tty, getpid());
    }
    struct sigaction fallback {
    };
    fallback.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &fallback, nullptr);
    }
    sigaction(SIGQUIT, &old_quit, nullptr);
    execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char *>(nullptr));
    _exit(127);
}

// Waits for the editor's process `pid` to end and gives its wait status. A termination signal to
// rq417 meanwhile goes to the editor's whole group (and is kept in `outcome`); a stopped editor
// (Ctrl-Z) stops rq417 with it, and on fg gets the terminal back (`tty`, which may be found only
// then) and goes on.
int wait_for_editor(pid_t pid, int &tty, editor_outcome &outcome)
{
    int status = 0;
    while (true) {
        if (edit_signal != 0 && outcome.signal == 0) {
            outcome.signal = edit_signal;
            kill(-pid, edit_signal);
            kill(-pid, SIGCONT); // a stopped editor takes it too
            // An editor that does not end on it is made to within a few seconds.
            for (int k = 0; k < 300 && waitpid(pid, &status, WNOHANG) == 0; ++k) {
                usleep(10000);
            }
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        const pid_t got = waitpid(pid, &status, WUNTRACED);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return status;
        }
        if (!WIFSTOPPED(status)) {
            return status;
        }
        // Ctrl-Z in the editor: rq417 stops with it, and on fg gives it the terminal back and
        // lets it go on.
        if (tty >= 0) {
            give_terminal(tty, getpgrp());
        }
        raise(SIGTSTP);
        if (tty < 0) {
            // Started in the background and now brought to the foreground (fg).
            tty = foreground_terminal();
        }
        if (tty >= 0) {
            give_terminal(tty, pid);
        }
        kill(-pid, SIGCONT);
    }
}

// How an editor that was not stopped by a signal to rq417 ended: ok on status 0, else a line
// that says how it failed or which signal killed it.
void judge_editor_end(const std::string &editor, int status, editor_outcome &outcome)
{
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The shell that runs the editor ends with 128 + N when the editor was killed by signal N.
    const int killed =
        WIFSIGNALED(status) ? WTERMSIG(status)
        : WIFEXITED(status) && WEXITSTATUS(status) > 128 && WEXITSTATUS(status) <= 128 + 64
            ? WEXITSTATUS(status) - 128
            : 0;
    if (killed != 0) {
        say("edit", "the editor (" + editor + ") was killed by signal " + std::to_string(killed));
    } else if (!outcome.ok) {
        say("edit", "the editor (" + editor + ") failed with status " +
                        std::to_string(WEXITSTATUS(status)));
    }
}

// Runs the editor on the file and waits for it. The editor runs in a process group of its own,
// given the terminal while it runs (as a shell gives it to a job), so Ctrl-C and Ctrl-Z reach
// the editor alone, and a termination signal to rq417 ends the editor's whole group (the shell
// and whatever it started) rather than leaving it orphaned. Ctrl-Z in the editor stops rq417
// too, so the shell's fg brings both back.
editor_outcome run_editor(const std::string &path)
{
    const std::string editor = editor_command();
    // A simple command replaces the shell (exec), so no shell stands between rq417 and the
    // editor: one left waiting would die of a Ctrl-C the editor itself takes and leave the
    // editor running on. A command list ("a; b", "a | b") keeps its shell.
    const bool simple = editor.find_first_of(";&|\n`$()") == std::string::npos;
    const std::string command = (simple ? "exec " : "") + editor + " \"$1\"";
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_quit {
    };
    sigaction(SIGQUIT, &ignore, &old_quit);
    // The terminal, when rq417 holds it in the foreground: the editor gets it while it runs.
    int tty = foreground_terminal();
    editor_outcome outcome;
    const pid_t pid = fork();
    if (pid == 0) {
        exec_editor(command, path, tty, old_quit);
    }
    if (pid < 0) {
        say("edit", std::string("cannot start the editor: ") + std::strerror(errno));
    } else {
        setpgid(pid, pid); // also here, so the group exists whichever process runs first
        if (tty >= 0) {
            give_terminal(tty, pid);
        }
        const int status = wait_for_editor(pid, tty, outcome);
        if (tty >= 0) {
            give_terminal(tty, getpgrp());
        }
        if (outcome.signal == 0) {
            judge_editor_end(editor, status, outcome);
        }
    }
    if (tty >= 0) {
        close(tty);
    }
    sigaction(SIGQUIT, &old_quit, nullptr);
    return outcome;
}

// An answer to a question: none when the input ended before one came.
enum class answer { yes, no, none, stopped };

// Asks on standard error and reads the answer from standard input (a terminal or not, so a
// script can answer); the end of the input is no answer, which the caller takes as "no" but
// reports as its own. A termination signal while it waits is no answer: the edit stops.
answer ask(const std::string &question, bool empty_is_yes)
{
    if (edit_signal != 0) {
        return answer::stopped;
    }
    const std::string prompt = platform::terminal_safe(question) + " ";
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    char line[128];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        std::fputc('\n', stderr);
        std::clearerr(stdin);
        return edit_signal != 0 ? answer::stopped : answer::none;
    }
    // The rest of a longer line belongs to this answer, not to the next question.
    if (std::strchr(line, '\n') == nullptr) {
        int c;
        while ((c = std::getc(stdin)) != EOF && c != '\n') {
        }
    }
    if (edit_signal != 0) {
        return answer::stopped;
    }
    std::size_t k = 0;
    while (line[k] == ' ' || line[k] == '\t') {
        ++k;
    }
    if (line[k] == '\n' || line[k] == '\0') {
        return empty_is_yes ? answer::yes : answer::no;
    }
    return line[k] == 'y' || line[k] == 'Y' ? answer::yes : answer::no;
}

// The start of the comment lines edit writes above each line of the text that has a problem, as
// git writes its hints into a commit message; they are dropped when the text is read back.
constexpr const char problem_mark[] = "# rq417: ";

// The text without the comment lines of problem_mark.
std::string without_problem_marks(const std::string &text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        if (text.compare(at, std::strlen(problem_mark), problem_mark) != 0) {
            out.append(text, at, end - at);
        }
        at = end;
    }
    return out;
}

// The text with each problem as a comment line above the line it names (those of no line, or of
// a line past the end, above the first line); `problems` then name the lines of the new text.
std::string with_problem_marks(const std::string &text, std::vector<text_problem> &problems)
{
    std::vector<std::size_t> starts; // where each line begins
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const std::size_t newline = text.find('\n', at);
        at = newline == std::string::npos ? text.size() : newline + 1;
    }
    const int lines = static_cast<int>(starts.size());
    // The line each problem's comment stands above.
    std::vector<int> above_line;
    for (const text_problem &p : problems) {
        above_line.push_back(p.line >= 1 && p.line <= lines ? p.line : 1);
    }
    std::string out;
    int inserted = 0;
    std::vector<int> new_line(static_cast<std::size_t>(lines) + 1, 0);
    for (int line = 1; line <= std::max(lines, 1); ++line) {
        const std::size_t from = line <= lines ? starts[line - 1] : text.size();
        const std::size_t to = line < lines ? starts[line] : text.size();
        // The comment ends as the line it stands above does (CR LF or LF).
        const bool crlf = to > from + 1 && text[to - 1] == '\n' && text[to - 2] == '\r';
        for (std::size_t k = 0; k < problems.size(); ++k) {
            if (above_line[k] == line) {
                std::string message = problems[k].message;
                for (char &c : message) {
                    c = c == '\n' || c == '\r' ? ' ' : c;
                }
                out += problem_mark + message + (crlf ? "\r\n" : "\n");
                ++inserted;
            }
        }
        if (line <= lines) {
            new_line[static_cast<std::size_t>(line)] = line + inserted;
        }
        out.append(text, from, to - from);
    }
    for (text_problem &p : problems) {
        if (p.line >= 1 && p.line <= lines) {
            p.line = new_line[static_cast<std::size_t>(p.line)];
        } else if (p.line > lines) {
            p.line += inserted;
        }
    }
    return out;
}

// "line 3", "lines 3 and 7", "lines 3, 7 and 9": the lines the problems name.
std::string lines_text(const std::vector<int> &lines)
{
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        text += (k == 0 ? "" : k + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[k]);
    }
    return text;
}

// The directory of the temporary file: $TMPDIR, else /tmp. One that others may write without
// the sticky bit is refused (empty, with `error`): there another user could swap the file while
// the editor has it open.
std::string temporary_dir(std::string &error)
{
    const char *dir = std::getenv("TMPDIR");
    const std::string path = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
    struct stat st {
    };
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) != 0 &&
        (st.st_mode & S_ISVTX) == 0) {
        error = "the temporary directory " + path +
                " may be written by every user and has no sticky bit, so another user could "
                "swap the edited file: set TMPDIR to a directory of your own";
        return "";
    }
    return path;
}

// Why the file at `path` is not the temporary file rq417 made and the editor saved, or empty
// when it is: a regular file, not a symbolic link, owned by this user, of one name. The text is
// read from the file so checked.
std::string read_own_file(const std::string &path, std::string &text)
{
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ELOOP ? "it is now a symbolic link" : std::strerror(errno);
    }
    struct stat st {
    };
    std::string why;
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "it is no longer a regular file";
    } else if (st.st_uid != geteuid()) {
        why = "it is now owned by another user";
    } else if (st.st_nlink != 1) {
        why = "it now has other names (hard links)";
    }
    char block[8192];
    while (why.empty() && text.size() <= input_limit) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            why = std::strerror(errno);
        } else if (got == 0) {
            break;
        } else {
            text.append(block, static_cast<std::size_t>(got));
        }
    }
    if (why.empty() && text.size() > input_limit) {
        why = "larger than 1 MiB";
    }
    ::close(fd);
    if (!why.empty()) {
        text.clear();
    }
    return why;
}

// The temporary file of an edit, removed when the edit ends.
class temporary_file
{
  public:
    // Makes the file (mode 0600) in `dir` with the text; false with `error` naming the
    // directory and the reason.
    bool create(const std::string &dir, const std::string &text, std::string &error)
    {
        std::string pattern = dir + "/rq417-edit-XXXXXX.txt";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemps(name.data(), 4);
        if (fd < 0) {
            error = "cannot write a temporary file in " + dir + ": " + std::strerror(errno);
            return false;
        }
        path_ = name.data();
        const bool written =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const int err = errno;
        if (::close(fd) != 0 || !written) {
            error = "cannot write a temporary file in " + dir + ": " +
                    std::strerror(written ? errno : err);
            return false;
        }
        return true;
    }
    ~temporary_file() { remove(); }
    void remove()
    {
        if (!path_.empty()) {
            unlink(path_.c_str());
            path_.clear();
        }
    }
    // Puts the text into the file again, in place (the editor reopens the same file); false with
    // `error` when the file is no longer a regular file of this user's.
    bool rewrite(const std::string &text, std::string &error)
    {
        const int fd = open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        struct stat st {
        };
        bool written = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                       ftruncate(fd, 0) == 0;
        written =
            written && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const int err = errno;
        if (::close(fd) != 0 || !written) {
            error = std::strerror(written ? errno : err);
            return false;
        }
        return true;
    }
    // Gives the file up without removing it.
    void keep() { path_.clear(); }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// One edit: the image it started from, the text the user edits, and what becomes of that text
// when it is neither saved nor written.
class edit_session
{
  public:
    explicit edit_session(const edit_options &o) : o_(o) {}

    int run();

  private:
    // Reads the image and makes the text to edit: exit_ok, or the status of the failure.
    int read_start();
    // Runs the editor on the text until it loads: true with the image in `edited`, or false
    // with the status the edit ends with (already through finish).
    bool edit_until_it_loads(eep &edited, int &status);
    // The text read back with problems: marks each above the line it names, in the file the
    // editor reopens, and lists them.
    void mark_problems(const std::vector<text_problem> &problems);
    // What the radio is to get of the edited image: with --port and no --with-factory-data,
    // the radio's own factory data.
    eep radio_target(const eep &edited) const;
    // Shows the changes, asks, and saves or writes them: the status of the edit.
    int offer_changes(const eep &target);
    // The answered changes into the file, or to the radio.
    int save_or_write(const eep &target);
    int finish(int status);
    // Keeps the edited text in the state directory (or, failing that, the temporary file) and
    // says where and how to load it.
    void keep_text();
    std::string source_name() const;

    const edit_options &o_;
    eep original_{};
    image_form form_ = image_form::ewd;
    std::string start_text_;
    std::string edited_text_;
    temporary_file file_;
    bool file_checked_ = false; // the temporary file was found to be ours when last read
    bool kept_ = false;
    // When the edited text was last read with problems: the lines they name (0 for the text as a
    // whole) in the text as the user saved it and in the text with the problems marked above
    // them, which is kept in its place unless it is JSON (which has no comments).
    std::vector<int> problem_lines_;
    std::vector<int> marked_lines_;
    std::string marked_text_;
};

int edit_session::read_start()
{
    if (!o_.port.empty()) {
        // The backup directory is checked before the first byte goes to the port, as write
        // does.
        std::string error;
        if (!prepare_backup_dir(o_.backup_dir.empty() ? default_backup_dir() : o_.backup_dir,
                                error)) {
            say("edit", error + ": nothing was read or written");
            return exit_file_error;
        }
        install_stop_handlers();
        say("edit", "reading the radio on " + o_.port);
        std::string message;
        if (!read_radio(o_.port, original_, message)) {
            say("edit", o_.port + ": " + message);
            return stop_flag() ? exit_interrupted : exit_transfer_failed;
        }
        start_text_ = dump_text(original_);
        return exit_ok;
    }
    if (!read_input("rq417: edit", o_.file, start_text_) ||
        !image_of_input("rq417: edit", o_.file, start_text_, original_, &form_, false)) {
        return exit_file_error;
    }
    // A text or JSON file is edited as it is, comments and all; a channel table as a dump.
    if (form_ == image_form::ewd) {
        start_text_ = dump_text(original_);
    }
    return exit_ok;
}

std::string edit_session::source_name() const
{
    std::string name = o_.port.empty() ? o_.file : o_.port;
    if (name.rfind("/dev/", 0) == 0) {
        name = name.substr(5);
    }
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return name.empty() ? "edit" : name;
}

void edit_session::keep_text()
{
    if (kept_ || !file_checked_ || edited_text_ == start_text_) {
        return; // kept already, nothing was edited, or the text cannot be trusted as the user's
    }
    kept_ = true;
    const bool json = is_json_text(edited_text_);
    const char *ext = json ? ".json" : ".txt";
    // A text kept with its problems marked, so the lines named are those of the kept file.
    const bool marked = !problem_lines_.empty() && !json;
    const std::string &kept_text = marked ? marked_text_ : edited_text_;
    std::string error;
    const std::string dir = kept_edits_dir();
    std::string path;
    if (make_private_dir(dir, error)) {
        // The name of a backup, with the text's ending: the time and what was edited.
        std::string name = backup_name(source_name(), static_cast<long long>(std::time(nullptr)));
        name = name.substr(0, name.size() - 4);
        path = dir + "/" + name + ext;
        for (int n = 2;; ++n) {
            const platform::outcome saved =
                platform::save_atomic(path.c_str(), kept_text, platform::save_mode::new_only);
            if (saved) {
                break;
            }
            if (saved.error != EEXIST) {
                error = "cannot write " + path + ": " + std::strerror(saved.error);
                path.clear();
                break;
            }
            path = dir + "/" + name + "-" + std::to_string(n) + ext;
        }
    }
    if (path.empty()) {
        // The temporary file is kept instead: the edit is never thrown away.
        say("edit", "cannot keep the edited text in " + dir + " (" + error + ")");
        path = file_.path();
        file_.keep();
    }
    say("edit", "the edited text is kept in " + path);
    // A text with problems loads only once they are mended: the advice says so first.
    std::vector<int> lines;
    for (int line : (marked ? marked_lines_ : problem_lines_)) {
        if (line > 0 && std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string mend;
    if (!problem_lines_.empty() && lines.empty()) {
        mend = "mend the problems named above first, then ";
    } else if (!lines.empty()) {
        mend = "mend " + lines_text(lines) + " of it first (" +
               (problem_lines_.size() == 1 ? "the problem" : "the problems") +
               " named above), then ";
    }
    if (!o_.port.empty()) {
        // The radio as read is the text's base: a text cut short still loads over it.
        const std::string base = path.substr(0, path.size() - std::strlen(ext)) + "-read.ewd";
        if (platform::save_atomic(base.c_str(), ewd_text(original_))) {
            say("edit", mend + "to load it: rq417 load " + path + " --into " + base +
                            " -o radio.ewd, then rq417 write radio.ewd --port " + o_.port);
        }
    } else if (form_ == image_form::ewd) {
        say("edit", mend + "to load it: rq417 load " + path + " --into " + o_.file + " -o " +
                        o_.file + " --force (or rq417 edit " + path + ")");
    } else {
        say("edit",
            mend + "to use it: cp " + path + " " + o_.file + " (or rq417 edit " + path + ")");
    }
}

int edit_session::finish(int status)
{
    if (edit_signal != 0) {
        // Whatever the edit was doing, a termination signal ends it as the signal's status.
        status = 128 + edit_signal;
    }
    if (status != exit_ok || edit_signal != 0) {
        keep_text();
    }
    file_.remove();
    return status;
}

bool edit_session::edit_until_it_loads(eep &edited, int &status)
{
    while (true) {
        if (edit_signal != 0) {
            status = finish(exit_file_error);
            return false;
        }
        const editor_outcome ran = run_editor(file_.path());
        const std::string why = read_own_file(file_.path(), edited_text_);
        file_checked_ = why.empty();
        if (!file_checked_) {
            say("edit", file_.path() + " is not the file rq417 made (" + why +
                            "): it is not read, nothing changed");
            status = finish(exit_file_error);
            return false;
        }
        if (ran.signal != 0 || edit_signal != 0) {
            say("edit", "stopped by signal " + std::to_string(edit_signal) + ": nothing written");
            status = finish(exit_file_error);
            return false;
        }
        if (!ran.ok) {
            say("edit", "nothing changed");
            status = finish(exit_file_error);
            return false;
        }
        // The comments of the last round's problems are not the user's: dropped.
        edited_text_ = without_problem_marks(edited_text_);
        std::vector<text_problem> problems;
        std::vector<text_problem> warnings;
        if (read_image_text(edited_text_, &original_, edited, problems, nullptr, &warnings)) {
            print_text_warnings(file_.path(), warnings);
            problem_lines_.clear();
            return true;
        }
        mark_problems(problems);
        const answer again =
            ask(count_text(problems.size(), "problem.", "problems.") + " Edit again? [Y/n]", true);
        if (again != answer::yes) {
            if (again == answer::no) {
                say("edit", "gave up: nothing changed");
            } else if (again == answer::none) {
                say("edit", "no answer (end of input): gave up, nothing changed");
            }
            status = finish(exit_file_error);
            return false;
        }
    }
}

void edit_session::mark_problems(const std::vector<text_problem> &problems)
{
    // The editor reopens the text with each problem written above the line it names; the
    // problems listed here name the lines of the file so marked.
    std::vector<text_problem> marked = problems;
    marked_text_ = with_problem_marks(edited_text_, marked);
    problem_lines_.clear();
    marked_lines_.clear();
    for (std::size_t k = 0; k < problems.size(); ++k) {
        problem_lines_.push_back(problems[k].line);
        marked_lines_.push_back(marked[k].line);
    }
    std::string why_not;
    if (file_.rewrite(marked_text_, why_not)) {
        print_text_problems(file_.path(), marked);
    } else {
        say("edit", file_.path() + ": cannot mark the problems in it (" + why_not + ")");
        print_text_problems(file_.path(), problems);
    }
}

eep edit_session::radio_target(const eep &edited) const
{
    eep target = edited;
    if (!o_.port.empty() && !o_.with_factory_data) {
        copy_hardware_group(target, original_);
        if (!same_image(target, edited)) {
            say("edit", "the factory data stays the radio's own; give --with-factory-data to "
                        "write the edited factory data");
        }
    }
    return target;
}

int edit_session::offer_changes(const eep &target)
{
    const std::vector<std::string> lines = diff_lines(original_, target);
    // A text or JSON file is kept as edited, so an edit of its comments or layout alone is still
    // an edit of the file: it is offered for saving rather than dropped.
    const bool text_only =
        lines.empty() && o_.port.empty() && form_ != image_form::ewd && edited_text_ != start_text_;
    if (lines.empty() && !text_only) {
        say("edit", "no changes: nothing written");
        return finish(exit_ok);
    }
    if (text_only) {
        say("edit", "the image does not change; only the text of " + o_.file + " does");
    }
    for (const std::string &line : lines) {
        std::printf("%s\n", line.c_str());
    }
    if (!standard_output_written("edit")) {
        return finish(exit_file_error);
    }
    // The findings of check on what the radio is to get, before the question; --strict refuses
    // the write and keeps the text, as a declined one is kept.
    if (!o_.port.empty() && !findings_allow_write("edit", o_.port, target, o_.strict, true)) {
        keep_text();
        return finish(exit_file_error);
    }
    const std::string question = o_.port.empty() ? "Save to " + o_.file + "? [y/N]"
                                                 : std::string("Write these changes to the "
                                                               "radio? [y/N]");
    const answer go = ask(question, false);
    if (go != answer::yes) {
        if (go == answer::no) {
            say("edit", "nothing written");
        } else if (go == answer::none) {
            say("edit", "no answer (end of input): nothing written");
        }
        // Declined is no failure; the text is kept all the same. No answer is a status of its
        // own, so a script tells it from a write.
        keep_text();
        return finish(go == answer::none ? exit_unanswered : exit_ok);
    }
    return save_or_write(target);
}

int edit_session::save_or_write(const eep &target)
{
    if (o_.port.empty()) {
        const std::string data = form_ == image_form::ewd ? ewd_text(target) : edited_text_;
        if (const platform::outcome saved = platform::save_atomic(o_.file.c_str(), data); !saved) {
            say("edit", output_failure(o_.file, saved.error));
            return finish(exit_file_error);
        }
        say("edit", "saved " + o_.file);
        return finish(exit_ok);
    }
    // The radio as first read is the write's backup and the source of its factory data: the
    // changes the user approved were shown against it.
    write_options w;
    w.ports = {o_.port};
    w.backup_dir = o_.backup_dir;
    w.with_factory_data = o_.with_factory_data;
    w.as_read = &original_;
    install_stop_handlers();
    const std::vector<radio_result> results = write_radios(target, w, stderr);
    print_results("edit", results, "written and verified");
    return finish(combined_status(results));
}

int edit_session::run()
{
    const int read = read_start();
    if (read != exit_ok) {
        return read;
    }
    // From before the temporary file is made: a signal then ends the edit through finish,
    // which removes it.
    const edit_signals held;
    std::string error;
    const std::string dir = temporary_dir(error);
    if (dir.empty() || !file_.create(dir, start_text_, error)) {
        say("edit", error);
        return finish(exit_file_error);
    }
    eep edited{};
    int status = exit_ok;
    if (!edit_until_it_loads(edited, status)) {
        return status;
    }
    return offer_changes(radio_target(edited));
}

int run_edit(const edit_options &o)
{
    if (o.file.empty() == o.port.empty()) {
        say("edit", "give either an image FILE or --port DEV");
        return exit_usage;
    }
    if (!file_of_its_own("edit", "--trace", o.trace.path(),
                         {{"the image file", o.file}, {"the port", o.port}})) {
        return exit_usage;
    }
    if (!o.trace.start("edit")) {
        return exit_file_error;
    }
    edit_session session(o);
    return session.run();
}

const char *const load_exit_text =
    "Exit status:\n"
    "  0    written\n"
    "  2    usage error\n"
    "  3    file error (cannot be read or written, a problem in the text)";
const char *const edit_exit_text =
    "Exit status:\n"
    "  0    saved or written, or nothing to write\n"
    "  2    usage error\n"
    "  3    file error, the editor failed, or gave up on a problem in the text\n"
    "  4    transfer failed\n"
    "  5    verify mismatch\n"
    "  6    the save or write question got no answer (end of input): nothing\n"
    "       written, the text kept\n"
    "  130  interrupted (Ctrl-C)";

} // namespace

int dry_run_write(const eep &image, const write_options &options)
{
    int failed = exit_ok;
    bool changes = false;
    for (const std::string &port : options.ports) {
        say("write", port + ": --dry-run: reading the radio");
        eep radio{};
        std::string message;
        if (!read_radio(port, radio, message)) {
            say("write", port + ": FAILED: " + message);
            if (stop_flag()) {
                failed = exit_interrupted;
            } else if (failed == exit_ok) {
                failed = exit_transfer_failed;
            }
            continue;
        }
        eep target = image;
        if (!options.with_factory_data) {
            copy_hardware_group(target, radio);
        }
        const std::vector<std::string> lines = diff_lines(radio, target);
        for (const std::string &line : lines) {
            if (options.ports.size() > 1) {
                std::printf("%s: %s\n", port.c_str(), line.c_str());
            } else {
                std::printf("%s\n", line.c_str());
            }
        }
        flush_standard_output();
        say("write", port + ": --dry-run: " +
                         (lines.empty() ? std::string("the write would change nothing")
                                        : count_text(lines.size(), "change", "changes")) +
                         "; nothing was written");
        changes = changes || !lines.empty();
    }
    if (failed != exit_ok) {
        return failed;
    }
    return changes ? exit_differ : exit_ok;
}

void add_text_commands(CLI::App &app, int &status)
{
    auto load = std::make_shared<load_options>();
    CLI::App *l = app.add_subcommand(
        "load", "Make a channel table file of a text or JSON of rq417 dump, byte for byte");
    named(l->add_option("TEXT", load->text, "the text (or JSON) to read; - for standard input"))
        ->required();
    named(l->add_option("-o,--output", load->output,
                        "the file to write: .txt the text of dump, .json its JSON, else a "
                        "channel table (.EWD)"))
        ->required()
        ->type_name("FILE");
    named(l->add_option("--into", load->into, "the image a partial text changes"))
        ->type_name("BASE");
    l->add_flag("--force", load->force, "replace an existing output file");
    load->app = &app;
    l->footer(load_exit_text);
    l->callback([load, &status] { status = run_load(*load); });

    auto edit = std::make_shared<edit_options>();
    CLI::App *e = app.add_subcommand(
        "edit", "Edit an image or a radio as text in $VISUAL or $EDITOR, then save or write it");
    named(e->add_option("FILE", edit->file, "the image file to edit (.EWD, text or JSON)"));
    named(e->add_option("--port", edit->port, "edit the radio on this serial device"))
        ->type_name("DEV");
    named(e->add_option("--backup-dir", edit->backup_dir, "where the radio's backup goes"))
        ->type_name("DIR");
    e->add_flag("--with-factory-data", edit->with_factory_data,
                "write the edited factory data too");
    e->add_flag("--strict", edit->strict,
                "with --port: write nothing when rq417 check finds what the radio would not do");
    add_trace_option(e, edit->trace, app);
    e->footer(edit_exit_text);
    e->callback([edit, &status] { status = run_edit(*edit); });
}

} // namespace cli
