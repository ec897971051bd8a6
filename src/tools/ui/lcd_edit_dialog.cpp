/*
 * Edits which SEG/COM pair belongs to which cell of an LCD picture, either in a dot grid or in bit
 * planes laid over a base bitmap. The canvas forwards painting and mouse events to the dialog,
 * which converts pixels to cells by zoom and scroll position and then changes the grid or the
 * planes. The pen, the SEG/COM pair being drawn, is moved by setting the SEG and COM fields; their
 * change handlers update the pen, the model's geometry and the composed picture together. Field
 * edits enter the global model as they are made, not on OK.
 */
#include "tools/ui/lcd_edit_dialog.h"

#include <QBitmap>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/message_box.h"
#include "platform/title_tip.h"
#include "platform/ui/text_codec.h"
#include "sim/lcd_model.h"
#include "tools/pat_source.h"

namespace {

const QColor kLightGray(192, 192, 192);
const QColor kGray(128, 128, 128);
const QColor kRed(255, 0, 0);

// The program's drawing cursor: a pen whose tip is the hot spot.
QCursor DrawingCursor()
{
    static const char* const kRows[] = {
        "..............XX", ".............X.X", "............X..X", "...........X..X.",
        "..........X..X..", ".........X..X...", "........X..X....", ".......X..X.....",
        "......X..X......", ".....X..X.......", "....X..X........", "...XX.X.........",
        "...X.X..........", "..X.X...........", "..XX............", "XX..............",
    };
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (kRows[y][x] == 'X')
                image.setPixel(x, y, qRgb(0, 0, 0));
    // The hot spot (0, 15) is the bottom-left pixel, where the last row of the drawing starts.
    return QCursor(QPixmap::fromImage(image), 0, 15);
}

}  // namespace

// Index 0 is the grid editor's list, index 1 the plane editor's. The combo box is filled in this
// order, so OnModeSelected can use an item's index directly as an index here.
const std::vector<int> g_LcdModeTable[2] = {
    {kLcdModeSamePoint, kLcdModeIncSeg, kLcdModeIncCom, kLcdModeDecSeg, kLcdModeDecCom, kLcdModeClearBlock,
     kLcdModeMoveBlock, kLcdModeFillXSeg, kLcdModeFillXCom, kLcdModeTransfer},
    {kLcdModeSamePoint, kLcdModeIncSeg, kLcdModeDecSeg, kLcdModeMoveIncSeg, kLcdModeMoveDecSeg, kLcdModeIncCom,
     kLcdModeDecCom, kLcdModeMoveIncCom, kLcdModeMoveDecCom},
};

const char* LcdModeText(int mode)
{
    // A text's position is its mode's numeric value, so a new mode needs its text at the matching
    // place and a larger bound in the check below.
    static const char* const kTexts[] = {
        "At Same Point", "Auto-Inc. SEG", "Auto-Inc. COM", "Auto-Dec. SEG", "Auto-Dec. COM", "Move-Inc. SEG",
        "Move-Dec. SEG", "Move-Inc. COM", "Move-Dec. COM", "Clear Block",   "Move Block",    "X-SEG Y-COM",
        "X-COM Y-SEG",   "Transfer Code",
    };
    return mode >= 0 && mode < 14 ? kTexts[mode] : "";
}

std::string LcdStatusText(std::optional<std::pair<int, int>> dot, int x, int y)
{
    // The widths are minimums: SEG 5, COM 12 at (7, 120) reads "SEG : 05 COM : 12" over "X : 007
    // Y : 120", while SEG 255 takes three digits.
    char buffer[96];
    if (dot)
        std::snprintf(buffer, sizeof buffer, "SEG : %02d COM : %02d\nX : %03d    Y : %03d", dot->first, dot->second, x,
                      y);
    else
        std::snprintf(buffer, sizeof buffer, "SEG :      COM :     \nX : %03d    Y : %03d", x, y);
    return buffer;
}

