// Every command of the command line is documented: the manual page's DESCRIPTION names it and
// the user's guide under docs/ shows it as `rq417 NAME`. The commands are taken from the program's
// own definitions, so a new command fails here until both name it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/radio.h"

namespace
{

std::string read_text(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the manual page's DESCRIPTION section: from ".SH DESCRIPTION" to the next ".SH".
std::vector<std::string> description_lines(const std::string &man)
{
    std::vector<std::string> lines;
    std::istringstream in(man);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) {
            if (inside) {
                break;
            }
            inside = line.find("DESCRIPTION") != std::string::npos;
            continue;
        }
        if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

// True when a bold macro line (".B NAME", ".BR NAME ,") of the section sets the command's name
// as its first word, as the DESCRIPTION's list of commands does.
bool description_names(const std::vector<std::string> &lines, const std::string &name)
{
    for (const std::string &line : lines) {
        std::istringstream words(line);
        std::string macro;
        std::string first;
        words >> macro >> first;
        if ((macro == ".B" || macro == ".BR") && first == name) {
            return true;
        }
    }
    return false;
}

bool is_word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// True when the text shows "rq417 NAME" with the name ending there ("rq417 export" does not
// name "exp").
bool guide_names(const std::string &text, const std::string &name)
{
    const std::string wanted = "rq417 " + name;
    for (std::size_t at = text.find(wanted); at != std::string::npos;
         at = text.find(wanted, at + 1)) {
        const std::size_t end = at + wanted.size();
        const bool starts = at == 0 || !is_word_char(text[at - 1]);
        const bool ends = end == text.size() || !is_word_char(text[end]);
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

std::string guide_text()
{
    std::string all;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(RQ417_SOURCE_DIR) / "docs")) {
        if (entry.path().extension() == ".md") {
            all += read_text(entry.path());
            all += '\n';
        }
    }
    return all;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

TEST(DocsCommands, TheProgramListsItsCommands)
{
    const std::vector<std::string> names = cli::command_names();
    for (const char *name : {"read", "write", "dump", "load", "edit", "help"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // The hidden command that prints the completion script is not one a user is shown.
    EXPECT_EQ(std::find(names.begin(), names.end(), "bash-completion"), names.end());
}

TEST(DocsCommands, TheManualPageDescriptionNamesEveryCommand)
{
    const std::vector<std::string> lines =
        description_lines(read_text(std::filesystem::path(RQ417_SOURCE_DIR) / "man/rq417.1"));
    ASSERT_FALSE(lines.empty()) << "man/rq417.1 has no DESCRIPTION section";
    std::vector<std::string> missing;
    for (const std::string &name : cli::command_names()) {
        if (!description_names(lines, name)) {
            missing.push_back(name);
        }
    }
    EXPECT_TRUE(missing.empty()) << "the DESCRIPTION of man/rq417.1 does not name: "
                                 << joined(missing);
}

TEST(DocsCommands, TheGuideShowsEveryCommand)
{
    const std::string guide = guide_text();
    ASSERT_FALSE(guide.empty()) << "docs/ holds no guide";
    std::vector<std::string> missing;
    for (const std::string &name : cli::command_names()) {
        if (!guide_names(guide, name)) {
            missing.push_back(name);
        }
    }
    EXPECT_TRUE(missing.empty()) << "no page of docs/ shows: rq417 " << joined(missing);
}

// The screen program's own --help lists the commands it hands to the command line.
TEST(DocsCommands, TheProgramsHelpShowsEveryCommand)
{
    std::string help;
    FILE *out = popen((std::string("'") + RQ417_BINARY + "' --help").c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
        help.append(buffer, n);
    }
    ASSERT_EQ(pclose(out), 0);
    std::vector<std::string> missing;
    for (const std::string &name : cli::command_names()) {
        if (help.find("  rq417 " + name + " ") == std::string::npos) {
            missing.push_back(name);
        }
    }
    EXPECT_TRUE(missing.empty()) << "rq417 --help does not show: rq417 " << joined(missing);
}

// The checks themselves, on small texts: what they take and what they refuse.
TEST(DocsCommands, TheChecksFindOnlyTheCommandItself)
{
    const std::string man = ".SH SYNOPSIS\n.B rq417 edit\n.SH DESCRIPTION\nWith one of\n"
                            ".BR read ,\n.B write\nor help\n.SH COMMANDS\n.B load\n";
    const std::vector<std::string> lines = description_lines(man);
    EXPECT_TRUE(description_names(lines, "read"));
    EXPECT_TRUE(description_names(lines, "write"));
    EXPECT_FALSE(description_names(lines, "help")) << "a plain word is not the command's name";
    EXPECT_FALSE(description_names(lines, "load")) << "outside DESCRIPTION";
    EXPECT_FALSE(description_names(lines, "edit")) << "outside DESCRIPTION";
    EXPECT_TRUE(description_lines(".SH NAME\nrq417\n").empty());

    const std::string guide = "Use `rq417 export radio.ewd`, then rq417 load.\nxrq417 dump\n";
    EXPECT_TRUE(guide_names(guide, "export"));
    EXPECT_TRUE(guide_names(guide, "load"));
    EXPECT_FALSE(guide_names(guide, "exp"));
    EXPECT_FALSE(guide_names(guide, "dump")) << "part of another word";
    EXPECT_FALSE(guide_names(guide, "edit"));
}

} // namespace
