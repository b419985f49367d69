#include "cli/help_format.h"

#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>

namespace cli {

namespace {

// Where option and command descriptions start.
constexpr std::size_t description_column = 26;

class help_formatter : public CLI::Formatter {
  public:
    help_formatter() { column_width(description_column); }

    std::string make_option_desc(const CLI::Option *opt) const override
    {
        return wrap_text(CLI::Formatter::make_option_desc(opt), help_width - description_column);
    }

    std::string make_subcommand(const CLI::App *sub) const override
    {
        std::stringstream out;
        CLI::detail::format_help(
            out, sub->get_name(),
            wrap_text(sub->get_description(), help_width - description_column), column_width_);
        return out.str();
    }

    std::string make_description(const CLI::App *app) const override
    {
        return wrap_text(CLI::Formatter::make_description(app), help_width);
    }

    std::string make_usage(const CLI::App *app, std::string name) const override
    {
        return wrap_text(CLI::Formatter::make_usage(app, name), help_width, 8);
    }

    std::string make_footer(const CLI::App *app) const override
    {
        return wrap_text(CLI::Formatter::make_footer(app), help_width, 7);
    }
};

void apply_format(CLI::App &app, const std::shared_ptr<CLI::FormatterBase> &format)
{
    app.formatter(format);
    for (CLI::App *sub : app.get_subcommands([](CLI::App *) { return true; })) {
        apply_format(*sub, format);
    }
}

} // namespace

std::string wrap_text(const std::string &text, std::size_t width, std::size_t indent)
{
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        while (line.size() > width) {
            std::size_t cut = line.rfind(' ', width);
            std::size_t first = line.find_first_not_of(' ');
            if (cut == std::string::npos || cut <= first) {
                break; // one word longer than the line: left whole
            }
            out += line.substr(0, cut) + "\n";
            std::size_t rest = line.find_first_not_of(' ', cut);
            line = std::string(indent, ' ') + (rest == std::string::npos ? "" : line.substr(rest));
        }
        out += line;
        if (end == std::string::npos) {
            break;
        }
        out += "\n";
        start = end + 1;
    }
    return out;
}

void use_help_format(CLI::App &app)
{
    apply_format(app, std::make_shared<help_formatter>());
}

} // namespace cli
