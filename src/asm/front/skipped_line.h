// A cheap look at a line of a false conditional branch before the block skipper reads it token by token.
//
// Most lines of a skipped branch are instructions, data, definitions and comments, and the skipper only passes
// over them: it reads their first token, and a second one when the first is a name, to see whether a label or a
// conditional directive stands there. Both tokens are looked up in the keyword and symbol tables, which costs
// more than the rest of the line. Looking at the line's bytes in the reader's buffer first settles most lines
// with few lookups: a first word that is a keyword other than a conditional directive (what the keyword table says
// of a word is kept while the table stays the same), or a name not followed by ':' with a second token whose scan
// cannot report, expand a text or arm anything, leave nothing for the token reads to do but to read the line,
// which passing over it does alike (the listing gets the same characters).
#pragma once

#include <cstdint>

struct KeywordEntry;

// At the first character of a line in a false branch (the token is a line end): true when the skipper may pass
// over the rest of the line at once, with the same effect as reading its tokens. False whenever that is not
// certain from the bytes at hand (the line is then read token by token).
bool AsmSkippedLineIsInert();
// The same look at a line further on in the buffered bytes of the run (AsmPassLines asks it of each line it might
// take next): its first byte at `line`, the buffered bytes ending at `end`. Nothing the look depends on changes
// while the run goes on, so what holds for the line in hand holds for these.
bool AsmSkippedLineBytesAreInert(const uint8_t* line, const uint8_t* end);
// Starts a run of looks: AsmSkippedLineIsInert, then AsmPassLines over the lines it lets go. Within the run nothing
// is assembled and no frame begins or ends, so a name once found plain stays plain: the look remembers the few names
// it found so (a branch names the same registers again and again) until the next run starts.
void AsmSkippedLinesBegin();
// At the first character of a line in a false branch (the token is a line end): the conditional directive that
// starts the line, with the number of blanks before it and its length, when the last look (AsmSkippedLineIsInert, or
// AsmPassLines's look at the line it stopped at) found it there and nothing has been read since; else null. The
// blanks and the word are plain bytes of the buffered line, and the character behind the word ends it without a '$'
// or a byte 0x80 and above: AsmTakeFoundKeyword may read them. Each look's answer is given once.
KeywordEntry* AsmSkippedLineDirective(uint32_t* blanks, uint32_t* length);
