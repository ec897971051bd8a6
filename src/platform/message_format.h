// Safe formatting of message texts. A message's arguments are fetched by the placeholders of the table's own
// text, and then rendered into whichever text is shown (the table's, or a replacement from ERRINFO.MSG). A
// replacement written by a user can therefore never make the formatter read an argument of the wrong type or
// one that was not passed.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

struct FormatArg {
    bool isText = false;
    long long number = 0;
    std::string text;

    static FormatArg Text(std::string t)
    {
        FormatArg a;
        a.isText = true;
        a.text = std::move(t);
        return a;
    }
    static FormatArg Number(long long n)
    {
        FormatArg a;
        a.number = n;
        return a;
    }
};

// Takes one argument from args for every conversion of format (%s as text; %c, %d, %i, %u, %x, %X, %o as int;
// an 'l' length as long).
std::vector<FormatArg> FormatCollectArgs(const char* format, va_list args);

// Renders format with the arguments in order. A conversion whose argument is missing renders nothing; a text
// argument under a numeric conversion renders the text, a number under %s renders the number in decimal.
std::string FormatWithArgs(const char* format, const std::vector<FormatArg>& args);

// printf into a std::string, for formats that are our own literals.
std::string FormatPrintfV(const char* format, va_list args);
std::string FormatPrintf(const char* format, ...);
