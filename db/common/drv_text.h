// Small text routines that every driver links.
#pragma once

// The first position at or after `position` that is not a blank, tab, CR
// or LF; the terminating NUL stops it.  NULL stays NULL.
char* drv_skip_blanks(char* position);
const char* drv_skip_blanks(const char* position);

// Removes trailing CR, LF and tab characters in place.  Blanks stay, and the
// first character is never removed, so a text of one CR is left as it is.
// NULL is ignored.
void drv_trim_line_end(char* text);
