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
    exit_interrupted = 130,
};

// Reads a radio's whole memory over `device` as `rq417 read` does: an exact copy, no channel
// clean-up. True with `image` filled; false with `message` saying what failed and what to do.
bool read_radio(const std::string &device, eep &image, std::string &message);

// Adds the image commands (dump, diff, export, import) to the command-line app. A command that
// runs sets `status` to its exit status.
void add_image_commands(CLI::App &app, int &status);

} // namespace cli
