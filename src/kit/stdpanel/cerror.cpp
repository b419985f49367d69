#include "kit/stdpanel/cerror.h"

#include <iterator>

#include "kit/button.h"
#include "kit/focus.h"
#include "kit/misc.h"
#include "platform/video.h"

namespace {

// Indexed by error code, 0 to 12, so the order must not change.
constexpr const char *messages[] = {
    "Write Protect",        "Unknown Unit",         "Drive Not Ready", "Unknown Command",
    "Data Error (Bad CRC)", "Bad Request Length",   "Seek Error",      "Unknown Media Type",
    "Sector Not Found",     "Printer Out Of Paper", "Write Fault",     "Read Fault",
    "General Failure",
};

// Flag bits of the high byte of AX.
constexpr unsigned fail_allowed = 0x08;
constexpr unsigned retry_allowed = 0x10;
constexpr unsigned ignore_allowed = 0x20;

// The answers in button order: the order Tab steps through them.
enum answer { ignore_answer, retry_answer, cancel_answer, answer_count };

// Indexed by answer; the Cancel button returns cerror_action::fail.
constexpr int actions[answer_count] = {cerror_action::ignore, cerror_action::retry,
                                       cerror_action::fail};

void ring(int times)
{
    if (beep_errors) {
        for (int i = 0; i < times; ++i) {
            platform::bell();
        }
    }
}

// Nothing may be answered: the message stays until a key is pressed, then the program ends.
[[noreturn]] void cannot_continue(dialog_handle *dialog)
{
    center_dialog(dialog, 4, 1, 39, "CANNOT CONTINUE, ERROR UNRECOVERABLE");
    my_setcursor(0x2000);
    ring(5);
    my_getch();
    remove_dialog(dialog);
    platform::end_program(3);
}

// Waits on the buttons from `current` until one is pressed (Space, or Enter as Space), or its
// key is typed (Esc, R, I): the answer. Tab, Shift-Tab and the cursor keys step to the next or
// previous button the panel shows, passing over the answers it does not offer.
int read_answer(button_handle *const buttons[answer_count], int current)
{
    // The buttons are items 1 to 3, in answer order.
    focus_order order = {answer_count, 1, answer_count, {}};
    for (int i = 0; i < answer_count; ++i) {
        if (!buttons[i]) {
            order.passed_over.push_back(i + 1);
        }
    }
    int item = current + 1;
    for (;;) {
        const unsigned short key = dialog_button(buttons[item - 1]);
        switch (key) {
        case keys::esc:
            return cancel_answer;
        case keys::alt_r:
            return retry_answer;
        case keys::alt_i:
            return ignore_answer;
        case keys::space:
            return item - 1;
        default:
            move_focus(order, item, key);
            break;
        }
    }
}

} // namespace

const char *cerror_message(unsigned int code)
{
    if (code < std::size(messages)) {
        return messages[code];
    }
    return "(no message available)";
}

int cerror_panel(int error_code, unsigned short ax)
{
    unsigned flags = ax >> 8;
    bool allowed[answer_count] = {(flags & ignore_allowed) != 0, (flags & retry_allowed) != 0,
                                  (flags & fail_allowed) != 0};
    const unsigned short key_list[5] = {
        keys::tab,
        keys::shift_tab,
        allowed[cancel_answer] ? keys::esc : keys::shift_tab,
        allowed[retry_answer] ? keys::alt_r : keys::shift_tab,
        allowed[ignore_answer] ? keys::alt_i : keys::shift_tab,
    };
    dialog_handle *dialog = create_dialog(8, 19, 7, 40, "SYSTEM MESSAGE", key_list, 5);
    unsigned short cursor_shape = my_getcursor();
    my_setcursor(0x2000);

    printf_center_dialog(dialog, 1, 1, 39, "Critical Error #%d", error_code);
    printf_center_dialog(dialog, 2, 1, 39, "\"%s\"",
                         cerror_message(static_cast<unsigned int>(error_code)));

    if (!allowed[ignore_answer] && !allowed[retry_answer] && !allowed[cancel_answer]) {
        cannot_continue(dialog);
    }

    static const char *const labels[answer_count] = {" |I|gnore ", " |R|etry ", "Cancel|<ESC>|"};
    constexpr int columns[answer_count] = {4, 14, 23};
    button_handle *buttons[answer_count] = {};
    for (int i = 0; i < answer_count; ++i) {
        if (allowed[i]) {
            buttons[i] = create_button(dialog, 4, columns[i], labels[i]);
        }
    }
    int current = allowed[ignore_answer]  ? ignore_answer
                  : allowed[retry_answer] ? retry_answer
                                          : cancel_answer;
    ring(1);
    my_setcursor(cursor_shape);

    const int answer = read_answer(buttons, current);

    for (button_handle *button : buttons) {
        if (button) {
            remove_button(button);
        }
    }
    remove_dialog(dialog);
    return actions[answer];
}
