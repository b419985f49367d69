// The key decoder on arbitrary terminal input, fed as the terminal backend feeds it: bytes are
// added to a pending buffer as they arrive and decoded from its front. A decoded key never
// consumes more bytes than are there, the bytes held back for an unfinished sequence stay below
// the longest sequence, and once the Esc wait has expired every call consumes something. A
// bracketed paste is collected as the backend collects it: its text never holds its end mark,
// the bytes held back for a split mark stay below the mark's length, and every byte is either
// text, the mark, or left for the keys after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/keydecode.h"

namespace
{

// Inside a paste: takes its text from the front of `pending`; true when its end mark came.
bool drain_paste(std::string &pending, std::string &text)
{
    const std::size_t before = pending.size();
    const platform::paste_scan scan = platform::scan_paste(pending);
    if (scan.used > pending.size() || scan.text > scan.used ||
        (scan.ended && scan.used != scan.text + platform::paste_end_mark.size()) ||
        (!scan.ended &&
         (scan.used != scan.text || before - scan.used >= platform::paste_end_mark.size()))) {
        std::abort();
    }
    text.append(pending, 0, scan.text);
    if (text.find(platform::paste_end_mark) != std::string::npos) {
        std::abort();
    }
    pending.erase(0, scan.used);
    return scan.ended;
}

// Decodes from the front of `pending` until it is empty or waits for more bytes.
void drain(std::string &pending, bool wait_expired, const platform::key_quirks &quirks,
           bool &in_paste, std::string &paste)
{
    while (!pending.empty()) {
        if (in_paste) {
            if (!drain_paste(pending, paste)) {
                if (wait_expired) {
                    pending.clear(); // the terminal fell silent: the paste has ended
                    in_paste = false;
                }
                return;
            }
            in_paste = false;
            paste.clear();
            continue;
        }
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
        if (d.key == platform::paste_key) {
            in_paste = true;
        }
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
    std::string paste;
    bool in_paste = false;
    for (size_t k = 1; k < size; ++k) {
        pending += static_cast<char>(data[k]);
        if (byte_by_byte) {
            drain(pending, false, quirks, in_paste, paste);
        }
    }
    drain(pending, false, quirks, in_paste, paste);
    drain(pending, true, quirks, in_paste, paste);
    if (!pending.empty()) {
        std::abort();
    }
    return 0;
}