// The grid area under the controls: it paints through the dialog and hands the mouse to it.
class LcdEditCanvas : public QWidget {
public:
    explicit LcdEditCanvas(CLcdEditDlg* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        // Without tracking, Qt reports moves only while a button is held, and the status text and
        // tip could not follow a hovering mouse.
        setMouseTracking(true);
        setObjectName("grid");
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter painter(this);
        m_dialog->Paint(painter, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override { m_dialog->MousePress(e->position().toPoint(), e->button()); }
    void mouseMoveEvent(QMouseEvent* e) override { m_dialog->MouseMove(e->position().toPoint(), e->buttons()); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_dialog->MouseRelease(e->position().toPoint(), e->button(), e->buttons());
    }
    void leaveEvent(QEvent*) override { UiHideTitleTip(); }

private:
    // Not owned: the dialog is also the parent widget, which deletes the canvas.
    CLcdEditDlg* m_dialog;
};

CLcdEditDlg::CLcdEditDlg(bool planeMode, LcdEditGrid* grid, QWidget* parent)
    : QDialog(parent), m_planeMode(planeMode), m_grid(grid)
{
    setObjectName("1506");
    setWindowTitle("LCD Edit");
    // The plane editor exists only in plane mode. The mouse and paint code therefore chooses
    // between m_planes and m_grid by m_planeMode, and grid mode needs a non-null grid.
    if (m_planeMode)
        m_planes.emplace(g_LcdBaseBitmap, g_BmpInfo.planeBitmaps);
    LcdGeometry& g = g_LcdInfo.geometry;

    auto* top = new QGridLayout;
    struct FieldSpec {
        int id;
        const char* label;
        int row, column;
    };
    // The position here is the index into m_fields, and the values array further down lists the
    // model's members in the same order.
    const FieldSpec specs[] = {
        {kLcdIdSeg, "SEG", 0, 0}, {kLcdIdX, "X", 0, 2},    {kLcdIdY, "Y", 0, 4},
        {kLcdIdCom, "COM", 1, 0}, {kLcdIdZoom, "Zoom", 1, 2}, {kLcdIdSimSize, "Simulation Size", 1, 4},
    };
    for (int i = 0; i < 6; ++i) {
        auto* spin = new QSpinBox(this);
        // The object name doubles as the field's id: Field() finds a spin box by parsing it back
        // to a number.
        spin->setObjectName(QString::number(specs[i].id));
        // A typed number is reported once the entry is finished, so typing 128 does not lay the
        // canvas out for 1 and 12 on the way.
        spin->setKeyboardTracking(false);
        m_fields[i] = spin;
        top->addWidget(new QLabel(specs[i].label, this), specs[i].row, specs[i].column);
        top->addWidget(spin, specs[i].row, specs[i].column + 1);
    }
    m_maxCom = new QLineEdit(this);
    m_maxCom->setObjectName(QString::number(kLcdIdMaxCom));
    top->addWidget(new QLabel("MAX COM", this), 2, 0);
    top->addWidget(m_maxCom, 2, 1);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QString::number(kLcdIdMode));
    top->addWidget(m_mode, 2, 2, 1, 2);
    m_status = new QLabel("SEG :      COM :    \nX :           Y :", this);
    m_status->setObjectName(QString::number(kLcdIdStatus));
    // Reserves room for the longest usual text, so that the controls do not shift as the status
    // changes.
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance("SEG : 000 COM : 000    "));
    top->addWidget(m_status, 0, 6, 2, 1);
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName(QString::number(kLcdIdOk));
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName(QString::number(kLcdIdCancel));
    for (QPushButton* button : {m_ok, m_cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    top->addWidget(m_ok, 2, 4);
    top->addWidget(m_cancel, 2, 5);

    m_canvas = new LcdEditCanvas(this);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QString::number(kLcdIdScroll));
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(m_canvas);
    gridRow->addWidget(m_scroll);
    gridRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(gridRow);
    // Keeps the dialog at its layout's size hint, so it grows and shrinks when Relayout changes
    // the canvas.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The fields from the model, with their ranges.
    const int zoomMin = m_planeMode ? 1 : 2, zoomMax = m_planeMode ? 6 : 10;
    Field(kLcdIdSeg)->setRange(0, 255);
    Field(kLcdIdCom)->setRange(0, g_LcdMaxCom - 1);
    if (m_planeMode) {
        // The picture fixes the size in plane mode, so the range holds just that one value.
        Field(kLcdIdX)->setRange(g.x, g.x);
        Field(kLcdIdY)->setRange(g.y, g.y);
        Field(kLcdIdX)->setReadOnly(true);
        Field(kLcdIdY)->setReadOnly(true);
        m_maxCom->setEnabled(false);
    } else {
        Field(kLcdIdX)->setRange(0, kLcdGridWidth - 1);
        Field(kLcdIdY)->setRange(0, kLcdGridHeight - 1);
    }
    // The ranges must be set before the values, because setValue clamps to them: a model zoom of 1
    // becomes 2 in grid mode, where the range starts at 2.
    Field(kLcdIdZoom)->setRange(zoomMin, zoomMax);
    Field(kLcdIdSimSize)->setRange(zoomMin, zoomMax);
    const int values[6] = {g.seg, g.x, g.y, g.com, g.zoom, g.simSize};
    for (int i = 0; i < 6; ++i)
        m_fields[i]->setValue(values[i]);
    // What the fields could not show (a value outside the range) is what the model now holds.
    g.seg = Field(kLcdIdSeg)->value();
    g.com = Field(kLcdIdCom)->value();
    g.x = Field(kLcdIdX)->value();
    g.y = Field(kLcdIdY)->value();
    g.zoom = Field(kLcdIdZoom)->value();
    g.simSize = Field(kLcdIdSimSize)->value();
    m_maxCom->setText(QString::number(g_LcdMaxCom));
    for (int mode : g_LcdModeTable[m_planeMode ? 1 : 0])
        m_mode->addItem(LcdModeText(mode));
    m_mode->setCurrentIndex(0);

    // The fields already hold their first values here, so filling them has run no handler.
    ConnectFields();
    connect(m_maxCom, &QLineEdit::editingFinished, this, &CLcdEditDlg::OnMaxComLeft);
    // The activated signal comes from a user's choice, not from setCurrentIndex, which lets
    // OnModeSelected put the old item back without calling itself.
    connect(m_mode, &QComboBox::activated, this, &CLcdEditDlg::OnModeSelected);
    // The bar counts rows of cells, not pixels.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_scrollCells = value;
        m_canvas->update();
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The pen and zoom must be set before the two calls below: ComposePlanes colours the pen's
    // plane and Relayout divides by the zoom, which its range keeps at 1 or more.
    m_pen = LcdPen{g.seg, g.com};
    m_zoom = g.zoom;
    ComposePlanes();
    Relayout();
    UpdateCursor();
    m_initialised = true;
}

CLcdEditDlg::~CLcdEditDlg()
{
    // The tip is shown through free functions, so it has to be taken down explicitly when the
    // dialog goes.
    UiHideTitleTip();
}

// Returns null for an id that is not one of the six spin boxes; callers use the result unchecked,
// so they must pass one of those.
QSpinBox* CLcdEditDlg::Field(int id) const
{
    for (QSpinBox* spin : m_fields)
        if (spin && spin->objectName().toInt() == id)
            return spin;
    return nullptr;
}

QWidget* CLcdEditDlg::Canvas() const
{
    return m_canvas;
}

QPoint CLcdEditDlg::CellCentre(int x, int y) const
{
    // The inverse of CellAt, in canvas pixels. With zoom 6 and 10 rows scrolled away, cell (3, 12)
    // gives (21, 15), which CellAt turns back into (3, 12). A row scrolled off the top gives a
    // negative y.
    return QPoint(x * m_zoom + m_zoom / 2, (y - m_scrollCells) * m_zoom + m_zoom / 2);
}

void CLcdEditDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter finishes a field's entry but never closes the dialog: only OK and Cancel do.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    // Other keys keep QDialog's handling, so Escape still rejects.
    QDialog::keyPressEvent(e);
}

