/*
 * Keeps the lines of an output pane and turns pane codes into changes to them, reporting in an
 * Effect what the window has to redo. HandleNotify picks the method for a code, and new lines go
 * in through Append. Numbered lines count up in m_entryCount, and Activate hands a line's number
 * to the goto callback, so the numbers must match the entries of the list behind the pane. A
 * cleared pane holds one placeholder line, which the first text replaces or fills. The maximum
 * starts at 0 and the callback at null, so both must be set before numbered lines are accepted and
 * jumps work.
 */
#include "editor/output_pane_model.h"

#include <algorithm>
#include <iterator>

#include "editor/line_measure.h"
#include "editor/line_reader.h"
#include "editor/location_lists.h"

namespace {

std::string LocationText(std::string_view text, std::string_view file, int line)
{
    std::string shown(file);
    shown += '(';
    shown += std::to_string(line);
    shown += "): ";
    shown += text;
    return shown;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> pieces;
    // The lambda captures nothing; the vector reaches it through the user pointer.
    EditReadTextLines(
        nullptr, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
        [](const char* s, size_t n, void* user) { static_cast<std::vector<std::string>*>(user)->emplace_back(s, n); },
        &pieces);
    return pieces;
}

bool EndsWithLineEnd(std::string_view text)
{
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

}  // namespace

void OutputPaneModel::InitOutputPane(int tabWidth)
{
    m_tabWidth = tabWidth > 0 ? tabWidth : 1;
    ClearOutput();
}

void OutputPaneModel::ClearOutput()
{
    m_lines.clear();
    m_lines.emplace_back();
    m_placeholder = true;
    // The placeholder counts as an open line, so a following AppendOutputText writes into it
    // instead of adding a second line.
    m_continueLastLine = true;
    m_entryCount = 0;
    m_currentEntryLine = -1;
    m_caretLine = 0;
}

const LineRecord& OutputPaneModel::Line(int index) const
{
    // Shared by all indices outside the lines. Valid ones are reached by walking from the first
    // line, so the cost grows with the index.
    static const LineRecord none;
    if (index < 0 || index >= LineCount())
        return none;
    return *std::next(m_lines.begin(), index);
}

void OutputPaneModel::SetCaretLine(int line)
{
    // The inner max keeps the upper bound at 0 for a pane without lines, as clamp needs its bounds
    // in order. With 10 lines, 50 becomes 9.
    m_caretLine = std::clamp(line, 0, std::max(0, LineCount() - 1));
}

int OutputPaneModel::MaxWidth() const
{
    int width = 0;
    for (const LineRecord& line : m_lines)
        width = std::max(width, line.width);
    return width;
}

void OutputPaneModel::DropPlaceholder()
{
    // The flag is set only while the placeholder is the sole line, so the last line is the one to
    // remove.
    if (m_placeholder && !m_lines.empty())
        m_lines.pop_back();
    m_placeholder = false;
}

LineRecord& OutputPaneModel::Append(std::string_view text, int number, bool measure)
{
    LineRecord& line = m_lines.emplace_back();
    line.text.assign(text);
    line.number = number;
    if (measure) {
        uint32_t state = 0;
        line.width = EditMeasureLine(line.text, &state, m_tabWidth);
    } else {
        // Tabs are not expanded here: each counts as one byte.
        line.width = static_cast<int>(line.text.size());
    }
    // A caller whose text may end in an open line sets this again after its last Append.
    m_continueLastLine = false;
    return line;
}

void OutputPaneModel::RemoveOldest(int count)
{
    // The remaining lines keep their entry numbers and m_entryCount is not lowered, so they still
    // lead to the same locations. The caret is left to the callers, which move it to the last
    // line.
    for (int i = 0; i < count && !m_lines.empty(); ++i)
        m_lines.pop_front();
    // The line numbers of what stays moved up with it.
    if (m_currentEntryLine >= 0) {
        m_currentEntryLine -= count;
        if (m_currentEntryLine < 0)
            m_currentEntryLine = -1;
    }
}

void OutputPaneModel::AppendPlainLine(std::string_view text)
{
    DropPlaceholder();
    Append(text, 0, false);
}

void OutputPaneModel::AppendNumberedLine(std::string_view text)
{
    DropPlaceholder();
    if (m_entryCount >= m_maximum)
        return;
    Append(text, ++m_entryCount, false);
}

OutputPaneModel::Effect OutputPaneModel::AppendOutputLine(std::string_view text)
{
    Effect effect;
    bool removed = false;
    // At the cap one line goes and one comes, so the count stays and no relayout is asked for. The
    // oldest line is freed before the text is copied, so the text must not view a line of this
    // pane.
    if (LineCount() >= kLineCap) {
        RemoveOldest(1);
        removed = true;
        m_placeholder = false;
    } else {
        DropPlaceholder();
    }
    Append(text, 0, true);
    m_caretLine = LineCount() - 1;
    effect.relayout = !removed;
    effect.caretToView = true;
    return effect;
}

OutputPaneModel::Effect OutputPaneModel::AppendOutputText(std::string_view text)
{
    Effect effect;
    if (text.empty())
        return effect;
    const int before = LineCount();
    std::vector<std::string> pieces = SplitLines(text);
    size_t first = 0;
    // The first piece continues the last line while that line is still open (the text before it ended without
    // a line end, or the pane is empty); a line that ended is never glued to the next text.
    if (!pieces.empty() && m_continueLastLine && !m_lines.empty()) {
        // After "ab\ncd" the line "cd" is open, and a following "ef" makes it "cdef". The whole
        // line is measured again, since the width of a tab depends on its column.
        LineRecord& last = m_lines.back();
        last.text += pieces[0];
        uint32_t state = 0;
        last.width = EditMeasureLine(last.text, &state, m_tabWidth);
        first = 1;
    }
    m_placeholder = false;
    for (size_t i = first; i < pieces.size(); ++i)
        Append(pieces[i], 0, true);
    m_continueLastLine = !EndsWithLineEnd(text);
    // Trims to one below the cap: 1005 lines lose 6 and leave 999, so one AppendOutputLine then
    // fits without a removal.
    if (LineCount() >= kLineCap)
        RemoveOldest(LineCount() - (kLineCap - 1));
    m_caretLine = LineCount() - 1;
    effect.relayout = LineCount() != before;
    effect.caretToView = true;
    return effect;
}

OutputPaneModel::Effect OutputPaneModel::AddBuildLocationLine(std::string_view text, std::string_view file, int line)
{
    Effect effect;
    DropPlaceholder();
    if (!file.empty()) {
        // The line and its location are added under one check, so line number n leads to entry n
        // of the build list, provided both started empty together and the maximum is not above the
        // list's 255.
        if (m_entryCount < m_maximum) {
            Append(LocationText(text, file, line), ++m_entryCount, false);
            OutAddBuildLocation(std::string(file), line);
        }
    } else {
        Append(text, 0, false);
    }
    if (m_lines.empty()) {
        // Nothing was added to an empty pane: it keeps its placeholder.
        m_lines.emplace_back();
        m_placeholder = true;
    }
    m_caretLine = LineCount() - 1;
    effect.relayout = true;
    effect.caretToView = true;
    return effect;
}

void OutputPaneModel::AddLocationLine(std::string_view text, std::string_view file, int line)
{
    DropPlaceholder();
    if (!file.empty()) {
        // Takes a number but records no location, so the list behind the pane has to be filled
        // elsewhere in the same order.
        if (m_entryCount < m_maximum)
            Append(LocationText(text, file, line), ++m_entryCount, false);
    } else {
        Append(text, 0, false);
    }
    if (m_lines.empty()) {
        m_lines.emplace_back();
        m_placeholder = true;
    }
}

OutputPaneModel::Effect OutputPaneModel::SetOutputText(std::string_view text)
{
    Effect effect;
    // Empty text leaves the pane as it was; ClearOutput is what empties it.
    if (text.empty())
        return effect;
    // The old lines go before the text is split, so the text must not view one of them.
    m_lines.clear();
    m_placeholder = false;
    for (const std::string& piece : SplitLines(text))
        Append(piece, 0, true);
    if (m_lines.empty()) {
        m_lines.emplace_back();
        m_placeholder = true;
    }
    m_continueLastLine = !EndsWithLineEnd(text);
    // The new lines all have number 0, so the moves find no target until numbered lines are added,
    // counting from 1 again.
    m_entryCount = 0;
    m_currentEntryLine = -1;
    m_caretLine = 0;
    effect.selectDebugPage = true;
    effect.relayout = true;
    effect.caretToView = true;
    return effect;
}

void OutputPaneModel::Activate(int index, const LineRecord& line)
{
    // The callback runs before the caret and current line change. Afterwards only the index is
    // used and the callers return at once, so no iterator is touched if the callback altered the
    // lines.
    m_goto(line.number);
    m_caretLine = index;
    m_currentEntryLine = index;
}

bool OutputPaneModel::GotoNextLocation()
{
    if (!m_goto)
        return false;
    // For lines numbered 0, 1, 0, 2 and no current entry, successive calls stop at index 1, then
    // 3, then return false with index 3 still current; there is no wrapping.
    const int from = m_currentEntryLine < 0 ? 0 : m_currentEntryLine + 1;
    int index = 0;
    for (const LineRecord& line : m_lines) {
        if (index >= from && line.number > 0) {
            Activate(index, line);
            return true;
        }
        ++index;
    }
    return false;
}

bool OutputPaneModel::GotoPrevLocation()
{
    if (!m_goto || m_currentEntryLine <= 0)
        return false;
    // The loop steps back before it looks, so the current line itself is skipped: from index 3 it
    // tries 2, then 1.
    int index = std::min(m_currentEntryLine, LineCount());
    for (auto it = std::next(m_lines.begin(), index); it != m_lines.begin();) {
        --it;
        --index;
        if (it->number > 0) {
            Activate(index, *it);
            return true;
        }
    }
    return false;
}

bool OutputPaneModel::ActivateLine(int line)
{
    if (!m_goto || line < 0 || line >= LineCount())
        return false;
    const LineRecord& record = *std::next(m_lines.begin(), line);
    if (record.number <= 0)
        return false;
    Activate(line, record);
    return true;
}

OutputPaneModel::Effect OutputPaneModel::HandleNotify(const Notification& n)
{
    Effect effect;
    // The code's value is not the entry number: code 7 on a pane without entries adds entry 1 if
    // the maximum allows it.
    if (n.code > 0) {
        AppendNumberedLine(n.text);
        return effect;
    }
    switch (n.code) {
    case kPanePlainLine: AppendPlainLine(n.text); break;
    case kPaneAppendLine: return AppendOutputLine(n.text);
    case kPaneNextLocation:
        if (GotoNextLocation()) {
            effect.caretToView = true;
            effect.relayout = true;
        }
        break;
    case kPaneClear:
        ClearOutput();
        effect.relayout = true;
        break;
    case kPaneSelectPage: effect.selectPage = true; break;
    case kPaneAppendText: return AppendOutputText(n.text);
    case kPaneBuildLocation: return AddBuildLocationLine(n.text, n.file, static_cast<int>(n.lparam));
    case kPaneSetText: return SetOutputText(n.text);
    default: break;
    }
    return effect;
}
