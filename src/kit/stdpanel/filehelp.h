// The file selection panel: a File field with its history, the files of the current directory
// that match the current pattern, its subdirectories, and OK, Cancel and Help.
//
// Paths are the host's: '/' between directories, no drives, always ending in '/'. Names and
// patterns keep the case they were typed in; patterns match names without regard to case.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/history.h"

// Size of the caller's name buffer (80 characters and the terminator).
constexpr int file_name_size = 81;
// Size of the caller's pattern buffer. Host names have no 8.3 limit, so a pattern made from a
// typed name may be as long as the name.
constexpr int file_pattern_size = 81;

// Returns Enter (or keypad Enter) when a name was chosen, Esc when cancelled or not opened.
// `name` holds file_name_size bytes, `pattern` file_pattern_size bytes.
unsigned short file_panel(const char *title, int start_item, char *name, char *pattern,
                          _history_data *history);

// Applies a typed or chosen text (a name, a pattern, a directory) to the path and pattern,
// both buffers of file_name_size / file_pattern_size bytes: 1 when done, 0 when refused (after
// its message, if any), both then untouched.
int modify_path(char *path, char *pattern, const char *text);

// Resolves "." and ".." parts in place: 1, or 0 when ".." would climb above the root.
int normalize_path(char *path);

// The file entries for a path followed by a pattern: one detail line and one whole name per
// file. 0 when the path does not exist (no entries), else 1 (also when nothing matched).
int load_file_list(const char *search, char ***entries, char ***names, int *count);

// The subdirectory entries of a path, each a name followed by '/', the parent ".." included
// except at the root. The host has no drives: every flag of `drives` (26 entries) is cleared
// and no drive entry is added. 0 when the path does not exist, else 1.
int load_dir_list(const char *path, char ***entries, int *count, char *drives);

// Frees entries made by the two loaders; the pointers become null and the count 0.
void free_file_list(char ***entries, char ***names, int *count);
void free_dir_list(char ***entries, int *count);

// Free bytes on the file system holding the path, none when it does not say.
std::optional<std::uint64_t> disk_free(const char *path);
