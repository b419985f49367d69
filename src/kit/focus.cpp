/*
 * Turns a key into a move of the focus among a panel's numbered items, counted from 1. Tab and
 * Shift-Tab go round all items, jump keys go straight to theirs, and arrows go round a smaller
 * group only while the focus is inside it. A false result leaves `item` unchanged, so the caller
 * can use the key otherwise.
 */
#include "kit/focus.h"

#include <algorithm>

#include "kit/base.h"

using keys::is_key;

namespace
{

bool is_passed_over(const focus_order &order, int item)
{
    return std::find(order.passed_over.begin(), order.passed_over.end(), item) !=
           order.passed_over.end();
}

// The next (step 1) or previous (step -1) item of the ring `first` to `last`, round from one end
// to the other, passing over the items the order passes over.
int step_round(const focus_order &order, int item, int first, int last, int step)
{
    // Bounded to one full round, so it ends even when every item is passed over. In a ring of 1 to
    // 4 with 1 passed over, a step on from 4 wraps to 1 and stops at 2.
    for (int i = first; i <= last; ++i) {
        item += step;
        if (item > last) {
            item = first;
        } else if (item < first) {
            item = last;
        }
        if (!is_passed_over(order, item)) {
            break;
        }
    }
    return item;
}

} // namespace

bool move_focus(const focus_order &order, int &item, unsigned short key)
{
    if (key == keys::tab) {
        item = step_round(order, item, 1, order.items, 1);
        return true;
    }
    if (key == keys::shift_tab) {
        item = step_round(order, item, 1, order.items, -1);
        return true;
    }
    // Jumps come before the arrows, so an arrow listed as a jump wins over the group; the target
    // is taken even if it is passed over.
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
        item = step_round(order, item, order.arrow_first, order.arrow_last, 1);
        return true;
    }
    if (on_arrow_item &&
        (is_key(key, keys::left, keys::grey_left) || is_key(key, keys::up, keys::grey_up))) {
        item = step_round(order, item, order.arrow_first, order.arrow_last, -1);
        return true;
    }
    return false;
}
