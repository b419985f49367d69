#include "kit/focus.h"

#include "kit/base.h"

using keys::is_key;

bool move_focus(const focus_order &order, int &item, unsigned short key)
{
    if (key == keys::tab) {
        item = item >= order.items ? 1 : item + 1;
        return true;
    }
    if (key == keys::shift_tab) {
        item = item <= 1 ? order.items : item - 1;
        return true;
    }
    for (const focus_jump &jump : order.jumps) {
        if (key == jump.key) {
            item = jump.item;
            return true;
        }
    }
    const bool on_arrow_item =
        order.arrow_first > 0 && item >= order.arrow_first && item <= order.arrow_last;
    if (on_arrow_item &&
        (is_key(key, keys::right, keys::grey_right) || is_key(key, keys::down, keys::grey_down))) {
        item = item >= order.arrow_last ? order.arrow_first : item + 1;
        return true;
    }
    if (on_arrow_item &&
        (is_key(key, keys::left, keys::grey_left) || is_key(key, keys::up, keys::grey_up))) {
        item = item <= order.arrow_first ? order.arrow_last : item - 1;
        return true;
    }
    return false;
}
