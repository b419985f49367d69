#include "editors/validate.h"

#include <cstring>
#include <string>

#include "image/codec.h"
#include "image/format.h"
#include "kit/stdpanel/error.h"

namespace
{

// A well-formed value whose stored form would show another one (the 100 Hz digit of a frequency
// is not stored and shows as its 1 kHz digit has it; an offset's is not stored at all): refused
// with the values nearest it that can be stored, so that what the field shows after OK is what
// was typed. The text form's own reader is the judge, so the two faces take the same values.
bool storable(const field_format &format, const char *normalised, const std::string &nearest)
{
    u8 bytes[3];
    if (read_value(format, normalised, bytes)) {
        return true;
    }
    error_panel((std::string(normalised) + " cannot be stored: " + nearest).c_str());
    return false;
}

} // namespace

void refuse_frequency()
{
    error_panel("Expecting <digit><digit><digit>.<digit><digit><digit><digit>");
}

void refuse_bank_name()
{
    error_panel("Expecting 5 characters at most");
}

void refuse_offset()
{
    error_panel("Expecting \"+\",\"-\",\" \"<digit><digit>.<digit><digit><digit><digit>");
}

int validate_frequency(const char *frequency, char *formatted)
{
    if (!convert_frequency(frequency)) {
        refuse_frequency();
        return 0;
    }
    char normalised[9];
    format_frequency(normalised);
    // The value as parsed, in 100 Hz units.
    const long units = fmhz * 10000L + fkhz;
    if (!storable(frequency_format(), normalised, nearest_frequencies_text(units))) {
        return 0;
    }
    std::memcpy(formatted, normalised, sizeof normalised);
    return 1;
}

int validate_offset(const char *offset, char *formatted)
{
    char normalised[8];
    switch (check_offset(offset, normalised)) {
    case offset_check::ok:
        break;
    case offset_check::malformed:
        refuse_offset();
        return 0;
    case offset_check::out_of_range:
        error_panel("Range: -15.9990 to +15.9990");
        return 0;
    }
    // The value as parsed, in 100 Hz units; the field takes no more than the radio uses.
    const long units = omhz * 10000L + okhz;
    if (!storable(offset_format(), normalised, nearest_offsets_text(units, offset_limit))) {
        return 0;
    }
    std::memcpy(formatted, normalised, sizeof normalised);
    return 1;
}
