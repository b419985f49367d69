// The two panels of the radio's general settings. Each copies its fields from the working image
// when it opens and writes all of them back only when it ends with OK (Enter); Cancel (Esc)
// leaves the image as it was.
#pragma once

// GENERAL DATA: landline call, key lock, bell and volume levels, ANI timing, the ANI and DSQ
// codes, beep and transmit power. 1 when it ended with OK, else 0.
int general_data_panel();
// GENERAL DATA 2: cloning, time-out, DTMF burst time, busy channel lock-out, middle code, delay of
// the first DTMF digit, password feature and password. 1 when it ended with OK, else 0.
int general2_data_panel();

// Normalises a DTMF text in place over at most `len` characters: a line feed ends it, "a" to "f"
// become upper case. Always 1.
int validate_ani_memory(char *str, int len);
// Normalises a password text in place (letters to upper case, a line feed ends it) and checks it:
// 0 after the error panel when it holds a control character or one from 0x80 up, else 1.
int validate_password(char *str);