void CLcdEditDlg::Relayout()
{
    const LcdGeometry& g = g_LcdInfo.geometry;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 768;
    // Three quarters of the screen height, rounded down to whole rows: a height of 1080 at zoom 7
    // gives 810, then 115 rows or 805 pixels. A picture of 128 rows then shows 115 and scrolls
    // over 0 to 13.
    m_largestVisible = screenHeight * 3 / 4 / m_zoom * m_zoom;
    const int visible = std::min(g.y * m_zoom, m_largestVisible);
    m_canvas->setFixedSize(std::max(g.x * m_zoom, 1), std::max(visible, 1));
    const int visibleRows = visible / m_zoom;
    m_scroll->setFixedHeight(std::max(visible, 1));
    m_scroll->setRange(0, std::max(g.y - visibleRows, 0));
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(std::max(visibleRows, 1));
    // A smaller range can pull the bar's value back, so it is read after setRange to keep
    // m_scrollCells in step with the bar.
    m_scrollCells = m_scroll->value();
    m_canvas->update();
}

void CLcdEditDlg::ConnectFields()
{
    // A field's change (once the dialog is set up) goes into the model and repaints the canvas.
    const auto onField = [this](int id, std::function<void(LcdGeometry&, int)> apply) {
        // The function is moved into the connection because the parameter is gone once onField
        // returns.
        connect(Field(id), &QSpinBox::valueChanged, this, [this, apply = std::move(apply)](int value) {
            if (!m_initialised)
                return;
            apply(g_LcdInfo.geometry, value);
            // A pen change needs this in grid mode too: cells equal to the pen are drawn black and
            // other assigned cells grey.
            m_canvas->update();
        });
    };
    // SEG and COM are the pen: the planes shown follow it.
    onField(kLcdIdSeg, [this](LcdGeometry& g, int value) {
        m_pen.seg = g.seg = value;
        ComposePlanes();
    });
    onField(kLcdIdCom, [this](LcdGeometry& g, int value) {
        m_pen.com = g.com = value;
        ComposePlanes();
    });
    onField(kLcdIdX, [this](LcdGeometry& g, int value) {
        g.x = value;
        Relayout();
    });
    onField(kLcdIdY, [this](LcdGeometry& g, int value) {
        g.y = value;
        Relayout();
    });
    onField(kLcdIdZoom, [this](LcdGeometry& g, int value) {
        m_zoom = g.zoom = value;
        Relayout();
    });
    onField(kLcdIdSimSize, [](LcdGeometry& g, int value) { g.simSize = value; });
}

