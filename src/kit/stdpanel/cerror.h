// The critical-error panel: names a device error and offers the answers allowed.
#pragma once

namespace cerror_action {
constexpr int ignore = 0;
constexpr int retry = 1;
constexpr int fail = 3;
} // namespace cerror_action

// Flag bits in the high byte of ax: bit 3 Fail allowed, bit 4 Retry, bit 5 Ignore.
int cerror_panel(int error_code, unsigned short ax);

// The message for a critical-error code, or "(no message available)".
const char *cerror_message(unsigned int code);
