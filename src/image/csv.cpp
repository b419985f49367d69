#include "image/csv.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "image/bank_edit.h"
#include "image/catalogue.h"
#include "image/check.h"
#include "image/codec.h"
#include "platform/outcome.h"
#include "platform/safe_text.h"

const char *const csv_columns[20] = {
    "Location",  "Name",     "Frequency",    "Duplex",     "Offset",    "Tone",  "rToneFreq",
    "cToneFreq", "DtcsCode", "DtcsPolarity", "RxDtcsCode", "CrossMode", "Mode",  "TStep",
    "Skip",      "Comment",  "URCALL",       "RPT1CALL",   "RPT2CALL",  "DVCODE"};

namespace
{

enum column : int {
    col_location,
    col_name,
    col_frequency,
    col_duplex,
    col_offset,
    col_tone,
    col_rtone,
    col_ctone,
    col_dtcs_code,
    col_dtcs_polarity,
    col_rx_dtcs_code,
    col_cross_mode,
    col_mode,
    col_tstep,
    col_skip,
    col_comment,
};

// The value a column missing from the file stands for.
const char *column_default(int index)
{
    switch (index) {
    case col_offset:
        return "0.600000"; // as CHIRP takes a list without offsets
    case col_rtone:
    case col_ctone:
        return "88.5";
    case col_dtcs_code:
    case col_rx_dtcs_code:
        return "023";
    case col_dtcs_polarity:
        return "NN";
    case col_cross_mode:
        return "Tone->Tone";
    case col_mode:
        return "FM";
    default:
        return "";
    }
}

constexpr const char *tstep_texts[8] = {"5.00",  "10.00", "12.50", "15.00",
                                        "20.00", "25.00", "30.00", "50.00"};

// The largest frequency below 1000 MHz a cell can name, in 100 Hz units: 999.9995 MHz. Above it
// a cell is beyond the fields; up to it a value the fields do not hold (the largest they hold is
// `frequency_top`) is named with the value a field would show.
constexpr long frequency_limit = 9999995;

std::string trim(std::string_view text)
{
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t')) {
        ++from;
    }
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) {
        --to;
    }
    return std::string(text.substr(from, to - from));
}

bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        char x = a[k];
        char y = b[k];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// A cell as a reason quotes it: escaped and cut to a line, as every message quotes a value.
std::string quoted(std::string_view text)
{
    return platform::quoted_value(text);
}

enum class mhz_form { ok, malformed, too_fine, too_high };

// A decimal number of MHz ("145.5", "145.512500", "145") in 100 Hz units, below 1000 MHz
// (too_high from 1000 MHz up, `units` then past every limit). Digits past the fourth decimal
// must be zero: the fields have no place for them.
mhz_form parse_mhz(std::string_view text, long &units)
{
    units = 0;
    std::size_t k = 0;
    int whole_digits = 0;
    long whole = 0;
    bool high = false;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
        whole = whole * 10 + (text[k] - '0');
        if (whole >= 1000) {
            high = true;
            whole = 1000; // held at the limit: the digits that follow cannot overflow it
        }
        ++whole_digits;
        ++k;
    }
    long fraction = 0;
    int fraction_digits = 0;
    bool fine = false;
    if (k < text.size() && text[k] == '.') {
        ++k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
            if (fraction_digits < 4) {
                fraction = fraction * 10 + (text[k] - '0');
            } else if (text[k] != '0') {
                fine = true;
            }
            ++fraction_digits;
            ++k;
        }
    }
    if (k != text.size() || whole_digits + fraction_digits == 0) {
        return mhz_form::malformed;
    }
    for (int d = fraction_digits; d < 4; ++d) {
        fraction *= 10;
    }
    units = whole * 10000 + fraction;
    if (high) {
        return mhz_form::too_high;
    }
    return fine ? mhz_form::too_fine : mhz_form::ok;
}

// MHz text with six decimals.
std::string mhz_text(long units)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%06ld", units / 10000, (units % 10000) * 100);
    return text;
}

// What a frequency field shows for the value, as the field model reads it.
long held_frequency(long units)
{
    return shown_frequency(units);
}

// The tone list index of a tone frequency text ("88.5", "088.50"), or -1.
int tone_index(std::string_view text)
{
    long units = 0;
    // The same number form as frequencies: tones are below 1000 Hz.
    if (parse_mhz(text, units) != mhz_form::ok) {
        return -1;
    }
    for (int k = 0; k < tone_count; ++k) {
        long listed = 0;
        parse_mhz(trim(tone_list[k]), listed);
        if (listed == units) {
            return k;
        }
    }
    return -1;
}

std::string tone_column_text(long tone_index)
{
    return trim(tone_list[tone_index]);
}

// The CSV form of one field: quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// What one row asks for one channel, once it has passed every check.
struct channel_row {
    int line;
    int bank;
    int channel;
    long receive;
    long transmit;   // banks 1 to 3
    long offset;     // banks 4 and 5
    int shift;       // banks 4 and 5: 1 plus, 0 minus, -1 left as it is
    int decode_tone; // -1 when decode is off
    int encode_tone; // -1 when encode is off
    bool receive_scrambler;
    bool transmit_scrambler;
    int receive_reference; // 1 for 6.25 kHz, 0 for 5.00 kHz, -1 left as the channel has it
    int transmit_reference;
    bool receive_reference_given; // by the Comment, which wins over the raster
    bool transmit_reference_given;
    bool narrow; // Mode NFM
};

// How a row, or one of its cells, is judged: a row the radio holds, a fault of the file (refused
// always), or a well-formed row that asks for what the radio cannot hold (left out on request).
enum class verdict { ok, refused, unsupported };

