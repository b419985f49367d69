#include "kit/stdpanel/filehelp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "kit/button.h"
#include "kit/flist.h"
#include "kit/focus.h"
#include "kit/help_hook.h"
#include "kit/misc.h"
#include "kit/stdpanel/error.h"
#include "kit/string.h"
#include "kit/xlist.h"
#include "platform/cp437.h"
#include "platform/fs.h"
#include "platform/video.h"

namespace
{

constexpr const char *library = "Standard Panel Library";
constexpr const char *module = "..\\STDPANEL\\C\\FILEHELP";

constexpr int text_max = file_name_size - 1;
constexpr int pattern_max = file_pattern_size - 1;

// The files listed: read-only, hidden, system and archive entries, no directories.
constexpr int file_attributes = platform::dos_attr::read_only | platform::dos_attr::hidden |
                                platform::dos_attr::system | platform::dos_attr::archive;

// Enter, keypad Enter, Esc, F1, Tab, Shift-Tab, Alt-F, Alt-D, Ctrl-Backspace twice, Ctrl-A,
// Ctrl-B, Ctrl-C, 0x2EFF, then Ctrl-D to Ctrl-Z.
// clang-format off
constexpr unsigned short panel_keys[] = {
    keys::enter, keys::pad_enter, keys::esc, keys::f1, keys::tab, keys::shift_tab,
    keys::alt_f, keys::alt_d, keys::ctrl_backspace, keys::ctrl_backspace, 0x1E01, 0x3002, 0x2E03, 0x2EFF,
    0x2004, 0x1205, 0x2106, 0x2207, 0x2308, 0x1709, 0x240A, 0x250B, 0x260C, 0x320D, 0x310E,
    0x180F, 0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117, 0x2D18, 0x1519,
    0x2C1A};
// clang-format on
static_assert(sizeof panel_keys / sizeof panel_keys[0] == 37);

using keys::alt_f, keys::alt_d;

// The caller owns the copy and frees it with std::free. line is the call site's, so a failed
// allocation is reported there and not here.
char *copy_text(const std::string &text, int line)
{
    auto *copy = static_cast<char *>(kit_alloc(text.size() + 1, library, module, line));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Copies text into a buffer of size bytes, cut to fit.
void copy_into(char *buffer, std::size_t size, const std::string &text)
{
    std::snprintf(buffer, size, "%s", text.c_str());
}

// " WORKING " at row 0, column 69, while the panel reads the disk; the cells come back after.
// The marker is presented at once: the reading that follows does not wait for a key, so the
// screen would otherwise not be updated before the marker is gone again.
class working_marker
{
  public:
    working_marker() : saved(get_screen(0, 69, 1, 9)) {}
    ~working_marker()
    {
        restore();
        free_screen(saved);
    }
    working_marker(const working_marker &) = delete;
    working_marker &operator=(const working_marker &) = delete;

    void show()
    {
        put_text(0, 69, " WORKING ", color_data.working_color, color_data.working_color);
        platform::present();
    }
    void restore() { put_screen(saved, 0, 69, 1, 9); }

  private:
    screen_element *saved;
};

std::string file_line(const platform::find_entry &e)
{
    std::tm local{};
    localtime_r(&e.modified, &local);
    int hour = local.tm_hour;
    char half = 'a';
    if (hour >= 13) {
        hour -= 12;
        half = 'p';
    }
    namespace attr = platform::dos_attr;
    const int a = e.attributes;
    // Absent attributes give empty strings, so the letters close up: read-only and archive print
    // as "RA".
    const char *flag[4] = {a & attr::read_only ? "R" : "", a & attr::hidden ? "H" : "",
                           a & attr::system ? "S" : "", a & attr::archive ? "A" : ""};
    // The name as the screen can show it, one cell per character; the year in two digits, so
    // the line keeps its width in every century.
    const std::string shown = platform::cp437_of_utf8(e.name);
    // Adding 100 before the second remainder keeps years before 1900 in range: tm_year -5 gives
    // 95, and 125 gives 25. A name over 12 characters is not cut but pushes the rest of the line
    // right.
    const auto format = [&](char *out, std::size_t size) {
        return std::snprintf(out, size, "%-12s %9lld  %02d-%02d-%02d %02d:%02d%c %s%s%s%s",
                             shown.c_str(), static_cast<long long>(e.size), local.tm_mon + 1,
                             local.tm_mday, (local.tm_year % 100 + 100) % 100, hour,
                             local.tm_min, half, flag[0], flag[1], flag[2], flag[3]);
    };
    std::string line(static_cast<std::size_t>(format(nullptr, 0)), '\0');
    format(line.data(), line.size() + 1);
    return line;
}

// The name part of a File text: what follows its last '/'.
const char *name_part(const char *text)
{
    // A text ending in '/' gives an empty name, which find_prefix matches to the first file.
    const char *slash = std::strrchr(text, '/');
    return slash ? slash + 1 : text;
}

} // namespace

// Rewrites the path in place without ".", ".." and doubled slashes, keeping a leading '/':
// "/home/a/../b/" becomes "/home/b/". Each part kept is followed by '/', so the path should end in
// one already, or the buffer needs a byte to spare. Returns 0, with the path untouched, when ".."
// has no part left to drop.
int normalize_path(char *path)
{
    char *rest = path;
    if (*rest == '/') {
        ++rest;
    }
    std::vector<std::string> parts;
    const char *p = rest;
    while (*p != '\0') {
        const char *end = std::strchr(p, '/');
        const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        const std::string part(p, length);
        if (part == "..") {
            if (parts.empty()) {
                return 0;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        p += length;
        if (*p == '/') {
            ++p;
        }
    }
    std::string result;
    for (const auto &part : parts) {
        result += part;
        result += '/';
    }
    // Never longer than what it replaces.
    std::memcpy(rest, result.c_str(), result.size() + 1);
    return 1;
}

int modify_path(char *path, char *pattern, const char *text)
{
    std::string work = path;
    const std::string typed = text;
    // A drive letter: the host has no drives, so it cannot be queried.
    if (typed.size() >= 2 && std::isalpha(static_cast<unsigned char>(typed[0])) &&
        typed[1] == ':') {
        // Refused without an error box, unlike the refusals below.
        return 0;
    }
    const std::size_t slash = typed.rfind('/');
    std::string directory = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? typed : typed.substr(slash + 1);
    // Treated as directories and not as patterns: ".." with path "/home/a/" gives "/home/a/../",
    // which normalize_path turns into "/home/".
    if (last == "." || last == "..") {
        directory += last + "/";
        last.clear();
    }
    if (!directory.empty()) {
        if (directory[0] == '/') {
            work = directory;
        } else {
            work += directory;
        }
    }
    std::vector<char> normal(work.begin(), work.end());
    normal.push_back('\0');
    if (!normalize_path(normal.data())) {
        error_panel("Invalid Path Specification");
        return 0;
    }
    work = normal.data();
    if (work.empty()) {
        work = "/";
    }

    std::string new_pattern = "*.*";
    if (!last.empty()) {
        if (!platform::has_wildcards(last) && platform::is_dir((work + last).c_str())) {
            // A subdirectory, whatever dots its name holds.
            work += last + "/";
        } else {
            // Examples: "report.txt" is kept, "report" becomes "report*.*", "rep*" becomes
            // "rep*.*" and ".txt" becomes "*.txt".
            const std::size_t dot = last.rfind('.');
            const std::string name = dot == std::string::npos ? last : last.substr(0, dot);
            const std::string ext = dot == std::string::npos ? "" : last.substr(dot);
            if (!name.empty() && !ext.empty()) {
                new_pattern = name + ext;
            } else if (!name.empty()) {
                // A partial file name: everything that starts with it.
                new_pattern = name + (platform::has_wildcards(name) ? "" : "*") + ".*";
            } else {
                new_pattern = "*" + ext;
            }
        }
    }
    // Checked before copy_into, which would silently cut the text and leave a different path or
    // pattern.
    if (static_cast<int>(work.size()) > text_max ||
        static_cast<int>(new_pattern.size()) > pattern_max) {
        error_panel("Invalid Path Specification");
        return 0;
    }
    if (!platform::is_dir(work.c_str())) {
        error_panel("Invalid Directory Specified");
        return 0;
    }
    copy_into(path, file_name_size, work);
    copy_into(pattern, file_pattern_size, new_pattern);
    return 1;
}

// Returns 0 when the path is not found and 1 otherwise; no matching file also gives 1, with null
// arrays and a count of 0. entries and names run in parallel: index k is the display line and the
// bare name of the same file. free_file_list releases both.
int load_file_list(const char *search, char ***entries, char ***names, int *count)
{
    *entries = nullptr;
    *names = nullptr;
    *count = 0;
    std::vector<platform::find_entry> matches;
    const int result = platform::find_files(search, file_attributes, matches);
    if (result == platform::dos_error::path_not_found) {
        return 0;
    }
    // Directories are not files, whatever the search found.
    std::vector<const platform::find_entry *> files;
    for (const auto &m : matches) {
        if ((m.attributes & platform::dos_attr::directory) == 0) {
            files.push_back(&m);
        }
    }
    if (files.empty()) {
        return 1;
    }
    const std::size_t n = files.size();
    *entries = static_cast<char **>(kit_alloc(n * sizeof(char *), library, module, __LINE__));
    *names = static_cast<char **>(kit_alloc(n * sizeof(char *), library, module, __LINE__));
    for (std::size_t k = 0; k < n; ++k) {
        (*entries)[k] = copy_text(file_line(*files[k]), __LINE__);
        (*names)[k] = copy_text(files[k]->name, __LINE__);
    }
    *count = static_cast<int>(n);
    return 1;
}

// path must end in '/', because the pattern is appended directly. "." is left out, but ".." is
// kept if the search returns it. drives may be null; otherwise its 26 flags are cleared.
int load_dir_list(const char *path, char ***entries, int *count, char *drives)
{
    *entries = nullptr;
    *count = 0;
    if (drives != nullptr) {
        std::memset(drives, 0, 26);
    }
    std::vector<platform::find_entry> matches;
    const int result =
        platform::find_files(std::string(path) + "*.*", platform::dos_attr::directory, matches);
    if (result == platform::dos_error::path_not_found) {
        return 0;
    }
    std::vector<const platform::find_entry *> dirs;
    for (const auto &m : matches) {
        if ((m.attributes & platform::dos_attr::directory) != 0 && m.name != ".") {
            dirs.push_back(&m);
        }
    }
    if (dirs.empty()) {
        return 1;
    }
    *entries =
        static_cast<char **>(kit_alloc(dirs.size() * sizeof(char *), library, module, __LINE__));
    // The trailing '/' makes modify_path take a chosen entry as a directory and not as a file
    // pattern.
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        (*entries)[k] = copy_text(dirs[k]->name + "/", __LINE__);
    }
    *count = static_cast<int>(dirs.size());
    return 1;
}

// One count covers both arrays. Resetting everything to null and 0 makes a second call harmless,
// which build and the destructor rely on.
void free_file_list(char ***entries, char ***names, int *count)
{
    for (int k = 0; k < *count; ++k) {
        std::free((*entries)[k]);
        std::free((*names)[k]);
    }
    std::free(*entries);
    std::free(*names);
    *entries = nullptr;
    *names = nullptr;
    *count = 0;
}

void free_dir_list(char ***entries, int *count)
{
    for (int k = 0; k < *count; ++k) {
        std::free((*entries)[k]);
    }
    std::free(*entries);
    *entries = nullptr;
    *count = 0;
}

std::optional<std::uint64_t> disk_free(const char *path)
{
    return platform::free_bytes(path);
}

namespace
{

// The panel's state between builds.
struct file_panel_state {
    char path[file_name_size] = "";
    char pattern[file_pattern_size] = "*.*";
    char text[file_name_size] = ""; // the File field's buffer
    char **files = nullptr;
    char **names = nullptr;
    int file_count = 0;
    char **dirs = nullptr;
    int dir_count = 0;
    char drives[26] = {};
    // Positions count from 1, so entry k is at index k - 1.
    int file_first = 1, file_selected = 1;
    int dir_first = 1, dir_selected = 1;
    char title[32] = "";
    char info[64] = "";
    std::string search;

    dialog_handle *dialog = nullptr;
    string_handle *field = nullptr;
    flist_handle *flist = nullptr;
    list_handle *dir_list = nullptr;
    button_handle *buttons[3] = {};

    ~file_panel_state()
    {
        // Items go before the lists they point to, and the dialog they stand in goes last.
        remove_items();
        free_file_list(&files, &names, &file_count);
        free_dir_list(&dirs, &dir_count);
        if (dialog != nullptr) {
            remove_dialog(dialog);
        }
    }

    // Null marks an item as absent, so this can run before the first build or twice in a row. The
    // file list goes before the field it was given.
    void remove_items()
    {
        for (auto *&b : buttons) {
            if (b != nullptr) {
                remove_button(b);
                b = nullptr;
            }
        }
        if (dir_list != nullptr) {
            remove_xlist(dir_list);
            dir_list = nullptr;
        }
        if (flist != nullptr) {
            remove_flist(flist);
            flist = nullptr;
        }
        if (field != nullptr) {
            remove_string(field);
            field = nullptr;
        }
    }
};

// Reads the directory and (re)creates the items.
void build(file_panel_state &s, bool first_build, bool fill_text, _history_data *history)
{
    s.remove_items();
    free_file_list(&s.files, &s.names, &s.file_count);
    free_dir_list(&s.dirs, &s.dir_count);
    s.file_first = s.file_selected = 1;
    s.dir_first = s.dir_selected = 1;
    s.search = std::string(s.path) + s.pattern;

    std::uint64_t free_kb = 0;
    bool free_known = true;
    // The files are read only when the directory itself was found; otherwise both lists stay
    // empty.
    if (load_dir_list(s.path, &s.dirs, &s.dir_count, s.drives)) {
        load_file_list(s.search.c_str(), &s.files, &s.names, &s.file_count);
        const auto bytes = disk_free(s.path);
        free_known = bytes.has_value();
        free_kb = bytes.value_or(0) / 1024;
    }
    if (first_build && s.file_count > 0) {
        const int match = find_prefix(name_part(s.text), s.names, s.file_count);
        s.file_selected = match > 0 ? match : 1;
        if (s.file_selected > 24) {
            // Rounds the selection up to an even number and goes back 23: 25 and 26 give 3, 27
            // gives 5. The first entry thus stays odd, and 3 to 26 is a run of 24 with the
            // selection in it.
            s.file_first = s.file_selected + s.file_selected % 2 - 23;
        }
    }
    if (free_known) {
        std::snprintf(s.info, sizeof s.info, "%lluK\xCD%d %s",
                      static_cast<unsigned long long>(free_kb), s.file_count,
                      s.file_count == 1 ? "file" : "files");
    } else {
        std::snprintf(s.info, sizeof s.info, "?K\xCD%d %s", s.file_count,
                      s.file_count == 1 ? "file" : "files");
    }
    // When off, the text the caller passed stays in the field. A path and name too long for the
    // field leave just the directory, not a cut name.
    if (fill_text) {
        std::string text = s.path;
        if (s.file_count > 0) {
            const std::string with_name = text + s.names[s.file_selected - 1];
            if (static_cast<int>(with_name.size()) <= text_max) {
                text = with_name;
            }
        }
        copy_into(s.text, sizeof s.text, text);
    }
    // The list's title: the search text when it fits, else the pattern (cut to the frame).
    copy_into(s.title, sizeof s.title,
              s.search.size() <= 29 ? s.search : std::string(s.pattern).substr(0, 29));

    put_area(s.dialog->win->y + 1, s.dialog->win->x + 1, s.dialog->win->height - 2,
             s.dialog->win->width - 2, 3, ' ', color_data.menu_text_color);
    put_dialog(s.dialog, 1, 1, "|F|ile:");
    s.field = create_string(s.dialog, 1, 7, 51, s.text, text_max, history,
                            history ? history_panel : nullptr);
    s.flist = create_flist(s.dialog, 3, 1, 14, s.title, s.info, s.files, s.names, s.file_count,
                           &s.file_first, &s.file_selected, 17, 2, s.path, s.field);
    s.dir_list = create_xlist(s.dialog, 3, 34, 14, 15, "|D|irectories", s.dirs, s.dir_count,
                              &s.dir_first, &s.dir_selected, "");
    s.buttons[0] = create_button(s.dialog, 4, 51, "OK|<ENTER>|");
    s.buttons[1] = create_button(s.dialog, 6, 51, "Cancel|<ESC>|");
    s.buttons[2] = create_button(s.dialog, 10, 51, "Help|<F1>|");
}

// The letter of a Ctrl-letter key of the panel's list, or 0.
char ctrl_letter(unsigned short key)
{
    if (key == 0x2EFF) {
        return 'C';
    }
    // The low byte is the letter's number: 0x2004 has 4 and gives 'D'. Tab and Enter are in
    // panel_keys too and are ruled out by name.
    const unsigned char low = key & 0xFF;
    if (low >= 1 && low <= 26 && is_member(key, panel_keys, 37) > 0 && key != keys::tab &&
        key != keys::enter) {
        return static_cast<char>('A' + low - 1);
    }
    return 0;
}

// One run of the panel: its state, the WORKING marker, the File field's history, and whether
// the File text holds an edit not yet applied.
struct file_panel_run {
    file_panel_state &s;
    working_marker &working;
    _history_data *history;
    bool text_changed = false;

    // Applies a change of directory or pattern; false when it was refused.
    bool apply(const char *text)
    {
        working.show();
        const bool done = modify_path(s.path, s.pattern, text) != 0;
        if (done) {
            build(s, false, true, history);
            // The rebuild replaced the File text: an edit made before it is gone and must not
            // be applied when the file list is reached.
            text_changed = false;
        }
        working.restore();
        return done;
    }

    // Runs the current item's field until a key ends it and returns the key (a button's Space
    // as the button's key). The file list is not entered while the File text holds an edit:
    // `apply_text` is set instead, and the key is 0.
    unsigned short run_item(int item, bool &apply_text)
    {
        apply_text = false;
        switch (item) {
        case 1: {
            const std::string before = s.text;
            const unsigned short key = dialog_string(s.field);
            if (before != s.text) {
                text_changed = true;
            }
            return key;
        }
        case 2:
            if (text_changed) {
                apply_text = true;
                return 0;
            }
            return dialog_flist(s.flist);
        case 3:
            return dialog_xlist(s.dir_list);
        default: {
            const unsigned short key = dialog_button(s.buttons[item - 4]);
            if (key == keys::space) {
                return item == 4 ? keys::enter : item == 5 ? keys::esc : keys::f1;
            }
            return key;
        }
        }
    }

    // Ctrl-Backspace goes to the parent directory, a Ctrl-letter to its drive.
    void ctrl_key(unsigned short key)
    {
        if (key == keys::ctrl_backspace) {
            apply("..");
        } else if (const char letter = ctrl_letter(key)) {
            // Drive keys: the host has no drives, so no flag is ever set.
            if (s.drives[letter - 'A']) {
                const char drive[3] = {letter, ':', '\0'};
                apply(drive);
            }
        }
    }
};

// Opens the panel on the current directory and the given name: false (with its message shown)
// when the directory or the name cannot be used. `start_item` becomes 1 or 2.
bool open_panel(file_panel_state &s, working_marker &working, const char *title, int &start_item,
                const char *name, const char *pattern, _history_data *history)
{
    const std::string cwd = platform::current_directory();
    if (cwd.empty() || static_cast<int>(cwd.size()) > text_max) {
        error_panel("Invalid Path Specification");
        return false;
    }
    copy_into(s.path, sizeof s.path, cwd);
    copy_into(s.text, sizeof s.text, name);
    if (!modify_path(s.path, s.pattern, name)) {
        return false;
    }
    if (start_item == 1) {
        copy_into(s.pattern, sizeof s.pattern, pattern);
    } else {
        start_item = 2;
    }
    s.dialog = create_dialog(2, 7, 19, 64, title, panel_keys, 37);
    my_setcursor(0x2000);
    build(s, true, start_item == 2, history);
    working.restore();
    my_setcursor(insert_mode_cursor());
    return true;
}

} // namespace

unsigned short file_panel(const char *title, int start_item, char *name, char *pattern,
                          _history_data *history)
{
    working_marker working;
    working.show();
    file_panel_state s;
    if (!open_panel(s, working, title, start_item, name, pattern, history)) {
        return keys::esc;
    }

    // The File text, the file list, the directories, then OK, Cancel and Help; Alt-F and Alt-D
    // go to their fields, the cursor keys move among the buttons.
    static const focus_order focus = {6, 4, 6, {{alt_f, 1}, {alt_d, 3}}};
    file_panel_run run{s, working, history};
    int item = start_item;
    unsigned short key = 0;
    for (;;) {
        bool apply_text = false;
        key = run.run_item(item, apply_text);
        if (apply_text) {
            run.text_changed = false;
            const std::string typed = s.text;
            if (!run.apply(typed.c_str())) {
                item = 1;
            }
            continue;
        }
        if (key == keys::enter || key == keys::pad_enter) {
            push_button(s.buttons[0]);
            if (item != 3) {
                break;
            }
            if (s.dir_count > 0) {
                const std::string entry = s.dirs[s.dir_selected - 1];
                run.apply(entry.c_str());
            }
            pull_button(s.buttons[0]);
            continue;
        }
        if (key == keys::esc) {
            push_button(s.buttons[1]);
            break;
        }
        if (key == keys::f1) {
            push_button(s.buttons[2]);
            kit_help_system("FILE_PROMPT");
            pull_button(s.buttons[2]);
        } else if (!move_focus(focus, item, key)) {
            run.ctrl_key(key);
        }
    }

    s.remove_items();
    remove_dialog(s.dialog);
    s.dialog = nullptr;
    if (key != keys::esc) {
        copy_into(name, file_name_size, s.text);
        copy_into(pattern, file_pattern_size, s.pattern);
        if (history != nullptr) {
            add_history(history, name);
        }
    }
    return key;
}
