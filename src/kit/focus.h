// The focus of a panel: which of its items has the keyboard, and the keys that move it. Every
// panel's loop calls its current item's field operation and hands the key that ended it here
// first; each panel gives its own keys as data (a focus_order), so the moves are written once.
#pragma once

#include <vector>

// A hot key: the Alt code of a label's hot letter, and the item it makes current.
struct focus_jump {
    unsigned short key;
    int item;
};

// The items of a panel, numbered from 1 in focus order, and the keys that move among them.
struct focus_order {
    // Tab and Shift-Tab go round all of them, from the last to the first and back.
    int items = 0;
    // The cursor keys that come back from these items (the panel's buttons) move among them,
    // round from the last to the first and back: Right and Down to the next, Left and Up to the
    // previous. 0 and 0: the cursor keys move nothing. 1 and `items`: they move as Tab and
    // Shift-Tab do (a panel whose fields keep the cursor keys, so that only its buttons return
    // them).
    int arrow_first = 0;
    int arrow_last = 0;
    std::vector<focus_jump> jumps;
    // Items that Tab, Shift-Tab and the cursor keys pass over: those the panel does not show this
    // time (the answers a failure does not allow).
    std::vector<int> passed_over = {};
};

// Moves `item` for a key that ended it: true when the key was one of the order's (Tab,
// Shift-Tab, a cursor key from an arrow item, a hot key), false when the panel acts on it
// itself (Enter, Esc, F1, the panel's own keys), and `item` is left as it was. A step that
// finds every other item of its ring passed over stays where it is.
bool move_focus(const focus_order &order, int &item, unsigned short key);
