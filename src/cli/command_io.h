// What the commands share when they speak and read: the error line, reading an input file, the
// problems of a text, and the --trace of a command.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "image/text.h"

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace cli {

// Larger inputs are refused rather than read in part: a channel table is 10016 bytes, a dump
// about 30 kilobytes and a channel list of all 80 channels a few kilobytes.
constexpr std::size_t input_limit = 1 << 20;

// Says "rq417: COMMAND: MESSAGE" on standard error ("rq417: MESSAGE" where no command is
// known yet).
void say(const std::string &command, const std::string &message);

// Reads a whole file of at most input_limit bytes; false with "PREFIX: NAME: why" said.
bool read_input(const std::string &prefix, const std::string &name, std::string &text);

// Prints the problems of a text as NAME:LINE: MESSAGE (NAME: MESSAGE for those of no line).
void print_text_problems(const std::string &name, const std::vector<text_problem> &problems);

// The trace file of a command: its own --trace, else the one given before the command's name.
struct trace_choice {
    std::string own;
    const CLI::Option *before = nullptr;

    // Starts tracing when a trace file was given; false (with the message said) when it cannot
    // be written.
    bool start(const std::string &command) const;
};

// Gives a command that opens a port its --trace.
void add_trace_option(CLI::App *command, trace_choice &trace, const CLI::App &app);

// A command that opens no port refuses a --trace given before its name: it would stay empty.
bool no_trace_before(const std::string &command, const CLI::App &app);

} // namespace cli
