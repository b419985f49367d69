// The program's own help files, read through the program's own lookup, and F1 in the panels that
// have landed.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "help/dohelp.h"
#include "help/help.h"
#include "help/mischelp.h"
#include "image/eep.h"
#include "kit/history.h"
#include "support/screen_fixture.h"

namespace fs = std::filesystem;

namespace
{

// The trailing slash lets a test append a bare file name.
const std::string data_dir = std::string(RQ417_SOURCE_DIR) + "/data/";

// Binary mode keeps the CR bytes, which the line-end checks depend on. A file that cannot be
// opened gives an empty string and no error, so callers have to notice missing content themselves.
std::string read_all(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The topics the program passes to the help: every literal given to help_system in the sources,
// and every question a confirmation asks (its topic is "CONFIRM%" and the question).
std::set<std::string> program_topics()
{
    // These three are put in by hand, so they are looked up whether or not the scan meets them as
    // literals.
    std::set<std::string> topics = {"", "*", "INDEX"};
    // Three call shapes, each with its own capture group: the argument of help_system, the string
    // just before the closing brace of a panel_focus initialiser, and the second argument of a
    // call whose name ends in _with_help. A topic passed through a variable is not seen.
    const std::regex call(
        R"re(help_system\("([^"]*)"\)|panel_focus \w+\{[^}]*"([^"]*)"\}|_with_help\([^,]+,\s*"([^"]*)"\))re");
    // Takes the second argument of confirmation_panel, or the literal assigned to a name ending in
    // _question.
    const std::regex question(R"re((?:confirmation_panel\([^,]+,\s*|_question\s*=\s*)"([^"]+)")re");
    for (const auto &e : fs::recursive_directory_iterator(std::string(RQ417_SOURCE_DIR) + "/src")) {
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") {
            continue;
        }
        const std::string text = read_all(e.path().string());
        for (std::sregex_iterator i(text.begin(), text.end(), call), end; i != end; ++i) {
            // One group takes part in a match. The test is on matched and not on emptiness,
            // because help_system("") matches group 1 with an empty topic.
            topics.insert((*i)[1].matched   ? (*i)[1].str()
                          : (*i)[2].matched ? (*i)[2].str()
                                            : (*i)[3].str());
        }
        for (std::sregex_iterator i(text.begin(), text.end(), question), end; i != end; ++i) {
            topics.insert("CONFIRM%" + (*i)[1].str());
        }
    }
    return topics;
}

// The chapter names of a help file, in order.
std::vector<std::string> chapters_of(const std::string &file)
{
    std::vector<std::string> names;
    std::istringstream in(read_all(file));
    std::string line;
    while (std::getline(in, line)) {
        // A chapter begins at a line whose first byte is a form feed, with the name directly after
        // it.
        if (!line.empty() && line[0] == '\f') {
            // The search starts at 1 to pass the form feed, and the name's length is end - 1: in
            // "\fP page" the space is at 2, so one character, "P", is taken. With neither space
            // nor CR the rest of the line is the name.
            const std::size_t end = line.find_first_of(" \r", 1);
            names.push_back(line.substr(1, end == std::string::npos ? end : end - 1));
        }
    }
    return names;
}

// The body lines of a chapter.
std::vector<std::string> body_of(const std::string &file, const std::string &name)
{
    std::vector<std::string> body;
    std::istringstream in(read_all(file));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // The CR has to go before the header test, or a header without a title would keep it in
        // its name and never compare equal.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '\f') {
            const std::size_t end = line.find(' ');
            // Each header sets the flag anew, so the body stops at the next chapter. A name that
            // is not in the file gives an empty body.
            inside = line.substr(1, end == std::string::npos ? end : end - 1) == name;
            continue;
        }
        if (inside) {
            body.push_back(line);
        }
    }
    return body;
}

// Every link target of a text (the part of "@target[" before the bracket, "@@" passed over).
std::vector<std::string> link_targets(const std::string &text)
{
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@') {
            continue;
        }
        // A doubled @ is a literal character; both are passed so that the second is not taken for
        // the start of a link.
        if (i + 1 < text.size() && text[i + 1] == '@') {
            ++i;
            continue;
        }
        const std::size_t open = text.find('[', i);
        const std::size_t line_end = text.find('\n', i);
        // The bracket must stand on the same line as the @. On a last line without a newline,
        // line_end is npos, which is greater than any bracket position, so the link still counts.
        if (open != std::string::npos && open < line_end) {
            targets.push_back(text.substr(i + 1, open - i - 1));
            // Scanning goes on from the bracket, so the target is not read twice. "see
            // @CHANNEL_DATA[!Channel data]" yields CHANNEL_DATA.
            i = open;
        }
    }
    return targets;
}

