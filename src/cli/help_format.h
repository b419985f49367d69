// The help of the command line, laid out for an 80-column terminal.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

// The width every line of the help fits in.
constexpr std::size_t help_width = 80;

// Breaks `text` at spaces so that no line is longer than `width`; lines after a break start
// with `indent` spaces. Existing line ends are kept.
std::string wrap_text(const std::string &text, std::size_t width, std::size_t indent = 0);

// Gives the app and every command below it the 80-column help layout.
void use_help_format(CLI::App &app);

} // namespace cli
