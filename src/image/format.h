// The text forms of the image's fields: how the bytes of a field read as text (the texts the
// panels show, as the catalogue lists them) and how a text reads back into bytes. A text that
// does not tell every stored bit gets the stored bytes after it, "6.25 (0x03)" or
// "\"123\" (bytes 12 3B 00 ...)", so the text of any stored value reads back to the same bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/eep.h"
#include "platform/outcome.h"

struct field_format {
    std::size_t length = 1; // bytes
    u8 mask = 0xFF;         // the bits of each byte the field holds
    bool quoted = false;    // a text field: in double quotes in the dump
    // The catalogue's text of stored bytes (only the bits of the mask are read).
    std::function<std::string(const u8 *)> show;
    // The bytes a text stands for, the bits outside the mask zero: a failure when it stands for
    // none, its message saying what is wrong when there is more to say than what the field
    // accepts (empty otherwise).
    std::function<platform::outcome(std::string_view, u8 *)> read;
    std::string accepts; // what the field accepts, for the messages
    // The choice nearest a text that names none, for the messages; empty when none is near.
    std::function<std::string(std::string_view)> suggest;
    // The bits of a one-byte field the radio reads; the other bits of the mask are held: the
    // text shows them as the stored byte, and `put` keeps them.
    u8 reads = 0xFF;
    // The value the radio uses of the stored bytes: a frequency or offset in 100 Hz units, a
    // choice's code (the bits it reads), a bit as 0 or 1; none when the bytes are not one (a
    // digit that is not decimal) and for text fields.
    std::function<std::optional<long>(const u8 *)> value;
    // Writes a value the radio uses into stored bytes, keeping every bit the value does not set
    // (and the bytes as they are when they already hold the value); false, with the bytes as
    // they were, when the field cannot hold it.
    std::function<bool(long, u8 *)> put;
    // What the panel that edits the field cannot show or type of stored bytes, though the image
    // holds them, as the words after the panel's name ("takes offsets up to 15.9990 MHz"); empty
    // when the panel takes them as they are. The warnings of every command that reads a text.
    std::function<std::string(const u8 *)> note;
    // For a choice of consecutive numbers, their run ("00-07"): a number outside it is refused
    // with the run rather than a nearest choice.
    std::string range;
};

// Frequencies and offsets are counted in 100 Hz units (145.5125 MHz is 1455125).

// The value of a stored frequency field, none when a digit is not decimal.
std::optional<long> frequency_units(const u8 *field);
// The value of a stored offset field (banks 4 and 5), none when a digit is not decimal.
std::optional<long> offset_units(const u8 *field);
// The text of a value as the frequency fields show it: "145.5125".
std::string frequency_text(long units);
// The text of a value as the offset fields show it: "06.0000".
std::string offset_text(long units);

// Largest offset the channel editor of banks 4 and 5 takes and the radio uses: 15.999 MHz.
constexpr long offset_limit = 159990;
// True when an offset is beyond what the radio takes.
bool offset_beyond_radio(long units);
// True when a tone byte's index (bits 0-5) names no tone of the tone list.
bool tone_names_none(u8 tone_byte);
// True when the frequency lies on the raster of a reference: multiples of 5.00 kHz, or of
// 6.25 kHz when `six_25`.
bool on_raster(long units, bool six_25);

// Why a frequency does not lie on the raster of its reference, the words after its text: "is not
// on the 5.00 kHz raster: reference 6.25 fits", or "fits neither reference (5.00 or 6.25 kHz)";
// empty when it lies on it. The one wording of check's findings, the editors' OK and paste.
std::string raster_fault(long units, bool six_25);
// Its words for frequencies no reference fits, also where several must share one (the CSV
// import's row with its transmit frequency).
constexpr const char *fits_neither_reference = "fits neither reference (5.00 or 6.25 kHz)";
// True when every frequency lies on the raster of the reference (0: 5.00 kHz, 1: 6.25 kHz).
bool all_on_raster(const std::vector<long> &frequencies, int reference);
// The reference whose raster all the frequencies lie on: `given` (0 or 1) when it fits, else the
// other when it fits, else -1. The editors, paste and the CSV import choose by it.
int fitting_reference(const std::vector<long> &frequencies, int given);

// Characters of a text field: printable ASCII as they are, a backslash as "\\", any other byte as
// "\xNN", so the text is valid UTF-8 and tells every byte.
std::string byte_text(const u8 *bytes, std::size_t length);

