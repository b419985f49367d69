// The command line: `rq417 COMMAND ...` for technicians who program many radios or script their
// work. It stands on the core (image, codecs, file format, clone protocol) and never draws.
#pragma once

#include <string>

#include "image/eep.h"

namespace CLI {
class App;
}

namespace cli {

// Exit statuses of the commands. `differ` is diff's "the images differ", as diff(1) has it.
enum exit_status : int {
    exit_ok = 0,
    exit_differ = 1,
    exit_usage = 2,
    exit_file_error = 3,
    exit_transfer_failed = 4,
    exit_verify_mismatch = 5,
    exit_unanswered = 6, // edit: its save or write question got no answer (end of input)
    exit_interrupted = 130,
};

// Reads a radio's whole memory over `device` as `rq417 read` does: an exact copy, no channel
// clean-up. True with `image` filled; false with `message` saying what failed and what to do.
bool read_radio(const std::string &device, eep &image, std::string &message);

// Adds the image commands (dump, diff, export, import) to the command-line app. A command that
// runs sets `status` to its exit status.
void add_image_commands(CLI::App &app, int &status);

// The forms an image file comes in.
enum class image_form { ewd, text, json };
// Reads an image from a file, told apart by content: a channel table file (.EWD), the text of
// rq417 dump, or its JSON (a whole dump). False with what is wrong said on standard error, each
// line of a text by FILE:LINE, the others after `prefix` ("rq417 diff").
bool read_image_input(const std::string &prefix, const std::string &name, eep &image,
                      image_form *form = nullptr);
// The same for a file's text already read. The warnings of a text (values the panels cannot show
// or type) are said, as load says them, unless `warn` is false.
bool image_of_input(const std::string &prefix, const std::string &name, const std::string &text,
                    eep &image, image_form *form = nullptr, bool warn = true);
// What is said of a CSV channel list given where an image belongs: that it is one, and the
// import line that brings it in.
std::string csv_list_advice(const std::string &name);

// Adds the check command to the command-line app (the image commands add it).
void add_check_command(CLI::App &app, int &status);
// Says the findings of rq417 check on an image a command is about to write (each after
// "rq417: COMMAND: NAME: "); false when there is one and `strict` refuses the write. With
// `question_follows` the command asks before it writes, so nothing is said of writing anyway.
bool findings_allow_write(const std::string &command, const std::string &name, const eep &image,
                          bool strict, bool question_follows = false);

// Adds the text commands (load, edit) to the command-line app.
void add_text_commands(CLI::App &app, int &status);

struct write_options;
// write --dry-run: reads each radio, keeps its factory data unless with_factory_data, and prints
// what writing `image` would change, as diff prints it. Sends no write. The exit status: 0 when
// nothing would change, 1 when something would, 4 when a radio cannot be read.
int dry_run_write(const eep &image, const write_options &options);

} // namespace cli
