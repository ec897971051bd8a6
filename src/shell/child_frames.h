// The frames of the document windows in the main window's MDI area. `CChd2Frame` frames the editor's documents:
// it opens maximised or not by the state of the window that was active, notes its view as the active one when it
// takes the focus, and clears the assembly-view flag when the last document window closes. `CChildFrame` frames
// the memory-dump documents and has no behaviour of its own.
#pragma once

#include <QMdiSubWindow>

class QMdiArea;

// How a new document window shows itself in the MDI area.
enum class ChildShow { Normal, Maximized, Minimized };

// The first document window after the last one closed opens maximised; later ones follow the active window:
// maximised when it is maximised, else minimised when the new window is marked minimised, else normal.
ChildShow ChildFrameShowRule(bool hasActive, bool activeMaximized, bool selfMaximized, bool selfMinimized);

// Adds a document window to the MDI area, shows it by the rule above (from the area's active window before it came)
// and makes it the active one.
void ActivateChildFrame(QMdiArea& area, QMdiSubWindow& frame);

class CChd2Frame : public QMdiSubWindow {
public:
    explicit CChd2Frame(QWidget* parent = nullptr);

    // ActivateChildFrame on this frame.
    void ActivateFrame(QMdiArea& area) { ActivateChildFrame(area, *this); }

    // Asks whether a modified document is to be saved and saves it on Yes; false when the user cancelled or
    // the save failed. A frame without a document has nothing to ask.
    virtual bool SaveModified() { return true; }

protected:
    // The frame's view takes the focus: it becomes the active view of the program.
    void NoteViewFocus(QWidget* view);
    void closeEvent(QCloseEvent* e) override;
};

class CChildFrame : public QMdiSubWindow {
public:
    explicit CChildFrame(QWidget* parent = nullptr);
};

// Whether the MDI area still shows a document window other than `except`.
bool HasOtherChildFrame(const QMdiArea& area, const QMdiSubWindow* except);
