// The image commands: dump and diff by field name, and the channel list CSV export and import.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_io.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/radio.h"
#include "image/catalogue.h"
#include "image/check.h"
#include "image/csv.h"
#include "image/ewd.h"
#include "platform/fs.h"
#include "platform/serial.h"

namespace cli {

namespace {

// An image file read exactly as stored (no channel clean-up, so every byte is shown): a channel
// table file, or a text or JSON of dump, by content.
bool read_image_file(const std::string &command, const std::string &name, eep &image)
{
    // The reader is handed a prefix such as "rq417: dump" and prints its own reason when it fails,
    // so callers only return a status.
    return read_image_input("rq417: " + command, name, image);
}

// Reads a radio with its progress on standard error, as read shows it; Ctrl-C stops the transfer
// after its current frame and gives the port back.
bool read_from_radio(const std::string &command, const std::string &device, eep &image)
{
    // The handlers must be in place before the transfer starts, because read_device is given the
    // address of the stop flag to watch and the callers look at that same flag afterwards.
    install_stop_handlers();
    progress_board board(stderr);
    const int row = board.add(device, 1);
    board_listener listener(board, row);
    board.phase(row, "read");
    const transfer_outcome o = read_device(device, image, &listener, &stop_flag());
    // The row is finished and the board closed on failure too, before the message is said, so that
    // the message follows the progress display.
    board.finish(row, o.ok(), o.result == transfer_result::stopped);
    board.close();
    if (!o.ok()) {
        say(command, device + ": " +
                         (o.result == transfer_result::stopped ? "interrupted" : advice(o, device)));
        return false;
    }
    return true;
}

// Keep these numbers in step with what run_dump returns.
const char *const dump_exit_text = "Exit status:\n"
                                   "  0    done\n"
                                   "  2    usage error\n"
                                   "  3    file error (cannot be read, not a channel table; the "
                                   "trace)\n"
                                   "  4    the radio could not be read\n"
                                   "  130  interrupted (Ctrl-C)";
const char *const diff_exit_text = "Exit status, as diff(1):\n"
                                   "  0    the images are the same\n"
                                   "  1    they differ\n"
                                   "  2    trouble (usage, a file or a radio that cannot be read)\n"
                                   "  130  interrupted (Ctrl-C)";
const char *const file_exit_text =
    "Exit status:\n"
    "  0    done\n"
    "  2    usage error\n"
    "  3    file error (cannot be read or written, exists without --force,\n"
    "       not a channel table, refused content)";

bool write_output(const std::string &command, const std::string &name, const std::string &data,
                  bool force)
{
    if (const platform::outcome saved =
            platform::save_atomic(name.c_str(), data, output_save_mode(force));
        !saved) {
        say(command, output_failure(name, saved.error));
        return false;
    }
    return true;
}

// Writes the text to standard output; false (with the message said) when it could not all be
// written, as on a full disk.
bool write_stdout(const std::string &command, const std::string &text)
{
    // fwrite may only fill the buffer and succeed, so a full disk can show up first at the flush;
    // both are checked. Empty text passes, since 0 bytes written equals a size of 0.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        say(command, std::string("standard output: cannot write: ") + std::strerror(errno));
        // The error mark of a stream stays set until cleared; without this a later look at stdout
        // would find the same failure again.
        std::clearerr(stdout);
        return false;
    }
    return true;
}

// Filled by the parser before the callback runs; run_dump requires exactly one of file and port to
// be non-empty.
struct dump_options {
    std::string file;
    std::string port;
    bool json = false;
    trace_choice trace;
};

// Arguments are checked first, then the trace is started, then the image is read and printed.
// Nothing reaches standard output unless the whole image was read.
int run_dump(const dump_options &o)
{
    // The two tests are equal both when neither source is given and when both are, so one
    // comparison refuses both cases.
    if (o.file.empty() == o.port.empty()) {
        say("dump", "give either a channel table FILE or --port DEV");
        return exit_usage;
    }
    // Must come before the trace is started, so that the trace file cannot be the image about to
    // be read. One of the two names is empty here.
    if (!file_of_its_own("dump", "--trace", o.trace.path(),
                         {{"the image file", o.file}, {"the port", o.port}})) {
        return exit_usage;
    }
    if (!o.trace.start("dump")) {
        return exit_file_error;
    }
    eep image{};
    if (!o.port.empty()) {
        if (!read_from_radio("dump", o.port, image)) {
            // A failed read with the stop flag set counts as interrupted (130), any other as a
            // failed transfer (4).
            return stop_flag() ? exit_interrupted : exit_transfer_failed;
        }
    } else if (!read_image_file("dump", o.file, image)) {
        return exit_file_error;
    }
    return write_stdout("dump", o.json ? dump_json(image) : dump_text(image)) ? exit_ok
                                                                              : exit_file_error;
}

// Exit statuses of diff, as diff(1) has them: 0 the same, 1 they differ, 2 trouble.
constexpr int diff_same = exit_ok;
constexpr int diff_differ = exit_differ;
// One status for usage, file, trace, radio and output failures alike, because 1 already means that
// the images differ. Only an interrupt has its own.
constexpr int diff_trouble = 2;

// The two option pointers and the command are kept beside the values because run_diff needs the
// parse order to tell how files and ports were mixed.
struct diff_options {
    std::vector<std::string> files;
    std::vector<std::string> ports;
    CLI::Option *files_option = nullptr;
    CLI::Option *port_option = nullptr;
    CLI::App *command = nullptr;
    trace_choice trace;
};

// Puts files and radios back into command-line order, reads both images, then compares them. Every
// failure returns diff_trouble, apart from an interrupted radio read.
int run_diff(const diff_options &o)
{
    // The two images in the order given, files and radios alike.
    struct source {
        bool radio;
        std::string name;
    };
    std::vector<source> sources;
    std::size_t next_file = 0;
    std::size_t next_port = 0;
    // The parser keeps files and ports in separate lists, which loses their order relative to each
    // other. Walking the parse order with one counter per list restores it: "--port DEV A" gives
    // the radio then the file, "A --port DEV" the reverse. Other options, such as --trace, match
    // neither branch.
    for (const CLI::Option *option : o.command->parse_order()) {
        if (option == o.files_option && next_file < o.files.size()) {
            sources.push_back({false, o.files[next_file++]});
        } else if (option == o.port_option && next_port < o.ports.size()) {
            sources.push_back({true, o.ports[next_port++]});
        }
    }
    // The count can only be checked here, since it spans two options: two files, two ports or one
    // of each.
    if (sources.size() != 2) {
        say("diff", "give two images: files A B, or --port DEV for one or both");
        return diff_trouble;
    }
    // Names are compared as written. Only radios are checked; the same file may be given twice.
    if (sources[0].radio && sources[1].radio && sources[0].name == sources[1].name) {
        say("diff", "--port " + sources[0].name + " is given twice");
        return diff_trouble;
    }
    // Both sources are listed so that the trace file is checked against each of them before it is
    // started.
    std::vector<used_file> used;
    for (const source &s : sources) {
        used.push_back({s.radio ? "the port" : "the image file", s.name});
    }
    if (!file_of_its_own("diff", "--trace", o.trace.path(), used)) {
        return diff_trouble;
    }
    if (!o.trace.start("diff")) {
        return diff_trouble;
    }
    eep images[2]{};
    for (int k = 0; k < 2; ++k) {
        // The images are read one after the other, and the first failure ends the command without
        // trying the next.
        const bool read = sources[k].radio ? read_from_radio("diff", sources[k].name, images[k])
                                           : read_image_file("diff", sources[k].name, images[k]);
        if (!read) {
            // Only a radio read can end as interrupted; a file that cannot be read is trouble even
            // if the stop flag is set by then.
            return sources[k].radio && stop_flag() ? exit_interrupted : diff_trouble;
        }
    }
    const std::vector<std::string> lines = diff_lines(images[0], images[1]);
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\n";
    }
    if (!write_stdout("diff", text)) {
        return diff_trouble;
    }
    // No lines means the same images. This status is returned only once the text was written in
    // full, so 0 and 1 can be relied on by scripts.
    return lines.empty() ? diff_same : diff_differ;
}

