/*
 * Remembers the path of the trace in use, so that starting a trace first ends the one before it
 * and finishing without one succeeds.
 */
#include "cli/trace_file.h"

#include <cerrno>
#include <cstring>

#include "platform/serial.h"

namespace cli {

namespace {

std::string trace_path; // the trace file in use, empty when none

std::string trace_error(const std::string &path, int error_number)
{
    return "cannot write the trace file " + path + ": " + std::strerror(error_number);
}

} // namespace

bool start_trace_file(const std::string &path, std::string &error)
{
    std::string ignored;
    // A failure to finish the earlier trace is dropped here: `error` speaks only of the new path.
    finish_trace_file(ignored);
    const platform::outcome started = platform::set_trace_file(path);
    if (!started) {
        // With error number 0 strerror would describe success, so EIO stands in.
        error = trace_error(path, started.error != 0 ? started.error : EIO);
        return false;
    }
    trace_path = path;
    return true;
}

bool finish_trace_file(std::string &error)
{
    if (trace_path.empty()) {
        return true;
    }
    const platform::outcome written = platform::end_trace_file();
    // Cleared before the result is checked, so a failure is reported once and a second call
    // returns true.
    trace_path.clear();
    if (!written) {
        error = written.message;
        return false;
    }
    return true;
}

} // namespace cli
