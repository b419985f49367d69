/*
 * Draws a one-line message box, waits for a key, then removes the box and puts the earlier cursor
 * shape back. Both entry points share one routine, where a null topic means no help: it selects
 * the prompt, the least width and what F1 does.
 */
#include "kit/stdpanel/error.h"

#include <cstdlib>
#include <cstring>

#include "kit/base.h"
#include "kit/help_hook.h"
#include "kit/misc.h"
#include "kit/window.h"

namespace {

// Width of the message line: at least 29 (room for the key prompt), at most 68.
constexpr int min_width = 29;
constexpr int max_width = 68;

} // namespace

namespace {

void show_error(const char *message, const char *topic)
{
    std::size_t length = std::strlen(message);
    auto *copy =
        static_cast<char *>(kit_alloc(length + 1, "Standard Panel Library", "C\\ERROR", __LINE__));
    std::memcpy(copy, message, length + 1);
    unsigned short cursor_shape = my_getcursor();
    my_setcursor(0x2000);

    const char *prompt =
        topic != nullptr ? "<F1 Help, any other key to continue>" : "<Press ANY key to continue>";
    // The help prompt has 36 characters, so with a blank either side it needs 38 columns, more
    // than min_width gives.
    const int least = topic != nullptr ? static_cast<int>(std::strlen(prompt)) + 2 : min_width;
    int n = static_cast<int>(length);
    if (n < least) {
        n = least;
    } else if (n > max_width) {
        n = max_width;
        // Reached only with more than 68 characters, so the index lies inside the copy.
        copy[max_width] = '\0';
    }
    int left = (80 - (n + 2)) / 2;
    unsigned char colour = color_data.error_color;
    window_handle *window =
        create_window(9, left, 4, n + 2, colour, colour, colour, "ERROR", 1, 3, 1, 0, 1);
    put_text(10, left + 1, copy, colour, colour);
    if (beep_errors) {
        platform::bell();
    }
    center_text(11, left + 1, n + 1, prompt, colour, 0);
    // The key is read before the topic is tested, so without a topic F1 closes the panel too.
    while (my_getch() == keys::f1 && topic != nullptr) {
        kit_help_system(topic);
    }
    remove_window(window);
    my_setcursor(cursor_shape);
    std::free(copy);
}

} // namespace

void error_panel(const char *message)
{
    show_error(message, nullptr);
}

void error_panel_with_help(const char *message, const char *topic)
{
    show_error(message, topic);
}
