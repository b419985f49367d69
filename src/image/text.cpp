#include "image/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "image/catalogue.h"
#include "image/codec.h"
#include "image/format.h"
#include "platform/outcome.h"
#include "platform/safe_text.h"

namespace
{

// A field the reader can set: the catalogue's fields and each byte no field names.
struct known_field {
    // The name used in line text, and in warnings for both kinds of text.
    std::string label;
    std::string path; // the JSON keys joined by '/'
    // Where the field begins in the image; format->length bytes from here are its own, as far as
    // the format's mask goes.
    std::size_t offset;
    // Not owned. The index lasts until the program ends, so the format must last as long.
    const field_format *format;
    bool channel;  // a channel's field: a whole text need not give it
    bool required; // a field of the banks, the general settings or the factory data: every whole
                   // text gives it, and a text that gives them all is whole
};

// A line that heads a bank's channels: "bank N channels in use: K" and its kin.
// "marked in use": in a bank that is not used, the channels whose used flag is set all the same.
enum class heading_kind { in_use, not_in_use, blanked, marked };

// What a heading line opens: the bank its rows belong to and, by its kind, the in-use mark they
// get.
struct heading {
    int bank;
    heading_kind kind;
    std::string label;
};

struct field_index {
    std::vector<known_field> fields;
    std::map<std::string, std::size_t> by_label; // by the label's choice_key
    // Ordered by path, which lets value_of walk the keys under one parent as a single stretch.
    std::map<std::string, std::size_t> by_path;
    std::map<std::string, heading> headings;     // by the heading's choice_key
    std::array<int, eeprom_size> unnamed_byte{}; // the field of a byte no field names, else -1
    // The labels a mistyped name is matched against, by their keys.
    std::vector<std::pair<std::string, std::string>> names;
};

std::string joined(const std::vector<std::string> &path)
{
    std::string text;
    for (const std::string &key : path) {
        text += (text.empty() ? "" : "/") + key;
    }
    return text;
}

// A JSON path as the messages give it: "banks.1.channels.000.receive_tone", a long one cut.
std::string dotted(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '.');
    return platform::bounded_name(path);
}

std::string hex_address(std::size_t at)
{
    char text[24];
    // At least three hex digits, as "0x006"; parse_address reads this form back.
    std::snprintf(text, sizeof text, "0x%03zX", at);
    return text;
}

// In the order of heading_kind: index() turns a position in this list into the kind by a cast, so
// a change to one needs the same change to the other.
const char *const heading_words[4] = {"channels in use", "channels not in use",
                                      "channels blanked by the editor", "channels marked in use"};

const field_index &index()
{
    // Built on the first call and only read afterwards, so the field numbers held by the maps and
    // by the collector stay valid.
    static const field_index built = [] {
        field_index index;
        eep blank{};
        blank_image(blank);
        for (const image_field &field : image_catalogue(blank)) {
            const std::string &group = field.path[0];
            // A channel's path has five parts, banks/N/channels/NNN/key; the other paths under
            // banks are fields of the bank itself.
            const bool channel = group == "banks" && field.path.size() == 5;
            // Channels, dialer memories and unnamed bytes may be left out of a whole text; they
            // then keep the blank image's values.
            const bool required = (group == "banks" && !channel) || group == "general" ||
                                  group == "general_2" || group == "factory";
            index.fields.push_back(
                {field.label, joined(field.path), field.offset, field.format, channel, required});
        }
        index.unnamed_byte.fill(-1);
        for (const byte_run &run : unnamed_runs()) {
            // One field for each byte, so a run may be given in pieces and a repeat is caught byte
            // by byte.
            for (std::size_t at = run.offset; at < run.offset + run.length; ++at) {
                index.unnamed_byte[at] = static_cast<int>(index.fields.size());
                index.fields.push_back({"byte " + hex_address(at), "unnamed/" + hex_address(at), at,
                                        &hex_format(1), false, false});
            }
        }
        for (std::size_t k = 0; k < index.fields.size(); ++k) {
            const known_field &f = index.fields[k];
            index.by_path[f.path] = k;
            // Unnamed bytes get no label entry: read_field_line sends lines that begin with "byte"
            // or "bytes" to read_byte_run before it looks a label up, and they are not suggested
            // for a mistyped name.
            if (f.path.rfind("unnamed/", 0) != 0) {
                index.by_label[choice_key(f.label)] = k;
                index.names.emplace_back(choice_key(f.label), f.label);
            }
        }
        for (int bank = 1; bank <= bank_count; ++bank) {
            // Four headings for each bank. They also join the names, so a mistyped heading gets a
            // suggestion like a field does.
            for (int kind = 0; kind < 4; ++kind) {
                const std::string label =
                    "bank " + std::to_string(bank) + " " + heading_words[kind];
                index.headings[choice_key(label)] = {bank, static_cast<heading_kind>(kind), label};
                index.names.emplace_back(choice_key(label), label);
            }
        }
        return index;
    }();
    return built;
}

// The characters of a name counted by kind, for a quick bound on the edits between two names:
// one edit changes the counts by at most 2.
using char_counts = std::array<unsigned char, 40>;

