/*
 * Judges typed frequencies and offsets, and puts up an error panel naming the expected form or
 * range when one is refused.
 */
#include "editors/validate.h"

#include "image/codec.h"
#include "kit/stdpanel/error.h"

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
    // Gets only the buffer, not the typed text, so it must follow a successful convert_frequency;
    // a refused text never reaches it.
    format_frequency(formatted);
    return 1;
}

int validate_offset(const char *offset, char *formatted)
{
    switch (check_offset(offset, formatted)) {
    case offset_check::ok:
        return 1;
    case offset_check::malformed:
        refuse_offset();
        return 0;
    case offset_check::out_of_range:
        error_panel("Range: -15.9975 to +15.9975");
        return 0;
    }
    return 0;
}
