// A message in the error colour, acknowledged by any key.
#pragma once

void error_panel(const char *message);

// The same with a help topic: F1 shows the page on it (the panel stays until another key), as
// the prompt "<F1 Help, any other key to continue>" says.
void error_panel_with_help(const char *message, const char *topic);
