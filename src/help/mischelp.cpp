/*
 * Keeps the help's two shared lists and reads the structure of the help files. Globals are loaded
 * as name, flag and value from a text file and handed out as copies. The links of a page form a
 * doubly linked chain in the order they were created; the viewer moves through it by place,
 * neighbour or quick key, and start_link and end_link must match its ends. A link text is split
 * into file, chapter and search text, and get_help_info looks these up and gives the offset and
 * line count of the chapter.
 */
#include "help/mischelp.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/misc.h"
#include "kit/window.h"
#include "platform/textfile.h"

global_node *global_list = nullptr;
link_node *start_link = nullptr;
link_node *end_link = nullptr;

namespace
{

constexpr const char *library = "Help System";
constexpr const char *module = "C\\MISCHELP";

char *copy_text(const char *text, std::size_t length, int line)
{
    // The terminator is added here, so a part of a line can be copied, such as a name up to its
    // comma.
    auto *copy = static_cast<char *>(kit_alloc(length + 1, library, module, line));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void copy_cut(char *buffer, int size, const std::string &text)
{
    // size includes the terminator: with 8, at most 7 characters are kept. With 0 or less nothing
    // is written, not even the terminator.
    if (size <= 0) {
        return;
    }
    const std::size_t n = text.size() < static_cast<std::size_t>(size - 1)
                              ? text.size()
                              : static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A path split into its directory (up to and with the last '/'), its name and its extension
// (from the last dot of the last part, dot included).
struct path_parts {
    std::string dir;
    std::string name;
    std::string ext;
};

path_parts split_path(const std::string &path)
{
    path_parts p;
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    p.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    // Searched only after the last slash, so "a.b/MAIN" has an empty extension. Joining the three
    // parts gives the path back unchanged.
    const std::size_t dot = last.rfind('.');
    p.name = dot == std::string::npos ? last : last.substr(0, dot);
    p.ext = dot == std::string::npos ? "" : last.substr(dot);
    return p;
}

// A file token completed from help_file: the directory, name and extension it lacks.
std::string complete_file(const std::string &token)
{
    // With help_file "/h/MAIN.HLP", the token "OTHER" becomes "/h/OTHER.HLP" and an empty token
    // becomes help_file itself. The missing parts do not come from the file of the current page.
    const path_parts base = split_path(help_file);
    const path_parts t = split_path(token);
    return (t.dir.empty() ? base.dir : t.dir) + (t.name.empty() ? base.name : t.name) +
           (t.ext.empty() ? base.ext : t.ext);
}

// True when the line holds the search text at a place the reader may match: link targets and
// global names are passed over, a '^' never starts a match, and the text must end before the
// line's last character.
bool line_holds(const char *line, const char *search)
{
    const std::size_t length = std::strlen(line);
    const std::size_t n = std::strlen(search);
    std::size_t i = 0;
    while (i + n < length) {
        const char c = line[i];
        if (c == '@') {
            // The pair is stepped over together, so its second '@' is not taken for the start of a
            // link.
            if (line[i + 1] == '@') {
                i += 2;
                continue;
            }
            const char *open = std::strchr(line + i, '[');
            if (!open) {
                return false;
            }
            // Goes on just after the '[': in "@SETUP[Radio]" the search resumes at index 7, so
            // "radio" is found and "setup" is not.
            i = static_cast<std::size_t>(open - line) + 1;
            continue;
        }
        if (c == '^') {
            // After "^G" the search resumes behind the closing quote. After another '^' only the
            // caret is passed over, so the character behind it can still start a match.
            if (line[i + 1] == 'G') {
                const char *quote = std::strchr(line + i + 2, '"');
                const char *close = quote ? std::strchr(quote + 1, '"') : nullptr;
                if (!close) {
                    return false;
                }
                i = static_cast<std::size_t>(close - line) + 1;
                continue;
            }
            ++i;
            continue;
        }
        if (strncasecmp(line + i, search, n) == 0) {
            return true;
        }
        ++i;
    }
    return false;
}

// " WORKING " at row 0, column 69 while a lookup runs; the cells come back after.
class working_note
{
  public:
    working_note() : saved(get_screen(0, 69, 1, 9))
    {
        // Without saved cells nothing is drawn, since the note could not be taken away again.
        if (saved) {
            put_text(0, 69, " WORKING ", color_data.working_color, color_data.working_color);
        }
    }
    ~working_note()
    {
        put_screen(saved, 0, 69, 1, 9);
        free_screen(saved);
    }
    working_note(const working_note &) = delete;
    working_note &operator=(const working_note &) = delete;

  private:
    screen_element *saved;
};

bool is_chapter_line(const char *line, const char *chapter, std::size_t n)
{
    if (line[0] != '\f' || std::strncmp(line + 1, chapter, n) != 0) {
        return false;
    }
    // The name must end here, so the chapter "SET" does not match a line that names "SETUP". The
    // index is within the string, as the n characters before it have just matched.
    const char after = line[1 + n];
    return after == ' ' || after == '\n' || after == '\0';
}

} // namespace

// Globals.

void destory_global_chain(global_node *node)
{
    while (node) {
        // Read first, as the node is gone after the frees. global_list is not reset here;
        // unload_help_global_file does that.
        global_node *next = node->next;
        std::free(node->name);
        std::free(node->value);
        std::free(node);
        node = next;
    }
}

void load_help_global_file()
{
    platform::text_file file;
    if (!file.open(help_global_file)) {
        // The second try looks in the directory of help_file. If that fails too, the list stays as
        // it is and no error is shown.
        const std::string beside = split_path(help_file).dir + help_global_file;
        if (!file.open(beside.c_str())) {
            return;
        }
    }
    char line[help_line_max + 1];
    while (file.read_line(line, sizeof line)) {
        std::size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\n') {
            line[--length] = '\0';
        }
        // Only the first two commas separate: "TONE,x,a,b" gives the name "TONE", the flag 'x' and
        // the value "a,b". A line without a comma becomes a name with flag 0 and an empty value.
        const char *first = std::strchr(line, ',');
        const char *second = first ? std::strchr(first + 1, ',') : nullptr;
        const std::size_t name_length = first ? static_cast<std::size_t>(first - line) : length;
        auto *node = static_cast<global_node *>(
            kit_alloc(sizeof(global_node), library, module, __LINE__));
        node->name = copy_text(line, name_length, __LINE__);
        node->flag = first && first[1] != ',' ? first[1] : '\0';
        node->value = second ? copy_text(second + 1, std::strlen(second + 1), __LINE__)
                             : copy_text("", 0, __LINE__);
        // Added at the front, so when a name occurs twice get_global finds the later line.
        node->next = global_list;
        global_list = node;
    }
}

void unload_help_global_file()
{
    destory_global_chain(global_list);
    global_list = nullptr;
}

// The caller owns the copy and frees it. Null means that the name is not listed; a global without
// a value gives an empty string.
char *get_global(const char *name)
{
    for (global_node *node = global_list; node; node = node->next) {
        if (std::strcmp(node->name, name) == 0) {
            return copy_text(node->value, std::strlen(node->value), __LINE__);
        }
    }
    return nullptr;
}

// Links of the page.

void create_link_node(const char *target, int row, int column, int width, int quick_key)
{
    auto *node =
        static_cast<link_node *>(kit_alloc(sizeof(link_node), library, module, __LINE__));
    node->target = copy_text(target, std::strlen(target), __LINE__);
    node->row = row;
    node->column = column;
    // At least one cell, as the viewer marks a link up to column + width - 1.
    node->width = width < 1 ? 1 : width;
    node->quick_key = quick_key;
    // Appended at the end, so Tab follows the order in which the links were created.
    node->previous = end_link;
    node->next = nullptr;
    if (end_link) {
        end_link->next = node;
    } else {
        start_link = node;
    }
    end_link = node;
}

// Frees the node and those after it, and makes the one before it the new end: of A, B, C, D,
// destroying from C leaves A and B. The node must belong to the current chain, because start_link
// and end_link are changed for it.
void destroy_link_chain(link_node *node)
{
    if (!node) {
        return;
    }
    link_node *before = node->previous;
    while (node) {
        link_node *next = node->next;
        std::free(node->target);
        std::free(node);
        node = next;
    }
    if (before) {
        before->next = nullptr;
        end_link = before;
    } else {
        start_link = end_link = nullptr;
    }
}

link_node *position_link_node(int row, int column)
{
    for (link_node *node = start_link; node; node = node->next) {
        // The first link in chain order that passes both tests wins, so the place 0, 0 gives the
        // first link of the page.
        if (node->row >= row && node->column >= column) {
            return node;
        }
    }
    return nullptr;
}

link_node *find_link_node(int row, int column)
{
    link_node *node = position_link_node(row, column);
    return node && node->row == row && node->column == column ? node : nullptr;
}

// Prefers a link in exactly the same column one or two rows down, else takes the next in the
// chain, which may stand on the same row. From (5, 10) a link at (7, 10) wins over the next one at
// (5, 40). On null the viewer scrolls if it can.
link_node *find_link_node_below(int row, int column)
{
    if (link_node *node = find_link_node(row + 1, column)) {
        return node;
    }
    if (link_node *node = find_link_node(row + 2, column)) {
        return node;
    }
    link_node *here = find_link_node(row, column);
    return here ? here->next : nullptr;
}

link_node *find_link_node_above(int row, int column)
{
    if (link_node *node = find_link_node(row - 1, column)) {
        return node;
    }
    if (link_node *node = find_link_node(row - 2, column)) {
        return node;
    }
    link_node *here = find_link_node(row, column);
    return here ? here->previous : nullptr;
}

link_node *quick_key_link_node(int key)
{
    // 0 stands for no quick key and must not match the links that have none.
    if (key == 0) {
        return nullptr;
    }
    for (link_node *node = start_link; node; node = node->next) {
        if (node->quick_key == key) {
            return node;
        }
    }
    return nullptr;
}

// Link texts.

void split_hypertext_link(const char *link, char *file, int file_size, char *chapter,
                          char *search, const char *current_file, const char *current_chapter)
{
    std::string token;
    std::string file_name = current_file;
    std::string chapter_name;
    std::string search_text;
    bool chapter_named = false;
    // "OTHER^SETUP%tone" gives the completed file OTHER, chapter "SETUP" and search text "tone".
    // Without a '^' the current file stays, and without a '%' the last token is the chapter.
    for (const char *p = link; *p; ++p) {
        if (*p == '^') {
            file_name = complete_file(token);
            token.clear();
        } else if (*p == '%') {
            chapter_name = token.empty() ? current_chapter : token;
            chapter_named = true;
            token.clear();
        } else {
            token += *p;
        }
    }
    if (chapter_named) {
        search_text = token;
    } else {
        chapter_name = token;
    }
    // A text such as "OTHER^" names no chapter and takes the current chapter's name into the other
    // file.
    if (chapter_name.empty()) {
        chapter_name = current_chapter;
    }
    copy_cut(file, file_size, file_name);
    copy_cut(chapter, help_chapter_size, chapter_name);
    copy_cut(search, help_search_size, search_text);
}

// The chapter lookup.

int get_help_info(const char *file_name, const char *chapter, const char *search, char *title,
                  long *offset, int *lines, int *search_line, int *found)
{
    platform::text_file file;
    if (!file.open(file_name)) {
        return -1;
    }
    // Made only once the file is open, so a failed open shows no note; both later returns restore
    // the cells.
    working_note working;
    *found = 0;
    *search_line = 0;
    const std::size_t n = std::strlen(chapter);
    char line[help_line_max + 1];
    for (;;) {
        if (!file.read_line(line, sizeof line)) {
            return 0;
        }
        if (is_chapter_line(line, chapter, n)) {
            break;
        }
    }
    *offset = file.tell();
    // Without a space after the name there is no title, and the caller's buffer keeps what it
    // held.
    if (line[1 + n] == ' ') {
        std::string rest = line + 2 + n;
        if (!rest.empty() && rest.back() == '\n') {
            rest.pop_back();
        }
        copy_cut(title, help_title_size, rest);
    }
    int count = 0;
    while (file.read_line(line, sizeof line) && line[0] != '\f') {
        // Only the first hit is kept, as a line number from 0; the loop runs on because the line
        // count is needed too.
        if (search[0] != '\0' && !*found && line_holds(line, search)) {
            *found = 1;
            *search_line = count;
        }
        ++count;
    }
    *lines = count;
    return 1;
}
