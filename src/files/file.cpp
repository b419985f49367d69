#include "files/file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "image/csv.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "image/geometry.h"
#include "image/text.h"
#include "kit/dialog.h"
#include "kit/misc.h"
#include "kit/stdpanel/confirm.h"
#include "kit/stdpanel/error.h"
#include "platform/fs.h"

char filename[file_name_size] = "GW418.EWD";
char filespec[file_pattern_size] = "*.*";
_history_data filename_history = {};

namespace
{

constexpr const char *panel_key_line = " |Tab| Next Field  |Shift-Tab| Previous Field";
constexpr const char *overwrite_question = "File Exists.  Overwrite?";

// The widest message an error panel shows.
constexpr std::size_t error_text_width = 68;

// A channel table file is 10016 bytes; anything read past this is of no use to the reader.
constexpr std::size_t read_limit = 1 << 20;

// Runs the file panel on copies of the current name and pattern, with the panel's key line on
// row 24. Esc when cancelled.
unsigned short choose_file(const char *title, char *name, char *pattern)
{
    status_row keys_line(panel_key_line);
    std::snprintf(name, file_name_size, "%s", filename);
    std::snprintf(pattern, file_pattern_size, "%s", filespec);
    return file_panel(title, 1, name, pattern, &filename_history);
}

// True when an existing file may be replaced: it is not there, or the user said so.
bool overwrite_allowed(const char *name)
{
    if (platform::file_exists(name) && !is_directory(name)) {
        return confirmation_panel(8, overwrite_question) != 0;
    }
    return true;
}

// A name with "*" or "?" is a pattern, never the name of a file to write: the old system's open
// of such a name failed, and a file of that literal name would be hard to reach again.
bool refused_as_pattern(const char *name)
{
    if (platform::has_wildcards(name)) {
        error_panel("Cannot Open File For Output");
        return true;
    }
    return false;
}

// Reads a file's text into `image` by its content, as the command line's load does: a channel
// table file, or a whole text or JSON of rq417 dump. False with the refusal shown: the format
// error, with a help page on F1 for a text that names only some fields, a text with faults, and
// a CSV channel list, each saying why and what to do instead.
bool read_whole_image(const std::string &text, eep &image)
{
    if (looks_like_ewd(text)) {
        if (!parse_ewd(text, image)) {
            error_panel(" File Data Format Error ");
            return false;
        }
        return true;
    }
    eep read{};
    std::vector<text_problem> problems;
    if (!read_image_text(text, nullptr, read, problems)) {
        if (looks_like_csv_list(text)) {
            error_panel_with_help(" File Data Format Error ", "FILE_CSV");
        } else if (problems.size() == 1 && problems.front().line == 0) {
            // A text that names only some fields reads only over a base, which Open has not.
            error_panel_with_help(" File Data Format Error ", "FILE_PARTIAL");
        } else {
            error_panel_with_help(" File Data Format Error ", "FILE_TEXT");
        }
        return false;
    }
    image = read;
    return true;
}

} // namespace

int is_directory(const char *path)
{
    if (platform::has_wildcards(path)) {
        platform::find_entry first;
        const int all = platform::dos_attr::read_only | platform::dos_attr::hidden |
                        platform::dos_attr::system | platform::dos_attr::directory |
                        platform::dos_attr::archive;
        return platform::find_first(path, all, first) == platform::dos_error::none &&
                       (first.attributes & platform::dos_attr::directory) != 0
                   ? 1
                   : 0;
    }
    return platform::is_dir(path) ? 1 : 0;
}

void open_file(const char *given)
{
    std::string chosen;
    if (given != nullptr) {
        status_row keys_line(panel_key_line);
        chosen = given;
    } else {
        char name[file_name_size];
        char pattern[file_pattern_size];
        if (choose_file("OPEN FILE", name, pattern) == keys::esc) {
            return;
        }
        chosen = name;
    }
    std::string text;
    // A failed Open leaves the image exactly as it was: a faulty file is read into a copy,
    // which is taken only when every line was good, and the clean-up of a load runs only then
    // (it would blank channels typed into a bank that is off).
    if (!platform::read_file(chosen.c_str(), text, read_limit)) {
        error_panel("File Not Found or Cannot Open File");
        return;
    }
    eep scratch = EEPROM;
    if (!read_whole_image(text, scratch)) {
        return;
    }
    EEPROM = scratch;
    ch_init();
    mark_image_kept();
}

void save_file()
{
    if (refused_as_pattern(filename)) {
        return;
    }
    if (!overwrite_allowed(filename)) {
        return;
    }
    save_it();
}

void saveas_file()
{
    char name[file_name_size];
    char pattern[file_pattern_size];
    if (choose_file("SAVE FILE AS", name, pattern) == keys::esc) {
        return;
    }
    if (refused_as_pattern(name)) {
        return;
    }
    if (!overwrite_allowed(name)) {
        return;
    }
    // Only checks that the file could be written: an existing file is not emptied.
    if (const platform::outcome checked = platform::can_save(name); !checked) {
        error_panel(save_failure_message(name, checked.error).c_str());
        return;
    }
    std::snprintf(filename, sizeof filename, "%s", name);
    std::snprintf(filespec, sizeof filespec, "%s", pattern);
    save_it();
}

void save_it()
{
    if (refused_as_pattern(filename)) {
        return;
    }
    if (const platform::outcome saved = platform::save_atomic(filename, ewd_text(EEPROM)); !saved) {
        error_panel(save_failure_message(filename, saved.error).c_str());
        return;
    }
    mark_image_kept();
}

std::string save_failure_message(const char *name, int err)
{
    const char *reason = platform::save_failure_reason(err);
    if (reason == nullptr) {
        return "Cannot Open File For Output";
    }
    const std::string head = "Cannot save ";
    const std::string tail = std::string(": ") + reason;
    std::string shown = name;
    const std::size_t room = error_text_width - head.size() - tail.size();
    if (shown.size() > room) {
        shown = "..." + shown.substr(shown.size() - (room - 3));
    }
    return head + shown + tail;
}
