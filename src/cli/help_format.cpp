#include "cli/help_format.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace cli {

namespace {

// Where option and command descriptions start.
constexpr std::size_t description_column = 26;

// "..." after a value that may be given more than once.
std::string repeat_mark(const CLI::Option *opt)
{
    return opt->get_expected_max() >= CLI::detail::expected_max_vector_size ? "..." : "";
}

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

    // The value an option takes, once: FILE, or DEV... for one given again and again; a
    // positional shows its name alone, as the usage line has it (FILE, FILES...). No parser
    // words (TEXT, REQUIRED, Needs:): the usage line names what is required.
    std::string make_option_opts(const CLI::Option *opt) const override
    {
        if (!opt->nonpositional()) {
            return repeat_mark(opt);
        }
        if (opt->get_type_size() == 0) {
            return "";
        }
        std::string value = " " + opt->get_type_name();
        if (!opt->get_default_str().empty()) {
            value += "=" + opt->get_default_str();
        }
        return value == " " ? "" : value + repeat_mark(opt);
    }

    // Usage: rq417 COMMAND [OPTIONS] POSITIONALS REQUIRED-OPTIONS, each required option with
    // its value, so that the option list need not say which are required.
    std::string make_usage(const CLI::App *app, std::string name) const override
    {
        std::string out = get_label("Usage") + ":" + (name.empty() ? "" : " ") + name;
        std::vector<const CLI::Option *> required;
        bool optional = false;
        for (const CLI::Option *opt : app->get_options()) {
            if (!opt->nonpositional()) {
                continue;
            }
            if (opt->get_required()) {
                required.push_back(opt);
            } else {
                optional = true;
            }
        }
        if (optional) {
            out += " [" + get_label("OPTIONS") + "]";
        }
        for (const CLI::Option *opt :
             app->get_options([](const CLI::Option *o) { return o->get_positional(); })) {
            out += " " + make_option_usage(opt);
        }
        for (const CLI::Option *opt : required) {
            const std::string value = opt->get_type_size() == 0 ? "" : " " + opt->get_type_name();
            out += " " + opt->get_name() + value + repeat_mark(opt);
        }
        if (!app->get_subcommands([](const CLI::App *sub) {
                    return !sub->get_disabled() && !sub->get_name().empty();
                })
                 .empty()) {
            const bool needed = app->get_require_subcommand_min() > 0;
            out +=
                std::string(" ") + (needed ? "" : "[") + get_label("COMMAND") + (needed ? "" : "]");
        }
        return wrap_text(out, help_width, 8) + "\n";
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
        // The parser's heading of the commands, in the words of this help.
        if (sub->get_group() == "Subcommands") {
            sub->group("Commands");
        }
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
