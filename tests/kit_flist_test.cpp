#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "kit/base.h"
#include "kit/history.h"
#include "kit/misc.h"
#include "kit/stdpanel/filehelp.h"
#include "platform/headless.h"
#include "support/key_names.h"
#include "support/screen_fixture.h"

namespace fs = std::filesystem;

namespace
{

// The dialog's place on the screen and its parts.
constexpr int top = 2, left = 7;
constexpr int field_row = top + 1, field_col = left + 7;
// The cell positions below are built on this frame corner, so moving the dialog needs a change to
// top and left alone.
constexpr int list_top = top + 3, list_left = left + 1; // the file list's frame
// The names stand at window columns 1 and 16, in slots of 14 cells; the detail line starts under
// the left ones.
constexpr int entry_col[2] = {list_left + 1, list_left + 16};
// The frame's bottom border. With list_top at 5, the names fill rows 6 to 17, which is 12 rows of
// two names, and the border is row 18.
constexpr int info_row = list_top + 13;
constexpr int detail_row = top + 17, detail_col = left + 2;
constexpr int dirs_left = left + 34;

// A directory tree in a fresh directory, which is the current directory meanwhile.
class temp_tree
{
  public:
    // mkdtemp writes the unique name over the X characters in place, so the template must be a
    // writable array. The added slash lets the tests append names directly to dir.
    temp_tree()
    {
        char name[] = "/tmp/rq417-panel-XXXXXX";
        dir = mkdtemp(name);
        dir += "/";
        // Remembered before the change below, so that the destructor can go back.
        old = fs::current_path();
        fs::current_path(dir);
    }
    ~temp_tree()
    {
        // Leaves the directory before deleting it, so the process is not left standing in a
        // directory that no longer exists.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    void file(const std::string &name, std::size_t size = 1) const
    {
        // The temporary stream is closed at the end of the statement, so the full size is on disk
        // when this returns. The parent directory must exist already: tests call mkdir("sub")
        // before file("sub/x.ewd").
        std::ofstream(dir + name) << std::string(size, 'x');
    }
    // Makes missing parents too, so "sub/deeper" needs one call.
    void mkdir(const std::string &name) const { fs::create_directories(dir + name); }

    std::string dir; // ends in '/'

  private:
    fs::path old;
};

// Holds the buffers that the panel edits in place and the snapshots of its screens. The googletest
// framework builds a new fixture for each test, so every test starts with an empty tree, an empty
// history and the pattern *.*. Within one test the history, pattern and snapshots carry over from
// run to run, which is why tests with several runs clear shots in between.
class file_panel_test : public screen_test
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first; the backend is fetched and pointed at this fixture's
        // snapshot list after it.
        screen_test::SetUp();
        probe = &hl();
        probe->snapshots = &shots;
    }
    void TearDown() override
    {
        free_history(&history);
        screen_test::TearDown();
    }
    void keys(std::initializer_list<std::uint16_t> k) { probe->feed(k); }
    void typed(const std::string &t) { probe->type(t); }
    // Puts the starting text into name and opens the panel on it. The keys must be queued before
    // the call, as it returns only when the panel ends. Afterwards name and pattern hold what the
    // panel left in them, and the result is the key that ended it.
    unsigned short run(const std::string &start, int item = 1)
    {
        std::snprintf(name, sizeof name, "%s", start.c_str());
        return file_panel("OPEN FILE", item, name, pattern, &history);
    }
    // Screen text at a cell of the snapshot taken before key number n (from 0).
    std::string shot(std::size_t n, int r, int c, int len) const
    {
        // at() throws when fewer keys were read than the test expects, so the test fails instead
        // of reading past the list.
        return columns(dump_row(shots.at(n), r), c, len);
    }
    const std::string &last() const { return shots.back(); }
    // The File field's text on a screen, without its filler.
    static std::string field_text(const std::string &screen)
    {
        std::string text = columns(dump_row(screen, field_row), field_col, 51);
        // The fillers are stripped in this order, one pass each: first the two filler signs, then
        // the blanks before them. They are UTF-8 strings of several bytes, so whole strings are
        // compared and erased. The size check comes first because the unsigned subtraction would
        // wrap on a shorter text.
        for (const std::string filler : {"∙", "░", " "}) {
            while (text.size() >= filler.size() &&
                   text.compare(text.size() - filler.size(), filler.size(), filler) == 0) {
                text.erase(text.size() - filler.size());
            }
        }
        return text;
    }
    // Searches all snapshots since the last clear, at any place on the screen, so a message that
    // has already been closed is still found.
    bool shown(const std::string &text) const
    {
        for (const auto &s : shots) {
            if (s.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    platform::headless_backend *probe = nullptr;
    std::vector<std::string> shots;
    _history_data history = {};
    // Both the starting text for the panel and the place of its answer; run() cuts longer texts to
    // this size.
    char name[file_name_size] = "";
    char pattern[file_pattern_size] = "*.*";
    temp_tree tree;
};

using platform::keys::alt_d;
constexpr unsigned short ctrl_q = 0x1011;

TEST(file_path_test, normalize_path_resolves_dots)
{
    // A good path comes back with doubled slashes and dots resolved and a slash at its end:
    // "/a/b/.." becomes "/a/". A path that climbs above the root gives 0 and is left as it was,
    // even where its first part could have been resolved, as in "/a/../../".
    struct {
        const char *in;
        int result;
        const char *out;
    } cases[] = {
        {"/a/b/../c/", 1, "/a/c/"},    {"/a/./b/", 1, "/a/b/"}, {"/", 1, "/"},
        {"/a//b/", 1, "/a/b/"},        {"/a/b/..", 1, "/a/"},   {"/../", 0, "/../"},
        {"/a/../../", 0, "/a/../../"},
    };
    for (auto c : cases) {
        // The function rewrites its argument, so each case works on a copy rather than on the
        // literal.
        char path[file_name_size];
        std::strcpy(path, c.in);
        EXPECT_EQ(normalize_path(path), c.result) << c.in;
        EXPECT_STREQ(path, c.out) << c.in;
    }
}

// Calls the path and list functions without opening the panel. The panel fixture is used for its
// tree and for its key count, which shows whether a message box waited for a key.
class modify_path_test : public file_panel_test
{
};

TEST_F(modify_path_test, typed_texts_become_path_and_pattern)
{
    tree.mkdir("sub");
    tree.mkdir("dotted.dir");
    tree.file("A1.ewd");
    // The path ends in a slash, so the first parent_path() only drops that slash and the second
    // drops the directory: "/tmp/x/" becomes "/tmp/x", then "/tmp".
    const std::string parent = fs::path(tree.dir).parent_path().parent_path().string() + "/";
    // An existing directory wins over a pattern, even with a dot in its name. Otherwise a text
    // without a dot is completed: "A" becomes "A*.*", while "ab?", which already has a wildcard,
    // becomes "ab?.*". A leading dot gets a star in front, and an empty text means *.* here.
    struct {
        std::string text;
        std::string path;
        std::string pattern;
    } cases[] = {
        {"A", tree.dir, "A*.*"},
        {"a1", tree.dir, "a1*.*"},
        {"sub", tree.dir + "sub/", "*.*"},
        {"sub/", tree.dir + "sub/", "*.*"},
        {".EWD", tree.dir, "*.EWD"},
        {"*.ewd", tree.dir, "*.ewd"}, // the case stays as typed
        {"abcdefgh", tree.dir, "abcdefgh*.*"},
        {"ab?", tree.dir, "ab?.*"},
        {"x.ewd", tree.dir, "x.ewd"},
        {"..", parent, "*.*"},
        {"sub/..", tree.dir, "*.*"},
        {"dotted.dir", tree.dir + "dotted.dir/", "*.*"},
        {"sub/*.ewd", tree.dir + "sub/", "*.ewd"},
        {tree.dir + "sub/", tree.dir + "sub/", "*.*"},
        {"", tree.dir, "*.*"},
    };
    for (const auto &c : cases) {
        char path[file_name_size];
        // The old content shows that the pattern is replaced even when the text names just a
        // directory.
        char pat[file_pattern_size] = "old";
        // Path is the directory to start from as well as the result, so it is filled again for
        // each case.
        std::snprintf(path, sizeof path, "%s", tree.dir.c_str());
        EXPECT_EQ(modify_path(path, pat, c.text.c_str()), 1) << c.text;
        EXPECT_EQ(std::string(path), c.path) << c.text;
        EXPECT_EQ(std::string(pat), c.pattern) << c.text;
    }
    // A message box would have waited for a key, so a count of 0 proves that none appeared.
    EXPECT_EQ(probe->keys_read, 0); // no message
}

TEST_F(modify_path_test, refusals_leave_path_and_pattern)
{
    struct {
        std::string text;
        const char *message; // null: refused without a message
    } cases[] = {
        {"missing/", "Invalid Directory Specified"},
        {"missing/x.ewd", "Invalid Directory Specified"},
        {"/../", "Invalid Path Specification"},
        {"C:", nullptr},
        {"c:x.ewd", nullptr},
    };
    for (const auto &c : cases) {
        char path[file_name_size];
        char pat[file_pattern_size] = "*.ewd";
        std::snprintf(path, sizeof path, "%s", tree.dir.c_str());
        shots.clear();
        const int before = probe->keys_read;
        // The message waits for its key inside modify_path, so Enter has to be in the queue before
        // the call. Cases without a message get no key, as an unread one would be left for the
        // next case.
        if (c.message) {
            keys({keys::enter});
        }
        EXPECT_EQ(modify_path(path, pat, c.text.c_str()), 0) << c.text;
        EXPECT_EQ(std::string(path), tree.dir) << c.text;
        EXPECT_STREQ(pat, "*.ewd") << c.text;
        if (c.message) {
            EXPECT_TRUE(shown(c.message)) << c.text;
        } else {
            EXPECT_EQ(probe->keys_read, before) << c.text;
        }
    }
}

TEST_F(modify_path_test, lists_tell_a_missing_directory_from_an_empty_one)
{
    tree.mkdir("empty");
    tree.mkdir("sub");
    tree.mkdir(".hidden_dir");
    tree.file("b.ewd", 7);
    char **lines = nullptr, **names = nullptr, **dirs = nullptr;
    // Starting at -1 shows that the failing calls below set the counts to 0 themselves.
    int count = -1, dir_count = -1;
    char drives[26];
    // Filled with ones so that the zeros checked later must have been written by load_dir_list.
    std::memset(drives, 1, sizeof drives);
    // The result tells the two cases apart, not the count: a missing directory gives 0 and an
    // empty one gives 1, both with a count of 0.
    EXPECT_EQ(load_file_list((tree.dir + "missing/*.*").c_str(), &lines, &names, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(load_dir_list((tree.dir + "missing/").c_str(), &dirs, &dir_count, drives), 0);
    EXPECT_EQ(dir_count, 0);
    EXPECT_EQ(load_file_list((tree.dir + "empty/*.*").c_str(), &lines, &names, &count), 1);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(load_file_list((tree.dir + "*.*").c_str(), &lines, &names, &count), 1);
    ASSERT_EQ(count, 1); // directories are not files
    EXPECT_STREQ(names[0], "b.ewd");
    // Twelve cells of name, ten of right-aligned size and one blank make the 23 compared here.
    EXPECT_EQ(std::string(lines[0]).substr(0, 23), "b.ewd                7 ");
    free_file_list(&lines, &names, &count);
    ASSERT_EQ(load_dir_list(tree.dir.c_str(), &dirs, &dir_count, drives), 1);
    std::vector<std::string> got(dirs, dirs + dir_count);
    // The parent comes first and the hidden directory is left out, although hidden files do appear
    // in the file list.
    const std::vector<std::string> expected = {"../", "empty/", "sub/"};
    EXPECT_EQ(got, expected);
    for (char flag : drives) {
        EXPECT_EQ(flag, 0); // no drives on this system
    }
    // The list is released before the same variables receive the next one.
    free_dir_list(&dirs, &dir_count);
    ASSERT_EQ(load_dir_list("/", &dirs, &dir_count, drives), 1);
    for (int k = 0; k < dir_count; ++k) {
        EXPECT_STRNE(dirs[k], "../"); // the root has no parent entry
    }
    free_dir_list(&dirs, &dir_count);
}

TEST_F(modify_path_test, detail_lines_show_size_date_time_and_attributes)
{
    // In these cases an hour up to 12 keeps its number and gets an "a", and a later hour loses 12
    // and gets a "p": 13:00 shows as 01:00p and 23:59 as 11:59p. The year is cut to two digits.
    struct {
        const char *name;
        int year, month, day, hour, minute;
        const char *when;
    } cases[] = {
        {"noon.ewd", 2003, 1, 2, 12, 30, "01-02-03 12:30a"},
        {"night.ewd", 1999, 12, 31, 0, 5, "12-31-99 00:05a"},
        {"one.ewd", 2024, 6, 7, 13, 0, "06-07-24 01:00p"},
        {"late.ewd", 2026, 6, 7, 23, 59, "06-07-26 11:59p"},
    };
    for (const auto &c : cases) {
        tree.file(c.name, 10016);
        std::tm t{};
        // The tm structure counts years from 1900 and months from 0, so June 2024 is 124 and 5.
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        // Lets mktime find out whether summer time applied on that date; a fixed value could shift
        // the hour shown.
        t.tm_isdst = -1;
        const timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
        // The time is set after the file is written, because writing would set it to now. The
        // second entry of times is the modification time.
        ASSERT_EQ(utimensat(AT_FDCWD, (tree.dir + c.name).c_str(), times, 0), 0);
    }
    tree.file(".hidden", 3);
    tree.file("a_rather_long_name.ewd", 5);
    tree.file("z_locked.ewd", 1);
    chmod((tree.dir + "z_locked.ewd").c_str(), 0444); // read-only, also for root
    char **lines = nullptr, **names = nullptr;
    int count = 0;
    ASSERT_EQ(load_file_list((tree.dir + "*.*").c_str(), &lines, &names, &count), 1);
    // The four timed files and the three made after them.
    ASSERT_EQ(count, 7);
    std::vector<std::string> got(lines, lines + count);
    // Fixed positions work because the list is sorted: the dot name comes first and "z_locked.ewd"
    // last.
    EXPECT_EQ(got[0].substr(0, 13), ".hidden      ");
    EXPECT_EQ(got[0].substr(got[0].size() - 2), " H");
    EXPECT_EQ(got[6].substr(0, 13), "z_locked.ewd ");
    EXPECT_EQ(got[6].substr(got[6].size() - 2), " R");
    // A long name is whole in its line and in the names.
    EXPECT_EQ(got[1].substr(0, 23), "a_rather_long_name.ewd ");
    EXPECT_STREQ(names[1], "a_rather_long_name.ewd");
    for (const auto &c : cases) {
        // Names and lines run in parallel, so the index found in one serves the other. Comparing
        // with a std::string compares the characters, not the pointers. A name that is not found
        // gives count, which the assertion stops before it is used as an index.
        const auto at = std::find(names, names + count, std::string(c.name)) - names;
        ASSERT_LT(at, count) << c.name;
        const std::string line = lines[at];
        // The padding is unsigned, so names in this table must not exceed 12 characters. "one.ewd"
        // has 7 and gets 5 blanks.
        EXPECT_EQ(line, std::string(c.name) + std::string(12 - std::strlen(c.name), ' ') +
                            "     10016  " + c.when + " ")
            << c.name;
    }
    free_file_list(&lines, &names, &count);
}

TEST_F(modify_path_test, names_are_shown_in_code_page_437_and_used_whole)
{
    struct {
        const char *name;
        const char *shown; // the first 12 cells of the line
    } cases[] = {
        {"caf\xc3\xa9.ewd", "caf\x82.ewd    "},           // é is in code page 437
        {"\xe6\x97\xa5\xe6\x9c\xac.ewd", "??.ewd      "}, // these characters are not
        {"\xe2\x98\xba\xc2\xb0.ewd", "\x01\xf8.ewd      "},  // a picture and a sign that are
        {"bad\xff\xc3.ewd", "bad??.ewd   "},              // bytes that are not UTF-8
    };
    for (const auto &c : cases) {
        tree.file(c.name, 7);
    }
    char **lines = nullptr, **names = nullptr;
    int count = 0;
    ASSERT_EQ(load_file_list((tree.dir + "*.*").c_str(), &lines, &names, &count), 1);
    ASSERT_EQ(count, 4);
    for (const auto &c : cases) {
        // The search uses the original bytes, which shows that names keeps them unconverted, so
        // the file can still be opened by that name.
        const auto at = std::find(names, names + count, std::string(c.name)) - names;
        ASSERT_LT(at, count) << c.name;
        const std::string line = lines[at];
        EXPECT_EQ(line.substr(0, 23), std::string(c.shown) + "         7 ") << c.name;
    }
    free_file_list(&lines, &names, &count);
}

TEST_F(file_panel_test, a_name_outside_ascii_shows_as_its_characters)
{
    tree.file("caf\xc3\xa9.ewd", 10016);
    keys({keys::esc});
    run("caf\xc3\xa9.ewd");
    ASSERT_EQ(shots.size(), 1u);
    // The snapshot is UTF-8 again, so the accented letter is two bytes in the string but one of
    // the 12 cells.
    EXPECT_EQ(shot(0, list_top + 1, entry_col[0], 12), "caf\xc3\xa9.ewd    ");
    EXPECT_EQ(shot(0, detail_row, detail_col, 23), "caf\xc3\xa9.ewd         10016 ");
}

TEST_F(file_panel_test, opens_on_the_current_directory_with_its_layout)
{
    tree.file("GW418.EWD", 10016);
    tree.file("other.ewd");
    tree.mkdir("sub");
    probe->on_read = [&]() {
        if (probe->keys_read != 0) {
            return;
        }
        // The File field focused, the file list at rest with the File text's file selected.
        EXPECT_EQ(attr(list_top, list_left), color_data.not_select_color);
        EXPECT_EQ(attr(list_top + 1, entry_col[0]), color_data.checkbox_bold_color);
        EXPECT_EQ(attr(list_top + 1, entry_col[1]), color_data.not_select_color);
    };
    keys({keys::esc});
    EXPECT_EQ(key_code{run("GW418.EWD")}, key_code{keys::esc});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shot(0, top, left + 27, 9), "OPEN FILE");
    EXPECT_EQ(shot(0, field_row, left + 1, 5), "File:");
    EXPECT_EQ(shot(0, field_row, field_col, 10), "GW418.EWD ");
    EXPECT_EQ(shot(0, list_top, list_left + 1, static_cast<int>(tree.dir.size()) + 3),
              tree.dir + "*.*");
    EXPECT_EQ(shot(0, list_top + 1, entry_col[0], 12), "GW418.EWD   ");
    EXPECT_EQ(shot(0, list_top + 1, entry_col[1], 12), "other.ewd   ");
    EXPECT_EQ(shot(0, detail_row, detail_col, 23), "GW418.EWD        10016 ");
    EXPECT_EQ(shot(0, list_top, dirs_left, 13), "┌Directories─");
    EXPECT_EQ(shot(0, list_top + 1, dirs_left, 4), "►../");
    EXPECT_EQ(shot(0, list_top + 2, dirs_left + 1, 4), "sub/");
    EXPECT_EQ(shot(0, top + 4, left + 51, 9), "OK<ENTER>");
    EXPECT_EQ(shot(0, top + 6, left + 51, 11), "Cancel<ESC>");
    EXPECT_EQ(shot(0, top + 10, left + 51, 8), "Help<F1>");
    // The info line: free space, then the file count in the bottom border.
    const std::string info = shot(0, info_row, list_left + 1, 20);
    EXPECT_NE(info.find("K═2 files═"), std::string::npos) << info;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(info[0]))) << info;
    // Esc gives nothing back and adds no history.
    EXPECT_STREQ(name, "GW418.EWD");
    EXPECT_EQ(history.count, 0);
    EXPECT_EQ(row(0), std::string(80, ' ')); // the " WORKING " cells are back
}

TEST_F(file_panel_test, working_is_shown_while_the_directory_is_read)
{
    tree.file("GW418.EWD");
    tree.mkdir("sub");
    int shown_working = 0;
    // The sign appears and goes between two key reads, where no snapshot is taken, so it is
    // counted as frames are presented.
    probe->on_present = [&]() {
        if (text(0, 69, 9) == " WORKING ") {
            EXPECT_EQ(attr(0, 69), color_data.working_color);
            ++shown_working;
        }
    };
    keys({keys::esc});
    run("GW418.EWD");
    EXPECT_EQ(shown_working, 1); // while the panel is built
    shown_working = 0;
    typed("sub");
    keys({keys::tab, keys::esc});
    run("GW418.EWD");
    EXPECT_EQ(shown_working, 2); // and again while the typed directory is applied
    // The hook refers to a local variable, so it is removed before that variable ends.
    probe->on_present = nullptr;
    EXPECT_EQ(row(0), std::string(80, ' '));
}

TEST_F(file_panel_test, focus_keys_wrap_and_space_on_cancel_cancels)
{
    tree.file("GW418.EWD");
    probe->record_frames = true;
    using platform::keys::alt_f;
    // The cell the cursor stands on while each item has the focus: the File field, the OK,
    // Cancel and Help buttons.
    struct {
        unsigned short key; // the key taken from this focus
        int row, col;       // where the cursor stood when it was read
        const char *focus;
    } steps[] = {
        {keys::shift_tab, field_row, -1, "File field"}, // Shift-Tab from 1 wraps to 6
        {keys::tab, top + 10, left + 51, "Help"},       // Tab from 6 wraps to 1
        {keys::shift_tab, field_row, -1, "File field"},
        {keys::down, top + 10, left + 51, "Help"}, // Down from 6 wraps to 4
        {keys::up, top + 4, left + 51, "OK"},      // Up from 4 wraps to 6
        {keys::right, top + 10, left + 51, "Help"}, // Right from 6 wraps to 4
        {keys::grey_right, top + 4, left + 51, "OK"},
        {keys::left, top + 6, left + 51, "Cancel"},
        {keys::grey_left, top + 4, left + 51, "OK"},
        {alt_f, top + 10, left + 51, "Help"}, // Alt-F to the File field
        {keys::shift_tab, field_row, -1, "File field"},
        {keys::shift_tab, top + 10, left + 51, "Help"},
        {keys::space, top + 6, left + 51, "Cancel"}, // Space on Cancel is Esc
    };
    std::vector<unsigned short> script;
    for (const auto &step : steps) {
        script.push_back(step.key);
    }
    probe->feed(script);
    EXPECT_EQ(key_code{run("GW418.EWD")}, key_code{keys::esc});
    ASSERT_EQ(probe->frames.size(), std::size(steps));
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        const auto &cursor = probe->frames[k].cursor;
        EXPECT_EQ(cursor.row, steps[k].row) << "key " << k << " on " << steps[k].focus;
        if (steps[k].col >= 0) {
            EXPECT_EQ(cursor.col, steps[k].col) << "key " << k << " on " << steps[k].focus;
        }
    }
    EXPECT_STREQ(name, "GW418.EWD");
    EXPECT_EQ(history.count, 0);
}

TEST_F(file_panel_test, esc_f1_and_enter_show_their_buttons_pressed)
{
    tree.file("GW418.EWD");
    // A pressed button: a blank where its face began, its label one cell to the right in the
    // highlight colour, no shadow below.
    std::vector<std::string> pressed;
    probe->on_present = [&]() {
        struct {
            int row;
            const char *label;
        } buttons[] = {{top + 4, "OK<ENTER>"}, {top + 6, "Cancel<ESC>"}, {top + 10, "Help<F1>"}};
        for (const auto &b : buttons) {
            const int length = static_cast<int>(std::strlen(b.label));
            if (text(b.row, left + 51, length + 1) == std::string(" ") + b.label &&
                attr(b.row, left + 51) == color_data.menu_text_color &&
                attr(b.row, left + 52) == color_data.menu_highlight_color &&
                text(b.row + 1, left + 52, length) == std::string(length, ' ')) {
                pressed.push_back(b.label);
            }
        }
    };
    keys({keys::f1, keys::esc, keys::esc}); // F1 opens the help, whose Esc closes it
    EXPECT_EQ(key_code{run("GW418.EWD")}, key_code{keys::esc});
    keys({keys::enter});
    EXPECT_EQ(key_code{run("GW418.EWD")}, key_code{keys::enter});
    probe->on_present = nullptr;
    const std::vector<std::string> expected = {"Help<F1>", "Cancel<ESC>", "OK<ENTER>"};
    EXPECT_EQ(pressed, expected);
}

TEST_F(file_panel_test, a_typed_partial_name_lists_what_starts_with_it)
{
    tree.file("b.ewd");
    tree.file("Alpha.ewd");
    tree.file("apple.txt");
    // Typing replaces the starting text, so the field holds "a" and not "GW418.EWDa". Tab then
    // leaves the field, which applies it.
    typed("a");
    keys({keys::tab, keys::esc});
    run("GW418.EWD");
    // After Tab: pattern a*.*, both a-names (case ignored), File text = path + the first.
    EXPECT_EQ(
        columns(dump_row(last(), list_top), list_left + 1, static_cast<int>(tree.dir.size()) + 4),
        tree.dir + "a*.*");
    EXPECT_EQ(columns(dump_row(last(), list_top + 1), entry_col[0], 12), "Alpha.ewd   ");
    EXPECT_EQ(columns(dump_row(last(), list_top + 1), entry_col[1], 12), "apple.txt   ");
    EXPECT_EQ(
        columns(dump_row(last(), field_row), field_col, static_cast<int>(tree.dir.size()) + 9),
        tree.dir + "Alpha.ewd");
    EXPECT_NE(dump_row(last(), info_row).find("═2 files═"), std::string::npos);
}

TEST_F(file_panel_test, a_typed_directory_is_entered_and_the_name_returned_is_the_file_text)
{
    tree.mkdir("sub");
    tree.file("sub/x.ewd");
    tree.file("sub/y.ewd");
    typed("sub");
    keys({keys::tab, keys::right, keys::enter});
    EXPECT_EQ(key_code{run("GW418.EWD")}, key_code{keys::enter});
    EXPECT_EQ(std::string(name), tree.dir + "sub/y.ewd");
    EXPECT_STREQ(pattern, "*.*");
    ASSERT_EQ(history.count, 1);
    EXPECT_EQ(std::string(history.list[0]), tree.dir + "sub/y.ewd");
    // A name typed and confirmed is returned as typed, not joined to the path.
    shots.clear();
    typed("new.ewd");
    keys({keys::enter});
    EXPECT_EQ(key_code{run("GW418.EWD")}, key_code{keys::enter});
    EXPECT_STREQ(name, "new.ewd");
    EXPECT_EQ(history.count, 2);
}

TEST_F(file_panel_test, the_parent_entry_and_typed_dots_reach_the_parent)
{
    tree.mkdir("sub/deeper");
    // Enter on "../" in the directory list.
    keys({alt_d, keys::enter, keys::esc});
    run(tree.dir + "sub/deeper/");
    EXPECT_EQ(field_text(last()), tree.dir + "sub/");
    // A typed "..".
    shots.clear();
    typed("..");
    keys({keys::tab, keys::esc});
    run(tree.dir + "sub/");
    EXPECT_EQ(field_text(last()), tree.dir);
    // Ctrl-Backspace from the directory list.
    shots.clear();
    keys({alt_d, keys::ctrl_backspace, keys::esc});
    run(tree.dir + "sub/deeper/");
    EXPECT_EQ(field_text(last()), tree.dir + "sub/");
}

TEST_F(file_panel_test, an_edit_replaced_by_a_rebuild_is_not_applied_later)
{
    tree.mkdir("sub/deeper");
    tree.file("sub/a.ewd");
    tree.file("sub/b.ewd");
    // After typing in the File field: keys that move to sub/, then reach the file list.
    struct {
        const char *how;
        std::vector<std::uint16_t> keys;
    } cases[] = {
        {"directory list", {alt_d, keys::enter, keys::shift_tab, keys::enter}},
        {"Ctrl-Backspace", {keys::ctrl_backspace, keys::tab, keys::enter}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        shots.clear();
        typed("x");
        probe->feed(c.keys);
        EXPECT_EQ(key_code{run(tree.dir + "sub/deeper/")}, key_code{keys::enter});
        // The list kept the pattern *.* of the new directory; the File text was not applied.
        EXPECT_EQ(columns(dump_row(last(), list_top + 1), entry_col[0], 5), "a.ewd");
        EXPECT_EQ(columns(dump_row(last(), list_top + 1), entry_col[1], 5), "b.ewd");
        EXPECT_EQ(std::string(name), tree.dir + "sub/a.ewd");
        EXPECT_STREQ(pattern, "*.*");
    }
}

TEST_F(file_panel_test, ctrl_backspace_at_the_root_is_refused)
{
    // Ctrl-Backspace brings up the message, Enter closes it, and Esc closes the panel, which is
    // still at the root.
    keys({keys::ctrl_backspace, keys::enter, keys::esc});
    run("/");
    EXPECT_TRUE(shown("Invalid Path Specification"));
    EXPECT_EQ(columns(dump_row(last(), list_top), list_left + 1, 4), "/*.*");
    EXPECT_EQ(last().find("../"), std::string::npos); // the root has no parent entry
}

TEST_F(file_panel_test, drive_keys_find_no_drive)
{
    tree.file("a.ewd");
    keys({ctrl_q, keys::esc});
    run("GW418.EWD");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0], shots[1]);
    // A typed drive cannot be queried: the panel does not open, and says nothing.
    shots.clear();
    EXPECT_EQ(key_code{run("C:X.EWD")}, key_code{keys::esc});
    EXPECT_TRUE(shots.empty());
    EXPECT_STREQ(name, "C:X.EWD");
}