char_counts counts_of(const std::string &key)
{
    char_counts counts{};
    for (char c : key) {
        // Slots 0 to 25 are letters, 26 to 35 digits, 36 the space and 37 everything else. Keys
        // come from choice_key, so capitals do not occur.
        const std::size_t slot = c >= 'a' && c <= 'z'   ? static_cast<std::size_t>(c - 'a')
                                 : c >= '0' && c <= '9' ? 26 + static_cast<std::size_t>(c - '0')
                                 : c == ' '             ? 36
                                                        : 37;
        // Held at 255, so a very long name cannot wrap the count round to a small one.
        counts[slot] = static_cast<unsigned char>(std::min(255, counts[slot] + 1));
    }
    return counts;
}

// The label nearest a name that names no field, or empty.
std::string nearest_label(const std::string &label)
{
    // The names by the length of their keys, each with its counts: only names of about the
    // typed length can be near it.
    struct candidate {
        std::size_t length;
        char_counts counts;
        std::size_t name;
    };
    static const std::vector<candidate> candidates = [] {
        std::vector<candidate> all;
        for (std::size_t n = 0; n < index().names.size(); ++n) {
            const std::string &key = index().names[n].first;
            all.push_back({key.size(), counts_of(key), n});
        }
        // Sorted by length for the lower_bound below; the stable sort keeps names of equal length
        // in index order, which decides ties.
        std::stable_sort(all.begin(), all.end(), [](const candidate &a, const candidate &b) {
            return a.length < b.length;
        });
        return all;
    }();
    const std::string typed = choice_key(label);
    const char_counts typed_counts = counts_of(typed);
    // Must be as large as the largest limit below, or the window of lengths would leave out names
    // that are near enough.
    constexpr std::size_t most = 3; // the most edits any name allows
    // Begins at names up to three characters shorter than the typed one. The test keeps the
    // unsigned difference from wrapping for a typed name of three characters or fewer.
    auto first = std::lower_bound(
        candidates.begin(), candidates.end(), typed.size() > most ? typed.size() - most : 0,
        [](const candidate &c, std::size_t length) { return c.length < length; });
    std::string best;
    std::size_t best_distance = 0;
    for (auto c = first; c != candidates.end() && c->length <= typed.size() + most; ++c) {
        const auto &[key, name] = index().names[c->name];
        // Stricter than nearest_name, with a fifth of the key's length: 10 characters allow 2
        // edits, 15 or more allow 3, and short names 1.
        const std::size_t limit =
            std::min<std::size_t>(most, std::max<std::size_t>(1, key.size() / 5));
        std::size_t apart = 0;
        for (std::size_t k = 0; k < typed_counts.size(); ++k) {
            apart += typed_counts[k] > c->counts[k] ? typed_counts[k] - c->counts[k]
                                                    : c->counts[k] - typed_counts[k];
        }
        // One changed letter lowers one count and raises another, 2 apart for 1 edit. Rounding up
        // makes 3 apart need 2 edits. What passes is measured exactly below.
        if ((apart + 1) / 2 > limit) {
            continue;
        }
        const std::size_t d = edit_distance(typed, key, limit);
        // On a tie the earlier candidate stays, which is the shorter name.
        if (d <= limit && (best.empty() || d < best_distance)) {
            best = name;
            best_distance = d;
        }
    }
    return best;
}

std::string channel_number(int channel)
{
    char text[16];
    // Three digits are part of the paths as well as of the text, so a path built with a plain
    // number would miss the index.
    std::snprintf(text, sizeof text, "%03d", channel);
    return text;
}

// The columns of a channel row in the dump's order, by bank: the keys of the dump's table.
const std::vector<std::string> &row_keys(int bank)
{
    static const std::array<std::vector<std::string>, 2> keys = [] {
        std::array<std::vector<std::string>, 2> built;
        for (int kind = 0; kind < 2; ++kind) {
            for (const table_column &column : table_columns(kind == 0 ? 1 : 4)) {
                built[kind].push_back(column.key);
            }
        }
        return built;
    }();
    return keys[has_transmit_frequency(bank) ? 0 : 1];
}

// The panel that shows a field, for the warnings; null for the fields no panel edits.
const char *panel_of(const std::string &path)
{
    // The slash belongs to each prefix; without it "general" would also match the paths of
    // general_2.
    if (path.rfind("banks/", 0) == 0) {
        return path.find("/channels/") != std::string::npos ? "the channel editor"
                                                            : "the bank information panel";
    }
    if (path.rfind("general/", 0) == 0) {
        return "the General data panel";
    }
    if (path.rfind("general_2/", 0) == 0) {
        return "the General data 2 panel";
    }
    return nullptr;
}

// What the panel that edits a field would say of a stored value it cannot show or type, though
// the image holds it (the field format's note); empty when a panel takes it as it is or no panel
// edits the field.
std::string panel_note(const known_field &field, const u8 *bytes)
{
    const char *panel = panel_of(field.path);
    if (panel == nullptr || !field.format->note) {
        return {};
    }
    const std::string note = field.format->note(bytes);
    return note.empty() ? note : panel + note;
}

// The values read, to be stored once the whole text is known to be good.
class collector
{
  public:
    // Keeps a reference to problems and the pointer to warnings, so both must outlive the
    // collector. The index is asked for its size here, which builds it if need be.
    collector(std::vector<text_problem> &problems, std::vector<text_problem> *warnings)
        : problems_(problems), warnings_(warnings), first_line_(index().fields.size(), 0)
    {
    }

    // Every message goes through here: what the user wrote may hold any byte.
    void problem(int line, const std::string &message)
    {
        problems_.push_back({line, platform::terminal_safe(message)});
    }

    // Names that name no field get the nearest one suggested, the first few of them: each is
    // looked for among every label.
    int suggestions_left = 5;

