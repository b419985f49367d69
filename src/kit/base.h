// Cursor, keyboard, drawing and label markup.
#pragma once

#include <cstdint>

#include "kit/init.h"
#include "platform/keys.h"

// The key names are the platform's table (platform/keys.h): keys::enter, keys::alt_s and the
// rest, as the decoder that makes the codes names them.
namespace keys {
using namespace platform::keys;
} // namespace keys

unsigned short my_getcursor();
void my_setcursor(unsigned short shape);
char my_wherey();
char my_wherex();
void my_gotoyx(int row, int column);
// The critical key list: the keys that end every field of the current dialog (set by
// `set_critical_key_list` in kit/misc.h, saved and given back by the dialog). The keyboard reads
// it: my_getch gives Shift-Up and Shift-Down as the plain arrows unless the list names them.
extern unsigned short *critical_key_list;
extern int critical_key_count;
// True when the key is in the active critical key list.
bool is_critical(unsigned short key);

unsigned short my_getch();
unsigned short my_getch_at(int row, int column);
signed char toasc(unsigned short key);
unsigned short toalt(unsigned short key);
int my_isprint(unsigned short key);
int my_isalpha(unsigned short key);

void put_char(int row, int column, unsigned char character, unsigned char attribute);
void put_area(int row, int column, int height, int width, int what, unsigned char character,
              unsigned char attribute);
void put_sides(int row, int column, int height, int width, int box_style, unsigned char attribute);
void put_box(int row, int column, int height, int width, int box_style, unsigned char attribute);
void clear_screen(unsigned char character, unsigned char attribute);
void put_text(int row, int column, const char *label, unsigned char attribute,
              unsigned char hot_attribute);
int text_length(const char *label);
void center_text(int row, int column, int width, const char *label, unsigned char attribute,
                 unsigned char hot_attribute);
void put_text_justified(int row, int column, const char *label, unsigned char attribute,
                        unsigned char hot_attribute, int width, int pad_after,
                        unsigned char fill_character, unsigned char fill_attribute);
void put_part_text(int row, int column, const char *text, int count, unsigned char attribute,
                   unsigned char fill_character);
void put_scroll_bar(int row, int column, int height, unsigned char attribute, int current,
                    int total);
void update_scroll_bar(int row, int column, int height, int current, int total);
void put_fkeys(unsigned char digit_attribute, unsigned char label_attribute,
               const char *const labels[10]);

// The four box character sets: top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right.
extern const unsigned char box_data[4][8];

// Sets the attribute of one cell, leaving its character (a helper of the drawing operations).
void put_attr(int row, int column, unsigned char attribute);
