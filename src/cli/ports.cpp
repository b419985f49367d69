#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cli/cli.h"
#include "cli/help_format.h"
#include "cli/radio.h"
#include "platform/safe_text.h"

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
// It is shown on the terminal, escaped as every outside text is.
std::string link_name(const std::string &path)
{
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return "";
    }
    std::string text(target, static_cast<std::size_t>(n));
    return platform::terminal_safe(text.substr(text.find_last_of('/') + 1));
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

// The directory of the USB device above a tty's device directory (the one with idVendor), empty
// when it is no USB adapter.
std::string usb_device_dir(const std::string &tty_device)
{
    char resolved[PATH_MAX];
    if (!realpath(tty_device.c_str(), resolved)) {
        return "";
    }
    std::string dir = resolved;
    for (int up = 0; up < 4 && dir.size() > 1; ++up) {
        if (!attribute(dir + "/idVendor").empty()) {
            return dir;
        }
        dir = dir.substr(0, dir.find_last_of('/'));
    }
    return "";
}

// A text read from sysfs, made safe to show.
std::string shown(const std::string &text)
{
    return platform::terminal_safe(text);
}

struct holder {
    long pid;
    std::string name;
};

// The name a process runs under (its comm), empty when it cannot be read.
std::string process_name(const std::string &proc_root, const std::string &pid)
{
    return attribute(proc_root + "/" + pid + "/comm");
}

// The processes other than this one that have the device open, as far as their descriptors can
// be seen (those of other users cannot, unless run as root).
std::vector<holder> holders_of(const std::string &device, const std::string &proc_root)
{
    std::vector<holder> found;
    const std::string self = std::to_string(getpid());
    for (const std::string &pid : entries(proc_root)) {
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
            continue;
        }
        const std::string fds = proc_root + "/" + pid + "/fd";
        for (const std::string &fd : entries(fds)) {
            char target[PATH_MAX];
            ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device) {
                found.push_back(
                    {std::strtol(pid.c_str(), nullptr, 10), process_name(proc_root, pid)});
                break;
            }
        }
    }
    return found;
}

// The programs known to take serial adapters that run now (their names are readable by all), in
// the order of this list.
std::vector<std::string> port_takers_running(const std::string &proc_root)
{
    const char *const takers[] = {"ModemManager", "brltty", "rq417"};
    const std::string self = std::to_string(getpid());
    std::vector<std::string> names;
    for (const std::string &pid : entries(proc_root)) {
        if (pid.find_first_not_of("0123456789") == std::string::npos && pid != self) {
            names.push_back(process_name(proc_root, pid));
        }
    }
    std::vector<std::string> running;
    for (const char *t : takers) {
        if (std::find(names.begin(), names.end(), t) != names.end()) {
            running.push_back(t);
        }
    }
    return running;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// Prints one line of the test: the label, then the text.
void line(std::FILE *out, const char *label, const std::string &text)
{
    char head[32];
    std::snprintf(head, sizeof head, "%-15s", label);
    std::fprintf(out, "%s\n", wrap_text(head + text, 79, 15).c_str());
}

} // namespace

std::string port_driver_text(const std::string &device, const std::string &sys_root,
                             std::string &driver)
{
    driver.clear();
    const std::string name = device.substr(device.find_last_of('/') + 1);
    const std::string tty = sys_root + "/class/tty/" + name;
    if (starts_with(name, "ttyS")) {
        serial_device d;
        describe_from_sysfs(d, name, sys_root);
        return d.uart.empty() ? "built-in serial port with no UART behind it"
                              : "built-in serial port (" + d.uart + " UART)";
    }
    driver = link_name(tty + "/device/driver");
    if (driver.empty()) {
        return device.rfind("/dev/pts/", 0) == 0
                   ? "none: a pseudo-terminal (a virtual radio, not an adapter)"
                   : "not known (sysfs does not tell)";
    }
    std::string adapter;
    if (const std::string usb = usb_device_dir(tty + "/device"); !usb.empty()) {
        const std::string maker = attribute(usb + "/manufacturer");
        const std::string product = attribute(usb + "/product");
        adapter = maker + (maker.empty() || product.empty() ? "" : " ") + product;
        adapter += (adapter.empty() ? "" : " ") + std::string("(") + attribute(usb + "/idVendor") +
                   ":" + attribute(usb + "/idProduct") + ")";
    }
    return driver + (adapter.empty() ? "" : ", adapter " + shown(adapter));
}

