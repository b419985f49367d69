// Start-up, heading and shut-down.
#pragma once

#include <climits>

extern char program_dir[];
extern char default_path[];
// The help file in use (defined by the help).
extern char help_file[PATH_MAX];

// program_dir joined with a name, in the shared default_path buffer.
char *default_dir(const char *name);
int run_app(const char *file);
int are_you_sure_dialog();
void heading();

// The whole program: options, start-up, the menus, shut-down. Returns the exit status. When a
// backend is already installed (tests), it is used instead of the terminal.
int rq417_main(int argc, char **argv);
