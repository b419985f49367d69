#include "cli/output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/fs.h"

namespace cli {

std::string output_refusal(const std::string &path, bool force)
{
    struct stat st {};
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (platform::is_dir(path.c_str()) || (!path.empty() && path.back() == '/')) {
        return path + " is a directory: give the name of a file to write";
    }
    if (exists && !force) {
        return output_failure(path, EEXIST);
    }
    if (const platform::outcome checked = platform::can_save(path.c_str()); !checked) {
        return output_failure(path, checked.error);
    }
    return "";
}

platform::save_mode output_save_mode(bool force)
{
    return force ? platform::save_mode::replace : platform::save_mode::new_only;
}

std::string output_failure(const std::string &path, int err)
{
    if (err == EEXIST) {
        return path + " exists: give --force to replace it";
    }
    if (err == EINVAL) {
        return "cannot write " + path +
               ": not a regular file (a device or a pipe is never replaced)";
    }
    return "cannot write " + path + ": " + std::strerror(err);
}

} // namespace cli