// What a row is judged against besides its cells: the radio's bands.
struct row_context {
    std::vector<band_range> bands;
};

// The scrambler and reference settings of a Comment ("BANK1; RxScrambler=On; RxRef=6.25"):
// the tokens it knows, the last of a kind counting; other text is ignored. A failure's message
// names the token and what it may be.
platform::outcome read_comment(const std::string &comment, channel_row &row)
{
    std::size_t from = 0;
    while (from <= comment.size()) {
        std::size_t end = comment.find(';', from);
        if (end == std::string::npos) {
            end = comment.size();
        }
        const std::string token = trim(std::string_view(comment).substr(from, end - from));
        from = end + 1;
        const std::size_t equals = token.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = trim(std::string_view(token).substr(0, equals));
        const std::string value = trim(std::string_view(token).substr(equals + 1));
        if (same_word(key, "RxScrambler") || same_word(key, "TxScrambler")) {
            bool on = false;
            if (same_word(value, "On")) {
                on = true;
            } else if (!same_word(value, "Off")) {
                return platform::outcome::failure("Comment " + quoted(token) +
                                                  ": a scrambler is On or Off");
            }
            (same_word(key, "RxScrambler") ? row.receive_scrambler : row.transmit_scrambler) = on;
        } else if (same_word(key, "RxRef") || same_word(key, "TxRef")) {
            long units = 0;
            if (parse_mhz(value, units) != mhz_form::ok || (units != 50000 && units != 62500)) {
                return platform::outcome::failure("Comment " + quoted(token) +
                                                  ": a reference is 5.00 or 6.25");
            }
            const bool receive = same_word(key, "RxRef");
            (receive ? row.receive_reference : row.transmit_reference) = units == 62500 ? 1 : 0;
            (receive ? row.receive_reference_given : row.transmit_reference_given) = true;
        }
    }
    return platform::outcome::done();
}

bool has_dtcs(const std::string &text)
{
    for (std::size_t k = 0; k + 4 <= text.size(); ++k) {
        if (same_word(std::string_view(text).substr(k, 4), "DTCS")) {
            return true;
        }
    }
    return false;
}

verdict read_tones(const std::vector<std::string> &cells, channel_row &row, std::string &reason)
{
    const std::string &mode = cells[col_tone];
    auto tone_of = [&](int column, int &index) {
        index = tone_index(cells[column]);
        if (index < 0) {
            reason = std::string(csv_columns[column]) + " " + quoted(cells[column]) +
                     " is not a tone of the tone list";
            return false;
        }
        return true;
    };
    row.decode_tone = -1;
    row.encode_tone = -1;
    if (mode.empty()) {
        return verdict::ok;
    }
    if (same_word(mode, "Tone")) {
        return tone_of(col_rtone, row.encode_tone) ? verdict::ok : verdict::unsupported;
    }
    if (same_word(mode, "TSQL")) {
        if (!tone_of(col_ctone, row.decode_tone)) {
            return verdict::unsupported;
        }
        row.encode_tone = row.decode_tone;
        return verdict::ok;
    }
    if (same_word(mode, "DTCS") || same_word(mode, "DTCS-R")) {
        reason = "Tone " + quoted(mode) + ": the radio has no DTCS, only CTCSS tones";
        return verdict::unsupported;
    }
    if (same_word(mode, "TSQL-R")) {
        reason = "Tone " + quoted(mode) + ": the radio has no reverse tone squelch";
        return verdict::unsupported;
    }
    if (same_word(mode, "Cross")) {
        const std::string &cross = cells[col_cross_mode];
        bool good = false;
        if (same_word(cross, "Tone->Tone")) {
            good = tone_of(col_rtone, row.encode_tone) && tone_of(col_ctone, row.decode_tone);
        } else if (same_word(cross, "->Tone")) {
            good = tone_of(col_ctone, row.decode_tone);
        } else if (same_word(cross, "Tone->")) {
            good = tone_of(col_rtone, row.encode_tone);
        } else if (has_dtcs(cross)) {
            reason = "CrossMode " + quoted(cross) + ": the radio has no DTCS, only CTCSS tones";
        } else {
            reason = "CrossMode " + quoted(cross) + " is not one of Tone->Tone, ->Tone, Tone->";
            return verdict::refused;
        }
        return good ? verdict::ok : verdict::unsupported;
    }
    reason = "Tone " + quoted(mode) + " is not one of \"\", Tone, TSQL, Cross";
    return verdict::refused;
}

// A frequency cell that a field holds exactly.
verdict read_frequency(const std::string &cell, const char *what, long &units, std::string &reason)
{
    const mhz_form form = parse_mhz(cell, units);
    if (form == mhz_form::malformed) {
        reason = std::string(what) + " " + quoted(cell) + " is not a frequency in MHz";
        return verdict::refused;
    }
    if (form == mhz_form::too_high || units > frequency_limit) {
        reason = std::string(what) + " " + quoted(cell) +
                 " is beyond what the radio holds (below 1000 MHz)";
        return verdict::unsupported;
    }
    if (form == mhz_form::too_fine || held_frequency(units) != units) {
        reason = std::string(what) + " " + quoted(cell) +
                 " is not one the radio holds (1 kHz steps; it would show " +
                 mhz_text(held_frequency(units)) + ")";
        return verdict::unsupported;
    }
    return verdict::ok;
}