// Says why a command may not write its output file; true when it may.
bool may_write(const std::string &command, const std::string &path, bool force)
{
    // An empty refusal means that the file may be written; otherwise the text is already a whole
    // message.
    const std::string refusal = output_refusal(path, force);
    if (!refusal.empty()) {
        say(command, refusal);
        return false;
    }
    return true;
}

struct export_options {
    std::string file;
    std::string output;
    bool force = false;
    // The whole app, not the export command, for no_trace_before to look at.
    const CLI::App *app = nullptr;
};

int run_export(const export_options &o)
{
    if (!no_trace_before("export", *o.app)) {
        return exit_usage;
    }
    const bool to_file = !o.output.empty() && o.output != "-";
    if (to_file && !may_write("export", o.output, o.force)) {
        return exit_file_error;
    }
    eep image{};
    if (!read_image_file("export", o.file, image)) {
        return exit_file_error;
    }
    std::string text;
    std::vector<csv_problem> problems;
    if (!export_csv(image, text, problems)) {
        {
            problem_printer printer(o.file, "export");
            for (const csv_problem &p : problems) {
                printer.add(0, o.file + ": " + p.reason);
            }
        }
        say("export", "nothing written: these channels have no CSV form");
        return exit_file_error;
    }
    if (!to_file) {
        return write_stdout("export", text) ? exit_ok : exit_file_error;
    }
    return write_output("export", o.output, text, o.force) ? exit_ok : exit_file_error;
}

