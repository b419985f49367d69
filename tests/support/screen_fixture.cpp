/*
 * Starts each test on a cleared headless screen in colour and takes the backend away afterwards.
 * The free functions draw a pattern to compare against and cut rows and columns out of screen
 * text.
 */
#include "support/screen_fixture.h"

#include <memory>

#include "help/help.h"
#include "kit/help_hook.h"
#include "kit/misc.h"

void screen_test::SetUp()
{
    auto b = std::make_unique<platform::headless_backend>();
    // Taken before the move below, which leaves b empty; the fixture feeds keys through this
    // pointer.
    headless = b.get();
    platform::set_backend(std::move(b));
    platform::set_monochrome_option(false);
    reset_tcua();
    platform::console_clear();
    platform::cursor() = {};
    init_tcua(0);
    // F1 in the kit's panels opens the help, as the program sets it at start-up.
    set_help_function(help_system);
}

void screen_test::TearDown()
{
    reset_tcua();
    platform::set_backend(nullptr);
}

std::string screen_test::cells()
{
    const screen_element *c = platform::video_memory();
    // Two bytes a cell, 4000 in all; the explicit length keeps zero bytes from ending the copy.
    return std::string(reinterpret_cast<const char *>(c), 2 * 25 * 80);
}

void fill_pattern()
{
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            // Cells with the same letter still differ nearby: (0,1) and (1,0) are both 'B', with
            // attributes 1 and 80.
            put_char(r, c, static_cast<unsigned char>('A' + (r + c) % 26),
                     static_cast<unsigned char>((r * 80 + c) % 251));
        }
    }
}

std::string columns(const std::string &line, int col, int len)
{
    std::string out;
    int index = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = 1;
        // The lead byte gives the length of the UTF-8 sequence, so col and len count characters: a
        // three-byte line-drawing character is one column.
        unsigned char b = static_cast<unsigned char>(line[i]);
        if (b >= 0xF0) {
            n = 4;
        } else if (b >= 0xE0) {
            n = 3;
        } else if (b >= 0xC0) {
            n = 2;
        }
        if (index >= col && index < col + len) {
            out += line.substr(i, n);
        }
        ++index;
        i += n;
    }
    return out;
}

std::string dump_row(const std::string &dump, int r)
{
    std::size_t begin = 0;
    for (int i = 0; i < r; ++i) {
        begin = dump.find('\n', begin) + 1;
    }
    return dump.substr(begin, dump.find('\n', begin) - begin);
}