// The outcome of one lookup: result is what get_help_info returned, with 1 expected for a chapter
// that exists, and file is the path the link was resolved to. search_found is also 1 when the link
// had no search text.
struct found_chapter {
    int result = 0;
    int search_found = 0;
    std::string file;
};

// Looks a link text up as the help does: split against a current file and chapter, then the
// chapter lookup with the search.
found_chapter look_up(const std::string &link, const std::string &current_file,
                      const std::string &current_chapter = "*")
{
    char file[PATH_MAX];
    char chapter_name[help_chapter_size];
    char search[help_search_size];
    split_hypertext_link(link.c_str(), file, sizeof file, chapter_name, search,
                         current_file.c_str(), current_chapter.c_str());
    // Title, offset and line counts are demanded by the call but not used here.
    char title[help_title_size] = "";
    long offset = 0;
    int lines = 0, search_line = 0;
    found_chapter f;
    f.result = get_help_info(file, chapter_name, search, title, &offset, &lines, &search_line,
                             &f.search_found);
    // Without a search text there is nothing to miss, so it counts as found. Callers can then
    // expect 1 both for "INDEX" and for "CONFIRM%File Exists.  Overwrite?".
    f.search_found = search[0] == '\0' ? 1 : f.search_found;
    f.file = file;
    return f;
}

// Points the global help_file at the program's real help for the length of a test. The old path is
// copied into saved because the buffer itself is overwritten, and it is put back so that later
// tests in the same process are not affected.
class help_files_test : public screen_test
{
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        saved = help_file;
        std::snprintf(help_file, PATH_MAX, "%s", (data_dir + "RQ417.HLP").c_str());
    }
    void TearDown() override
    {
        std::snprintf(help_file, PATH_MAX, "%s", saved.c_str());
        screen_test::TearDown();
    }
    std::string saved;
};

TEST_F(help_files_test, every_topic_of_the_program_is_a_chapter)
{
    const std::set<std::string> topics = program_topics();
    // These samples guard the scan itself: if the patterns in program_topics stopped matching the
    // sources, the set would shrink and the loop below would pass with little checked.
    for (const char *expected :
         {"FILE_PROMPT", "FILE_PARTIAL", "FILE_CSV", "FILE_TEXT",
          "CONFIRM%File Exists.  Overwrite?", "CONFIRM%Write the blank memory image to the radio?",
          "BANK_SELECT", "BANK_INFOMATION", "CHANNEL_DATA", "CHANNEL_NUMBER"}) {
        EXPECT_EQ(topics.count(expected), 1u) << expected << " not found in the sources";
    }
    // The topics of the editor panels, also when their panels are not in this tree.
    std::set<std::string> all = topics;
    for (const char *t : {"BANK_SELECT", "BANK_INFOMATION", "CHANNEL_DATA", "CHANNEL_NUMBER",
                          "GENERAL_DATA", "GENERAL_DATA_2"}) {
        all.insert(t);
    }
    for (const auto &topic : all) {
        const found_chapter f = look_up(topic, help_file);
        EXPECT_EQ(f.result, 1) << "topic \"" << topic << "\"";
        // A topic with a search part must lead to its chapter and also find its text there, so
        // rewording a confirmation question means rewording its help entry too.
        EXPECT_EQ(f.search_found, 1) << "topic \"" << topic << "\": search text not found";
    }
}

