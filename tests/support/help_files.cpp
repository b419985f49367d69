/*
 * Gives a test help files of its own: the constructor remembers help_file and makes a temporary
 * directory, write and use fill that directory and point help_file into it, and the destructor
 * puts the old path back and deletes the directory.
 */
#include "support/help_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "help/mischelp.h"

help_dir::help_dir() : saved_help_file(help_file)
{
    char templ[] = "/tmp/rq417-help-XXXXXX";
    char *made = mkdtemp(templ);
    dir = made ? std::string(made) + "/" : "/tmp/";
}

help_dir::~help_dir()
{
    std::snprintf(help_file, PATH_MAX, "%s", saved_help_file.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string help_dir::write(const std::string &name, const std::string &text) const
{
    std::string crlf;
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    const std::string file = dir + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file, std::ios::binary) << crlf;
    return file;
}

void help_dir::use(const std::string &name) const
{
    std::snprintf(help_file, PATH_MAX, "%s", (dir + name).c_str());
}

std::string chapter(const std::string &name, const std::string &title,
                    const std::vector<std::string> &body)
{
    // An empty title adds no space either: name "A" alone gives "\fA\n", with title "B" it gives
    // "\fA B\n".
    std::string text = "\f" + name + (title.empty() ? "" : " " + title) + "\n";
    for (const auto &line : body) {
        text += line + "\n";
    }
    return text;
}

std::vector<std::string> numbered_lines(int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "line %02d", i);
        lines.emplace_back(line);
    }
    return lines;
}
