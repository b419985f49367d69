#include "kit/flist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/list.h"
#include "kit/misc.h"

namespace
{

constexpr const char *library = "TALMORE SAA/CUA Library";
constexpr const char *module = "C\\FLIST";

// Characters of a name shown in the list, and cells of one entry's highlight.
constexpr int name_cells = 12;
constexpr int slot_cells = 14;
// The type-ahead prefix holds at most this many characters.
constexpr int typed_max = 12;

int inner_rows(const flist_handle *f)
{
    return f->win->height - 2;
}

// Screen cell of the first character of the entry shown in view slot `slot` (0-based): window
// columns 1 and 16, each the start of a slot of slot_cells cells.
int slot_row(const flist_handle *f, int slot)
{
    // Slots run left to right, then down: slot 5 is the right cell of the third row.
    return f->win->y + 1 + slot / 2;
}

int slot_column(const flist_handle *f, int slot)
{
    return f->win->x + 1 + (slot % 2) * (slot_cells + 1);
}

bool has_scroll_bar(const flist_handle *f)
{
    // With 5 inner rows the view holds 10 entries, so the bar appears from 11 entries on.
    return f->count > 2 * inner_rows(f);
}

// Rounds down to an odd first entry: 12 gives 11, and results below 1 become 1, which covers lists
// shorter than the view.
int make_odd(int value)
{
    if (value % 2 == 0) {
        value -= 1;
    }
    return value < 1 ? 1 : value;
}

// Recolours the four sides of the frame. The right side is also the scroll bar's column, so the
// callers draw the bar again afterwards.
void put_frame_attribute(const flist_handle *f, unsigned char attribute)
{
    const window_handle *w = f->win;
    put_area(w->y, w->x, 1, w->width, 2, 0, attribute);
    put_area(w->y + w->height - 1, w->x, 1, w->width, 2, 0, attribute);
    put_area(w->y + 1, w->x, w->height - 2, 1, 2, 0, attribute);
    put_area(w->y + 1, w->x + w->width - 1, w->height - 2, 1, 2, 0, attribute);
}

void put_scroll(const flist_handle *f, unsigned char attribute)
{
    if (has_scroll_bar(f)) {
        put_scroll_bar(f->win->y + 1, f->win->x + f->win->width - 1, inner_rows(f), attribute,
                       *f->element_selected, f->count);
    }
}

// Path followed by the selected name into the File field, when it fits there.
void update_file_field(flist_handle *f)
{
    if (f->file_field == nullptr || f->count == 0) {
        return;
    }
    const std::string text = std::string(f->path) + f->names[*f->element_selected - 1];
    // The field's buffer needs field_size + 1 bytes, since a text of exactly field_size characters
    // is still copied whole.
    if (static_cast<int>(text.size()) <= f->file_field->field_size) {
        std::strcpy(f->file_field->field, text.c_str());
    } else {
        // Too long for the field: the directory alone, never a cut name.
        std::snprintf(f->file_field->field, static_cast<std::size_t>(f->file_field->field_size) + 1,
                      "%s", f->path);
    }
    put_string(f->file_field);
}

} // namespace

flist_handle *create_flist(dialog_handle *dialog, int row, int column, int height,
                           const char *title, const char *info, char **entries, char **names,
                           int count, int *first, int *selection, int detail_row, int detail_column,
                           const char *path, string_handle *file_field)
{
    auto *f =
        static_cast<flist_handle *>(kit_alloc(sizeof(flist_handle), library, module, __LINE__));
    f->typed = static_cast<char *>(kit_alloc(typed_max + 1, library, module, __LINE__));
    f->typed[0] = '\0';
    f->win = create_window(dialog->win->y + row, dialog->win->x + column, height, flist_width,
                           color_data.not_select_color, color_data.checkbox_bold_color,
                           color_data.not_select_color, title ? title : "", 0, 3, 1, 1, 0);
    // The arrays, the path and the caller's two variables are kept as pointers and must stay valid
    // as long as the record is used.
    f->list = entries;
    f->names = names;
    f->count = count;
    f->start = first;
    f->element_selected = selection;
    f->detail_y = dialog->win->y + detail_row;
    f->detail_x = dialog->win->x + detail_column;
    f->path = path;
    f->file_field = file_field;
    if (info != nullptr) {
        put_text(f->win->y + height - 1, f->win->x + 1, info, color_data.not_select_color,
                 color_data.not_select_color);
    }
    // put_flist only updates the bar, so it is first drawn in full here.
    put_scroll(f, color_data.not_select_color);
    put_flist(f);
    return f;
}

void put_flist(flist_handle *f)
{
    const int slots = 2 * inner_rows(f);
    for (int slot = 0; slot < slots; ++slot) {
        const int entry = *f->start + slot;
        const int r = slot_row(f, slot);
        const int c = slot_column(f, slot);
        // Blanking the whole slot removes the previous entry and its highlight, and leaves slots
        // past the last entry empty.
        put_area(r, c, 1, slot_cells, 3, ' ', color_data.not_select_color);
        if (entry <= f->count) {
            const unsigned char attribute = entry == *f->element_selected
                                                ? color_data.checkbox_bold_color
                                                : color_data.not_select_color;
            put_part_text(r, c, f->list[entry - 1], name_cells, attribute, ' ');
        }
    }
    // This message is 17 cells wide and runs beyond its 14-cell slot, so it has to follow the loop
    // that blanks the slots.
    if (f->count == 0) {
        put_part_text(slot_row(f, 0), slot_column(f, 0), "No Files Found...", 17,
                      color_data.not_select_color, ' ');
    }
    if (has_scroll_bar(f)) {
        update_scroll_bar(f->win->y + 1, f->win->x + f->win->width - 1, inner_rows(f),
                          *f->element_selected, f->count);
    }
    // An empty list has no entry to index; the empty text clears the detail line instead.
    const char *detail = f->count > 0 ? f->list[*f->element_selected - 1] : "";
    put_part_text(f->detail_y, f->detail_x, detail, flist_detail_width, color_data.menu_text_color,
                  ' ');
}

