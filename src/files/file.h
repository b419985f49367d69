// The File commands: Open, Save and Save As of channel table files.
#pragma once

#include <string>

#include "kit/history.h"
#include "kit/stdpanel/filehelp.h"

// The current channel table file: Save writes it, Save As replaces it. Names keep the case
// they were typed in.
extern char filename[file_name_size];
// The pattern the file panel lists.
extern char filespec[file_pattern_size];
// The names accepted in the file panel, newest first.
extern _history_data filename_history;

// The Open command: with a null name the file panel asks for one; a name given is loaded
// directly: a channel table file, or a whole text or JSON of rq417 dump. The working image
// changes only when the whole file was read without a fault.
void open_file(const char *name);
// The Save command: writes the image to `filename`, asking first when that file exists.
void save_file();
// The Save As command: asks for a name, then saves there and makes it the current name.
void saveas_file();
// 1 when the path names an existing directory (a path with wildcards by its first match).
int is_directory(const char *path);
// Writes EEPROM to `filename`; an existing file is replaced only once the new one is complete.
void save_it();
// The message of a save that failed with errno `err`: the file and the reason in words ("Cannot
// save NAME: no space left on the device") where the reason is one the user can act on, else
// "Cannot Open File For Output". A long name loses its front so the whole fits the error panel.
std::string save_failure_message(const char *name, int err);
