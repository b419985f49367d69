// Reading text files the way the old system's text mode read them: CR LF comes back as one line
// feed, and the position of a read is a byte offset that can be returned to later.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace platform
{

class text_file
{
  public:
    text_file() = default;
    ~text_file();
    text_file(const text_file &) = delete;
    text_file &operator=(const text_file &) = delete;

    // Opens a regular file for reading (inside the critical-error retry loop). On failure the
    // outcome gives errno ("cannot open NAME: REASON"; errno is left set too). A directory, a
    // pipe or a device is refused without being read, so a name given by mistake cannot hang
    // the program.
    outcome open(const char *name);
    void close();
    bool is_open() const { return fd >= 0; }

    // The next character, a line feed for CR LF, or -1 at the end of the file or on a read error.
    int get();
    // Reads up to size - 1 characters of a line, keeping its line feed, as fgets does: false when
    // nothing was left to read.
    bool read_line(char *buffer, int size);
    // Byte offset of the next character.
    long tell() const { return base + static_cast<long>(next); }
    // Moves to a byte offset; false when the offset is past the end of the file or the file
    // cannot be positioned.
    bool seek(long offset);

  private:
    int raw();
    bool fill();

    int fd = -1;
    long base = 0;       // file offset of buffer[0]
    std::size_t next = 0; // index of the next byte in the buffer
    std::size_t held = 0; // bytes in the buffer
    char buffer[4096];
};

} // namespace platform
