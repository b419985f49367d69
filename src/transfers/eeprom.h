// The screen program's clone link: the port on COM1 or COM2, and the three transfers (Radio
// Read, Hardware Read, Radio Write) shown with their progress panel and error panels, the check
// before a write, and the note for the bottom row of what each did. The frames and the transfers
// themselves are the transfer engine's (link/frame.h, link/engine.h); this is the screen's view
// of them, on the one port the program uses at a time.
#pragma once

#include <string>

#include "image/eep.h"
#include "link/frame.h"

// The port of the transfers: 1 COM1, 2 COM2.
extern int com_select;

// Sends every frame one byte at a time, each byte followed by its echo, instead of the whole
// frame followed by its whole echo. The bytes on the line are the same; kept for measurements.
extern bool link_bytewise;

// The port number of com_select: 1 for COM2, 0 for every other value.
int aux_port();

// Opens the chosen port for a transfer: 0 when it is ready, -1 when it cannot be opened
// (aux_error() then says which device and why).
int init_aux();
// Opens the link; false when the port cannot be opened.
bool init();
// Closes the port; a transfer does this when it ends.
void close_aux();
// The message of the last port that could not be opened, short enough for an error panel.
const std::string &aux_error();

// The question asked before the blank image is written over a radio.
constexpr const char *write_blank_question = "Write the blank memory image to the radio?";
// The title of the panel that lists, before a Radio Write, what the radio would not do as the
// image has it (check_image).
constexpr const char *write_check_title = "CHECK BEFORE WRITE";

// What the last transfer command did, for the bottom row until the next key ("Radio Read: 4096
// bytes from /dev/ttyUSB0", or what to check after a failure); empty when there is nothing to
// say. Taking it clears it.
std::string take_transfer_note();

// Before a Radio Write: shows the findings of the image (their count, the first lines, F1 for
// all of them) with Write anyway and Cancel. True for Write anyway; true at once when there are
// none.
bool write_check_panel(const eep &image);

// A read transfer into the image, with its own panel and messages. The blocks are gathered in a
// scratch image and reach `image` only when the whole read succeeded: true then.
bool read_sub(eep *image);
// Radio Read: the radio's memory into EEPROM, then the channel clean-up.
void read_all();
// Hardware Read: the radio's memory into EEPROM2, then its hardware information into EEPROM.
void read_hardware();
// The write transfer: EEPROM into the radio. When EEPROM is exactly the blank image it asks
// first and writes only on Yes.
void write_all();
// The Radio Write command: write_check_panel, then write_all on Write anyway or when the image
// has no findings.
void radio_write();
