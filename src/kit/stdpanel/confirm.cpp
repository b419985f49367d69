#include "kit/stdpanel/confirm.h"

#include <cstdlib>
#include <cstring>

#include "kit/button.h"
#include "kit/focus.h"
#include "kit/help_hook.h"
#include "kit/misc.h"

namespace {

constexpr const char *library = "Standard Panel Library";
constexpr const char *module = "C\\CONFIRM";

// Room the question gets: its length and a blank either side, at least 25, at most 68.
constexpr int min_width = 25;
constexpr int max_width = 68;

} // namespace

char *confirmation_help_topic(const char *question)
{
    static const char prefix[] = "CONFIRM%";
    std::size_t length = std::strlen(question);
    // sizeof prefix counts its terminator, so this is the exact size: for "Exit?", 9 + 5 = 14
    // bytes, filled by 8 of prefix and 6 of question.
    auto *topic = static_cast<char *>(kit_alloc(sizeof prefix + length, library, module, __LINE__));
    std::memcpy(topic, prefix, sizeof prefix - 1);
    std::memcpy(topic + sizeof prefix - 1, question, length + 1);
    return topic;
}

int confirmation_panel(int top_row, const char *question)
{
    std::size_t length = std::strlen(question);
    auto *copy = static_cast<char *>(kit_alloc(length + 1, library, module, __LINE__));
    std::memcpy(copy, question, length + 1);
    int w = static_cast<int>(length) + 2;
    if (w < min_width) {
        w = min_width;
    } else if (w > max_width) {
        w = max_width;
        // A question of 67 or 68 characters already fits: only a longer one has anything to cut.
        if (length > static_cast<std::size_t>(max_width)) {
            copy[max_width] = '\0';
        }
    }

    static const unsigned short key_list[] = {keys::esc,       keys::f1,    keys::tab,
                                              keys::shift_tab, keys::alt_y, keys::alt_n};
    dialog_handle *dialog =
        create_dialog(top_row, (80 - (w + 2)) / 2, 6, w + 2, "CONFIRMATION", key_list, 6);
    center_dialog(dialog, 1, 1, w + 1, copy);
    std::free(copy);

    int base = (w - 21) / 2;
    button_handle *buttons[3] = {
        create_button(dialog, 3, base + 1, " |Y|es "),
        create_button(dialog, 3, base + 8, " |N|o "),
        create_button(dialog, 3, base + 14, "Help|<F1>|"),
    };
    constexpr unsigned short pressed[3] = {keys::alt_y, keys::alt_n, keys::f1};

    // Yes, No and Help, all buttons: Tab and the cursor keys alike go round them.
    static const focus_order focus = {3, 1, 3, {}};
    int item = 1;
    unsigned short key;
    for (;;) {
        key = dialog_button(buttons[item - 1]);
        if (key == keys::space) {
            key = pressed[item - 1];
        }
        if (key == keys::esc || key == keys::alt_y || key == keys::alt_n) {
            break;
        }
        if (move_focus(focus, item, key)) {
            continue;
        }
        if (key == keys::f1) {
            // The topic carries the whole question, even when the panel shows it cut.
            char *topic = confirmation_help_topic(question);
            push_button(buttons[2]);
            kit_help_system(topic);
            pull_button(buttons[2]);
            std::free(topic);
        }
    }

    for (button_handle *button : buttons) {
        remove_button(button);
    }
    remove_dialog(dialog);
    return key == keys::alt_y ? 1 : 0;
}
