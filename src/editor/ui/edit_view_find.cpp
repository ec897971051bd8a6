// The editor view's Find and Replace commands: the modal dialogs over the view, each press handed to the search
// engine with the cells the dialog covers, and the dialog moved aside when the found text would lie under it.
#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <cmath>

#include "editor/edit_find.h"
#include "editor/ui/find_dialogs.h"
#include "editor/ui/edit_view.h"

// Maps the dialog's screen frame to character cells counted from the first text column and the top
// visible row, so rows are relative to the viewport, not document line numbers.
EditCellRect CMEditView::DialogCells(const QWidget* dialog) const
{
    // A null dialog gives the default rectangle, and the size checks keep the divisions below from
    // dividing by zero.
    if (!dialog || m_charWidth <= 0 || m_lineHeight <= 0)
        return {};
    const QRect frame = dialog->frameGeometry();
    const QPoint origin = viewport()->mapToGlobal(QPoint(m_marginWidth, 0));
    // Floor keeps cells left of or above the text negative: with 8-pixel cells, a frame edge 4
    // pixels left of the origin gives column -1, where integer division would give 0.
    auto column = [&](int x) { return static_cast<int>(std::floor(double(x - origin.x()) / m_charWidth)); };
    auto row = [&](int y) { return static_cast<int>(std::floor(double(y - origin.y()) / m_lineHeight)); };
    return {column(frame.left()), row(frame.top()), column(frame.right()), row(frame.bottom())};
}

// Runs one press of a dialog's button. The search may leave a move request in m_find, which is
// carried out here after the repaint and then cleared, so that the next press doesn't repeat it.
int CMEditView::RunFindRequest(QWidget* dialog, const std::string& findText, const std::string& replaceText,
                               int flags)
{
    if (!EnsureAttached())
        return 0;
    const int result = EditRunFindRequest(m_model, m_find, dialog != nullptr, DialogCells(dialog), findText,
                                          replaceText, flags);
    Refresh();
    if (dialog && m_find.dialogMove != EditDialogMove::None) {
        const QScreen* screen = dialog->screen() ? dialog->screen() : QApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        const int caption = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const QRect frame = dialog->frameGeometry();
        // On a screen whose bottom is 767, a caption of 30 and a frame 200 high give a top of 507,
        // leaving two caption heights free below.
        const int top = m_find.dialogMove == EditDialogMove::ToTop ? area.top()
                                                                    : area.bottom() - 2 * caption - frame.height();
        dialog->move(frame.left(), top);
        m_find.dialogMove = EditDialogMove::None;
    }
    return result;
}

void CMEditView::OnEditFind()
{
    const std::string initial = EditInitialFindText(m_model);
    // The callback needs the dialog's address before the dialog exists, so it holds this pointer
    // by reference; it is filled in before exec().
    QWidget* shown = nullptr;
    CFindDlg dialog(this, initial, [this, &shown](const std::string& text, const std::string&, int flags) {
        return RunFindRequest(shown, text, std::string(), flags);
    });
    shown = &dialog;
    dialog.exec();
    g_FindDialogResult = dialog.Result();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    // Marking needs both bits, so a dialog that ends without kFindOk marks nothing.
    if ((g_FindDialogResult & (kFindOk | kFindMarkAll)) == (kFindOk | kFindMarkAll) && EnsureAttached()) {
        EditMarkAll(m_model, m_find, dialog.FindText(), g_FindDialogResult);
        Refresh();
    }
}

void CMEditView::OnEditReplace()
{
    if (!EnsureAttached())
        return;
    const std::string initial = EditInitialFindText(m_model);
    const bool selection = EditReplacePresetsSelection(m_model);
    // Scope and start line are taken once, before the dialog opens, and all its presses share them
    // through m_find.
    EditCaptureReplaceScope(m_model, m_find);
    m_find.startLine = m_model.Caret().line;
    QWidget* shown = nullptr;
    CReplaceDlg dialog(this, initial, selection,
                       [this, &shown](const std::string& text, const std::string& replacement, int flags) {
                           return RunFindRequest(shown, text, replacement, flags);
                       });
    shown = &dialog;
    dialog.exec();
    // m_find outlives the dialog, so the captured scope is released here.
    m_find.scopeCaptured = false;
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    Refresh();
}
