// Windows: framed rectangles that give back the cells they covered.
#pragma once

#include "kit/base.h"

struct window_handle {
    int y;
    int x;
    int height;
    int width;
    int is_destructive;
    int is_shadow;
    screen_element *screen; // saved cells, or null
};

screen_element *get_screen(int row, int column, int height, int width);
void put_screen(const screen_element *buffer, int row, int column, int height, int width);
// Frees a buffer returned by get_screen.
void free_screen(screen_element *buffer);

window_handle *create_window(int row, int column, int height, int width,
                             unsigned char frame_attribute, unsigned char title_hot_attribute,
                             unsigned char interior_attribute, const char *title, int centred,
                             int box_style, int frame_mode, int is_destructive, int is_shadow);
void remove_window(window_handle *window);