void CLcdEditDlg::SetPenField(const LcdPen& pen)
{
    // The handlers from ConnectFields carry the values on to m_pen and the model. An unchanged
    // value emits no signal, and one outside the field's range is clamped.
    Field(kLcdIdSeg)->setValue(pen.seg);
    Field(kLcdIdCom)->setValue(pen.com);
}

void CLcdEditDlg::OnMaxComLeft()
{
    if (!m_initialised || m_planeMode)
        return;
    bool ok = false;
    const unsigned value = m_maxCom->text().trimmed().toUInt(&ok);
    // An empty, negative or non-numeric text clears ok; such an entry, like one out of range, is
    // replaced by the maximum in force.
    if (!ok || value < 3 || value > kLcdMaxComLimit) {
        m_maxCom->setText(QString::number(g_LcdMaxCom));
        return;
    }
    const int maxCom = static_cast<int>(value);
    // The question comes up only when assigned cells would be lost; declining restores the old
    // number and leaves the grid as it was.
    if (maxCom < g_LcdMaxCom && m_grid && m_grid->CountComAtOrAbove(maxCom) > 0) {
        if (AppMessageBox("Remove some LCD dot because COM smaller", kMbYesNo | kMbIconQuestion) != kIdYes) {
            m_maxCom->setText(QString::number(g_LcdMaxCom));
            return;
        }
        m_grid->RemoveComAtOrAbove(maxCom);
    }
    g_LcdMaxCom = maxCom;
    // The shift must change with the maximum, since it sets how many low bits of a plane index
    // hold the COM.
    g_LcdComShift = LcdComShiftFor(value);
    // Shrinking the range also moves the pen: going from 8 to 4 with COM 6 clamps the field to 3,
    // and its handler passes 3 to the pen.
    Field(kLcdIdCom)->setRange(0, maxCom - 1);
    m_canvas->update();
}