TEST_F(help_files_test, every_link_leads_to_a_chapter)
{
    for (const char *name : {"RQ417.HLP", "TARN.HLP"}) {
        const std::string file = data_dir + name;
        const std::string text = read_all(file);
        const auto targets = link_targets(text);
        // Without this, a file in which no link was recognised would pass the loop unchecked.
        EXPECT_FALSE(targets.empty()) << name;
        for (const auto &target : targets) {
            EXPECT_EQ(look_up(target, file).result, 1) << name << ": link to " << target;
        }
        // The fixed roles of the viewer's keys.
        EXPECT_EQ(look_up("*", file).result, 1) << name;
        EXPECT_EQ(look_up("INDEX", file).result, 1) << name;
    }
    // A target may name another help file before the ^. It is expected to resolve to TARN.HLP in
    // the same directory as the current file.
    EXPECT_EQ(look_up("TARN^*", help_file).file, data_dir + "TARN.HLP");
    EXPECT_EQ(look_up("TARN^*", help_file).result, 1);
}

TEST_F(help_files_test, the_index_links_every_chapter)
{
    for (const char *name : {"RQ417.HLP", "TARN.HLP"}) {
        const std::string file = data_dir + name;
        std::string index;
        for (const auto &line : body_of(file, "INDEX")) {
            // The newline is added again because link_targets uses it to reject an @ whose bracket
            // is on a later line.
            index += line + "\n";
        }
        std::set<std::string> linked;
        for (const auto &t : link_targets(index)) {
            linked.insert(t);
        }
        for (const auto &chapter_name : chapters_of(file)) {
            if (chapter_name != "INDEX") {
                // Names are compared exactly, so an index link with a search part, such as "X%y",
                // does not count as the link to X.
                EXPECT_EQ(linked.count(chapter_name), 1u)
                    << name << ": the index has no link to " << chapter_name;
            }
        }
    }
}

// A C++ string literal's text, its escapes undone.
std::string unescaped(const std::string &literal)
{
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        text += literal[i] == '\\' && i + 1 < literal.size() ? literal[++i] : literal[i];
    }
    return text;
}

