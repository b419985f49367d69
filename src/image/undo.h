// The undo history of the working image: every change to EEPROM made by a command (an editor's
// OK, a blanked, pasted, moved or sorted channel, an Open, a Radio Read or a Hardware Read) is
// one step, and each step can be undone and redone. A step holds the state before it and after
// it: the working image, the kept image the Exit question compares it with, and the current file
// name, so that undoing an Open gives back the image before it with the name it had, and an
// image undone back to what was saved has nothing to lose.
//
// The history is data only; the screen program shows its notes. The file name belongs to the
// file commands, which stand beside the editors: the program hands its accessors in at start-up.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "image/eep.h"

// What one step can change.
struct image_state {
    eep image;
    eep kept;
    std::string name;
};

struct undo_step {
    std::string label; // "Del of bank 1 channel 003"
    image_state before;
    image_state after;
};

// The steps a history keeps: the oldest is forgotten when one more is recorded.
constexpr std::size_t undo_depth = 100;

// A list of steps with a place in it: the steps before the place can be undone, those after it
// redone. Recording a step forgets the steps that could be redone.
class undo_history
{
  public:
    void record(undo_step step);
    // The step to undo, the place moved before it; nullptr when there is none.
    const undo_step *undo();
    // The step to redo, the place moved after it; nullptr when there is none.
    const undo_step *redo();
    void clear();
    // The step undo would take back, without taking it; nullptr when there is none.
    const undo_step *next_undo() const { return place_ == 0 ? nullptr : &steps_[place_ - 1]; }
    std::size_t undo_count() const { return place_; }
    std::size_t redo_count() const { return steps_.size() - place_; }

  private:
    std::deque<undo_step> steps_;
    std::size_t place_ = 0;
};

// The history of the working image.
undo_history &image_history();

// The current file name, read and set through the functions the program installs (empty and
// left alone without them).
using name_getter = std::string (*)();
using name_setter = void (*)(const std::string &name);
void set_undo_name_access(name_getter get, name_setter set);

// EEPROM, EEPROM_KEPT and the file name as they are now.
image_state current_image_state();

// Records the change a command made since `before` as the step `label`; nothing when nothing
// changed. True when a step was recorded.
bool record_image_step(const std::string &label, const image_state &before);

// Undoes the last step and returns the note for row 24 ("Undone: Del of bank 1 channel 003"),
// or an empty text when there is nothing to undo (nothing changes then).
std::string undo_image_step();
// Redoes the step undone last; "Redone: ..." or empty as above.
std::string redo_image_step();
