// Skipping what is left of a statement after an error: to the end of the line, or, inside a braced list, to the
// list's next ',' or its closing '}' at the same depth, or, under an expression's own recovery point, one token.
// The reporters reach these through g_ReportSkipHooks (asm/base/report.h).
#pragma once

// Reads up to the end of the line; the token becomes the line end (or the end of input) and the reader moves past
// a line end.
void AsmSkipRestOfLine();
// Nothing when the token is already the statement's end; one token under an expression's recovery point; the
// rest of the list item inside a braced list; else the rest of the line.
void AsmSkipRestOfStatement();
