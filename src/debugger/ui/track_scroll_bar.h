// One scroll-bar notification applied to a scroll bar: the new position by the notification's code, clamped to the
// bar's range less a page, written back and returned.
#pragma once

#include "debugger/text_view_state.h"

class QScrollBar;

// The range here is the one a scroll bar with a page has: from the minimum to the maximum including the last page
// (QScrollBar's maximum + pageStep). The new position is lowered to (range maximum - page), then raised to the
// minimum, so a page larger than the range gives the minimum; kScrollEnd writes nothing and any other code that
// asks for no move keeps the position (within those limits). The codes are the text views' kScroll* ones.
int DbgTrackScrollBar(int code, int position, QScrollBar* bar, int lineStep);
