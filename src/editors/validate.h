// The checks of typed frequencies and offsets in the editor panels: a refused text shows its
// message and gives 0, so the panel puts the user back into the field.
#pragma once

// 1 with `formatted` (9 bytes) holding the normalised frequency text; 0 after the error panel.
int validate_frequency(const char *frequency, char *formatted);
// 1 with `formatted` (8 bytes) holding the normalised offset text; 0 after the error panel.
int validate_offset(const char *offset, char *formatted);

// The refusals of a typed text that did not fit its field (characters were lost, so the text
// is not the one typed): the message of a malformed frequency or offset, and the bank name's.
void refuse_frequency();
void refuse_offset();
void refuse_bank_name();
