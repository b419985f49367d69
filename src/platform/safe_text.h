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

// The most characters of a quoted value or a name a message shows: room for every name the
// program itself gives (the longest JSON key path), and a line's worth of anything else.
constexpr std::size_t quoted_limit = 64;

// A value from outside (a cell, a field's text, a name read from a file) as a message quotes it:
// in double quotes and escaped as terminal_safe escapes. A value whose escaped text is longer
// than quoted_limit is cut there, never inside an escape, and says how long it was:
// "AAAA..." (1000000 bytes).
std::string quoted_value(std::string_view value);

// A name from outside that a message starts with (a key path, a label that names no field):
// escaped and cut as quoted_value cuts a value, without the quotes: AAAA... (1000000 bytes).
std::string bounded_name(std::string_view name);

} // namespace platform
