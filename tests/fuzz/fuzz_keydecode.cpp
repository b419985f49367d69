// The key decoder on arbitrary terminal input, fed as the terminal backend feeds it: bytes are
// added to a pending buffer as they arrive and decoded from its front. A decoded key never
// consumes more bytes than are there, the bytes held back for an unfinished sequence stay below
// the longest sequence, and once the Esc wait has expired every call consumes something.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/keydecode.h"

namespace
{

// Decodes from the front of `pending` until it is empty or waits for more bytes.
void drain(std::string &pending, bool wait_expired, const platform::key_quirks &quirks)
{
    while (!pending.empty()) {
        const platform::decoded_key d = platform::decode_key(pending, wait_expired, quirks);
        if (d.used > pending.size()) {
            std::abort();
        }
        if (d.used == 0) {
            if (wait_expired || pending.size() >= platform::longest_key_sequence) {
                std::abort();
            }
            return;
        }
        pending.erase(0, d.used);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte picks the terminal's quirks and how the bytes arrive.
    const uint8_t setup = data[0];
    platform::key_quirks quirks;
    quirks.backspace_sends_ctrl_h = (setup & 1) != 0;
    quirks.meta_sends_8bit = (setup & 2) != 0;
    quirks.utf8_text = (setup & 4) != 0;
    const bool byte_by_byte = (setup & 8) != 0;
    std::string pending;
    for (size_t k = 1; k < size; ++k) {
        pending += static_cast<char>(data[k]);
        if (byte_by_byte) {
            drain(pending, false, quirks);
        }
    }
    drain(pending, false, quirks);
    drain(pending, true, quirks);
    if (!pending.empty()) {
        std::abort();
    }
    return 0;
}