    // Reads a field's value; the label in messages is the field's own.
    void set(int line, std::size_t field, std::string_view value, const std::string &where = {})
    {
        const known_field &f = index().fields[field];
        if (!mark(line, field)) {
            return;
        }
        value_ v{field, std::vector<u8>(f.format->length)};
        if (const platform::outcome read = read_value(*f.format, value, v.bytes.data()); !read) {
            problem(line, (where.empty() ? f.label : where) + ": " + read.message);
            return;
        }
        const std::string note = panel_note(f, v.bytes.data());
        if (!note.empty() && warnings_ != nullptr) {
            warnings_->push_back(
                {line, platform::terminal_safe(f.label + ": " + exact_text(*f.format, v.bytes.data()) +
                                               ": " + note + "; the image holds it as given")});
        }
        values_.push_back(std::move(v));
    }

    // Sets a field's bytes directly (the in-use mark of a table row, a blanked channel).
    void set_bytes(int line, std::size_t field, std::vector<u8> bytes)
    {
        // The bytes are taken unchecked and without a panel's note, so the caller must give as
        // many as the field's format has; store reads that many.
        if (mark(line, field)) {
            values_.push_back({field, std::move(bytes)});
        }
    }

    // Sets bytes no field names, each its own field; one problem for the line when one of them
    // was given before.
    void set_unnamed(int line, const std::string &label, std::size_t first,
                     const std::vector<u8> &bytes)
    {
        // The whole run is checked before anything is set, so a run with a repeated byte sets none
        // of its bytes. The caller must have made sure that no named field lies in it, since the
        // lookup gives -1 there.
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const int field = index().unnamed_byte[first + k];
            if (first_line_[field] != 0) {
                problem(line, label + ": byte " + hex_address(first + k) +
                                  " is given twice (first on line " +
                                  std::to_string(first_line_[field]) + ")");
                return;
            }
        }
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const auto field = static_cast<std::size_t>(index().unnamed_byte[first + k]);
            first_line_[field] = line;
            values_.push_back({field, {bytes[k]}});
        }
    }

    bool given(std::size_t field) const { return first_line_[field] != 0; }

    void store(eep &image) const
    {
        for (const value_ &v : values_) {
            const known_field &f = index().fields[v.field];
            store_value(*f.format, image_bytes(image) + f.offset, v.bytes.data());
        }
    }

  private:
    bool mark(int line, std::size_t field)
    {
        // Lines count from 1, so 0 is free to mean that the field was not given.
        if (first_line_[field] != 0) {
            problem(line, index().fields[field].label + " is given twice (first on line " +
                              std::to_string(first_line_[field]) + ")");
            return false;
        }
        first_line_[field] = line;
        return true;
    }

    struct value_ {
        std::size_t field;
        // As many bytes as the field's format has.
        std::vector<u8> bytes;
    };
    std::vector<text_problem> &problems_;
    std::vector<text_problem> *warnings_;
    std::vector<int> first_line_;
    std::vector<value_> values_;
};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Cuts a comment off an unquoted value: '#' after a blank, when it is not the value's first
// character (the Middle code "#" is a value).
std::string_view without_comment(std::string_view text)
{
    text = trimmed(text);
    // Starts at 1 to spare a value that begins with '#'. A blank must come before the mark, so "5
    // # note" is cut to "5" while "A#" stays whole.
    for (std::size_t k = 1; k < text.size(); ++k) {
        if (text[k] == '#' && (text[k - 1] == ' ' || text[k - 1] == '\t')) {
            return trimmed(text.substr(0, k));
        }
    }
    return text;
}

// Reads a double-quoted text at the start of `rest` (after blanks): its characters as written,
// escapes kept, and what follows it. False when there is no closed quoted text.
bool take_quoted(std::string_view &rest, std::string &content)
{
    rest = trimmed(rest);
    if (rest.empty() || rest[0] != '"') {
        return false;
    }
    for (std::size_t k = 1; k < rest.size(); ++k) {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // text. Decoding is left to the field's format.
        if (rest[k] == '\\' && k + 1 < rest.size()) {
            ++k;
            continue;
        }
        if (rest[k] == '"') {
            content = std::string(rest.substr(1, k - 1));
            // Moves past the closing quote, so the caller goes on with what follows. On false only
            // the outer blanks are gone from rest.
            rest.remove_prefix(k + 1);
            return true;
        }
    }
    return false;
}

// Takes "(...)" stored bytes after a quoted text, if there: its text; empty when none.
std::string take_suffix(std::string_view &rest)
{
    rest = trimmed(rest);
    if (rest.empty() || rest[0] != '(') {
        return {};
    }
    const std::size_t close = rest.find(')');
    // An unclosed parenthesis is left in rest, where the caller's only_comment or take_quoted then
    // refuses it.
    if (close == std::string_view::npos) {
        return {};
    }
    std::string suffix(rest.substr(0, close + 1));
    rest.remove_prefix(close + 1);
    return suffix;
}

bool only_comment(std::string_view rest)
{
    rest = trimmed(rest);
    return rest.empty() || rest[0] == '#';
}

bool parse_number(std::string_view text, int &value, std::size_t digits = 0)
{
    // At most four digits, so the value cannot overflow. With digits given the length must match:
    // "12" is no channel number where 3 are asked for.
    if (text.empty() || text.size() > 4 || (digits != 0 && text.size() != digits)) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

std::vector<std::string_view> tokens_of(std::string_view text)
{
    // The tokens are views into the text, so the text must outlive them.
    std::vector<std::string_view> tokens;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) {
            ++k;
        }
        const std::size_t start = k;
        while (k < text.size() && text[k] != ' ' && text[k] != '\t') {
            ++k;
        }
        if (k > start) {
            tokens.push_back(text.substr(start, k - start));
        }
    }
    return tokens;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        // tolower is undefined for negative values, which plain char can give for bytes from 0x80
        // up.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A field key as the messages name it: "receive_tone" is "receive tone".
