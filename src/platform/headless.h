// The headless backend: no terminal. Tests feed keys from a script and read the cells back as
// text and attributes. A read past the end of the script throws, so a test fails instead of
// hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/video.h"

namespace platform {

// The screen and cursor as they stood when a key was read.
struct frame {
    std::vector<screen_element> cells;
    cursor_state cursor;
    // Text of `len` cells from (row, col) as UTF-8.
    std::string text(int row, int col, int len) const;
    unsigned char attr(int row, int col) const { return cells[row * screen_cols + col].attr; }
};

class headless_backend : public backend {
  public:
    void present(const screen_element *cells, const cursor_state &cursor) override;
    std::uint16_t read_key() override;
    bool has_colours() const override { return colours; }
    void bell() override { ++bells; }
    void shut_down() override { shut = true; }
    void console_write(const std::string &text) override { console += text; }
    bool keeps_real_time() const override { return false; }
    bool ends_the_process() const override { return false; }

    // Keys handed out by read_key, in order.
    void feed(std::initializer_list<std::uint16_t> keys);
    void feed(const std::vector<std::uint16_t> &keys);
    // Typed text: every character as its key code.
    void type(const std::string &text);
    // A bracketed paste of `text`: read_key gives paste_key and pasted_text() holds the text.
    void paste(const std::string &text);
    std::size_t keys_left() const { return script.size(); }
    // When set, the screen text is kept here before each key is handed out.
    std::vector<std::string> *snapshots = nullptr;
    // When true, every key read keeps a frame of the screen and cursor.
    bool record_frames = false;
    std::vector<frame> frames;
    // When set, runs at every key read while the script has keys, before anything is kept and
    // before the key is handed out: a test looks at the screen while a key is awaited.
    std::function<void()> on_read;
    // When set, runs at every presentation (the video array holds what is shown).
    std::function<void()> on_present;

    bool colours = true;
    bool shut = false;
    int bells = 0;
    int presents = 0;
    int keys_read = 0;
    std::string console;

  private:
    std::deque<std::uint16_t> script;
    std::deque<std::string> pastes;
};

// Screen reading helpers over the video array.
// Text of `len` cells from (row, col) as UTF-8 (code page 437 glyphs, NUL as a blank).
std::string text_at(int row, int col, int len);
// Whole row as UTF-8.
std::string row_text(int row);
// All 25 rows, each followed by a line feed.
std::string dump_text();
// Attribute of a cell.
unsigned char attr_at(int row, int col);
// 25 rows of 80 attributes as two hex digits each, a space between cells.
std::string dump_attrs();

// The key code a typed character gives (US layout scan code in the high byte).
std::uint16_t key_of_char(char c);

} // namespace platform
