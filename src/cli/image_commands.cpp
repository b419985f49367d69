#include "cli/cli.h"

namespace cli {

void add_image_commands(CLI::App &, int &)
{
}

} // namespace cli