std::string spoken(std::string key)
{
    std::replace(key.begin(), key.end(), '_', ' ');
    return key;
}

struct table_context {
    int bank = 0; // 0: no table open
    bool in_use = false;
    // The fields of the row's columns after its channel number, by key: the dump's order until a
    // header says otherwise; empty after a header that was refused (its rows are not read).
    std::vector<std::string> columns;
};

// The column words of a bank's header (case free): the dump's own, and the field keys. The
// words that both sides have (tone, scrbl, ref) belong to the side of the column before them.
void read_header(collector &out, int line, const std::vector<std::string_view> &tokens,
                 table_context &table)
{
    const std::vector<std::string> &keys = row_keys(table.bank);
    const bool low = has_transmit_frequency(table.bank);
    const std::string b = std::to_string(table.bank);
    const std::string dump_header = low ? "chan receive dec tone scrbl ref transmit enc tone "
                                          "scrbl ref"
                                        : "chan frequency dec tone scrbl ref offset shift enc "
                                          "tone scrbl";
    std::vector<std::string> columns;
    std::vector<std::string> faults;
    const char *side = nullptr; // "receive" or "transmit"
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        std::string word = lower(tokens[k]);
        std::replace(word.begin(), word.end(), '-', '_');
        std::string key;
        if (std::find(keys.begin(), keys.end(), word) != keys.end()) {
            key = word;
        } else if (word == "receive" || (word == "frequency" && !low)) {
            key = "receive_frequency";
        } else if (word == "transmit" && low) {
            key = "transmit_frequency";
        } else if (word == "dec") {
            key = "receive_decode";
        } else if (word == "enc") {
            key = "transmit_encode";
        } else if (word == "tone" || word == "scrbl" || word == "ref") {
            if (side == nullptr) {
                faults.push_back("'" + platform::bounded_name(tokens[k]) +
                                 "' comes before a column that tells its side (" +
                                 (low ? "receive, dec, transmit or enc" : "frequency, dec or enc") +
                                 ")");
                continue;
            }
            key = std::string(side) + "_" +
                  (word == "tone"    ? "tone"
                   : word == "scrbl" ? "scrambler"
                                     : "reference");
        }
        if (key.empty() || std::find(keys.begin(), keys.end(), key) == keys.end()) {
            faults.push_back("'" + platform::bounded_name(tokens[k]) +
                             "' is not a column of bank " + b);
            continue;
        }
        side = key.rfind("receive", 0) == 0 ? "receive" : "transmit";
        if (std::find(columns.begin(), columns.end(), key) != columns.end()) {
            faults.push_back(spoken(key) + " is given twice");
            continue;
        }
        columns.push_back(key);
    }
    for (const std::string &key : keys) {
        if (std::find(columns.begin(), columns.end(), key) == columns.end() && faults.size() < 4) {
            faults.push_back(spoken(key) + " is missing");
        }
    }
    if (faults.empty()) {
        table.columns = columns;
        return;
    }
    // The first few faults, so a header of many words still gives a message of a line or two.
    constexpr std::size_t faults_named = 4;
    std::string message = "the header of bank " + b + "'s table: ";
    for (std::size_t k = 0; k < faults.size() && k < faults_named; ++k) {
        message += (k == 0 ? "" : "; ") + faults[k];
    }
    if (faults.size() > faults_named) {
        const std::size_t more = faults.size() - faults_named;
        message += "; and " + std::to_string(more) + (more == 1 ? " more fault" : " more faults");
    }
    out.problem(line,
                message + " (the columns are those of dump, in any order: " + dump_header + ")");
    table.columns.clear();
}

// The first field that names a byte, for the refusal of a byte range over it.
std::string field_naming(std::size_t at)
{
    // Walks all the fields, which is cheap enough for a message. Where fields share the byte the
    // first in the index is named.
    for (const known_field &f : index().fields) {
        if (f.offset <= at && at < f.offset + f.format->length) {
            return f.label;
        }
    }
    return {};
}

bool parse_address(std::string_view text, std::size_t &at)
{
    std::string t = lower(trimmed(text));
    if (t.rfind("0x", 0) == 0) {
        t.erase(0, 2);
    }
    // At most four digits keep the result to 0xFFFF; whether it lies in the memory is for the
    // caller to check.
    if (t.empty() || t.size() > 4) {
        return false;
    }
    at = 0;
    for (char c : t) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) {
            return false;
        }
        at = at * 16 + static_cast<std::size_t>(d);
    }
    return true;
}