verdict read_offset_45(const std::string &cell, long units, std::string &reason)
{
    if (units > offset_limit) {
        reason = "offset " + quoted(cell) + " is beyond 15.999 MHz";
        return verdict::unsupported;
    }
    if (units % 10 != 0) {
        reason = "offset " + quoted(cell) + " is not one the radio holds (1 kHz steps)";
        return verdict::unsupported;
    }
    return verdict::ok;
}

verdict read_duplex(const std::vector<std::string> &cells, channel_row &row, std::string &reason)
{
    const std::string &duplex = cells[col_duplex];
    const std::string &offset_cell = cells[col_offset];
    const bool plus = duplex == "+";
    const bool minus = duplex == "-";
    const bool split = same_word(duplex, "split");
    if (same_word(duplex, "off")) {
        reason = "Duplex \"off\": the radio cannot switch transmit off";
        return verdict::unsupported;
    }
    if (!duplex.empty() && !plus && !minus && !split) {
        reason = "Duplex " + quoted(duplex) + " is not one of \"\", +, -, split";
        return verdict::refused;
    }
    long offset = 0;
    if (plus || minus) {
        const mhz_form form = parse_mhz(offset_cell, offset);
        if (form == mhz_form::malformed) {
            reason = "Offset " + quoted(offset_cell) + " is not a frequency in MHz";
            return verdict::refused;
        }
        if (form == mhz_form::too_high) {
            reason = "Offset " + quoted(offset_cell) + " is beyond what the radio holds";
            return verdict::unsupported;
        }
        if (form == mhz_form::too_fine) {
            reason = "Offset " + quoted(offset_cell) + " is not one the radio holds (1 kHz steps)";
            return verdict::unsupported;
        }
    }
    // Frequency + or - Offset (no offset without a Duplex): the transmit frequency, which banks
    // 1-3 store and banks 4-5 reckon from the offset; either way it must lie in the range the
    // channel editors take.
    const long shifted = plus ? row.receive + offset : row.receive - offset;
    const bool outside = !transmit_of(row.receive, offset, plus);
    auto not_held = [&] {
        const std::string shown = shifted < 0 ? "below 0" : mhz_text(shifted);
        reason = "the transmit frequency (Frequency " + std::string(plus ? "+" : "-") +
                 " Offset) " + shown + " is not one the radio holds";
        return verdict::unsupported;
    };
    if (has_transmit_frequency(row.bank)) {
        if (split) {
            return read_frequency(offset_cell, "Offset (the transmit frequency)", row.transmit,
                                  reason);
        }
        if (outside || held_frequency(shifted) != shifted) {
            return not_held();
        }
        row.transmit = shifted;
        return verdict::ok;
    }
    if (split) {
        long transmit = 0;
        const verdict v =
            read_frequency(offset_cell, "Offset (the transmit frequency)", transmit, reason);
        if (v != verdict::ok) {
            return v;
        }
        row.shift = transmit >= row.receive ? 1 : 0;
        row.offset = transmit >= row.receive ? transmit - row.receive : row.receive - transmit;
        return read_offset_45(mhz_text(row.offset), row.offset, reason);
    }
    row.shift = plus ? 1 : minus ? 0 : -1;
    row.offset = offset;
    const verdict v = read_offset_45(offset_cell, offset, reason);
    return v == verdict::ok && outside ? not_held() : v;
}

// The Mode: FM and NFM are placed (NFM as FM); the radio works in FM only.
verdict read_mode(const std::string &mode, channel_row &row, std::string &reason)
{
    if (same_word(mode, "FM")) {
        return verdict::ok;
    }
    if (same_word(mode, "NFM")) {
        row.narrow = true;
        return verdict::ok;
    }
    reason = "Mode " + quoted(mode) + ": the radio works in FM only";
    return verdict::unsupported;
}

verdict read_bands(const std::vector<band_range> &bands, long receive, long transmit,
                   std::string &reason)
{
    if (!in_bands(bands, receive)) {
        reason = "Frequency " + quoted(mhz_text(receive)) + " is outside the radio's bands (" +
                 bands_text(bands) + ")";
        return verdict::unsupported;
    }
    if (!in_bands(bands, transmit)) {
        reason = "the transmit frequency " + mhz_text(transmit) +
                 " is outside the radio's bands (" + bands_text(bands) + ")";
        return verdict::unsupported;
    }
    return verdict::ok;
}

// The reference a TStep asks for where both rasters fit: 1 (6.25 kHz) for a step of 6.25 or
// 12.5 kHz, 0 (5.00 kHz) for any other step, -1 when there is no step (the channel keeps its own).
int tstep_reference(const std::string &tstep)
{
    long units = 0;
    if (tstep.empty() || parse_mhz(tstep, units) != mhz_form::ok) {
        return -1;
    }
    // The step is in kHz: 6.25 reads as 62500 in the units of MHz texts.
    return units == 62500 || units == 125000 ? 1 : 0;
}

// The reference of one side: the one whose raster all its frequencies lie on, the step's choice
// where both do; unsupported when neither does.
verdict choose_reference(const std::vector<long> &frequencies, int prefers, const std::string &what,
                         int &reference, std::string &reason)
{
    const int fits = fitting_reference(frequencies, prefers == 1 ? 1 : 0);
    if (fits < 0) {
        reason = what + (frequencies.size() > 1 ? " with its transmit frequency " : " ") +
                 fits_neither_reference;
        return verdict::unsupported;
    }
    // Where both rasters fit and the row gives no step, the channel keeps its own (-1).
    const bool both = all_on_raster(frequencies, fits != 0 ? 0 : 1);
    reference = both && prefers < 0 ? -1 : fits;
    return verdict::ok;
}

