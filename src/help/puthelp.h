// Drawing a page of a chapter and marking a search hit.
#pragma once

// Draws the chapter's lines from `top` on rows 2 to 22, columns 1 to 78, and rebuilds the link
// chain of the page. False, with nothing drawn, when the file no longer opens, positions or
// holds the lines it held at the lookup.
bool put_help(const char *file, long offset, int lines, int top);

// Marks the first place on a screen row where the text shows, ignoring case.
void highlight_search_text(int row, const char *text);
