/*
 * Holds the setters of the critical key list, 1-based table searches, the paste note's text and an
 * allocator that does not return on failure. A failed allocation ends in the assertion report,
 * whose own window may need memory and fail again; a flag catches that second entry and sends the
 * report to the console. Either way the program ends with code 3.
 */
#include "kit/misc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kit/base.h"
#include "kit/window.h"

void *tcua_assertfail_heapspace = nullptr;

void set_critical_key_list(const unsigned short *keys, int count)
{
    if (count <= 0) {
        critical_key_list = nullptr;
        critical_key_count = 0;
        return;
    }
    // The list is a copy, so the caller's array may be a local one.
    auto *copy = static_cast<unsigned short *>(
        kit_alloc(sizeof(unsigned short) * static_cast<std::size_t>(count),
                  "TALMORE SAA/CUA Library", "C\\MISC", __LINE__));
    std::memcpy(copy, keys, sizeof(unsigned short) * static_cast<std::size_t>(count));
    critical_key_list = copy;
    critical_key_count = count;
}

void clear_critical_key_list()
{
    std::free(critical_key_list);
    // With the pointer nulled, a second clear frees nothing.
    critical_key_list = nullptr;
    critical_key_count = 0;
}

int is_member(unsigned short key, const unsigned short *table, int count)
{
    for (int i = 0; i < count; ++i) {
        if (table[i] == key) {
            return i + 1;
        }
    }
    return 0;
}

namespace
{
const char *paste_note_text = "Pasted text is not a command";
} // namespace

void set_paste_note(const char *text)
{
    // Only the pointer is kept, so the text must last as long as the note is used.
    paste_note_text = text;
}

const char *paste_note()
{
    return paste_note_text;
}

int find_prefix(const char *prefix, char *const *table, int count)
{
    std::size_t n = std::strlen(prefix);
    for (int i = 0; i < count; ++i) {
        const char *s = table[i];
        std::size_t k = 0;
        // An entry shorter than the prefix stops at its terminator with k below n and fails: "ca"
        // finds 2 in OK, Cancel, while "cancels" finds 0. The casts keep bytes above 127 from
        // reaching tolower as negative values.
        while (k < n && s[k] &&
               std::tolower(static_cast<unsigned char>(s[k])) ==
                   std::tolower(static_cast<unsigned char>(prefix[k]))) {
            ++k;
        }
        if (k == n) {
            return i + 1;
        }
    }
    return 0;
}

void *kit_alloc(std::size_t bytes, const char *title, const char *path, int line)
{
    // malloc(0) may return null, which would be reported as a failure, so at least one byte is
    // requested.
    void *p = std::malloc(bytes ? bytes : 1);
    if (!p) {
        tcua_assertfail(title, path, line);
    }
    return p;
}

namespace {

// Set while the assertion box is being put up. Should one of its own allocations fail, the
// report goes to the console instead of recursing.
bool assertion_reporting = false;

struct assertion_scope {
    assertion_scope() { assertion_reporting = true; }
    ~assertion_scope() { assertion_reporting = false; }
    assertion_scope(const assertion_scope &) = delete;
    assertion_scope &operator=(const assertion_scope &) = delete;
};

} // namespace

void tcua_assertfail(const char *title, const char *path, int line)
{
    // Read before the scope sets the flag; after it, the first report would look nested too.
    bool nested = assertion_reporting;
    assertion_scope scope;
    // Fixed buffers only: the heap may be exhausted when this runs.
    char module[64];
    const char *name = std::strrchr(path, '\\');
    std::snprintf(module, sizeof module, "%s", name ? name + 1 : path);
    for (char *c = module; *c; ++c) {
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    char first[256];
    char second[256];
    std::snprintf(first, sizeof first, "\"%s Assertion Failed\"", title);
    if (!screen || nested) {
        if (nested && platform::current_backend()) {
            platform::current_backend()->shut_down();
        }
        platform::console_clear();
        std::snprintf(second, sizeof second, "                     Module: %s, Line: %d",
                      module, line);
        char text[600];
        std::snprintf(text, sizeof text, "Unrecoverable Error: %s\n%s\n", first, second);
        if (platform::current_backend()) {
            platform::console_write(text);
        } else {
            std::fputs(text, stdout);
            std::fflush(stdout);
        }
        platform::end_program(3);
    }
    // Releasing a block held here returns its memory to the heap before the window is created.
    std::free(tcua_assertfail_heapspace);
    tcua_assertfail_heapspace = nullptr;
    std::unique_ptr<window_handle, void (*)(window_handle *)> w(
        create_window(8, 19, 7, 40, color_data.menu_border_color, color_data.menu_highlight_color,
                      color_data.menu_text_color, "SYSTEM MESSAGE", 1, 3, 1, 1, 1),
        remove_window);
    std::snprintf(second, sizeof second, "Module: %s, Line: %d", module, line);
    // The window is 38 columns wide inside. With the title TALMORE SAA/CUA Library, `first` has 42
    // characters and loses its last four; a shorter text ends before the cut.
    first[38] = '\0';
    second[38] = '\0';
    center_text(9, 20, 38, "Unrecoverable Error", color_data.menu_text_color,
                color_data.menu_bold_color);
    center_text(10, 20, 38, first, color_data.menu_text_color, color_data.menu_text_color);
    center_text(12, 20, 38, second, color_data.menu_text_color, color_data.menu_text_color);
    my_setcursor(0x2000);
    if (beep_errors) {
        for (int i = 0; i < 4; ++i) {
            platform::bell();
        }
    }
    // The message stays until a key is pressed; then the program ends.
    my_getch();
    // The program's end does not return, so the destructor of `w` would not run; the window is
    // removed here instead.
    w.reset();
    platform::end_program(3);
}
