// The field model on arbitrary images and typed texts: every face reads a field alike, the
// screen's channel lists included.
//
// The input is a programmed image's changes, then typed texts. Changes are triples (address high,
// address low, byte) up to a pair 0xFF 0xFF; after it each line "FFTEXT" types TEXT into field FF
// (its number in the catalogue: two bytes, high first, modulo their count).
//
// For every field of the image: its exact text reads back to its bytes; its text alone reads to
// bytes that show the same text; the value the radio uses, written back, leaves the bytes as they
// are; the JSON of dump gives its exact text; the channel list line of every channel of banks 1
// and 4 shows each column as the field's text; a channel the dump shows as a row shows the field's
// text in the field's column, else a line with its exact text; and a channel the CSV export
// writes has the same frequency, offset, shift, references and scramblers in its row. For every
// typed text: the field's format and the text form (a "LABEL: TEXT" line, and the JSON value at
// the field's path, over the image) take or refuse it alike, store the same bytes, and what is
// stored shows as the format shows it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "editors/channel.h"
#include "image/catalogue.h"
#include "image/check.h"
#include "image/codec.h"
#include "image/csv.h"
#include "image/eep.h"
#include "image/format.h"
#include "image/geometry.h"
#include "image/text.h"

namespace
{

void check(bool good)
{
    if (!good) {
        std::abort();
    }
}

eep programmed()
{
    eep image{};
    blank_image(image);
    image.BANK1_INF = mode_dup;
    image.BANK4_INF = mode_used_45;
    for (int k = 0; k < 3; ++k) {
        bank_flags(image, 1)[k] = flag_used;
        bank_flags(image, 4)[k] = flag_used;
    }
    fsave(image.B_CH[0][0].RXF, "145.5000");
    fsave(image.B_CH[0][0].TXF, "144.9000");
    fsave(image.B_CH[0][1].RXF, "145.5125");
    fsave(image.B_CH[0][1].TXF, "145.5125");
    image.B_CH[0][1].RCV_REF = 0x01;
    image.B_CH[0][1].TRN_REF = 0x01;
    fsave(image.B_CH[0][2].RXF, "433.5000");
    fsave(image.B_CH[0][2].TXF, "433.5000");
    image.B_CH[0][2].RCV_TS = 0x88;
    fsave(image.B4_CH[0].VHF, "145.6000");
    offsave(image.B4_CH[0].OFFSET, "00.6000");
    fsave(image.B4_CH[1].VHF, "145.6250");
    offsave(image.B4_CH[1].OFFSET, "00.6000");
    image.B4_CH[1].SHIFT = 0x01;
    fsave(image.B4_CH[2].VHF, "439.0000");
    offsave(image.B4_CH[2].OFFSET, "07.6000");
    return image;
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && line[k] == ' ') {
            ++k;
        }
        const std::size_t start = k;
        while (k < line.size() && line[k] != ' ') {
            ++k;
        }
        if (k > start) {
            out.push_back(line.substr(start, k - start));
        }
    }
    return out;
}

bool has_line(const std::string &text, const std::string &line)
{
    return text.find("\n" + line + "\n") != std::string::npos;
}

// The dump's value of a field line: text fields in double quotes.
std::string dump_value(const image_field &f)
{
    if (!f.quoted) {
        return f.exact;
    }
    std::string text = "\"";
    for (char c : f.text) {
        text += c == '"' ? std::string("\\\"") : std::string(1, c);
    }
    return text + "\"" + f.exact.substr(f.text.size());
}

// The row of channel `channel` in the dump's section of `bank`, split in words; empty when none.
std::vector<std::string> dump_row(const std::string &dump, int bank, int channel)
{
    const std::string start = "\nbank " + std::to_string(bank) + " channels in use: ";
    std::size_t at = dump.find(start);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = bank < bank_count
                                ? dump.find("\nbank " + std::to_string(bank + 1) + " name:", at)
                                : dump.find("\n# general", at);
    char head[16];
    std::snprintf(head, sizeof head, "\n  %03d ", channel);
    const std::size_t row = dump.find(head, at);
    if (row == std::string::npos || row > end) {
        return {};
    }
    return words(dump.substr(row + 1, dump.find('\n', row + 1) - row - 1));
}

long mhz_units(const std::string &cell)
{
    // "145.500000": the export's form, six decimals.
    const std::size_t point = cell.find('.');
    return std::stol(cell.substr(0, point)) * 10000 + std::stol(cell.substr(point + 1, 4));
}