// Judges the cells of one row as a channel of `bank`: ok with `row` filled; refused or
// unsupported with the reason. A fault of the file outweighs what the radio cannot hold, so a
// broken row is never merely left out.
verdict check_row(const std::vector<std::string> &cells, int bank, const row_context &context,
                  channel_row &row, std::string &reason)
{
    const int line = row.line;
    row = channel_row{};
    row.line = line;
    row.bank = bank;
    if (cells[col_frequency].empty()) {
        reason = "no Frequency";
        return verdict::refused;
    }
    verdict worst = verdict::ok;
    std::string first_unsupported;
    std::string why;
    auto take = [&](verdict v) {
        if (v == verdict::refused) {
            reason = why;
            return true;
        }
        if (v == verdict::unsupported && worst == verdict::ok) {
            worst = v;
            first_unsupported = why;
        }
        return false;
    };
    if (take(read_frequency(cells[col_frequency], "Frequency", row.receive, why))) {
        return verdict::refused;
    }
    // An unsupported frequency still has a value, so the Duplex and Offset are checked too.
    if (take(read_duplex(cells, row, why))) {
        return verdict::refused;
    }
    if (take(read_tones(cells, row, why))) {
        return verdict::refused;
    }
    row.receive_scrambler = row.transmit_scrambler = false;
    row.receive_reference = row.transmit_reference = -1;
    row.receive_reference_given = row.transmit_reference_given = false;
    if (platform::outcome commented = read_comment(cells[col_comment], row); !commented) {
        reason = std::move(commented.message);
        return verdict::refused;
    }
    take(read_mode(cells[col_mode], row, why));
    if (worst == verdict::ok) {
        // The frequencies the channel receives and transmits on, whose values are now known.
        const long transmit = has_transmit_frequency(bank) ? row.transmit
                              : row.shift == 1             ? row.receive + row.offset
                              : row.shift == 0             ? row.receive - row.offset
                                                           : row.receive;
        take(read_bands(context.bands, row.receive, transmit, why));
        const int prefers = tstep_reference(cells[col_tstep]);
        // Banks 4 and 5 have one reference, for the frequency and the transmit frequency.
        std::vector<long> receive_side = {row.receive};
        if (!has_transmit_frequency(bank)) {
            receive_side.push_back(transmit);
        }
        if (!row.receive_reference_given) {
            take(choose_reference(receive_side, prefers,
                                  "Frequency " + quoted(cells[col_frequency]),
                                  row.receive_reference, why));
        }
        if (has_transmit_frequency(bank) && !row.transmit_reference_given) {
            take(choose_reference({transmit}, prefers,
                                  "the transmit frequency " + mhz_text(transmit),
                                  row.transmit_reference, why));
        }
    }
    if (worst != verdict::ok) {
        reason = first_unsupported;
    }
    return worst;
}

