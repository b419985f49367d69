// The kit's lowest layer: the screen pointer, the adapter records, the palette and settings.
#pragma once

#include "platform/video.h"

// The active palette: one attribute per use, in this order.
struct _color_data {
    unsigned char menu_text_color;
    unsigned char menu_highlight_color;
    unsigned char menu_bold_color;
    unsigned char menu_skip_color;
    unsigned char menu_border_color;
    unsigned char button_color;
    unsigned char button_key_color;
    unsigned char button_shadow_color;
    unsigned char select_color;
    unsigned char not_select_color;
    unsigned char checkbox_bold_color;
    unsigned char help_text_color;
    unsigned char help_highlight_color;
    unsigned char help_chapter_color;
    unsigned char help_border_color;
    unsigned char help_link_color;
    unsigned char help_f_keys_color;
    unsigned char help_attr_1_color;
    unsigned char help_attr_2_color;
    unsigned char help_attr_3_color;
    unsigned char fkey_labels_color;
    unsigned char fkey_numbers_color;
    unsigned char error_color;
    unsigned char working_color;
    unsigned char shadow_color;
};
static_assert(sizeof(_color_data) == 25);

struct video_record {
    unsigned short video_segment;
    unsigned short insert_cursor;
    unsigned short overwrite_cursor;
    _color_data palette;
};

// First cell of the text screen; null until init_tcua.
extern screen_element *screen;
// 0 colour, 1 monochrome: index into video_data.
extern int video_adapter;
extern const video_record video_data[2];
extern _color_data color_data;

// Kit settings.
extern int default_insert_mode;
extern int insert_status;
extern int beep_errors;
extern int dialog_level;

// Video mode 0 colour, 1 monochrome, 2 detect.
void init_tcua(int video_mode);
void set_color_palette(int adapter);
int is_monochrome_adapter();

// Gives the kit back its start state (no screen, start settings): used between tests.
void reset_tcua();
