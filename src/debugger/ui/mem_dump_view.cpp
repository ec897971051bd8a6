#include "debugger/ui/mem_dump_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "debugger/mem_dump_doc.h"
#include "platform/ui/accelerators.h"
#include "platform/ui/command_menu.h"
#include "debugger/ui/debug_view_hooks.h"
#include "platform/command_ids.h"

namespace {

// The Memory bar's number among the docking bars (command 380 + 6).
constexpr int kMemoryBarNumber = 6;

QColor ColorOf(uint32_t rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

MemDump::MemDump(DbgPageDataFn callback, QWidget* parent) : Text2_View(parent), m_model(View2())
{
    View2().charWidth = TextViewCharWidthOf(RowFont());
    m_model.SetCallback(callback);
}

MemDump::MemDump(MemDumpDoc* doc, QWidget* parent) : Text2_View(parent), m_model(View2()), m_doc(doc)
{
    View2().charWidth = TextViewCharWidthOf(RowFont());
    // A file shows its bytes first.
    if (doc)
        m_model.SetData(doc->Data(), doc->Size());
    m_model.SetFormat(0, kDumpBytes);
    Relayout();
}

void MemDump::Relayout()
{
    m_model.Resize(viewport()->width(), viewport()->height());
    SyncScrollBars();
    viewport()->update();
}

void MemDump::SetFormat(int addressDigits, int unitFormat)
{
    m_model.SetFormat(addressDigits, unitFormat);
    Relayout();
}

void MemDump::ReloadFromSource()
{
    m_model.ReloadFromSource();
    Relayout();
}

void MemDump::GoToAddress(int unit)
{
    m_model.GoToAddress(unit);
    SyncScrollBars();
    OnCaretMoved();
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void MemDump::resizeEvent(QResizeEvent* event)
{
    // The rows are laid out by the dump's own size handling, not the base's.
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void MemDump::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    if (m_model.UnitCount() == 0)
        return;
    const Text2ViewState& v = View2();
    p.setFont(RowFont());
    const int ascent = RowAscent();
    m_model.BeginPaint();
    int painted = 0;
    PaintRows(0, v.visibleRowsRounded, v.RowPitch(), [&](int row, int y) {
        const std::vector<DumpRun> runs = m_model.RowRuns(row);
        if (runs.empty())
            return false;
        // Every character in its cell, so that the group marks and the caret stand where the geometry says.
        p.setPen(Qt::black);
        DrawCells(p, 0, y + ascent, v.charWidth, QString::fromLatin1(runs[0].text.c_str()));
        for (size_t i = 1; i < runs.size(); ++i) {
            const DumpRun& run = runs[i];
            p.setPen(run.changed ? QColor(255, 0, 0) : QColor(0, 0, 0));
            DrawCells(p, run.column * v.charWidth, y + ascent, v.charWidth, QString::fromLatin1(run.text.c_str()));
        }
        painted = y + v.lineHeight;
        return true;
    });
    // Thin bars in the blank before every fourth unit, over the painted rows.
    const int left = v.charWidth * 3 / 8;
    const int width = std::max(1, v.charWidth * 5 / 8 - left);
    for (const DumpGroupMark& mark : m_model.GroupMarks())
        p.fillRect(mark.column * v.charWidth + left, 0, width, painted, ColorOf(mark.rgb));
    PaintCaret(p);
}

void MemDump::keyPressEvent(QKeyEvent* event)
{
    if (NavigationKeyOf(event->key()) != 0) {
        Text2_View::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (!IsBarPage() || text.size() != 1 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    // Characters that are no hexadecimal digits, and digits that cannot land, are ignored without a message.
    if (!m_model.TypeChar(text.at(0).toLatin1()))
        return;
    SyncScrollBars();
    OnCaretMoved();
    if (DbgViewHooks().redrawDebugBars)
        DbgViewHooks().redrawDebugBars();
    viewport()->update();
}

QMenu* MemDump::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto add = [&](const char* text, int id) { DbgAddCommandItem(*menu, *this, text, id); };
    if (IsBarPage()) {
        add("Use HorzScroll", kCmdMemUseHorzScroll);
        menu->addSeparator();
        add("Docking View", kCmdBarDockingView);
        add("Hide", kCmdBarHide);
    } else if (m_doc && m_doc->Size() > 0) {
        add("Byte Format", kCmdDumpByteFormat);
        add("Short Hex Format", kCmdDumpShortFormat);
        add("Long Hex Format", kCmdDumpLongFormat);
        menu->addSeparator();
        add("Display by text format", kCmdDumpTextFormat);
    }
    return menu;
}

void MemDump::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
    delete menu;
}

bool MemDump::HasCommandHandler(int id) const
{
    if (id >= kCmdEditRangeFirst && id <= kCmdEditRangeLast)
        return true;
    if (IsBarPage())
        return id == kCmdMemUseHorzScroll || id == kCmdBarDockingView || id == kCmdBarHide;
    return id == kCmdFileSave || id == kCmdFileSaveAs || (id >= kCmdDumpTextFormat && id <= kCmdDumpLongFormat);
}

const AccelTable* MemDump::DocumentAccelerator() const
{
    return IsBarPage() ? nullptr : &EditorAccelTable();
}

int MemDump::DocumentMenu() const
{
    return IsBarPage() ? 0 : kMenuEditor;
}

bool MemDump::OnUpdateCommand(CmdUI& ui)
{
    const int id = ui.id;
    if (!HasCommandHandler(id))
        return false;
    if ((id >= kCmdEditRangeFirst && id <= kCmdEditRangeLast) || id == kCmdFileSave || id == kCmdFileSaveAs) {
        // The dump is never modified, so it is never saved; the edit commands have nothing to act on.
        ui.enabled = false;
        return true;
    }
    ui.enabled = true;
    switch (id) {
    case kCmdMemUseHorzScroll: ui.checked = m_model.UseHorzScroll(); break;
    case kCmdBarDockingView: ui.checked = DbgViewHooks().isDocked && DbgViewHooks().isDocked(this); break;
    case kCmdDumpByteFormat: ui.checked = View2().unitWidth == kDumpBytes + 1; break;
    case kCmdDumpShortFormat: ui.checked = View2().unitWidth == kDumpShorts + 1; break;
    case kCmdDumpLongFormat: ui.checked = View2().unitWidth == kDumpLongs + 1; break;
    default: break;
    }
    return true;
}

bool MemDump::OnCommand(int id)
{
    if (!HasCommandHandler(id))
        return false;
    switch (id) {
    case kCmdMemUseHorzScroll:
        m_model.SetUseHorzScroll(!m_model.UseHorzScroll());
        Relayout();
        break;
    case kCmdBarDockingView:
        if (DbgViewHooks().toggleDocking)
            DbgViewHooks().toggleDocking(this);
        break;
    case kCmdBarHide:
        if (DbgViewHooks().hideBar)
            DbgViewHooks().hideBar(kMemoryBarNumber);
        break;
    case kCmdDumpByteFormat: SetFormat(0, kDumpBytes); break;
    case kCmdDumpShortFormat: SetFormat(0, kDumpShorts); break;
    case kCmdDumpLongFormat: SetFormat(0, kDumpLongs); break;
    case kCmdDumpTextFormat:
        if (DbgViewHooks().reopenViewAs)
            DbgViewHooks().reopenViewAs(this, ".ASM");
        break;
    default: break;  // Save, Save As and the edit commands do nothing
    }
    return true;
}
