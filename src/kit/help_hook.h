// F1 in the kit's own panels (the history list, the confirmation, the file panel) opens the
// program's help. The help viewer is built on the kit, so the kit never names it: the program
// hands the kit the viewer at start-up, as it hands the help the name of its help file.
#pragma once

// Shows the help on a topic (a link text); the screen and the cursor come back unchanged.
using help_function = void (*)(const char *topic);

// Installs the function F1 calls (null removes it). Without one, F1 in a kit panel shows nothing.
void set_help_function(help_function f);
help_function current_help_function();

// Shows the help on a topic through the installed function; does nothing without one.
void kit_help_system(const char *topic);