void CLcdEditDlg::OnModeSelected(int index)
{
    if (!m_initialised)
        return;
    const auto& table = g_LcdModeTable[m_planeMode ? 1 : 0];
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return;
    if (table[index] == kLcdModeTransfer) {
        // Transfer Code writes the pattern source; the mode in force stays.
        const auto current = std::find(table.begin(), table.end(), m_currentMode) - table.begin();
        m_mode->setCurrentIndex(static_cast<int>(current));
        if (m_grid)
            LcdTransferCode(*m_grid, g_LcdFilePath);
        return;
    }
    m_currentMode = table[index];
    // A band or selection begun in one mode must not reach the next, where releasing the button
    // would apply it as a different operation.
    m_banding = false;
    m_selection.reset();
    UpdateCursor();
    m_canvas->update();
}

void CLcdEditDlg::UpdateCursor()
{
    // Relies on the numeric order of the modes: the block and fill modes come after the point
    // modes.
    if (m_currentMode >= kLcdModeClearBlock)
        m_canvas->setCursor(Qt::CrossCursor);
    else
        m_canvas->setCursor(DrawingCursor());
}

bool CLcdEditDlg::CellAt(QPoint p, int& x, int& y) const
{
    // Checked before dividing, because integer division rounds toward zero and would turn pixel -3
    // into cell 0. The outputs are meaningful only when the result is true; here they are not even
    // set.
    if (p.x() < 0 || p.y() < 0)
        return false;
    x = p.x() / m_zoom;
    y = p.y() / m_zoom + m_scrollCells;
    const LcdGeometry& g = g_LcdInfo.geometry;
    return x < g.x && y < g.y;
}

void CLcdEditDlg::RepaintCell(int x, int y)
{
    m_canvas->update(QRect(x * m_zoom, (y - m_scrollCells) * m_zoom, m_zoom, m_zoom));
}

void CLcdEditDlg::ShowStatusAt(int x, int y, QPoint cursor)
{
    std::optional<std::pair<int, int>> dot;
    if (m_planeMode) {
        const int index = m_planes->PlaneAt(x, y);
        // Splits the plane index back into its pair, the reverse of penIndex in PlaneClick: with a
        // shift of 4, index 83 is SEG 5, COM 3.
        if (index >= 0)
            dot = std::pair{index >> g_LcdComShift, index & ((1 << g_LcdComShift) - 1)};
    } else if (const uint32_t v = m_grid->At(x, y); v != kLcdCellEmpty) {
        // A grid cell packs SEG into the high 16 bits and COM into the low 16.
        dot = std::pair{static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFF)};
    }
    m_status->setText(UiText(LcdStatusText(dot, x, y)));
    if (!m_planeMode)
        return;
    if (!dot) {
        UiHideTitleTip();
        return;
    }
    // The tip already belongs to this cell, so it is not shown again for each pixel the mouse
    // moves. This needs MouseMove to update the last cell after calling here.
    if (x == m_lastX && y == m_lastY)
        return;
    char tip[64];
    std::snprintf(tip, sizeof tip, "Seg : %d   Com : %d", dot->first, dot->second);
    const QPoint at = m_canvas->mapToGlobal(cursor) + QPoint(5, 5);
    // An empty rectangle at a point 5 pixels right of and below the cursor, which keeps the tip
    // from starting under the pointer.
    const TipRect rect{at.x(), at.y(), at.x(), at.y()};
    UiShowTitleTip(tip, &rect);
}