// Everything import takes from the command line; the --into image is only read, and the result
// goes to output.
struct import_options {
    std::string csv;
    std::string into;
    std::string output;
    bool force = false;
    const CLI::App *app = nullptr;
    std::string banks;
    // Kept beside the text so that a --bank given with an empty value can be told from no --bank
    // at all.
    const CLI::Option *bank_option = nullptr;
    bool skip_unsupported = false;
    bool replace = false;
};

// The problems of the list: "FILE:LINE: reason", or the command's own line when one concerns no
// line of the file (the banks given, the list as a whole); at most problem_limit of them.
void say_rows(const std::string &csv, const std::vector<csv_problem> &problems)
{
    problem_printer printer(csv, "import");
    for (const csv_problem &p : problems) {
        printer.add(p.line, p.reason);
    }
}

// "bank 1 channel 005" or "bank 1 channels 000-019".
std::string run_text(const csv_placed_run &run)
{
    char part[64];
    if (run.count == 1) {
        std::snprintf(part, sizeof part, "bank %d channel %03d", run.bank, run.first);
    } else {
        // The end is inclusive, hence the - 1: first 0 and count 20 give "000-019".
        std::snprintf(part, sizeof part, "bank %d channels %03d-%03d", run.bank, run.first,
                      run.first + run.count - 1);
    }
    return part;
}

// "OUT.ewd written: 45 rows placed (bank 1 channels 000-019, ...), 17 left out".
std::string import_summary(const std::string &output, const csv_import_summary &summary)
{
    std::string text = output + " written: " + std::to_string(summary.placed) +
                       (summary.placed == 1 ? " row placed" : " rows placed");
    // The first run opens the bracket, later ones follow a comma and the last closes it. A single
    // run gets both brackets, and with no runs none are written.
    for (std::size_t k = 0; k < summary.runs.size(); ++k) {
        const csv_placed_run &run = summary.runs[k];
        const std::string part = run_text(run);
        text += (k ? ", " : " (") + part + (k + 1 == summary.runs.size() ? ")" : "");
    }
    if (summary.narrow > 0) {
        text += ", " + std::to_string(summary.narrow) +
                (summary.narrow == 1 ? " NFM row placed as FM" : " NFM rows placed as FM");
    }
    if (!summary.left_out.empty()) {
        text += ", " + std::to_string(summary.left_out.size()) + " left out";
    }
    // Counts channels, not runs: bank 1 channels 000-019 and bank 2 channel 005 make "21 channels
    // freed". The runs are gathered first because the total stands before them in the text.
    int freed = 0;
    std::string runs;
    for (const csv_placed_run &run : summary.freed) {
        const std::string part = run_text(run);
        runs += (runs.empty() ? "" : ", ") + part;
        freed += run.count;
    }
    if (freed > 0) {
        text += ", " + std::to_string(freed) +
                (freed == 1 ? " channel freed (" : " channels freed (") + runs + ")";
    }
    return text;
}