std::string comment_value(const std::string &comment, const std::string &key)
{
    const std::size_t at = comment.find(key + "=");
    check(at != std::string::npos);
    const std::size_t end = comment.find(';', at);
    return comment.substr(at + key.size() + 1,
                          end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

// The channel list's line of every channel of a bank, as the screen shows it, against the
// fields' texts: frequencies, decode and encode, tones, scramblers, references, offset and shift.
void check_screen_lists(const eep &image, int bank,
                        const std::map<std::string, const image_field *> &by_label)
{
    EEPROM = image;
    if (has_transmit_frequency(bank)) {
        make_channel_list_123(EEPROM.B_CH[bank - 1]);
    } else {
        make_channel_list_45(bank == 4 ? EEPROM.B4_CH : EEPROM.B5_CH);
    }
    for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
        std::string line = channel_list[channel];
        for (char &c : line) {
            c = c == '\xB3' ? ' ' : c;
        }
        for (std::size_t at = line.find("MHz"); at != std::string::npos; at = line.find("MHz")) {
            line.replace(at, 3, " ");
        }
        const std::vector<std::string> w = words(line);
        char prefix[40];
        std::snprintf(prefix, sizeof prefix, "bank %d channel %03d ", bank, channel);
        auto text = [&](const char *key) {
            return by_label.at(prefix + std::string(find_channel_field(bank, key)->label))->text;
        };
        std::size_t i = 1;
        auto next = [&]() { return i < w.size() ? w[i++] : std::string(); };
        auto optional = [&](const char *word) {
            if (i < w.size() && w[i] == word) {
                ++i;
                return std::string(word);
            }
            return std::string("None");
        };
        check(next() == text("receive_frequency"));
        check(optional("Dec") == text("receive_decode"));
        check(next() == text("receive_tone"));
        check(optional("Scrbl") == text("receive_scrambler"));
        check(next() == text("receive_reference"));
        check(next() == text(has_transmit_frequency(bank) ? "transmit_frequency" : "offset"));
        check(optional("Enc") == text("transmit_encode"));
        check(next() == text("transmit_tone"));
        check(optional("Scrbl") == text("transmit_scrambler"));
        check(next() == text(has_transmit_frequency(bank) ? "transmit_reference" : "shift"));
    }
}

void check_fields(const eep &image)
{
    const std::vector<image_field> fields = image_catalogue(image);
    const std::string dump = "\n" + dump_text(image);
    const nlohmann::json json = nlohmann::json::parse(dump_json(image));
    std::map<std::string, const image_field *> by_label;
    for (const image_field &f : fields) {
        by_label[f.label] = &f;
        const u8 *bytes = image_bytes(image) + f.offset;
        std::vector<u8> out(f.length);
        // The exact text reads back to the bytes (the bits of the mask).
        check(read_value(*f.format, f.exact, out.data()).ok());
        for (std::size_t k = 0; k < f.length; ++k) {
            check(out[k] == (bytes[k] & f.mask));
        }
        // The text alone stores a value that shows as the same text.
        if (read_value(*f.format, f.text, out.data())) {
            check(f.format->show(out.data()) == f.text);
        }
        // The value the radio uses, written back, changes no byte.
        if (f.format->value) {
            const std::optional<long> value = f.format->value(bytes);
            if (value) {
                std::vector<u8> copy(bytes, bytes + f.length);
                check(f.format->put(*value, copy.data()));
                check(std::memcmp(copy.data(), bytes, f.length) == 0);
            }
        }
        // The JSON gives the exact text of every field it lists.
        const nlohmann::json *node = &json;
        for (const std::string &key : f.path) {
            if (!node->is_object() || !node->contains(key)) {
                node = nullptr;
                break;
            }
            node = &(*node)[key];
        }
        if (node != nullptr && f.path.back() != "in_use") {
            check(node->get<std::string>() == f.exact);
        }
    }
    check_screen_lists(image, 1, by_label);
    check_screen_lists(image, 4, by_label);
    // The channels in use: the dump's row or lines, and the CSV export's row.
    std::string csv;
    std::vector<csv_problem> problems;
    const bool exported = export_csv(image, csv, problems);
    for (int bank = 1; bank <= bank_count; ++bank) {
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            if (!channel_in_use(image, bank, channel)) {
                continue;
            }
            char prefix[40];
            std::snprintf(prefix, sizeof prefix, "bank %d channel %03d ", bank, channel);
            auto field = [&](const std::string &key) -> const image_field & {
                const channel_field *c = find_channel_field(bank, key);
                return *by_label.at(prefix + std::string(c->label));
            };
            const std::vector<std::string> row = dump_row(dump, bank, channel);
            const std::vector<table_column> &keys = table_columns(bank);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const image_field &f = field(keys[k].key);
                if (!row.empty()) {
                    check(row.size() == keys.size() + 1 && row[k + 1] == f.text &&
                          f.exact == f.text);
                } else {
                    check(has_line(dump, f.label + ": " + dump_value(f)));
                }
            }
            if (!exported) {
                continue;
            }
            // The export's row of the channel.
            const std::string location = "\r\n" + std::to_string(bank * 100 + channel) + ",";
            const std::size_t at = csv.find(location);
            check(at != std::string::npos);
            std::vector<csv_record> records;
            int error_line = 0;
            check(parse_csv(csv.substr(at + 2, csv.find("\r\n", at + 2) - at), records, error_line)
                      .ok());
            const std::vector<std::string> &cells = records.at(0).fields;
            const std::string &comment = cells.at(15);
            check(mhz_units(cells.at(2)) ==
                  *channel_value(image, bank, channel, "receive_frequency"));
            check(field("receive_frequency").text == frequency_text(mhz_units(cells.at(2))));
            check(comment_value(comment, "RxRef") == field("receive_reference").text);
            check((comment_value(comment, "RxScrambler") == "On") ==
                  (field("receive_scrambler").text == "Scrbl"));
            check((comment_value(comment, "TxScrambler") == "On") ==
                  (field("transmit_scrambler").text == "Scrbl"));
            if (has_transmit_frequency(bank)) {
                check(comment_value(comment, "TxRef") == field("transmit_reference").text);
            } else {
                // No offset exports as a simplex row (an empty Duplex); any other offset gives
                // the shift's text.
                const long units = mhz_units(cells.at(4));
                check(cells.at(3) == (units == 0 ? std::string() : field("shift").text));
                char offset[32];
                std::snprintf(offset, sizeof offset, "%02ld.%04ld", units / 10000, units % 10000);
                check(field("offset").text == offset);
            }
        }
    }
}

