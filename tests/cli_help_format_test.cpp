// The help of the command line: every command's --help names each argument and option with its
// own value once, says nothing in the parser's words, and its usage line names what is required.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/help_format.h"
#include "cli/radio.h"

namespace
{

// The words CLI11 writes of its own: type names it makes up, and its notes on an option.
const std::set<std::string> parser_words = {
    "TEXT",     "INT",    "UINT",      "FLOAT", "BOOLEAN", "ENUM",       "CHAR",
    "REQUIRED", "Needs:", "Excludes:", "Env:",  "x",       "SUBCOMMAND", "SUBCOMMANDS"};

std::vector<std::string> words_of(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    return words;
}

// The left column of each line of an option list: the names and value the line is about.
std::vector<std::string> labels_of(const std::string &help)
{
    std::vector<std::string> labels;
    std::istringstream in(help);
    std::string line;
    bool in_list = false;
    while (std::getline(in, line)) {
        if (line == "Positionals:" || line == "Options:") {
            in_list = true;
            continue;
        }
        if (line.empty() || line[0] != ' ') {
            in_list = false;
            continue;
        }
        if (!in_list || line.size() < 3 || line[2] == ' ') {
            continue; // a description's next line
        }
        const std::size_t gap = line.find("  ", 2);
        labels.push_back(line.substr(2, gap == std::string::npos ? gap : gap - 2));
    }
    return labels;
}

// The usage line (wrapped or not) as one line, with its [bracketed] parts taken out.
std::string usage_of(const std::string &help, std::string &optional)
{
    const std::size_t at = help.find("Usage: ");
    std::string usage;
    if (at == std::string::npos) {
        return usage;
    }
    const std::size_t end = help.find("\n\n", at);
    for (const std::string &w : words_of(help.substr(at, end - at))) {
        usage += " " + w;
    }
    usage += " ";
    std::string bare;
    int depth = 0;
    for (char c : usage) {
        depth += c == '[' ? 1 : 0;
        (depth > 0 ? optional : bare) += c;
        depth -= c == ']' ? 1 : 0;
    }
    return bare;
}

bool repeatable(const CLI::Option *opt)
{
    return opt->get_expected_max() >= CLI::detail::expected_max_vector_size;
}

// Every command of the tree, the app itself first, each with the words before its name ("" for
// the app, "rq417" for its commands).
void each_command(const CLI::App &app, const std::string &before,
                  const std::function<void(const CLI::App &, const std::string &)> &visit)
{
    visit(app, before);
    const std::string name = before.empty() ? app.get_name() : before + " " + app.get_name();
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; })) {
        each_command(*sub, name, visit);
    }
}

// Checks one command's help; the failures name the command.
void check_help(const CLI::App &command, const std::string &before)
{
    SCOPED_TRACE(before + " " + command.get_name());
    const std::string help = command.help(before);
    EXPECT_EQ(help.find("REQUIRED"), std::string::npos) << help;
    const std::vector<std::string> labels = labels_of(help);
    std::string optional;
    const std::string usage = usage_of(help, optional);
    for (const std::string &label : labels) {
        const std::vector<std::string> words = words_of(label);
        ASSERT_FALSE(words.empty()) << help;
        // NAMES [VALUE]: one value at most, after names that are options.
        EXPECT_LE(words.size(), 2u) << label;
        if (words.size() == 2) {
            EXPECT_EQ(words[0][0], '-') << label;
        }
        for (std::size_t i = words[0][0] == '-' ? 0 : 1; i < words.size(); ++i) {
            std::string bare = words[i].substr(0, words[i].find("..."));
            EXPECT_EQ(parser_words.count(bare), 0u) << label;
        }
    }
    for (const CLI::Option *opt : command.get_options()) {
        if (opt->get_group().empty()) {
            continue; // hidden
        }
        const std::string mark = repeatable(opt) ? "..." : "";
        if (!opt->nonpositional()) {
            // A positional is shown by its name alone, in the list and in the usage line.
            const std::string name = opt->get_name(true, false) + mark;
            EXPECT_EQ(std::count(labels.begin(), labels.end(), name), 1) << name << "\n" << help;
            const bool shown = opt->get_required()
                                   ? usage.find(" " + name + " ") != std::string::npos
                                   : optional.find("[" + name + "]") != std::string::npos;
            EXPECT_TRUE(shown)
                << name << (opt->get_required() ? " required" : " optional") << "\n"
                << help;
            continue;
        }
        const bool takes_value = opt->get_items_expected_max() > 0;
        const std::string value = takes_value ? opt->get_type_name() : "";
        if (takes_value) {
            // Its own value name, not one the parser makes up for it.
            EXPECT_EQ(parser_words.count(value), 0u) << opt->get_name() << " " << value;
        }
        const std::string label =
            opt->get_name(false, true) + (takes_value ? " " + value + mark : "");
        EXPECT_EQ(std::count(labels.begin(), labels.end(), label), 1) << label << "\n" << help;
        // A required option is in the usage line with its value, outside the brackets.
        const std::string in_usage = " " + opt->get_name() + (takes_value ? " " + value : "");
        EXPECT_EQ(usage.find(in_usage + mark + " ") != std::string::npos, opt->get_required())
            << in_usage << "\n"
            << help;
    }
    // Nothing but the options and positionals is listed.
    std::size_t listed = 0;
    for (const CLI::Option *opt : command.get_options()) {
        listed += opt->get_group().empty() ? 0 : 1;
    }
    EXPECT_EQ(labels.size(), listed) << help;
}

TEST(cli_help_format_test, every_command_names_each_value_once_and_what_is_required_in_its_usage)
{
    std::size_t commands = 0;
    cli::look_at_command_line([&commands](const CLI::App &app) {
        each_command(app, "", [&commands](const CLI::App &c, const std::string &p) {
            check_help(c, p);
            ++commands;
        });
    });
    // Every command of the tree was looked at: the app and each command it lists.
    EXPECT_EQ(commands, cli::command_names().size() + 2); // the app, the hidden bash-completion
}

// One command of each kind of argument, laid out exactly.
TEST(cli_help_format_test, values_repeats_and_required_ones_are_laid_out_in_the_usage_and_list)
{
    CLI::App app("An app.", "rq417");
    CLI::App *c = app.add_subcommand("demo", "A command.");
    std::string file;
    std::vector<std::string> more;
    std::vector<std::string> ports;
    std::string out;
    std::string plain;
    bool flag = false;
    c->add_option("FILE", file, "the file")->required();
    c->add_option("MORE", more, "more files");
    c->add_option("--port", ports, "a port")->required()->type_name("DEV");
    CLI::Option *o = c->add_option("-o,--output", out, "the output")->required()->type_name("FILE");
    c->add_option("--plain", plain, "a value that excludes another")
        ->type_name("WORD")
        ->excludes(o);
    c->add_flag("--flag", flag, "a flag");
    cli::use_help_format(app);
    EXPECT_EQ(c->help("rq417"),
              "A command.\n"
              "Usage: rq417 demo [OPTIONS] FILE [MORE...] --port DEV... --output FILE\n"
              "\n"
              "Positionals:\n"
              "  FILE                    the file\n"
              "  MORE...                 more files\n"
              "\n"
              "Options:\n"
              "  -h,--help               Print this help message and exit\n"
              "  --port DEV...           a port\n"
              "  -o,--output FILE        the output\n"
              "  --plain WORD            a value that excludes another\n"
              "  --flag                  a flag\n"
              "\n");
}

} // namespace
