#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using platform::decode_key;
using platform::key_quirks;

struct key_case {
    std::string bytes;
    std::uint16_t key;
    std::size_t used;
    bool wait_expired = false;
};

// The bytes as the terminal sent them, for the failure message.
std::string shown(const std::string &bytes)
{
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "ESC ";
        } else if (c > 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            out += ' ';
        } else {
            std::snprintf(buf, sizeof buf, "%02X ", c);
            out += buf;
        }
    }
    return out;
}

std::string hex(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

void check(const std::vector<key_case> &cases, const key_quirks &quirks)
{
    for (const auto &c : cases) {
        auto d = decode_key(c.bytes, c.wait_expired, quirks);
        EXPECT_EQ(hex(d.key), hex(c.key)) << "bytes: " << shown(c.bytes)
                                          << (c.wait_expired ? "(wait expired)" : "");
        EXPECT_EQ(d.used, c.used) << "bytes: " << shown(c.bytes)
                                  << (c.wait_expired ? "(wait expired)" : "");
    }
}

TEST(keydecode, cursor_block_and_function_keys)
{
    check({
              // Cursor keys, CSI and SS3.
              {"\x1b[A", 0x4800, 3}, {"\x1b[B", 0x5000, 3}, {"\x1b[C", 0x4D00, 3},
              {"\x1b[D", 0x4B00, 3}, {"\x1bOA", 0x4800, 3}, {"\x1bOB", 0x5000, 3},
              {"\x1bOC", 0x4D00, 3}, {"\x1bOD", 0x4B00, 3},
              // Home and End in every common form.
              {"\x1b[H", 0x4700, 3}, {"\x1b[F", 0x4F00, 3}, {"\x1bOH", 0x4700, 3},
              {"\x1bOF", 0x4F00, 3}, {"\x1b[1~", 0x4700, 4}, {"\x1b[4~", 0x4F00, 4},
              {"\x1b[7~", 0x4700, 4}, {"\x1b[8~", 0x4F00, 4},
              // PgUp, PgDn, Ins, Del.
              {"\x1b[5~", 0x4900, 4}, {"\x1b[6~", 0x5100, 4}, {"\x1b[2~", 0x5200, 4},
              {"\x1b[3~", 0x5300, 4},
              // Modifier forms give the key itself.
              {"\x1b[1;5A", 0x4800, 6}, {"\x1b[1;2D", 0x4B00, 6}, {"\x1b[3;5~", 0x5300, 6},
              {"\x1b[1;5P", 0x3B00, 6}, {"\x1b[21;2~", 0x4400, 7}, {"\x1bO5A", 0x4800, 4},
              {"\x1b[5^", 0x4900, 4}, {"\x1b[3$", 0x5300, 4}, {"\x1bOa", 0x4800, 3},
              // F1-F10: SS3, VT220 numbers, linux console.
              {"\x1bOP", 0x3B00, 3}, {"\x1bOQ", 0x3C00, 3}, {"\x1bOR", 0x3D00, 3},
              {"\x1bOS", 0x3E00, 3}, {"\x1b[11~", 0x3B00, 5}, {"\x1b[12~", 0x3C00, 5},
              {"\x1b[13~", 0x3D00, 5}, {"\x1b[14~", 0x3E00, 5}, {"\x1b[15~", 0x3F00, 5},
              {"\x1b[17~", 0x4000, 5}, {"\x1b[18~", 0x4100, 5}, {"\x1b[19~", 0x4200, 5},
              {"\x1b[20~", 0x4300, 5}, {"\x1b[21~", 0x4400, 5}, {"\x1b[[A", 0x3B00, 4},
              {"\x1b[[B", 0x3C00, 4}, {"\x1b[[C", 0x3D00, 4}, {"\x1b[[D", 0x3E00, 4},
              {"\x1b[[E", 0x3F00, 4},
              // Shift-Tab, keypad Enter, keypad digits in application mode.
              {"\x1b[Z", 0x0F00, 3}, {"\x1bOM", 0xE00D, 3}, {"\x1bOq", 0x0231, 3},
              {"\x1bOn", 0x342E, 3},
              // A key followed by the next one: only the first is taken.
              {"\x1b[Ax", 0x4800, 3}, {"\x1b[5~\x1b[6~", 0x4900, 4},
          },
          {});
}

TEST(keydecode, modified_keys_of_the_channel_lists)
{
    check(
        {
            // Alt-Backspace (undo): Esc with DEL, and the forms of terminals that report
            // modified keys; with Shift (redo) it has a code of its own.
            {"\x1b\x7f", 0x0E00, 2},
            {"\x1b[127;3u", 0x0E00, 8},
            {"\x1b[127;4u", 0x0EE0, 8},
            {"\x1b[8;3u", 0x0E00, 6},
            {"\x1b[127;9u", 0x0E00, 8},
            {"\x1b[27;3;127~", 0x0E00, 11},
            {"\x1b[27;4;127~", 0x0EE0, 11},
            // Backspace with Ctrl alone, or Shift alone, is no key of its own.
            {"\x1b[127;5u", 0, 8},
            {"\x1b[127;2u", 0, 8},
            {"\x1b[27;5;127~", 0, 11},
            // Ctrl-Y (redo) is the Ctrl-letter it always was.
            {"\x19", 0x1519, 1},
            // Ctrl-Ins, Shift-Ins, Shift-Del; Ctrl-Shift-Ins is Ctrl-Ins.
            {"\x1b[2;5~", 0x9200, 6},
            {"\x1b[2;6~", 0x9200, 6},
            {"\x1b[2;2~", 0x5230, 6},
            {"\x1b[3;2~", 0x532E, 6},
            // Alt-Shift-Ins and Alt-Shift-Del are not Shift-Ins and Shift-Del.
            {"\x1b[2;4~", 0x5200, 6},
            {"\x1b[3;4~", 0x5300, 6},
            // Alt-Up and Alt-Down (Meta too, and with Shift); Alt-Left stays Left.
            {"\x1b[1;3A", 0x9800, 6},
            {"\x1b[1;3B", 0xA000, 6},
            {"\x1b[1;9A", 0x9800, 6},
            {"\x1b[1;4B", 0xA000, 6},
            {"\x1b[1;3D", 0x4B00, 6},
            // Shift-Up and Shift-Down (they extend a mark); with Ctrl too they stay arrows.
            {"\x1b[1;2A", 0x4801, 6},
            {"\x1b[1;2B", 0x5001, 6},
            {"\x1b[1;6A", 0x4800, 6},
            {"\x1b[1;2C", 0x4D00, 6},
            // Alt-S (sort) is Alt with a letter.
            {"\x1bs", 0x1F00, 2},
        },
        {});
    key_quirks ctrl_h;
    ctrl_h.backspace_sends_ctrl_h = true;
    key_quirks meta;
    meta.meta_sends_8bit = true;
    check({{"\x1b\x08", 0x0E00, 2}, {"\x1b\x7f", 0x0E00, 2}}, ctrl_h);
    // Without the quirk ^H is Ctrl-Backspace: Esc with it is Esc, then ^H.
    check({{"\x1b\x08", 0x011B, 1}}, {});
    check({{"\xff", 0x0E00, 1}, {"\xf3", 0x1F00, 1}}, meta);
}

TEST(keydecode, plain_and_control_keys)
{
    check({
              {"\r", 0x1C0D, 1}, {"\t", 0x0F09, 1}, {"\x7f", 0x0E08, 1}, {"\x08", 0x0E7F, 1},
              {"\x01", 0x1E01, 1}, {"\x03", 0x2E03, 1}, {"\x13", 0x1F13, 1},
              {"\x11", 0x1011, 1}, {"\x1a", 0x2C1A, 1}, {"\n", 0x240A, 1},
              {"\x1c", 0x2B1C, 1}, {"y", 0x1579, 1}, {"Y", 0x1559, 1}, {"2", 0x0332, 1},
              {" ", 0x3920, 1}, {"~", 0x297E, 1}, {"ab", 0x1E61, 1},
          },
          {});
}

TEST(keydecode, esc_and_alt)
{
    check({
              // A lone Esc needs the wait to be told from a sequence.
              {"\x1b", 0, 0}, {"\x1b", 0x011B, 1, true},
              // Esc with a letter or digit at once is Alt with it.
              {"\x1bx", 0x2D00, 2}, {"\x1bX", 0x2D00, 2}, {"\x1b" "f", 0x2100, 2},
              {"\x1b" "1", 0x7800, 2}, {"\x1b" "9", 0x8000, 2}, {"\x1b" "0", 0x8100, 2},
              // Esc Esc: the first is Esc, the second starts the next key.
              {"\x1b\x1b[A", 0x011B, 1},
              // Esc with something no Alt key sends: Esc, then that byte alone.
              {"\x1b\r", 0x011B, 1}, {"\x1b-", 0x011B, 1},
              // ESC O alone (after the wait) is Alt-O, not the start of a sequence.
              {"\x1bO", 0, 0}, {"\x1bO", 0x1800, 2, true}, {"\x1bO\r", 0x1800, 2},
          },
          {});
}

TEST(keydecode, incomplete_unknown_and_malformed_sequences)
{
    check(
        {
            // Incomplete: more is needed; after the wait the ESC is Esc on its own.
            {"\x1b[", 0, 0},
            {"\x1b[1;5", 0, 0},
            {"\x1b[[", 0, 0},
            {"\x1bO5", 0, 0},
            {"\x1b[", 0x011B, 1, true},
            {"\x1b[1;5", 0x011B, 1, true},
            {"\x1b[[", 0x011B, 1, true},
            // Unknown sequences are consumed whole and are no key.
            {"\x1b[99~", 0, 5},
            {"\x1b[201~", 0, 6},
            {"\x1b[I", 0, 3},
            {"\x1b[E", 0, 3},
            {"\x1b[<0;10;5M", 0, 10},
            {"\x1b[?1;2c", 0, 7},
            {"\x1b[1 q", 0, 5},
            {"\x1bOz", 0, 3},
            {"\x1b[[Z", 0, 4},
            // Malformed: a control byte inside the sequence ends it, the byte stays.
            {"\x1b[1\x1b[A", 0, 3},
            {"\x1b[2\r", 0, 3},
            // Endless parameters are dropped rather than waited for.
            {"\x1b[" + std::string(40, '1'), 0, 42},
            {"\x1bO" + std::string(40, '5'), 0, 42},
            {"\x1bO" + std::string(29, ';'), 0, 0},
            {"\x1bO" + std::string(30, ';'), 0, 32},
        },
        {});
}

TEST(keydecode, bracketed_paste)
{
    // The start mark is one key; the end mark on its own (a stray one) is no key.
    check({{"\x1b[200~", platform::paste_key, 6},
           {"\x1b[200~abc", platform::paste_key, 6},
           {"\x1b[200", 0, 0},
           {"\x1b[201~", 0, 6},
           {"\x1b[200;2~", 0, 8}},
          {});
    struct scan_case {
        std::string bytes;
        std::size_t text;
        std::size_t used;
        bool ended;
    };
    const scan_case cases[] = {
        // The text up to the end mark, the mark taken, what follows left for the keys.
        {"146.520\r\x1b[201~\r", 8, 14, true},
        {"\x1b[201~", 0, 6, true},
        // Keys inside a paste are text: an Esc, a cursor key, a start mark.
        {"\x1b[A\x1b\x1b[200~x\x1b[201~", 11, 17, true},
        // Without the end mark: all is text but a tail that may begin the mark.
        {"abc", 3, 3, false},
        {"abc\x1b", 3, 3, false},
        {"abc\x1b[20", 3, 3, false},
        {"abc\x1b[201", 3, 3, false},
        {"abc\x1b[202", 8, 8, false},
        {"abc\x1b[A", 6, 6, false},
        {"", 0, 0, false},
    };
    for (const auto &c : cases) {
        const platform::paste_scan scan = platform::scan_paste(c.bytes);
        EXPECT_EQ(scan.text, c.text) << shown(c.bytes);
        EXPECT_EQ(scan.used, c.used) << shown(c.bytes);
        EXPECT_EQ(scan.ended, c.ended) << shown(c.bytes);
    }
}

TEST(keydecode, text_outside_ascii)
{
    // UTF-8: one character is consumed whole and ignored; a partial one waits.
    check({
              {"\xc3\xa9", 0, 2}, {"\xe2\x94\x80x", 0, 3}, {"\xf0\x9f\x98\x80", 0, 4},
              {"\xe2\x94", 0, 0}, {"\xe2\x94", 0, 2, true}, {"\xc3", 0, 1, true},
              {"\x80", 0, 1}, {"\xc3" "a", 0, 1},
          },
          {});
    // Another character set: every byte stands alone.
    key_quirks latin;
    latin.utf8_text = false;
    check({{"\xc3\xa9", 0, 1}, {"\xe9", 0, 1}}, latin);
}

TEST(keydecode, quirks)
{
    key_quirks ctrl_h;
    ctrl_h.backspace_sends_ctrl_h = true;
    check({{"\x08", 0x0E08, 1}, {"\x7f", 0x0E08, 1}}, ctrl_h);

    key_quirks meta;
    meta.meta_sends_8bit = true;
    check({{"\xf8", 0x2D00, 1}, {"\xd8", 0x2D00, 1}, {"\xb1", 0x7800, 1}, {"\xb0", 0x8100, 1},
           {"\x8d", 0, 1}, {"\xe6", 0x2100, 1}},
          meta);
}

} // namespace
