/*
 * Writes a bash completion script from the command definitions held in a CLI::App. bash_completion
 * has describe turn the app and its visible commands into plain entries, where completion_kind
 * works out from names, type names and descriptions what sort of value an option or argument
 * takes. option_cases and kind_word then turn these entries into shell text, placed after the
 * fixed helper functions in script_head. Rewording an option's description can therefore change
 * what is completed for it.
 */
#include "cli/completion.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <CLI/CLI.hpp>

namespace cli {

namespace {

std::string lower(std::string text)
{
    for (char &c : text) {
        // tolower is undefined for negative values other than EOF, which a plain char may hold,
        // hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool has(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// The screen program's own options, which it reads itself before any command is looked for:
// they are completed where no command has been given.
struct screen_option {
    const char *name;
    value_kind kind;
};
const screen_option screen_options[] = {
    {"--com1", value_kind::device},
    {"--com2", value_kind::device},
    {"--mono", value_kind::none},
};

// These words are the KIND argument of _rq417_value in script_head and must match its case labels.
// "word" has no label there and falls to the last arm, which offers nothing.
const char *kind_word(value_kind kind)
{
    switch (kind) {
    case value_kind::device:
        return "device";
    case value_kind::directory:
        return "directory";
    case value_kind::ewd_file:
        return "ewd";
    case value_kind::image_file:
        return "image";
    case value_kind::csv_file:
        return "csv";
    case value_kind::any_file:
        return "file";
    case value_kind::command:
        return "command";
    case value_kind::word:
    case value_kind::none:
        break;
    }
    return "word";
}

struct option_entry {
    std::vector<std::string> names; // "-o", "--output"
    value_kind kind = value_kind::none;
};

struct command_entry {
    std::string name;
    std::vector<option_entry> options;
    std::vector<value_kind> positionals;
};

command_entry describe(const CLI::App &app, const std::string &name)
{
    command_entry entry;
    entry.name = name;
    for (const CLI::Option *opt : app.get_options()) {
        // A plain flag expects at most 0 items, which makes its kind none.
        const bool takes_value = opt->get_items_expected_max() > 0;
        const value_kind kind = completion_kind(opt->get_name(), opt->get_type_name(),
                                                opt->get_description(), takes_value);
        // An option that has both a positional and a dashed name is listed under its dashed names,
        // not as a positional.
        if (opt->get_positional() && !opt->nonpositional()) {
            entry.positionals.push_back(kind);
            continue;
        }
        option_entry o;
        for (const std::string &s : opt->get_snames()) {
            o.names.push_back("-" + s);
        }
        for (const std::string &l : opt->get_lnames()) {
            o.names.push_back("--" + l);
        }
        o.kind = kind;
        if (!o.names.empty()) {
            entry.options.push_back(o);
        }
    }
    return entry;
}

std::string joined(const std::vector<std::string> &words, const char *between)
{
    std::string text;
    for (const std::string &w : words) {
        if (!text.empty()) {
            text += between;
        }
        text += w;
    }
    return text;
}

// The case arms that complete the value after an option, and the list of all option names.
void option_cases(const std::vector<option_entry> &options, std::string &cases,
                  std::vector<std::string> &all)
{
    for (const option_entry &o : options) {
        // Flags go into the name list too, but get no arm below, as no value follows them.
        all.insert(all.end(), o.names.begin(), o.names.end());
        if (o.kind != value_kind::none) {
            // For check's --port this gives: --port) _rq417_value device "$cur"; return ;; The
            // return matters: without it the code after the case would replace the value's
            // completions.
            cases += "        " + joined(o.names, "|") + ") _rq417_value " + kind_word(o.kind) +
                     " \"$cur\"; return ;;\n";
        }
    }
}

// IFS is a line end inside _rq417_value, so file names with spaces stay whole, and the lists
// handed to compgen -W there must hold one word a line. Directories are offered beside matching
// files so that a path can be followed down. ${f,,} lowers the name, which lets ".EWD" match
// "*.ewd".
const char *const script_head = R"script(# bash completion for rq417                                 -*- shell-script -*-
# Made by `rq417 bash-completion` from the program's own command definitions.

# The serial devices a clone cable can be: the stable names first.
_rq417_devices()
{
    local d
    for d in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
        [[ -e $d ]] && printf '%s\n' "$d"
    done
}

# Completes the value of KIND that starts with CUR.
_rq417_value()
{
    local kind=$1 cur=$2 f IFS=$'\n'
    case $kind in
    device) COMPREPLY=($(compgen -W "$(_rq417_devices)" -- "$cur")) ;;
    directory)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur")) ;;
    ewd | csv | image)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        for f in $(compgen -f -- "$cur"); do
            [[ -f $f ]] || continue
            case $kind:${f,,} in
            ewd:*.ewd | csv:*.csv | image:*.ewd | image:*.txt | image:*.json) COMPREPLY+=("$f") ;;
            esac
        done ;;
    file)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur")) ;;
    command) COMPREPLY=($(compgen -W "$_rq417_commands" -- "$cur")) ;;
    *) COMPREPLY=() ;;
    esac
}

)script";

} // namespace

