/*
 * Draws one page of a help chapter by interpreting its text while reading it character by
 * character. put_help() positions the file, skips to the top line and then hands "^" codes to
 * code() and "@" links to link(), drawing plain characters itself. These share the drawing row and
 * column, the current attribute and one slot for a character to be read again. Each link drawn is
 * recorded through create_link_node(), so the old chain is destroyed before the first row is
 * drawn. highlight_search_text() compares against the screen cells, so it has to run after the
 * page is drawn.
 */
#include "help/puthelp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "help/mischelp.h"
#include "kit/base.h"
#include "platform/textfile.h"

namespace
{

constexpr int first_row = 2;
constexpr int last_row = 22;
// Screen cells are addressed as row * 80 + column, so columns 1 to 78 leave the first and last
// cell of a row alone.
constexpr int last_column = 78;
// A width written in a ^G code counts no further than this.
constexpr int width_limit = 999;

int hex_value(int c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A negative value, the end of the file, counts as a line end too, so a code or link cut off by
// the end of the file stops the same way.
bool is_line_end(int c)
{
    return c < 0 || c == '\n';
}

// The drawing state of one page: the open file, the drawing row and column, the current
// attribute.
struct page_drawing {
    platform::text_file file;
    int pending = -2; // a character read again, or -2
    int row = first_row;
    int column = 1;
    unsigned char attribute = 0;

    // There is one slot for a character to be read again: a second unget() before the next get()
    // would overwrite the first.
    int get()
    {
        if (pending != -2) {
            const int c = pending;
            pending = -2;
            return c;
        }
        return file.get();
    }
    void unget(int c) { pending = c; }

    void draw(int c, unsigned char attr)
    {
        if (column <= last_column) {
            put_char(row, column, static_cast<unsigned char>(c), attr);
        }
        // The column moves on even past the right edge, so tab stops and link widths count the
        // text that is cut off there.
        ++column;
    }

    // The characters up to `end` (read and dropped), the first `size` - 1 of them kept in `text`.
    // False at a line end, which is left to be read again.
    bool read_to(int end, std::string &text, int size)
    {
        for (;;) {
            const int c = get();
            if (is_line_end(c)) {
                unget(c);
                return false;
            }
            if (c == end) {
                return true;
            }
            // Characters beyond the limit are dropped but still read, so that reading goes on
            // after `end` and not in the middle of an overlong name.
            if (static_cast<int>(text.size()) < size - 1) {
                text += static_cast<char>(c);
            }
        }
    }

    // Two hex digits after ^A or ^C: the byte, or -1 when the code does nothing. A line end is
    // never swallowed by a code: it is read again as the end of the line.
    int hex_byte()
    {
        const int first = get();
        if (is_line_end(first)) {
            unget(first);
            return -1;
        }
        // A character that is not a hex digit is used up along with the code; it does not come
        // back as text.
        if (hex_value(first) < 0) {
            return -1;
        }
        const int second = get();
        if (is_line_end(second)) {
            unget(second);
            return -1;
        }
        if (hex_value(second) < 0) {
            return -1;
        }
        // For example "4F" gives 4 * 16 + 15 = 79.
        return hex_value(first) * 16 + hex_value(second);
    }

    // The rest of a ^G code: the global's value, padded to the width.
    void global(unsigned char attr)
    {
        // Reads "-" and digits up to the opening quote, then the name up to the closing one. With
        // "-" the padding goes before the value: ^G-8"X" with the value "abc" draws five blanks
        // and then abc.
        bool before = false;
        int width = 0;
        for (;;) {
            const int c = get();
            if (c == '-') {
                before = true;
            } else if (c >= '0' && c <= '9') {
                // Clamping after each digit keeps a long row of digits from overflowing the int.
                width = width * 10 + (c - '0');
                if (width > width_limit) {
                    width = width_limit;
                }
            } else if (c == '"') {
                break;
            } else {
                // Not a ^G code after all: this character is read again as text, while the "-" and
                // digits before it are lost.
                unget(c);
                return;
            }
        }
        std::string name;
        if (!read_to('"', name, help_global_name_size)) {
            return;
        }
        char *value = get_global(name.c_str());
        // An unknown global counts as an empty value, so a width still draws its blanks. A value
        // longer than the width is drawn whole.
        const int length = value ? static_cast<int>(std::strlen(value)) : 0;
        const int pad = width > length ? width - length : 0;
        if (before) {
            for (int i = 0; i < pad; ++i) {
                draw(' ', attr);
            }
        }
        for (int i = 0; i < length; ++i) {
            draw(static_cast<unsigned char>(value[i]), attr);
        }
        if (!before) {
            for (int i = 0; i < pad; ++i) {
                draw(' ', attr);
            }
        }
        // get_global() hands over a copy that belongs to the caller; free() accepts the null of an
        // unknown name.
        std::free(value);
    }

    // A "^" code outside link texts.
    void code()
    {
        const int c = get();
        const _color_data &p = color_data;
        switch (c) {
        case '0':
            attribute = p.help_text_color;
            break;
        case '1':
            attribute = p.help_attr_1_color;
            break;
        case '2':
            attribute = p.help_attr_2_color;
            break;
        case '3':
            attribute = p.help_attr_3_color;
            break;
        case 'A': {
            const int byte = hex_byte();
            if (byte >= 0) {
                attribute = static_cast<unsigned char>(byte);
            }
            break;
        }
        case 'B':
            attribute |= 0x08;
            break;
        case 'b':
            attribute &= 0xF7;
            break;
        case 'K':
            attribute |= 0x80;
            break;
        case 'k':
            attribute &= 0x7F;
            break;
        case 'R':
        case 'r':
            // Swaps the three colour bits of foreground and background and drops bits 3 and 7:
            // 0x1F becomes 0x71, and a second ^R gives 0x17, not 0x1F.
            attribute = static_cast<unsigned char>(((attribute & 0x07) << 4) |
                                                   ((attribute & 0x70) >> 4));
            break;
        case 'C': {
            const int byte = hex_byte();
            if (byte >= 0) {
                draw(byte, attribute);
            }
            break;
        }
        case 'G':
            global(attribute);
            break;
        case '^':
            draw('^', attribute);
            break;
        default:
            // An unknown code is swallowed, but a line end goes back so that put_help() still pads
            // the row and moves to the next one.
            if (is_line_end(c)) {
                unget(c);
            }
            break;
        }
    }

    // A link after its "@": the target, then the visible text in the link colour.
    void link()
    {
        std::string target;
        // Without a "[" on the same line there is no link, and the text read so far is not drawn.
        if (!read_to('[', target, help_target_size)) {
            return;
        }
        const unsigned char attr = color_data.help_link_color;
        // A "!" right after the "[" asks for a quick key: "@topic[!Open]" shows Open, four columns
        // wide, with the key O.
        int c = get();
        const bool quick = c == '!';
        if (!quick) {
            unget(c);
        }
        const int start_row = row;
        const int start_column = column;
        int quick_key = 0;
        for (;;) {
            const int before = column;
            c = get();
            if (is_line_end(c)) {
                unget(c);
                break;
            }
            if (c == ']') {
                break;
            }
            int shown = -1; // the character drawn, when one
            if (c == '^') {
                const int d = get();
                if (d == '^') {
                    shown = '^';
                    draw(shown, attr);
                } else if (d == 'G') {
                    global(attr);
                } else if (d == 'C') {
                    shown = hex_byte();
                    if (shown >= 0) {
                        draw(shown, attr);
                    }
                } else if (is_line_end(d)) {
                    // Other "^" codes in a link text, colour codes included, are dropped without
                    // effect, so the link keeps its one colour.
                    unget(d);
                }
            } else if (c == '@') {
                const int d = get();
                if (d == '@') {
                    shown = '@';
                    draw(shown, attr);
                } else if (is_line_end(d)) {
                    unget(d);
                }
            } else {
                shown = c;
                draw(c, attr);
            }
            // The key comes from the first item that moved the column; a code that drew nothing
            // leaves the choice to the next one.
            if (quick && quick_key == 0 && column > before) {
                if (shown < 0) {
                    // A global's value: its first character is the one on the screen.
                    shown = screen && before <= last_column ? screen[row * 80 + before].ch : ' ';
                }
                quick_key = std::toupper(shown);
            }
        }
        create_link_node(target.c_str(), start_row, start_column, column - start_column,
                         quick_key);
    }
};

} // namespace

bool put_help(const char *file_name, long offset, int lines, int top)
{
    page_drawing page;
    if (!page.file.open(file_name) || !page.file.seek(offset)) {
        return false;
    }
    char line[help_line_max + 1];
    // Opening, seeking and skipping come before the old links are destroyed, so a failure leaves
    // the previous page and its links usable.
    for (int i = 0; i < top; ++i) {
        if (!page.file.read_line(line, sizeof line)) {
            return false;
        }
    }
    destroy_link_chain(start_link);
    // Set once for the page: an attribute changed by a code stays in force across line ends.
    page.attribute = color_data.help_text_color;
    if (top >= lines) {
        // An empty chapter: the next chapter's line is not part of it.
        return true;
    }
    for (;;) {
        const int c = page.get();
        if (c < 0) {
            break;
        }
        if (c == '\n') {
            // Blanks the rest of the row, which would otherwise keep text of the page drawn
            // before.
            while (page.column <= last_column) {
                put_char(page.row, page.column++, ' ', color_data.help_text_color);
            }
            ++page.row;
            page.column = 1;
            // row - first_row is the number of lines drawn. With top 21 of 30 lines, the page ends
            // after nine: 21 + 11 - 2 = 30.
            if (page.row > last_row || top + page.row - first_row >= lines) {
                break;
            }
        } else if (c == '\t') {
            // Draws at least one blank and stops at columns 9, 17, 25 and so on, so a tab at
            // column 9 goes to 17.
            do {
                page.draw(' ', page.attribute);
            } while ((page.column - 1) % 8 != 0);
        } else if (c == '^') {
            page.code();
        } else if (c == '@') {
            const int d = page.get();
            if (d == '@') {
                page.draw('@', page.attribute);
            } else {
                page.unget(d);
                page.link();
            }
        } else {
            page.draw(c, page.attribute);
        }
    }
    return true;
}

void highlight_search_text(int row, const char *text)
{
    if (!screen || row < first_row || row > last_row) {
        return;
    }
    const int n = static_cast<int>(std::strlen(text));
    const unsigned char base = color_data.help_text_color;
    // The text colour with foreground and background swapped and bit 7 set: 0x1F gives 0xF1.
    const auto mark =
        static_cast<unsigned char>(((base & 0x07) << 4) | ((base & 0x70) >> 4) | 0x80);
    for (int column = 1; 79 - n > column; ++column) {
        bool same = true;
        for (int k = 0; k < n && same; ++k) {
            const unsigned char shown = screen[row * 80 + column + k].ch;
            // Both sides are unsigned before toupper(), which is undefined for negative values
            // other than EOF.
            same = std::toupper(shown) == std::toupper(static_cast<unsigned char>(text[k]));
        }
        if (same) {
            for (int k = 0; k < n; ++k) {
                put_attr(row, column + k, mark);
            }
            return;
        }
    }
}
