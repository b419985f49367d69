// Critical key list, table look-ups and the unrecoverable-error report.
#pragma once

#include <cstddef>

#include "kit/base.h"

extern void *tcua_assertfail_heapspace;

// The critical key list (`critical_key_list`, `is_critical`) is the keyboard's, in kit/base.h;
// these set it (a copy of `keys`, freed by the clear).
void set_critical_key_list(const unsigned short *keys, int count);
void clear_critical_key_list();
// 1-based position of the first entry equal to key, 0 when none.
int is_member(unsigned short key, const unsigned short *table, int count);
// 1-based position of the first string starting with prefix (case ignored), 0 when none.
int find_prefix(const char *prefix, char *const *table, int count);

// What a list says on row 24 when a terminal's paste reaches it: pasted text is no command. The
// program sets the text (it names its own keys); the kit's is a plain one.
void set_paste_note(const char *text);
const char *paste_note();

[[noreturn]] void tcua_assertfail(const char *title, const char *path, int line);

// Allocation of kit records: a failure goes to tcua_assertfail with the module's path.
void *kit_alloc(std::size_t bytes, const char *title, const char *path, int line);
