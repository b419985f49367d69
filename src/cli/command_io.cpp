/*
 * Carries the commands' input and output: results go to standard output, messages to standard
 * error, and files or standard input come in under a size limit. Result lines are buffered, so a
 * failed write may show only at a later flush; the first failure's errno is kept in
 * output_failure, shared by put_result and both flushing functions. A command therefore puts its
 * results first and calls standard_output_written last, before it settles its exit status. The
 * trace functions work in two stages: options are bound while the command line is defined, and
 * their values are read after parsing.
 */
#include "cli/command_io.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <strings.h>

#include "cli/trace_file.h"
#include "image/catalogue.h"
#include "image/ewd.h"
#include "platform/fs.h"
#include "platform/safe_text.h"

namespace cli {

void say_line(const std::string &line)
{
    // The newline is added after escaping, so it is the only real one in the line.
    const std::string safe = platform::terminal_safe(line) + "\n";
    std::fwrite(safe.data(), 1, safe.size(), stderr);
}

namespace {

// The errno of the first write to standard output that failed, 0 while none has.
int output_failure = 0;

void note_output_failure()
{
    // Later failures leave the first reason in place. A failure that set no errno is kept as EIO,
    // since 0 here means that nothing failed.
    if (output_failure == 0) {
        output_failure = errno != 0 ? errno : EIO;
    }
}

} // namespace

void put_result(const std::string &line)
{
    const std::string safe = platform::terminal_safe(line) + "\n";
    // Cleared so that a stale errno from earlier work is not taken for the reason of this write.
    errno = 0;
    if (std::fwrite(safe.data(), 1, safe.size(), stdout) != safe.size()) {
        note_output_failure();
    }
}

bool flush_standard_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0) {
        note_output_failure();
        return false;
    }
    // A flush can succeed with nothing left to write although an earlier write failed; the
    // stream's error mark still shows that.
    return std::ferror(stdout) == 0;
}

void say(const std::string &command, const std::string &message)
{
    if (command.empty()) {
        say_line("rq417: " + message);
    } else {
        say_line("rq417: " + command + ": " + message);
    }
}

bool standard_output_written(const std::string &command)
{
    // The C stream first: the C++ stream, tied to it, would flush it and take the reason.
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    // Saved because flushing the C++ stream may change errno; it is put back below before the
    // reason is chosen.
    const int first = errno;
    std::cout.flush();
    // The C++ stream may have passed its own bytes to the C stream, so that is flushed again,
    // unless the first flush already failed.
    flushed = flushed && std::fflush(stdout) == 0;
    if (first != 0) {
        errno = first;
    }
    if (flushed && std::ferror(stdout) == 0 && std::cout.good()) {
        return true;
    }
    // An earlier write failed and left its mark: its reason is the one kept then, else the one
    // a retry gives.
    if (!flushed) {
        note_output_failure();
    }
    const int reason = output_failure != 0 ? output_failure : (errno != 0 ? errno : EIO);
    // Both error marks are cleared once the reason is taken, so a later check does not fail on
    // these same marks.
    std::clearerr(stdout);
    std::cout.clear();
    const std::string message =
        std::string("standard output: cannot write: ") + std::strerror(reason);
    if (command.empty()) {
        say_line("rq417: " + message);
    } else {
        say(command, message);
    }
    return false;
}

void problem_printer::add(int line, const std::string &message)
{
    // Counts the problem even when it is not listed: with 53 problems, 50 are printed and count_
    // ends at 53.
    if (count_++ >= problem_limit) {
        return;
    }
    if (line > 0) {
        say_line(name_ + ":" + std::to_string(line) + ": " + message);
    } else if (!command_.empty()) {
        say(command_, message);
    } else {
        say_line(name_ + ": " + message);
    }
}

problem_printer::~problem_printer()
{
    // The closing line appears when the printer goes out of scope: a count of 53 gives "and 3 more
    // problems", one of exactly 50 gives nothing.
    if (count_ > problem_limit) {
        const std::size_t more = count_ - problem_limit;
        say_line(name_ + ": and " + std::to_string(more) +
                 (more == 1 ? " more problem" : " more problems"));
    }
}

