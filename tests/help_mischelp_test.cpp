/*
 * Checks four parts of the help code: finding a chapter and a search text in a file, splitting a
 * link text, loading the global values, and indexing the links of a page. File tests write a small
 * help file through help_dir and compare what comes back, while the link index tests build their
 * chain by hand. Much of the state lies outside the tests, in help_file, global_list, start_link
 * and end_link. The fixtures for globals and links therefore empty their lists after each test,
 * and the globals fixture also restores the working directory it changed.
 */
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "help/mischelp.h"
#include "support/help_files.h"
#include "support/screen_fixture.h"

namespace
{

// Gathers the out parameters of one get_help_info call, so a test can keep several results side by
// side and compare them by value.
struct lookup {
    int result = 0;
    std::string title;
    long offset = 0;
    int lines = 0;
    int search_line = 0;
    int found = 0;
};

// Each call starts from zeroed outputs and a title buffer filled with title_before, so a test can
// tell a title that was written from one that was left alone.
lookup look_up(const std::string &file, const char *chapter, const char *search = "",
               const char *title_before = "")
{
    lookup l;
    char title[help_title_size];
    std::snprintf(title, sizeof title, "%s", title_before);
    l.result = get_help_info(file.c_str(), chapter, search, title, &l.offset, &l.lines,
                             &l.search_line, &l.found);
    l.title = title;
    return l;
}

class help_lookup_test : public screen_test
{
  protected:
    help_dir dir;
};

TEST_F(help_lookup_test, finds_a_chapter_by_its_whole_name)
{
    // BANK_SELECT comes before BANK on purpose: a lookup that compared only the leading letters
    // would stop there and give three lines instead of two.
    const std::string text = "preamble, never shown\n" +
                             chapter("BANK_SELECT", "Bank selection", {"a", "b", "c"}) +
                             chapter("BANK", "The bank", {"one", "two"}) +
                             chapter("BARE", "", {"x"});
    const std::string file = dir.write("T.HLP", text);

    lookup bank = look_up(file, "BANK");
    EXPECT_EQ(bank.result, 1);
    EXPECT_EQ(bank.title, "The bank");
    EXPECT_EQ(bank.lines, 2);
    // The offset is the byte position of the first body line (CR LF counted as two bytes).
    const std::string crlf_head = "preamble, never shown\r\n\fBANK_SELECT Bank selection\r\n"
                                  "a\r\nb\r\nc\r\n\fBANK The bank\r\n";
    // The four parts of the head are 23 + 29 + 9 + 16 bytes, so the expected offset is 77.
    // Counting each line end as one byte would give 71.
    EXPECT_EQ(bank.offset, static_cast<long>(crlf_head.size()));

    lookup select = look_up(file, "BANK_SELECT");
    EXPECT_EQ(select.result, 1);
    EXPECT_EQ(select.title, "Bank selection");
    EXPECT_EQ(select.lines, 3);

    // A chapter line with the name only leaves the title as it was.
    lookup bare = look_up(file, "BARE", "", "earlier");
    EXPECT_EQ(bare.result, 1);
    EXPECT_EQ(bare.title, "earlier");
    EXPECT_EQ(bare.lines, 1);

    // A prefix of a stored name is no match and gives 0, which stays distinct from the -1 for a
    // file that is not there.
    EXPECT_EQ(look_up(file, "BAN").result, 0);
    EXPECT_EQ(look_up(file, "bank").result, 0); // case counts
    EXPECT_EQ(look_up(dir.path() + "MISSING.HLP", "BANK").result, -1);
}

TEST_F(help_lookup_test, the_last_chapter_runs_to_the_end_of_the_file)
{
    // The text stops without a line end after "last", and that unfinished line must still be
    // counted.
    const std::string file = dir.write("T.HLP", chapter("A", "a", {"1"}) + "\fZ z\nlast");
    lookup z = look_up(file, "Z");
    EXPECT_EQ(z.result, 1);
    EXPECT_EQ(z.lines, 1);
}

TEST_F(help_lookup_test, shows_working_while_it_runs_and_gives_the_cells_back)
{
    // The screen gets a known pattern first, so a cell that the lookup drew over and did not
    // restore shows up in the comparison after the call.
    fill_pattern();
    const std::string before = cells();
    const std::string file = dir.write("T.HLP", chapter("A", "a", {"1"}));
    EXPECT_EQ(look_up(file, "A").result, 1);
    EXPECT_EQ(cells(), before);
}

// The line is the whole body of a one-line chapter, and found tells whether the search text should
// be met in it.
struct search_case {
    const char *line;
    const char *search;
    bool found;
};

TEST_F(help_lookup_test, search_skips_link_targets_and_global_names)
{
    const search_case cases[] = {
        {"the Needle is here", "needle", true},          // case ignored
        {"see @NEEDLE[the link] here", "needle", false}, // a link's target is not searched
        {"see @X[a needle] here", "needle", true},       // its shown text is
        {"mail me@@needle.org now", "needle", true},     // @@ is passed over
        {"value ^G\"needle\" shown", "needle", false},   // a global's name is not searched
        {"value ^G-4\"x\" needle", "needle", true},
        {"ends with needle", "needle", true},            // the line end is the last character
        {"^needle", "needle", true},                     // '^' itself never starts a match
        {"nothing here", "needle", false},
    };
    for (const auto &c : cases) {
        const std::string file = dir.write("S.HLP", chapter("A", "a", {c.line}));
        lookup l = look_up(file, "A", c.search);
        // A search text that is missing does not make the lookup fail: the chapter is still found,
        // and only the found output tells the two cases apart.
        EXPECT_EQ(l.result, 1) << c.line;
        EXPECT_EQ(l.found != 0, c.found) << c.line;
    }
}

TEST_F(help_lookup_test, search_gives_the_first_line_holding_the_text)
{
    // Both needles lie well inside the 60 lines, at indexes 40 and 50. The answer must be the
    // earlier one, as a line index counted from 0 within the chapter.
    std::vector<std::string> body = numbered_lines(60);
    body[40] = "here is the needle";
    body[50] = "another needle";
    const std::string file = dir.write("S.HLP", chapter("A", "a", body));
    lookup l = look_up(file, "A", "NEEDLE");
    EXPECT_EQ(l.found, 1);
    EXPECT_EQ(l.search_line, 40);

    // A match on the very first line gives index 0, the same value as the initial search_line, so
    // found has to be read along with it.
    lookup first = look_up(file, "A", "line 00");
    EXPECT_EQ(first.found, 1);
    EXPECT_EQ(first.search_line, 0);

    lookup none = look_up(file, "A", "haystack");
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.found, 0);
}

