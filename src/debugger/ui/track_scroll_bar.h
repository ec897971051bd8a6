// One scroll-bar notification applied to a scroll bar: the new position by the notification's code, clamped to the
// bar's range less a page, written back and returned.
#pragma once

class QScrollBar;

// The notification codes of a scroll bar.
enum ScrollCode : int {
    kSbLineUp = 0,
    kSbLineDown = 1,
    kSbPageUp = 2,
    kSbPageDown = 3,
    kSbThumbPosition = 4,
    kSbThumbTrack = 5,
    kSbTop = 6,
    kSbBottom = 7,
    kSbEndScroll = 8,
};

// The range here is the one a scroll bar with a page has: from the minimum to the maximum including the last page
// (QScrollBar's maximum + pageStep). The new position is lowered to (range maximum - page), then raised to the
// minimum, so a page larger than the range gives the minimum; SB_ENDSCROLL writes nothing.
int DbgTrackScrollBar(int code, int position, QScrollBar* bar, int lineStep);