TEST_F(file_panel_test, a_directory_without_files)
{
    tree.mkdir("empty");
    tree.file("a.ewd");
    typed("empty");
    keys({keys::tab, keys::enter});
    EXPECT_EQ(key_code{run("GW418.EWD")}, key_code{keys::enter});
    EXPECT_EQ(columns(dump_row(last(), list_top + 1), entry_col[0], 17), "No Files Found...");
    EXPECT_NE(dump_row(last(), info_row).find("K═0 files═"), std::string::npos);
    EXPECT_EQ(columns(dump_row(last(), detail_row), detail_col, 10), std::string(10, ' '));
    EXPECT_EQ(std::string(name), tree.dir + "empty/");
}

TEST_F(file_panel_test, a_missing_starting_directory_keeps_the_panel_shut)
{
    keys({keys::enter});
    EXPECT_EQ(key_code{run("missing/x.ewd")}, key_code{keys::esc});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("Invalid Directory Specified"), std::string::npos);
    EXPECT_EQ(shots[0].find("OPEN FILE"), std::string::npos);
}

// Thirty files do not fit in the 24 places of the list, so its view has to scroll. The two-digit
// numbers make name order equal to number order. Names run across the rows: odd numbers stand on
// the left and even ones on the right.
class thirty_files_test : public file_panel_test
{
  protected:
    void SetUp() override
    {
        file_panel_test::SetUp();
        // The directory comes first, as writing the files does not create it.
        tree.mkdir("many");
        for (int k = 1; k <= 30; ++k) {
            char n[16];
            std::snprintf(n, sizeof n, "many/f%02d.ewd", k);
            tree.file(n);
        }
    }
    // The names shown in the first row of the list.
    std::string first_row(const std::string &screen) const
    {
        return columns(dump_row(screen, list_top + 1), entry_col[0], 3) + " " +
               columns(dump_row(screen, list_top + 1), entry_col[1], 3);
    }
};

