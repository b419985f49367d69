// How an operation of the platform or the core ends: done, or failed with the reason. The model
// is the transfer engine's transfer_outcome (link/engine.h): one value that says whether it
// worked and, when not, carries what the caller needs to tell the user, so no caller has to
// read errno afterwards or pass a string in for the message.
#pragma once

#include <string>
#include <utility>

namespace platform
{

struct outcome {
    bool failed = false;
    // The errno of the failure; 0 on success, and for a failure the system did not report (a
    // malformed input, say).
    int error = 0;
    // Why it failed, naming what failed, in the words shown to the user; empty on success.
    std::string message;

    bool ok() const { return !failed; }
    explicit operator bool() const { return ok(); }

    static outcome done() { return {}; }
    static outcome failure(std::string message, int error = 0)
    {
        return {true, error, std::move(message)};
    }
};

} // namespace platform
