#include "image/undo.h"

#include <cstring>
#include <utility>

namespace
{

name_getter get_name = nullptr;
name_setter set_name = nullptr;

bool same(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Puts back the state `to` of a step whose other side is `from`. The kept image and the file
// name are put back only when the step itself changed them: a Save made after an edit stays
// what the file holds when the edit is undone.
void put_back(const image_state &to, const image_state &from)
{
    EEPROM = to.image;
    if (!same(to.kept, from.kept)) {
        EEPROM_KEPT = to.kept;
    }
    if (to.name != from.name && set_name != nullptr) {
        set_name(to.name);
    }
}

} // namespace

void undo_history::record(undo_step step)
{
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(place_), steps_.end());
    steps_.push_back(std::move(step));
    if (steps_.size() > undo_depth) {
        steps_.pop_front();
    }
    place_ = steps_.size();
}

const undo_step *undo_history::undo()
{
    if (place_ == 0) {
        return nullptr;
    }
    --place_;
    return &steps_[place_];
}

const undo_step *undo_history::redo()
{
    if (place_ == steps_.size()) {
        return nullptr;
    }
    return &steps_[place_++];
}

void undo_history::clear()
{
    steps_.clear();
    place_ = 0;
}

undo_history &image_history()
{
    static undo_history history;
    return history;
}

void set_undo_name_access(name_getter get, name_setter set)
{
    get_name = get;
    set_name = set;
}

image_state current_image_state()
{
    return {EEPROM, EEPROM_KEPT, get_name != nullptr ? get_name() : std::string()};
}

bool record_image_step(const std::string &label, const image_state &before)
{
    image_state after = current_image_state();
    if (same(before.image, after.image) && same(before.kept, after.kept) &&
        before.name == after.name) {
        return false;
    }
    image_history().record({label, before, std::move(after)});
    return true;
}

std::string undo_image_step()
{
    const undo_step *step = image_history().undo();
    if (step == nullptr) {
        return {};
    }
    put_back(step->before, step->after);
    return "Undone: " + step->label;
}

std::string redo_image_step()
{
    const undo_step *step = image_history().redo();
    if (step == nullptr) {
        return {};
    }
    put_back(step->after, step->before);
    return "Redone: " + step->label;
}