TEST_F(thirty_files_test, end_and_type_ahead_move_the_view)
{
    // The number of keys already read tells where the script stands: 2 is after Tab and End, and 5
    // is after Home, "f" and "2" as well.
    probe->on_read = [&]() {
        if (probe->keys_read == 2) {
            // After End: entry 30 is the last one, right column of row 12, highlighted over the
            // 14 cells of its slot, and the focused list's frame is lit.
            EXPECT_EQ(attr(list_top + 12, entry_col[1] - 1), color_data.not_select_color);
            EXPECT_EQ(attr(list_top + 12, entry_col[1]), color_data.menu_highlight_color);
            EXPECT_EQ(attr(list_top + 12, entry_col[1] + 13), color_data.menu_highlight_color);
            EXPECT_EQ(attr(list_top + 12, entry_col[0]), color_data.not_select_color);
            EXPECT_EQ(attr(list_top, list_left), color_data.checkbox_bold_color);
            EXPECT_EQ(platform::cursor().col, entry_col[1]);
        }
        if (probe->keys_read == 5) {
            // "f2" typed: entry 20, right column of row 10, the cursor after the prefix.
            EXPECT_EQ(platform::cursor().row, list_top + 10);
            EXPECT_EQ(platform::cursor().col, entry_col[1] + 2);
        }
    };
    keys({keys::tab, keys::end, keys::home});
    typed("f25");
    keys({keys::esc});
    run(tree.dir + "many/");
    ASSERT_EQ(shots.size(), 7u);
    // Entry 30 is in the 15th row of names. With 12 rows in view the first one shown is the 4th,
    // which starts with entry 7.
    EXPECT_EQ(first_row(shots[2]), "f07 f08");
    EXPECT_EQ(columns(dump_row(shots[2], list_top + 12), entry_col[1], 3), "f30");
    EXPECT_NE(dump_row(shots[2], field_row).find(tree.dir + "many/f30.ewd"), std::string::npos);
    EXPECT_EQ(first_row(shots[3]), "f01 f02"); // Home
    EXPECT_EQ(first_row(shots[5]), "f01 f02"); // "f2": entry 20 is in view
    // Entry 25 is in the 13th row of names, one more than fits, so the view moves down by one row.
    EXPECT_EQ(first_row(shots[6]), "f03 f04"); // "f25": entry 25 scrolls the view to 3
    EXPECT_NE(dump_row(shots[6], field_row).find(tree.dir + "many/f25.ewd"), std::string::npos);
    EXPECT_EQ(columns(dump_row(shots[6], detail_row), detail_col, 7), "f25.ewd");
    // The scroll bar stands in the right border.
    EXPECT_EQ(columns(dump_row(shots[6], list_top + 1), list_left + 30, 1), "↑");
}