int test_port(const std::string &device, const std::string &sys_root, const std::string &proc_root,
              std::FILE *out)
{
    auto fail = [&](const std::string &why) {
        line(out, "result:", "a clone would not work: " + why);
        std::fflush(out);
        return exit_transfer_failed;
    };

    // The device.
    struct stat st {};
    if (stat(device.c_str(), &st) != 0) {
        line(out, "device:", shown(device) + ": " + std::strerror(errno));
        return fail("no such device; rq417 ports lists the serial devices present");
    }
    char resolved[PATH_MAX];
    const std::string real = realpath(device.c_str(), resolved) ? resolved : device;
    if (!S_ISCHR(st.st_mode)) {
        line(out, "device:",
             shown(device) + ": not a serial port (" +
                 (S_ISREG(st.st_mode)   ? "a plain file"
                  : S_ISDIR(st.st_mode) ? "a directory"
                                        : "not a character device") +
                 ")");
        return fail("not a serial port; rq417 ports lists the serial devices present");
    }
    line(out, "device:", shown(device) + (real != device ? " -> " + shown(real) : ""));

    // Its driver and adapter.
    std::string driver;
    line(out, "driver:", port_driver_text(real, sys_root, driver));
    const std::string tty = sys_root + "/class/tty/" + real.substr(real.find_last_of('/') + 1);

    // Whether the user may open it.
    serial_device d;
    d.path = device;
    check_access(d);
    line(out, "access:",
         d.access.empty() ? "you may open it"
                          : d.access + (d.access_command.empty() ? "" : ": " + d.access_command));

    // Who else holds it.
    const std::vector<holder> holders = holders_of(real, proc_root);
    const std::vector<std::string> takers = port_takers_running(proc_root);
    std::string held;
    for (const holder &h : holders) {
        held += (held.empty() ? "" : ", ") + shown(h.name.empty() ? "?" : h.name) + " (pid " +
                std::to_string(h.pid) + ")";
    }
    if (held.empty()) {
        held = "no other process that can be seen";
    }
    // The services that take serial adapters for themselves.
    for (const std::string &t : takers) {
        if (t == "ModemManager") {
            held += "; ModemManager runs: it may probe the adapter when it is plugged in";
        } else if (t == "brltty" && (driver == "ch341" || driver.empty())) {
            held += "; brltty runs: it takes CH340 and CH341 adapters on some distributions";
        }
    }
    line(out, "held by:", held);

    // Opened as a transfer opens it.
    serial_line port;
    if (!port.open(device)) {
        line(out, "open:", port.error());
        std::string why = port.reason();
        if (why.find("in use") != std::string::npos) {
            if (!holders.empty()) {
                why += ": " + held.substr(0, held.find(';')) + "; close it and test again";
            } else if (!takers.empty()) {
                why += " (running now: " + joined(takers) + ")";
            }
        }
        return fail(why);
    }
    std::string latency = "no latency timer";
    if (driver == "ftdi_sio") {
        const std::string value = attribute(tty + "/device/latency_timer");
        latency =
            value.empty() ? "latency timer not known" : "latency timer " + shown(value) + " ms";
    }
    switch (port.low_latency()) {
    case platform::low_latency_mode::unsupported:
        latency += "; no low-latency mode (the device has no serial settings)";
        break;
    case platform::low_latency_mode::taken:
        latency += "; low-latency mode taken";
        break;
    case platform::low_latency_mode::refused:
        latency += "; low-latency mode refused: each reply may wait for the timer";
        break;
    case platform::low_latency_mode::already_on:
        latency += "; low-latency mode on already";
        break;
    }
    line(out, "latency:", latency);

    // The echo and the radio: one whole read, into memory.
    transfer_engine engine(port);
    engine.set_stop_flag(&stop_flag());
    eep image{};
    const std::int64_t start = port.now_ms();
    const transfer_outcome o = engine.read(image);
    const double seconds = static_cast<double>(port.now_ms() - start) / 1000.0;
    port.close();
    if (o.result == transfer_result::stopped) {
        line(out, "radio:", "interrupted");
        std::fflush(out);
        return exit_interrupted;
    }
    line(out, "echo:",
         o.echo == cable_echo::none
             ? "none: not a byte came back, so no clone cable is on this port"
             : "the cable echoes what is sent");
    if (o.result == transfer_result::no_answer) {
        line(out, "radio:", "no answer");
        return fail(transfer_advice(o, device, false));
    }
    if (!o.ok()) {
        line(out, "radio:", "answers, but the read failed: " + o.message);
        return fail(transfer_advice(o, device, false));
    }
    const double floor = line_floor_seconds(transfer_kind::read);
    char timing[160];
    std::snprintf(timing, sizeof timing,
                  "answers: a whole read of %zu bytes took %.2f s (the line's floor %.2f s, "
                  "%.2f x); nothing saved",
                  eeprom_size, seconds, floor, seconds / floor);
    line(out, "radio:", timing);
    line(out, "result:", "a clone would work");
    std::fflush(out);
    return exit_ok;
}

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
