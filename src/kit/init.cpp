/*
 * Holds the kit's global screen, palette and settings, and sets them up for one of two adapters.
 * init_tcua has to run before any drawing, because screen is null and the palette all zero until
 * then.
 */
#include "kit/init.h"

#include <cstdlib>

#include "kit/misc.h"

screen_element *screen = nullptr;
int video_adapter = 0;
_color_data color_data{};

int default_insert_mode = 1;
int insert_status = 1;
int beep_errors = 1;
int dialog_level = 0;

const video_record video_data[2] = {
    {0xB800, 0x0607, 0x0007,
     {0x70, 0x1F, 0x71, 0x78, 0x70, 0x20, 0x2F, 0x70, 0x3F, 0x30, 0x31, 0x17, 0x70,
      0x1F, 0x17, 0x1E, 0x70, 0x1B, 0x1C, 0x7F, 0x7F, 0x70, 0x4F, 0x40, 0x08}},
    {0xB000, 0x0B0C, 0x000C,
     {0x07, 0x70, 0x0F, 0x07, 0x07, 0x07, 0x0F, 0x00, 0x0F, 0x07, 0x0F, 0x07, 0x0F,
      0x07, 0x07, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x07, 0x0F, 0x70, 0x07}},
};

void set_color_palette(int adapter)
{
    // Copies the palette, so later changes to color_data leave the adapter's record intact. The
    // adapter must be 0 or 1.
    color_data = video_data[adapter].palette;
}

int is_monochrome_adapter()
{
    return platform::monochrome_wanted() ? 1 : 0;
}

void init_tcua(int video_mode)
{
    std::free(tcua_assertfail_heapspace); // started again (tests): one reserve only
    tcua_assertfail_heapspace = std::malloc(28);
    if (!tcua_assertfail_heapspace) {
        tcua_assertfail("TALMORE SAA/CUA Library", "C\\INIT", __LINE__);
    }
    // Mode 2 asks the platform; values other than 1 and 2 select colour.
    video_adapter = video_mode == 2 ? is_monochrome_adapter() : (video_mode == 1 ? 1 : 0);
    screen = platform::video_memory();
    set_color_palette(video_adapter);
}

void reset_tcua()
{
    // The screen memory comes from the platform, so the pointer is dropped and not freed.
    screen = nullptr;
    video_adapter = 0;
    color_data = {};
    default_insert_mode = 1;
    insert_status = 1;
    beep_errors = 1;
    dialog_level = 0;
    clear_critical_key_list();
    std::free(tcua_assertfail_heapspace);
    tcua_assertfail_heapspace = nullptr;
}
