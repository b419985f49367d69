// Entry point of the online help.
#pragma once

// Shows the help on a topic (a link text); the screen comes back unchanged.
void help_system(const char *topic);
