#include "editors/validate.h"

#include <cstring>
#include <string>

#include "image/check.h"
#include "image/codec.h"
#include "image/format.h"
#include "kit/stdpanel/error.h"

namespace
{

// A well-formed frequency whose stored form would show another value (the 100 Hz digit is not
// stored, and shows as the 1 kHz digit has it): refused with the values nearest it that can be
// stored, so that what the field shows after OK is what was typed. The text form refuses the
// same values ("cannot be stored"): its reader is the judge.
bool storable(const char *normalised, long units)
{
    u8 bytes[3];
    std::string error;
    if (read_value(frequency_format(), normalised, bytes, error)) {
        return true;
    }
    const storable_values near = nearest_storable(units);
    std::string message = std::string(normalised) + " cannot be stored: the nearest ";
    if (near.below >= 0 && near.above >= 0) {
        message += "are " + frequency_text(near.below) + " and " + frequency_text(near.above);
    } else {
        message += "is " + frequency_text(near.below >= 0 ? near.below : near.above);
    }
    error_panel(message.c_str());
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
    if (!storable(normalised, units)) {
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
        error_panel("Range: -15.9975 to +15.9975");
        return 0;
    }
    std::memcpy(formatted, normalised, sizeof normalised);
    return 1;
}
