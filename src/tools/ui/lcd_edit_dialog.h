// Dialog 1506 "LCD Edit": the LCD editor in dot mode (a grid of picture pixels, each naming the dot that lights
// it) or in plane mode (a picture whose dark regions are clicked into the dots' planes). The editing itself is
// done by the models (LcdEditGrid, LcdPlaneEditor); the dialog maps the mouse to cells and keeps the fields.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

#include <optional>
#include <string>
#include <vector>

#include "tools/lcd_edit_grid.h"
#include "tools/lcd_edit_planes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class LcdEditCanvas;

// Control ids of the dialog, as object names ("1407", ...).
enum : int {
    kLcdIdSeg = 1406, kLcdIdX = 1407, kLcdIdY = 1408, kLcdIdCom = 1409, kLcdIdZoom = 1410, kLcdIdSimSize = 1411,
    kLcdIdMaxCom = 1413, kLcdIdMode = 1159, kLcdIdStatus = 1284, kLcdIdScroll = 117, kLcdIdOk = 1400,
    kLcdIdCancel = 2,
};

// The mode ids of the combo's entries in combo order: [0] dot mode, [1] plane mode.
extern const std::vector<int> g_LcdModeTable[2];
const char* LcdModeText(int mode);
// The status texts: a set cell, an empty one.
std::string LcdStatusText(std::optional<std::pair<int, int>> dot, int x, int y);

class CLcdEditDlg : public QDialog {
    Q_OBJECT
public:
    // Dot mode edits `grid`; plane mode edits the model's base picture and planes (grid is then unused).
    CLcdEditDlg(bool planeMode, LcdEditGrid* grid, QWidget* parent = nullptr);
    ~CLcdEditDlg() override;

    QSpinBox* Field(int id) const;
    QLineEdit* MaxComField() const { return m_maxCom; }
    QComboBox* ModeCombo() const { return m_mode; }
    QLabel* Status() const { return m_status; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    QPushButton* OkButton() const { return m_ok; }
    QWidget* Canvas() const;
    int Mode() const { return m_currentMode; }
    LcdPen Pen() const { return m_pen; }
    // The screen rectangle of a cell inside the canvas (for the tests' clicks).
    QPoint CellCentre(int x, int y) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class LcdEditCanvas;
    void Relayout();
    // Connects each field to its own handler (the pen, the grid's size, the zoom, the simulation size).
    void ConnectFields();
    void OnMaxComLeft();
    void OnModeSelected(int index);
    void SetPenField(const LcdPen& pen);
    // Mouse on the canvas, in canvas pixels.
    bool CellAt(QPoint p, int& x, int& y) const;
    void MousePress(QPoint p, Qt::MouseButton button);
    void MouseMove(QPoint p, Qt::MouseButtons buttons);
    void MouseRelease(QPoint p, Qt::MouseButton button, Qt::MouseButtons stillDown);
    void PlaneClick(int x, int y, Qt::MouseButton button, bool press);
    // The status text of the cell, and in plane mode the title tip beside the cursor.
    void ShowStatusAt(int x, int y, QPoint cursor);
    void RepaintCell(int x, int y);
    void ComposePlanes();
    void Paint(QPainter& painter, const QRect& area);
    QRect BandRect() const;
    void UpdateCursor();

    bool m_initialised = false;
    bool m_buttonDown = false;
    bool m_planeMode;
    int m_currentMode = kLcdModeSamePoint;
    LcdPen m_pen;
    int m_zoom = 4;
    int m_scrollCells = 0;
    int m_largestVisible = 0;
    int m_anchorX = -1, m_anchorY = -1, m_bandX = -1, m_bandY = -1;
    bool m_banding = false;
    std::optional<LcdCellRect> m_selection;
    int m_lastX = -1, m_lastY = -1;  // the cell the cursor was over
    LcdEditGrid* m_grid;
    std::optional<LcdPlaneEditor> m_planes;
    QImage m_composition;

    QSpinBox* m_fields[6] = {};
    QLineEdit* m_maxCom = nullptr;
    QComboBox* m_mode = nullptr;
    QLabel* m_status = nullptr;
    QScrollBar* m_scroll = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    LcdEditCanvas* m_canvas = nullptr;
};

// The command bodies of "Edit the LCD pane" and "Edit the BMP / BMS plane".
void ToolEditLcdPane();
void ToolEditBmpPlanes();
