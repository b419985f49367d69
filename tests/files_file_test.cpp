/*
 * Checks the file layer directly (wildcard search, reading, saving, refusals) and then the open,
 * save and save-as commands built on it, driven through a headless screen. The command tests build
 * an image in the global EEPROM, write it as text or let a command write it, and compare the files
 * and the image byte for byte afterwards. Keys have to be queued before a command is called,
 * because it reads them inside the call; leftover keys or missing screens then show a panel that
 * did not appear as expected. The current directory, EEPROM, the current file name and the
 * critical handler are shared by the whole process, so fixtures and small guard objects set them
 * up and put the changed settings back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/file.h"
#include "image/catalogue.h"
#include "image/codec.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "kit/base.h"
#include "kit/stdpanel/cerror.h"
#include "platform/critical.h"
#include "platform/fs.h"
#include "support/screen_fixture.h"

namespace fs = std::filesystem;

namespace
{

// A fresh directory that is the current directory while the object lives.
class temp_cwd
{
  public:
    // Saves the current directory before changing it, so the destructor has a place to return to.
    // Relative names given to the commands, such as "GW418.EWD", therefore land in the fresh
    // directory.
    temp_cwd()
    {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
        // characters in place with the name it made.
        char name[] = "/tmp/rq417-files-XXXXXX";
        dir = mkdtemp(name);
        old = fs::current_path();
        fs::current_path(dir);
    }
    ~temp_cwd()
    {
        // Leave the directory before deleting it: the process would otherwise stand in a removed
        // directory, and relative names in later tests would fail.
        fs::current_path(old);
        // Gives back permission bits that a test may have taken from the directory; without write
        // and search permission its entries could not be removed.
        fs::permissions(dir, fs::perms::all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Builds an absolute name, so it means the same file whatever the current directory is.
    std::string path(const std::string &name) const { return dir + "/" + name; }

    std::string dir;

  private:
    fs::path old;
};

// Reads in binary, so CR LF pairs arrive unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string read_all(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces existing contents. The stream is a temporary that is closed at the end of the
// statement, so the text is in the file before the caller's next step.
void write_all(const std::string &name, const std::string &text)
{
    std::ofstream(name, std::ios::binary) << text;
}

// Lists every entry, names with a leading dot included, so a forgotten temporary file shows up in
// a comparison.
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    // Directory order is unspecified. This sort is by bytes, so capitals come before small
    // letters, unlike the order expected of find_files.
    std::sort(names.begin(), names.end());
    return names;
}

// An image that ch_init leaves as it is, different from the blank one.
eep settled_image(u8 marker)
{
    // The markers go in after data_init, which would overwrite them, and before ch_init, so that
    // running ch_init again after a load changes nothing. The image is returned as a copy and also
    // stays in EEPROM; many tests call a save command right after this and rely on that.
    data_init();
    EEPROM.dum11[5] = marker;
    EEPROM.DIALER[3].COM[0] = marker;
    ch_init();
    return EEPROM;
}

// Compares the raw bytes of the whole structure, so a change in a field that no test names is
// noticed too.
bool same(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The file size limit makes every write past it fail (EFBIG), as a full disk would, without
// needing one.
class file_size_limit
{
  public:
    // The limit holds for the whole process, not for one file, so keep the object in a small scope
    // around the save under test. Files that are to be longer than the limit must be written
    // before it.
    explicit file_size_limit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write return EFBIG,
        // and this has to be in place before the limit drops.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit now = old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~file_size_limit()
    {
        // The limit goes up before the signal's old action returns, so no write can meet the low
        // limit with the deadly action active.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }

  private:
    rlimit old{};
    void (*previous)(int) = nullptr;
};

// Pins the DOS reading of a pattern, where name and extension are matched apart: "*.*" takes
// "radio" though it has no dot, while a bare "*" refuses "radio.ewd" because the pattern has no
// extension. With "a.tar.gz" the extension is what follows the last dot, so "*.gz" matches.
TEST(files_fs_test, dos_wildcards_ignore_case)
{
    struct {
        const char *pattern;
        const char *name;
        bool match;
    } cases[] = {
        {"*.*", "radio", true},
        {"*.*", "radio.ewd", true},
        {"*.*", ".hidden", true},
        {"A*.*", "a", true},
        {"A*.*", "A.B", true},
        {"A*.*", "ba", false},
        {"*.EWD", "radio.ewd", true},
        {"*.ewd", "RADIO.EWD", true},
        {"*.EWD", "radio.ewd.bak", false},
        {"*", "readme", true},
        {"*", "radio.ewd", false},
        {"?", "a", true},
        {"?", "ab", false},
        {"FILE?.*", "file.txt", true},
        {"FILE?.*", "file12.txt", false},
        {"GW418.EWD", "gw418.ewd", true},
        {"GW418", "GW418.EWD", false},
        {"*.gz", "a.tar.gz", true},
        {"a*b.*", "axxb.c", true},
        {"a*b.*", "axxc.c", false},
        {"foo.", "foo", true},
    };
    for (auto c : cases) {
        EXPECT_EQ(platform::dos_wildcard_match(c.pattern, c.name), c.match)
            << c.pattern << " / " << c.name;
    }
}

// The attribute mask adds hidden entries and directories to the ordinary files; it does not limit
// the result to them. Results are checked by position, so the sorted order is part of what is
// tested.
TEST(files_fs_test, find_files_attributes_order_and_missing_paths)
{
    temp_cwd tmp;
    write_all(tmp.path("b.ewd"), "x");
    write_all(tmp.path("A.EWD"), "xy");
    write_all(tmp.path(".hidden.ewd"), "");
    fs::create_directory(tmp.path("sub"));
    fs::create_directory(tmp.path("empty"));
    using namespace platform;
    std::vector<find_entry> found;
    // Hidden entries are not asked for, so ".hidden.ewd" stays out although the pattern fits it,
    // and two files remain.
    ASSERT_EQ(find_files(tmp.path("*.ewd"), dos_attr::read_only | dos_attr::archive, found),
              dos_error::none);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "A.EWD"); // sorted, case ignored
    // "A.EWD" holds two bytes and "b.ewd" one, so the size also shows that the entry describes the
    // right file.
    EXPECT_EQ(found[0].size, 2);
    EXPECT_EQ(found[1].name, "b.ewd");

    ASSERT_EQ(find_files(tmp.path("*.*"), dos_attr::hidden | dos_attr::directory, found),
              dos_error::none);
    std::vector<std::string> names;
    for (const auto &e : found) {
        names.push_back(e.name);
    }
    const std::vector<std::string> expected = {".",     "..",    ".hidden.ewd", "A.EWD",
                                               "b.ewd", "empty", "sub"};
    EXPECT_EQ(names, expected);
    // The indexes follow the expected list above: 1 is "..", 2 is ".hidden.ewd" and 6 is "sub".
    EXPECT_EQ(found[2].attributes & dos_attr::hidden, dos_attr::hidden);
    EXPECT_EQ(found[1].attributes & (dos_attr::hidden | dos_attr::directory), dos_attr::directory);
    EXPECT_EQ(found[6].attributes & dos_attr::directory, dos_attr::directory);

    // An empty directory is not a missing one.
    EXPECT_EQ(find_files(tmp.path("empty/*.*"), 0, found), dos_error::no_more_files);
    EXPECT_EQ(find_files(tmp.path("missing/*.*"), 0, found), dos_error::path_not_found);
    // A regular file used as a directory in the path counts as a missing path, not as an empty
    // directory.
    EXPECT_EQ(find_files(tmp.path("b.ewd/*.*"), 0, found), dos_error::path_not_found);
    // The root has no parent entry.
    ASSERT_EQ(find_files("/*.*", dos_attr::directory, found), dos_error::none);
    for (const auto &e : found) {
        EXPECT_NE(e.name, "..");
        EXPECT_NE(e.name, ".");
    }
}

// A save that puts a new file in the old one's place would lose the permission bits and turn a
// link into a plain file unless it took care of both; this test holds save_atomic to that care.
TEST(files_fs_test, save_atomic_replaces_and_keeps_permissions_and_links)
{
    temp_cwd tmp;
    const std::string target = tmp.path("radio.ewd");
    ASSERT_TRUE(platform::save_atomic(target.c_str(), "first").ok());
    EXPECT_EQ(read_all(target), "first");
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(platform::save_atomic(target.c_str(), "second").ok());
    EXPECT_EQ(read_all(target), "second");
    struct stat st = {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The link's target is relative, so it is resolved from the directory that holds the link.
    // Saving through the link must change radio.ewd and leave the link a link.
    fs::create_symlink("radio.ewd", tmp.path("link.ewd"));
    ASSERT_TRUE(platform::save_atomic(tmp.path("link.ewd").c_str(), "third").ok());
    EXPECT_TRUE(fs::is_symlink(tmp.path("link.ewd")));
    EXPECT_EQ(read_all(target), "third");
    const std::vector<std::string> expected = {"link.ewd", "radio.ewd"};
    EXPECT_EQ(names_in(tmp.dir), expected); // no temporary file left
}

// Only while the name is free: a file there (or a link to one) is kept, EEXIST; a free name
// is made with the permission bits the umask leaves, as a file made by open would have.
TEST(files_fs_test, a_save_of_a_new_name_never_replaces_a_file_there)
{
    temp_cwd tmp;
    const std::string target = tmp.path("new.ewd");
    // With mask 027 a file made with 0666 ends up as 0640, the value checked below.
    const mode_t mask = umask(027);
    const bool made =
        platform::save_atomic(target.c_str(), "new", platform::save_mode::new_only).ok();
    // The mask belongs to the process and is restored before the first ASSERT, which would leave
    // the function on failure and pass the changed mask on to later tests.
    umask(mask);
    ASSERT_TRUE(made);
    EXPECT_EQ(read_all(target), "new");
    struct stat st = {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const platform::outcome kept =
        platform::save_atomic(target.c_str(), "other", platform::save_mode::new_only);
    EXPECT_FALSE(kept.ok());
    EXPECT_EQ(kept.error, EEXIST);
    EXPECT_EQ(read_all(target), "new");
    fs::create_symlink("new.ewd", tmp.path("link.ewd"));
    const platform::outcome kept_through_link =
        platform::save_atomic(tmp.path("link.ewd").c_str(), "other", platform::save_mode::new_only);
    EXPECT_FALSE(kept_through_link.ok());
    EXPECT_EQ(kept_through_link.error, EEXIST);
    EXPECT_EQ(read_all(target), "new");
    const std::vector<std::string> expected = {"link.ewd", "new.ewd"};
    EXPECT_EQ(names_in(tmp.dir), expected); // no temporary file left
    // The default mode still replaces the same file, so the refusals above come from new_only and
    // not from the file.
    ASSERT_TRUE(platform::save_atomic(target.c_str(), "replaced").ok());
    EXPECT_EQ(read_all(target), "replaced");
}

// Covers a failure in the middle of writing and failures before it: a directory as the target, a
// missing parent and an empty name. After all of them the directory listing must show nothing new.
TEST(files_fs_test, failed_saves_leave_the_old_file_and_no_temporary)
{
    temp_cwd tmp;
    const std::string target = tmp.path("radio.ewd");
    // Written before the limit is set, since its 12 bytes would not fit under a limit of 4.
    write_all(target, "old contents");
    {
        // With 4 bytes allowed, the 100-byte text fails part way, after a write has begun. The
        // inner block lifts the limit before the checks go on.
        file_size_limit limit(4);
        const platform::outcome too_big =
            platform::save_atomic(target.c_str(), std::string(100, 'x'));
        EXPECT_FALSE(too_big.ok());
        EXPECT_EQ(too_big.error, EFBIG);
    }
    EXPECT_EQ(read_all(target), "old contents");
    fs::create_directory(tmp.path("dir"));
    EXPECT_FALSE(platform::save_atomic(tmp.path("dir").c_str(), "x").ok());
    EXPECT_FALSE(platform::save_atomic(tmp.path("missing/x.ewd").c_str(), "x").ok());
    EXPECT_FALSE(platform::save_atomic("", "x").ok());
    const std::vector<std::string> expected = {"dir", "radio.ewd"};
    EXPECT_EQ(names_in(tmp.dir), expected);
    // A temporary file made inside the target directory would not show in the listing above, so
    // the directory itself is checked as well.
    EXPECT_TRUE(fs::is_empty(tmp.path("dir")));
}

// The check must leave no trace: an existing file keeps its contents, and a free name is still
// free afterwards.
TEST(files_fs_test, can_save_never_empties_a_file)
{
    temp_cwd tmp;
    write_all(tmp.path("keep.ewd"), "keep");
    fs::create_directory(tmp.path("dir"));
    EXPECT_TRUE(platform::can_save(tmp.path("keep.ewd").c_str()).ok());
    EXPECT_EQ(read_all(tmp.path("keep.ewd")), "keep");
    EXPECT_TRUE(platform::can_save(tmp.path("new.ewd").c_str()).ok());
    EXPECT_FALSE(fs::exists(tmp.path("new.ewd")));
    EXPECT_FALSE(platform::can_save(tmp.path("dir").c_str()).ok());
    EXPECT_FALSE(platform::can_save(tmp.path("missing/new.ewd").c_str()).ok());
    EXPECT_FALSE(platform::can_save("").ok());
}

// The system lets root write to a file whatever its mode bits say, so trying to open it for
// writing would not show it as locked. The expected answers hold for root only if the mode bits
// themselves are looked at.
TEST(files_fs_test, a_file_without_write_bits_is_read_only_for_root_too)
{
    temp_cwd tmp;
    write_all(tmp.path("locked.ewd"), "locked");
    write_all(tmp.path("open.ewd"), "open");
    chmod(tmp.path("locked.ewd").c_str(), 0444);
    using namespace platform;
    std::vector<find_entry> found;
    ASSERT_EQ(find_files(tmp.path("*.ewd"), dos_attr::read_only, found), dos_error::none);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].attributes & dos_attr::read_only, dos_attr::read_only); // locked.ewd
    EXPECT_EQ(found[1].attributes & dos_attr::read_only, 0);                  // open.ewd
    EXPECT_FALSE(can_save(tmp.path("locked.ewd").c_str()).ok());
    const outcome refused = save_atomic(tmp.path("locked.ewd").c_str(), "new");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error, EACCES);
    EXPECT_EQ(read_all(tmp.path("locked.ewd")), "locked");
    const std::vector<std::string> expected = {"locked.ewd", "open.ewd"};
    EXPECT_EQ(names_in(tmp.dir), expected);
}

// Putting a new file in place of one name would leave the other name on the old contents. The
// unchanged inode number and a link count of 2 show that the same file was rewritten.
TEST(files_fs_test, a_file_with_several_links_is_saved_in_place)
{
    temp_cwd tmp;
    write_all(tmp.path("radio.ewd"), std::string(50, 'o'));
    ASSERT_EQ(link(tmp.path("radio.ewd").c_str(), tmp.path("other.ewd").c_str()), 0);
    struct stat before = {};
    ASSERT_EQ(stat(tmp.path("radio.ewd").c_str(), &before), 0);
    // The new text has 7 bytes and the old one 50, so the file must also be cut; otherwise 43 old
    // letters would follow the new text.
    ASSERT_TRUE(platform::save_atomic(tmp.path("radio.ewd").c_str(), "shorter").ok());
    struct stat after = {};
    ASSERT_EQ(stat(tmp.path("radio.ewd").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(read_all(tmp.path("radio.ewd")), "shorter");
    EXPECT_EQ(read_all(tmp.path("other.ewd")), "shorter");
    const std::vector<std::string> expected = {"other.ewd", "radio.ewd"};
    EXPECT_EQ(names_in(tmp.dir), expected);
}

TEST(files_fs_test, a_writable_file_in_a_directory_that_takes_no_new_file_is_saved_in_place)
{
    // Root may write in any directory: the saving runs as an ordinary user then.
    temp_cwd tmp;
    const std::string dir = tmp.path("locked");
    fs::create_directory(dir);
    write_all(dir + "/radio.ewd", "old contents");
    // The child may run as another user than the file's owner, so write permission is given to
    // everyone. The directory is locked only after the file is in it.
    chmod((dir + "/radio.ewd").c_str(), 0666);
    chmod(dir.c_str(), 0555);
    // mkdtemp makes the directory with mode 0700, which would stop the child's other user from
    // even reaching the locked directory inside.
    chmod(tmp.dir.c_str(), 0755);
    // Root cannot be taken back after setuid, so it is given up in a child process. A failed
    // EXPECT there would be recorded only in the child's memory, so the results come back through
    // the exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(10);
        }
        const std::string file = dir + "/radio.ewd";
        const std::string fresh = dir + "/new.ewd";
        // Each wrong result adds its own bit. A sum of 6, for example, is 2 + 4: the save over the
        // existing file failed, and can_save accepted the new name. The existing file must be
        // savable, while the new name must be refused.
        int failures = 0;
        failures += platform::can_save(file.c_str()).ok() ? 0 : 1;
        failures += platform::save_atomic(file.c_str(), "new").ok() ? 0 : 2;
        failures += platform::can_save(fresh.c_str()).ok() ? 4 : 0;
        failures += platform::save_atomic(fresh.c_str(), "x").ok() ? 8 : 0;
        // _exit ends the child without running tmp's destructor, which would delete the directory
        // the parent still has to inspect, and without flushing output buffers copied from the
        // parent.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all(dir + "/radio.ewd"), "new");
    const std::vector<std::string> expected = {"radio.ewd"};
    EXPECT_EQ(names_in(dir), expected);
}

// A file longer than the limit is not an error: the text is cut, here "abcdef" to "abcd". A device
// is refused even with a limit, although reading /dev/zero up to it would succeed.
TEST(files_fs_test, read_file_refuses_directories_and_devices)
{
    temp_cwd tmp;
    write_all(tmp.path("a"), "abcdef");
    std::string text;
    ASSERT_TRUE(platform::read_file(tmp.path("a").c_str(), text, 4).ok());
    EXPECT_EQ(text, "abcd");
    EXPECT_FALSE(platform::read_file(tmp.dir.c_str(), text, 100).ok());
    EXPECT_FALSE(platform::read_file("/dev/zero", text, 100).ok());
    EXPECT_FALSE(platform::read_file(tmp.path("missing").c_str(), text, 100).ok());
}

// Each file operation's failure carries its errno and says what failed on which file; errno is
// left set too, for a caller that still reads it. A success carries neither.
TEST(files_fs_test, a_failed_file_operation_gives_its_errno_and_reason)
{
    temp_cwd tmp;
    write_all(tmp.path("a"), "abc");
    const std::string dir = tmp.dir;
    const std::string missing = tmp.path("missing");
    const std::string orphan = tmp.path("missing/x");
    std::string text;
    // The calls are stored as functions, so each runs only in the loop, after errno was cleared.
    // They hold references to the strings above, which therefore must outlive the table.
    struct {
        const char *what;
        std::function<platform::outcome()> run;
        int error;
        std::string message;
    } cases[] = {
        {"read a missing file", [&] { return platform::read_file(missing.c_str(), text, 10); },
         ENOENT, "cannot read " + missing + ": No such file or directory"},
        {"read a directory", [&] { return platform::read_file(dir.c_str(), text, 10); }, EISDIR,
         "cannot read " + dir + ": Is a directory"},
        {"read a device", [&] { return platform::read_file("/dev/null", text, 10); }, EINVAL,
         "cannot read /dev/null: Invalid argument"},
        {"check a directory", [&] { return platform::can_save(dir.c_str()); }, EISDIR,
         "cannot write " + dir + ": Is a directory"},
        {"check no name", [&] { return platform::can_save(""); }, ENOENT,
         "cannot write : No such file or directory"},
        {"check in no directory", [&] { return platform::can_save(orphan.c_str()); }, ENOENT,
         "cannot write " + orphan + ": No such file or directory"},
        {"save over a device", [&] { return platform::save_atomic("/dev/null", "x"); }, EINVAL,
         "cannot write /dev/null: Invalid argument"},
        {"save in no directory", [&] { return platform::save_atomic(orphan.c_str(), "x"); }, ENOENT,
         "cannot write " + orphan + ": No such file or directory"},
        {"save a taken name",
         [&] {
             return platform::save_atomic(tmp.path("a").c_str(), "x",
                                          platform::save_mode::new_only);
         },
         EEXIST, "cannot write " + tmp.path("a") + ": File exists"},
    };
    for (const auto &c : cases) {
        // Without this an errno left by an earlier case could pass for the one expected now.
        errno = 0;
        const platform::outcome result = c.run();
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
    }
    const platform::outcome read_in = platform::read_file(tmp.path("a").c_str(), text, 10);
    EXPECT_TRUE(read_in.ok());
    EXPECT_EQ(read_in.error, 0);
    EXPECT_EQ(read_in.message, "");
    EXPECT_EQ(text, "abc");
    const platform::outcome saved = platform::save_atomic(tmp.path("b").c_str(), "b");
    EXPECT_TRUE(saved.ok());
    EXPECT_EQ(saved.error, 0);
    EXPECT_TRUE(platform::can_save(tmp.path("b").c_str()).ok());
}

// A counter outside the test, because the handler is a plain function and cannot capture a local
// variable.
int asked = 0;
int count_and_fail(int, unsigned short)
{
    ++asked;
    return 3;
}

// A missing path is an ordinary answer for the caller, not a device fault, so no operation may
// raise the critical-error question for it.
TEST(files_fs_test, ordinary_failures_ask_the_critical_handler_nothing)
{
    temp_cwd tmp;
    asked = 0;
    platform::set_critical_handler(count_and_fail);
    std::string text;
    EXPECT_FALSE(platform::read_file(tmp.path("missing").c_str(), text, 10).ok());
    EXPECT_FALSE(platform::save_atomic(tmp.path("missing/x").c_str(), "x").ok());
    EXPECT_FALSE(platform::can_save(tmp.path("missing/x").c_str()).ok());
    std::vector<platform::find_entry> found;
    EXPECT_EQ(platform::find_files(tmp.path("missing/*.*"), 0, found),
              platform::dos_error::path_not_found);
    EXPECT_FALSE(platform::file_exists(tmp.path("missing").c_str()));
    EXPECT_EQ(asked, 0);
    // The handler is global and would go on counting in later tests. The test uses EXPECT
    // throughout, because a failed ASSERT would return before this line.
    platform::set_critical_handler(nullptr);
}

TEST(files_fs_test, devices_are_never_replaced)
{
    // Saving over a device must not swap it for a regular file.
    EXPECT_FALSE(platform::can_save("/dev/null").ok());
    EXPECT_FALSE(platform::save_atomic("/dev/null", "x").ok());
    // A refusal alone does not show that the device was left alone, so its type is looked at after
    // the attempt.
    struct stat st = {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A name with wildcards is judged by its first match: "su?" finds the directory "sub" and gives 1,
// "*.ewd" finds a regular file and gives 0. The last two cases are relative names and rely on
// temp_cwd having changed the current directory.
TEST(files_fs_test, is_directory_by_stat_and_by_first_match)
{
    temp_cwd tmp;
    fs::create_directory(tmp.path("sub"));
    write_all(tmp.path("file.ewd"), "");
    struct {
        std::string path;
        int result;
    } cases[] = {{tmp.dir, 1},
                 {tmp.path("sub"), 1},
                 {tmp.path("file.ewd"), 0},
                 {tmp.path("missing"), 0},
                 {tmp.path("su?"), 1},
                 {tmp.path("*.ewd"), 0},
                 {"sub", 1},
                 {"file.ewd", 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(is_directory(c.path.c_str()), c.result) << c.path;
    }
}

// The commands, on the headless screen.
class file_command_test : public screen_test
{
  protected:
    // The current name and file pattern are globals that tests overwrite, so each test starts from
    // the same values. The base SetUp comes first, as the screen is used on the lines after it.
    void SetUp() override
    {
        screen_test::SetUp();
        std::snprintf(filename, sizeof filename, "%s", "GW418.EWD");
        std::snprintf(filespec, sizeof filespec, "%s", "*.*");
        hl().snapshots = &shots;
    }
    // Names typed into the panels pile up in a global history, which is released here so that one
    // test's entries do not appear in the next.
    void TearDown() override
    {
        free_history(&filename_history);
        screen_test::TearDown();
    }
    // True when some screen shown while a key was awaited held the text.
    bool shown(const std::string &text) const
    {
        for (const auto &s : shots) {
            if (s.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Collects screens over the whole test. Clear it before a step whose screens matter, or shown
    // may find a text from an earlier step.
    std::vector<std::string> shots;
    // As a member it is made before SetUp and destroyed after TearDown, so the commands run inside
    // the temporary directory for the whole test.
    temp_cwd tmp;
};

TEST_F(file_command_test, open_by_name_takes_a_good_file_whole)
{
    const eep wanted = settled_image(0x42);
    write_all(tmp.path("good.ewd"), ewd_text(wanted));
    // EEPROM still holds the wanted image at this point. Resetting it makes the comparison below
    // prove that the load happened.
    data_init();
    ch_init();
    open_file(tmp.path("good.ewd").c_str());
    EXPECT_TRUE(same(EEPROM, wanted));
    EXPECT_STREQ(filename, "GW418.EWD"); // Open does not change the current name
    EXPECT_EQ(hl().keys_read, 0);        // no panel, no message
}

TEST_F(file_command_test, open_takes_a_whole_text_or_json_of_dump_and_save_writes_a_channel_table)
{
    eep wanted = settled_image(0x42);
    // The bank is switched on so that the clean-up keeps the channel flag set below. The end of
    // this test shows the flag being cleared when the same field is 0.
    wanted.BANK1_INF = 0x03;
    fsave(wanted.B_CH[0][2].RXF, "145.5000");
    fsave(wanted.B_CH[0][2].TXF, "144.9000");
    wanted.BANK1_FLG[2] = 1;
    wanted.VOL = 6;
    // A radio kept as a text, comments and all, in either form and in CR LF.
    std::string crlf;
    // Turns each line feed into CR LF and copies the other characters, after putting a comment
    // line in front of the dump.
    for (char c : "# the club radio\n" + dump_text(wanted)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // All three texts go into a file of the same name, so the form has to be recognised from the
    // contents and not from the extension.
    for (const std::string &text : {dump_text(wanted), dump_json(wanted), crlf}) {
        write_all(tmp.path("radio.txt"), text);
        data_init();
        ch_init();
        shots.clear();
        open_file(tmp.path("radio.txt").c_str());
        EXPECT_TRUE(same(EEPROM, wanted)) << text.substr(0, 20);
        EXPECT_EQ(hl().keys_read, 0);
        EXPECT_STREQ(filename, "GW418.EWD");
    }
    // Save still writes the channel table.
    save_file();
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), ewd_text(wanted));
    // The clean-up of a load runs after a text too: a channel marked in use in a bank that is
    // off is freed.
    eep off = wanted;
    off.BANK1_INF = 0x00;
    write_all(tmp.path("off.txt"), dump_text(off));
    open_file(tmp.path("off.txt").c_str());
    EXPECT_EQ(EEPROM.BANK1_FLG[2], 0);
}

TEST_F(file_command_test, a_text_open_refuses_leaves_the_image_as_it_was)
{
    std::string broken = dump_text(settled_image(0x17));
    // Replaces 16 characters: the 14 of "Volume level: " and the two digits after it. The rest of
    // the dump stays valid, so the one bad value must be enough to refuse the whole.
    broken.replace(broken.find("Volume level: "), 16, "Volume level: loud");
    const std::string whole = dump_text(settled_image(0x17));
    struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"a partial text", "Volume level: 02\n"},
        {"a partial JSON", "{\"general\": {\"volume_level\": \"02\"}}"},
        {"a whole text with a fault", broken},
        {"a whole text cut short", whole.substr(0, whole.size() / 2)},
        {"a CSV channel list", "Location,Name,Frequency\r\n101,A,145.5\r\n"},
        {"a CSV list with a byte order mark", "\xEF\xBB\xBF# exported\nFrequency,Duplex\n145.5,\n"},
        {"bytes", std::string("\x01\x02\xFF\n", 4)},
    };
    for (const auto &c : cases) {
        // The image is left unsettled on purpose, with a flag set in a bank that is off. A refused
        // load that still ran the clean-up would clear the flag and fail the comparison.
        settled_image(0x99);
        EEPROM.BANK1_INF = 0x00;
        EEPROM.BANK1_FLG[3] = 1;
        const eep before = EEPROM;
        write_all(tmp.path("case.txt"), c.text);
        shots.clear();
        // Closes the error panel. If no panel came up, the key would stay in the queue and be
        // caught by the keys_left check.
        feed({keys::enter});
        open_file(tmp.path("case.txt").c_str());
        EXPECT_TRUE(same(EEPROM, before)) << c.what;
        EXPECT_TRUE(shown(" File Data Format Error ")) << c.what;
        EXPECT_TRUE(shown("<F1 Help, any other key to continue>")) << c.what;
        EXPECT_EQ(hl().keys_left(), 0u) << c.what;
    }
}

TEST_F(file_command_test, a_faulty_or_missing_file_leaves_the_image_as_it_was)
{
    const std::string good = ewd_text(settled_image(0x17));
    std::string wrong_address = good;
    // Adding 2 skips the CR LF, so the four address digits are replaced and the address 0020 comes
    // where 0010 is due.
    wrong_address.replace(wrong_address.find("\r\n0010:") + 2, 4, "0020");
    std::string no_colon = good;
    // Two characters of CR LF and four address digits come before the colon, hence 6.
    no_colon[no_colon.find("\r\n0030:") + 6] = '-';
    // Damaged data pairs and lengths on the line of address 0040.
    const std::size_t line6 = good.find("\r\n0040:") + 2;
    // The address and its colon take 5 characters, so this spoils the first data pair. Offset 35
    // below is 5 + 15 * 2, the sixteenth pair, and 37 is the place right after it.
    std::string pair_gg = good;
    pair_gg.replace(line6 + 5, 2, "GG");
    std::string two_short = good;
    two_short.erase(line6 + 35, 2);
    std::string two_more = good;
    two_more.insert(line6 + 37, "00");
    struct {
        const char *what;
        std::string text;
        const char *message;
    } cases[] = {
        {"address out of sequence", wrong_address, " File Data Format Error "},
        {"missing colon", no_colon, " File Data Format Error "},
        {"a pair GG", pair_gg, " File Data Format Error "},
        {"a data line two digits short", two_short, " File Data Format Error "},
        {"a data line with two digits more", two_more, " File Data Format Error "},
        {"short file", good.substr(0, good.size() / 2), " File Data Format Error "},
        {"header only", std::string(ewd_header) + "\r\n", " File Data Format Error "},
        {"missing", "", "File Not Found or Cannot Open File"},
    };
    for (const auto &c : cases) {
        // A channel typed into bank 1 while the bank is off: the clean-up after a load would
        // blank it, so a failed Open must not run it.
        settled_image(0x99);
        EEPROM.BANK1_INF = 0x00;
        EEPROM.BANK1_FLG[3] = 1;
        EEPROM.B_CH[0][3].RXF[1] = 0x55;
        const eep before = EEPROM;
        const std::string name = tmp.path(std::string("case.ewd"));
        // All cases share one name, so the file of the case before must go; the "missing" case
        // depends on it.
        std::remove(name.c_str());
        if (std::string(c.what) != "missing") {
            write_all(name, c.text);
        }
        shots.clear();
        feed({keys::enter}); // acknowledges the error panel
        open_file(name.c_str());
        EXPECT_TRUE(same(EEPROM, before)) << c.what;
        EXPECT_TRUE(shown(c.message)) << c.what;
        EXPECT_EQ(hl().keys_left(), 0u) << c.what;
    }
}

TEST_F(file_command_test, open_runs_ch_init_after_a_load_but_esc_and_a_failure_do_not)
{
    // ch_init is left out here, so the flag stays set in EEPROM and is written to the file as
    // well. It can then serve as a sign of whether the clean-up ran.
    data_init();
    EEPROM.BANK1_FLG[0] = 1; // bank 1 is off: ch_init clears the flag
    write_all(tmp.path("flag.ewd"), ewd_text(EEPROM));
    // With a null name open_file asks for one in its panel, and Esc leaves that panel without
    // loading.
    feed({keys::esc});
    open_file(nullptr);
    EXPECT_EQ(EEPROM.BANK1_FLG[0], 1);
    EXPECT_TRUE(shown("OPEN FILE"));
    EXPECT_TRUE(shown(" Tab Next Field  Shift-Tab Previous Field"));
    feed({keys::enter});
    open_file(tmp.path("missing.ewd").c_str());
    EXPECT_EQ(EEPROM.BANK1_FLG[0], 1);
    // The file holds the same bytes as EEPROM, so the load itself changes nothing. The flag going
    // to 0 can come only from the clean-up after it.
    open_file(tmp.path("flag.ewd").c_str());
    EXPECT_EQ(EEPROM.BANK1_FLG[0], 0);
    EXPECT_EQ(hl().keys_left(), 0u);
}

TEST_F(file_command_test, open_through_the_panel)
{
    const eep wanted = settled_image(0x55);
    write_all(tmp.path("Radio.ewd"), ewd_text(wanted));
    data_init();
    ch_init();
    // "radio.ewd" does not exist (the file is Radio.ewd): the name keeps its case.
    type("radio.ewd");
    // The first Enter confirms the name, the second closes the error panel.
    feed({keys::enter, keys::enter});
    open_file(nullptr);
    EXPECT_TRUE(shown("File Not Found or Cannot Open File"));
    shots.clear();
    type("Radio.ewd");
    feed({keys::enter});
    open_file(nullptr);
    EXPECT_TRUE(same(EEPROM, wanted));
    EXPECT_STREQ(filename, "GW418.EWD");
    ASSERT_GE(filename_history.count, 1);
    // The name typed last is expected at the front of the history.
    EXPECT_STREQ(filename_history.list[0], "Radio.ewd");
}

TEST_F(file_command_test, save_after_start_and_the_overwrite_question)
{
    const eep first = settled_image(0x01);
    save_file();
    EXPECT_EQ(hl().keys_read, 0); // no file yet: no question
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), ewd_text(first));
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")).size(), 10016u);

    // A different image, so that an unchanged file proves that the answer "n" wrote nothing.
    settled_image(0x02);
    type("n");
    save_file();
    EXPECT_TRUE(shown("File Exists.  Overwrite?"));
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), ewd_text(first));

    const eep second = settled_image(0x03);
    type("y");
    save_file();
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), ewd_text(second));
    EXPECT_EQ(hl().keys_left(), 0u);
}

TEST_F(file_command_test, save_as_keeps_the_typed_case_and_becomes_the_current_name)
{
    const eep image = settled_image(0x21);
    type("radio.ewd");
    feed({keys::enter});
    saveas_file();
    EXPECT_STREQ(filename, "radio.ewd");
    EXPECT_EQ(read_all(tmp.path("radio.ewd")), ewd_text(image));
    // Looks for a capitalised copy, which would appear if the typed name had been changed to upper
    // case on the way to the file system.
    EXPECT_FALSE(fs::exists(tmp.path("RADIO.EWD")));
    EXPECT_TRUE(shown("SAVE FILE AS"));
    // Save now writes there, asking first.
    const eep next = settled_image(0x22);
    type("y");
    save_file();
    EXPECT_EQ(read_all(tmp.path("radio.ewd")), ewd_text(next));
}

// Goes through three ways out of Save As: an impossible target, "no" to the overwrite question and
// Esc. The current name must change only after a successful save, so it is checked after each.
TEST_F(file_command_test, save_as_refusals_change_nothing)
{
    fs::create_directory(tmp.path("dir"));
    write_all(tmp.path("old.ewd"), "old file");
    settled_image(0x31);
    // A directory: no question, the message, the names unchanged.
    type(tmp.path("dir"));
    feed({keys::enter, keys::enter});
    saveas_file();
    EXPECT_TRUE(shown("Cannot Open File For Output"));
    // A directory exists too, but it must be refused before the overwrite question is asked.
    EXPECT_FALSE(shown("File Exists.  Overwrite?"));
    EXPECT_STREQ(filename, "GW418.EWD");
    // "No" to the question: nothing written.
    shots.clear();
    type("old.ewd");
    feed({keys::enter});
    type("n");
    saveas_file();
    EXPECT_TRUE(shown("File Exists.  Overwrite?"));
    EXPECT_EQ(read_all(tmp.path("old.ewd")), "old file");
    EXPECT_STREQ(filename, "GW418.EWD");
    // Cancelled: nothing at all.
    feed({keys::esc});
    saveas_file();
    EXPECT_STREQ(filename, "GW418.EWD");
    EXPECT_EQ(hl().keys_left(), 0u);
    const std::vector<std::string> expected = {"dir", "old.ewd"};
    EXPECT_EQ(names_in(tmp.dir), expected);
}

TEST_F(file_command_test, a_name_with_wildcards_is_never_saved_to)
{
    settled_image(0x61);
    for (const char *pattern : {"*.EWD", "a?.ewd"}) {
        shots.clear();
        type(pattern);
        feed({keys::enter, keys::enter}); // the name, then the error panel
        saveas_file();
        EXPECT_TRUE(shown("Cannot Open File For Output")) << pattern;
        EXPECT_FALSE(shown("File Exists.  Overwrite?")) << pattern;
        EXPECT_STREQ(filename, "GW418.EWD") << pattern;
        // A pattern typed here must not be taken over as the file pattern either.
        EXPECT_STREQ(filespec, "*.*") << pattern;
    }
    // Save refuses such a name too, even when a file of that literal name exists.
    write_all(tmp.path("*.EWD"), "literal");
    // Sets the current name directly, since Save As refuses to make such a name current.
    std::snprintf(filename, sizeof filename, "%s", "*.EWD");
    shots.clear();
    feed({keys::enter});
    save_file();
    EXPECT_TRUE(shown("Cannot Open File For Output"));
    EXPECT_FALSE(shown("File Exists.  Overwrite?"));
    EXPECT_EQ(read_all(tmp.path("*.EWD")), "literal");
    EXPECT_EQ(hl().keys_left(), 0u);
    const std::vector<std::string> expected = {"*.EWD"};
    EXPECT_EQ(names_in(tmp.dir), expected);
}

// The image's text has 10016 bytes, so with 100 allowed the save breaks off part way. The cause is
// EFBIG, which has no wording of its own and gives the general message.
TEST_F(file_command_test, a_failed_save_keeps_the_old_file)
{
    write_all(tmp.path("GW418.EWD"), "the old file");
    settled_image(0x41);
    type("y");
    feed({keys::enter}); // the error panel
    {
        // Lifted again before the checks below.
        file_size_limit limit(100);
        save_file();
    }
    EXPECT_TRUE(shown("Cannot Open File For Output"));
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), "the old file");
    const std::vector<std::string> expected = {"GW418.EWD"};
    EXPECT_EQ(names_in(tmp.dir), expected);
}

// The question is still asked, since the file exists, but a "yes" does not override missing write
// permission.
TEST_F(file_command_test, a_read_only_file_is_not_replaced_after_yes)
{
    write_all(tmp.path("GW418.EWD"), "read-only");
    chmod(tmp.path("GW418.EWD").c_str(), 0444);
    settled_image(0x71);
    type("y");
    feed({keys::enter}); // the error panel
    save_file();
    EXPECT_TRUE(shown("File Exists.  Overwrite?"));
    EXPECT_TRUE(shown("Cannot save GW418.EWD: permission denied"));
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), "read-only");
    EXPECT_EQ(hl().keys_left(), 0u);
}

// The image is kept (nothing to lose on Exit) after a load or a save that succeeded, never after
// one that failed.
TEST_F(file_command_test, loads_and_saves_that_succeed_keep_the_image)
{
    const eep good = settled_image(0x11);
    write_all(tmp.path("good.ewd"), ewd_text(good));
    // The first 500 characters make a file that starts correctly and ends too early, so the load
    // fails after some good data.
    write_all(tmp.path("bad.ewd"), ewd_text(good).substr(0, 500));
    data_init();
    mark_image_kept();
    // The field is changed directly and no function is told of it, so image_unsaved can notice the
    // edit only by looking at the image's contents.
    EEPROM.VOL = 6; // an edit
    for (const char *name : {"bad.ewd", "none.ewd"}) {
        feed({keys::enter}); // the message
        open_file(name);
        EXPECT_TRUE(image_unsaved()) << name;
    }
    feed({keys::esc});
    open_file(nullptr);
    EXPECT_TRUE(image_unsaved());
    open_file("good.ewd");
    EXPECT_TRUE(same(EEPROM, good));
    EXPECT_FALSE(image_unsaved());

    EEPROM.VOL = 2;
    // The parent directory does not exist, so the save fails before anything is written, and the
    // edit must still count as unsaved.
    std::snprintf(filename, sizeof filename, "%s", "no/such/dir/x.ewd");
    feed({keys::enter}); // the message
    save_file();
    EXPECT_TRUE(image_unsaved());
    std::snprintf(filename, sizeof filename, "%s", "GW418.EWD");
    save_file();
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), ewd_text(EEPROM));
    EXPECT_FALSE(image_unsaved());

    EEPROM.VOL = 3;
    type("other.ewd");
    feed({keys::enter});
    saveas_file();
    EXPECT_EQ(read_all(tmp.path("other.ewd")), ewd_text(EEPROM));
    EXPECT_FALSE(image_unsaved());
    EXPECT_EQ(hl().keys_left(), 0u);
}

TEST_F(file_command_test, an_existing_file_keeps_its_permissions)
{
    write_all(tmp.path("GW418.EWD"), "old");
    // 0604 is an unusual mode that a newly made file would hardly get by itself, so finding it
    // afterwards means it was carried over.
    chmod(tmp.path("GW418.EWD").c_str(), 0604);
    const eep image = settled_image(0x51);
    type("y");
    save_file();
    EXPECT_EQ(read_all(tmp.path("GW418.EWD")), ewd_text(image));
    struct stat st = {};
    ASSERT_EQ(stat(tmp.path("GW418.EWD").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// Only causes the user can act on have their own wording; the others fall back to the general
// message. An error of 0 is also accepted and gives that message.
TEST(files_save_message, names_the_reason_in_words_and_the_file)
{
    // Makes a path too long for the panel. The expected message has 15 characters up to the dots,
    // the last 24 of the path and 29 for the reason: 15 + 24 + 29 = 68, exactly the limit checked
    // below. Those 24 still hold the whole "/GW418.EWD".
    const std::string deep = "/srv/radios/club/" + std::string(60, 'd') + "/GW418.EWD";
    struct {
        const char *name;
        int err;
        std::string message;
    } cases[] = {
        {"GW418.EWD", ENOSPC, "Cannot save GW418.EWD: no space left on the device"},
        {"GW418.EWD", EDQUOT, "Cannot save GW418.EWD: the disk quota is used up"},
        {"radio.ewd", EACCES, "Cannot save radio.ewd: permission denied"},
        {"radio.ewd", EPERM, "Cannot save radio.ewd: permission denied"},
        {"/mnt/stick/radio.ewd", EROFS, "Cannot save /mnt/stick/radio.ewd: read-only file system"},
        // A long name loses its front, so the panel still shows the reason and the file's name.
        {deep.c_str(), ENOSPC,
         "Cannot save ..." + deep.substr(deep.size() - 24) + ": no space left on the device"},
        // Other failures keep the general message.
        {"GW418.EWD", EFBIG, "Cannot Open File For Output"},
        {"GW418.EWD", EISDIR, "Cannot Open File For Output"},
        {"GW418.EWD", ENOENT, "Cannot Open File For Output"},
        {"GW418.EWD", 0, "Cannot Open File For Output"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(save_failure_message(c.name, c.err), c.message) << c.name << " " << c.err;
        EXPECT_LE(save_failure_message(c.name, c.err).size(), 68u);
    }
}

// A small file system of its own, mounted for one test: a tmpfs of `size`, unmounted and removed
// when the object goes. Mounting needs root (or the capability); without it the tests skip.
class small_file_system
{
  public:
    // A failed mount does not fail the test here; it is only remembered, and the test must ask
    // mounted() before using the directory, which would otherwise lie on the ordinary disk.
    small_file_system(const std::string &dir, const char *size) : dir_(dir)
    {
        fs::create_directory(dir_);
        const std::string options = std::string("size=") + size + ",mode=0755";
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~small_file_system()
    {
        if (mounted_) {
            // MNT_DETACH takes the mount out of the tree even if something still uses it, so the
            // empty mount point can be removed next. Tests hold the object as a local, which makes
            // it go before the temporary directory around it.
            umount2(dir_.c_str(), MNT_DETACH);
        }
        fs::remove(dir_);
    }
    bool mounted() const { return mounted_; }
    bool make_read_only()
    {
        // Remounting changes the flags and keeps the contents, so files the test needs have to be
        // written before this call.
        return mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the file system to the last byte.
    void fill(const std::string &name)
    {
        std::FILE *f = std::fopen((dir_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Without a buffer each write goes to the file system at once, so a full disk is reported
        // by the very call that meets it.
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(4096, 'x');
        // Whole blocks first, for speed, until one no longer fits; the single bytes after that use
        // up what is left.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        while (std::fputc('x', f) != EOF) {
        }
        std::fclose(f);
    }

  private:
    std::string dir_;
    bool mounted_ = false;
};

// Hands the critical error to the real panel, so the key queued by the test decides between Retry
// and Cancel.
int answer_with_the_panel(int code, unsigned short ax)
{
    return cerror_panel(code, ax);
}

// Saves to a real full or read-only file system: the critical-error panel offers Retry and
// Cancel, and after Cancel the message names the reason and the file; the old file stays whole.
class full_disk_test : public file_command_test
{
  protected:
    void SetUp() override
    {
        file_command_test::SetUp();
        platform::set_critical_handler(answer_with_the_panel);
    }
    void TearDown() override
    {
        // The handler and the key hook are dropped before the base TearDown. The hook refers to
        // this test object and must not be called once the object is gone.
        platform::set_critical_handler(nullptr);
        hl().on_read = nullptr;
        file_command_test::TearDown();
    }
};

TEST_F(full_disk_test, a_full_disk_is_named_and_keeps_the_old_file)
{
    // A local object, so the file system is unmounted when the test returns, before the fixture
    // deletes the directory it is mounted in.
    small_file_system disk(tmp.path("disk"), "64k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const std::string target = tmp.path("disk/GW418.EWD");
    // The old file must be there before the disk is filled, because afterwards there is no room
    // for it.
    write_all(target, "the old file");
    disk.fill("filler");
    std::snprintf(filename, sizeof filename, "%s", target.c_str());
    settled_image(0x44);
    type("y");           // overwrite
    feed({keys::esc});   // Cancel in the critical-error panel
    feed({keys::enter}); // the message
    save_file();
    EXPECT_TRUE(shown("Critical Error #10"));
    EXPECT_TRUE(shown("\"Write Fault\""));
    EXPECT_TRUE(shown(save_failure_message(target.c_str(), ENOSPC)));
    EXPECT_NE(save_failure_message(target.c_str(), ENOSPC).find("no space left on the device"),
              std::string::npos);
    EXPECT_EQ(read_all(target), "the old file");
    EXPECT_TRUE(image_unsaved());
    const std::vector<std::string> expected = {"GW418.EWD", "filler"};
    // Only the two files made by the test may remain, so the failed save left no temporary file on
    // the full disk.
    EXPECT_EQ(names_in(tmp.path("disk")), expected);
    EXPECT_EQ(hl().keys_left(), 0u);

    // Retry after making room saves.
    shots.clear();
    type("y");
    // The character is in the low byte of the key code: 0x1300 | 'r' is 0x1372.
    feed({static_cast<unsigned short>(0x1300 | 'r')});
    // The "y" is the first key the save reads and the panel's answer the second. When the panel
    // waits, one key more than now has been read, and the hook acts at that moment. Removing the
    // filler earlier would let the first attempt succeed, and no panel would appear.
    const int retry_key = hl().keys_read + 1;
    hl().on_read = [&, retry_key] {
        if (hl().keys_read == retry_key) {
            fs::remove(tmp.path("disk/filler")); // while the panel waits
        }
    };
    save_file();
    EXPECT_TRUE(shown("Critical Error #10"));
    EXPECT_EQ(read_all(target), ewd_text(EEPROM));
    EXPECT_FALSE(image_unsaved());
    EXPECT_EQ(hl().keys_left(), 0u);
}

// A file saved in place (it has a second name) that must grow on a full disk is left as it was:
// the room is asked for before the first byte is overwritten.
TEST_F(full_disk_test, a_file_saved_in_place_is_not_damaged_by_a_full_disk)
{
    small_file_system disk(tmp.path("disk"), "64k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const std::string target = tmp.path("disk/GW418.EWD");
    // The old text has 4096 + 12 = 4108 bytes and the new one 10016. With 4096-byte pages that is
    // two pages against three, so the save cannot fit into the room the file already has.
    const std::string old_text = std::string(4096, 'o') + "the old file";
    write_all(target, old_text);
    // The second name is what makes the save rewrite the file in place, where a late failure would
    // leave a mixture of old and new text.
    ASSERT_EQ(link(target.c_str(), tmp.path("disk/second-name.ewd").c_str()), 0);
    disk.fill("filler");
    std::snprintf(filename, sizeof filename, "%s", target.c_str());
    settled_image(0x45);
    type("y");
    feed({keys::esc, keys::enter});
    save_file();
    EXPECT_TRUE(shown(save_failure_message(target.c_str(), ENOSPC)));
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not two texts of
    // several kilobytes.
    EXPECT_TRUE(read_all(target) == old_text) << "the old file was damaged";
}

TEST_F(full_disk_test, a_read_only_file_system_is_named)
{
    small_file_system disk(tmp.path("disk"), "64k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const std::string target = tmp.path("disk/GW418.EWD");
    write_all(target, "the old file");
    // The old file is already in place. The test cannot go on if the remount fails, since the save
    // would then simply succeed.
    ASSERT_TRUE(disk.make_read_only());
    std::snprintf(filename, sizeof filename, "%s", target.c_str());
    settled_image(0x46);
    type("y");
    // Esc cancels the critical-error panel, then Enter closes the message that names the reason.
    feed({keys::esc, keys::enter});
    save_file();
    EXPECT_TRUE(shown("\"Write Protect\""));
    EXPECT_TRUE(shown(save_failure_message(target.c_str(), EROFS)));
    EXPECT_NE(save_failure_message(target.c_str(), EROFS).find("read-only file system"),
              std::string::npos);
    EXPECT_EQ(read_all(target), "the old file");
    // Save As to a new name there is refused the same way, before the name changes.
    shots.clear();
    const std::string other = tmp.path("disk/other.ewd");
    type(other);
    // The name does not exist yet, so there is no overwrite question: Enter confirms the name, Esc
    // cancels the critical-error panel and Enter closes the message.
    feed({keys::enter, keys::esc, keys::enter});
    saveas_file();
    EXPECT_TRUE(shown(save_failure_message(other.c_str(), EROFS)));
    EXPECT_STREQ(filename, target.c_str());
    EXPECT_EQ(hl().keys_left(), 0u);
}

} // namespace
