// The file services the program was written against, on the host's file system.
//
// Directory searches keep the find-first contract: a pattern in the last part of a path, an
// attribute mask that decides which hidden, system and directory entries take part, and the
// difference between a path that does not exist (path not found) and a directory without
// matches. Names keep their case; patterns match without regard to case, by the wildcard rules
// of the old system (name and extension split at the last dot, "*.*" matches every name).
//
// Every operation that can meet a device-level failure (read-only medium, full disk, I/O error)
// runs inside the critical-error retry loop of critical.h, so the installed handler can offer
// Retry before the operation fails.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace platform
{

// Attribute bits of a directory entry, as the find-first service reports them.
namespace dos_attr
{
constexpr int read_only = 0x01;
constexpr int hidden = 0x02;
constexpr int system = 0x04;
constexpr int volume = 0x08;
constexpr int directory = 0x10;
constexpr int archive = 0x20;
} // namespace dos_attr

// Results of a directory search.
namespace dos_error
{
constexpr int none = 0;
constexpr int file_not_found = 2;
constexpr int path_not_found = 3;
constexpr int access_denied = 5;
constexpr int no_more_files = 18;
} // namespace dos_error

struct find_entry {
    std::string name;
    int attributes = 0;
    std::int64_t size = 0;
    std::time_t modified = 0;
};

// True when the name matches the pattern: both split at their last dot into a name and an
// extension (none when there is no dot), each part matched on its own; "*" matches any run of
// characters, "?" one character or, past the end of the part, none; case is ignored.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// True when the text holds "*" or "?".
bool has_wildcards(std::string_view text);

// Searches the directory named by the part of `spec` before its last '/' (the current
// directory when there is none) for entries whose names match the part after it.
// Entries that are hidden (name starting with '.'), system or directories are found only when
// their bit is in `attributes`; "." and ".." count as directories but not as hidden, and the
// root has neither. Matches come sorted by name, case ignored.
// Returns dos_error::none with at least one match, no_more_files with none, path_not_found
// when the directory does not exist or is not a directory, access_denied when it cannot be read.
int find_files(const std::string &spec, int attributes, std::vector<find_entry> &matches);

// find_files for the first match only; `first` is filled when the result is dos_error::none.
int find_first(const std::string &spec, int attributes, find_entry &first);

// The presence check (access mode 0).
bool file_exists(const char *name);
// True when the name is an existing directory (stat, links followed).
bool is_dir(const char *name);

// The current directory, ending in '/'. Empty when it cannot be read.
std::string current_directory();

// Free bytes for an unprivileged user on the file system holding `path`, none when unknown.
std::optional<std::uint64_t> free_bytes(const std::string &path);

// Reads a regular file of at most `limit` bytes (a longer file gives its first `limit` bytes).
// A failure carries its errno ("cannot read NAME: REASON"; errno is left set too); a directory
// gives EISDIR and a device or a pipe EINVAL without being read.
outcome read_file(const char *name, std::string &text, std::size_t limit);

// Checks that `name` can be written by save_atomic without touching it: an existing file must be
// a writable regular file (it is saved in place when its directory takes no new file); a new
// file needs a directory that lets it be made there. A file without any write bit is read-only,
// also for root. A failure carries its errno ("cannot write NAME: REASON"; errno is left set
// too).
outcome can_save(const char *name);

// Whether a save may replace a file that has the name when it is put in place.
enum class save_mode {
    replace,  // an existing file is replaced (the user agreed, or it is the file being edited)
    new_only, // the name must still be free: a file made there meanwhile is kept, EEXIST
};

// Replaces the file `name` with `data` so that the old file survives any failure: the data go to
// a new file in the same directory, private to its writer (mode 0600) until it is complete, which
// then gets its permission bits, is flushed to the disk and renamed over the target. An existing
// target keeps its permission bits (and, where allowed, its owner: root keeps it, another user
// becomes the owner of the new file); a symbolic link keeps pointing at the file it names, which
// is the one replaced, or made when the link names no file yet (a dangling link is written
// through as a live one is). With save_mode::new_only a target that exists, or is made by anyone
// before the new file is in place, is left as it is (EEXIST). A failed save carries its errno
// ("cannot write NAME: REASON"; errno is left set too); the target is then as it was and no
// temporary file remains; SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while the temporary file
// exists, so a signal leaves none either. A save killed outright (SIGKILL) leaves its temporary
// file ".NAME.tmpPID_N"; the next save of the same file removes those whose process is gone.
// Some files cannot be replaced that way and are written in place instead (overwritten, cut to
// the new length and synced; a file that grows gets its room first, so a full disk fails before
// the old contents are touched), so a failure part-way leaves them damaged: a file with several
// hard links (a new file would part it from its other names), a writable file in a directory
// that takes no new file, and a writable file of another user in a sticky directory (mode 1777,
// where only its owner may replace it). A file written in place keeps its owner.
outcome save_atomic(const char *name, std::string_view data, save_mode mode = save_mode::replace);

// The file a save of `name` writes: the file its chain of symbolic links ends at, whether that
// file exists or not, else the name itself.
std::string save_target(const std::string &name);

// True when two names are one file: the same device and inode where either exists, else the
// same name in the same directory once their symbolic links are followed.
bool same_file(const std::string &a, const std::string &b);

// Why a save failed with errno `err`, in the user's words, for the failures the user can do
// something about: "no space left on the device", "the disk quota is used up", "permission
// denied", "read-only file system". Null for any other errno.
const char *save_failure_reason(int err);

} // namespace platform