// The channel a Location names (bank x 100 + channel); false when it names none.
bool location_channel(const std::string &location, int &bank, int &channel)
{
    if (location.empty() || location.size() > 4 ||
        location.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int number = std::stoi(location);
    bank = number / 100;
    channel = number % 100;
    return bank >= 1 && bank <= bank_count && channel < channels_of_bank(bank);
}

// How the user turns a bank on, for the refusal that names it. Channels the bank still holds
// marked in use would come back with it, so then the line given frees the bank's channels too
// (or --replace frees those the list does not reach).
std::string bank_off_text(const eep &image, int bank, const csv_import_options &options)
{
    const int marked = channels_marked(image, bank);
    const std::string b = std::to_string(bank);
    if (marked == 0) {
        return "bank " + b + " is not in use: " + bank_on_advice(bank, options.into_name) +
               "; then import again";
    }
    return "bank " + b + " is not in use and holds " + std::to_string(marked) +
           (marked == 1 ? " channel" : " channels") +
           " marked in use, which turning it on brings back: " +
           bank_on_advice(bank, options.into_name, true) + "; then import again" +
           (options.replace ? ""
                            : " (or turn it on alone and import with --replace, which frees "
                              "the channels of the bank the list does not reach)");
}

// A row that cannot be placed: left out and named with skip_unsupported, else a problem.
void problems_or_left_out(const csv_import_options &options, std::vector<csv_problem> &problems,
                          csv_import_summary &summary, csv_problem problem)
{
    (options.skip_unsupported ? summary.left_out : problems).push_back(std::move(problem));
}

// Writes the fields of a channel through the field model, which keeps the bits a field does not
// read; a row has passed every check, so each value is one its field holds.
void store_row(eep &image, const channel_row &row)
{
    u8 *flags = bank_flags(image, row.bank);
    if (flags[row.channel] == flag_free) {
        // A free channel starts from the blank channel, as in the channel editor.
        blank_channel_record(channel_record(image, row.bank, row.channel), row.bank);
        flags[row.channel] = flag_used;
    }
    auto put = [&](const char *key, long value) {
        put_channel_value(image, row.bank, row.channel, key, value);
    };
    put("receive_frequency", row.receive);
    // The tone index is written only when the tone is used; an unused side keeps its index.
    put("receive_decode", row.decode_tone >= 0);
    if (row.decode_tone >= 0) {
        put("receive_tone", row.decode_tone);
    }
    put("receive_scrambler", row.receive_scrambler);
    put("transmit_encode", row.encode_tone >= 0);
    if (row.encode_tone >= 0) {
        put("transmit_tone", row.encode_tone);
    }
    put("transmit_scrambler", row.transmit_scrambler);
    if (row.receive_reference >= 0) {
        put("receive_reference", row.receive_reference);
    }
    if (has_transmit_frequency(row.bank)) {
        put("transmit_frequency", row.transmit);
        if (row.transmit_reference >= 0) {
            put("transmit_reference", row.transmit_reference);
        }
    } else {
        put("offset", row.offset);
        if (row.shift >= 0) {
            put("shift", row.shift);
        }
    }
}

// Frees the channels of a bank from `first` on, as the channel list's Del does; the summary
// counts those that were in use.
void free_channels(eep &image, int bank, int first, csv_import_summary &summary)
{
    u8 *flags = bank_flags(image, bank);
    for (int channel = first; channel < channels_of_bank(bank); ++channel) {
        if (flags[channel] != 0) {
            if (summary.freed.empty() || summary.freed.back().bank != bank ||
                summary.freed.back().first + summary.freed.back().count != channel) {
                summary.freed.push_back({bank, channel, 0});
            }
            ++summary.freed.back().count;
        }
        free_channel(image, bank, channel);
    }
}

// The CSV cells of one channel in use; a failure with the reason when it has no CSV form.
platform::outcome channel_cells(const eep &image, int bank, int channel,
                                std::vector<std::string> &cells)
{
    // Every field as the radio reads it, through the field model.
    auto value = [&](const char *key) { return channel_value(image, bank, channel, key); };
    auto on = [&](const char *key) { return value(key) == 1L; };
    cells.assign(std::size(csv_columns), "");
    const std::optional<long> receive = value("receive_frequency");
    if (!receive) {
        return platform::outcome::failure("its receive frequency bytes are not decimal digits");
    }
    const bool decode = on("receive_decode");
    const bool encode = on("transmit_encode");
    const long decode_tone = *value("receive_tone");
    const long encode_tone = *value("transmit_tone");
    if ((decode && decode_tone >= tone_count) || (encode && encode_tone >= tone_count)) {
        return platform::outcome::failure("a tone in use has an index that names no tone");
    }
    cells[col_location] = std::to_string(bank * 100 + channel);
    cells[col_frequency] = mhz_text(*receive);
    if (has_transmit_frequency(bank)) {
        const std::optional<long> transmit = value("transmit_frequency");
        if (!transmit) {
            return platform::outcome::failure(
                "its transmit frequency bytes are not decimal digits");
        }
        const bool same_band = (*receive < 3000000) == (*transmit < 3000000);
        if (*transmit == *receive) {
            cells[col_offset] = mhz_text(0);
        } else if (same_band) {
            cells[col_duplex] = *transmit > *receive ? "+" : "-";
            cells[col_offset] =
                mhz_text(*transmit > *receive ? *transmit - *receive : *receive - *transmit);
        } else {
            cells[col_duplex] = "split";
            cells[col_offset] = mhz_text(*transmit);
        }
    } else {
        const std::optional<long> offset = value("offset");
        if (!offset) {
            return platform::outcome::failure("its offset bytes are not decimal digits");
        }
        // No offset is a simplex channel, as CHIRP takes an empty Duplex; the shift bit it keeps
        // is left as it is by the import.
        if (*offset != 0) {
            cells[col_duplex] = on("shift") ? "+" : "-";
        }
        cells[col_offset] = mhz_text(*offset);
    }
    cells[col_rtone] = cells[col_ctone] = "88.5";
    cells[col_cross_mode] = "Tone->Tone";
    if (encode && !decode) {
        cells[col_tone] = "Tone";
        cells[col_rtone] = tone_column_text(encode_tone);
    } else if (encode && decode && decode_tone == encode_tone) {
        cells[col_tone] = "TSQL";
        cells[col_ctone] = tone_column_text(decode_tone);
    } else if (encode && decode) {
        cells[col_tone] = "Cross";
        cells[col_rtone] = tone_column_text(encode_tone);
        cells[col_ctone] = tone_column_text(decode_tone);
    } else if (decode) {
        cells[col_tone] = "Cross";
        cells[col_cross_mode] = "->Tone";
        cells[col_ctone] = tone_column_text(decode_tone);
    }
    cells[col_dtcs_code] = cells[col_rx_dtcs_code] = "023";
    cells[col_dtcs_polarity] = "NN";
    cells[col_mode] = "FM";
    cells[col_tstep] = tstep_texts[image.STEP[bank - 1] & step_code_mask];

    std::string name = byte_text(image.BANK[bank - 1].NAME, 5);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    std::string comment = name.empty() ? "" : name + "; ";
    // The references as the text form shows them.
    auto shown = [&](const char *key) {
        const channel_field *field = find_channel_field(bank, key);
        return field->format->show(channel_record(image, bank, channel) + field->at);
    };
    comment += std::string("RxScrambler=") + (on("receive_scrambler") ? "On" : "Off");
    comment += std::string("; TxScrambler=") + (on("transmit_scrambler") ? "On" : "Off");
    comment += "; RxRef=" + shown("receive_reference");
    if (has_transmit_frequency(bank)) {
        comment += "; TxRef=" + shown("transmit_reference");
    }
    cells[col_comment] = comment;
    return platform::outcome::done();
}

} // namespace

