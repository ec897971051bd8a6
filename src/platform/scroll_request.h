// The requests that move a text window: the navigation keys by their key codes, and the scroll bar requests by
// their codes, with the rule that turns a request into the position it asks for. The windows' states (the
// debugger's text windows, the Output panes) apply them without a display; their Qt views translate Qt's keys and
// scroll bar actions into them.
#pragma once

// The navigation keys that the text windows take, by their key codes.
enum TextViewKey : int {
    kTextKeyPageUp = 0x21,
    kTextKeyPageDown = 0x22,
    kTextKeyEnd = 0x23,
    kTextKeyHome = 0x24,
    kTextKeyLeft = 0x25,
    kTextKeyUp = 0x26,
    kTextKeyRight = 0x27,
    kTextKeyDown = 0x28,
};

// The scroll bar requests, by their codes; kScrollEnd (the end of a scroll) and other codes ask for no move.
enum TextViewScroll : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};

// The position a scroll bar request asks for, before its window's limits: `line` or `page` back or on from
// `current`, the thumb's position, or either end (`first`, `last`). False (target untouched) for a code that asks
// for no move.
bool ScrollRequestTarget(int code, int thumb, int current, int line, int page, int first, int last, int* target);