// Sets a run of bytes no field names: "0x006-0x007" (or one address) and its bytes in hex, one
// for each byte of the run or "all HH" for a run of equal bytes.
void read_byte_run(collector &out, int line, const std::string &name, std::string_view range,
                   std::string_view value)
{
    const std::string label = platform::bounded_name(name); // as the messages start with it
    const std::size_t dash = range.find('-');
    std::size_t first = 0;
    std::size_t last = 0;
    if (!parse_address(range.substr(0, dash), first) ||
        (dash != std::string_view::npos && !parse_address(range.substr(dash + 1), last))) {
        out.problem(line, label + ": the addresses are hex, as \"bytes 0x006-0x007\" or \"byte "
                                  "0x03F\"");
        return;
    }
    if (dash == std::string_view::npos) {
        last = first;
    }
    if (first > last || last >= eeprom_size) {
        out.problem(line, label + ": not a run of the memory (0x000 to 0xFFF, the first address "
                                  "first)");
        return;
    }
    for (std::size_t at = first; at <= last; ++at) {
        if (index().unnamed_byte[at] < 0) {
            out.problem(line, label + ": byte " + hex_address(at) + " belongs to " +
                                  field_naming(at) + ": give it by that name");
            return;
        }
    }
    const std::size_t count = last - first + 1;
    const std::vector<std::string_view> tokens = tokens_of(value);
    std::vector<u8> bytes;
    const bool all = tokens.size() == 2 && lower(tokens[0]) == "all";
    for (std::size_t k = all ? 1 : 0; k < tokens.size(); ++k) {
        u8 b = 0;
        if (!hex_format(1).read(tokens[k], &b)) {
            out.problem(line, label + ": " + platform::quoted_value(tokens[k]) +
                                  " is not a byte in hex, as \"FF\"");
            return;
        }
        bytes.push_back(b);
    }
    if (all) {
        bytes.assign(count, bytes[0]);
    }
    if (bytes.size() != count) {
        out.problem(line, label + ": " + std::to_string(bytes.size()) +
                              (bytes.size() == 1 ? " byte" : " bytes") + " for a run of " +
                              std::to_string(count) +
                              "; give each byte in hex, or \"all HH\" for a run of equal bytes");
        return;
    }
    out.set_unnamed(line, label, first, bytes);
}

// "000-004, 006": channel numbers and ranges, by commas or blanks; false when it is not that.
bool parse_channel_list(std::string_view text, int bank, std::vector<int> &channels)
{
    std::string t(text);
    // Commas become blanks, so "000-004, 006" gives the items 000-004 and 006. An empty text gives
    // an empty list and is accepted.
    std::replace(t.begin(), t.end(), ',', ' ');
    for (std::string_view item : tokens_of(t)) {
        const std::size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        // A dash needs its numbers joined to it: in "000 - 004" the dash is an item of its own
        // with no number before it, and is refused.
        if (!parse_number(item.substr(0, dash), first) ||
            (dash != std::string_view::npos && !parse_number(item.substr(dash + 1), last))) {
            return false;
        }
        if (dash == std::string_view::npos) {
            last = first;
        }
        if (first > last || last >= channels_of_bank(bank)) {
            return false;
        }
        for (int c = first; c <= last; ++c) {
            // A channel listed twice stays in the list twice; the collector then reports the
            // repeat when its fields are set.
            channels.push_back(c);
        }
    }
    return true;
}

// Channels not in use that hold the record the channel editor leaves when it blanks a channel
// (in banks 4 and 5 an offset of 06.0000, where the blank image has 00.0000).
void read_blanked(collector &out, int line, const heading &h, std::string_view value)
{
    std::vector<int> channels;
    if (!parse_channel_list(without_comment(value), h.bank, channels)) {
        out.problem(line, h.label + ": channel numbers of bank " + std::to_string(h.bank) +
                              ", 000 to " + channel_number(channels_of_bank(h.bank) - 1) +
                              ", and ranges, as \"000-004, 007\"");
        return;
    }
    for (int channel : channels) {
        eep pattern{};
        blank_channel_record(channel_record(pattern, h.bank, channel), h.bank);
        const std::string prefix =
            "banks/" + std::to_string(h.bank) + "/channels/" + channel_number(channel) + "/";
        out.set_bytes(line, index().by_path.at(prefix + "in_use"), {0});
        for (const std::string &key : row_keys(h.bank)) {
            const std::size_t field = index().by_path.at(prefix + key);
            const known_field &f = index().fields[field];
            const u8 *bytes = image_bytes(pattern) + f.offset;
            out.set_bytes(line, field, std::vector<u8>(bytes, bytes + f.format->length));
        }
    }
}

void read_field_line(collector &out, int line, std::string_view text, table_context &table)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        out.problem(line, platform::quoted_value(trimmed(text)) +
                              " is not a field line (LABEL: VALUE), a channel row under a "
                              "bank's table or a dialer memory row");
        return;
    }
    const std::string label(trimmed(text.substr(0, colon)));
    const std::string key = choice_key(label);
    std::string_view value = text.substr(colon + 1);
    const auto head = index().headings.find(key);
    if (head != index().headings.end()) {
        const heading &h = head->second;
        if (h.kind == heading_kind::blanked) {
            read_blanked(out, line, h, value);
            return;
        }
        int count = 0;
        if (!parse_number(without_comment(value), count)) {
            out.problem(line, h.label + ": a count of channels, as \"2\"");
        }
        table.bank = h.bank;
        table.in_use = h.kind == heading_kind::in_use || h.kind == heading_kind::marked;
        table.columns = row_keys(h.bank);
        return;
    }
    const std::string word = lower(label.substr(0, label.find_first_of(" \t")));
    if (word == "byte" || word == "bytes") {
        read_byte_run(out, line, label, label.substr(word.size()), without_comment(value));
        return;
    }
    const auto found = index().by_label.find(key);
    if (found == index().by_label.end()) {
        std::string message =
            platform::quoted_value(label) +
            " names no field (the names are those rq417 dump writes, as \"Volume level\" or "
            "\"bank 1 channel 000 receive tone\")";
        if (out.suggestions_left > 0) {
            --out.suggestions_left;
            const std::string near = nearest_label(label);
            if (!near.empty()) {
                message += "; did you mean '" + near + "'?";
            }
        }
        out.problem(line, message);
        return;
    }
    const known_field &field = index().fields[found->second];
    if (!field.format->quoted) {
        out.set(line, found->second, without_comment(value));
        return;
    }
    std::string content;
    if (!take_quoted(value, content)) {
        out.problem(line, field.label + ": the value goes in double quotes; it takes " +
                              field.format->accepts);
        return;
    }
    const std::string suffix = take_suffix(value);
    if (!only_comment(value)) {
        out.problem(line, field.label + ": " + platform::quoted_value(trimmed(value)) +
                              " after the quoted value");
        return;
    }
    out.set(line, found->second, suffix.empty() ? content : content + " " + suffix);
}

