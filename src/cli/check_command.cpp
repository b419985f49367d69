// rq417 check: what the radio would not do as an image has it written, one line a finding; and
// the same findings said by the commands that write a radio, before they write.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_io.h"
#include "cli/radio.h"
#include "image/check.h"

namespace cli
{

namespace
{

// Exit statuses of check, as diff's: 0 nothing found, 1 findings, 2 trouble.
constexpr int check_clean = exit_ok;
// Takes the value 1, so a script can tell findings from trouble without reading the output.
constexpr int check_found = exit_differ;
// Usage, file and radio failures all end in this one status here, not in the separate 3 and 4 of
// exit_status.
constexpr int check_trouble = 2;

const char *const check_exit_text =
    "Exit status, as diff(1):\n"
    "  0    nothing found: the radio does everything as written\n"
    "  1    findings\n"
    "  2    trouble (usage, a file or a radio that cannot be read)\n"
    "  130  interrupted (Ctrl-C)";

struct check_options {
    std::string file;
    std::string port;
    trace_choice trace;
};

int run_check(const check_options &o)
{
    // The two tests are equal when both sources are given or neither is, so one comparison refuses
    // both mistakes.
    if (o.file.empty() == o.port.empty()) {
        say("check", "give either an image FILE or --port DEV");
        return check_trouble;
    }
    // Tracing starts before the port is opened, so the trace can hold the exchange from its first
    // byte.
    if (!o.trace.start("check")) {
        return check_trouble;
    }
    eep image{};
    if (!o.port.empty()) {
        install_stop_handlers();
        std::string message;
        if (!read_radio(o.port, image, message)) {
            say("check", o.port + ": " + message);
            // A read that fails once the stop flag is set counts as interrupted, 130; any other
            // failed read is 2.
            return stop_flag() ? exit_interrupted : check_trouble;
        }
    } else if (!read_image_input("rq417: check", o.file, image)) {
        return check_trouble;
    }
    const std::vector<check_finding> findings = check_image(image);
    for (const check_finding &f : findings) {
        put_result(finding_text(f));
    }
    // Must precede the choice of status: findings that never reached the output give 2, not 1.
    if (!standard_output_written("check")) {
        return check_trouble;
    }
    return findings.empty() ? check_clean : check_found;
}

} // namespace

// Speaks on standard error only, leaving standard output to the caller's results. True means the
// caller may go on, not that the image has no findings.
bool findings_allow_write(const std::string &command, const std::string &name, const eep &image,
                          bool strict, bool question_follows)
{
    const std::vector<check_finding> findings = check_image(image);
    if (findings.empty()) {
        return true;
    }
    for (const check_finding &f : findings) {
        say(command, name + ": " + finding_text(f));
    }
    const std::string count =
        std::to_string(findings.size()) + (findings.size() == 1 ? " finding" : " findings");
    // Tested before question_follows, so a strict refusal comes without any question being asked.
    if (strict) {
        say(command, "nothing written: " + count + " of rq417 check, and --strict is given");
        return false;
    }
    if (question_follows) {
        // The question that follows decides: no word of writing before it is answered.
        say(command, count + " of rq417 check: the radio does not do these as written "
                             "(--strict refuses the write)");
        return true;
    }
    say(command, count + " of rq417 check: the radio does not do these as written; writing "
                         "anyway (--strict refuses)");
    return true;
}

void add_check_command(CLI::App &app, int &status)
{
    // The parser keeps references to these fields and fills them after this function has returned;
    // the callback's copy of the pointer keeps them alive. `status` is captured by reference, so
    // it must outlive the parse.
    auto check = std::make_shared<check_options>();
    CLI::App *c = app.add_subcommand(
        "check", "List what the radio would not do as an image has it written, one line a "
                 "finding");
    c->add_option("FILE", check->file, "the image file to check (.EWD, text or JSON)");
    c->add_option("--port", check->port, "check the radio on this serial device")->type_name("DEV");
    add_trace_option(c, check->trace, app);
    c->footer(check_exit_text);
    c->callback([check, &status] { status = run_check(*check); });
}

} // namespace cli
