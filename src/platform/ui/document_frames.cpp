/*
 * Reports focus and closing of editor windows to the bar host; the base class handles the close
 * first, so a refused close is not reported.
 */
#include "platform/ui/document_frames.h"

#include <QCloseEvent>

#include "platform/ui/bar_host.h"

CChd2Frame::CChd2Frame(QWidget* parent) : QMdiSubWindow(parent) {}

void CChd2Frame::NoteViewFocus(QWidget* view) { UiBarHost().NoteActiveView(view); }

void CChd2Frame::closeEvent(QCloseEvent* e)
{
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted())
        UiBarHost().DocumentWindowClosed(*this);
}

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {}