void read_channel_row(collector &out, int line, std::string_view text, const table_context &table)
{
    const std::vector<std::string_view> tokens = tokens_of(without_comment(text));
    if (table.bank == 0) {
        out.problem(line, "a channel row belongs under a \"bank N channels in use: K\" line (or "
                          "\"not in use\")");
        return;
    }
    // The header has been reported already, so its rows pass in silence and do not add a problem
    // each.
    if (table.columns.empty()) {
        return; // under a header that was refused
    }
    const std::string b = std::to_string(table.bank);
    int channel = 0;
    // The result needs no test, because read_lines sends only rows whose first token is three
    // digits.
    parse_number(tokens[0], channel, 3);
    if (channel >= channels_of_bank(table.bank)) {
        out.problem(line, "bank " + b + " has channels 000 to " +
                              channel_number(channels_of_bank(table.bank) - 1));
        return;
    }
    const std::vector<std::string> &keys = table.columns;
    // The row must fill each column: with ten keys and the channel number that is 11 tokens. A
    // short row is refused whole, so no value slips into its neighbour's column.
    if (tokens.size() != keys.size() + 1) {
        std::string names = "chan";
        for (const std::string &key : keys) {
            names += " " + spoken(key);
        }
        out.problem(line, "a channel row of bank " + b + " has " + std::to_string(keys.size() + 1) +
                              " columns (" + names + "), not " + std::to_string(tokens.size()));
        return;
    }
    const std::string prefix = "banks/" + b + "/channels/" + channel_number(channel) + "/";
    // The row itself has no column for the in-use mark; the heading above the table supplies it.
    out.set_bytes(line, index().by_path.at(prefix + "in_use"), {static_cast<u8>(table.in_use)});
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // Token 0 is the channel number, so column k is token k + 1. The keys are known to the
        // index, and at would throw if one were not.
        out.set(line, index().by_path.at(prefix + keys[k]), tokens[k + 1]);
    }
}

void read_dialer_row(collector &out, int line, std::string_view text)
{
    text = trimmed(text);
    int number = 0;
    // The first three characters are digits already, as read_lines checked. The same width makes
    // the path below, so 7 is dialer/007.
    parse_number(text.substr(0, 3), number, 3);
    std::string_view rest = text.substr(3);
    if (number < 1 || number > 100) {
        out.problem(line, "dialer memories are numbered 001 to 100");
        return;
    }
    const std::string prefix = "dialer/" + channel_number(number) + "/";
    std::string digits;
    std::string comment;
    // Works on the uncut row, because '#' is a DTMF digit and may stand inside the quotes.
    if (!take_quoted(rest, digits)) {
        out.problem(line, "a dialer memory row is NNN \"DIGITS\" \"COMMENT\"");
        return;
    }
    // Stored bytes may follow the digits but not the comment; after the comment only a remark is
    // taken.
    const std::string suffix = take_suffix(rest);
    if (!take_quoted(rest, comment) || !only_comment(rest)) {
        out.problem(line, "a dialer memory row is NNN \"DIGITS\" \"COMMENT\"");
        return;
    }
    out.set(line, index().by_path.at(prefix + "digits"),
            suffix.empty() ? digits : digits + " " + suffix);
    out.set(line, index().by_path.at(prefix + "comment"), comment);
}

void read_lines(collector &out, std::string_view text)
{
    table_context table;
    int line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view row = text.substr(at, end - at);
        // For the last line this steps past the end of the text, which ends the loop.
        at = end + 1;
        ++line;
        // Takes lines that end in CR LF as well.
        if (!row.empty() && row.back() == '\r') {
            row.remove_suffix(1);
        }
        const std::string_view body = trimmed(row);
        if (body.empty() || body[0] == '#') {
            continue;
        }
        // There is at least one token: the body is not empty and does not begin with '#'.
        const std::vector<std::string_view> tokens = tokens_of(without_comment(body));
        const std::string first = lower(tokens[0]);
        int number = 0;
        if (first == "chan" || first == "channel") {
            if (table.bank == 0) {
                out.problem(line, "a table header belongs under a \"bank N channels in use: K\" "
                                  "line");
            } else {
                read_header(out, line, tokens, table);
            }
            continue;
        }
        // Exactly three digits make a row. Any other first word is left to read_field_line.
        if (parse_number(tokens[0], number, 3)) {
            // A quote at the start of the second token tells a dialer row from a channel row,
            // which has plain cells there.
            if (tokens.size() > 1 && tokens[1][0] == '"') {
                table = {};
                read_dialer_row(out, line, body);
            } else {
                read_channel_row(out, line, body, table);
            }
            continue;
        }
        // Any field line closes the open table, while blank lines and comments leave it open.
        // read_field_line opens a new one when the line is a heading.
        table = {};
        read_field_line(out, line, row, table);
    }
}

