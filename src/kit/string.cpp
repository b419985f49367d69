#include "kit/string.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "kit/misc.h"
#include "platform/keydecode.h"
#include "platform/video.h"

namespace
{

bool is_key(unsigned short key, unsigned short plain, unsigned short other)
{
    return key == plain || key == other;
}

bool is_del(unsigned short key)
{
    return is_key(key, keys::del, keys::pad_del);
}

bool is_ins(unsigned short key)
{
    return is_key(key, keys::ins, keys::pad_ins);
}

// The keys that work on the text as it stands. The keypad forms of Ins and Del carry a
// printable low byte, so they are told apart before the printable test.
bool is_editing_key(unsigned short key)
{
    return is_key(key, keys::left, keys::grey_left) || is_key(key, keys::right, keys::grey_right) ||
           is_key(key, keys::up, keys::grey_up) || is_key(key, keys::down, keys::grey_down) ||
           is_key(key, keys::home, keys::grey_home) || is_key(key, keys::end, keys::grey_end) ||
           is_del(key) || is_ins(key) || key == keys::backspace;
}

// The keys a field reads: a terminal's paste is text, never keys. Its printable characters
// (0x20 to 0x7E) are typed one by one as if typed; line ends and other control bytes, and bytes
// outside ASCII, are dropped. A pasted character is never a key of the panel's: it cannot end
// the field.
class field_keys
{
  public:
    // The next key, with the cursor at (row, column); `pasted` tells whether it came from a paste.
    unsigned short next(int row, int column, bool &pasted)
    {
        for (;;) {
            if (!typed_.empty()) {
                const unsigned short key = typed_.front();
                typed_.pop_front();
                pasted = true;
                return key;
            }
            const unsigned short key = my_getch_at(row, column);
            if (key != keys::paste) {
                pasted = false;
                return key;
            }
            for (char c : platform::pasted_text()) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte >= 0x20 && byte <= 0x7E) {
                    typed_.push_back(platform::bios_key_of_ascii(byte));
                }
            }
        }
    }

  private:
    std::deque<unsigned short> typed_;
};

void put_at_rest(int row, int column, int view_size, const char *buffer)
{
    put_part_text(row, column, buffer, view_size, color_data.menu_bold_color, 0xF9);
}

// Editing state of a focused field. Invariant: view == cursor - column, and
// 0 <= cursor <= end <= field_size - 1.
struct edit_state {
    char *buffer;
    int field_size;
    int view_size;
    int cursor = 0; // index in the text
    int end = 0;    // text length, at most field_size - 1
    int view = 0;   // index of the character in the first cell
    int column = 0; // cursor column inside the view
    // The last key typed a character onto the last place: the cursor could not move on, so
    // the next character typed has no place of its own.
    bool stopped = false;
    bool overlong = false;

    int last() const { return field_size - 1; }
    int length() const { return static_cast<int>(std::strlen(buffer)); }

    void left()
    {
        if (cursor == 0) {
            return;
        }
        --cursor;
        if (column > 0) {
            --column;
        } else if (view > 0) {
            --view;
        }
    }

    void right()
    {
        if (cursor + 1 > end) {
            return;
        }
        ++cursor;
        if (column < view_size - 1) {
            ++column;
        } else {
            ++view;
        }
    }

    void del()
    {
        int n = length();
        if (cursor >= n) {
            return; // after the last character: nothing to delete
        }
        std::memmove(buffer + cursor, buffer + cursor + 1, static_cast<std::size_t>(n - cursor));
        end = n - 1 < last() ? n - 1 : last();
    }

    void home()
    {
        cursor = 0;
        view = 0;
        column = 0;
    }

    void to_end()
    {
        cursor = end;
        if (view + view_size > end) {
            column = end - view;
        } else {
            view = end - view_size + 1;
            column = view_size - 1;
        }
    }

    void type(char character)
    {
        if (field_size < 1) {
            return;
        }
        int n = length();
        // A character is lost when insert mode pushes one out of a full text, or when
        // overwrite mode types past the last place. A blank that goes is no loss: the digit
        // fields are padded with blanks to their full width.
        if ((insert_status ? n >= field_size : stopped) && buffer[last()] != ' ') {
            overlong = true;
        }
        stopped = cursor == last();
        bool at_end = cursor == end;
        if (insert_status && cursor < end) {
            // Insert: the rest moves one place right; a character pushed past the last place
            // is lost.
            int grown = n + 1 < field_size ? n + 1 : field_size;
            for (int k = grown - 1; k > cursor; --k) {
                buffer[k] = buffer[k - 1];
            }
            buffer[grown] = '\0';
            if (end < last()) {
                ++end;
            }
        }
        buffer[cursor] = character;
        if (cursor < last()) {
            if (at_end) {
                buffer[cursor + 1] = '\0';
                ++end;
            }
            ++cursor;
            if (column < view_size - 1) {
                ++column;
            } else {
                ++view;
            }
        }
    }
};

} // namespace

