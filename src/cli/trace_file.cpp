#include "cli/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/serial.h"

namespace cli {

namespace {

struct trace_relay {
    std::string path;
    int file = -1;
    int pipe_in = -1; // the end the thread reads
    int first_errno = 0;
    std::thread thread;

    void run()
    {
        char buffer[8192];
        for (;;) {
            ssize_t n = ::read(pipe_in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            // After a failure the rest is read and dropped, so the port layer never waits on a
            // full pipe.
            for (ssize_t done = 0; done < n && first_errno == 0;) {
                ssize_t w = ::write(file, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) {
                    continue;
                }
                if (w <= 0) {
                    first_errno = w < 0 ? errno : EIO;
                    break;
                }
                done += w;
            }
        }
        ::close(pipe_in);
        pipe_in = -1;
    }
};

trace_relay *relay = nullptr;

std::string trace_error(const std::string &path, int error_number)
{
    return "cannot write the trace file " + path + ": " + std::strerror(error_number);
}

} // namespace

bool start_trace_file(const std::string &path, std::string &error)
{
    std::string ignored;
    finish_trace_file(ignored);
    // Appended to, never emptied, as the port layer does with its own trace file.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0) {
        error = trace_error(path, errno);
        return false;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = trace_error(path, errno);
        ::close(file);
        return false;
    }
    // The port layer opens the pipe's writing end by its name under /proc.
    const std::string pipe_name = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string failed;
    if (!platform::set_trace_file(pipe_name, &failed)) {
        error = trace_error(path, errno != 0 ? errno : EIO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::close(file);
        return false;
    }
    ::close(ends[1]);
    relay = new trace_relay;
    relay->path = path;
    relay->file = file;
    relay->pipe_in = ends[0];
    relay->thread = std::thread([r = relay] { r->run(); });
    return true;
}

bool finish_trace_file(std::string &error)
{
    if (relay == nullptr) {
        return true;
    }
    // Closing the port layer's end lets the thread see the end of the pipe.
    platform::set_trace_file("");
    relay->thread.join();
    int failure = relay->first_errno;
    if (::close(relay->file) != 0 && failure == 0) {
        failure = errno;
    }
    const std::string path = relay->path;
    delete relay;
    relay = nullptr;
    if (failure != 0) {
        error = trace_error(path, failure);
        return false;
    }
    return true;
}

} // namespace cli