platform::outcome parse_csv(std::string_view text, std::vector<csv_record> &records,
                            int &error_line)
{
    records.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    int line = 1;
    std::size_t k = 0;
    while (k < text.size()) {
        csv_record record{line, {}};
        std::string field;
        bool any = false; // the record has a character or a separator
        for (;;) {
            if (k < text.size() && text[k] == '"' && field.empty()) {
                // A quoted field; text after its closing quote up to the separator is kept.
                const int opened = line;
                ++k;
                for (;;) {
                    if (k >= text.size()) {
                        error_line = opened;
                        return platform::outcome::failure("a quoted field is not closed");
                    }
                    if (text[k] == '"') {
                        if (k + 1 < text.size() && text[k + 1] == '"') {
                            field += '"';
                            k += 2;
                            continue;
                        }
                        ++k;
                        break;
                    }
                    if (text[k] == '\n' ||
                        (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))) {
                        ++line;
                    }
                    field += text[k];
                    ++k;
                }
                any = true;
            }
            if (k >= text.size() || text[k] == '\n' || text[k] == '\r') {
                record.fields.push_back(std::move(field));
                if (k < text.size()) {
                    k += (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ? 2 : 1;
                    ++line;
                }
                break;
            }
            if (text[k] == ',') {
                record.fields.push_back(std::move(field));
                field.clear();
                any = true;
                ++k;
                continue;
            }
            field += text[k];
            any = true;
            ++k;
        }
        // A record whose first field begins with '#' is a comment line, as CHIRP keeps them
        // (and writes them, quoted when they hold a comma): left out.
        if (any && (record.fields.front().empty() || record.fields.front()[0] != '#')) {
            records.push_back(std::move(record));
        }
    }
    return platform::outcome::done();
}

bool looks_like_csv_list(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string line = trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line[0] == '#' || line.rfind("\"#", 0) == 0) {
            continue;
        }
        if (line.find(',') == std::string::npos) {
            return false;
        }
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = std::min(line.find(',', from), line.size());
            std::string cell = trim(std::string_view(line).substr(from, comma - from));
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
                cell = trim(std::string_view(cell).substr(1, cell.size() - 2));
            }
            if (same_word(cell, "Location") || same_word(cell, "Frequency")) {
                return true;
            }
            if (comma == line.size()) {
                return false;
            }
            from = comma + 1;
        }
    }
    return false;
}

bool export_csv(const eep &image, std::string &text, std::vector<csv_problem> &problems)
{
    text.clear();
    problems.clear();
    std::string out;
    for (std::size_t c = 0; c < std::size(csv_columns); ++c) {
        out += (c ? "," : "") + std::string(csv_columns[c]);
    }
    out += "\r\n";
    std::vector<std::string> cells;
    const row_context context{radio_bands(image)};
    for (int bank = 1; bank <= bank_count; ++bank) {
        if (!bank_in_use(image, bank)) {
            continue;
        }
        for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
            if (bank_flags(image, bank)[channel] == 0) {
                continue;
            }
            char name[40];
            std::snprintf(name, sizeof name, "bank %d channel %03d: ", bank, channel);
            if (const platform::outcome made = channel_cells(image, bank, channel, cells); !made) {
                problems.push_back({0, name + made.message});
                continue;
            }
            // The row must come back as the same bytes: judged by the rules of the import, and
            // stored into a copy of the channel.
            channel_row row{};
            std::string reason;
            if (check_row(cells, bank, context, row, reason) != verdict::ok) {
                problems.push_back({0, name + reason + ", which import refuses"});
                continue;
            }
            row.channel = channel;
            eep copy = image;
            store_row(copy, row);
            if (std::memcmp(channel_record(copy, bank, channel),
                            channel_record(image, bank, channel), 16) != 0) {
                problems.push_back(
                    {0, std::string(name) + "its row would not import as the same bytes"});
                continue;
            }
            for (std::size_t c = 0; c < cells.size(); ++c) {
                out += (c ? "," : "") + csv_field(cells[c]);
            }
            out += "\r\n";
        }
    }
    if (!problems.empty()) {
        return false;
    }
    text = std::move(out);
    return true;
}

bool import_csv(std::string_view text, eep &image, std::vector<csv_problem> &problems)
{
    csv_import_summary summary;
    return import_csv(text, image, csv_import_options{}, summary, problems);
}

