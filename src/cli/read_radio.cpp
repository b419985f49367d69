/*
 * Reads a radio's image and turns a failed transfer into a message for the user.
 */
#include "cli/cli.h"
#include "cli/radio.h"
#include "link/engine.h"

namespace cli {

bool read_radio(const std::string &device, eep &image, std::string &message)
{
    transfer_outcome o = read_device(device, image, nullptr, &stop_flag());
    if (o.ok()) {
        message.clear();
        return true;
    }
    // A stopped read also returns false, so callers test stop_flag() to tell it from a failure.
    message = o.result == transfer_result::stopped ? "interrupted" : advice(o, device);
    return false;
}

} // namespace cli
