// Watches the string fields of a panel on the headless screen at every key read, and keeps for
// each field, from what the screen shows and the keys handed out, whether its text lost a typed
// character and whether a key ever changed it. The rule watched: a typed character that finds
// no place (insert mode in a full text, or overwrite mode once the last place was typed) loses
// the character pushed out or overwritten, unless that is a blank; the text is then lost for
// the rest of that run of the field, and after it until a key changes its content; a first
// printable key of a run replaces the text, which is then typed whole. A panel must never take
// OK with a lost text. The fields watched show their whole text (their view is as wide as the
// field), so the screen holds each field's text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/init.h"
#include "platform/video.h"

struct watched_field {
    int row;
    int col;
    int size;
};

class field_watch
{
  public:
    // `critical`: the keys that end the panel's fields.
    field_watch(std::vector<watched_field> fields, std::vector<std::uint16_t> critical)
        : fields_(std::move(fields)), critical_(std::move(critical)), state_(fields_.size())
    {
    }

    // At every key read, before `key` is handed out.
    void read(std::uint16_t key)
    {
        const int now = focus();
        if (last_field_ >= 0) {
            after_key(static_cast<std::size_t>(last_field_), now);
        }
        if (now >= 0) {
            const auto f = static_cast<std::size_t>(now);
            field_state &s = state_[f];
            s.first = last_field_ != now || is_critical(last_key_);
            s.text = text(f);
            s.cursor = platform::cursor().col - fields_[f].col;
            s.insert = insert_status != 0;
        }
        last_field_ = now;
        last_key_ = key;
    }

    // After the panel has ended: the key read last is accounted for.
    void finish()
    {
        if (last_field_ >= 0) {
            after_key(static_cast<std::size_t>(last_field_), -1);
        }
        last_field_ = -1;
    }

    // The text left by the last run of the field lost a typed character.
    bool lost(std::size_t f) const { return state_[f].lost; }
    // Some key changed the field's text.
    bool changed(std::size_t f) const { return state_[f].changed; }

  private:
    struct field_state {
        bool lost = false;     // as the field was last left
        bool carried = false;  // lost in an earlier run, not changed since
        bool run_lost = false; // lost in this run
        bool stopped = false;  // the last key typed onto the last place
        bool changed = false;
        bool first = true; // the key read now is the first of a run
        bool insert = true;
        std::string text;
        int cursor = 0;
    };

    static bool printable(std::uint16_t key)
    {
        const int c = key & 0xFF;
        // The keypad Ins and Del carry a printable low byte.
        return c >= 0x20 && c <= 0x7E && key != 0x5230 && key != 0x532E;
    }

    bool is_critical(std::uint16_t key) const
    {
        return std::find(critical_.begin(), critical_.end(), key) != critical_.end();
    }

    // The field that has the cursor, shown and focused; -1 when none has it.
    int focus() const
    {
        const platform::cursor_state &c = platform::cursor();
        if (c.shape & 0x2000) {
            return -1; // hidden: a message or the help has the keys
        }
        const screen_element *cells = platform::video_memory();
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const watched_field &w = fields_[f];
            if (c.row == w.row && c.col >= w.col && c.col < w.col + w.size &&
                cells[w.row * platform::screen_cols + w.col].attr ==
                    color_data.menu_highlight_color) {
                return static_cast<int>(f);
            }
        }
        return -1;
    }

    // The field's text as the editing state shows it: up to the first filler cell.
    std::string text(std::size_t f) const
    {
        const watched_field &w = fields_[f];
        const screen_element *cells = platform::video_memory() + w.row * platform::screen_cols;
        std::string shown;
        for (int k = 0; k < w.size; ++k) {
            const auto ch = static_cast<unsigned char>(cells[w.col + k].ch);
            if (ch == 0xB0) {
                break;
            }
            shown += static_cast<char>(ch);
        }
        return shown;
    }

    // The key read last went to field f; `now` is the field focused at this read.
    void after_key(std::size_t f, int now)
    {
        field_state &s = state_[f];
        const int last = fields_[f].size - 1;
        if (s.first) {
            s.stopped = false;
            s.run_lost = false;
        }
        if (is_critical(last_key_)) {
            // The run ends: the panel sees whether the text lost a character.
            s.lost = s.run_lost || s.carried;
            s.carried = s.lost;
            return;
        }
        bool loss = false;
        if (printable(last_key_) && s.first) {
            s.carried = false; // a new text, typed whole
            s.stopped = s.cursor == last;
        } else if (printable(last_key_)) {
            const bool full = static_cast<int>(s.text.size()) > last;
            const bool pushed = s.insert ? full : s.stopped;
            loss = pushed && full && s.text[static_cast<std::size_t>(last)] != ' ';
            s.stopped = s.cursor == last;
        } else {
            s.stopped = false;
        }
        // Before its first key a field shows its text with blanks after it, which cannot be
        // told from blanks of the text: a first key is taken to change the text when it is one
        // that can (a character, Del). Taking a change for one that was none only lets the
        // watch see fewer lost texts and fewer fields kept as they were.
        const bool first_edit =
            s.first && (printable(last_key_) || last_key_ == 0x5300 || last_key_ == 0x532E);
        if (first_edit || (!s.first && now == static_cast<int>(f) && text(f) != s.text)) {
            s.changed = true;
            s.carried = false;
        }
        s.run_lost = s.run_lost || loss;
    }

    std::vector<watched_field> fields_;
    std::vector<std::uint16_t> critical_;
    std::vector<field_state> state_;
    int last_field_ = -1;
    std::uint16_t last_key_ = 0;
};