namespace
{

// Where each known column is in the file; -1 when it is missing.
using column_places = int[std::size(csv_columns)];

// The channels the rows go into with --bank, in order: the import's first stage, before any text.
std::vector<std::pair<int, int>> bank_slots(const std::vector<int> &banks, std::string &bank_names,
                                            std::vector<csv_problem> &problems)
{
    std::vector<std::pair<int, int>> slots;
    for (std::size_t b = 0; b < banks.size(); ++b) {
        const int bank = banks[b];
        bank_names += (b ? "," : "") + std::to_string(bank);
        if (bank < 1 || bank > bank_count) {
            problems.push_back({0, "there is no bank " + std::to_string(bank) + " (1 to 5)"});
            continue;
        }
        bool twice = false;
        for (std::size_t e = 0; e < b; ++e) {
            twice = twice || banks[e] == bank;
        }
        if (twice) {
            problems.push_back({0, "bank " + std::to_string(bank) + " is given twice"});
        } else {
            // A bank that is not in use takes its place all the same: it is refused only if a
            // row reaches it.
            for (int channel = 0; channel < channels_of_bank(bank); ++channel) {
                slots.emplace_back(bank, channel);
            }
        }
    }
    return slots;
}

// The header's columns, false with its problems: a stage of its own, as every row reads by it.
bool find_columns(const csv_record &header, bool by_bank, column_places &where,
                  std::vector<csv_problem> &problems)
{
    for (std::size_t c = 0; c < std::size(csv_columns); ++c) {
        where[c] = -1;
        for (std::size_t f = 0; f < header.fields.size(); ++f) {
            if (!same_word(trim(header.fields[f]), csv_columns[c])) {
                continue;
            }
            if (where[c] >= 0) {
                // Which of the two is meant cannot be told.
                problems.push_back({header.line, std::string("the header has two ") +
                                                     csv_columns[c] + " columns (fields " +
                                                     std::to_string(where[c] + 1) + " and " +
                                                     std::to_string(f + 1) + ")"});
                break;
            }
            where[c] = static_cast<int>(f);
        }
    }
    // With one tone column only, it holds both tones, as CHIRP reads such files.
    if (where[col_rtone] < 0) {
        where[col_rtone] = where[col_ctone];
    } else if (where[col_ctone] < 0) {
        where[col_ctone] = where[col_rtone];
    }
    for (int needed : {col_location, col_frequency}) {
        if (where[needed] < 0 && !(needed == col_location && by_bank)) {
            problems.push_back(
                {header.line, std::string("the header has no ") + csv_columns[needed] + " column"});
        }
    }
    if (!problems.empty() && header.fields.size() == 1 &&
        header.fields.front().find(';') != std::string::npos) {
        problems.push_back({header.line, "its fields are separated by semicolons: save the list "
                                         "again as comma-separated CSV"});
    }
    return problems.empty();
}

// A row of separators or spaces only, which the import passes over before any other check.
bool blank_record(const csv_record &record)
{
    bool blank = true;
    for (const std::string &field : record.fields) {
        blank = blank && trim(field).empty();
    }
    return blank;
}

// The refusal of a row whose cells do not match the header's, a piece for its long message.
csv_problem cell_count_problem(const csv_record &record, std::size_t header_cells)
{
    // A row cut short (its last cells would be taken as the columns' defaults) or with a cell
    // too many (every cell after it would be read as the next column's): which value is meant
    // cannot be told, so the row is not placed, as CHIRP refuses it.
    const std::size_t has = record.fields.size();
    return {record.line,
            "the row has " + std::to_string(has) + (has == 1 ? " cell" : " cells") +
                " and the header " + std::to_string(header_cells) +
                (has < header_cells ? ": a row cut short, not placed"
                                    : ": a comma too many (or a cell that needs quotes), "
                                      "not placed"),
            true};
}

// A row's cells in the order of csv_columns: the step every row takes before it is judged.
void row_cells(const csv_record &record, const column_places &where,
               std::vector<std::string> &cells)
{
    for (std::size_t c = 0; c < std::size(csv_columns); ++c) {
        const int f = where[c];
        // A missing column, and an empty cell of one, stand for the column's default.
        std::string cell = f >= 0 && static_cast<std::size_t>(f) < record.fields.size()
                               ? trim(record.fields[f])
                               : std::string();
        cells[c] = cell.empty() && c != col_duplex && c != col_tone ? column_default(c) : cell;
    }
}

// What the rows placed so far leave for the checks after the last row, shared by those stages.
struct placing {
    const csv_import_options &options;
    csv_import_summary &summary;
    std::vector<csv_problem> &problems;
    std::vector<channel_row> rows{};
    std::map<int, int> line_of_location{};
    std::vector<int> banks_off{};
    std::vector<csv_problem> not_channels{}; // Locations that name no channel, without --bank
    std::size_t next_slot = 0;
    std::size_t needed = 0; // the channels the rows placed by bank ask for
};

// Places one row with --bank into the next slot: one of the two ways a row is placed.
void place_by_bank(placing &place, const std::vector<std::pair<int, int>> &slots,
                   const std::vector<std::string> &cells, const row_context &context, int line)
{
    channel_row row{};
    row.line = line;
    std::string reason;
    // Judged against the bank it would go into; past the end, the last bank given.
    const int bank =
        place.next_slot < slots.size() ? slots[place.next_slot].first : slots.back().first;
    const verdict v = check_row(cells, bank, context, row, reason);
    if (v == verdict::refused) {
        place.problems.push_back({line, reason});
    } else if (v == verdict::unsupported && place.options.skip_unsupported) {
        place.summary.left_out.push_back({line, reason, true});
    } else {
        if (v == verdict::unsupported) {
            place.problems.push_back({line, reason, true});
        } else if (place.next_slot < slots.size()) {
            row.channel = slots[place.next_slot].second;
            place.rows.push_back(row);
        }
        ++place.needed;
        ++place.next_slot;
    }
}

// Places one row into the channel its Location names: the other way a row is placed.
void place_by_location(placing &place, const eep &image, const std::vector<std::string> &cells,
                       const row_context &context, int line)
{
    int bank = 0;
    int channel = 0;
    if (!location_channel(cells[col_location], bank, channel)) {
        place.not_channels.push_back({line, cells[col_location]});
        return;
    }
    // A Location seen before is refused even when the earlier row was refused for
    // another reason: either way one of the two rows is not what the user meant.
    const auto [seen, fresh] = place.line_of_location.emplace(bank * 100 + channel, line);
    if (!bank_in_use(image, bank)) {
        place.problems.push_back({line, "Location " + cells[col_location] + ": bank " +
                                            std::to_string(bank) + " is not in use"});
        if (std::find(place.banks_off.begin(), place.banks_off.end(), bank) ==
            place.banks_off.end()) {
            place.banks_off.push_back(bank);
        }
        return;
    }
    channel_row row{};
    row.line = line;
    std::string reason;
    const verdict v = check_row(cells, bank, context, row, reason);
    row.channel = channel;
    if (v == verdict::refused || (v == verdict::unsupported && !place.options.skip_unsupported)) {
        place.problems.push_back({line, reason, v == verdict::unsupported && fresh});
    } else if (!fresh) {
        place.problems.push_back({line, "Location " + std::to_string(bank * 100 + channel) +
                                            " is also on line " + std::to_string(seen->second)});
    } else if (v == verdict::unsupported) {
        place.summary.left_out.push_back({line, reason, true});
    } else {
        place.rows.push_back(row);
    }
}

// One problem for every Location that names no channel, so a list of many says it once.
void not_channels_problem(const std::vector<csv_problem> &not_channels,
                          std::vector<csv_problem> &problems)
{
    if (not_channels.empty()) {
        return;
    }
    std::string message = "Location " + quoted(not_channels.front().reason) +
                          " is not a channel (100-119, 200-219, 300-319, 400-409, 500-509)";
    if (not_channels.size() > 1) {
        message += ", nor are those of " + std::to_string(not_channels.size() - 1) +
                   (not_channels.size() == 2 ? " more row" : " more rows") + " (lines " +
                   std::to_string(not_channels[1].line) + " to " +
                   std::to_string(not_channels.back().line) + ")";
    }
    problems.push_back(
        {not_channels.front().line, message + ": to place the rows into banks in file order, give "
                                              "--bank (e.g. --bank 1,2,3)"});
}

// The bank rules, judged once every row is placed: the banks off that rows reach, and the fit.
void bank_problems(placing &place, const eep &image, std::size_t slot_count,
                   const std::string &bank_names)
{
    const bool by_bank = !place.options.banks.empty();
    // With --bank, only the banks the rows reach must be in use.
    for (const channel_row &row : place.rows) {
        if (by_bank && !bank_in_use(image, row.bank) &&
            std::find(place.banks_off.begin(), place.banks_off.end(), row.bank) ==
                place.banks_off.end()) {
            place.banks_off.push_back(row.bank);
        }
    }
    for (int bank : place.banks_off) {
        place.problems.push_back({0, bank_off_text(image, bank, place.options)});
    }
    if (by_bank && place.needed > slot_count) {
        const bool one = place.options.banks.size() == 1;
        place.problems.push_back({0, "the list does not fit: it needs " +
                                         std::to_string(place.needed) + " channels, " +
                                         (one ? "bank " : "banks ") + bank_names +
                                         (one ? " has " : " have ") + std::to_string(slot_count)});
    }
}

// The problems in the order of their lines, those of no line last: the order they are told in.
void sort_by_line(std::vector<csv_problem> &problems)
{
    std::stable_sort(problems.begin(), problems.end(),
                     [](const csv_problem &a, const csv_problem &b) {
                         return (a.line ? a.line : INT_MAX) < (b.line ? b.line : INT_MAX);
                     });
}

// Stores the placed rows and tells them in the summary: the import's last stage, once all passed.
void store_rows(eep &image, const std::vector<channel_row> &rows, const csv_import_options &options,
                csv_import_summary &summary)
{
    const bool by_bank = !options.banks.empty();
    for (const channel_row &row : rows) {
        store_row(image, row);
        if (by_bank) {
            if (summary.runs.empty() || summary.runs.back().bank != row.bank) {
                summary.runs.push_back({row.bank, row.channel, 0});
            }
            ++summary.runs.back().count;
        }
        summary.channels.push_back({row.line, row.bank, row.channel, row.receive_reference_given,
                                    row.transmit_reference_given});
        summary.narrow += row.narrow ? 1 : 0;
    }
    summary.placed = static_cast<int>(rows.size());
    if (by_bank && options.replace) {
        for (int bank : options.banks) {
            int reached = 0;
            for (const csv_placed_run &run : summary.runs) {
                reached = run.bank == bank ? run.count : reached;
            }
            free_channels(image, bank, reached, summary);
        }
    }
}

} // namespace

