// The output files of the commands: no command replaces a file the user did not say it may.
#pragma once

#include <string>

#include "platform/fs.h"

namespace cli {

// The check every command that writes a file makes before it does anything else, so a refusal
// leaves everything as it was: an existing file is replaced only with --force, a directory is
// named as a directory, and the file must be one that can be made or replaced (a device or a
// pipe never is). Empty when `path` may be written; otherwise what to tell the user (no
// prefix), for exit status 3.
std::string output_refusal(const std::string &path, bool force);

// How an output checked by output_refusal is saved: without --force only while its name is
// still free, so a file another command made there since the check is never replaced.
platform::save_mode output_save_mode(bool force);

// What to tell the user (no prefix) when the save of an output failed with errno `err`: a name
// taken meanwhile is refused as output_refusal refuses it, any other failure gives its reason.
std::string output_failure(const std::string &path, int err);

} // namespace cli
