/*
 * Reads keys and moves the cursor through the platform layer, and draws text, boxes, scroll bars
 * and the key line into the shared `screen` cell array. put_char, put_attr and put_area alone
 * write cells, and each ignores what falls outside the screen or comes while `screen` is null, so
 * the larger drawing calls leave clipping to them. In labels '|' switches the colour and takes no
 * cell, so put_text and text_length must treat it alike or centred and padded text would shift.
 */
#include "kit/base.h"

#include <algorithm>
#include <cstring>

// The row is picked by box_style without a range check, so callers must pass 0 to 3.
const unsigned char box_data[4][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xDA, 0xC4, 0xB7, 0xB3, 0xBA, 0xD4, 0xCD, 0xBC},
};

namespace {

constexpr int rows = platform::screen_rows;
constexpr int cols = platform::screen_cols;

// Checks nothing itself: callers first make sure that `screen` is set and the position lies on it.
// Cells run row after row, so with 80 columns row 2, column 5 is cell 165.
screen_element *cell(int row, int column)
{
    return &screen[row * cols + column];
}

bool on_screen(int row, int column)
{
    return row >= 0 && row < rows && column >= 0 && column < cols;
}

} // namespace

unsigned short *critical_key_list = nullptr;
int critical_key_count = 0;

bool is_critical(unsigned short key)
{
    // The count is tested first, so the null pointer of an empty list is never searched.
    return critical_key_count > 0 &&
           std::find(critical_key_list, critical_key_list + critical_key_count, key) !=
               critical_key_list + critical_key_count;
}

unsigned short my_getcursor()
{
    return platform::cursor().shape;
}

void my_setcursor(unsigned short shape)
{
    platform::cursor().shape = shape;
}

char my_wherey()
{
    return static_cast<char>(platform::cursor().row);
}

char my_wherex()
{
    return static_cast<char>(platform::cursor().col);
}

void my_gotoyx(int row, int column)
{
    platform::cursor().row = row;
    platform::cursor().col = column;
}

unsigned short my_getch()
{
    const unsigned short key = platform::read_key();
    // Shift-Up and Shift-Down are keys of their own only where the panel asks for them (the
    // channel lists extend a mark with them); elsewhere they are the arrows, as they always were.
    if (key == keys::shift_up && !is_critical(key)) {
        return keys::up;
    }
    if (key == keys::shift_down && !is_critical(key)) {
        return keys::down;
    }
    return key;
}

unsigned short my_getch_at(int row, int column)
{
    my_gotoyx(row, column);
    return my_getch();
}

// The result is signed: low bytes from 0x80 up come out negative, which my_isprint relies on.
signed char toasc(unsigned short key)
{
    return static_cast<signed char>(key & 0xFF);
}

unsigned short toalt(unsigned short key)
{
    // The high byte keeps its place: 0x1234 gives 0x1200, not 0x12.
    return key & 0xFF00;
}

int my_isprint(unsigned short key)
{
    signed char c = toasc(key);
    // A low byte of 0xC4 is -60 here and fails the lower bound, so the upper half of the character
    // set counts as unprintable.
    return c >= 0x20 && c <= 0x7E;
}

