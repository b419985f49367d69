// Device-level failures of file operations, put to the user as the critical errors of the
// machine the program was written for.
//
// Most failures of a file operation are ordinary ones (no such file, no permission, not a
// directory) that the command reports with its own message. A few say that the device itself
// failed: a read-only medium, a full disk, an I/O error, a drive that is gone. For those the
// installed handler asks the user whether to retry the operation or let it fail.
#pragma once

#include <functional>

namespace platform {

// Answers a critical error: given the error code (0 "Write Protect" ... 12 "General Failure")
// and AX, whose high byte carries the answers allowed (bit 3 Fail, bit 4 Retry, bit 5 Ignore),
// returns 0 ignore, 1 retry or 3 fail.
using critical_handler = int (*)(int code, unsigned short ax);

// Installs the handler (null removes it). Without a handler every critical error fails at once.
void set_critical_handler(critical_handler h);
critical_handler current_critical_handler();

// AX passed to the handler by file operations: Retry and Fail allowed.
constexpr unsigned short critical_retry_fail_ax = 0x1800;

// Critical-error codes the mapping produces.
namespace critical_code {
constexpr int write_protect = 0;
constexpr int drive_not_ready = 2;
constexpr int write_fault = 10;
constexpr int read_fault = 11;
constexpr int general_failure = 12;
} // namespace critical_code

// The critical-error code of a failed operation's errno, or -1 when the errno is an ordinary
// failure and not the device's. `writing` tells a failed write from a failed read (EIO).
int critical_code_for(int err, bool writing);

// Runs op until it succeeds or may fail. op returns true on success, or false with errno set.
// When errno names a device-level failure and a handler is installed, the handler is asked
// with Retry and Fail allowed: Retry runs op again, any other answer fails. Returns true when
// op succeeded; on failure errno holds op's errno (the handler's own calls cannot change it).
bool with_critical_retry(bool writing, const std::function<bool()> &op);

} // namespace platform
