// Yes / No / Help question.
#pragma once

// 1 when the user answers Yes, else 0.
int confirmation_panel(int top_row, const char *question);
