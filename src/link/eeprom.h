// The clone link with the radio: the port on COM1 or COM2, the frames in which commands and
// memory blocks travel, and the three transfers (Radio Read, Hardware Read, Radio Write) with
// their progress panel and messages.
//
// Frame: STX, LEN (CMD and DATA together), CMD, DATA (0 to 254 bytes), BCC (complement of the
// 8-bit sum of LEN, CMD and DATA), ETX. Acknowledgements are the single bytes ACK and NAK. The
// cable returns every byte the PC sends; that echo is read back and discarded.
#pragma once

#include <string>

#include "image/eep.h"

// The port of the transfers: 1 COM1, 2 COM2.
extern int com_select;

// Sends every frame one byte at a time, each byte followed by its echo, instead of the whole
// frame followed by its whole echo. The bytes on the line are the same; kept for measurements.
extern bool link_bytewise;

constexpr u8 link_stx = 0x02;
constexpr u8 link_etx = 0x03;
constexpr u8 link_ack = 0x06;
constexpr u8 link_nak = 0x15;

// Command codes.
constexpr u8 cmd_read_request = 0x50;
constexpr u8 cmd_write_request = 0x30;
constexpr u8 cmd_ready = 0x40;
constexpr u8 cmd_block = 0x80; // + block number 0 to 31
constexpr u8 cmd_end = 0x60;

constexpr int frame_buffer_size = 259;
constexpr int data_buffer_size = 254;
constexpr int block_count = 32;
constexpr int block_size = 128;

// How long a byte may take to come before the line counts as silent.
constexpr int aux_byte_timeout_ms = 1000;
// How long a frame's start byte may take to come.
constexpr int frame_start_wait_ms = 3000;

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

// Sends one byte; 0 when it went out, 0x80 (time-out) when not.
int out_aux(int byte);
// Receives one byte, 0 to 255, waiting up to the per-byte time-out. On a time-out the result
// is 0 and *timed_out (when given) is set.
int in_aux(bool *timed_out = nullptr);

// Builds the frame of cmd with tlen (0 to 254) data bytes from tb in bf.
void send_set(u8 *bf, u8 cmd, const u8 *tb, int tlen);
// Sends the frame in buf with ken data bytes (ken + 5 bytes) and reads back its echo.
void dsend(const u8 *buf, int ken);
// Receives one frame into buf: 1 when a whole frame came. 0 when no start byte came within the
// wait (buf untouched) or a byte of the frame did not come (buf holds what came): then there is
// no frame to judge.
int drcv(u8 *buf);
// dsend, then drcv into the same buffer.
int dsendr(u8 *buf, int ken);
// 1 when bf holds a good frame, delivering its command, data and data length; 0 if not.
int rcv_check(const u8 *bf, u8 *cmd, u8 *tb, int *tlen);

// A read transfer into the image, with its own panel and messages. The blocks are gathered in a
// scratch image and reach `image` only when the whole read succeeded: true then.
bool read_sub(eep *image);
// Radio Read: the radio's memory into EEPROM, then the channel clean-up.
void read_all();
// Hardware Read: the radio's memory into EEPROM2, then its hardware information into EEPROM.
void read_hardware();
// Radio Write: EEPROM into the radio.
void write_all();
