#include "debugger/ui/track_scroll_bar.h"

#include <QScrollBar>

int DbgTrackScrollBar(int code, int position, QScrollBar* bar, int lineStep)
{
    const int minimum = bar->minimum();
    const int page = bar->pageStep();
    // QScrollBar's maximum leaves the last page out; the range these codes work on includes it.
    const int maximum = bar->maximum() + page;
    const int current = bar->value();
    if (code == kScrollEnd)
        return current;
    int next = current;
    ScrollRequestTarget(code, position, current, lineStep, page, minimum, maximum, &next);
    if (next > maximum - page)
        next = maximum - page;
    if (next < minimum)
        next = minimum;
    // QScrollBar keeps a value within [minimum, maximum] itself; a page larger than the range makes its maximum
    // the minimum here too.
    bar->setValue(next);
    return next;
}