// Link texts.

struct split_case {
    const char *link;
    // A std::string here makes EXPECT_EQ compare the characters of the file buffer rather than two
    // addresses.
    std::string file;
    const char *chapter;
    const char *search;
};

TEST(split_hypertext_link, splits_file_chapter_and_search)
{
    // help_file supplies the directory, name or extension that a file token leaves out: "TARN^*"
    // takes the directory and .HLP, and ".TXT^C" the directory and RQ417. Without a '^' the link
    // stays in the current file, which has another path here so that the two sources cannot be
    // confused.
    std::snprintf(help_file, PATH_MAX, "%s", "/opt/rq/RQ417.HLP");
    const std::string current = "/x/CURRENT.HLP";
    const split_case cases[] = {
        {"CHANNEL_DATA", current, "CHANNEL_DATA", ""},
        {"TARN^*", "/opt/rq/TARN.HLP", "*", ""},
        {"CONFIRM%File Exists.  Overwrite?", current, "CONFIRM", "File Exists.  Overwrite?"},
        {"%word", current, "PAGE", "word"},
        {"^INDEX", "/opt/rq/RQ417.HLP", "INDEX", ""},
        {"", current, "PAGE", ""},
        {"tarn^*", "/opt/rq/tarn.HLP", "*", ""}, // the case is kept
        {"notes.txt^A", "/opt/rq/notes.txt", "A", ""},
        {"/srv/help/OTHER^*", "/srv/help/OTHER.HLP", "*", ""},
        {"/srv/help/^B", "/srv/help/RQ417.HLP", "B", ""},
        {".TXT^C", "/opt/rq/RQ417.TXT", "C", ""},
        {"A^B^X", "/opt/rq/B.HLP", "X", ""}, // the last file token wins
        {"TARN^", "/opt/rq/TARN.HLP", "PAGE", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", current, "ABCDEFGHIJKLMNOPQRSTU", ""},
    };
    for (const auto &c : cases) {
        // The three buffers are not initialised, so each case also requires that all of them are
        // written, with an empty search text when the link has none. The 26-letter name shows the
        // chapter cut to 21 characters.
        char file[PATH_MAX];
        char chapter_name[help_chapter_size];
        char search[help_search_size];
        split_hypertext_link(c.link, file, sizeof file, chapter_name, search, current.c_str(),
                             "PAGE");
        EXPECT_EQ(file, c.file) << c.link;
        EXPECT_STREQ(chapter_name, c.chapter) << c.link;
        EXPECT_STREQ(search, c.search) << c.link;
    }
}

// Globals.

class help_globals_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        // The old directory must be noted before chdir, because TearDown returns to it.
        cwd = buffer;
        ASSERT_EQ(chdir(here.path().c_str()), 0);
        beside.use("RQ417.HLP");
    }
    void TearDown() override
    {
        // Runs even when a test has already unloaded the list, so unloading an empty list has to
        // work.
        unload_help_global_file();
        // The fixture's members are destroyed after TearDown, so the process leaves the directory
        // of `here` before that object goes.
        ASSERT_EQ(chdir(cwd.c_str()), 0);
    }
    // Returns "(none)" for a null result, which keeps a missing name apart from one with an empty
    // value. The string from get_global belongs to the caller, so it is copied and then freed;
    // free accepts null.
    static std::string value(const char *name)
    {
        char *v = get_global(name);
        std::string s = v ? v : "(none)";
        std::free(v);
        return s;
    }

    std::string cwd;
    help_dir here;
    help_dir beside;
};