int my_isalpha(unsigned short key)
{
    unsigned char c = key & 0xFF;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void put_char(int row, int column, unsigned char character, unsigned char attribute)
{
    if (!screen || !on_screen(row, column)) {
        return;
    }
    *cell(row, column) = {character, attribute};
}

void put_attr(int row, int column, unsigned char attribute)
{
    if (!screen || !on_screen(row, column)) {
        return;
    }
    cell(row, column)->attr = attribute;
}

void put_area(int row, int column, int height, int width, int what, unsigned char character,
              unsigned char attribute)
{
    // An area that starts above or left of the screen is dropped whole, even if part of it would
    // show; only the right and bottom are clipped.
    if (!screen || !on_screen(row, column) || height < 1 || width < 1) {
        return;
    }
    int last_row = row + height > rows ? rows : row + height;
    int last_col = column + width > cols ? cols : column + width;
    for (int r = row; r < last_row; ++r) {
        for (int c = column; c < last_col; ++c) {
            // Bit 1 of `what` writes characters and bit 2 attributes, so 3 writes both and 2
            // recolours text without changing it.
            if (what & 1) {
                cell(r, c)->ch = character;
            }
            if (what & 2) {
                cell(r, c)->attr = attribute;
            }
        }
    }
}

void put_sides(int row, int column, int height, int width, int box_style, unsigned char attribute)
{
    const unsigned char *box = box_data[box_style];
    // The corner rows are left out: row 5 with height 4 draws rows 6 and 7, and height 2 draws
    // none.
    for (int r = row + 1; r <= row + height - 2; ++r) {
        put_char(r, column, box[3], attribute);
        put_char(r, column + width - 1, box[4], attribute);
    }
}

void put_box(int row, int column, int height, int width, int box_style, unsigned char attribute)
{
    if (height <= 1 || width <= 1) {
        return;
    }
    const unsigned char *box = box_data[box_style];
    put_char(row, column, box[0], attribute);
    put_char(row, column + width - 1, box[2], attribute);
    put_char(row + height - 1, column, box[5], attribute);
    put_char(row + height - 1, column + width - 1, box[7], attribute);
    put_sides(row, column, height, width, box_style, attribute);
    for (int c = column + 1; c <= column + width - 2; ++c) {
        put_char(row, c, box[1], attribute);
        put_char(row + height - 1, c, box[6], attribute);
    }
}

void clear_screen(unsigned char character, unsigned char attribute)
{
    put_area(0, 0, rows, cols, 3, character, attribute);
}

void put_text(int row, int column, const char *label, unsigned char attribute,
              unsigned char hot_attribute)
{
    bool hot = false;
    for (const char *p = label; *p; ++p) {
        if (*p == '|') {
            // A '|' without a partner keeps the hot colour to the end of the label, and the column
            // does not advance for it.
            hot = !hot;
            continue;
        }
        put_char(row, column++, static_cast<unsigned char>(*p), hot ? hot_attribute : attribute);
    }
}

int text_length(const char *label)
{
    int n = 0;
    for (const char *p = label; *p; ++p) {
        if (*p != '|') {
            ++n;
        }
    }
    return n;
}

void center_text(int row, int column, int width, const char *label, unsigned char attribute,
                 unsigned char hot_attribute)
{
    // An odd spare cell ends up on the right: width 10 and a label of 5 cells start it 2 cells in.
    put_text(row, column + (width - text_length(label)) / 2, label, attribute, hot_attribute);
}

void put_text_justified(int row, int column, const char *label, unsigned char attribute,
                        unsigned char hot_attribute, int width, int pad_after,
                        unsigned char fill_character, unsigned char fill_attribute)
{
    int length = text_length(label);
    // A label longer than the width gets no padding and is not cut, so it runs past the field.
    int pad = width - length > 0 ? width - length : 0;
    if (!pad_after) {
        for (int i = 0; i < pad; ++i) {
            put_char(row, column++, fill_character, fill_attribute);
        }
    }
    put_text(row, column, label, attribute, hot_attribute);
    if (pad_after) {
        // put_text advanced only its own copy of `column`, so the label's length is added here to
        // start after it.
        for (int i = 0; i < pad; ++i) {
            put_char(row, column + length + i, fill_character, fill_attribute);
        }
    }
}

void put_part_text(int row, int column, const char *text, int count, unsigned char attribute,
                   unsigned char fill_character)
{
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        // Once the terminator is seen, `text` is not read again, so a short string still fills
        // exactly `count` cells. A '|' is drawn as it is here.
        if (!ended && text[i] == '\0') {
            ended = true;
        }
        put_char(row, column + i, ended ? fill_character : static_cast<unsigned char>(text[i]),
                 attribute);
    }
}

void put_scroll_bar(int row, int column, int height, unsigned char attribute, int current,
                    int total)
{
    if (height <= 2) {
        return;
    }
    // Swaps foreground and background for the arrows, dropping the top bit of each half: 0x1F
    // becomes 0x71.
    unsigned char arrow = static_cast<unsigned char>(((attribute & 0x70) >> 4) | ((attribute & 0x07) << 4));
    put_char(row, column, 0x18, arrow);
    put_char(row + height - 1, column, 0x19, arrow);
    for (int r = row + 1; r <= row + height - 2; ++r) {
        put_char(r, column, 0xB0, attribute);
    }
    update_scroll_bar(row, column, height, current, total);
}

void update_scroll_bar(int row, int column, int height, int current, int total)
{
    if (height <= 2 || !screen) {
        return;
    }
    for (int r = row + 1; r <= row + height - 2; ++r) {
        // Writes characters only, so the track keeps the colour put_scroll_bar gave it and the
        // attribute 0 is ignored.
        put_area(r, column, 1, 1, 1, 0xB0, 0);
    }
    float f = total > 0 ? static_cast<float>(current) / static_cast<float>(total) : 0.0f;
    // Keeps the marker off the bottom arrow when current reaches total: with height 10, 8 * 0.99
    // truncates to 7, the last track row.
    if (!(f < 1.0f)) {
        f = 0.99f;
    }
    // With height 10, current 5 and total 20, 8 * 0.25 puts the marker 2 rows below the top of the
    // track.
    put_area(row + 1 + static_cast<int>(static_cast<float>(height - 2) * f), column, 1, 1, 1, 0xB2, 0);
}

void put_fkeys(unsigned char digit_attribute, unsigned char label_attribute,
               const char *const labels[10])
{
    put_char(24, 0, '1', digit_attribute);
    put_text_justified(24, 1, labels[0], label_attribute, 0, 6, 1, ' ', label_attribute);
    for (int n = 2; n <= 10; ++n) {
        // Each key after the first takes 8 cells, a blank, a digit and 6 of label: key 2 starts at
        // column 7, key 10 at 71, which leaves column 79 to fill at the end.
        int column = 8 * (n - 1) - 1;
        put_char(24, column, ' ', digit_attribute);
        // The remainder makes key 10 show as '0', keeping every key to one digit.
        put_char(24, column + 1, static_cast<unsigned char>('0' + n % 10), digit_attribute);
        put_text_justified(24, column + 2, labels[n - 1], label_attribute, 0, 6, 1, ' ',
                           label_attribute);
    }
    put_char(24, 79, ' ', digit_attribute);
}
