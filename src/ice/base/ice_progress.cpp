/*
 * Turns counts of finished units into a percentage and text for display, and separately forwards
 * begin, step and end to whichever hooks are set; the scope class pairs each begin with an end.
 */
#include "ice/base/ice_progress.h"

#include <cstdint>

IceProgressHooks g_IceProgressHooks;

void IceProgressState::Begin(int newTotal, const char* newText, const char* newCaption)
{
    total = newTotal;
    caption = newCaption && *newCaption ? newCaption : "Progress";
    position = 0;
    text = newText && *newText ? newText : "0 %";
    shown = true;
}

void IceProgressState::Step(int done, const char* newText)
{
    // With -1 the bar stays put and only the text changes, falling back to the percentage already
    // held. Otherwise the product is taken in 64 bits: 30,000,000 units done x 100 would overflow
    // an int.
    if (done != -1) {
        // An operation of no units has nothing left to do.
        std::int64_t percent = total == 0 ? 100 : static_cast<std::int64_t>(done) * 100 / total;
        if (percent < 0)
            percent = 0;
        // A count past the total, such as 150 of 120 (125 %), stays at 100.
        if (percent > 100)
            percent = 100;
        position = static_cast<int>(percent);
    }
    text = newText && *newText ? newText : std::to_string(position) + " %";
}

void IceProgressBegin(int total, const char* text, const char* caption)
{
    if (g_IceProgressHooks.begin)
        g_IceProgressHooks.begin(total, text, caption);
}

void IceProgressStep(int done, const char* text)
{
    if (g_IceProgressHooks.step)
        g_IceProgressHooks.step(done, text);
}

void IceProgressEnd()
{
    if (g_IceProgressHooks.end)
        g_IceProgressHooks.end();
}

IceProgressScope::IceProgressScope(int total, const char* text, const char* caption)
{
    IceProgressBegin(total, text, caption);
}

IceProgressScope::~IceProgressScope() { IceProgressEnd(); }

void IceProgressScope::Step(int done, const char* text) { IceProgressStep(done, text); }
