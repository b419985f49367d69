/*
 * Holds each bank's place in its channel list, starting at the first line, and draws the basic key
 * line after clearing row 24.
 */
#include "editors/list_state.h"

#include "kit/base.h"
#include "kit/init.h"

int channel_start[bank_count] = {1, 1, 1, 1, 1};
int channel_select[bank_count] = {1, 1, 1, 1, 1};

void display_status_line()
{
    put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    put_text(24, 0, " |Del| Blank Channel  |\x11\xC4\xD9| Edit  |F10| Complete",
             color_data.menu_text_color, color_data.menu_bold_color);
}