TEST_F(help_globals_test, fields_and_the_last_line_of_a_name)
{
    // A line is name, flag and value, and only the first two commas separate: "WITH COMMA,X,a,b,c"
    // has the value "a,b,c". Lines with fields missing or empty still define the name, with an
    // empty value.
    here.write("HELP.GLB", "ANT,T,AB\n"
                           "WITH COMMA,X,a,b,c\n"
                           "ANT,T,later\n"
                           "NOFLAG\n"
                           "EMPTY,,\n"
                           "Case,c,lower\n");
    load_help_global_file();
    EXPECT_EQ(value("ANT"), "later");
    EXPECT_EQ(value("WITH COMMA"), "a,b,c");
    EXPECT_EQ(value("NOFLAG"), "");
    EXPECT_EQ(value("EMPTY"), "");
    EXPECT_EQ(value("Case"), "lower");
    EXPECT_EQ(value("CASE"), "(none)");
    EXPECT_EQ(value("MISSING"), "(none)");
    // Newest line first, with its flag.
    ASSERT_NE(global_list, nullptr);
    EXPECT_STREQ(global_list->name, "Case");
    EXPECT_EQ(global_list->flag, 'c');
    unload_help_global_file();
    EXPECT_EQ(global_list, nullptr);
}

TEST_F(help_globals_test, looked_for_here_then_beside_the_help_file)
{
    // Only the directory of the help file has a HELP.GLB at first. Later both have one, and the
    // value tells which was read.
    beside.write("HELP.GLB", "WHERE,T,beside\n");
    load_help_global_file();
    EXPECT_EQ(value("WHERE"), "beside");
    unload_help_global_file();

    here.write("HELP.GLB", "WHERE,T,here\n");
    load_help_global_file();
    EXPECT_EQ(value("WHERE"), "here");
    unload_help_global_file();

    // With both files gone, loading must leave the list empty. The list was unloaded just before,
    // so no older entry can be taken for a new one.
    std::remove((here.path() + "HELP.GLB").c_str());
    std::remove((beside.path() + "HELP.GLB").c_str());
    load_help_global_file();
    EXPECT_EQ(global_list, nullptr);
}