// The messages the program's panels and transfers show: the texts given to error_panel, directly
// or through a named constant of the same file, and the transfers' "EEPROM ... !!!" messages. The
// help's own messages and the disk errors' panel are left out.
std::set<std::string> program_messages()
{
    std::set<std::string> messages;
    // The inner alternation accepts escaped quotes inside the literal. The closing parenthesis
    // must follow the literal, so a message built from several parts is not collected.
    const std::regex direct(R"re(error_panel\(\s*"((?:[^"\\]|\\.)*)"\s*\))re");
    const std::regex named(R"re(error_panel\(\s*([A-Za-z_]\w*)\s*\))re");
    const std::regex transfer(R"re("(EEPROM [^"]* !!!)")re");
    const std::string src = std::string(RQ417_SOURCE_DIR) + "/src";
    for (const auto &e : fs::recursive_directory_iterator(src)) {
        const std::string path = e.path().string();
        if (e.path().extension() != ".cpp" || path.find("/src/help/") != std::string::npos ||
            e.path().filename() == "cerror.cpp") {
            continue;
        }
        const std::string text = read_all(path);
        for (std::sregex_iterator i(text.begin(), text.end(), direct), end; i != end; ++i) {
            messages.insert(unescaped((*i)[1].str()));
        }
        for (std::sregex_iterator i(text.begin(), text.end(), named), end; i != end; ++i) {
            // The constant's name becomes part of a new pattern, which is sound because it holds
            // only word characters. The first assignment of a literal in the same file is taken; a
            // name with none, such as a parameter, adds nothing.
            const std::regex value("\\b" + (*i)[1].str() +
                                   R"re(\s*=\s*"((?:[^"\\]|\\.)*)")re");
            std::smatch m;
            if (std::regex_search(text, m, value)) {
                messages.insert(unescaped(m[1].str()));
            }
        }
        for (std::sregex_iterator i(text.begin(), text.end(), transfer), end; i != end; ++i) {
            messages.insert((*i)[1].str());
        }
    }
    return messages;
}

TEST_F(help_files_test, every_message_of_the_program_is_explained)
{
    const std::set<std::string> messages = program_messages();
    // One known message for different ways of collecting, so that a pattern that stops matching
    // fails here and does not just leave fewer messages to check.
    for (const char *expected :
         {"Invalid Path Specification", " File Data Format Error ", "Range: -15.9990 to +15.9990",
          "EEPROM READ ERROR !!!", "The stored tone is not in the list: choose a tone",
          "Expecting 16 digits at most", "Expecting 3 digits at most",
          "Expecting 6 characters at most"}) {
        EXPECT_EQ(messages.count(expected), 1u) << expected << " not found in the sources";
    }
    const std::string file = data_dir + "RQ417.HLP";
    const std::vector<std::string> chapters = chapters_of(file);
    for (const auto &message : messages) {
        bool found = false;
        // The page that explains a message is not fixed, so each chapter is tried with the message
        // as its search text, as in "FILE_ERRORS%Invalid Path Specification", until one holds it.
        for (std::size_t i = 0; i < chapters.size() && !found; ++i) {
            found = look_up(chapters[i] + "%" + message, file).search_found == 1;
        }
        EXPECT_TRUE(found) << "no page of the help holds the message \"" << message << "\"";
    }
}

// A failed save names its file and reason: each form of that message is explained on the file
// messages' page.
TEST_F(help_files_test, every_reason_of_a_failed_save_is_explained)
{
    const std::string file = data_dir + "RQ417.HLP";
    int named = 0;
    // Each error number is turned into the text a user would see, so the test follows the wording
    // of save_failure_message and keeps no copy of it.
    for (int err : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, EIO, EFBIG}) {
        const std::string message = save_failure_message("FILE", err);
        // This is the general text without file or reason; such errors are not counted as named.
        if (message == "Cannot Open File For Output") {
            continue;
        }
        ++named;
        EXPECT_EQ(look_up("FILE_ERRORS%" + message, file).search_found, 1)
            << "the file messages' page does not hold \"" << message << "\"";
    }
    // Five of the seven errors must have a message of their own. The count keeps the loop from
    // passing when they all fall back to the general text, and it has to change when an error
    // gains or loses its own message.
    EXPECT_EQ(named, 5);
}

TEST_F(help_files_test, the_help_names_every_option_and_command)
{
    // The options of the usage text, and the commands the command line knows.
    const std::string startup = read_all(std::string(RQ417_SOURCE_DIR) + "/src/app/startup.cpp");
    // An option is recognised by its place in the usage text: a literal that opens with two spaces
    // and then the dashes.
    const std::regex option(R"re("  (--[a-z0-9]+))re");
    std::set<std::string> options;
    for (std::sregex_iterator i(startup.begin(), startup.end(), option), end; i != end; ++i) {
        options.insert((*i)[1].str());
    }
    EXPECT_EQ(options.count("--com1"), 1u);
    EXPECT_EQ(options.count("--version"), 1u);
    std::set<std::string> commands;
    // Commands are taken from their registration, so a newly added one fails this test until the
    // help names it.
    const std::regex command(R"re(add_subcommand\(\s*"(\w+)")re");
    for (const auto &e :
         fs::recursive_directory_iterator(std::string(RQ417_SOURCE_DIR) + "/src/cli")) {
        const std::string text = read_all(e.path().string());
        for (std::sregex_iterator i(text.begin(), text.end(), command), end; i != end; ++i) {
            commands.insert((*i)[1].str());
        }
    }
    EXPECT_EQ(commands.count("read"), 1u);
    EXPECT_EQ(commands.count("import"), 1u);

    const std::string file = data_dir + "RQ417.HLP";
    std::string starting;
    for (const auto &line : body_of(file, "STARTING")) {
        starting += line + "\n";
    }
    for (const auto &o : options) {
        // The lookahead makes the match end where the option ends: "--com1" is not satisfied by a
        // page that only has "--com10".
        EXPECT_TRUE(std::regex_search(starting, std::regex(" " + o + "(?![a-z0-9])")))
            << "the page on starting rq417 does not name " << o;
    }
    const std::string text = read_all(file);
    for (const auto &c : commands) {
        // A command may be named anywhere in the file, unlike the options, which must be on the
        // STARTING page. The word boundary keeps "rq417 ready" from standing for read.
        EXPECT_TRUE(std::regex_search(text, std::regex("rq417 " + c + "\\b")))
            << "the help does not name the command rq417 " << c;
    }
}

TEST_F(help_files_test, lines_fit_and_every_global_is_defined)
{
    std::map<std::string, std::string> globals;
    std::istringstream glb(read_all(data_dir + "HELP.GLB"));
    std::string line;
    while (std::getline(glb, line)) {
        // A fatal check, because back() on an empty string is undefined.
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << "HELP.GLB has CR LF line ends";
        line.pop_back();
        const std::size_t first = line.find(',');
        // When the first comma is missing, first + 1 wraps to 0 and this search fails as well, so
        // the one check below catches both cases.
        const std::size_t second = line.find(',', first + 1);
        ASSERT_NE(second, std::string::npos) << line;
        // Only the first two commas separate fields, so a value may itself contain commas:
        // "ANT,T,AB" stores AB under ANT, and the middle field is not kept.
        globals[line.substr(0, first)] = line.substr(second + 1);
    }
    // The version shown is the program's.
    const std::string cmake = read_all(std::string(RQ417_SOURCE_DIR) + "/CMakeLists.txt");
    std::smatch version;
    // The match refers into cmake and does not copy it, so that string has to live as long as
    // version is read.
    ASSERT_TRUE(
        std::regex_search(cmake, version, std::regex(R"(project\(rq417 VERSION ([0-9.]+))")));
    EXPECT_EQ(globals["VERSION"], version[1].str());
    // The help on help tells how many pages may be open.
    EXPECT_EQ(globals["HELP_LEVELS"], std::to_string(help_level_limit));

    // A ^G code not written as the characters ^^G.
    const std::regex used(R"re((?:^|[^^])\^G-?[0-9]*"([^"]*)")re");
    for (const char *name : {"RQ417.HLP", "TARN.HLP"}) {
        const std::string text = read_all(data_dir + name);
        std::istringstream in(text);
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Even a blank line of the help holds its CR, so a truly empty one means a bare LF.
            ASSERT_FALSE(line.empty()) << name << ":" << number;
            EXPECT_EQ(line.back(), '\r') << name << ":" << number << " has no CR LF";
            // getline has removed the LF but not the CR; the 1 added to the limit is for that CR.
            EXPECT_LE(line.size(), static_cast<std::size_t>(help_line_max) + 1)
                << name << ":" << number;
        }
        for (std::sregex_iterator i(text.begin(), text.end(), used), end; i != end; ++i) {
            EXPECT_EQ(globals.count((*i)[1].str()), 1u) << name << ": " << (*i)[1].str();
        }
    }
}

// The columns a body line takes on the screen, with the globals' values.
int shown_width(const std::string &line, const std::map<std::string, std::string> &globals)
{
    // The column the next character would take, counted from 1 as on the screen.
    int column = 1;
    bool in_link = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A NUL stands in past the end, so a ^ or @ that ends the line is handled without reading
        // beyond it.
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (c == '^') {
            if (next == '^') {
                ++column;
                ++i;
            } else if (next == 'C') {
                ++column;
                // ^C and its two hex digits draw one character. Three are skipped here and the
                // loop's own step passes the fourth.
                i += 3;
            } else if (next == 'A') {
                // ^A with its two digits only sets the attribute and takes no column.
                i += 3;
            } else if (next == 'G') {
                // The form is ^G, an optional minus, an optional width and a quoted name; j walks
                // up to the opening quote.
                std::size_t j = i + 2;
                bool before = false;
                int width = 0;
                for (; j < line.size() && line[j] != '"'; ++j) {
                    before = before || line[j] == '-';
                    // Digits build the width in decimal, and a minus leaves it as it is, since
                    // padding before or after takes the same room.
                    width = line[j] == '-' ? width : width * 10 + (line[j] - '0');
                }
                const std::size_t close = line.find('"', j + 1);
                const auto value = globals.find(line.substr(j + 1, close - j - 1));
                const int length =
                    value == globals.end() ? 0 : static_cast<int>(value->second.size());
                // The width is a minimum and never cuts the value: for a value AB, ^G6 takes 6
                // columns and ^G1 takes 2. An unknown global has length 0, so only its padding
                // counts.
                column += length > width ? length : width;
                i = close;
            } else {
                // Other codes, such as ^1 or ^B, are two characters long and draw nothing.
                ++i;
            }
        } else if (c == '@' && next == '@') {
            ++column;
            ++i;
        } else if (c == '@' && !in_link) {
            // Jumps over the target, which is not shown, to the bracket; a ! after it marks the
            // quick key and is not drawn either.
            i = line.find('[', i);
            if (i + 1 < line.size() && line[i + 1] == '!') {
                ++i;
            }
            in_link = true;
        } else if (c == ']' && in_link) {
            // A closing bracket is hidden only when it ends a link; elsewhere it is ordinary text
            // and takes a column.
            in_link = false;
        } else if (c == '\t') {
            // Tab stops are at columns 1, 9, 17 and so on: from column 2 the step is 8 - 1 = 7,
            // which leads to 9.
            column += 8 - (column - 1) % 8;
        } else {
            ++column;
        }
    }
    // column is already one past the last character drawn.
    return column - 1;
}

TEST_F(help_files_test, every_line_fits_the_text_columns)
{
    // The real values are needed because a line's width depends on them. The check at the end
    // counts 6 columns for ^G-4"RADIO", so it also relies on that value being six characters long.
    std::map<std::string, std::string> globals;
    std::istringstream glb(read_all(data_dir + "HELP.GLB"));
    std::string line;
    while (std::getline(glb, line)) {
        // Drops the CR, which would otherwise be counted as part of each value.
        line.pop_back();
        const std::size_t first = line.find(',');
        globals[line.substr(0, first)] = line.substr(line.find(',', first + 1) + 1);
    }
    for (const char *name : {"RQ417.HLP", "TARN.HLP"}) {
        const std::string file = data_dir + name;
        for (const auto &chapter_name : chapters_of(file)) {
            for (const auto &body_line : body_of(file, chapter_name)) {
                // 78 is the last text column; what runs beyond it is not drawn, so a longer line
                // would lose its end on the screen.
                EXPECT_LE(shown_width(body_line, globals), 78)
                    << name << " " << chapter_name << ": " << body_line;
            }
        }
    }
    // The width of a line as drawn, for one line of each kind.
    EXPECT_EQ(shown_width("a\tb^G-4\"RADIO\"@X[!ab^^c]@@^C41", globals), 9 + 6 + 4 + 2);
}

// F1 in the panels that call the help.

class panel_help_test : public help_files_test
{
  protected:
    void SetUp() override
    {
        help_files_test::SetUp();
        // mkdtemp writes the final name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/rq417-helpf1-XXXXXX";
        dir = mkdtemp(name);
        old = fs::current_path();
        // The file name set below is relative, so the working directory decides where a save
        // lands; here that is the temporary directory.
        fs::current_path(dir);
        std::snprintf(filename, sizeof filename, "%s", "GW418.EWD");
        std::snprintf(filespec, sizeof filespec, "%s", "*.*");
        // The panels are closed again by the time the call under test returns, so the tests look
        // at the recorded frames and not at the final screen.
        hl().record_frames = true;
    }
    void TearDown() override
    {
        free_history(&filename_history);
        // The working directory is left before it is deleted.
        fs::current_path(old);
        fs::remove_all(dir);
        help_files_test::TearDown();
    }
    // The index of the first frame whose row 1 holds the title, or -1.
    int frame_with_title(const std::string &title) const
    {
        for (std::size_t i = 0; i < headless->frames.size(); ++i) {
            if (headless->frames[i].text(1, 0, 80).find(title) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::string dir;
    fs::path old;
};

TEST_F(panel_help_test, f1_in_the_overwrite_question_marks_the_question)
{
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before save_file looks for it.
    std::ofstream(dir + "/GW418.EWD") << "old";
    // The keys are queued first because save_file reads them while it runs: F1 opens the help over
    // the question, Esc leaves it, and Alt-N refuses the overwrite.
    feed({keys::f1, keys::esc, keys::alt_n});
    save_file();
    const int shown = frame_with_title("Questions");
    ASSERT_GE(shown, 0);
    const platform::frame &f = hl().frames[static_cast<std::size_t>(shown)];
    // The search puts the question's line on the screen and marks it.
    int row = -1;
    for (int r = 2; r <= 22 && row < 0; ++r) {
        // The attribute is read at the column where "File" was found, and only once the text is
        // known to be in the row. 0xF1 is the mark of a search match: 0x17 with its halves
        // swapped, plus the blink bit.
        if (f.text(r, 0, 80).find("File Exists.  Overwrite?") != std::string::npos &&
            f.attr(r, static_cast<int>(f.text(r, 0, 80).find("File"))) == 0xF1) {
            row = r;
        }
    }
    EXPECT_GE(row, 2) << "the question is not marked";
    // The refusal must still work after the detour through the help, so the old content has to be
    // there.
    EXPECT_EQ(read_all(dir + "/GW418.EWD"), "old");
}

TEST_F(panel_help_test, a_refused_open_says_why_on_f1)
{
    // A partial text, a text with a fault, a CSV channel list: the format error, and on F1 the
    // page that says why and what to do instead; the image stays as it was.
    struct {
        const char *name;
        const char *content;
        const char *title;
        // A command line the page must show on one row, so a line break within it in the help
        // would fail the test.
        const char *says;
    } cases[] = {
        {"quiet.txt", "Volume level: 02\n", "A text that names only some fields",
         "rq417 load FILE.txt --into RADIO.EWD -o NEW.EWD"},
        {"bad.txt", "Volume level: loud\n", "A text with faults", "rq417 dump FILE.txt"},
        {"club.csv", "Location,Name,Frequency\r\n101,A,145.5\r\n", "A CSV channel list",
         "rq417 import LIST.csv --into RADIO.EWD -o NEW.EWD --bank 1,2,3"},
    };
    for (const auto &c : cases) {
        std::ofstream(dir + "/" + c.name) << c.content;
        // Each case starts from a fresh image, which is then copied for a byte-by-byte comparison
        // after the refused open.
        data_init();
        const eep before = EEPROM;
        // Old frames are dropped so that a title found later belongs to this case.
        hl().frames.clear();
        // F1 is pressed in the error panel, Esc closes the page, and Enter dismisses the panel.
        feed({keys::f1, keys::esc, keys::enter});
        open_file((dir + "/" + c.name).c_str());
        // If the error panel had not come up, or had closed on F1, keys would be left over.
        EXPECT_EQ(hl().keys_left(), 0u) << c.name;
        EXPECT_EQ(std::memcmp(&EEPROM, &before, sizeof before), 0) << c.name;
        const int shown = frame_with_title(c.title);
        ASSERT_GE(shown, 0) << c.name;
        const platform::frame &f = hl().frames[static_cast<std::size_t>(shown)];
        bool found = false;
        for (int r = 2; r <= 22 && !found; ++r) {
            found = f.text(r, 0, 80).find(c.says) != std::string::npos;
        }
        EXPECT_TRUE(found) << c.name;
        // Before F1 the error panel stood with its prompt.
        ASSERT_GE(shown, 1);
        // frame_with_title gives the first frame with the page, so the one before it shows the
        // screen at the moment F1 was pressed.
        const platform::frame &before_f1 = hl().frames[static_cast<std::size_t>(shown - 1)];
        EXPECT_NE(before_f1.text(10, 0, 80).find(" File Data Format Error "), std::string::npos)
            << c.name;
        EXPECT_NE(before_f1.text(11, 0, 80).find("<F1 Help, any other key to continue>"),
                  std::string::npos)
            << c.name;
    }
}

TEST_F(panel_help_test, f1_in_the_file_panel_and_in_a_history_list)
{
    // The history needs an entry so that there is a list to open.
    add_history(&filename_history, "used.ewd");
    // The first F1 and Esc visit the file panel's own page. Down then goes to the history list,
    // where F1 is expected to show "Contents"; the remaining Esc keys leave the help, the list and
    // the panel.
    feed({keys::f1, keys::esc, keys::down, keys::f1, keys::esc, keys::esc, keys::esc});
    open_file(nullptr);
    EXPECT_GE(frame_with_title("The file panel"), 0);
    EXPECT_GE(frame_with_title("Contents"), 0);
}

} // namespace