void CLcdEditDlg::PlaneClick(int x, int y, Qt::MouseButton button, bool press)
{
    // Another range test on the modes' numeric order: the four Move modes must stay adjacent.
    const bool moveModes = m_currentMode >= kLcdModeMoveIncSeg && m_currentMode <= kLcdModeMoveDecCom;
    const int penIndex = (m_pen.seg << g_LcdComShift) + m_pen.com;
    bool changed = false;
    if (button == Qt::RightButton) {
        changed = m_planes->Unassign(x, y, penIndex);
    } else if (press || g_LcdBaseBitmap.Dark(x, y)) {
        // A press tries any cell, while a drag gets here only over dark pixels of the base
        // picture, so crossing the white background assigns nothing.
        const LcdPress result = m_planes->Assign(x, y, penIndex, moveModes);
        changed = result == LcdPress::kAssigned;
        // The pen advances after an assignment. A kOwnPlane result advances it on a press but not
        // on a drag.
        if (moveModes && (changed || (press && result == LcdPress::kOwnPlane))) {
            LcdPen next = m_pen;
            next.StepOnAssign(m_currentMode, g_LcdMaxCom);
            SetPenField(next);
        }
    }
    // The field handlers recompose when the pen moves, but an unassignment or a mode with a fixed
    // pen leaves it in place, so the picture is rebuilt here too.
    if (changed) {
        ComposePlanes();
        m_canvas->update();
    }
}