bool read_input(const std::string &prefix, const std::string &name, std::string &text)
{
    // Asks for one byte over the limit, so a file of 1048576 bytes passes and a longer one shows
    // itself without being read whole.
    if (const platform::outcome read_in = platform::read_file(name.c_str(), text, input_limit + 1);
        !read_in) {
        say_line(prefix + ": " + name + ": cannot read: " + std::strerror(read_in.error));
        return false;
    }
    if (text.size() > input_limit) {
        say_line(prefix + ": " + name + ": larger than 1 MiB, not read");
        return false;
    }
    return true;
}

bool read_input_or_stdin(const std::string &prefix, const std::string &name, std::string &text)
{
    if (name != "-") {
        return read_input(prefix, name, text);
    }
    text.clear();
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        text.append(buffer, n);
        // Tested after each block, so an endless input is stopped at most one buffer past the
        // limit.
        if (text.size() > input_limit) {
            std::fprintf(stderr, "%s: standard input: larger than 1 MiB, not read\n",
                         prefix.c_str());
            return false;
        }
    }
    // fread returns 0 both at the end and on an error; only the error mark tells them apart.
    if (std::ferror(stdin) != 0) {
        std::fprintf(stderr, "%s: standard input: cannot read: %s\n", prefix.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

image_form output_form(const std::string &name)
{
    auto ends_with = [&name](const char *end) {
        const std::size_t n = std::strlen(end);
        // The length test comes first, as a name shorter than the ending would put the pointer
        // before its start. "A.TXT" matches ".txt".
        return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, end) == 0;
    };
    return ends_with(".txt")    ? image_form::text
           : ends_with(".json") ? image_form::json
                                : image_form::ewd;
}

std::string image_file_data(const std::string &name, const eep &image)
{
    switch (output_form(name)) {
    case image_form::text:
        return dump_text(image);
    case image_form::json:
        return dump_json(image);
    default:
        return ewd_text(image);
    }
}

void print_text_problems(const std::string &name, const std::vector<text_problem> &problems)
{
    // Its destructor prints the count of unlisted problems when this function returns.
    problem_printer printer(name);
    for (const text_problem &p : problems) {
        printer.add(p.line, p.message);
    }
}

void print_text_warnings(const std::string &name, const std::vector<text_problem> &warnings)
{
    for (const text_problem &w : warnings) {
        say_line(name + ":" + std::to_string(w.line) + ": warning: " + w.message);
    }
}

bool file_of_its_own(const std::string &command, const std::string &option, const std::string &path,
                     const std::vector<used_file> &files)
{
    if (path.empty()) {
        return true;
    }
    for (const used_file &f : files) {
        // Compares by identity, not spelling; the first match is the one named in the message.
        if (!f.path.empty() && platform::same_file(path, f.path)) {
            say(command, option + " " + path + " is " + f.what + " " + f.path +
                             ": give it a file of its own");
            return false;
        }
    }
    return true;
}

std::string trace_choice::path() const
{
    // The command's own --trace wins over an earlier one. `before` is null when the app defines no
    // such option, and a count of 0 means it was not given.
    if (own.empty() && before != nullptr && before->count() > 0) {
        return before->as<std::string>();
    }
    return own;
}

bool trace_choice::start(const std::string &command) const
{
    const std::string path = this->path();
    // No trace asked for is a success, so callers need not test for it.
    if (path.empty()) {
        return true;
    }
    std::string error;
    if (!start_trace_file(path, error)) {
        say(command, error);
        return false;
    }
    return true;
}

CLI::Option *named(CLI::Option *option)
{
    return option->check(CLI::Validator(
        [](std::string &value) {
            // A validator's non-empty return is the parser's error message; an empty one accepts
            // the value.
            return value.empty() ? std::string("an empty name names no file or device")
                                 : std::string();
        },
        "", "named"));
}

void add_trace_option(CLI::App *command, trace_choice &trace, const CLI::App &app)
{
    named(command->add_option("--trace", trace.own,
                              "write every byte sent to and received from the radio to FILE"))
        ->type_name("FILE");
    // Only the pointer is taken here, as nothing has been parsed yet; path() reads its value
    // later. Both `trace` and `app` must outlive the parse.
    trace.before = app.get_option_no_throw("--trace");
}

bool no_trace_before(const std::string &command, const CLI::App &app)
{
    const CLI::Option *before = app.get_option_no_throw("--trace");
    if (before == nullptr || before->count() == 0) {
        return true;
    }
    say(command, "opens no serial port: --trace has nothing to trace");
    return false;
}

} // namespace cli
