/*
 * Sorts errno values into device failures and ordinary ones, and repeats a file operation while
 * the handler answers retry. The handler is a single variable shared by the whole process. An
 * ordinary errno goes back to the caller without the handler being asked.
 */
#include "platform/critical.h"

#include <cerrno>

namespace platform {

namespace {

critical_handler handler = nullptr;

constexpr int retry_answer = 1;

} // namespace

void set_critical_handler(critical_handler h)
{
    handler = h;
}

critical_handler current_critical_handler()
{
    return handler;
}

int critical_code_for(int err, bool writing)
{
    switch (err) {
    case EROFS:
        return critical_code::write_protect;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return critical_code::drive_not_ready;
    case ENOSPC:
#if defined(EDQUOT) && EDQUOT != ENOSPC
    // Guarded because two case labels of equal value would not compile.
    case EDQUOT:
#endif
        return critical_code::write_fault;
    case EIO:
        // The same EIO gives 10 for a write and 11 for a read.
        return writing ? critical_code::write_fault : critical_code::read_fault;
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
#endif
#ifdef EREMOTEIO
    case EREMOTEIO:
#endif
    case ESTALE:
        return critical_code::general_failure;
    default:
        return -1;
    }
}

bool with_critical_retry(bool writing, const std::function<bool()> &op)
{
    for (;;) {
        // Each retry runs op from its start, so op must reset what an earlier try left behind.
        if (op()) {
            return true;
        }
        int err = errno;
        int code = critical_code_for(err, writing);
        if (code < 0 || !handler) {
            errno = err;
            return false;
        }
        int action = handler(code, critical_retry_fail_ax);
        errno = err;
        if (action != retry_answer) {
            return false;
        }
    }
}

} // namespace platform
