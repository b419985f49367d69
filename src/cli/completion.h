// The bash completion of the command line, made from the command definitions themselves so it
// names every command and option there is: `rq417 bash-completion` prints it, and the build
// writes it into the file that is installed as
// <prefix>/share/bash-completion/completions/rq417.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

// What a value of an option (or a positional argument) is, for completing it.
enum class value_kind {
    none,
    device,
    directory,
    ewd_file,
    image_file,
    csv_file,
    any_file,
    command,
    word
};

// The kind of value an option takes, from its name, type name and description: DEV a serial
// device, DIR a directory, FILE (or a positional FILE/CSV, or a value described as an image or
// a text) a file, with .ewd or .csv names offered when the description names the format, and
// .ewd, .txt and .json names when it names a text or JSON beside the .EWD (an image, read by its
// content); `none` for a flag.
value_kind completion_kind(const std::string &name, const std::string &type_name,
                           const std::string &description, bool takes_value);

// The completion script for the app's commands, their options and their values.
std::string bash_completion(const CLI::App &app);

} // namespace cli
