/*
 * Keeps lists of entered strings, newest first, and lets the user pick one from a pop-up box. The
 * record owns both the pointer array and the strings: adding swaps in an array one slot larger,
 * and freeing releases both levels. The panel only reads the record, loops over a list and three
 * buttons, and copies the chosen string into the caller's buffer.
 */
#include "kit/history.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/button.h"
#include "kit/focus.h"
#include "kit/help_hook.h"
#include "kit/list.h"
#include "kit/misc.h"

namespace
{

constexpr const char *library = "TALMORE SAA/CUA Library";
constexpr const char *module = "C\\HISTORY";

char *copy_of(const char *text)
{
    std::size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(kit_alloc(n + 1, library, module, __LINE__));
    std::memcpy(copy, text, n + 1);
    return copy;
}

} // namespace

void add_history(_history_data *history, const char *text)
{
    if (!text) {
        return;
    }
    int length = static_cast<int>(std::strlen(text));
    if (history->count == 0) {
        auto *list = static_cast<char **>(kit_alloc(sizeof(char *), library, module, __LINE__));
        list[0] = copy_of(text);
        // With count 0 there are no strings to release, only a possible leftover array; free
        // ignores null.
        std::free(history->list);
        history->list = list;
        history->max_strlen = length;
        history->count = 1;
        return;
    }
    // Only the newest entry is compared, case included: A, A is kept once, but A, B, A stays as
    // three entries.
    if (std::strcmp(history->list[0], text) == 0) {
        return; // the newest entry already
    }
    auto *list = static_cast<char **>(
        kit_alloc(sizeof(char *) * (static_cast<std::size_t>(history->count) + 1), library, module,
                  __LINE__));
    list[0] = copy_of(text);
    // The old pointers move down one slot and their strings stay where they are, so only the old
    // array is freed.
    std::memcpy(list + 1, history->list, sizeof(char *) * static_cast<std::size_t>(history->count));
    std::free(history->list);
    history->list = list;
    history->max_strlen = std::max(history->max_strlen, length);
    ++history->count;
}

void free_history(_history_data *history)
{
    for (int i = 0; i < history->count; ++i) {
        std::free(history->list[i]);
    }
    std::free(history->list);
    history->count = 0;
    history->max_strlen = 0;
    history->list = nullptr;
}

int history_panel(char *buffer, int field_size, _history_data *history)
{
    static const unsigned short key_list[] = {keys::enter, keys::pad_enter, keys::esc,
                                              keys::f1,    keys::tab,       keys::shift_tab};
    // A longest entry of 40 and 5 entries give w 41 and r 5: a box of 10 rows by 44 columns at row
    // 6, column 17. The list is w + 1 wide and its text two less, which is exactly 40.
    int w = std::clamp(history->max_strlen + 1, 32, 66);
    int r = std::clamp(history->count, 1, 14);
    dialog_handle *dialog =
        create_dialog((23 - (r + 5)) / 2, (78 - (w + 3)) / 2, r + 5, w + 3, "HISTORY", key_list, 6);

    int start = 1;
    int selected = 1;
    list_handle *list =
        create_list(dialog, 1, 1, r, w + 1, history->list, history->count, &start, &selected, "");
    int button_column = (w - 32) / 2 + 1;
    button_handle *ok = create_button(dialog, r + 2, button_column, "OK|<ENTER>|");
    button_handle *cancel = create_button(dialog, r + 2, button_column + 12, "Cancel|<ESC>|");
    button_handle *help = create_button(dialog, r + 2, button_column + 25, "Help|<F1>|");
    button_handle *buttons[] = {ok, cancel, help};
    const unsigned short pressed[] = {keys::enter, keys::esc, keys::f1};
    // The list, then OK, Cancel and Help; the cursor keys move among the buttons.
    static const focus_order focus = {4, 2, 4, {}};

    int item = 1;
    unsigned short key = 0;
    for (;;) {
        if (item == 1) {
            key = dialog_list(list);
        } else {
            key = dialog_button(buttons[item - 2]);
            // Space becomes the key of the button it presses, so the tests below handle both
            // alike.
            if (key == keys::space) {
                key = pressed[item - 2];
            }
        }
        if (key == keys::enter || key == keys::pad_enter || key == keys::esc) {
            break;
        }
        if (move_focus(focus, item, key)) {
            continue;
        }
        if (key == keys::f1) {
            push_button(help);
            kit_help_system("");
            pull_button(help);
        }
    }

    int chosen = 0;
    // The count is tested because `selected` is 1 even for an empty list. The terminator goes to
    // buffer[field_size], so the buffer needs field_size + 1 bytes; strncpy alone leaves a longer
    // entry unterminated.
    if (history->count > 0 && (key == keys::enter || key == keys::pad_enter) && selected >= 1 &&
        selected <= history->count && field_size >= 0) {
        std::strncpy(buffer, history->list[selected - 1], static_cast<std::size_t>(field_size));
        buffer[field_size] = '\0';
        chosen = 1;
    }

    remove_button(help);
    remove_button(cancel);
    remove_button(ok);
    remove_list(list);
    remove_dialog(dialog);
    return chosen;
}