// The findings of check on the channels the rows were placed into, each by the row's line.
std::vector<csv_problem> findings_of_rows(const eep &image, const csv_import_summary &summary)
{
    std::vector<csv_problem> out;
    // Findings on channels that no row was placed into are dropped, so what was already in the
    // starting image is not reported as a problem of the list.
    for (const check_finding &f : check_image(image)) {
        for (const csv_placed_channel &placed : summary.channels) {
            if (placed.bank == f.bank && placed.channel == f.channel) {
                out.push_back({placed.line, finding_text(f)});
                // One finding is reported once, at the first placed row that matches its bank and
                // channel.
                break;
            }
        }
    }
    // Stable, so that several findings on one line keep the order in which check gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const csv_problem &a, const csv_problem &b) { return a.line < b.line; });
    return out;
}

// "3 problems", and when rows that cannot be placed (the radio cannot hold them, or their cells
// do not match the header) are among them, the option that leaves them out: the next step.
std::string refusal_summary(const std::vector<csv_problem> &problems, bool skipping)
{
    const std::size_t skippable = static_cast<std::size_t>(std::count_if(
        problems.begin(), problems.end(), [](const csv_problem &p) { return p.skippable; }));
    const std::string count =
        std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems");
    if (skipping || skippable == 0) {
        return count;
    }
    const bool one = skippable == 1;
    if (skippable == problems.size()) {
        return one ? "1 row that cannot be placed; --skip-unsupported leaves it out"
                   : std::to_string(skippable) +
                         " rows that cannot be placed; --skip-unsupported leaves them out";
    }
    return count + ", " + std::to_string(skippable) +
           (one ? " of them a row that cannot be placed, which --skip-unsupported leaves out"
                : " of them rows that cannot be placed, which --skip-unsupported leaves out");
}

// The banks of --bank: bank numbers 1 to 5 separated by commas ("1,2,3"), each once; false with
// what is wrong when the list is not that.
bool parse_banks(const std::string &text, std::vector<int> &banks, std::string &error)
{
    // The list is filled while parsing, so after a failure it may hold the banks before the wrong
    // one; use it only when true is returned.
    banks.clear();
    std::size_t from = 0;
    for (;;) {
        // With no comma left, find gives npos and min turns that into the end of the text. In
        // "1,2" the second part starts at 2 and ends at 3, which also ends the loop below.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string part = text.substr(from, comma - from);
        // Digits only, so signs and spaces are refused, and at most three of them, so stoi cannot
        // overflow. A trailing comma, as in "1,", leaves an empty last part and is refused too.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos) {
            error = "give bank numbers separated by commas, e.g. --bank 1,2,3";
            return false;
        }
        const int bank = std::stoi(part);
        if (bank < 1 || bank > bank_count) {
            error = "there is no bank " + part + ": the banks are 1 to 5";
            return false;
        }
        // Compared as numbers, so "1,01" counts as the same bank twice.
        if (std::find(banks.begin(), banks.end(), bank) != banks.end()) {
            error = "bank " + part + " is given twice";
            return false;
        }
        // The order given is kept: "3,1" yields 3 then 1.
        banks.push_back(bank);
        if (comma == text.size()) {
            return true;
        }
        from = comma + 1;
    }
}

int run_import(const import_options &o)
{
    if (!no_trace_before("import", *o.app)) {
        return exit_usage;
    }
    csv_import_options options;
    std::string error;
    const bool by_bank = o.bank_option != nullptr && o.bank_option->count() > 0;
    if (by_bank && !parse_banks(o.banks, options.banks, error)) {
        say("import", "--bank " + o.banks + ": " + error);
        return exit_usage;
    }
    if (o.replace && !by_bank) {
        say("import", "--replace frees the channels of the banks of --bank that the list does "
                      "not reach: give --bank too");
        return exit_usage;
    }
    if (!may_write("import", o.output, o.force)) {
        return exit_file_error;
    }
    std::string text;
    if (!read_input("rq417: import", o.csv, text)) {
        return exit_file_error;
    }
    eep image{};
    if (!read_image_file("import", o.into, image)) {
        return exit_file_error;
    }
    options.skip_unsupported = o.skip_unsupported;
    options.replace = o.replace;
    options.into_name = o.into;
    csv_import_summary summary;
    std::vector<csv_problem> problems;
    if (!import_csv(text, image, options, summary, problems)) {
        say_rows(o.csv, problems);
        say("import", "nothing written: " + refusal_summary(problems, o.skip_unsupported));
        return exit_file_error;
    }
    if (!write_output("import", o.output, image_file_data(o.output, image), o.force)) {
        return exit_file_error;
    }
    say_rows(o.csv, summary.left_out);
    // What the radio would not do as the rows have it written, though the rows were placed.
    say_rows(o.csv, findings_of_rows(image, summary));
    say("import", import_summary(o.output, summary));
    return exit_ok;
}

} // namespace

