// The file selection panel.
#pragma once

#include "kit/history.h"

// Returns Enter (or keypad Enter) when a name was chosen, Esc when cancelled or not opened.
unsigned short file_panel(const char *title, int start_item, char *name, char *pattern,
                          _history_data *history);
int modify_path(char *path, char *pattern, const char *text);
int normalize_path(char *path);
