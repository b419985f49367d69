// The output files of the commands: no command replaces a file the user did not say it may.
#pragma once

#include <string>

namespace cli {

// The check every command that writes a file makes before it does anything else, so a refusal
// leaves everything as it was: an existing file is replaced only with --force, a directory is
// named as a directory, and the file must be one that can be made or replaced (a device or a
// pipe never is). Empty when `path` may be written; otherwise what to tell the user (no
// prefix), for exit status 3.
std::string output_refusal(const std::string &path, bool force);

} // namespace cli
