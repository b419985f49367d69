// The image from a text: the lines `rq417 dump` writes, or the JSON document of `rq417 dump
// --json`, told apart by content. A whole text (one that gives every field of the banks, the
// general settings and the factory data, as every dump does) is read over the blank image: what
// it does not list is as in the blank image, so a dump gives back every byte of the image it was
// made of. A text that names only some fields changes those fields of a base image.
//
// The text form, one item a line ('#' starts a comment, blank lines are ignored, any order):
//   LABEL: VALUE                  a field by the name dump gives it ("Volume level: 05")
//   bank N channels in use: K     a table of channels in use follows: each row "CCC" and the
//                                 columns of its header, the channel marked in use
//   bank N channels not in use: K the same for channels kept but not in use
//   bank N channels blanked by the editor: 000-004, 007
//                                 channels not in use holding the channel editor's blank record
//   bytes 0xAAA-0xBBB: HH ...     bytes no field names, each in hex, or "all HH"
//   NNN "DIGITS" "COMMENT"        a dialer memory
// Labels, choices and table headers are read in any case; a table is read by its header.
// A value whose text does not tell every stored bit has the stored bytes after it:
// "6.25 (0x03)", "\"123\" (bytes 12 3B ...)".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/eep.h"

struct text_problem {
    int line; // 1-based; 0 for the text as a whole
    std::string message;
};

// True when the text is a JSON document (its first character that is not blank is '{').
bool is_json_text(std::string_view text);

// Reads a dump text or JSON document into `image`. A text that gives every field but the
// channels' (a whole dump) is read over the blank image, so a channel it leaves out is blank and
// not in use; any other text is read over `base`, and is refused when `base` is null. False with
// every problem listed (and `image` untouched) when a line names no field, a value is not one the
// field can hold, or a field is given twice. `whole`, when not null, tells which it was.
//
// `warnings`, when not null, gets the values a text gives that the panels refuse or would not
// keep (an offset above 15.999 MHz, a tone index that names no tone, a stored code no choice
// shows): the image holds them, so they are read as given and only named, each by its line.
bool read_image_text(std::string_view text, const eep *base, eep &image,
                     std::vector<text_problem> &problems, bool *whole = nullptr,
                     std::vector<text_problem> *warnings = nullptr);
