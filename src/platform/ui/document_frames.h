// The frames of the document windows in the main window's MDI area. `CChd2Frame` frames the editor's documents:
// it notes its view as the active one when the view takes the focus, and tells the frame when it has closed (the
// last document window gone, no assembly view is active). `CChildFrame` frames the memory-dump documents and has no
// behaviour of its own. Both reach the main frame through its bar host.
#pragma once

#include <QMdiSubWindow>

class CChd2Frame : public QMdiSubWindow {
public:
    explicit CChd2Frame(QWidget* parent = nullptr);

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