// A small JSON reader that knows the line of every value, for the messages: objects and strings
// only, as dump --json writes them.
class json_reader
{
  public:
    json_reader(std::string_view text, collector &out) : text_(text), out_(out) {}

    void read()
    {
        blank();
        if (!object({}, 0)) {
            return;
        }
        blank();
        if (at_ < text_.size()) {
            fail("text after the JSON document");
        }
    }

  private:
    // A fault of the document's form ends the reading: its line and the key it is under.
    void fail(const std::string &message, int line = 0)
    {
        // Only the first fault is reported; the functions return false from there up, so the rest
        // of the text is not read.
        if (!failed_) {
            out_.problem(
                line > 0 ? line : line_,
                (where_.empty() ? "not a JSON document as dump --json writes it" : dotted(where_)) +
                    ": " + message);
        }
        failed_ = true;
    }

    // What stands where a string was expected, for the message.
    std::string found_here() const
    {
        if (at_ >= text_.size()) {
            return "the end of the text";
        }
        const char c = text_[at_];
        if (c == '-' || (c >= '0' && c <= '9')) {
            return "a number";
        }
        if (c == '[') {
            return "a list";
        }
        if (c == 't' || c == 'f') {
            return "true or false";
        }
        if (c == 'n') {
            return "null";
        }
        return "'" + std::string(1, c) + "'";
    }

    void blank()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Lines are counted here alone. That is enough because string refuses a raw line
            // break, so none can pass unseen.
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    static void utf8(std::string &out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // Two bytes up to 0x7FF: 0xE9 gives 0xC3 and 0xA9. The longer forms below likewise put
            // six bits into each byte after the first.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool hex4(unsigned &code)
    {
        // The text must have four more characters. A bad digit leaves the position past it, which
        // does no harm since the caller then ends the reading.
        if (at_ + 4 > text_.size()) {
            return false;
        }
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool string(std::string &out)
    {
        if (at_ >= text_.size() || text_[at_] != '"') {
            fail("a string was expected, not " + found_here());
            return false;
        }
        ++at_;
        out.clear();
        while (at_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') {
                return true;
            }
            // Control characters have to be escaped in JSON, a line break among them.
            if (c < 0x20) {
                fail("a control character in a string");
                return false;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) {
                break;
            }
            const char e = text_[at_++];
            static const char escapes[] = "\"\\/bfnrt";
            static const char plain[] = "\"\\/\b\f\n\r\t";
            // The place of the letter in escapes is its place in plain, so both lists must keep
            // the same order. A NUL is ruled out first because strchr would find the terminator.
            const char *simple = e == '\0' ? nullptr : std::strchr(escapes, e);
            if (simple != nullptr) {
                out += plain[simple - escapes];
                continue;
            }
            unsigned code = 0;
            if (e != 'u' || !hex4(code)) {
                fail("a broken escape in a string");
                return false;
            }
            // A character above 0xFFFF comes as two escapes, so a second one right after is read
            // with the first.
            if (code >= 0xD800 && code < 0xDC00 && at_ + 1 < text_.size() && text_[at_] == '\\' &&
                text_[at_ + 1] == 'u') {
                at_ += 2;
                unsigned low = 0;
                if (!hex4(low) || low < 0xDC00 || low >= 0xE000) {
                    fail("a broken escape in a string");
                    return false;
                }
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            utf8(out, code);
        }
        fail("a string is not closed");
        return false;
    }

    // An object at `path`; its strings are fields, its objects go deeper.
    bool object(const std::string &path, int depth)
    {
        if (at_ >= text_.size() || text_[at_] != '{') {
            fail("an object was expected");
            return false;
        }
        // Bounds the recursion, so deep nesting cannot use up the stack. The objects of a channel
        // are at depth 4, well inside it.
        if (depth > 8) {
            fail("objects nested too deep");
            return false;
        }
        ++at_;
        // The keys of this object with the line of each, for the message on a repeat and for
        // finish_object.
        std::map<std::string, int> keys;
        blank();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return finish_object(path, keys);
        }
        while (true) {
            blank();
            const int key_line = line_;
            std::string key;
            where_ = path;
            if (!string(key)) {
                return false;
            }
            const std::string inner = path.empty() ? key : path + "/" + key;
            where_ = inner;
            const bool first = keys.emplace(key, key_line).second;
            // A repeat is a problem but not a fault of form: its value is still read, so later
            // problems are found as well, and value_of then skips a repeated string.
            if (!first) {
                out_.problem(key_line, dotted(inner) + " is given twice (first on line " +
                                           std::to_string(keys[key]) + ")");
            }
            blank();
            if (at_ >= text_.size() || text_[at_] != ':') {
                fail("':' was expected after a key");
                return false;
            }
            ++at_;
            blank();
            if (at_ >= text_.size()) {
                fail("the document ends early");
                return false;
            }
            if (at_ < text_.size() && text_[at_] == '{') {
                if (!object(inner, depth + 1)) {
                    return false;
                }
            } else {
                // Kept before string runs, and used for the messages on the value instead of the
                // key's line.
                const int value_line = line_;
                std::string value;
                if (!string(value)) {
                    return false;
                }
                value_of(value_line, inner, value, first);
            }
            // An inner object has moved where_ deeper, so it is set back for faults between the
            // values.
            where_ = path;
            blank();
            if (at_ < text_.size() && text_[at_] == ',') {
                // The closing brace may stand lines further down; the message gives the line of
                // the comma.
                const int comma_line = line_;
                ++at_;
                blank();
                if (at_ < text_.size() && text_[at_] == '}') {
                    fail("a comma after the last value of an object, which JSON does not take",
                         comma_line);
                    return false;
                }
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return finish_object(path, keys);
            }
            fail("',' or '}' was expected");
            return false;
        }
    }

    // A channel's object without "in_use" is a channel in use.
    bool finish_object(const std::string &path, const std::map<std::string, int> &keys)
    {
        // Only a channel's object finds such a path, so for other objects this does nothing.
        const auto found = index().by_path.find(path + "/in_use");
        // An empty object sets nothing. The line is that of the key that sorts first, which need
        // not be the first in the text.
        if (found != index().by_path.end() && keys.count("in_use") == 0 && !keys.empty()) {
            out_.set_bytes(keys.begin()->second, found->second, {1});
        }
        return true;
    }

    // A string value at a path: a field, a run of unnamed bytes, or a key no field has.
    void value_of(int line, const std::string &path, const std::string &value, bool first)
    {
        const auto found = index().by_path.find(path);
        if (found != index().by_path.end()) {
            if (first) {
                out_.set(line, found->second, value, dotted(path));
            }
            return;
        }
        if (path.rfind("unnamed/", 0) == 0) {
            if (first) {
                read_byte_run(out_, line, dotted(path), path.substr(8), value);
            }
            return;
        }
        // The nearest key beside it, when one is near.
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        std::vector<std::string> siblings;
        for (auto it = index().by_path.lower_bound(parent);
             it != index().by_path.end() && it->first.compare(0, parent.size(), parent) == 0;
             ++it) {
            const std::string rest = it->first.substr(parent.size());
            if (rest.find('/') == std::string::npos) {
                siblings.push_back(rest);
            }
        }
        std::string key = path;
        std::replace(key.begin(), key.end(), '/', '.');
        std::string message = platform::quoted_value(key) +
                              " names no field (the keys are those rq417 dump --json writes)";
        const std::string near = nearest_name(path.substr(parent.size()), siblings);
        if (!near.empty()) {
            message += "; did you mean '" + dotted(parent + near) + "'?";
        }
        out_.problem(line, message);
    }

    std::string_view text_;
    collector &out_;
    std::string where_; // the key path being read, for the messages
    std::size_t at_ = 0;
    int line_ = 1;
    bool failed_ = false;
};

} // namespace

