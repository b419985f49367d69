// A message in the error colour, acknowledged by any key.
#pragma once

void error_panel(const char *message);
