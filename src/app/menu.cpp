#include "app/menu.h"

#include <sys/stat.h>

#include <string>

#include "editors/channel.h"
#include "editors/general.h"
#include "editors/list_edit.h"
#include "files/file.h"
#include "help/help.h"
#include "image/undo.h"
#include "kit/button.h"
#include "kit/focus.h"
#include "kit/misc.h"
#include "kit/radio.h"
#include "kit/tcuamenu.h"
#include "platform/serial.h"
#include "transfers/eeprom.h"

namespace {

using keys::alt_a, keys::alt_b, keys::alt_c, keys::alt_f, keys::alt_g, keys::alt_h, keys::alt_o,
    keys::alt_r, keys::alt_s, keys::alt_w, keys::alt_x, keys::alt_2;

const menu_handle top_menu[] = {
    {3, 7, "|C|OM Port Select...", "", alt_c, 0, 1,
     "Select Serial Communication (RS-232C) Port No."},
    {4, 7, "|H|ardware Read...", "", alt_h, 0, 2, "Read Only Radio Hardware Information."},
    {5, 7, "|R|adio Read...", "", alt_r, 0, 3, "Read Whole Radio Data."},
    {6, 7, "|F|ile Open...", "", alt_f, 0, 4, "Read Data From Data File"},
};

// The numbers here and in file_menu and radio_menu end up in the one switch of menu_system, so
// they must differ across the three tables. Hot keys may repeat, as alt_r does here and in
// radio_menu, because only one of these menus is open at a time.
const menu_handle main_menu[] = {
    {3, 10, "|F|ile...", "", alt_f, 0, 50, "File management commands."},
    {4, 10, "|R|adio...", "", alt_r, 0, 51, "Radio interface commands."},
    {5, 10, "|B|ank data...", "", alt_b, 0, 52, "Set information & channel data of each bank."},
    {6, 10, "|G|eneral...", "", alt_g, 0, 53, "Set general information of your radio."},
    {7, 10, "General |2|...", "", alt_2, 0, 58, "Set general information of your radio."},
    {8, 10, "|C|OM Port Select...", "", alt_c, 0, 57,
     "Select Serial Communication (RS-232C) Port No."},
};

// The line with empty text, no keys and number 0 takes up row 6 between Save as and Exit;
// menu_system has no case for 0.
const menu_handle file_menu[] = {
    {3, 2, "|O|pen...", "<F3>", alt_o, keys::f3, 11, "Locate and open a channel table."},
    {4, 2, "|S|ave", "<F2>", alt_s, keys::f2, 12, "Save the current channel table."},
    {5, 2, "Save |a|s...", "", alt_a, 0, 13, "Save the current channel table under a new name."},
    {6, 2, "", "", 0, 0, 0, ""},
    {7, 2, "E|x|it", "<ALT-X>", alt_x, alt_x, 14,
     "Exit the QSM software package and return to DOS."},
};

const menu_handle radio_menu[] = {
    {2, 8, "|R|ead", "", alt_r, 0, 20, "Read all channels from the radio into the channel table."},
    {3, 8, "|W|rite", "", alt_w, 0, 21, "Write all channels from the channel table to the radio."},
};

// Runs a command that may change the image; what it changed is one step of the undo history.
template <typename Command>
void run_step(const char *label, Command command)
{
    // The state has to be taken before the command runs, as it is what the step is recorded
    // against. If the command throws, no step is recorded.
    const image_state before = current_image_state();
    command();
    record_image_step(label, before);
}

// The keys no menu line takes: F1 opens the help's contents; the undo and redo keys act as in
// the channel lists, their note on row 24.
bool menu_key(unsigned short key)
{
    if (key == keys::f1) {
        help_system("");
        return false;
    }
    if (key == keys::paste) {
        show_row_note(paste_note());
        return true;
    }
    const std::string note = undo_or_redo(key);
    if (note.empty()) {
        return false;
    }
    show_row_note(note);
    return true;
}

template <int N>
int run_menu(int row, int column, int height, int width, const menu_handle (&menu)[N],
             const char *title, int title_row, int title_column)
{
    window_handle *w = create_menu(row, column, height, width, menu, N);
    put_text(title_row, title_column, title, color_data.menu_text_color,
             color_data.menu_bold_color);
    // What the last transfer did stays on row 24 until the next key.
    const std::string note = take_transfer_note();
    if (!note.empty()) {
        show_row_note(note);
        keep_row_note_for_next_menu();
    }
    set_menu_key_handler(menu_key);
    int result = dialog_selector(menu, N, width);
    set_menu_key_handler(nullptr);
    remove_window(w);
    return result;
}

// Row 24 saved while a menu is up and put back when it is gone, so a command that follows does
// not run under the menu's status text.
class saved_row24 {
  public:
    saved_row24() : row_(get_screen(24, 0, 1, 80)) {}
    ~saved_row24()
    {
        put_screen(row_, 24, 0, 1, 80);
        free_screen(row_);
    }
    saved_row24(const saved_row24 &) = delete;
    saved_row24 &operator=(const saved_row24 &) = delete;