string_handle *create_string(dialog_handle *dialog, int row, int column, int view_size,
                             char *buffer, int field_size, _history_data *history,
                             down_key_function_t down_key_function)
{
    auto *field = static_cast<string_handle *>(
        kit_alloc(sizeof(string_handle), "TALMORE SAA/CUA Library", "C\\STRING", __LINE__));
    field->y = dialog->win->y + row;
    field->x = dialog->win->x + column;
    field->view_size = view_size;
    field->field = buffer;
    field->field_size = field_size;
    field->history = history;
    field->down_key_function = down_key_function;
    field->overlong = 0;
    put_at_rest(field->y, field->x, view_size, buffer);
    if (down_key_function) {
        // A small button with rounded ends: the arrow between two half blocks.
        unsigned char ends = static_cast<unsigned char>((color_data.menu_text_color & 0xF0) |
                                                        (color_data.button_key_color >> 4));
        put_text(field->y, field->x + view_size, "|\xDE|\x19|\xDD|", color_data.button_key_color,
                 ends);
    }
    return field;
}

unsigned short dialog_string(string_handle *field)
{
    return dialog_string_help(field->y, field->x, field->view_size, field->field, field->field_size,
                              field->history, field->down_key_function, &field->overlong);
}

void put_string(string_handle *field)
{
    put_at_rest(field->y, field->x, field->view_size, field->field);
}

void remove_string(string_handle *field)
{
    std::free(field);
}

unsigned short dialog_string_help(int row, int column, int view_size, char *buffer, int field_size,
                                  _history_data *history, down_key_function_t down_key_function,
                                  int *overlong)
{
    unsigned short key = 0;
    bool restart = true;
    edit_state st{buffer, field_size, view_size};
    // A text that lost typed characters stays so until its content changes: keys that only
    // move the cursor or switch the mode, and runs that end on their first key (F1 and back, a
    // refusal and Tab again), leave the mark as it was. A loss in this run marks the text
    // whatever follows in the run, since what the user then edits is not what they typed.
    bool lost = overlong && *overlong;
    std::string text_before;
    field_keys source;
    bool pasted = false;
    while (restart) {
        restart = false;
        st = edit_state{buffer, field_size, view_size};
        my_setcursor(insert_mode_cursor());
        buffer[field_size] = '\0';
        put_part_text(row, column, buffer, view_size, color_data.menu_highlight_color, ' ');

        key = source.next(row, column, pasted);
        if (!pasted && is_critical(key)) {
            break;
        }
        if (!is_editing_key(key) && my_isprint(key)) {
            // The first character typed replaces the old text: a new text, typed whole.
            buffer[0] = '\0';
            lost = false;
        } else {
            // Editing keys work on the text as it stands; a key without a meaning here leaves
            // it alone rather than wiping it.
            st.end = st.length() < st.last() ? st.length() : st.last();
        }

        for (;;) {
            text_before.assign(buffer);
            if (is_key(key, keys::left, keys::grey_left)) {
                st.left();
            } else if (key == keys::backspace) {
                int before = st.cursor;
                st.left();
                if (st.cursor != before) {
                    st.del();
                }
            } else if (is_del(key)) {
                st.del();
            } else if (is_key(key, keys::right, keys::grey_right)) {
                st.right();
            } else if (is_key(key, keys::home, keys::grey_home)) {
                st.home();
            } else if (is_key(key, keys::end, keys::grey_end)) {
                st.to_end();
            } else if (is_ins(key)) {
                insert_status = !insert_status;
                my_setcursor(insert_mode_cursor());
            } else if (is_key(key, keys::down, keys::grey_down)) {
                if (down_key_function && down_key_function(buffer, field_size, history)) {
                    // A text chosen from the history replaces the old one.
                    lost = false;
                    restart = true;
                    break;
                }
            } else if (my_isprint(key)) {
                st.type(static_cast<char>(toasc(key)));
            }
            if (!my_isprint(key) || is_editing_key(key)) {
                st.stopped = false;
            }
            if (text_before != buffer) {
                lost = false;
            }

            put_part_text(row, column, buffer + st.view, view_size, color_data.menu_highlight_color,
                          0xB0);
            key = source.next(row, column + st.column, pasted);
            if (!pasted && is_critical(key)) {
                break;
            }
        }
    }
    put_at_rest(row, column, view_size, buffer);
    if (overlong) {
        *overlong = st.overlong || lost ? 1 : 0;
    }
    return key;
}
