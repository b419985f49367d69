// The menu tree: the Top menu, the main menu with its File and Radio sub-menus, and the COM port
// selection panel.
#pragma once

void Top_Menu();
// The Open command (open_file) as one step of the undo history.
void open_file_step(const char *name);
// One pass of the main menu and the command chosen: 0 when the user chose Exit, else 1.
int menu_system();
int dialog_main_menu();
int dialog_file_menu();
int dialog_radio_menu();
void Com_Sel_Panel();