void CLcdEditDlg::MousePress(QPoint p, Qt::MouseButton button)
{
    int x, y;
    if (!CellAt(p, x, y))
        return;
    m_buttonDown = true;
    // Remembering the pressed cell stops small moves inside it from counting as further clicks in
    // plane mode.
    m_lastX = x, m_lastY = y;
    if (m_planeMode) {
        PlaneClick(x, y, button, true);
        return;
    }
    if (m_currentMode <= kLcdModeDecCom) {
        // In the point modes the right button erases and other buttons write the pen's pair.
        if (m_grid->Set(x, y, button == Qt::RightButton ? kLcdCellEmpty : LcdCell(m_pen.seg, m_pen.com)))
            RepaintCell(x, y);
        return;
    }
    // The second step of Move Block: with a selection present, a right click drops the selection
    // and another button moves the block to this cell.
    if (m_currentMode == kLcdModeMoveBlock && m_selection) {
        if (button == Qt::RightButton) {
            m_selection.reset();
        } else {
            m_grid->MoveBlock(*m_selection, x, y);
            m_selection.reset();
        }
        m_canvas->update();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    m_banding = true;
    // Anchor and band start on the same cell, so a click without a drag covers exactly one.
    m_anchorX = m_bandX = x;
    m_anchorY = m_bandY = y;
    m_canvas->update();
}

void CLcdEditDlg::MouseMove(QPoint p, Qt::MouseButtons buttons)
{
    int x, y;
    const bool inside = CellAt(p, x, y);
    if (m_banding) {
        const LcdGeometry& g = g_LcdInfo.geometry;
        // A band keeps following the mouse outside the canvas, held to the edge: at zoom 8, pixel
        // -20 gives -2 and then 0. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp requires.
        m_bandX = std::clamp(p.x() / m_zoom, 0, std::max(g.x - 1, 0));
        m_bandY = std::clamp(p.y() / m_zoom + m_scrollCells, 0, std::max(g.y - 1, 0));
        if (m_currentMode == kLcdModeFillXSeg || m_currentMode == kLcdModeFillXCom) {
            LcdEditGrid::LimitFillBand(m_currentMode, m_anchorX, m_anchorY, m_bandX, m_bandY, m_pen, g_LcdMaxCom);
            // Distances are absolute, so dragging left or up counts upward as well. Pen SEG 4, COM
            // 1 dragged from (10, 5) to (13, 7) shows SEG 7, COM 3 for X-SEG Y-COM, and SEG 6, COM
            // 4 for X-COM Y-SEG.
            const int i = std::abs(m_bandX - m_anchorX), j = std::abs(m_bandY - m_anchorY);
            const bool xSeg = m_currentMode == kLcdModeFillXSeg;
            m_status->setText(UiText(LcdStatusText(
                std::pair{m_pen.seg + (xSeg ? i : j), m_pen.com + (xSeg ? j : i)}, m_bandX, m_bandY)));
        }
        m_canvas->update();
        return;
    }
    if (!inside)
        return;
    if (m_currentMode == kLcdModeMoveBlock && m_selection) {
        // BandRect draws the selection's outline from this cell while the block is being placed.
        m_bandX = x, m_bandY = y;
        m_canvas->update();
    }
    if (buttons == Qt::NoButton) {
        ShowStatusAt(x, y, p);
    } else if (m_planeMode) {
        // Acts once on entering a cell; otherwise moving within it would repeat the click for
        // every mouse event.
        if (x != m_lastX || y != m_lastY)
            PlaneClick(x, y, (buttons & Qt::RightButton) ? Qt::RightButton : Qt::LeftButton, false);
    } else if (m_currentMode <= kLcdModeDecCom) {
        if (m_grid->Set(x, y, (buttons & Qt::RightButton) ? kLcdCellEmpty : LcdCell(m_pen.seg, m_pen.com)))
            RepaintCell(x, y);
    }
    // Updated last, because the tip and the plane drag above compare against the previous cell.
    m_lastX = x, m_lastY = y;
}

void CLcdEditDlg::MouseRelease(QPoint p, Qt::MouseButton button, Qt::MouseButtons stillDown)
{
    if (stillDown == Qt::NoButton)
        m_buttonDown = false;
    if (button != Qt::LeftButton)
        return;
    if (m_banding) {
        m_banding = false;
        const LcdCellRect rect = LcdCellRect::Between(m_anchorX, m_anchorY, m_bandX, m_bandY);
        switch (m_currentMode) {
        case kLcdModeClearBlock: m_grid->ClearBlock(rect); break;
        // The first drag of Move Block only marks the block; the next press moves it.
        case kLcdModeMoveBlock: m_selection = rect; break;
        case kLcdModeFillXSeg:
        case kLcdModeFillXCom:
            // The fill gets the drag's own corners rather than the ordered rectangle, which no
            // longer tells where the drag began.
            m_grid->FillBlock(m_currentMode, m_anchorX, m_anchorY, m_bandX, m_bandY, m_pen, g_LcdMaxCom);
            break;
        default: break;
        }
        m_canvas->update();
        return;
    }
    LcdPen next = m_pen;
    // Runs once per left-button stroke, however many cells it covered, unlike StepOnAssign, which
    // runs during the stroke.
    next.StepOnRelease(m_currentMode, g_LcdMaxCom);
    SetPenField(next);
}

QRect CLcdEditDlg::BandRect() const
{
    if (m_banding) {
        const LcdCellRect r = LcdCellRect::Between(m_anchorX, m_anchorY, m_bandX, m_bandY);
        // Both corners belong to the band, hence the + 1: columns 2 to 4 at zoom 8 start at pixel
        // 16 and are 24 wide.
        return QRect(r.x0 * m_zoom, (r.y0 - m_scrollCells) * m_zoom, (r.x1 - r.x0 + 1) * m_zoom,
                     (r.y1 - r.y0 + 1) * m_zoom);
    }
    if (m_selection) {
        const LcdCellRect& r = *m_selection;
        const bool dragging = m_bandX >= 0 && (m_bandX != r.x0 || m_bandY != r.y0) && m_currentMode == kLcdModeMoveBlock;
        // While the block is being placed the outline keeps its size and takes the mouse's cell as
        // its top-left corner.
        const int x0 = dragging ? m_bandX : r.x0, y0 = dragging ? m_bandY : r.y0;
        return QRect(x0 * m_zoom, (y0 - m_scrollCells) * m_zoom, (r.x1 - r.x0 + 1) * m_zoom,
                     (r.y1 - r.y0 + 1) * m_zoom);
    }
    return {};
}

void CLcdEditDlg::ComposePlanes()
{
    if (!m_planeMode)
        return;
    const LcdBitmap& base = g_LcdBaseBitmap;
    // The composition is one pixel per cell; Paint does the scaling, so a zoom change needs no new
    // image.
    if (m_composition.width() != base.width || m_composition.height() != base.height)
        m_composition = QImage(std::max(base.width, 1), std::max(base.height, 1), QImage::Format_RGB32);
    // Row by row through the image's own lines: the picture may be 4096 pixels on a side.
    auto paint = [this](const LcdBitmap& bitmap, QRgb colour) {
        // Limits the loops to the area both images share, so a bitmap larger than the composition
        // cannot write past a line's end.
        const int width = std::min(bitmap.width, m_composition.width());
        for (int y = 0; y < std::min(bitmap.height, m_composition.height()); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_composition.scanLine(y));
            for (int x = 0; x < width; ++x)
                if (bitmap.Dark(x, y))
                    line[x] = colour;
        }
    };
    // The order matters: white, then the base in black, then the planes over it. Pixels that stay
    // black are those no plane covers.
    m_composition.fill(Qt::white);
    paint(base, qRgb(0, 0, 0));
    const size_t pen = static_cast<size_t>((m_pen.seg << g_LcdComShift) + m_pen.com);
    const auto& planes = g_BmpInfo.planeBitmaps;
    for (size_t i = 0; i < planes.size(); ++i)
        if (planes[i])
            paint(*planes[i], i == pen ? kRed.rgb() : kLightGray.rgb());
}