unsigned short dialog_flist(flist_handle *f)
{
    return dialog_flist_help(f);
}

namespace
{

// The selection in the file list while it has the keyboard: the first shown entry, the selected
// one (both from 1), and how many characters of a name were typed.
struct flist_place {
    int first;
    int selected;
    int typed;
};

// The cursor keys in both forms: Up and Down go a row (two entries), Left and Right one entry,
// Home and End to the first and last, PgUp and PgDn a window of two columns. True when the key
// was one of them; the typed name starts again.
bool move_in_flist(const flist_handle *f, unsigned short key, flist_place &at)
{
    const int rows = inner_rows(f);
    const int page = 2 * (rows - 1);
    switch (key) {
    case keys::up:
    case keys::grey_up:
    case keys::left:
    case keys::grey_left: {
        const int step = (key == keys::up || key == keys::grey_up) ? 2 : 1;
        at.selected = at.selected - step < 1 ? 1 : at.selected - step;
        if (at.selected < at.first) {
            at.first = at.first - 2 < 1 ? 1 : at.first - 2;
        }
        break;
    }
    case keys::down:
    case keys::grey_down:
    case keys::right:
    case keys::grey_right: {
        const int step = (key == keys::down || key == keys::grey_down) ? 2 : 1;
        at.selected = at.selected + step > f->count ? f->count : at.selected + step;
        if (at.selected - at.first > 2 * rows - 1) {
            at.first += 2;
        }
        break;
    }
    case keys::home:
    case keys::grey_home:
        at.selected = at.first = 1;
        break;
    case keys::end:
    case keys::grey_end:
        at.selected = f->count;
        at.first = make_odd(f->count - page);
        break;
    case keys::pgup:
    case keys::grey_pgup:
        at.first = at.first - page < 1 ? 1 : at.first - page;
        at.selected = at.selected - page < 1 ? 1 : at.selected - page;
        break;
    case keys::pgdn:
    case keys::grey_pgdn: {
        int next = at.first + page;
        if (next > f->count - page) {
            next = f->count - page;
        }
        at.first = make_odd(next);
        at.selected = at.selected + page > f->count ? f->count : at.selected + page;
        break;
    }
    default:
        return false;
    }
    at.typed = 0;
    return true;
}

// A printable key adds its character to the typed name, and the first name that starts so is
// selected; a character that makes no name's start is not kept.
void type_in_flist(flist_handle *f, unsigned short key, flist_place &at)
{
    const int page = 2 * (inner_rows(f) - 1);
    if (my_isprint(key) && at.typed < typed_max) {
        f->typed[at.typed] = toasc(key);
        f->typed[at.typed + 1] = '\0';
        const int match = find_prefix(f->typed, f->names, f->count);
        if (match > 0) {
            at.selected = match;
            ++at.typed;
            if (at.selected < at.first || at.selected - at.first > page) {
                at.first = make_odd(at.selected - page);
            }
        }
        f->typed[at.typed] = '\0';
    }
}

} // namespace

unsigned short dialog_flist_help(flist_handle *f)
{
    put_frame_attribute(f, color_data.checkbox_bold_color);
    put_scroll(f, color_data.checkbox_bold_color);
    flist_place at{*f->start, *f->element_selected, 0};
    f->typed[0] = '\0';
    unsigned short key = 0;
    paste_note_row note;
    for (;;) {
        *f->start = at.first;
        *f->element_selected = at.selected;
        put_flist(f);
        if (f->count == 0) {
            key = my_getch_at(slot_row(f, 0), slot_column(f, 0));
            if (is_critical(key)) {
                break;
            }
            continue;
        }
        update_file_field(f);
        const int slot = at.selected - at.first;
        put_area(slot_row(f, slot), slot_column(f, slot), 1, slot_cells, 2, 0,
                 color_data.menu_highlight_color);
        key = my_getch_at(slot_row(f, slot), slot_column(f, slot) + at.typed);
        note.put_back();
        if (key == keys::paste && !is_critical(key)) {
            note.show(); // a paste chooses no file: the file field takes typed text
            continue;
        }
        if (is_critical(key)) {
            break;
        }
        if (!move_in_flist(f, key, at)) {
            type_in_flist(f, key, at);
        }
        f->typed[at.typed] = '\0';
    }
    *f->start = at.first;
    *f->element_selected = at.selected;
    put_frame_attribute(f, color_data.not_select_color);
    put_scroll(f, color_data.not_select_color);
    put_flist(f);
    return key;
}

void remove_flist(flist_handle *f)
{
    if (f == nullptr) {
        return;
    }
    // The entries, names, path and File field belong to the caller and are not freed.
    remove_window(f->win);
    std::free(f->typed);
    std::free(f);
}
