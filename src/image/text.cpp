#include "image/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "image/catalogue.h"
#include "image/format.h"

namespace
{

// A field the reader can set: the catalogue's fields and the rows of bytes no field names.
struct known_field {
    std::string label;
    std::string path; // the JSON keys joined by '/'
    std::size_t offset;
    const field_format *format;
    bool channel; // a channel's field: a whole dump need not give it
};

struct field_index {
    std::vector<known_field> fields;
    std::map<std::string, std::size_t> by_label;
    std::map<std::string, std::size_t> by_path;
};

std::string joined(const std::vector<std::string> &path)
{
    std::string text;
    for (const std::string &key : path) {
        text += (text.empty() ? "" : "/") + key;
    }
    return text;
}

const field_index &index()
{
    static const field_index built = [] {
        field_index index;
        eep blank{};
        blank_image(blank);
        for (const image_field &field : image_catalogue(blank)) {
            index.fields.push_back({field.label, joined(field.path), field.offset, field.format,
                                    field.path[0] == "banks" && field.path.size() == 5});
        }
        for (const byte_run &run : unnamed_runs()) {
            std::size_t at = run.offset;
            const std::size_t end = run.offset + run.length;
            while (at < end) {
                const std::size_t row_end = std::min(end, (at / 16 + 1) * 16);
                char range[40];
                if (row_end - at == 1) {
                    std::snprintf(range, sizeof range, "0x%03zX", at);
                } else {
                    std::snprintf(range, sizeof range, "0x%03zX-0x%03zX", at, row_end - 1);
                }
                const std::string name =
                    std::string(row_end - at == 1 ? "byte " : "bytes ") + range;
                index.fields.push_back(
                    {name, std::string("unnamed/") + range, at, &hex_format(row_end - at), false});
                at = row_end;
            }
        }
        for (std::size_t k = 0; k < index.fields.size(); ++k) {
            index.by_label[index.fields[k].label] = k;
            index.by_path[index.fields[k].path] = k;
        }
        return index;
    }();
    return built;
}

std::string channel_number(int channel)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", channel);
    return text;
}

// The columns of a channel row, by bank.
const std::vector<std::string> &row_keys(int bank)
{
    static const std::vector<std::string> low = {
        "receive_frequency",  "receive_decode",     "receive_tone",    "receive_scrambler",
        "receive_reference",  "transmit_frequency", "transmit_encode", "transmit_tone",
        "transmit_scrambler", "transmit_reference"};
    static const std::vector<std::string> high = {"receive_frequency",
                                                  "receive_decode",
                                                  "receive_tone",
                                                  "receive_scrambler",
                                                  "receive_reference",
                                                  "offset",
                                                  "shift",
                                                  "transmit_encode",
                                                  "transmit_tone",
                                                  "transmit_scrambler"};
    return bank <= 3 ? low : high;
}

// The values read, to be stored once the whole text is known to be good.
class collector
{
  public:
    explicit collector(std::vector<text_problem> &problems)
        : problems_(problems), first_line_(index().fields.size(), 0)
    {
    }

    void problem(int line, std::string message) { problems_.push_back({line, std::move(message)}); }

    // Reads a field's value; the label in messages is the field's own.
    void set(int line, std::size_t field, std::string_view value)
    {
        const known_field &f = index().fields[field];
        if (!mark(line, field)) {
            return;
        }
        value_ v{field, std::vector<u8>(f.format->length)};
        std::string error;
        if (!read_value(*f.format, value, v.bytes.data(), error)) {
            problem(line, f.label + ": " + error);
            return;
        }
        values_.push_back(v);
    }

    // Sets a byte field to a value directly (the in-use mark of a table row).
    void set_byte(int line, std::size_t field, u8 value)
    {
        if (mark(line, field)) {
            values_.push_back({field, {value}});
        }
    }

    bool given(std::size_t field) const { return first_line_[field] != 0; }

    void store(eep &image) const
    {
        u8 *bytes = image_bytes(image);
        for (const value_ &v : values_) {
            const known_field &f = index().fields[v.field];
            for (std::size_t k = 0; k < f.format->length; ++k) {
                u8 &b = bytes[f.offset + k];
                b = static_cast<u8>((b & ~f.format->mask) | (v.bytes[k] & f.format->mask));
            }
        }
    }

