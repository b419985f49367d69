// Help files for tests: a private directory, chapters written into files there, and help_file
// pointed at one of them.
#pragma once

#include <string>
#include <vector>

class help_dir {
  public:
    help_dir();
    ~help_dir();
    help_dir(const help_dir &) = delete;
    help_dir &operator=(const help_dir &) = delete;

    const std::string &path() const { return dir; }
    // Writes a file of the directory with CR LF line ends; returns its path.
    std::string write(const std::string &name, const std::string &text) const;
    // Makes help_file the path of the named file of the directory.
    void use(const std::string &name) const;

  private:
    std::string dir;
    std::string saved_help_file;
};

// A chapter: its line (form feed, name, title) and body lines, each followed by a line feed.
std::string chapter(const std::string &name, const std::string &title,
                    const std::vector<std::string> &body);
// n body lines "line 00", "line 01", ...
std::vector<std::string> numbered_lines(int n);
