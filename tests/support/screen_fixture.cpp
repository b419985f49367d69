#include "support/screen_fixture.h"

#include <memory>

#include "kit/misc.h"

void screen_test::SetUp()
{
    auto b = std::make_unique<platform::headless_backend>();
    headless = b.get();
    platform::set_backend(std::move(b));
    platform::set_monochrome_option(false);
    reset_tcua();
    platform::console_clear();
    platform::cursor() = {};
    init_tcua(0);
}

void screen_test::TearDown()
{
    reset_tcua();
    platform::set_backend(nullptr);
}

std::string screen_test::cells()
{
    const screen_element *c = platform::video_memory();
    return std::string(reinterpret_cast<const char *>(c), 2 * 25 * 80);
}

void fill_pattern()
{
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            put_char(r, c, static_cast<unsigned char>('A' + (r + c) % 26),
                     static_cast<unsigned char>((r * 80 + c) % 251));
        }
    }
}
