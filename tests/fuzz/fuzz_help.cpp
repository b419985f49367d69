// The help on arbitrary help file bytes: the first line of an input is the topic (a link text),
// the rest is the help file, which is also read as the globals file beside it. The chapter
// lookup, every page drawing of the chapter and a scripted run of the viewer must stay inside
// their buffers, keep the link index of the page on its text rows, and give the screen back.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "help/dohelp.h"
#include "help/help.h"
#include "help/mischelp.h"
#include "help/puthelp.h"
#include "kit/base.h"
#include "kit/window.h"
#include "platform/headless.h"

namespace
{

std::string work_dir;

platform::headless_backend *start()
{
    static platform::headless_backend *backend = [] {
        char name[] = "/tmp/rq417-fuzz-help-XXXXXX";
        const char *made = mkdtemp(name);
        work_dir = made ? std::string(made) + "/" : "/tmp/";
        auto b = std::make_unique<platform::headless_backend>();
        platform::headless_backend *raw = b.get();
        platform::set_backend(std::move(b));
        init_tcua(0);
        return raw;
    }();
    return backend;
}

void write(const std::string &name, const char *data, std::size_t size)
{
    std::ofstream(work_dir + name, std::ios::binary)
        .write(data, static_cast<std::streamsize>(size));
}

void check_links()
{
    for (const link_node *n = start_link; n; n = n->next) {
        if (n->row < 2 || n->row > 22 || n->width < 1 || n->column < 1 || !n->target) {
            std::abort();
        }
        if (n->next && n->next->previous != n) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    platform::headless_backend *backend = start();
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *newline = std::memchr(bytes, '\n', size);
    const std::size_t topic_length =
        newline ? static_cast<std::size_t>(static_cast<const char *>(newline) - bytes) : 0;
    std::string topic(bytes, topic_length);
    topic = topic.substr(0, 300);
    const char *file_bytes = bytes + (newline ? topic_length + 1 : 0);
    const std::size_t file_size = size - (newline ? topic_length + 1 : 0);
    write("F.HLP", file_bytes, file_size);
    write("HELP.GLB", file_bytes, file_size);
    std::snprintf(help_file, PATH_MAX, "%s", (work_dir + "F.HLP").c_str());

    // The lookup and the drawing of every top line the viewer can reach.
    char file[PATH_MAX];
    char chapter[help_chapter_size];
    char search[help_search_size];
    split_hypertext_link(topic.c_str(), file, sizeof file, chapter, search, help_file, "*");
    char title[help_title_size] = "";
    long offset = 0;
    int lines = 0, search_line = 0, found = 0;
    load_help_global_file();
    if (get_help_info(file, chapter, search, title, &offset, &lines, &search_line, &found) == 1) {
        if (std::strlen(title) >= help_title_size || lines < 0 ||
            (found && (search_line < 0 || search_line >= lines))) {
            std::abort();
        }
        const int last_top = lines > 21 ? lines - 21 : 0;
        for (int top : {0, last_top / 2, last_top}) {
            if (!put_help(file, offset, lines, top)) {
                std::abort(); // the file has not changed since the lookup
            }
            check_links();
            highlight_search_text(2 + top % 21, search);
        }
    }
    destroy_link_chain(start_link);
    unload_help_global_file();

    // The viewer on the topic, with keys that move, follow links and go back; Esc closes it.
    put_area(0, 0, 25, 80, 3, '.', 0x07);
    const std::string before(reinterpret_cast<const char *>(screen), 2 * 25 * 80);
    backend->feed({keys::tab, keys::enter, keys::down, keys::pgdn, keys::end, keys::up,
                   keys::enter, keys::backspace, keys::f2, keys::tab, keys::enter, keys::f3,
                   keys::right, keys::enter, keys::home, keys::backspace});
    for (int i = 0; i < 2 * help_level_limit; ++i) {
        backend->feed({keys::esc});
    }
    help_system(topic.c_str());
    while (backend->keys_left() > 0) {
        backend->read_key(); // the Esc keys the run did not need
    }
    if (std::string(reinterpret_cast<const char *>(screen), 2 * 25 * 80) != before ||
        start_link || global_list || help_levels_open != 0) {
        std::abort();
    }
    return 0;
}
