/*
 * Draws a group of "( )" choices and lets the keyboard move one dot among them. create_radioset
 * turns a position in a dialog into a screen position and keeps pointers to the choices and the
 * selection; dialog_radioset passes these to dialog_radioset_help, which runs until is_critical
 * accepts a key. A critical key list must therefore be set first, or the loop does not end. Moves
 * stay in a local variable and reach the caller's on that final key.
 */
#include "kit/radio.h"

#include <cstdlib>

#include "kit/misc.h"

namespace {

// Screen cell of a choice's "(".
int choice_row(int row, const radio_handle &choice)
{
    // Relative positions count from 1: with row 5, relative_y 1 is screen row 5.
    return row + choice.relative_y - 1;
}

int choice_column(int column, const radio_handle &choice)
{
    return column + choice.relative_x - 1;
}

} // namespace

void put_radioset(int row, int column, const radio_handle *choices, int count, int selected)
{
    for (int i = 1; i <= count; ++i) {
        const radio_handle &choice = choices[i - 1];
        int y = choice_row(row, choice);
        int x = choice_column(column, choice);
        put_text(y, x, "( )", color_data.not_select_color, color_data.not_select_color);
        if (i == selected) {
            put_char(y, x + 1, 0x07, color_data.not_select_color);
        }
        put_text(y, x + 4, choice.text, color_data.not_select_color,
                 color_data.checkbox_bold_color);
    }
}

radioset_handle *create_radioset(dialog_handle *dialog, int row, int column, int height, int width,
                                 const radio_handle *choices, int count, int *selected)
{
    // The choices and the selection are kept by reference, so both must outlive the set.
    auto *set = static_cast<radioset_handle *>(
        kit_alloc(sizeof(radioset_handle), "TALMORE SAA/CUA Library", "C\\RADIO", __LINE__));
    set->y = dialog->win->y + row;
    set->x = dialog->win->x + column;
    set->list = choices;
    set->count = count;
    set->element_selected = selected;
    put_area(set->y, set->x, height, width, 3, ' ', color_data.not_select_color);
    put_radioset(set->y, set->x, choices, count, *selected);
    return set;
}

unsigned short dialog_radioset(radioset_handle *set)
{
    return dialog_radioset_help(set->y, set->x, set->list, set->count, set->element_selected);
}

unsigned short dialog_radioset_help(int row, int column, const radio_handle *choices, int count,
                                    int *selected)
{
    int s = *selected;
    if (count > 0 && (s < 1 || s > count)) {
        // A selection outside the set is no choice (a stored value the set does not offer): no
        // dot shows and the caller's variable keeps it until a key chooses. The focus rests on
        // the first choice, which the first cursor key or Space chooses.
        s = 0;
    }
    put_radioset(row, column, choices, count, s);
    for (;;) {
        unsigned short key;
        if (count > 0) {
            const radio_handle &choice = choices[(s > 0 ? s : 1) - 1];
            int y = choice_row(row, choice);
            int x = choice_column(column, choice);
            for (int c = x; c < x + 3; ++c) {
                put_attr(y, c, color_data.select_color);
            }
            put_text(y, x + 4, choice.text, color_data.select_color,
                     color_data.checkbox_bold_color);
            key = my_getch_at(y, x + 1);
        } else {
            key = my_getch_at(row, column);
        }
        // With no choice yet, the first move chooses the focused (first) choice.
        switch (key) {
        case keys::up:
        case keys::grey_up:
        case keys::left:
        case keys::grey_left:
            // Wraps at the ends: with three choices, up from 1 gives 3 and down from 3 gives 1.
            s = s == 0 ? 1 : s > 1 ? s - 1 : count;
            break;
        case keys::down:
        case keys::grey_down:
        case keys::right:
        case keys::grey_right:
        case keys::space:
            s = s == 0 ? 1 : s < count ? s + 1 : 1;
            break;
        default:
            // The code toalt returns is what is_critical tests and what the caller receives.
            if (my_isalpha(key)) {
                key = toalt(key);
            }
            break;
        }
        // An empty set has nothing to move to; this undoes what the switch did to s, so the
        // caller's value stays as it was.
        if (count < 1) {
            s = *selected;
        }
        // Redrawing the whole set also clears the highlight of the choice that had the focus.
        put_radioset(row, column, choices, count, s);
        if (is_critical(key)) {
            if (s > 0) {
                *selected = s;
            }
            return key;
        }
    }
}

void remove_radioset(radioset_handle *set)
{
    std::free(set);
}
