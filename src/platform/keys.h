// The names of the keys: every key code the program tells apart, named once, for the decoder
// that makes the codes, the kit and the panels that act on them, and the tests that print them.
//
// A key is the 16-bit code of the PC BIOS keyboard service: the scan code in the high byte, the
// character in the low byte. Keys of the separate cursor block may come with 0xE0 in the low
// byte (the grey_ forms) and every key table lists both forms. Alt with a letter or a digit is
// the key's scan code with a zero low byte.
#pragma once

#include <cstdint>
#include <string>

// One line per key: its name in the code, its BIOS code, its name for people.
#define RQ417_KEY_TABLE(KEY)                                                                       \
    KEY(enter, 0x1C0D, "Enter")                                                                    \
    KEY(pad_enter, 0xE00D, "keypad Enter")                                                         \
    KEY(esc, 0x011B, "Esc")                                                                        \
    KEY(tab, 0x0F09, "Tab")                                                                        \
    KEY(shift_tab, 0x0F00, "Shift-Tab")                                                            \
    KEY(space, 0x3920, "Space")                                                                    \
    KEY(backspace, 0x0E08, "Backspace")                                                            \
    KEY(ctrl_backspace, 0x0E7F, "Ctrl-Backspace")                                                  \
    KEY(f1, 0x3B00, "F1")                                                                          \
    KEY(f2, 0x3C00, "F2")                                                                          \
    KEY(f3, 0x3D00, "F3")                                                                          \
    KEY(f4, 0x3E00, "F4")                                                                          \
    KEY(f5, 0x3F00, "F5")                                                                          \
    KEY(f6, 0x4000, "F6")                                                                          \
    KEY(f7, 0x4100, "F7")                                                                          \
    KEY(f8, 0x4200, "F8")                                                                          \
    KEY(f9, 0x4300, "F9")                                                                          \
    KEY(f10, 0x4400, "F10")                                                                        \
    KEY(f11, 0x8500, "F11")                                                                        \
    KEY(f12, 0x8600, "F12")                                                                        \
    KEY(up, 0x4800, "Up")                                                                          \
    KEY(down, 0x5000, "Down")                                                                      \
    KEY(left, 0x4B00, "Left")                                                                      \
    KEY(right, 0x4D00, "Right")                                                                    \
    KEY(home, 0x4700, "Home")                                                                      \
    KEY(end, 0x4F00, "End")                                                                        \
    KEY(pgup, 0x4900, "PgUp")                                                                      \
    KEY(pgdn, 0x5100, "PgDn")                                                                      \
    KEY(ins, 0x5200, "Ins")                                                                        \
    KEY(del, 0x5300, "Del")                                                                        \
    KEY(grey_up, 0x48E0, "grey Up")                                                                \
    KEY(grey_down, 0x50E0, "grey Down")                                                            \
    KEY(grey_left, 0x4BE0, "grey Left")                                                            \
    KEY(grey_right, 0x4DE0, "grey Right")                                                          \
    KEY(grey_home, 0x47E0, "grey Home")                                                            \
    KEY(grey_end, 0x4FE0, "grey End")                                                              \
    KEY(grey_pgup, 0x49E0, "grey PgUp")                                                            \
    KEY(grey_pgdn, 0x51E0, "grey PgDn")                                                            \
    /* Shift with the keypad's Ins and Del: the digit 0 and the point in the low byte. */          \
    KEY(shift_ins, 0x5230, "Shift-Ins")                                                            \
    KEY(shift_del, 0x532E, "Shift-Del")                                                            \
    /* The editing keys of the lists, in the CUA convention: undo, redo (two keys), copy, move     \
       up and down. Alt-Shift-Backspace has no BIOS code and carries the extended-key mark. */     \
    KEY(alt_backspace, 0x0E00, "Alt-Backspace")                                                    \
    KEY(alt_shift_backspace, 0x0EE0, "Alt-Shift-Backspace")                                        \
    KEY(ctrl_y, 0x1519, "Ctrl-Y")                                                                  \
    KEY(ctrl_ins, 0x9200, "Ctrl-Ins")                                                              \
    KEY(alt_up, 0x9800, "Alt-Up")                                                                  \
    KEY(alt_down, 0xA000, "Alt-Down")                                                              \
    /* Marking channels in the lists: Ins marks one, Shift-Up and Shift-Down extend the mark      \
       (no BIOS code: the arrows' scan codes with a low byte of 1), Ctrl-A marks or unmarks the   \
       whole bank. */                                                                          \
    KEY(shift_up, 0x4801, "Shift-Up")                                                              \
    KEY(shift_down, 0x5001, "Shift-Down")                                                          \
    KEY(ctrl_a, 0x1E01, "Ctrl-A")                                                                  \
    /* A terminal's bracketed paste: no key a keyboard has; one code for the whole paste. */      \
    KEY(paste, 0xFF00, "paste")                                                                    \
    KEY(alt_a, 0x1E00, "Alt-A")                                                                    \
    KEY(alt_b, 0x3000, "Alt-B")                                                                    \
    KEY(alt_c, 0x2E00, "Alt-C")                                                                    \
    KEY(alt_d, 0x2000, "Alt-D")                                                                    \
    KEY(alt_e, 0x1200, "Alt-E")                                                                    \
    KEY(alt_f, 0x2100, "Alt-F")                                                                    \
    KEY(alt_g, 0x2200, "Alt-G")                                                                    \
    KEY(alt_h, 0x2300, "Alt-H")                                                                    \
    KEY(alt_i, 0x1700, "Alt-I")                                                                    \
    KEY(alt_j, 0x2400, "Alt-J")                                                                    \
    KEY(alt_k, 0x2500, "Alt-K")                                                                    \
    KEY(alt_l, 0x2600, "Alt-L")                                                                    \
    KEY(alt_m, 0x3200, "Alt-M")                                                                    \
    KEY(alt_n, 0x3100, "Alt-N")                                                                    \
    KEY(alt_o, 0x1800, "Alt-O")                                                                    \
    KEY(alt_p, 0x1900, "Alt-P")                                                                    \
    KEY(alt_q, 0x1000, "Alt-Q")                                                                    \
    KEY(alt_r, 0x1300, "Alt-R")                                                                    \
    KEY(alt_s, 0x1F00, "Alt-S")                                                                    \
    KEY(alt_t, 0x1400, "Alt-T")                                                                    \
    KEY(alt_u, 0x1600, "Alt-U")                                                                    \
    KEY(alt_v, 0x2F00, "Alt-V")                                                                    \
    KEY(alt_w, 0x1100, "Alt-W")                                                                    \
    KEY(alt_x, 0x2D00, "Alt-X")                                                                    \
    KEY(alt_y, 0x1500, "Alt-Y")                                                                    \
    KEY(alt_z, 0x2C00, "Alt-Z")                                                                    \
    KEY(alt_1, 0x7800, "Alt-1")                                                                    \
    KEY(alt_2, 0x7900, "Alt-2")                                                                    \
    KEY(alt_3, 0x7A00, "Alt-3")                                                                    \
    KEY(alt_4, 0x7B00, "Alt-4")                                                                    \
    KEY(alt_5, 0x7C00, "Alt-5")                                                                    \
    KEY(alt_6, 0x7D00, "Alt-6")                                                                    \
    KEY(alt_7, 0x7E00, "Alt-7")                                                                    \
    KEY(alt_8, 0x7F00, "Alt-8")                                                                    \
    KEY(alt_9, 0x8000, "Alt-9")                                                                    \
    KEY(alt_0, 0x8100, "Alt-0")