TEST_F(thirty_files_test, a_starting_name_beyond_the_view_scrolls_it_into_the_last_row)
{
    keys({keys::esc});
    run(tree.dir + "many/f25.ewd");
    // Pattern f25.ewd is replaced by the caller's *.*; entry 25 is chosen and shown last.
    EXPECT_EQ(first_row(last()), "f03 f04");
    // An odd entry, so it stands in the left column.
    EXPECT_EQ(columns(dump_row(last(), list_top + 12), entry_col[0], 3), "f25");
    EXPECT_EQ(columns(dump_row(last(), field_row), field_col, 5), tree.dir.substr(0, 5));
}

TEST_F(thirty_files_test, start_item_two_fills_the_file_text_from_the_list)
{
    keys({keys::pgdn, keys::enter});
    std::snprintf(pattern, sizeof pattern, "unused");
    EXPECT_EQ(key_code{run(tree.dir + "many/*.ewd", 2)}, key_code{keys::enter});
    EXPECT_NE(dump_row(shots[0], field_row).find(tree.dir + "many/f01.ewd"), std::string::npos);
    EXPECT_EQ(std::string(name), tree.dir + "many/f23.ewd"); // PgDn: 22 entries on
    EXPECT_STREQ(pattern, "*.ewd");
}

} // namespace

namespace
{

// A terminal's paste in the file panel: in the file list it chooses nothing (its letters do not
// jump to a name, its line end does not take one) and row 24 says so until the next key; in the
// File field it is typed, without its line end, and Enter then takes the name.
TEST_F(file_panel_test, a_paste_is_no_key_in_the_file_list_and_typed_in_the_file_field)
{
    tree.file("A.EWD");
    tree.file("B.EWD");
    probe->paste("B.EWD\r");
    keys({keys::shift_tab});
    probe->paste("new.ewd\r\n");
    keys({keys::enter});
    EXPECT_EQ(run("", 2), keys::enter);
    // Before the key after the paste: the list still on A.EWD, the note on row 24.
    EXPECT_EQ(dump_row(shots.at(1), 24).substr(0, 29), " " + std::string(paste_note()));
    EXPECT_NE(shot(1, list_top + 1, entry_col[0], 5).find("A.EWD"), std::string::npos);
    EXPECT_NE(dump_row(shots.at(2), 24).substr(0, 29), " " + std::string(paste_note()));
    EXPECT_STREQ(name, "new.ewd");
}

} // namespace
