// The field catalogue of the memory image: every field by name with the text the editor panels
// show for it, and the bytes no field names. `rq417 dump` prints it (as text or JSON) and
// `rq417 diff` compares two images through it. Pure functions; nothing here draws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/eep.h"
#include "image/format.h"
#include "image/geometry.h"

// Texts of the panels, as the catalogue shows them.
// The tone of a tone byte without its leading space ("67.0"), or "?NN" as the channel lists mark
// a stored index NN that names no tone.
std::string tone_name(u8 tone_byte);
// The step list entry of a step code (bits 2-0) without its leading space ("5.0", "12.5").
std::string step_name(u8 step_code);
// One field of a channel record, described once: its JSON key, its label after "bank N channel
// CCC ", where it lies in the record and its format (the bits it owns and reads, its texts, the
// values it takes and how they are stored).
struct channel_field {
    const char *key;
    const char *label;
    std::size_t at;
    const field_format *format;
};
// The fields of a channel of the bank (banks 1 to 3 or 4 and 5), in the catalogue's order.
const std::vector<channel_field> &channel_fields(int bank);
// One of them by its key; null when the bank's channels have no such field.
const channel_field *find_channel_field(int bank, std::string_view key);
// The value the radio uses of a channel's field (`field_format::value`), and a value written
// into it keeping the bits the field does not read (`field_format::put`); none (false) for a key
// that is not one of the bank's fields.
std::optional<long> channel_value(const eep &image, int bank, int channel, std::string_view key);
bool put_channel_value(eep &image, int bank, int channel, std::string_view key, long value);

// A column of a bank's channel table in the dump: a channel field's key, its header word and its
// width. Banks 1 to 3: receive, dec, tone, scrbl, ref, transmit, enc, tone, scrbl, ref; banks 4
// and 5 give the shift after the offset: frequency, dec, tone, scrbl, ref, offset, shift, enc,
// tone, scrbl. The text form reads a table by these columns.
struct table_column {
    const char *key;
    const char *header;
    int width;
};
const std::vector<table_column> &table_columns(int bank);

struct image_field {
    std::vector<std::string> path; // the keys of the JSON document, outermost first
    std::string label;             // the name in the dump and the diff
    std::string text;              // the panel's text of the stored value
    bool quoted;                   // a text field (names, digits): shown in double quotes
    bool shown;                    // false for the channels the dump leaves out (not in use)
    std::size_t offset;            // the bytes the field reads
    std::size_t length;
    const field_format *format;    // how the field reads as text and back
    u8 mask;                       // the bits of each byte the field holds
    std::string exact;             // the text with the stored bytes when it does not tell them
};

// Every field of the image, always in the same order and with the same paths and labels, so
// the catalogues of two images compare entry by entry. The channels of every bank are listed, in
// use or not; `shown` tells which the dump shows.
std::vector<image_field> image_catalogue(const eep &image);

// The byte runs no field of the catalogue reads (the reserved bytes), in address order.
const std::vector<byte_run> &unnamed_runs();

// The dump as text lines ending in '\n'.
std::string dump_text(const eep &image);
// The dump as one JSON document (pretty-printed, stable keys), ending in '\n'.
std::string dump_json(const eep &image);

// The differences between two images, one a line without its line end: a field whose text
// differs by name ("bank 2 channel 005 receive frequency: 145.5000 -> 145.5250"), and the
// changed bytes that no changed text explains by address. Empty exactly when the images are the
// same bytes.
std::vector<std::string> diff_lines(const eep &a, const eep &b);
