// The trace file of a command (--trace FILE), written so that a failure is never silent.
//
// The port layer writes the trace lines and keeps the first write, flush or close that failed. A
// trace that cannot be written does not stop the transfer (the radio is never left half-done for
// a log's sake): the command learns of it at the end and fails with the file's name and the
// reason.
#pragma once

#include <string>

namespace cli {

// Starts tracing into `path` (created, or appended to). False, with `error` naming the file and the
// reason, when it cannot be opened: then nothing is traced and no byte has gone to a port yet.
bool start_trace_file(const std::string &path, std::string &error);

// Ends tracing (does nothing when no trace was started). False, with `error` naming the file and
// the reason, when any part of the trace could not be written.
bool finish_trace_file(std::string &error);

} // namespace cli
