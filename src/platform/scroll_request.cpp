/*
 * Turns a scroll code into a wanted position without limiting it: line up from 0 with a line of 1
 * gives -1, which the caller has to bring into range.
 */
#include "platform/scroll_request.h"

bool ScrollRequestTarget(int code, int thumb, int current, int line, int page, int first, int last, int* target)
{
    switch (code) {
    case kScrollLineUp: *target = current - line; return true;
    case kScrollLineDown: *target = current + line; return true;
    case kScrollPageUp: *target = current - page; return true;
    case kScrollPageDown: *target = current + page; return true;
    case kScrollThumbPosition:
    case kScrollThumbTrack: *target = thumb; return true;
    case kScrollTop: *target = first; return true;
    case kScrollBottom: *target = last; return true;
    default: return false;
    }
}