  private:
    screen_element *row_;
};

// The Top menu with row 24 put back after it.
int top_menu_choice()
{
    saved_row24 row24;
    return run_menu(2, 5, 6, 25, top_menu, "Top MENU", 2, 14);
}

// "/dev/ttyUSB0", or what keeps it from being one: what the COM Port Select panel tells of a
// port's device, in at most `width` characters (a long path cut at its front).
std::string device_line(const std::string &path, std::size_t width)
{
    std::string state;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        state = "  (does not exist)";
    } else if (!S_ISCHR(st.st_mode)) {
        state = "  (not a serial port)";
    }
    std::string shown = path.empty() ? std::string("(none)") : path;
    if (shown.size() + state.size() > width && width > state.size() + 3) {
        const std::size_t room = width - state.size();
        shown = "..." + shown.substr(shown.size() - (room - 3));
    }
    return shown + state;
}

} // namespace

void open_file_step(const char *name)
{
    // run_step calls its command without arguments, so the lambda carries the name.
    run_step("Open", [name] { open_file(name); });
}

void Top_Menu()
{
    for (;;) {
        switch (top_menu_choice()) {
        case 1:
            Com_Sel_Panel();
            continue;
        case 2:
            run_step("Hardware Read", read_hardware);
            return;
        case 3:
            run_step("Radio Read", read_all);
            return;
        case 4:
            open_file_step(nullptr);
            return;
        default:
            return;
        }
    }
}

// 50 and 51 don't reach the caller: the submenu's number replaces them. Radio gives 51, the radio
// menu opens, Write gives 21, and menu_system then calls write_all.
int dialog_main_menu()
{
    int result = run_menu(2, 8, 10, 17, main_menu, "Main MENU", 2, 14);
    if (result == 50) {
        return dialog_file_menu();
    }
    if (result == 51) {
        return dialog_radio_menu();
    }
    return result;
}

int dialog_file_menu()
{
    return run_menu(1, 0, 8, 12, file_menu, "File MENU", 1, 3);
}

int dialog_radio_menu()
{
    return run_menu(1, 6, 4, 11, radio_menu, "Radio MENU", 1, 8);
}

int menu_system()
{
    int result = 0;
    {
        saved_row24 row24;
        result = dialog_main_menu();
    }
    switch (result) {
    case 11:
        open_file_step(nullptr);
        break;
    case 12:
        save_file();
        break;
    case 13:
        saveas_file();
        break;
    case 14:
        return 0;
    case 20:
        run_step("Radio Read", read_all);
        break;
    case 21:
        radio_write();
        break;
    case 57:
        Com_Sel_Panel();
        break;
    case 52:
        bank_sel_panel();
        break;
    case 53:
        run_step("General data", general_data_panel);
        break;
    case 58:
        run_step("General data 2", general2_data_panel);
        break;
    default:
        break;
    }
    return 1;
}

void Com_Sel_Panel()
{
    static const unsigned short key_list[] = {keys::f1,  keys::f10, keys::enter,
                                              keys::esc, keys::tab, keys::shift_tab};
    static const radio_handle choices[] = {{1, 1, "COM1:"}, {2, 1, "COM2:"}};
    dialog_handle *dialog = create_dialog(2, 2, 10, 30, "COM Port Select", key_list, 6);
    put_dialog(dialog, 1, 2, "COM (RS-232c) Port No.:");
    radioset_handle *ports = create_radioset(dialog, 2, 2, 2, 10, choices, 2, &com_select);
    button_handle *ok = create_button(dialog, 6, 5, "OK|<ENTER>|");
    button_handle *cancel = create_button(dialog, 6, 15, "Cancel|<ESC>|");
    // Which devices the two ports are, beside the panel: set by --com1 and --com2.
    constexpr int devices_width = 44;
    window_handle *devices = create_window(2, 33, 5, devices_width, color_data.menu_border_color,
                                           color_data.menu_highlight_color,
                                           color_data.menu_text_color, "Devices", 1, 3, 1, 0, 1);
    for (int com = 1; com <= 2; ++com) {
        const std::string line = std::string(com == 1 ? "COM1: " : "COM2: ") +
                                 device_line(platform::com_device(com), devices_width - 10);
        put_part_text(2 + com, 35, line.c_str(), devices_width - 4, color_data.menu_text_color,
                      ' ');
    }
    {
        status_row keys_line(" |Tab| Next Field  |Shift-Tab| Previous Field  |F10| Complete");
        // The radio set keeps the cursor keys, so only the buttons return them: they move round
        // the three items as Tab and Shift-Tab do. F1 and the other keys do nothing.
        static const focus_order order = {3, 1, 3, {}};
        int item = 1;
        for (;;) {
            unsigned short key = item == 1   ? dialog_radioset(ports)
                                 : item == 2 ? dialog_button(ok)
                                             : dialog_button(cancel);
            if (key == keys::space && item > 1) {
                key = item == 2 ? keys::enter : keys::esc;
            }
            if (key == keys::enter || key == keys::f10 || key == keys::esc) {
                break;
            }
            move_focus(order, item, key);
        }
    }
    remove_window(devices);
    remove_button(cancel);
    remove_button(ok);
    remove_radioset(ports);
    remove_dialog(dialog);
}
