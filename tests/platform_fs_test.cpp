#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"

namespace {

void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct same_file_test : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rq417-same-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        if (!dir.empty()) {
            std::system(("rm -rf '" + dir + "'").c_str());
        }
    }
};

TEST_F(same_file_test, one_file_under_every_name_and_two_files_never)
{
    write_text(dir + "/a.ewd", "a");
    write_text(dir + "/b.ewd", "b");
    ASSERT_EQ(link((dir + "/a.ewd").c_str(), (dir + "/hard.ewd").c_str()), 0);
    ASSERT_EQ(symlink("a.ewd", (dir + "/soft.ewd").c_str()), 0);
    ASSERT_EQ(symlink("new.ewd", (dir + "/dangling.ewd").c_str()), 0);
    struct {
        std::string a;
        std::string b;
        bool same;
    } cases[] = {
        {dir + "/a.ewd", dir + "/a.ewd", true},
        {dir + "/a.ewd", dir + "/./a.ewd", true},
        {dir + "/a.ewd", dir + "/hard.ewd", true},
        {dir + "/a.ewd", dir + "/soft.ewd", true},
        {dir + "/a.ewd", dir + "/b.ewd", false},
        {dir + "/a.ewd", dir + "/new.ewd", false},     // one exists, the other not
        {dir + "/new.ewd", dir + "/./new.ewd", true},  // neither yet: same name, same directory
        {dir + "/new.ewd", dir + "/dangling.ewd", true},
        {dir + "/new.ewd", dir + "/other.ewd", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
    }
}

// Inode numbers repeat across devices: /proc and /sys are both inode 1 of their own file
// systems, so only the device tells them apart, for the files themselves and for the
// directories of names not made yet.
TEST(same_file, the_same_inode_on_two_devices_is_two_files)
{
    struct stat p = {};
    struct stat s = {};
    if (stat("/proc", &p) != 0 || stat("/sys", &s) != 0 || p.st_ino != s.st_ino ||
        p.st_dev == s.st_dev) {
        GTEST_SKIP() << "/proc and /sys are not the same inode on two devices here";
    }
    EXPECT_FALSE(platform::same_file("/proc", "/sys"));
    EXPECT_FALSE(platform::same_file("/proc/rq417-none.ewd", "/sys/rq417-none.ewd"));
    EXPECT_TRUE(platform::same_file("/proc", "/proc/."));
}

} // namespace
