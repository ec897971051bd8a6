// How the document windows (platform/ui/document_frames.h) take their place in the main window's MDI area: a new
// one opens maximised or not by the state of the window that was active; the last one gone, no assembly view is
// active.
#pragma once

#include <QMdiSubWindow>

#include "platform/ui/document_frames.h"

class QMdiArea;

// How a new document window shows itself in the MDI area.
enum class ChildShow { Normal, Maximized, Minimized };

// The first document window after the last one closed opens maximised; later ones follow the active window:
// maximised when it is maximised, else minimised when the new window is marked minimised, else normal.
ChildShow ChildFrameShowRule(bool hasActive, bool activeMaximized, bool selfMaximized, bool selfMinimized);

// Adds a document window to the MDI area, shows it by the rule above (from the area's active window before it came)
// and makes it the active one.
void ActivateChildFrame(QMdiArea& area, QMdiSubWindow& frame);

// Whether the MDI area still shows a document window other than `except`.
bool HasOtherChildFrame(const QMdiArea& area, const QMdiSubWindow* except);
// A document window has closed: the last one gone, no assembly view is active any more.
void ChildFrameClosed(QMdiSubWindow& frame);
