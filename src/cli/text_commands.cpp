// The text commands: load (a text or JSON of dump back into a channel table file), edit (an
// image in the user's editor, then saved or written to the radio), and write --dry-run.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/command_io.h"
#include "cli/output.h"
#include "cli/radio.h"
#include "image/catalogue.h"
#include "image/ewd.h"
#include "image/text.h"
#include "platform/fs.h"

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
    if (!read_input("rq417: load", o.text, text)) {
        return exit_file_error;
    }
    if (looks_like_ewd(text)) {
        say("load", o.text + ": a channel table file already; load reads the text or JSON that "
                             "rq417 dump writes");
        return exit_file_error;
    }
    eep base{};
    if (!o.into.empty() && !read_image_input("rq417: load", o.into, base)) {
        return exit_file_error;
    }
    eep image{};
    std::vector<text_problem> problems;
    if (!read_image_text(text, o.into.empty() ? nullptr : &base, image, problems)) {
        print_text_problems(o.text, problems);
        say("load", std::string("nothing written: ") +
                        count_text(problems.size(), "problem", "problems") +
                        (o.into.empty() && problems.size() == 1 && problems[0].line == 0
                             ? " (give --into BASE.ewd for a text that names only some fields)"
                             : ""));
        return exit_file_error;
    }
    if (!platform::save_atomic(o.output.c_str(), ewd_text(image))) {
        say("load", o.output + ": cannot write: " + std::strerror(errno));
        return exit_file_error;
    }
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

// Runs the editor on the file and waits for it; Ctrl-C goes to the editor alone. True when it
// ended with status 0.
bool run_editor(const std::string &path)
{
    const std::string editor = editor_command();
    const std::string command = editor + " \"$1\"";
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_int {
    };
    struct sigaction old_quit {
    };
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    const pid_t pid = fork();
    if (pid == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ok = false;
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok) {
            say("edit",
                "the editor (" + editor + ") failed" +
                    (WIFEXITED(status) ? " with status " + std::to_string(WEXITSTATUS(status))
                                       : std::string()));
        }
    } else {
        say("edit", std::string("cannot start the editor: ") + std::strerror(errno));
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return ok;
}

// Asks on standard error and reads the answer from standard input (a terminal or not, so a
// script can answer); the end of the input is the default answer "no".
bool ask(const std::string &question, bool empty_is_yes)
{
    std::fprintf(stderr, "%s ", question.c_str());
    std::fflush(stderr);
    char line[128];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        std::fputc('\n', stderr);
        return false;
    }
    // The rest of a longer line belongs to this answer, not to the next question.
    if (std::strchr(line, '\n') == nullptr) {
        int c;
        while ((c = std::getc(stdin)) != EOF && c != '\n') {
        }
    }
    std::size_t k = 0;
    while (line[k] == ' ' || line[k] == '\t') {
        ++k;
    }
    if (line[k] == '\n' || line[k] == '\0') {
        return empty_is_yes;
    }
    return line[k] == 'y' || line[k] == 'Y';
}

