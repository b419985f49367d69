/*
 * Sorts out the words of a command line and phrases its mistakes. first_word, looks_like_command
 * and path_exists judge raw words without the parser, while parse_failure works on an app that has
 * already failed to parse. Both unknown_command_message and parse_failure take their suggestions
 * from nearest_word, fed with command names or with option names.
 */
#include "cli/command_words.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/command_io.h"
#include "image/format.h"

namespace cli {

namespace {

// Given a filter, get_subcommands searches all defined commands. An empty group is how CLI11 hides
// a command, so hidden and disabled ones are not suggested.
std::vector<std::string> command_names(const CLI::App &app)
{
    std::vector<std::string> names;
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *s) {
             return !s->get_group().empty() && !s->get_disabled();
         })) {
        names.push_back(sub->get_name());
    }
    return names;
}

// Every option name of a command ("-o", "--output").
std::vector<std::string> option_names(const CLI::App &app)
{
    std::vector<std::string> names;
    for (const CLI::Option *opt : app.get_options()) {
        for (const std::string &s : opt->get_snames()) {
            names.push_back("-" + s);
        }
        for (const std::string &l : opt->get_lnames()) {
            names.push_back("--" + l);
        }
    }
    return names;
}

template <typename Kind> bool is(const CLI::ParseError &e)
{
    return dynamic_cast<const Kind *>(&e) != nullptr;
}

} // namespace

std::string first_word(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            return "";
        }
        // The value is skipped with its option: in "--trace t.log write" the answer is "write",
        // not "t.log". The form "--trace=t.log" is one word and falls to the dash rule below.
        if (a == "--com1" || a == "--com2" || a == "--trace") {
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') {
            continue;
        }
        return a;
    }
    return "";
}

bool looks_like_command(const std::string &word)
{
    if (word.empty() || word[0] < 'a' || word[0] > 'z') {
        return false;
    }
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool path_exists(const std::string &name)
{
    struct stat st {};
    // lstat does not follow a link, which is why a dangling one counts as existing. Any failure of
    // the call reads as "does not exist".
    return lstat(name.c_str(), &st) == 0;
}

const CLI::App *find_command(const CLI::App &app, const std::string &name)
{
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; })) {
        // A command with an empty group is found here too, although command_names leaves it out of
        // the suggestions.
        if (sub->get_name() == name && !sub->get_disabled()) {
            return sub;
        }
    }
    return nullptr;
}

std::string nearest_word(const std::string &word, const std::vector<std::string> &known)
{
    std::string best;
    // One more than the largest limit below, so the first word within its limit is taken. On a tie
    // the earlier word stays.
    std::size_t best_distance = 3;
    for (const std::string &k : known) {
        const std::size_t d = edit_distance(word, k);
        // Short words need a closer match: "ab" is not "a mistyped dump".
        const std::size_t limit = std::min<std::size_t>(2, std::max<std::size_t>(1, k.size() / 3));
        // The limit grows with the known word: "dump" (4 / 3 = 1) allows one edit, a name of six
        // letters or more allows two.
        if (d <= limit && d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    // Beginnings are tried when no word was close enough, and a single letter is too little to go
    // by. Of "dump" and "diff", "du" is two edits from "dump", over its limit, but starts that
    // word alone.
    if (!best.empty() || word.size() < 2) {
        return best;
    }
    std::string prefixed;
    for (const std::string &k : known) {
        if (k.compare(0, word.size(), word) == 0) {
            if (!prefixed.empty()) {
                return ""; // the start of several
            }
            prefixed = k;
        }
    }
    return prefixed;
}

std::string unknown_command_message(const CLI::App &app, const std::string &word)
{
    const std::string near = nearest_word(word, command_names(app));
    if (!near.empty()) {
        return "unknown command '" + word + "' (did you mean '" + near + "'?)";
    }
    return "unknown command '" + word + "' (rq417 help lists the commands)";
}

int parse_failure(const CLI::App &app, const CLI::ParseError &error)
{
    // CLI11 throws for help and version as well; app.exit prints them and returns 0.
    if (is<CLI::CallForHelp>(error) || is<CLI::CallForAllHelp>(error) ||
        is<CLI::CallForVersion>(error)) {
        return app.exit(error) == 0 ? exit_ok : exit_usage;
    }
    // The command being read when the error came.
    const CLI::App *where = &app;
    std::string command;
    // Without a filter, get_subcommands gives the commands met in parsing, not the defined ones.
    if (!app.get_subcommands().empty()) {
        where = app.get_subcommands().front();
        command = where->get_name();
    }
    std::string message = error.what();
    std::vector<std::string> extras = app.remaining(true);
    // A lone "-" is an argument, not an option, hence the size test.
    const auto option = std::find_if(extras.begin(), extras.end(), [](const std::string &a) {
        return a.size() > 1 && a[0] == '-';
    });
    if (option != extras.end()) {
        // An unknown option is the mistake to tell, before any option it hid from the parser.
        const std::string name = option->substr(0, option->find('='));
        // The name ends before any "=": "--prot=x" is told and looked up as "--prot". Without one,
        // find gives npos and substr keeps the whole word.
        message = "unknown option '" + name + "'";
        const std::string near = nearest_word(name, option_names(*where));
        if (!near.empty()) {
            message += " (did you mean '" + near + "'?)";
        }
    } else if (is<CLI::ExtrasError>(error)) {
        // The arguments are in the message when the command kept none of them.
        std::string first = extras.empty() ? message.substr(message.find(": ") + 2) : extras[0];
        // The parser's message may list several arguments parted by spaces; the first is enough to
        // tell.
        first = first.substr(0, first.find(' '));
        message = "unexpected argument '" + first + "'";
    }
    const std::string prefix = command.empty() ? "rq417: " : "rq417: " + command + ": ";
    say_line(prefix + message);
    say_line("rq417: see 'rq417 " + (command.empty() ? "" : command + " ") + "--help'");
    return exit_usage;
}

} // namespace cli