  private:
    bool mark(int line, std::size_t field)
    {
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
        std::vector<u8> bytes;
    };
    std::vector<text_problem> &problems_;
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
        if (rest[k] == '\\' && k + 1 < rest.size()) {
            ++k;
            continue;
        }
        if (rest[k] == '"') {
            content = std::string(rest.substr(1, k - 1));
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

struct table_context {
    int bank = 0; // 0: no table open
    bool in_use = false;
};

void read_field_line(collector &out, int line, std::string_view text, table_context &table)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        out.problem(line, "\"" + std::string(trimmed(text)) +
                              "\" is not a field line (LABEL: VALUE), a channel row under a "
                              "bank's table or a dialer memory row");
        return;
    }
    const std::string label(trimmed(text.substr(0, colon)));
    std::string_view value = text.substr(colon + 1);
    // The heading of a bank's table of channels.
    for (int bank = 1; label.find(" channels ") != std::string::npos && bank <= bank_count;
         ++bank) {
        for (bool in_use : {true, false}) {
            const std::string heading =
                "bank " + std::to_string(bank) + " channels " + (in_use ? "in use" : "not in use");
            if (label == heading) {
                int count = 0;
                if (!parse_number(without_comment(value), count)) {
                    out.problem(line, heading + ": a count of channels, as \"2\"");
                }
                table = {bank, in_use};
                return;
            }
        }
    }
    const auto found = index().by_label.find(label);
    if (found == index().by_label.end()) {
        out.problem(line, "\"" + label +
                              "\" names no field (the names are those rq417 dump writes, as "
                              "\"Volume level\" or \"bank 1 channel 000 receive tone\")");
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
        out.problem(line, field.label + ": \"" + std::string(trimmed(value)) +
                              "\" after the quoted value");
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
    const std::string b = std::to_string(table.bank);
    int channel = 0;
    parse_number(tokens[0], channel, 3);
    if (channel >= channels_of_bank(table.bank)) {
        out.problem(line, "bank " + b + " has channels 000 to " +
                              channel_number(channels_of_bank(table.bank) - 1));
        return;
    }
    const std::vector<std::string> &keys = row_keys(table.bank);
    if (tokens.size() != keys.size() + 1) {
        out.problem(line, "a channel row of bank " + b + " has " + std::to_string(keys.size() + 1) +
                              " columns (" +
                              (table.bank <= 3 ? "chan receive dec tone scrbl ref transmit enc "
                                                 "tone scrbl ref"
                                               : "chan frequency dec tone scrbl ref offset shift "
                                                 "enc tone scrbl") +
                              "), not " + std::to_string(tokens.size()));
        return;
    }
    const std::string prefix = "banks/" + b + "/channels/" + channel_number(channel) + "/";
    out.set_byte(line, index().by_path.at(prefix + "in_use"), table.in_use ? 1 : 0);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        out.set(line, index().by_path.at(prefix + keys[k]), tokens[k + 1]);
    }
}

void read_dialer_row(collector &out, int line, std::string_view text)
{
    text = trimmed(text);
    int number = 0;
    parse_number(text.substr(0, 3), number, 3);
    std::string_view rest = text.substr(3);
    if (number < 1 || number > 100) {
        out.problem(line, "dialer memories are numbered 001 to 100");
        return;
    }
    const std::string prefix = "dialer/" + channel_number(number) + "/";
    std::string digits;
    std::string comment;
    if (!take_quoted(rest, digits)) {
        out.problem(line, "a dialer memory row is NNN \"DIGITS\" \"COMMENT\"");
        return;
    }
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
        at = end + 1;
        ++line;
        if (!row.empty() && row.back() == '\r') {
            row.remove_suffix(1);
        }
        const std::string_view body = trimmed(row);
        if (body.empty() || body[0] == '#') {
            continue;
        }
        const std::vector<std::string_view> tokens = tokens_of(body);
        int number = 0;
        if (tokens[0] == "chan") {
            if (table.bank == 0) {
                out.problem(line, "a table header belongs under a \"bank N channels in use: K\" "
                                  "line");
            }
            continue;
        }
        if (parse_number(tokens[0], number, 3)) {
            if (tokens.size() > 1 && tokens[1][0] == '"') {
                table = {};
                read_dialer_row(out, line, body);
            } else {
                read_channel_row(out, line, body, table);
            }
            continue;
        }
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
    void fail(const std::string &message)
    {
        if (!failed_) {
            out_.problem(line_, "not a JSON document as dump --json writes it: " + message);
        }
        failed_ = true;
    }

    void blank()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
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
            fail("a string was expected");
            return false;
        }
        ++at_;
        out.clear();
        while (at_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') {
                return true;
            }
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
            if (code >= 0xD800 && code < 0xDC00 && at_ + 1 < text_.size() && text_[at_] == '\\' &&
                text_[at_ + 1] == 'u') {
                at_ += 2;
                unsigned low = 0;
                if (!hex4(low) || low < 0xDC00 || low >= 0xE000) {
                    fail("a broken escape in a string");
                    return false;
                }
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
        if (depth > 8) {
            fail("objects nested too deep");
            return false;
        }
        ++at_;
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
            if (!string(key)) {
                return false;
            }
            const bool first = keys.emplace(key, key_line).second;
            if (!first) {
                out_.problem(key_line, (path.empty() ? "" : path + "/") + key +
                                           " is given twice (first on line " +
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
            const std::string inner = path.empty() ? key : path + "/" + key;
            if (at_ < text_.size() && text_[at_] == '{') {
                if (!object(inner, depth + 1)) {
                    return false;
                }
            } else {
                const int value_line = line_;
                std::string value;
                if (!string(value)) {
                    return false;
                }
                const auto found = index().by_path.find(inner);
                if (found == index().by_path.end()) {
                    out_.problem(value_line, "\"" + inner +
                                                 "\" names no field (the keys are "
                                                 "those rq417 dump --json writes)");
                } else if (first) {
                    out_.set(value_line, found->second, value);
                }
            }
            blank();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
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
        const auto found = index().by_path.find(path + "/in_use");
        if (found != index().by_path.end() && keys.count("in_use") == 0 && !keys.empty()) {
            out_.set_byte(keys.begin()->second, found->second, 1);
        }
        return true;
    }

    std::string_view text_;
    collector &out_;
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
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return c == '{';
        }
    }
    return false;
}

bool read_image_text(std::string_view text, const eep *base, eep &image,
                     std::vector<text_problem> &problems, bool *whole)
{
    const std::size_t before = problems.size();
    // A byte order mark some editors write is not part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    collector out(problems);
    if (is_json_text(text)) {
        json_reader(text, out).read();
    } else {
        read_lines(out, text);
    }
    std::size_t missing = 0;
    std::string first_missing;
    for (std::size_t k = 0; k < index().fields.size(); ++k) {
        if (!index().fields[k].channel && !out.given(k)) {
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
    if (missing == 0) {
        blank_image(result);
    } else {
        result = *base;
    }
    out.store(result);
    image = result;
    return true;
}
