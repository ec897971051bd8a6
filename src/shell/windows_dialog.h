// The "Windows" dialog (379): every document window of the MDI area in z-order, several selectable, with buttons
// that activate, save, close, minimise, tile or cascade the selected ones.
#pragma once

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>

#include <vector>

class QListWidget;
class QMdiArea;
class QPushButton;

// The dialog's controls by their ids.
enum WindowsDlgControl : int {
    kWinDlgOk = 1,
    kWinDlgTileHorz = 342,
    kWinDlgTileVert = 343,
    kWinDlgMinimize = 344,
    kWinDlgList = 345,
    kWinDlgCascade = 346,
    kWinDlgActivate = 347,
    kWinDlgSave = 348,
    kWinDlgClose = 349,
};

// Whether a button is enabled with this many windows selected in the list.
bool WindowsDlgButtonEnabled(int id, int selected);

// Lays out the restored, visible windows of the area above the row of minimised ones: stacked at full width
// (`stacked`) or side by side at full height.
void UiTileWindows(QMdiArea& area, bool stacked);

class CWindowsDlg : public QDialog {
public:
    CWindowsDlg(QMdiArea& area, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;
    // The window of a list row.
    QMdiSubWindow* WindowAt(int row) const;

private:
    void Fill();
    void SelectActive();
    void UpdateButtons();
    void Refresh();
    std::vector<int> SelectedRows() const;
    void ActivateSingle();
    void OnSave();
    void OnCloseWindows();
    void OnMinimize();
    // Cascade, Tile Horizontaly and Tile Verticaly: the selected windows restored and every other minimised, then
    // the restored ones arranged by the button's own way.
    void OnArrange(void (*arrange)(QMdiArea& area));

    QMdiArea& m_area;
    QListWidget* m_list = nullptr;
    std::vector<QPushButton*> m_buttons;
    std::vector<QPointer<QMdiSubWindow>> m_windows;
};