bool is_json_text(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // The first character that is not blank decides; an empty or blank text is not JSON.
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return c == '{';
        }
    }
    return false;
}

bool read_image_text(std::string_view text, const eep *base, eep &image,
                     std::vector<text_problem> &problems, bool *whole,
                     std::vector<text_problem> *warnings)
{
    // The caller's list may hold problems already, so success is judged by whether it grew.
    const std::size_t before = problems.size();
    // A text saved as UTF-16 or UTF-32 (a Windows editor's "Unicode") is one problem, not one a
    // line: it is told by its byte order mark.
    for (const auto &[mark, name] :
         {std::pair<std::string_view, const char *>{std::string_view("\xFF\xFE\0\0", 4), "UTF-32"},
          {std::string_view("\0\0\xFE\xFF", 4), "UTF-32"},
          {"\xFF\xFE", "UTF-16"},
          {"\xFE\xFF", "UTF-16"}}) {
        // The UTF-32 marks have to come first in the list, since FF FE 00 00 also begins with the
        // UTF-16 mark FF FE. They are given with a length because of the NULs in them.
        if (text.substr(0, mark.size()) == mark) {
            problems.push_back({1, std::string("the text is ") + name + ": save it as UTF-8"});
            return false;
        }
    }
    // A byte order mark some editors write is not part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // Warnings are kept here and passed on only at the end, so a refused text brings problems
    // without them.
    std::vector<text_problem> notes;
    collector out(problems, &notes);
    if (is_json_text(text)) {
        json_reader(text, out).read();
    } else {
        read_lines(out, text);
    }
    std::size_t missing = 0;
    std::string first_missing;
    for (std::size_t k = 0; k < index().fields.size(); ++k) {
        // given also counts fields whose value was refused, so a bad value is not reported as
        // missing too.
        if (index().fields[k].required && !out.given(k)) {
            if (missing++ == 0) {
                first_missing = index().fields[k].label;
            }
        }
    }
    if (whole != nullptr) {
        *whole = missing == 0;
    }
    if (missing > 0 && base == nullptr && problems.size() == before) {
        problems.push_back({0, "not a whole dump: " + std::to_string(missing) +
                                   (missing == 1 ? " field is" : " fields are") +
                                   " not given (the first: \"" + first_missing +
                                   "\"); a text that names only some fields needs the image it "
                                   "changes"});
    }
    if (problems.size() != before) {
        return false;
    }
    eep result{};
    // A whole text starts from the blank image even when a base was given, so nothing of the base
    // shows through. Otherwise base is not null here: a missing field without a base has led to a
    // return above.
    if (missing == 0) {
        blank_image(result);
    } else {
        result = *base;
    }
    out.store(result);
    // Assigned only once everything is stored, so image may be the same object as base.
    image = result;
    if (warnings != nullptr) {
        warnings->insert(warnings->end(), notes.begin(), notes.end());
    }
    return true;
}