// The image a text gives over `image`: true with `out`, false when it is refused.
bool text_gives(const std::string &text, const eep &image, eep &out)
{
    std::vector<text_problem> problems;
    return read_image_text(text, &image, out, problems);
}

// A typed text: the format, the text form's line and its JSON take or refuse it alike, and store
// alike; what is stored shows as the format shows what it read.
void check_typed(const eep &image, const std::vector<image_field> &fields, const image_field &f,
                 const std::string &typed)
{
    std::vector<u8> out(f.length);
    const bool taken = read_value(*f.format, typed, out.data()).ok();
    eep by_format = image;
    if (taken) {
        store_value(*f.format, image_bytes(by_format) + f.offset, out.data());
        check(f.format->show(image_bytes(by_format) + f.offset) == f.format->show(out.data()));
    }
    eep by_text{};
    // The line form, where its own syntax (quotes, comments, line ends) leaves the text as typed.
    if (!f.quoted && typed.find_first_of("#\r\n") == std::string::npos && f.path[0] != "other") {
        check(text_gives(f.label + ": " + typed + "\n", image, by_text) == taken);
        if (taken) {
            check(std::memcmp(&by_text, &by_format, sizeof by_text) == 0);
        }
    }
    // The JSON form: the value as a string at the field's path (a channel's object keeps its
    // in-use mark, which an object without one would set).
    for (char c : typed) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            return;
        }
    }
    nlohmann::json document;
    nlohmann::json *node = &document;
    for (const std::string &key : f.path) {
        node = &(*node)[key];
    }
    *node = typed;
    if (f.path[0] == "banks" && f.path.size() == 5 && f.path[4] != "in_use") {
        for (const image_field &mark : fields) {
            if (mark.path.size() == 5 && mark.path[1] == f.path[1] && mark.path[3] == f.path[3] &&
                mark.path[4] == "in_use") {
                document["banks"][f.path[1]]["channels"][f.path[3]]["in_use"] = mark.exact;
            }
        }
    }
    check(text_gives(document.dump(), image, by_text) == taken);
    if (taken) {
        check(std::memcmp(&by_text, &by_format, sizeof by_text) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    eep image = programmed();
    std::size_t k = 0;
    while (k + 1 < size && !(data[k] == 0xFF && data[k + 1] == 0xFF)) {
        if (k + 2 >= size) {
            break;
        }
        const std::size_t at = (static_cast<std::size_t>(data[k]) << 8 | data[k + 1]) % eeprom_size;
        image_bytes(image)[at] = data[k + 2];
        k += 3;
    }
    check_fields(image);
    k += 2;
    const std::vector<image_field> fields = image_catalogue(image);
    int typed = 0;
    while (k < size && typed < 8) {
        std::size_t end = k;
        while (end < size && data[end] != '\n') {
            ++end;
        }
        if (end >= k + 2) {
            const std::size_t n = (static_cast<std::size_t>(data[k]) << 8 | data[k + 1]);
            const image_field &f = fields[n % fields.size()];
            check_typed(image, fields, f,
                        std::string(reinterpret_cast<const char *>(data) + k + 2, end - k - 2));
            ++typed;
        }
        k = end + 1;
    }
    return 0;
}