// The tests run from the surest sign to the vaguest, and the first that fits decides. For check's
// FILE, CLI11's type name is TEXT, so neither device, directory nor command fits; its description
// has "image", ".EWD" and "text", which makes it image_file. For --trace the type FILE makes it a
// file, and with no ".ewd" or "csv" named it ends as any_file.
value_kind completion_kind(const std::string &name, const std::string &type_name,
                           const std::string &description, bool takes_value)
{
    if (!takes_value) {
        return value_kind::none;
    }
    const std::string type = type_name.empty() ? name : type_name;
    // The search minds case: the capitals DEV of a type name count, the word "device" in lower
    // case does not.
    if (has(type, "DEV")) {
        return value_kind::device;
    }
    if (has(type, "DIR")) {
        return value_kind::directory;
    }
    if (has(type, "COMMAND") || name == "COMMAND") {
        return value_kind::command;
    }
    // An image or a text of one is a file too, whatever its value is called (load's TEXT; the
    // type name TEXT is only CLI11's word for a string).
    const std::string said = lower(description);
    const bool text = has(said, "text");
    const bool file = has(type, "FILE") || has(name, "FILE") || has(name, "CSV") ||
                      has(said, "image") || text;
    if (!file) {
        return value_kind::word;
    }
    const std::string about = lower(name + " " + type + " " + description);
    // An image read by its content: a channel table, or a text or JSON of dump.
    if (has(about, ".ewd") && (text || has(said, "json"))) {
        return value_kind::image_file;
    }
    // Reached when neither text nor JSON is mentioned; tested any earlier, it would also take the
    // options that accept those forms.
    if (has(about, ".ewd")) {
        return value_kind::ewd_file;
    }
    if (has(about, "csv")) {
        return value_kind::csv_file;
    }
    return value_kind::any_file;
}

std::string bash_completion(const CLI::App &app)
{
    std::vector<command_entry> commands;
    std::vector<std::string> names;
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *s) {
             return !s->get_group().empty() && !s->get_disabled();
         })) {
        commands.push_back(describe(*sub, sub->get_name()));
        names.push_back(sub->get_name());
    }
    // The app's own options, for the place before a command. Its positionals are not used: the
    // script offers .EWD files there by a fixed line.
    const command_entry top = describe(app, "");

    std::string script = script_head;
    // One a line: _rq417_value splits words at line ends only.
    script += "_rq417_commands=\"" + joined(names, "\n") + "\"\n\n";
    script += "_rq417()\n{\n";
    script += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    script += "    local command=\"\" i\n";
    script += "    COMPREPLY=()\n";
    // The command is the first word that is neither an option nor an option's value.
    std::vector<std::string> top_valued;
    for (const option_entry &o : top.options) {
        if (o.kind != value_kind::none) {
            top_valued.insert(top_valued.end(), o.names.begin(), o.names.end());
        }
    }
    // A copy, so that the screen options can be added while the loop below still tests against
    // what the app itself defines.
    std::vector<option_entry> top_options = top.options;
    for (const screen_option &s : screen_options) {
        // An option the app defines as well, with a value, is already in the list and must not get
        // in twice.
        if (std::find(top_valued.begin(), top_valued.end(), s.name) == top_valued.end() &&
            s.kind != value_kind::none) {
            top_valued.push_back(s.name);
        }
        bool known = false;
        for (const option_entry &o : top.options) {
            known = known || std::find(o.names.begin(), o.names.end(), s.name) != o.names.end();
        }
        // --mono takes no value: it joins the offered names here but stays out of top_valued.
        if (!known) {
            top_options.push_back({{s.name}, s.kind});
        }
    }
    // The loop stops short of the word under the cursor, so a half-typed command is still
    // completed as a command.
    script += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    script += "        case ${COMP_WORDS[i]} in\n";
    // After "--" nothing is offered, since COMPREPLY has just been emptied.
    script += "        --) return ;;\n";
    if (!top_valued.empty()) {
        // Steps over the option's value, or in "--com1 /dev/ttyS0 write" the device would pass for
        // the command. This arm must stand before "-*", because the shell takes the first pattern
        // that matches.
        script += "        " + joined(top_valued, "|") + ") ((i++)) ;;\n";
    }
    script += "        -*) ;;\n";
    script += "        *) command=${COMP_WORDS[i]}; break ;;\n";
    script += "        esac\n";
    script += "    done\n";
    script += "    case $command in\n";

    // No command yet: the screen program's options and file, or a command.
    {
        std::string cases;
        std::vector<std::string> all;
        option_cases(top_options, cases, all);
        script += "    \"\")\n";
        script += "        case $prev in\n" + cases + "        esac\n";
        script += "        if [[ $cur == -* ]]; then\n";
        script += "            COMPREPLY=($(compgen -W \"" + joined(all, " ") +
                  "\" -- \"$cur\"))\n";
        script += "        else\n";
        // _rq417_value assigns COMPREPLY while the next line appends to it; the other way round
        // the command names would be lost.
        script += "            _rq417_value ewd \"$cur\"\n";
        script += "            COMPREPLY+=($(compgen -W \"$_rq417_commands\" -- \"$cur\"))\n";
        script += "        fi ;;\n";
    }
    for (const command_entry &c : commands) {
        std::string cases;
        std::vector<std::string> all;
        option_cases(c.options, cases, all);
        script += "    " + c.name + ")\n";
        // A command whose options are all flags has no values to complete, so the case on $prev is
        // left out.
        if (!cases.empty()) {
            script += "        case $prev in\n" + cases + "        esac\n";
        }
        script += "        if [[ $cur == -* ]]; then\n";
        script += "            COMPREPLY=($(compgen -W \"" + joined(all, " ") +
                  "\" -- \"$cur\"))\n";
        // The kind of the first positional serves for whichever argument is being typed. Without
        // positionals there is no else branch, and a word without a dash gets no completions.
        if (!c.positionals.empty()) {
            script += "        else\n";
            script += std::string("            _rq417_value ") + kind_word(c.positionals[0]) +
                      " \"$cur\"\n";
        }
        script += "        fi ;;\n";
    }
    script += "    esac\n";
    script += "}\n";
    script += "complete -F _rq417 rq417\n";
    return script;
}

} // namespace cli