void CLcdEditDlg::Paint(QPainter& painter, const QRect& area)
{
    const LcdGeometry& g = g_LcdInfo.geometry;
    if (m_planeMode) {
        painter.fillRect(area, Qt::white);
        // The whole picture is placed, shifted up by the scrolled rows; the canvas clips what lies
        // outside.
        painter.drawImage(QRect(0, -m_scrollCells * m_zoom, g.x * m_zoom, g.y * m_zoom), m_composition);
        return;
    }
    painter.fillRect(area, kLightGray);
    const uint32_t penCell = LcdCell(m_pen.seg, m_pen.com);
    // Only cells touching the area are drawn. QRect's right edge is inclusive: at zoom 8, pixels
    // 10 to 29 cover cells 1 to 3.
    const int firstX = std::max(area.left() / m_zoom, 0), lastX = std::min(area.right() / m_zoom, g.x - 1);
    const int firstY = std::max(area.top() / m_zoom + m_scrollCells, 0);
    const int lastY = std::min(area.bottom() / m_zoom + m_scrollCells, g.y - 1);
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x) {
            const uint32_t v = m_grid->At(x, y);
            const QColor& colour = v == kLcdCellEmpty ? QColor(Qt::white) : v == penCell ? QColor(Qt::black) : kGray;
            // One pixel less than the zoom leaves the grey background visible as grid lines; at
            // zoom 1 a cell would vanish, and the grid's zoom starts at 2.
            painter.fillRect(x * m_zoom, (y - m_scrollCells) * m_zoom, m_zoom - 1, m_zoom - 1, colour);
        }
    }
    const QRect band = BandRect();
    if (!band.isNull()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom edges just past the rectangle's size, so it
        // is shrunk by one to stay on the band's own cells.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}
