#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "cli/radio.h"

namespace cli {

namespace {

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<serial_device> list_serial_devices(const std::string &dev_root)
{
    std::vector<serial_device> found;
    const std::string by_id = dev_root + "/serial/by-id";
    for (const auto &name : entries(by_id)) {
        serial_device d;
        d.path = by_id + "/" + name;
        char resolved[PATH_MAX];
        if (realpath(d.path.c_str(), resolved)) {
            d.target = resolved;
        } else {
            d.target = "(missing)";
        }
        found.push_back(d);
    }
    for (const auto &name : entries(dev_root)) {
        if (name.rfind("ttyUSB", 0) != 0 && name.rfind("ttyACM", 0) != 0) {
            continue;
        }
        found.push_back({dev_root + "/" + name, ""});
    }
    return found;
}

} // namespace cli
