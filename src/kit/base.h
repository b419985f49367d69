// Cursor, keyboard, drawing and label markup.
#pragma once

#include <cstdint>

#include "kit/init.h"
#include "platform/keydecode.h"

// BIOS key codes the kit names.
namespace keys {
constexpr unsigned short enter = 0x1C0D;
constexpr unsigned short pad_enter = 0xE00D;
constexpr unsigned short esc = 0x011B;
constexpr unsigned short tab = 0x0F09;
constexpr unsigned short shift_tab = 0x0F00;
constexpr unsigned short space = 0x3920;
constexpr unsigned short backspace = 0x0E08;
constexpr unsigned short ctrl_backspace = 0x0E7F;
constexpr unsigned short f1 = 0x3B00;
constexpr unsigned short f2 = 0x3C00;
constexpr unsigned short f3 = 0x3D00;
constexpr unsigned short f10 = 0x4400;
constexpr unsigned short up = 0x4800;
constexpr unsigned short down = 0x5000;
constexpr unsigned short left = 0x4B00;
constexpr unsigned short right = 0x4D00;
constexpr unsigned short home = 0x4700;
constexpr unsigned short end = 0x4F00;
constexpr unsigned short pgup = 0x4900;
constexpr unsigned short pgdn = 0x5100;
constexpr unsigned short ins = 0x5200;
constexpr unsigned short del = 0x5300;
constexpr unsigned short grey_up = 0x48E0;
constexpr unsigned short grey_down = 0x50E0;
constexpr unsigned short grey_left = 0x4BE0;
constexpr unsigned short grey_right = 0x4DE0;
constexpr unsigned short grey_home = 0x47E0;
constexpr unsigned short grey_end = 0x4FE0;
constexpr unsigned short grey_pgup = 0x49E0;
constexpr unsigned short grey_pgdn = 0x51E0;
constexpr unsigned short pad_ins = 0x5230;
constexpr unsigned short pad_del = 0x532E;
constexpr unsigned short alt_y = 0x1500;
constexpr unsigned short alt_n = 0x3100;
constexpr unsigned short alt_r = 0x1300;
constexpr unsigned short alt_i = 0x1700;
constexpr unsigned short alt_s = 0x1F00;
// The editing keys of the lists, in the CUA convention: undo, redo (two keys), copy, cut,
// paste, move up and down. Shift-Ins and Shift-Del are the BIOS codes of Shift with the keypad's
// Ins and Del; Alt-Shift-Backspace has no BIOS code and carries the extended-key mark.
constexpr unsigned short alt_backspace = 0x0E00;
constexpr unsigned short alt_shift_backspace = 0x0EE0;
constexpr unsigned short ctrl_y = 0x1519;
constexpr unsigned short ctrl_ins = 0x9200;
constexpr unsigned short shift_del = pad_del;
constexpr unsigned short shift_ins = pad_ins;
constexpr unsigned short alt_up = 0x9800;
constexpr unsigned short alt_down = 0xA000;
// Marking channels in the lists: Ins marks one, Shift-Up and Shift-Down extend the mark (no BIOS
// code; see keydecode.h), Ctrl-A marks or unmarks the whole bank.
constexpr unsigned short shift_up = platform::key_shift_up;
constexpr unsigned short shift_down = platform::key_shift_down;
constexpr unsigned short ctrl_a = 0x1E01;
// A terminal's bracketed paste: one key for the whole paste, its text in platform::pasted_text.
constexpr unsigned short paste = platform::paste_key;
} // namespace keys

unsigned short my_getcursor();
void my_setcursor(unsigned short shape);
char my_wherey();
char my_wherex();
void my_gotoyx(int row, int column);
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