// The temporary file of an edit, removed when the edit ends.
class temporary_file
{
  public:
    bool create(const std::string &text)
    {
        const char *dir = std::getenv("TMPDIR");
        std::string pattern =
            std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/rq417-edit-XXXXXX.txt";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemps(name.data(), 4); // mode 0600
        if (fd < 0) {
            return false;
        }
        path_ = name.data();
        const bool written =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return ::close(fd) == 0 && written;
    }
    ~temporary_file()
    {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

int run_edit(const edit_options &o)
{
    if (o.file.empty() == o.port.empty()) {
        say("edit", "give either an image FILE or --port DEV");
        return exit_usage;
    }
    if (!o.trace.start("edit")) {
        return exit_file_error;
    }
    eep original{};
    image_form form = image_form::ewd;
    std::string start_text;
    if (!o.port.empty()) {
        // The backup directory is checked before the first byte goes to the port, as write does.
        std::string error;
        if (!prepare_backup_dir(o.backup_dir.empty() ? default_backup_dir() : o.backup_dir,
                                error)) {
            say("edit", error + ": nothing was read or written");
            return exit_file_error;
        }
        install_stop_handlers();
        say("edit", "reading the radio on " + o.port);
        std::string message;
        if (!read_radio(o.port, original, message)) {
            say("edit", o.port + ": " + message);
            return stop_flag() ? exit_interrupted : exit_transfer_failed;
        }
        start_text = dump_text(original);
    } else {
        if (!read_input("rq417: edit", o.file, start_text) ||
            !image_of_input("rq417: edit", o.file, start_text, original, &form)) {
            return exit_file_error;
        }
        // A text or JSON file is edited as it is, comments and all; a channel table as a dump.
        if (form == image_form::ewd) {
            start_text = dump_text(original);
        }
    }
    temporary_file edited_file;
    if (!edited_file.create(start_text)) {
        say("edit", std::string("cannot write a temporary file: ") + std::strerror(errno));
        return exit_file_error;
    }
    eep edited{};
    std::string edited_text;
    while (true) {
        if (!run_editor(edited_file.path())) {
            say("edit", "nothing changed");
            return exit_file_error;
        }
        if (!platform::read_file(edited_file.path().c_str(), edited_text, input_limit + 1) ||
            edited_text.size() > input_limit) {
            say("edit", edited_file.path() + ": cannot read the edited text");
            return exit_file_error;
        }
        std::vector<text_problem> problems;
        if (read_image_text(edited_text, &original, edited, problems)) {
            break;
        }
        print_text_problems(edited_file.path(), problems);
        if (!ask(count_text(problems.size(), "problem.", "problems.") + " Edit again? [Y/n]",
                 true)) {
            say("edit", "gave up: nothing changed");
            return exit_file_error;
        }
    }
    eep target = edited;
    if (!o.port.empty() && !o.with_factory_data) {
        copy_hardware_group(target, original);
        if (!same_image(target, edited)) {
            say("edit", "the factory data stays the radio's own; give --with-factory-data to "
                        "write the edited factory data");
        }
    }
    const std::vector<std::string> lines = diff_lines(original, target);
    // A text or JSON file is kept as edited, so an edit of its comments or layout alone is still
    // an edit of the file: it is offered for saving rather than dropped.
    const bool text_only = lines.empty() && o.port.empty() && form != image_form::ewd &&
                           edited_text != start_text;
    if (lines.empty() && !text_only) {
        say("edit", "no changes: nothing written");
        return exit_ok;
    }
    if (text_only) {
        say("edit", "the image does not change; only the text of " + o.file + " does");
    }
    for (const std::string &line : lines) {
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    // The findings of check on what the radio is to get, before the question.
    if (!o.port.empty() && !findings_allow_write("edit", o.port, target, o.strict)) {
        return exit_file_error;
    }
    const std::string question = o.port.empty() ? "Save to " + o.file + "? [y/N]"
                                                : std::string("Write these changes to the "
                                                              "radio? [y/N]");
    if (!ask(question, false)) {
        say("edit", "nothing written");
        return exit_ok;
    }
    if (o.port.empty()) {
        const std::string data = form == image_form::ewd ? ewd_text(target) : edited_text;
        if (!platform::save_atomic(o.file.c_str(), data)) {
            say("edit", o.file + ": cannot write: " + std::strerror(errno));
            return exit_file_error;
        }
        say("edit", "saved " + o.file);
        return exit_ok;
    }
    write_options w;
    w.ports = {o.port};
    w.backup_dir = o.backup_dir;
    w.with_factory_data = o.with_factory_data;
    install_stop_handlers();
    const std::vector<radio_result> results = write_radios(target, w, stderr);
    print_results("edit", results, "written and verified");
    return combined_status(results);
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
        std::fflush(stdout);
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
    l->add_option("TEXT", load->text, "the text (or JSON) to read")->required();
    l->add_option("-o,--output", load->output, "the .EWD file to write")
        ->required()
        ->type_name("FILE");
    l->add_option("--into", load->into, "the image a partial text changes")->type_name("BASE");
    l->add_flag("--force", load->force, "replace an existing output file");
    load->app = &app;
    l->footer(load_exit_text);
    l->callback([load, &status] { status = run_load(*load); });

    auto edit = std::make_shared<edit_options>();
    CLI::App *e = app.add_subcommand(
        "edit", "Edit an image or a radio as text in $VISUAL or $EDITOR, then save or write it");
    e->add_option("FILE", edit->file, "the image file to edit (.EWD, text or JSON)");
    e->add_option("--port", edit->port, "edit the radio on this serial device")->type_name("DEV");
    e->add_option("--backup-dir", edit->backup_dir, "where the radio's backup goes")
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