namespace platform
{

namespace keys
{
#define RQ417_KEY_CONSTANT(name, code, text) constexpr std::uint16_t name = code;
RQ417_KEY_TABLE(RQ417_KEY_CONSTANT)
#undef RQ417_KEY_CONSTANT
// The keypad's Ins and Del may come with the digit 0 and the point in the low byte: the codes of
// Shift-Ins and Shift-Del.
constexpr std::uint16_t pad_ins = shift_ins;
constexpr std::uint16_t pad_del = shift_del;

// True when `key` is `plain` or its other form `other` (a cursor-block key's grey form): every
// key table of the kit takes both.
constexpr bool is_key(std::uint16_t key, std::uint16_t plain, std::uint16_t other)
{
    return key == plain || key == other;
}
} // namespace keys

struct key_name_entry {
    std::uint16_t code;
    const char *name;
};

// Every named key, in the table's order.
inline constexpr key_name_entry key_names[] = {
#define RQ417_KEY_ENTRY(name, code, text) {code, text},
    RQ417_KEY_TABLE(RQ417_KEY_ENTRY)
#undef RQ417_KEY_ENTRY
};

// The key for people, with its code: "Alt-S (0x1F00)", "'y' (0x1579)" for a typed character,
// "Ctrl-A (0x1E01)", "no key (0x0000)", and the code alone for a key of no name.
std::string key_name(std::uint16_t key);

} // namespace platform
