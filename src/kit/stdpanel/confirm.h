// Yes / No / Help question.
#pragma once

// 1 when the user answers Yes, else 0.
int confirmation_panel(int top_row, const char *question);

// The help topic of a question: "CONFIRM%" followed by the whole question. A heap string the
// caller frees with std::free.
char *confirmation_help_topic(const char *question);