// The largest frequency a frequency field holds and shows as stored: 999.9990 MHz, in 100 Hz
// units (999.9995 would show as 999.9990).
constexpr long frequency_top = 9999990;
// The largest offset an offset field holds: 99.9990 MHz (the radio uses up to 15.9990).
constexpr long offset_top = 999990;
// The value a frequency field shows for a frequency: the 100 Hz digit is not stored and reads
// as 5 after a 1 kHz digit of 2 or 7, else 0. A frequency is one the field holds exactly when
// it equals its shown value.
long shown_frequency(long units);
// True when a frequency field holds the frequency and shows it as it is.
bool frequency_holds(long units);
// The frequencies a field holds nearest to one it does not, below and above it: "the nearest
// are 145.5210 and 145.5225", or "the nearest is 999.9990" at an end of the range. The one
// wording of every face: the screen's refusal of a typed frequency, the text form's, paste's.
std::string nearest_frequencies_text(long units);
// True when an offset field holds the offset as it is (no 100 Hz digit) and it is not above
// `top`.
bool offset_holds(long units, long top = offset_top);
// The offsets up to `top` nearest to one the field does not hold, in the same wording: the text
// form names those up to offset_top, the screen's offset field those up to offset_limit (the
// most it takes).
std::string nearest_offsets_text(long units, long top = offset_top);

// Writes a value read by `read_value` (format.length bytes, the bits outside the mask zero) into
// a field's stored bytes: the bits of the mask, the others kept.
void store_value(const field_format &format, u8 *field, const u8 *value);

// A one-byte field whose texts are listed by `show_byte` (of the byte's bits under `mask`). A text
// stands for the lowest value showing it, compared in any case and spacing and with numbers by
// their value ("7" is "07", "88.50" is "88.5", "60ms" is "60 ms"); a value shown with its byte
// ("Keylock on (0x05)") stands for that byte. `accepts` empty: the list of the texts. A text that
// names no choice is refused with the nearest choice, when one is near.
field_format choice_format(std::function<std::string(u8)> show_byte, u8 mask = 0xFF,
                           std::string accepts = {});
// Makes a one-byte field's value the bits `reads` of its byte (shifted down: a single bit reads
// as 0 or 1) and its `put` write them, keeping the others.
void set_reads(field_format &format, u8 reads);
// The note of a value shown with the stored bytes it does not tell: " shows it as TEXT; an OK
// that does not change the field keeps the byte" (`bytes` "byte" or "bytes").
std::string held_note(const std::string &shown, const char *bytes);
// A text of exactly `length` bytes, as `byte_text` writes it; shorter texts are padded with spaces.
const field_format &text_format(std::size_t length);
// The password: up to 6 characters, NUL bytes after them.
const field_format &password_format();
// A packed frequency (3 bytes) and a packed offset (3 bytes).
const field_format &frequency_format();
const field_format &offset_format();
// DTMF digits: 16 in 8 bytes, or 3 in 2 bytes.
const field_format &dtmf16_format();
const field_format &dtmf3_format();
// Bytes in hex, "FF 00 12".
const field_format &hex_format(std::size_t length);

// The text of the stored bytes that reads back to them: the field's text, with the stored bytes
// after it when the text alone stands for other bytes.
std::string exact_text(const field_format &format, const u8 *bytes);
// Reads a field's value (without the double quotes of a text field; the stored bytes may follow).
// Done with `out` (format.length bytes, bits outside the mask zero); else a failure whose message
// says what is wrong and what the field accepts.
platform::outcome read_value(const field_format &format, std::string_view value, u8 *out);

// A choice text as choices are compared: lower case, blanks only between words, and each number
// by its value ("Keylock  ON" is "keylock on", "060" is "60", "88.50" is "88.5", "60ms" "60 ms").
std::string choice_key(std::string_view text);
// Edits (insert, delete, change, swap two neighbours) that turn a into b; limit + 1 when more
// than `limit` are needed (found early, so a far name costs little).
std::size_t edit_distance(std::string_view a, std::string_view b,
                          std::size_t limit = static_cast<std::size_t>(-1) / 2);
// The known name nearest to `word` (a few typing slips away), or empty when none is near.
std::string nearest_name(std::string_view word, const std::vector<std::string> &known);
