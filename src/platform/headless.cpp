/*
 * Serves keys from an in-memory queue and turns screen cells back into UTF-8 text or hex
 * attributes. Calls to feed, type and paste append to the same queue, so keys come out in call
 * order, and read_key runs its hook and captures before popping the front. A paste travels as a
 * paste_key in that queue, with its text waiting in a second one. The free functions read the live
 * video array, while a frame reads its own copy.
 */
#include "platform/headless.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/keydecode.h"

namespace platform {

void headless_backend::present(const screen_element *, const cursor_state &)
{
    ++presents;
    if (on_present) {
        on_present();
    }
}

std::uint16_t headless_backend::read_key()
{
    if (script.empty()) {
        throw script_exhausted{};
    }
    if (on_read) {
        on_read();
    }
    if (snapshots) {
        snapshots->push_back(dump_text());
    }
    if (record_frames) {
        const screen_element *c = video_memory();
        frames.push_back({std::vector<screen_element>(c, c + screen_rows * screen_cols), cursor()});
    }
    std::uint16_t key = script.front();
    script.pop_front();
    // A paste_key queued through feed also takes the oldest waiting text; with none waiting,
    // set_pasted_text is not called.
    if (key == paste_key && !pastes.empty()) {
        set_pasted_text(pastes.front());
        pastes.pop_front();
    }
    ++keys_read;
    return key;
}

void headless_backend::feed(std::initializer_list<std::uint16_t> keys)
{
    script.insert(script.end(), keys.begin(), keys.end());
}

void headless_backend::feed(const std::vector<std::uint16_t> &keys)
{
    script.insert(script.end(), keys.begin(), keys.end());
}

void headless_backend::paste(const std::string &text)
{
    script.push_back(paste_key);
    pastes.push_back(text);
}

void headless_backend::type(const std::string &text)
{
    for (char c : text) {
        // A '\n' becomes 0x240A (Ctrl-J), not Enter; '\r' gives 0x1C0D.
        script.push_back(key_of_char(c));
    }
}

std::string frame::text(int row, int col, int len) const
{
    std::string out;
    // Stops at the right edge instead of running into the next row.
    for (int i = 0; i < len && col + i < screen_cols; ++i) {
        out += cp437_glyph(cells[row * screen_cols + col + i].ch);
    }
    return out;
}

std::string text_at(int row, int col, int len)
{
    std::string out;
    const screen_element *cells = video_memory();
    for (int i = 0; i < len && col + i < screen_cols; ++i) {
        out += cp437_glyph(cells[row * screen_cols + col + i].ch);
    }
    return out;
}

std::string row_text(int row)
{
    return text_at(row, 0, screen_cols);
}

std::string dump_text()
{
    std::string out;
    for (int r = 0; r < screen_rows; ++r) {
        out += row_text(r);
        out += '\n';
    }
    return out;
}

unsigned char attr_at(int row, int col)
{
    return video_memory()[row * screen_cols + col].attr;
}

std::string dump_attrs()
{
    std::string out;
    // Exactly fits a space, two hex digits and the terminating NUL.
    char buf[4];
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_cols; ++c) {
            std::snprintf(buf, sizeof buf, c ? " %02X" : "%02X", attr_at(r, c));
            out += buf;
        }
        out += '\n';
    }
    return out;
}

std::uint16_t key_of_char(char c)
{
    return bios_key_of_ascii(static_cast<unsigned char>(c));
}

} // namespace platform
