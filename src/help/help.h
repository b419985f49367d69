// Entry point of the online help.
#pragma once

// Shows the help on a topic (a link text); the screen and the cursor come back unchanged.
void help_system(const char *topic);

// Runs one level of the help at a depth (0 at the top) on a link text, with the file and chapter
// of the page that held it. Returns Esc when the user closed the help, Backspace when the user
// went back, -1 when the link could not be shown.
int help(int depth, const char *link, const char *current_file, const char *current_chapter);
