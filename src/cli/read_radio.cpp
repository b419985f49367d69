#include "cli/cli.h"

namespace cli {

bool read_radio(const std::string &, eep &, std::string &message)
{
    message = "reading a radio from the command line is not available yet";
    return false;
}

} // namespace cli
