// What the commands share when they speak and read: the error line, reading an input file, the
// problems of a text, and the --trace of a command.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "image/eep.h"
#include "image/text.h"

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace cli {

// Larger inputs are refused rather than read in part: a channel table is 10016 bytes, a dump
// about 30 kilobytes and a channel list of all 80 channels a few kilobytes.
constexpr std::size_t input_limit = 1 << 20;

// Puts one line on standard error, every byte that is not printable ASCII escaped (\x1b, \x00):
// the names and bytes of files and arguments in a message can neither drive the terminal nor cut
// the line short. Every message of the commands goes through it.
void say_line(const std::string &line);

// Puts one result line ("DEV: ok: ...") on standard output, escaped as say_line escapes.
void put_result(const std::string &line);

// Says "rq417: COMMAND: MESSAGE" on standard error ("rq417: MESSAGE" where no command is
// known yet).
void say(const std::string &command, const std::string &message);

// Flushes standard output (the C and the C++ streams) and checks that everything put on it was
// written; false, with "rq417: COMMAND: standard output: cannot write: REASON" said ("rq417:
// ..." without a command), when any of it could not be, as on a full disk or a closed output.
bool standard_output_written(const std::string &command);

// Flushes standard output where a command has put its results, before it goes on (to the next
// radio, a question). False when any of it could not be written; the reason of the first write
// that failed is kept, so standard_output_written gives it although what came after (a port
// closed, a file removed) changed errno.
bool flush_standard_output();

// At most this many problems of one input are listed; the rest are counted.
constexpr std::size_t problem_limit = 50;

// Lists the problems of one input as NAME:LINE: MESSAGE (NAME: MESSAGE for those of no line, or
// "rq417: COMMAND: MESSAGE" when a command is given): the first problem_limit, then
// "NAME: and N more problems".
class problem_printer
{
  public:
    explicit problem_printer(std::string name, std::string command = "")
        : name_(std::move(name)), command_(std::move(command))
    {
    }
    ~problem_printer();
    problem_printer(const problem_printer &) = delete;
    problem_printer &operator=(const problem_printer &) = delete;

    void add(int line, const std::string &message);

  private:
    std::string name_;
    std::string command_;
    std::size_t count_ = 0;
};

// Reads a whole file of at most input_limit bytes; false with "PREFIX: NAME: why" said.
bool read_input(const std::string &prefix, const std::string &name, std::string &text);

// Reads a whole input of at most input_limit bytes: a file, or standard input for "-".
bool read_input_or_stdin(const std::string &prefix, const std::string &name, std::string &text);

// What an image output file holds, by the end of its name (either case): ".txt" the text of
// rq417 dump, ".json" its JSON, anything else a channel table file (.EWD).
std::string image_file_data(const std::string &name, const eep &image);
// The form image_file_data writes for the name.
image_form output_form(const std::string &name);

// Prints the problems of a text as NAME:LINE: MESSAGE (NAME: MESSAGE for those of no line), at
// most problem_limit of them.
void print_text_problems(const std::string &name, const std::vector<text_problem> &problems);
// The warnings of a text that was read (values the panels cannot show or type, though the image
// holds them), each as "NAME:LINE: warning: ..." on standard error: every command that reads a
// text says them alike.
void print_text_warnings(const std::string &name, const std::vector<text_problem> &warnings);

// A file a command reads or writes, or a port it opens, as its messages name it.
struct used_file {
    std::string what; // "the image file", "the output file", "the port"
    std::string path;
};

// A trace or a log must be a file of its own: appended to a file the command reads or writes (or
// to its port) it would damage it. False, with the refusal said, when `path` (the value of
// `option`) is one of `files` by identity (device and inode, or the same new name in the same
// directory), however it is spelt. An empty path is no file.
bool file_of_its_own(const std::string &command, const std::string &option, const std::string &path,
                     const std::vector<used_file> &files);

// The trace file of a command: its own --trace, else the one given before the command's name.
struct trace_choice {
    std::string own;
    const CLI::Option *before = nullptr;

    // The trace file given, empty when none.
    std::string path() const;

    // Starts tracing when a trace file was given; false (with the message said) when it cannot
    // be written.
    bool start(const std::string &command) const;
};

// Makes an option or argument that names a file or a device refuse an empty value: "" names
// nothing, so `-o ""` is a usage error rather than standard output or no file at all. Returns
// the option.
CLI::Option *named(CLI::Option *option);

// Gives a command that opens a port its --trace.
void add_trace_option(CLI::App *command, trace_choice &trace, const CLI::App &app);

// A command that opens no port refuses a --trace given before its name: it would stay empty.
bool no_trace_before(const std::string &command, const CLI::App &app);

} // namespace cli
