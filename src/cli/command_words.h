// How the command line tells its commands and options from mistakes, and says so: an unknown
// command or option is named, with the nearest known one when there is one close enough.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
} // namespace CLI

namespace cli {

// The first argument that is neither an option nor the value of one of the options that take a
// value before a command (--com1, --com2, --trace); empty when there is none, or when "--"
// comes first.
std::string first_word(int argc, char **argv);

// True for a word made like a command's name: a lower-case letter, then lower-case letters,
// digits and '-' (no '.' or '/', which a file name has).
bool looks_like_command(const std::string &word);

// True when something of that name exists (a file, a directory, a dangling link).
bool path_exists(const std::string &name);

// The visible command of that name, or null.
const CLI::App *find_command(const CLI::App &app, const std::string &name);

// The known word nearest to `word` (one or two letters off, or a letter pair swapped, or the
// start of just one of them); empty when none is near enough.
std::string nearest_word(const std::string &word, const std::vector<std::string> &known);

// "unknown command 'wirte' (did you mean 'write'?)", or with a pointer to `rq417 help`.
std::string unknown_command_message(const CLI::App &app, const std::string &word);

// Tells a parse error of the command line with the "rq417:" prefix (an unknown option named
// before any missing one) and returns its exit status; the help and the version are printed.
int parse_failure(const CLI::App &app, const CLI::ParseError &error);

} // namespace cli
