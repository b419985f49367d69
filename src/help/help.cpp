#include "help/help.h"

// The help viewer is not part of this version: F1 leaves the screen as it is.
void help_system(const char *) {}
