#include "cli/command_io.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/trace_file.h"
#include "platform/fs.h"

namespace cli {

void say(const std::string &command, const std::string &message)
{
    if (command.empty()) {
        std::fprintf(stderr, "rq417: %s\n", message.c_str());
    } else {
        std::fprintf(stderr, "rq417: %s: %s\n", command.c_str(), message.c_str());
    }
}

bool read_input(const std::string &prefix, const std::string &name, std::string &text)
{
    if (!platform::read_file(name.c_str(), text, input_limit + 1)) {
        std::fprintf(stderr, "%s: %s: cannot read: %s\n", prefix.c_str(), name.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (text.size() > input_limit) {
        std::fprintf(stderr, "%s: %s: larger than 1 MiB, not read\n", prefix.c_str(), name.c_str());
        return false;
    }
    return true;
}

void print_text_problems(const std::string &name, const std::vector<text_problem> &problems)
{
    for (const text_problem &p : problems) {
        if (p.line > 0) {
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), p.line, p.message.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), p.message.c_str());
        }
    }
}

bool trace_choice::start(const std::string &command) const
{
    std::string path = own;
    if (path.empty() && before != nullptr && before->count() > 0) {
        path = before->as<std::string>();
    }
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

void add_trace_option(CLI::App *command, trace_choice &trace, const CLI::App &app)
{
    command->add_option("--trace", trace.own,
                        "write every byte sent to and received from the radio to FILE")
        ->type_name("FILE");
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
