// The serial devices as `rq417 ports` describes them, on arbitrary sysfs attributes: a built-in
// port's UART type and a USB adapter's driver link and latency timer, cut from the input at its
// first two NUL bytes. A ttyS port is listed only with a UART type above 0, a latency timer is
// known only for FTDI and only as the kernel can hold it (0 to 255), every USB adapter is listed,
// and a description is the device's line plus at most two lines of what to do, with no control
// character from sysfs in it. The driver line of `ports --test` (the same input also as the
// adapter's maker, product and ids) is one line without a control character, naming the driver
// the listing names and a UART exactly when the listing has one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/radio.h"

namespace {

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The fake tree's directory; a plain array, so it is still there when the exit handler runs.
char root_dir[] = "/tmp/rq417-fuzz-sysfs-XXXXXX";

void remove_tree()
{
    const std::string command = std::string("rm -rf '") + root_dir + "'";
    [[maybe_unused]] int status = std::system(command.c_str());
}

// A fake /dev and /sys, made once per run and removed at its end.
const std::string &tree()
{
    static std::string root = [] {
        if (!mkdtemp(root_dir)) {
            std::abort();
        }
        std::atexit(remove_tree);
        std::string r = root_dir;
        for (const char *d :
             {"/dev", "/sys", "/sys/class", "/sys/class/tty", "/sys/class/tty/ttyS0",
              "/sys/class/tty/ttyUSB0", "/sys/class/tty/ttyUSB0/device"}) {
            mkdir((r + d).c_str(), 0755);
        }
        write_file(r + "/dev/ttyS0", "");
        write_file(r + "/dev/ttyUSB0", "");
        return r;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::size_t first = input.find('\0');
    std::size_t second = first == std::string::npos ? first : input.find('\0', first + 1);
    const std::string type = input.substr(0, first);
    const std::string driver =
        first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string latency = second == std::string::npos ? "" : input.substr(second + 1);

    const std::string &root = tree();
    const std::string tty = root + "/sys/class/tty/";
    write_file(tty + "ttyS0/type", type);
    write_file(tty + "ttyUSB0/device/latency_timer", latency);
    // The USB device above the tty's device: its ids, maker and product.
    write_file(tty + "ttyUSB0/idVendor", type);
    write_file(tty + "ttyUSB0/idProduct", latency);
    write_file(tty + "ttyUSB0/manufacturer", latency);
    write_file(tty + "ttyUSB0/product", driver);
    const std::string link = tty + "ttyUSB0/device/driver";
    unlink(link.c_str());
    if (!driver.empty() && driver.size() < 200) {
        if (symlink(("../../bus/usb-serial/drivers/" + driver).c_str(), link.c_str()) != 0) {
            std::abort();
        }
    }

    bool usb_listed = false;
    for (const auto &d : cli::list_serial_devices(root + "/dev", root + "/sys")) {
        if (d.path == root + "/dev/ttyS0" && d.uart.empty()) {
            std::abort(); // a ttyS port without a UART is no port
        }
        if (d.path == root + "/dev/ttyUSB0") {
            usb_listed = true;
        }
        if (d.driver.find('/') != std::string::npos) {
            std::abort();
        }
        if (d.latency_ms != -1 &&
            (d.driver != "ftdi_sio" || d.latency_ms < 0 || d.latency_ms > 255)) {
            std::abort();
        }
        const std::string text = cli::describe_serial_device(d);
        std::size_t lines = 1;
        for (char c : text) {
            lines += c == '\n';
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
                std::abort(); // nothing from sysfs may steer the terminal
            }
        }
        if (text.rfind(d.path, 0) != 0 || lines > 3) {
            std::abort();
        }
        std::string tested_driver;
        const std::string said = cli::port_driver_text(d.path, root + "/sys", tested_driver);
        for (char c : said) {
            if (static_cast<unsigned char>(c) < 0x20) {
                std::abort(); // one line, and nothing from sysfs may steer the terminal
            }
        }
        if (tested_driver != d.driver ||
            (said.rfind("built-in serial port (", 0) == 0) != !d.uart.empty()) {
            std::abort();
        }
    }
    if (!usb_listed) {
        std::abort();
    }
    return 0;
}
