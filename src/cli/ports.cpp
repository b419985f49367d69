#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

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

bool starts_with(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The first line of a sysfs attribute, empty when there is none.
std::string attribute(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The last part of what a symbolic link points to (a driver's name), empty when it is no link.
// It is shown on the terminal: a byte that no driver's name holds shows as "?".
std::string link_name(const std::string &path)
{
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return "";
    }
    std::string text(target, static_cast<std::size_t>(n));
    text = text.substr(text.find_last_of('/') + 1);
    for (char &c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            c = '?';
        }
    }
    return text;
}

// The kernel's names of its UART types (include/uapi/linux/serial_core.h); 0 is no UART.
std::string uart_name(long type)
{
    static const char *const names[] = {"",       "8250",  "16450",   "16550", "16550A",
                                        "Cirrus", "16650", "16650V2", "16750", "Startech",
                                        "16C950", "16654", "16850",   "RSA"};
    if (type > 0 && type < static_cast<int>(sizeof names / sizeof names[0])) {
        return names[type];
    }
    return "type " + std::to_string(type);
}

// What the kernel tells of a tty device under the sysfs root.
void describe_from_sysfs(serial_device &d, const std::string &name, const std::string &sys_root)
{
    const std::string tty = sys_root + "/class/tty/" + name;
    if (starts_with(name, "ttyS")) {
        const std::string type = attribute(tty + "/type");
        char *end = nullptr;
        long value = std::strtol(type.c_str(), &end, 10);
        if (!type.empty() && end && *end == '\0' && value > 0) {
            d.uart = uart_name(value);
        }
        return;
    }
    d.driver = link_name(tty + "/device/driver");
    if (d.driver == "ftdi_sio") {
        const std::string latency = attribute(tty + "/device/latency_timer");
        char *end = nullptr;
        long value = std::strtol(latency.c_str(), &end, 10);
        // The kernel keeps it in a byte.
        if (!latency.empty() && end && *end == '\0' && value >= 0 && value <= 255) {
            d.latency_ms = static_cast<int>(value);
        }
    }
}

// Nothing when the user may open the device for reading and writing, else what to do about it.
void check_access(serial_device &d)
{
    if (access(d.path.c_str(), R_OK | W_OK) == 0 || (errno != EACCES && errno != EPERM)) {
        return;
    }
    struct stat st {};
    std::string group;
    if (stat(d.path.c_str(), &st) == 0) {
        if (const struct group *g = getgrgid(st.st_gid)) {
            group = g->gr_name;
        }
    }
    permission_remedy remedy = permission_advice(group);
    d.access = "you may not open it";
    if (remedy.command.empty()) {
        d.access += " (group " + (group.empty() ? std::string("?") : group) + ")";
    }
    d.access += ": " + remedy.advice;
    d.access_command = remedy.command;
}

} // namespace

permission_remedy permission_advice(const std::string &group)
{
    // Joining root's group is no remedy.
    if (group.empty() || group == "root") {
        return {"ask the administrator for access", ""};
    }
    return {"join the group " + group + ", then log out and in again",
            "sudo usermod -aG " + group + " $USER"};
}

std::vector<serial_device> list_serial_devices(const std::string &dev_root,
                                               const std::string &sys_root)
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
        const bool usb = starts_with(name, "ttyUSB") || starts_with(name, "ttyACM");
        if (!usb && !starts_with(name, "ttyS")) {
            continue;
        }
        serial_device d;
        d.path = dev_root + "/" + name;
        describe_from_sysfs(d, name, sys_root);
        // The kernel makes a ttyS device for every port it might have; only those with a UART
        // behind them are ports.
        if (!usb && d.uart.empty()) {
            continue;
        }
        check_access(d);
        found.push_back(d);
    }
    return found;
}

std::string describe_serial_device(const serial_device &d)
{
    if (!d.target.empty()) {
        return d.path + " -> " + d.target;
    }
    std::string text = d.path;
    if (!d.uart.empty()) {
        text += "  built-in serial port (" + d.uart + " UART)";
    } else if (!d.driver.empty()) {
        text += "  USB adapter, driver " + d.driver;
        if (d.latency_ms >= 0) {
            text += ", latency timer " + std::to_string(d.latency_ms) + " ms";
        }
    }
    if (!d.access.empty()) {
        text += "\n    " + d.access;
        if (!d.access_command.empty()) {
            text += ":\n    " + d.access_command;
        }
    }
    return text;
}

} // namespace cli