// The link index of a page.

class link_index_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Row 2: links at columns 5 and 30; row 3: column 5; row 5: column 30; row 6: column 9.
        create_link_node("A", 2, 5, 3, 'A');
        create_link_node("B", 2, 30, 3, 'B');
        // A quick key of 0 means none, so this link must not be the answer when key 0 is looked
        // up.
        create_link_node("C", 3, 5, 3, 0);
        // The width of 0 tests the raise to 1, and the repeated key 'A' tests that the first link
        // with a key wins.
        create_link_node("D", 5, 30, 0, 'A');
        create_link_node("E", 6, 9, 2, 'E');
    }
    void TearDown() override
    {
        // Destroying from the head has to clear both ends of the chain, or the next test would
        // append to freed nodes.
        destroy_link_chain(start_link);
        EXPECT_EQ(start_link, nullptr);
        EXPECT_EQ(end_link, nullptr);
    }
    static std::string name(const link_node *n) { return n ? n->target : "-"; }
};

TEST_F(link_index_test, chain_and_lookups)
{
    EXPECT_EQ(name(start_link), "A");
    EXPECT_EQ(name(end_link), "E");
    EXPECT_EQ(end_link->width, 2);
    EXPECT_EQ(start_link->next->next->next->width, 1); // at least 1
    EXPECT_EQ(name(end_link->previous), "D");

    // The four lookups share one signature, so a function pointer lets them share one table. For
    // position_link_node the start column decides: (2, 6) lies inside link A, at columns 5 to 7,
    // yet gives B.
    struct look {
        link_node *(*f)(int, int);
        int row, column;
        const char *want;
    };
    const look cases[] = {
        {position_link_node, 0, 0, "A"},
        {position_link_node, 2, 6, "B"},
        {position_link_node, 3, 0, "C"},
        {position_link_node, 4, 10, "D"},
        {position_link_node, 6, 10, "-"},
        {find_link_node, 2, 30, "B"},
        {find_link_node, 2, 29, "-"},
        {find_link_node_below, 2, 5, "C"},  // one row down, same column
        {find_link_node_below, 3, 30, "D"}, // two rows down
        {find_link_node_below, 2, 30, "C"}, // else the next link in page order
        {find_link_node_below, 6, 9, "-"},  // the last link
        {find_link_node_below, 4, 4, "-"},  // no link there
        {find_link_node_above, 3, 5, "A"},
        {find_link_node_above, 5, 30, "C"}, // (3, 30) and (4, 30) hold none: the previous
        {find_link_node_above, 6, 9, "D"},
        {find_link_node_above, 2, 5, "-"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(name(c.f(c.row, c.column)), c.want) << c.row << "," << c.column;
    }
    EXPECT_EQ(name(quick_key_link_node('A')), "A"); // the first with that key
    EXPECT_EQ(name(quick_key_link_node('E')), "E");
    EXPECT_EQ(name(quick_key_link_node('Z')), "-");
    EXPECT_EQ(name(quick_key_link_node(0)), "-");
}

TEST_F(link_index_test, destroying_a_tail_keeps_the_head)
{
    // The argument is C, so C, D and E go. end_link has to move back to B and B's next pointer has
    // to be cleared, since TearDown still walks the remaining A and B.
    destroy_link_chain(start_link->next->next);
    EXPECT_EQ(name(end_link), "B");
    EXPECT_EQ(end_link->next, nullptr);
}

} // namespace
