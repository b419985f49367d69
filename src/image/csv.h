// Channel lists in the CSV columns that radio programming tools and repeater directories share
// (Location, Name, Frequency, Duplex, Offset, Tone, ...): the export of the channels in use and
// an all-or-nothing import into an image. Pure functions over text and images; nothing here
// draws or touches files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/eep.h"
#include "platform/outcome.h"

// The columns, in the order export writes them. There is no Power column: the transmit power is
// a setting of the radio, not of a channel.
extern const char *const csv_columns[20];

// One record of a CSV text: its fields and the line it starts on (1-based).
struct csv_record {
    int line;
    std::vector<std::string> fields;
};

// Splits CSV text into records: fields separated by commas, optionally in double quotes (a
// quote inside written twice, commas and line ends allowed inside), records ended by CR LF, LF or
// CR; a UTF-8 byte order mark at the start is skipped, and empty lines and comment lines (records
// whose first field begins with '#', before the header or between records) are left out. A
// failure with the reason, and `error_line` the line where it opened, when a quoted field is not
// closed.
platform::outcome parse_csv(std::string_view text, std::vector<csv_record> &records,
                            int &error_line);

// A reason the export or the import refuses, with the CSV line it concerns (0 when it concerns
// no line, as in the export).
struct csv_problem {
    int line;
    std::string reason;
    // A row the radio cannot hold (or one whose cells do not match the header): left out, rather
    // than refused, with skip_unsupported.
    bool skippable = false;
};

// True when the text's first line (after a byte order mark, blank and comment lines) is the
// header of a CSV channel list: fields separated by commas, one of them Location or Frequency.
// The commands that take an image say so, and that import brings such a list in.
bool looks_like_csv_list(std::string_view text);

// The CSV text (CR LF line ends) of the channels in use of the banks in use, one row each.
// Returns false with `problems` naming every channel that has no CSV form (a frequency whose
// digits are not decimal, a tone index in use that names no tone); `text` is then empty.
bool export_csv(const eep &image, std::string &text, std::vector<csv_problem> &problems);

// Imports the rows of a CSV text into `image`: every row is checked first, and only when all pass
// are the channels written, each marked in use; a row with fewer or more cells than the header
// is a row that cannot be placed (a line cut short, a comma too many); channels not in the text
// stay as they were, and so do the bits of a channel that the columns do not carry. Each side of a
// channel gets the reference on whose raster its frequency lies (where both do, the TStep chooses,
// and without one the channel keeps its own), unless the Comment gives it. Rows of a Mode other
// than FM and NFM, or outside the radio's bands (its factory data's limits), are rows the radio
// cannot hold; a row of Frequency 0 is an empty memory and left out. Returns false with every
// refused row in `problems` and `image` untouched. Export then import into the same image gives the
// same bytes.
bool import_csv(std::string_view text, eep &image, std::vector<csv_problem> &problems);

struct csv_import_options {
    // The banks whose channels take the rows in file order, each from its first channel (the
    // file's Location is then ignored); empty: each row goes to the channel its Location names.
    // Only the banks that receive a row must be in use.
    std::vector<int> banks;
    // Leave out the rows the radio cannot hold (DTCS, a frequency, offset or tone it cannot
    // store) instead of refusing the file; a row is judged against the bank it would go into.
    bool skip_unsupported = false;
    // With banks: the channels of those banks that the rows do not reach become free, as the
    // channel list's Del makes them, so a shorter list leaves no channel of an older one.
    bool replace = false;
    // The image file's name, for the message that tells how to turn a bank on.
    std::string into_name = "radio.ewd";
};

// The channels one bank took: `count` channels from `first` on.
struct csv_placed_run {
    int bank;
    int first;
    int count;
};

// One channel a row was placed into.
struct csv_placed_channel {
    int line;
    int bank;
    int channel;
    // The references were given by the row's Comment (RxRef=, TxRef=), which wins over the
    // raster of the frequency; the others were chosen to fit it.
    bool receive_reference_given;
    bool transmit_reference_given;
};

struct csv_import_summary {
    int placed = 0;
    int narrow = 0;                           // the rows of Mode NFM placed (as FM)
    std::vector<csv_placed_run> runs;         // with banks only
    std::vector<csv_placed_channel> channels; // every channel placed, in file order
    std::vector<csv_placed_run> freed;        // with replace: the channels made free
    std::vector<csv_problem> left_out;        // the rows left out, each with its reason
};

// As above, with the options; on success `summary` tells what was placed and left out.
bool import_csv(std::string_view text, eep &image, const csv_import_options &options,
                csv_import_summary &summary, std::vector<csv_problem> &problems);