// Declares each command's options and ties them to its run function through a callback that stores
// the exit status. The status is held by reference, so it must outlive the parsing; it is not
// touched here if none of these commands runs.
void add_image_commands(CLI::App &app, int &status)
{
    // The options live as long as the app: the callbacks run while it parses.
    auto dump = std::make_shared<dump_options>();
    CLI::App *d = app.add_subcommand("dump", "Print every field of an image by name, as the "
                                             "panels show it");
    // Not marked as required, since --port can take its place; run_dump checks that one of them is
    // given.
    named(d->add_option("FILE", dump->file, "an image file (.EWD, text or JSON)"));
    named(
        d->add_option("--port", dump->port, "read the image from the radio on this serial device"))
        ->type_name("DEV");
    d->add_flag("--json", dump->json, "one JSON document with stable keys");
    add_trace_option(d, dump->trace, app);
    d->footer(dump_exit_text);
    // The callback holds its own share of the options, which keeps them alive after this function
    // returns.
    d->callback([dump, &status] { status = run_dump(*dump); });

    auto diff = std::make_shared<diff_options>();
    CLI::App *f = app.add_subcommand("diff", "Show the differences of two images by field name");
    // The parse order is asked of this command, not of the app, because FILES and --port belong to
    // it.
    diff->command = f;
    diff->files_option =
        named(f->add_option("FILES", diff->files,
                            "two image files (.EWD, text or JSON), or one with --port"))
            ->type_name("FILE");
    // Each --port takes exactly one value, so in "--port DEV A" the A is left for FILES; TakeAll
    // then gathers the values of repeated --port options instead of keeping one.
    diff->port_option =
        named(f->add_option("--port", diff->ports,
                            "read an image from the radio on this serial device; it "
                            "stands where it is given, before or after a file"))
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->type_name("DEV");
    add_trace_option(f, diff->trace, app);
    f->footer(diff_exit_text);
    f->callback([diff, &status] { status = run_diff(*diff); });

    add_check_command(app, status);

    auto exp = std::make_shared<export_options>();
    CLI::App *e =
        app.add_subcommand("export", "Write the channels in use as a CSV channel list");
    named(e->add_option("FILE", exp->file, "an image file (.EWD, text or JSON)"))->required();
    named(e->add_option("-o,--output", exp->output,
                        "the CSV file to write (standard output if none)"))
        ->type_name("FILE");
    e->add_flag("--force", exp->force, "replace an existing file");
    // A plain pointer: the app owns the callback that uses it.
    exp->app = &app;
    e->footer(file_exit_text);
    e->callback([exp, &status] { status = run_export(*exp); });

    auto imp = std::make_shared<import_options>();
    CLI::App *i = app.add_subcommand(
        "import", "Write the channels of a CSV channel list into a copy of an image: all rows "
                  "or none");
    named(i->add_option("CSV", imp->csv, "the CSV channel list"))->required();
    named(i->add_option("--into", imp->into, "the image to start from (.EWD, text or JSON)"))
        ->required()
        ->type_name("FILE");
    named(i->add_option("-o,--output", imp->output,
                        "the file to write: .txt the text of dump, .json its JSON, else a "
                        "channel table (.EWD)"))
        ->required()
        ->type_name("FILE");
    // The option itself is kept, as run_import asks it whether --bank was given.
    imp->bank_option =
        i->add_option("--bank", imp->banks, "fill these banks in file order, ignoring Location")
            ->type_name("N,...");
    i->add_flag("--skip-unsupported", imp->skip_unsupported,
                "leave out the rows the radio cannot hold");
    i->add_flag("--replace", imp->replace,
                "with --bank: free the channels of those banks that the list does not reach");
    i->add_flag("--force", imp->force, "replace an existing file");
    imp->app = &app;
    i->footer(file_exit_text);
    i->callback([imp, &status] { status = run_import(*imp); });
}

} // namespace cli