bool import_csv(std::string_view text, eep &image, const csv_import_options &options,
                csv_import_summary &summary, std::vector<csv_problem> &problems)
{
    problems.clear();
    summary = csv_import_summary{};
    const bool by_bank = !options.banks.empty();
    std::string bank_names;
    const std::vector<std::pair<int, int>> slots = bank_slots(options.banks, bank_names, problems);
    if (!problems.empty()) {
        return false;
    }

    std::vector<csv_record> records;
    int error_line = 0;
    if (const platform::outcome parsed = parse_csv(text, records, error_line); !parsed) {
        problems.push_back({error_line, parsed.message});
        return false;
    }
    if (records.empty()) {
        problems.push_back({1, "the file is empty: no header line"});
        return false;
    }
    const csv_record &header = records.front();
    column_places where;
    if (!find_columns(header, by_bank, where, problems)) {
        return false;
    }
    const row_context context{radio_bands(image)};
    placing place{options, summary, problems};
    std::vector<std::string> cells(std::size(csv_columns));
    for (std::size_t r = 1; r < records.size(); ++r) {
        const csv_record &record = records[r];
        if (blank_record(record)) {
            continue;
        }
        if (record.fields.size() != header.fields.size()) {
            problems_or_left_out(options, problems, summary,
                                 cell_count_problem(record, header.fields.size()));
            continue;
        }
        row_cells(record, where, cells);
        long frequency = 0;
        if (parse_mhz(cells[col_frequency], frequency) == mhz_form::ok && frequency == 0) {
            // An empty memory, which CHIRP skips: it takes no channel and no Location.
            summary.left_out.push_back({record.line, "Frequency " + quoted(cells[col_frequency]) +
                                                         ": an empty memory, skipped as CHIRP "
                                                         "skips it"});
            continue;
        }
        if (by_bank) {
            place_by_bank(place, slots, cells, context, record.line);
        } else {
            place_by_location(place, image, cells, context, record.line);
        }
    }
    not_channels_problem(place.not_channels, problems);
    bank_problems(place, image, slots.size(), bank_names);
    if (!problems.empty()) {
        sort_by_line(problems);
        summary = csv_import_summary{};
        return false;
    }
    store_rows(image, place.rows, options, summary);
    return true;
}
