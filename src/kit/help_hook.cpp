/*
 * Keeps one replaceable function pointer through which kit panels reach the program's help.
 */
#include "kit/help_hook.h"

namespace {

help_function installed = nullptr;

} // namespace

void set_help_function(help_function f)
{
    installed = f;
}

help_function current_help_function()
{
    return installed;
}

void kit_help_system(const char *topic)
{
    if (installed) {
        installed(topic);
    }
}
