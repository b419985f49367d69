// The adapter records: the two default palettes and the cursor shapes, against the values the
// screen layer is written for, one literal table (not the program's own).
#include <gtest/gtest.h>

#include "kit/init.h"

namespace
{

// The member pointer lets one row check the same field in both default palettes and in the active
// color_data. The name is there for failure messages, since a member pointer doesn't print as a
// field name.
struct palette_entry {
    unsigned char _color_data::*field;
    const char *name;
    unsigned char colour;
    unsigned char mono;
};

// clang-format off
constexpr palette_entry palette[] = {
    {&_color_data::menu_text_color,      "menu_text_color",      0x70, 0x07},
    {&_color_data::menu_highlight_color, "menu_highlight_color", 0x1F, 0x70},
    {&_color_data::menu_bold_color,      "menu_bold_color",      0x71, 0x0F},
    {&_color_data::menu_skip_color,      "menu_skip_color",      0x78, 0x07},
    {&_color_data::menu_border_color,    "menu_border_color",    0x70, 0x07},
    {&_color_data::button_color,         "button_color",         0x20, 0x07},
    {&_color_data::button_key_color,     "button_key_color",     0x2F, 0x0F},
    {&_color_data::button_shadow_color,  "button_shadow_color",  0x70, 0x00},
    {&_color_data::select_color,         "select_color",         0x3F, 0x0F},
    {&_color_data::not_select_color,     "not_select_color",     0x30, 0x07},
    {&_color_data::checkbox_bold_color,  "checkbox_bold_color",  0x31, 0x0F},
    {&_color_data::help_text_color,      "help_text_color",      0x17, 0x07},
    {&_color_data::help_highlight_color, "help_highlight_color", 0x70, 0x0F},
    {&_color_data::help_chapter_color,   "help_chapter_color",   0x1F, 0x07},
    {&_color_data::help_border_color,    "help_border_color",    0x17, 0x07},
    {&_color_data::help_link_color,      "help_link_color",      0x1E, 0x0F},
    {&_color_data::help_f_keys_color,    "help_f_keys_color",    0x70, 0x07},
    {&_color_data::help_attr_1_color,    "help_attr_1_color",    0x1B, 0x07},
    {&_color_data::help_attr_2_color,    "help_attr_2_color",    0x1C, 0x07},
    {&_color_data::help_attr_3_color,    "help_attr_3_color",    0x7F, 0x07},
    {&_color_data::fkey_labels_color,    "fkey_labels_color",    0x7F, 0x0F},
    {&_color_data::fkey_numbers_color,   "fkey_numbers_color",   0x70, 0x07},
    {&_color_data::error_color,          "error_color",          0x4F, 0x0F},
    {&_color_data::working_color,        "working_color",        0x40, 0x70},
    {&_color_data::shadow_color,         "shadow_color",         0x08, 0x07},
};
// clang-format on
static_assert(std::size(palette) == 25);

TEST(kit_init_test, both_default_palettes_hold_every_value)
{
    // The first row, for example, expects menu_text_color to be 0x70 in record 0 and 0x07 in
    // record 1.
    for (const auto &p : palette) {
        EXPECT_EQ(video_data[0].palette.*p.field, p.colour) << p.name << " (colour)";
        EXPECT_EQ(video_data[1].palette.*p.field, p.mono) << p.name << " (monochrome)";
    }
    // Index 0 is colour and 1 is monochrome. The two values differ in every row of the table, so a
    // field that the second call failed to replace would still hold its colour value and be
    // reported.
    for (int adapter = 0; adapter < 2; ++adapter) {
        set_color_palette(adapter);
        for (const auto &p : palette) {
            EXPECT_EQ(color_data.*p.field, adapter == 0 ? p.colour : p.mono)
                << p.name << " after set_color_palette(" << adapter << ")";
        }
    }
    // color_data is shared, and the loop leaves it with the monochrome values, so the reset has to
    // come after the last comparison.
    reset_tcua();
}

TEST(kit_init_test, adapter_records_cursor_shapes_and_segments)
{
    EXPECT_EQ(video_data[0].insert_cursor, 0x0607);    // colour: underline
    EXPECT_EQ(video_data[0].overwrite_cursor, 0x0007); // colour: block
    EXPECT_EQ(video_data[1].insert_cursor, 0x0B0C);    // monochrome: underline
    EXPECT_EQ(video_data[1].overwrite_cursor, 0x000C); // monochrome: block
    // These are the real-mode segments of PC text memory, which differ between colour and
    // monochrome adapters.
    EXPECT_EQ(video_data[0].video_segment, 0xB800);
    EXPECT_EQ(video_data[1].video_segment, 0xB000);
}

} // namespace
