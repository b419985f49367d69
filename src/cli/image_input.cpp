// Reading an image file by its content, for every command that takes one.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_io.h"
#include "image/csv.h"
#include "image/ewd.h"
#include "image/text.h"
#include "platform/fs.h"

namespace cli
{

namespace
{

bool named_ewd(const std::string &name)
{
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".ewd") == 0;
}

} // namespace

std::string csv_list_advice(const std::string &name)
{
    return "a CSV channel list, not an image: rq417 import " + name +
           " --into IMAGE -o OUT brings its channels into an image";
}

bool read_image_input(const std::string &prefix, const std::string &name, eep &image,
                      image_form *form)
{
    std::string text;
    return read_input(prefix, name, text) && image_of_input(prefix, name, text, image, form);
}

bool image_of_input(const std::string &prefix, const std::string &name, const std::string &text,
                    eep &image, image_form *form, bool warn)
{
    if (looks_like_ewd(text)) {
        eep scratch{};
        ewd_fault fault;
        if (!parse_ewd(text, scratch, &fault)) {
            // As the line faults of a CSV file: FILE:LINE: reason, then the command's own line.
            say_line(ewd_fault_text(name, fault));
            say_line(prefix + ": " + name + ": not read: not a whole channel table file (.EWD)");
            return false;
        }
        image = scratch;
        if (form != nullptr) {
            *form = image_form::ewd;
        }
        return true;
    }
    std::vector<text_problem> problems;
    std::vector<text_problem> warnings;
    if (!read_image_text(text, nullptr, image, problems, nullptr, &warnings)) {
        if (looks_like_csv_list(text)) {
            // Not forty lines of a text's problems: what the file is, and the command that
            // takes it.
            say_line(prefix + ": " + name + ": " + csv_list_advice(name));
            return false;
        }
        if (named_ewd(name)) {
            // Neither form, under a channel table's name: the channel table's fault says more
            // than the text reader's.
            eep scratch{};
            ewd_fault fault;
            parse_ewd(text, scratch, &fault);
            say_line(ewd_fault_text(name, fault));
            say_line(prefix + ": " + name + ": not read: not a whole channel table file (.EWD)");
            return false;
        }
        print_text_problems(name, problems);
        say_line(
            prefix + ": " + name +
            ": not read: neither a channel table file (.EWD) nor a whole text of rq417 dump (" +
            std::to_string(problems.size()) + (problems.size() == 1 ? " problem)" : " problems)"));
        return false;
    }
    if (warn) {
        print_text_warnings(name, warnings);
    }
    if (form != nullptr) {
        *form = is_json_text(text) ? image_form::json : image_form::text;
    }
    return true;
}

} // namespace cli
