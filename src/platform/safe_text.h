// Text from outside (a file's bytes, a file's name, an argument) made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform
{

// The text with every byte that is not printable ASCII written as \xNN (a NUL as \x00, ESC as
// \x1b, a line feed as \x0a): what it gives is one line that holds no control sequence and no
// byte a terminal could take for one, and it is never cut short.
std::string terminal_safe(std::string_view text);

} // namespace platform
