#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/key_names.h"

namespace {

using platform::decode_key;
using platform::key_quirks;
namespace keys = platform::keys;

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

void check(const std::vector<key_case> &cases, const key_quirks &quirks)
{
    for (const auto &c : cases) {
        auto d = decode_key(c.bytes, c.wait_expired, quirks);
        EXPECT_EQ(key_code{d.key}, key_code{c.key})
            << "bytes: " << shown(c.bytes) << (c.wait_expired ? "(wait expired)" : "");
        EXPECT_EQ(d.used, c.used) << "bytes: " << shown(c.bytes)
                                  << (c.wait_expired ? "(wait expired)" : "");
    }
}

TEST(keydecode, cursor_block_and_function_keys)
{
    check({
              // Cursor keys, CSI and SS3.
              {"\x1b[A", keys::up, 3}, {"\x1b[B", keys::down, 3}, {"\x1b[C", keys::right, 3},
              {"\x1b[D", keys::left, 3}, {"\x1bOA", keys::up, 3}, {"\x1bOB", keys::down, 3},
              {"\x1bOC", keys::right, 3}, {"\x1bOD", keys::left, 3},
              // Home and End in every common form.
              {"\x1b[H", keys::home, 3}, {"\x1b[F", keys::end, 3}, {"\x1bOH", keys::home, 3},
              {"\x1bOF", keys::end, 3}, {"\x1b[1~", keys::home, 4}, {"\x1b[4~", keys::end, 4},
              {"\x1b[7~", keys::home, 4}, {"\x1b[8~", keys::end, 4},
              // PgUp, PgDn, Ins, Del.
              {"\x1b[5~", keys::pgup, 4}, {"\x1b[6~", keys::pgdn, 4}, {"\x1b[2~", keys::ins, 4},
              {"\x1b[3~", keys::del, 4},
              // Modifier forms give the key itself.
              {"\x1b[1;5A", keys::up, 6}, {"\x1b[1;2D", keys::left, 6}, {"\x1b[3;5~", keys::del, 6},
              {"\x1b[1;5P", keys::f1, 6}, {"\x1b[21;2~", keys::f10, 7}, {"\x1bO5A", keys::up, 4},
              {"\x1b[5^", keys::pgup, 4}, {"\x1b[3$", keys::del, 4}, {"\x1bOa", keys::up, 3},
              // F1-F10: SS3, VT220 numbers, linux console.
              {"\x1bOP", keys::f1, 3}, {"\x1bOQ", keys::f2, 3}, {"\x1bOR", keys::f3, 3},
              {"\x1bOS", keys::f4, 3}, {"\x1b[11~", keys::f1, 5}, {"\x1b[12~", keys::f2, 5},
              {"\x1b[13~", keys::f3, 5}, {"\x1b[14~", keys::f4, 5}, {"\x1b[15~", keys::f5, 5},
              {"\x1b[17~", keys::f6, 5}, {"\x1b[18~", keys::f7, 5}, {"\x1b[19~", keys::f8, 5},
              {"\x1b[20~", keys::f9, 5}, {"\x1b[21~", keys::f10, 5}, {"\x1b[[A", keys::f1, 4},
              {"\x1b[[B", keys::f2, 4}, {"\x1b[[C", keys::f3, 4}, {"\x1b[[D", keys::f4, 4},
              {"\x1b[[E", keys::f5, 4},
              // Shift-Tab, keypad Enter, keypad digits in application mode.
              {"\x1b[Z", keys::shift_tab, 3}, {"\x1bOM", keys::pad_enter, 3}, {"\x1bOq", 0x0231, 3},
              {"\x1bOn", 0x342E, 3},
              // A key followed by the next one: only the first is taken.
              {"\x1b[Ax", keys::up, 3}, {"\x1b[5~\x1b[6~", keys::pgup, 4},
          },
          {});
}

TEST(keydecode, modified_keys_of_the_channel_lists)
{
    check({
              // Alt-Backspace (undo): Esc with DEL, and the forms of terminals that report
              // modified keys; with Shift (redo) it has a code of its own.
              {"\x1b\x7f", keys::alt_backspace, 2}, {"\x1b[127;3u", keys::alt_backspace, 8},
              {"\x1b[127;4u", keys::alt_shift_backspace, 8},
              {"\x1b[8;3u", keys::alt_backspace, 6}, {"\x1b[127;9u", keys::alt_backspace, 8},
              {"\x1b[27;3;127~", keys::alt_backspace, 11},
              {"\x1b[27;4;127~", keys::alt_shift_backspace, 11},
              // Backspace with Ctrl alone, or Shift alone, is no key of its own.
              {"\x1b[127;5u", 0, 8}, {"\x1b[127;2u", 0, 8}, {"\x1b[27;5;127~", 0, 11},
              // Ctrl-Y (redo) is the Ctrl-letter it always was.
              {"\x19", keys::ctrl_y, 1},
              // Ctrl-Ins, Shift-Ins, Shift-Del; Ctrl-Shift-Ins is Ctrl-Ins.
              {"\x1b[2;5~", keys::ctrl_ins, 6}, {"\x1b[2;6~", keys::ctrl_ins, 6},
              {"\x1b[2;2~", keys::shift_ins, 6}, {"\x1b[3;2~", keys::shift_del, 6},
              // Alt-Shift-Ins and Alt-Shift-Del are not Shift-Ins and Shift-Del.
              {"\x1b[2;4~", keys::ins, 6}, {"\x1b[3;4~", keys::del, 6},
              // Alt-Up and Alt-Down (Meta too, and with Shift); Alt-Left stays Left.
              {"\x1b[1;3A", keys::alt_up, 6}, {"\x1b[1;3B", keys::alt_down, 6},
              {"\x1b[1;9A", keys::alt_up, 6}, {"\x1b[1;4B", keys::alt_down, 6},
              {"\x1b[1;3D", keys::left, 6},
              // Shift-Up and Shift-Down (they extend a mark); with Ctrl too they stay arrows.
              {"\x1b[1;2A", keys::shift_up, 6}, {"\x1b[1;2B", keys::shift_down, 6},
              {"\x1b[1;6A", keys::up, 6}, {"\x1b[1;2C", keys::right, 6},
              // Alt-S (sort) is Alt with a letter.
              {"\x1bs", keys::alt_s, 2},
          },
          {});
    key_quirks ctrl_h;
    ctrl_h.backspace_sends_ctrl_h = true;
    key_quirks meta;
    meta.meta_sends_8bit = true;
    check({{"\x1b\x08", keys::alt_backspace, 2}, {"\x1b\x7f", keys::alt_backspace, 2}}, ctrl_h);
    // Without the quirk ^H is Ctrl-Backspace: Esc with it is Esc, then ^H.
    check({{"\x1b\x08", keys::esc, 1}}, {});
    check({{"\xff", keys::alt_backspace, 1}, {"\xf3", keys::alt_s, 1}}, meta);
}

TEST(keydecode, plain_and_control_keys)
{
    check({
              {"\r", keys::enter, 1}, {"\t", keys::tab, 1}, {"\x7f", keys::backspace, 1},
              {"\x08", keys::ctrl_backspace, 1},
              {"\x01", 0x1E01, 1}, {"\x03", 0x2E03, 1}, {"\x13", 0x1F13, 1},
              {"\x11", 0x1011, 1}, {"\x1a", 0x2C1A, 1}, {"\n", 0x240A, 1},
              {"\x1c", 0x2B1C, 1}, {"y", 0x1579, 1}, {"Y", 0x1559, 1}, {"2", 0x0332, 1},
              {" ", keys::space, 1}, {"~", 0x297E, 1}, {"ab", 0x1E61, 1},
          },
          {});
}

TEST(keydecode, esc_and_alt)
{
    check({
              // A lone Esc needs the wait to be told from a sequence.
              {"\x1b", 0, 0}, {"\x1b", keys::esc, 1, true},
              // Esc with a letter or digit at once is Alt with it.
              {"\x1bx", keys::alt_x, 2}, {"\x1bX", keys::alt_x, 2}, {"\x1b" "f", keys::alt_f, 2},
              {"\x1b" "1", keys::alt_1, 2}, {"\x1b" "9", keys::alt_9, 2},
              {"\x1b" "0", keys::alt_0, 2},
              // Esc Esc: the first is Esc, the second starts the next key.
              {"\x1b\x1b[A", keys::esc, 1},
              // Esc with something no Alt key sends: Esc, then that byte alone.
              {"\x1b\r", keys::esc, 1}, {"\x1b-", keys::esc, 1},
              // ESC O alone (after the wait) is Alt-O, not the start of a sequence.
              {"\x1bO", 0, 0}, {"\x1bO", keys::alt_o, 2, true}, {"\x1bO\r", keys::alt_o, 2},
          },
          {});
}

TEST(keydecode, incomplete_unknown_and_malformed_sequences)
{
    check({
              // Incomplete: more is needed; after the wait the ESC is Esc on its own.
              {"\x1b[", 0, 0}, {"\x1b[1;5", 0, 0}, {"\x1b[[", 0, 0}, {"\x1bO5", 0, 0},
              {"\x1b[", keys::esc, 1, true}, {"\x1b[1;5", keys::esc, 1, true},
              {"\x1b[[", keys::esc, 1, true},
              // Unknown sequences are consumed whole and are no key.
              {"\x1b[99~", 0, 5}, {"\x1b[201~", 0, 6}, {"\x1b[I", 0, 3}, {"\x1b[E", 0, 3},
              {"\x1b[<0;10;5M", 0, 10}, {"\x1b[?1;2c", 0, 7}, {"\x1b[1 q", 0, 5},
              {"\x1bOz", 0, 3}, {"\x1b[[Z", 0, 4},
              // Malformed: a control byte inside the sequence ends it, the byte stays.
              {"\x1b[1\x1b[A", 0, 3}, {"\x1b[2\r", 0, 3},
              // Endless parameters are dropped rather than waited for.
              {"\x1b[" + std::string(40, '1'), 0, 42},
              {"\x1bO" + std::string(40, '5'), 0, 42}, {"\x1bO" + std::string(29, ';'), 0, 0},
              {"\x1bO" + std::string(30, ';'), 0, 32},
          },
          {});
}

TEST(keydecode, bracketed_paste)
{
    // The start mark is one key; the end mark on its own (a stray one) is no key.
    check({{"\x1b[200~", keys::paste, 6},
           {"\x1b[200~abc", keys::paste, 6},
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
    check({{"\x08", keys::backspace, 1}, {"\x7f", keys::backspace, 1}}, ctrl_h);

    key_quirks meta;
    meta.meta_sends_8bit = true;
    check({{"\xf8", keys::alt_x, 1}, {"\xd8", keys::alt_x, 1}, {"\xb1", keys::alt_1, 1},
           {"\xb0", keys::alt_0, 1}, {"\x8d", 0, 1}, {"\xe6", keys::alt_f, 1}},
          meta);
}

} // namespace
