/*
 * Reads a regular file through one fixed buffer and turns CR LF into a single line feed. read_line
 * builds on get, get on raw, and raw calls fill when the buffer runs out. base, next and held
 * describe the buffer together, so whatever drops or replaces its bytes must keep base + next
 * equal to the offset of the next unread byte.
 */
#include "platform/textfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/critical.h"

namespace platform
{

text_file::~text_file()
{
    close();
}

outcome text_file::open(const char *name)
{
    close();
    const bool opened = with_critical_retry(false, [&] {
        // O_NONBLOCK keeps the open of a pipe with no writer from waiting; the fstat check then
        // refuses it.
        const int f = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (f < 0) {
            return false;
        }
        struct stat st = {};
        if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
            // The code is chosen before close, which may overwrite errno. When fstat itself fails,
            // st is still zeroed and the result is EINVAL.
            const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ::close(f);
            errno = err;
            return false;
        }
        fd = f;
        base = 0;
        next = held = 0;
        return true;
    });
    if (opened) {
        return outcome::done();
    }
    const int err = errno;
    outcome failed =
        outcome::failure(std::string("cannot open ") + name + ": " + std::strerror(err), err);
    errno = err;
    return failed;
}

void text_file::close()
{
    if (fd >= 0) {
        ::close(fd);
    }
    fd = -1;
    base = 0;
    next = held = 0;
}

bool text_file::fill()
{
    // Steps over the old bytes before dropping them: after a full first block base goes from 0 to
    // 4096. At the end of the file held is already 0, so repeated calls leave tell unchanged.
    base += static_cast<long>(held);
    next = held = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        held = static_cast<std::size_t>(got);
        return true;
    }
}

int text_file::raw()
{
    if (fd < 0 || (next >= held && !fill())) {
        return -1;
    }
    // The unsigned cast returns byte 0xFF as 255, distinct from the -1 that means no more data.
    return static_cast<unsigned char>(buffer[next++]);
}

int text_file::get()
{
    int c = raw();
    if (c == '\r') {
        // A CR is dropped only in front of a LF.
        if (next >= held && !fill()) {
            return c;
        }
        // Only peeks: for CR followed by X, the CR is returned and X stays for the next call.
        if (buffer[next] == '\n') {
            ++next;
            return '\n';
        }
    }
    return c;
}

bool text_file::read_line(char *out, int size)
{
    int n = 0;
    while (n < size - 1) {
        const int c = get();
        if (c < 0) {
            break;
        }
        out[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (size > 0) {
        out[n] = '\0';
    }
    return n > 0;
}

bool text_file::seek(long offset)
{
    if (fd < 0 || offset < 0) {
        return false;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || offset > st.st_size) {
        return false;
    }
    if (lseek(fd, offset, SEEK_SET) != offset) {
        return false;
    }
    base = offset;
    next = held = 0;
    return true;
}

} // namespace platform
