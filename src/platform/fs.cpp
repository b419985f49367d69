#include "platform/fs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/critical.h"

namespace platform
{

namespace
{

bool same_letter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// One part (name or extension) against its pattern part.
bool match_part(std::string_view pattern, std::string_view text)
{
    if (pattern.empty()) {
        return text.empty();
    }
    const char p = pattern.front();
    if (p == '*') {
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (match_part(pattern.substr(1), text.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    if (p == '?') {
        return match_part(pattern.substr(1), text.empty() ? text : text.substr(1));
    }
    return !text.empty() && same_letter(p, text.front()) &&
           match_part(pattern.substr(1), text.substr(1));
}

void split_at_last_dot(std::string_view text, std::string_view &name, std::string_view &ext)
{
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        name = text;
        ext = {};
    } else {
        name = text.substr(0, dot);
        ext = text.substr(dot + 1);
    }
}

struct dir_closer {
    void operator()(DIR *d) const { closedir(d); }
};

struct fd_holder {
    int fd = -1;
    ~fd_holder()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// Holds back the termination signals on this thread while it lives; one that came meanwhile is
// delivered when it ends.
class signals_held
{
  public:
    signals_held()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&held, sig);
        }
        pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~signals_held() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    signals_held(const signals_held &) = delete;
    signals_held &operator=(const signals_held &) = delete;

  private:
    sigset_t old_;
};

std::string directory_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

// A file without any write bit is read-only for everyone, root included, although root passes
// every access check.
bool has_no_write_bit(const struct stat &st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Read-only as the old system saw it: no write bit, or not writable by this user. False with
// errno set when the file cannot be written.
bool writable(const char *path, const struct stat &st)
{
    if (has_no_write_bit(st)) {
        errno = EACCES;
        return false;
    }
    return access(path, W_OK) == 0;
}

bool is_root(const std::string &dir)
{
    struct stat here = {};
    struct stat root = {};
    return stat(dir.c_str(), &here) == 0 && stat("/", &root) == 0 && here.st_dev == root.st_dev &&
           here.st_ino == root.st_ino;
}

// The outcome of a file operation that failed with errno set: what was done to which file and
// the system's reason. errno is left as it was, for a caller that still reads it.
outcome failed_with_errno(const char *what, const char *name)
{
    const int err = errno;
    outcome failed = outcome::failure(
        std::string("cannot ") + what + " " + name + ": " + std::strerror(err), err);
    errno = err;
    return failed;
}

// Collects the matching entries of an open directory; false with errno set when reading it
// failed.
bool collect(DIR *d, const std::string &dir, std::string_view pattern, int attributes, bool root,
             std::vector<find_entry> &matches)
{
    const std::string prefix = dir == "/" ? "/" : dir + "/";
    for (;;) {
        errno = 0;
        const dirent *e = readdir(d);
        if (e == nullptr) {
            return errno == 0;
        }
        const std::string name = e->d_name;
        const bool dots = name == "." || name == "..";
        if (dots && root) {
            continue;
        }
        if (!dos_wildcard_match(pattern, name)) {
            continue;
        }
        const std::string full = prefix + name;
        struct stat st = {};
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) {
            continue; // vanished while listed
        }
        find_entry entry;
        entry.name = name;
        if (S_ISDIR(st.st_mode)) {
            entry.attributes |= dos_attr::directory;
        } else if (!S_ISREG(st.st_mode)) {
            entry.attributes |= dos_attr::system; // devices, sockets, pipes, dangling links
        }
        if (!dots && name[0] == '.') {
            entry.attributes |= dos_attr::hidden;
        }
        if (!writable(full.c_str(), st)) {
            entry.attributes |= dos_attr::read_only;
        }
        const int special = dos_attr::hidden | dos_attr::system | dos_attr::directory;
        if ((entry.attributes & special & ~attributes) != 0) {
            continue;
        }
        entry.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
        entry.modified = st.st_mtime;
        matches.push_back(std::move(entry));
    }
}

} // namespace

bool has_wildcards(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name)
{
    std::string_view pattern_name, pattern_ext, name_name, name_ext;
    split_at_last_dot(pattern, pattern_name, pattern_ext);
    split_at_last_dot(name, name_name, name_ext);
    return match_part(pattern_name, name_name) && match_part(pattern_ext, name_ext);
}

int find_files(const std::string &spec, int attributes, std::vector<find_entry> &matches)
{
    matches.clear();
    const std::size_t slash = spec.rfind('/');
    const std::string dir = directory_of(spec);
    const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    int result = dos_error::none;
    const bool listed = with_critical_retry(false, [&] {
        matches.clear();
        std::unique_ptr<DIR, dir_closer> d(opendir(dir.c_str()));
        if (!d) {
            const int err = errno;
            if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP) {
                result = dos_error::path_not_found;
                return true;
            }
            if (err == EACCES || err == EPERM) {
                result = dos_error::access_denied;
                return true;
            }
            errno = err;
            return false;
        }
        if (!collect(d.get(), dir, pattern, attributes, is_root(dir), matches)) {
            return false;
        }
        result = matches.empty() ? dos_error::no_more_files : dos_error::none;
        return true;
    });
    if (!listed) {
        // A device failure the user chose not to retry: the directory cannot be read.
        matches.clear();
        result = dos_error::access_denied;
    }
    std::stable_sort(matches.begin(), matches.end(), [](const find_entry &a, const find_entry &b) {
        const int folded = strcasecmp(a.name.c_str(), b.name.c_str());
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return result;
}

int find_first(const std::string &spec, int attributes, find_entry &first)
{
    std::vector<find_entry> matches;
    const int result = find_files(spec, attributes, matches);
    if (result == dos_error::none) {
        first = matches.front();
    }
    return result;
}

bool file_exists(const char *name)
{
    bool found = false;
    with_critical_retry(false, [&] {
        if (access(name, F_OK) == 0) {
            found = true;
            return true;
        }
        return errno != EIO && errno != ENXIO && errno != ENODEV;
    });
    return found;
}

bool is_dir(const char *name)
{
    bool dir = false;
    with_critical_retry(false, [&] {
        struct stat st = {};
        if (stat(name, &st) == 0) {
            dir = S_ISDIR(st.st_mode);
            return true;
        }
        return errno != EIO;
    });
    return dir;
}

std::string current_directory()
{
    std::string dir;
    std::vector<char> buffer(PATH_MAX + 1);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) {
        return dir;
    }
    dir = buffer.data();
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::optional<std::uint64_t> free_bytes(const std::string &path)
{
    std::optional<std::uint64_t> result;
    with_critical_retry(false, [&] {
        struct statvfs sv = {};
        if (statvfs(path.empty() ? "." : path.c_str(), &sv) == 0) {
            result = static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize;
            return true;
        }
        return errno != EIO;
    });
    return result;
}

outcome read_file(const char *name, std::string &text, std::size_t limit)
{
    const bool read_in = with_critical_retry(false, [&] {
        text.clear();
        fd_holder file;
        // Non-blocking, so that a pipe named by mistake cannot hang the program.
        file.fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (file.fd < 0) {
            return false;
        }
        struct stat st = {};
        if (fstat(file.fd, &st) != 0) {
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            // Answered as an ordinary failure: nothing the user can retry.
            errno = EINVAL;
            return false;
        }
        char block[8192];
        while (text.size() < limit) {
            const std::size_t want = std::min(sizeof block, limit - text.size());
            const ssize_t got = read(file.fd, block, want);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if (got == 0) {
                break;
            }
            text.append(block, static_cast<std::size_t>(got));
        }
        return true;
    });
    return read_in ? outcome::done() : failed_with_errno("read", name);
}

std::string save_target(const std::string &name)
{
    std::string path = name;
    // As many links as the kernel follows in one lookup; a longer chain is left to fail there.
    for (int followed = 0; followed < 40; ++followed) {
        struct stat st = {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size() - 1) {
            break; // changed while read: the name stands for itself
        }
        const std::string link(target.data(), static_cast<std::size_t>(length));
        if (link[0] == '/') {
            path = link;
        } else {
            const std::string dir = directory_of(path);
            path = (dir == "/" ? "/" : dir + "/") + link;
        }
    }
    return path;
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa = {};
    struct stat sb = {};
    const bool a_exists = stat(a.c_str(), &sa) == 0;
    const bool b_exists = stat(b.c_str(), &sb) == 0;
    if (a_exists || b_exists) {
        return a_exists && b_exists && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    // Neither is made yet: the same name in the same directory, wherever the links lead.
    const std::string ta = save_target(a);
    const std::string tb = save_target(b);
    const std::size_t slash_a = ta.rfind('/');
    const std::size_t slash_b = tb.rfind('/');
    const std::string base_a = slash_a == std::string::npos ? ta : ta.substr(slash_a + 1);
    const std::string base_b = slash_b == std::string::npos ? tb : tb.substr(slash_b + 1);
    if (base_a != base_b || base_a.empty()) {
        return false;
    }
    return stat(directory_of(ta).c_str(), &sa) == 0 && stat(directory_of(tb).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

outcome can_save(const char *name)
{
    const std::size_t length = std::strlen(name);
    if (length == 0 || name[length - 1] == '/') {
        errno = length == 0 ? ENOENT : EISDIR;
        return failed_with_errno("write", name);
    }
    const std::string target = save_target(name);
    const char *const path = target.c_str();
    const bool savable = with_critical_retry(true, [&] {
        struct stat st = {};
        if (stat(path, &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                errno = EISDIR;
                return false;
            }
            if (!S_ISREG(st.st_mode)) {
                errno = EINVAL; // a device or a pipe is never replaced
                return false;
            }
            if (!writable(path, st)) {
                return false;
            }
            // A writable file is saved in place when its directory takes no new file.
            return true;
        } else if (errno != ENOENT) {
            return false;
        }
        const std::string dir = directory_of(path);
        if (!is_dir(dir.c_str())) {
            errno = ENOENT;
            return false;
        }
        return access(dir.c_str(), W_OK | X_OK) == 0;
    });
    return savable ? outcome::done() : failed_with_errno("write", name);
}

namespace
{

// Writes all of data to fd.
bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t put = write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Writes the data over an existing regular file: from its start, cut to the new length, and
// synced. Overwriting before cutting needs no new space when the file does not grow. A failure
// part-way leaves the file damaged, which is why this is kept for the files that cannot be
// replaced.
bool save_in_place(const std::string &target, std::string_view data)
{
    fd_holder file;
    file.fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        return false;
    }
    struct stat st = {};
    if (fstat(file.fd, &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL; // replaced by something else since it was looked at
        return false;
    }
    // A file that grows gets its room first, so a full disk fails the save before the first
    // byte of the old file is overwritten.
    const auto new_size = static_cast<off_t>(data.size());
    if (new_size > st.st_size) {
        const int err = posix_fallocate(file.fd, st.st_size, new_size - st.st_size);
        if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
            errno = err;
            return false;
        }
    }
    if (!write_all(file.fd, data) || ftruncate(file.fd, static_cast<off_t>(data.size())) != 0 ||
        fsync(file.fd) != 0) {
        return false;
    }
    const int fd = file.fd;
    file.fd = -1;
    return close(fd) == 0;
}

// The permission bits a file made now gets: 0666 less the umask. Read from the process's status
// where the kernel shows it, since setting the umask to read it changes it for every thread.
mode_t new_file_mode()
{
    std::string status;
    if (read_file("/proc/self/status", status, 4096)) {
        const std::size_t at = status.find("\nUmask:");
        if (at != std::string::npos) {
            char *end = nullptr;
            const unsigned long mask = std::strtoul(status.c_str() + at + 7, &end, 8);
            if (end != status.c_str() + at + 7) {
                return static_cast<mode_t>(0666 & ~mask);
            }
        }
    }
    const mode_t mask = umask(077);
    umask(mask);
    return 0666 & ~mask;
}

// The digits of a process number or a count, as a temporary name holds them; false on anything
// else.
bool all_digits(std::string_view text)
{
    return !text.empty() && text.size() < 19 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the temporary files ".NAME.tmpPID_N" of earlier saves of this file whose process is
// gone: a save killed outright (SIGKILL, a power cut) cannot remove its own. A temporary file of a
// process that still runs is another save at work and is left alone, as is every other name.
void remove_leftovers(const std::string &dir, const std::string &stem_name)
{
    std::unique_ptr<DIR, dir_closer> d(opendir(dir.c_str()));
    if (!d) {
        return;
    }
    const std::string prefix = dir == "/" ? "/" : dir + "/";
    const pid_t self = getpid();
    while (const dirent *e = readdir(d.get())) {
        const std::string_view name = e->d_name;
        if (name.size() <= stem_name.size() || name.substr(0, stem_name.size()) != stem_name) {
            continue;
        }
        const std::string_view rest = name.substr(stem_name.size());
        const std::size_t underscore = rest.find('_');
        if (underscore == std::string_view::npos || !all_digits(rest.substr(0, underscore)) ||
            !all_digits(rest.substr(underscore + 1))) {
            continue;
        }
        const long long pid = std::atoll(std::string(rest.substr(0, underscore)).c_str());
        if (pid <= 0 || pid > INT_MAX || pid == self) {
            continue; // this process's own are made and removed by it, one save at a time
        }
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue; // the process runs (perhaps as another user): its save is under way
        }
        const std::string path = prefix + std::string(name);
        struct stat st = {};
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            unlink(path.c_str()); // another user's in a sticky directory stays: nothing to do
        }
    }
}

// Puts the complete temporary file at the target's name only while that name is free: a name
// another command made meanwhile is never replaced. EEXIST when it is taken.
bool place_as_new(const std::string &temp, const std::string &target)
{
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return false;
    }
    // A file system without the no-replace rename: a new link fails when the name is taken.
    if (link(temp.c_str(), target.c_str()) == 0) {
        unlink(temp.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    // Nor links (FAT): the name is looked at once more just before the rename.
    struct stat st = {};
    if (lstat(target.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(temp.c_str(), target.c_str()) == 0;
}

// One save at a time in this process: the leftovers of the file are looked for and its
// temporary file made without a save of another thread in between.
std::mutex save_mutex;

bool save_once(const std::string &target, std::string_view data, save_mode mode)
{
    struct stat old = {};
    const bool existed = stat(target.c_str(), &old) == 0;
    if (existed && mode == save_mode::new_only) {
        errno = EEXIST;
        return false;
    }
    if (existed && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (existed && !S_ISREG(old.st_mode)) {
        errno = EINVAL; // a device or a pipe is never replaced
        return false;
    }
    if (existed && !writable(target.c_str(), old)) {
        return false; // a read-only file is not replaced
    }
    if (existed && old.st_nlink > 1) {
        // A file with other names keeps being the one they all name.
        return save_in_place(target, data);
    }
    const std::string dir = directory_of(target);
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Beside the target, hidden, and short enough for any name the target may have.
    const std::string stem_name = "." + base.substr(0, 200) + ".tmp";
    const std::string stem = (dir == "/" ? "/" : dir + "/") + stem_name;
    const std::lock_guard<std::mutex> one_save(save_mutex);
    remove_leftovers(dir, stem_name);
    std::string temp;
    fd_holder file;
    for (int attempt = 0; file.fd < 0; ++attempt) {
        temp = stem + std::to_string(getpid()) + "_" + std::to_string(attempt);
        // Private from the first byte: no other user can open it while it is being written.
        file.fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0 && existed && (errno == EACCES || errno == EPERM)) {
            // The directory takes no new file, but the file itself may be written.
            return save_in_place(target, data);
        }
        if (file.fd < 0 && (errno != EEXIST || attempt > 100)) {
            return false;
        }
    }
    auto fail = [&] {
        const int err = errno;
        unlink(temp.c_str());
        errno = err;
        return false;
    };
    if (existed) {
        // The owner first (where the user may: root, or a group the user is in): the file is
        // still private to its writer, and a change of owner can clear mode bits.
        [[maybe_unused]] const int ignored = fchown(file.fd, old.st_uid, old.st_gid);
    }
    if (!write_all(file.fd, data)) {
        return fail();
    }
    // Complete: now it gets the old file's permission bits (a new file those the umask leaves).
    const mode_t final_mode = existed ? (old.st_mode & 07777) : new_file_mode();
    if (fchmod(file.fd, final_mode) != 0 || fsync(file.fd) != 0) {
        return fail();
    }
    const int fd = file.fd;
    file.fd = -1;
    if (close(fd) != 0) {
        return fail();
    }
    if (mode == save_mode::new_only) {
        if (!place_as_new(temp, target)) {
            return fail();
        }
    } else if (rename(temp.c_str(), target.c_str()) != 0) {
        if (existed && (errno == EPERM || errno == EACCES)) {
            // A sticky directory (mode 1777, as /tmp) lets only the file's owner replace it,
            // though others may write it: it is written in place, its room taken first.
            unlink(temp.c_str());
            return save_in_place(target, data);
        }
        return fail();
    }
    // The rename itself reaches the disk with the directory.
    fd_holder directory;
    directory.fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory.fd >= 0) {
        fsync(directory.fd);
    }
    return true;
}

} // namespace

outcome save_atomic(const char *name, std::string_view data, save_mode mode)
{
    const std::size_t length = std::strlen(name);
    if (length == 0 || name[length - 1] == '/') {
        errno = length == 0 ? ENOENT : EISDIR;
        return failed_with_errno("write", name);
    }
    const std::string target = save_target(name);
    const bool saved = with_critical_retry(true, [&] {
        // A termination signal waits until the temporary file is renamed or removed, so no
        // signal leaves one behind and the target is either the old file or the new one.
        const signals_held held;
        return save_once(target, data, mode);
    });
    return saved ? outcome::done() : failed_with_errno("write", name);
}

const char *save_failure_reason(int err)
{
    switch (err) {
    case ENOSPC:
        return "no space left on the device";
#if defined(EDQUOT) && EDQUOT != ENOSPC
    case EDQUOT:
        return "the disk quota is used up";
#endif
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "read-only file system";
    default:
        return nullptr;
    }
}

} // namespace platform
