/*
 * Opens text files through platform::text_file and checks what the caller gets back. Three paths
 * that cannot be opened as text must each give a false outcome with an exact errno and message and
 * leave the object closed; a real file must open without error and hand out its first character.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/textfile.h"

namespace
{

// An open that fails says why, with the errno, and errno stays set for callers that read it.
TEST(text_file, a_failed_open_gives_the_reason)
{
    char dir[] = "/tmp/rq417-textfile-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/HELP.GLB";
    std::ofstream(file) << "VERSION,T,1\r\n";
    struct {
        std::string name;
        int error;
        std::string message;
    } cases[] = {
        {std::string(dir) + "/none", ENOENT,
         "cannot open " + std::string(dir) + "/none: No such file or directory"},
        {dir, EISDIR, "cannot open " + std::string(dir) + ": Is a directory"},
        {"/dev/null", EINVAL, "cannot open /dev/null: Invalid argument"},
    };
    for (const auto &c : cases) {
        platform::text_file f;
        // Cleared first, so that a value left by an earlier case cannot pass for this one's.
        errno = 0;
        const platform::outcome opened = f.open(c.name.c_str());
        EXPECT_FALSE(opened.ok()) << c.name;
        EXPECT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error, c.error) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        EXPECT_EQ(opened.message, c.message);
        EXPECT_FALSE(f.is_open());
    }
    platform::text_file f;
    const platform::outcome opened = f.open(file.c_str());
    EXPECT_TRUE(opened.ok());
    EXPECT_EQ(opened.error, 0);
    EXPECT_EQ(opened.message, "");
    EXPECT_EQ(f.get(), 'V');
    f.close();
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(file.c_str());
    rmdir(dir);
}

} // namespace
