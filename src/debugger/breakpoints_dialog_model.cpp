/*
 * Runs the dialog's commands directly on g_BreakpointTable, so a change takes effect at once and
 * nothing is held back for a later confirmation. Fill copies the used rows into two parallel
 * lists, the texts and their table rows; the selection is a position in them, so commands that
 * change a row fill them again. Changing the type or the hardware choice of an armed row disarms
 * it under the old setting and then arms it under the new one. ApplyCheckMode works out which
 * checks are usable and may also rewrite the row's own flags.
 */
#include "debugger/breakpoints_dialog_model.h"

#include <cstdio>

#include "debugger/breakpoints.h"
#include "debugger/debug_target.h"

namespace {

std::string FileName(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int ProjectIndexOfRow(int row)
{
    const int file = g_BreakpointTable[row].file;
    return file >= 0 && file < kBreakpointFilesMax ? g_BreakpointFileProject[file] : -1;
}

// A failed arming clears the row's enabled bit.
void Rearm(int row)
{
    if (!DbgArmBreakpoint(row))
        g_BreakpointTable[row].enabled = false;
}

}  // namespace

std::string CBreakpointsDlgModel::ItemText(int row)
{
    const BreakpointEntry& e = g_BreakpointTable[row];
    const std::string name = e.file >= 0 && e.file < static_cast<int>(g_BreakpointFiles.size())
                                 ? FileName(g_BreakpointFiles[static_cast<size_t>(e.file)])
                                 : std::string();
    // Longer text is cut to fit, so a very long file name can push the line number out.
    char text[400];
    if (e.type == kBreakCountTrigger)
        std::snprintf(text, sizeof text, "%c%c {%s} .%u count %d", e.enabled ? '+' : '-', e.hardware ? 'H' : 'S',
                      name.c_str(), e.line, e.count);
    else
        std::snprintf(text, sizeof text, "%c%c {%s} .%u", e.enabled ? '+' : '-', e.hardware ? 'H' : 'S',
                      name.c_str(), e.line);
    return text;
}

int CBreakpointsDlgModel::RowAt(int position) const
{
    return position >= 0 && position < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(position)] : -1;
}

void CBreakpointsDlgModel::Fill()
{
    m_items.clear();
    m_rows.clear();
    for (int r = 0; r < kBreakpointRows; ++r)
        if (g_BreakpointTable[r].line != 0) {
            m_items.push_back(ItemText(r));
            m_rows.push_back(r);
        }
    // The position is kept when it still exists, even if another row now stands there.
    if (m_state.selection >= static_cast<int>(m_items.size()))
        m_state.selection = -1;
    m_state.removeAllEnabled = !m_items.empty();
}

void CBreakpointsDlgModel::Init()
{
    Fill();
    m_state.selection = m_items.empty() ? -1 : 0;
    ApplySelection();
}

void CBreakpointsDlgModel::Select(int position)
{
    m_state.selection = position >= 0 && position < static_cast<int>(m_items.size()) ? position : -1;
    ApplySelection();
}

void CBreakpointsDlgModel::ApplySelection()
{
    const int row = SelectedRow();
    m_state.typeIndex = row < 0 ? 0 : g_BreakpointTable[row].type;
    m_state.removeEnabled = m_state.editCodeEnabled = row >= 0;
    m_state.removeAllEnabled = !m_items.empty();
    // Passing the row's own type rearms nothing and only brings the count and the checks up to
    // date.
    ApplyType(m_state.typeIndex);
}

void CBreakpointsDlgModel::ChooseType(int type)
{
    if (type == kBreakSingle || type == kBreakCountTrigger)
        ApplyType(type);
}

void CBreakpointsDlgModel::ApplyType(int type)
{
    const int row = SelectedRow();
    if (row < 0) {
        m_state.countVisible = false;
        m_state.enableEnabled = m_state.useHwEnabled = false;
        return;
    }
    BreakpointEntry& e = g_BreakpointTable[row];
    m_state.typeIndex = type;
    if (type != e.type) {
        const bool armed = e.enabled && DbgBreakpointsBound();
        // The type decides which release call DbgDisarmBreakpoint makes, so the row must still
        // carry the old one here.
        if (armed)
            DbgDisarmBreakpoint(row);
        e.type = type;
        if (armed)
            Rearm(row);
    }
    m_state.countVisible = type == kBreakCountTrigger;
    m_state.countText = std::to_string(e.count);
    ApplyCheckMode(row);
    // The check rules may just have changed the row's flags, which the list text shows as its
    // first two characters.
    Fill();
}

// Picks one of four modes: 0 the row cannot be enabled, 1 hardware or software may be chosen, 2
// hardware is forced, 3 software is forced.
void CBreakpointsDlgModel::ApplyCheckMode(int row)
{
    BreakpointEntry& e = g_BreakpointTable[row];
    int mode;
    if (!DbgBreakpointsBound()) {
        mode = DbgBreaks().SwBreaksDisabled() ? 2 : 3;
    } else {
        const int k = DbgBreaks().ClassifyLine(ProjectIndexOfRow(row), static_cast<int>(e.line));
        const bool counted = e.type == kBreakCountTrigger;
        const bool can = counted ? DbgBreaks().CanUseCountedBreak() : DbgBreaks().CanUseSwBreaks();
        const bool free = counted ? DbgBreaks().HasFreeHwSlot() : DbgBreaks().HasFreeRange();
        // Bit 2 of k is needed for a software break and bit 1, with a free resource, for a
        // hardware one. For a disabled row with software breaks usable and a resource free, k = 3
        // gives mode 1, k = 1 gives mode 2 and k = 2 gives mode 3.
        const bool ok = can && (k & 2);
        // An enabled hardware row already holds its resource, so whether another one is free does
        // not matter.
        if (e.enabled && e.hardware)
            mode = ok ? 1 : 2;
        else if (k == 0)
            mode = 0;
        else if (e.enabled && counted)
            mode = (k & 1) && free ? 1 : 3;
        else if ((k & 1) && free)
            mode = ok ? 1 : 2;
        else
            mode = ok ? 3 : 0;
    }
    switch (mode) {
    case 0:
        m_state.enableEnabled = m_state.enableChecked = false;
        e.enabled = false;
        m_state.useHwEnabled = false;
        e.hardware = DbgBreaks().SwBreaksDisabled() != 0;
        break;
    case 1:
        m_state.enableEnabled = m_state.useHwEnabled = true;
        break;
    case 2:
        m_state.enableEnabled = true;
        m_state.useHwEnabled = false;
        e.hardware = true;
        break;
    default:
        m_state.enableEnabled = true;
        m_state.useHwEnabled = false;
        e.hardware = false;
        break;
    }
    // Read back after the switch because the modes may have changed both flags.
    m_state.enableChecked = e.enabled;
    m_state.useHwChecked = e.hardware;
}

void CBreakpointsDlgModel::SetEnable(bool checked)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    BreakpointEntry& e = g_BreakpointTable[row];
    if (!DbgBreakpointsBound()) {
        // Nothing can be armed yet; DbgBindAllBreakpoints picks the flag up later.
        e.enabled = checked;
    } else if (!checked && e.enabled) {
        e.enabled = false;
        DbgDisarmBreakpoint(row);
    } else if (checked && !e.enabled) {
        e.enabled = true;
        Rearm(row);
    }
    // Rearm clears the flag when arming fails, so the check shows the row's state and not the
    // requested one.
    m_state.enableChecked = e.enabled;
    DbgRefreshBreakpointMarkers(row);
    Fill();
}

void CBreakpointsDlgModel::SetUseHw(bool checked)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    BreakpointEntry& e = g_BreakpointTable[row];
    const bool armed = e.enabled && DbgBreakpointsBound();
    // The old hardware flag selects what is released, so this comes before the assignment.
    if (armed)
        DbgDisarmBreakpoint(row);
    e.hardware = checked;
    if (armed)
        Rearm(row);
    // Arming may have fallen back to the other kind, so the flag is taken from the row again.
    m_state.useHwChecked = e.hardware;
    m_state.enableChecked = e.enabled;
    if (e.enabled)
        DbgRefreshBreakpointMarkers(row);
    Fill();
}

void CBreakpointsDlgModel::EditCount(const std::string& text)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    BreakpointEntry& e = g_BreakpointTable[row];
    int value = 0;
    // Four digits keep the value at 9999 or less, so it cannot overflow. "0016" is accepted as 16,
    // while "300" is above the maximum and puts the old count back.
    bool number = !text.empty() && text.size() <= 4;
    for (char c : text) {
        if (c < '0' || c > '9') {
            number = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (!number || value < kBreakpointCountMin || value > kBreakpointCountMax) {
        m_state.countText = std::to_string(e.count);
        return;
    }
    m_state.countText = text;
    if (value == e.count)
        return;
    e.count = value;
    // A row that is not armed only stores the count. For a software row DbgCountTriggerHit reads
    // the count from the table at each hit, so just its passes need a restart.
    if (e.enabled && DbgBreakpointsBound()) {
        if (e.hardware)
            DbgBreaks().SetPassCount(value);
        else if (e.slot > 0 && e.slot < 32)
            g_CountTriggers[e.slot] = static_cast<uint32_t>(row);  // the pass counter starts again
    }
    Fill();
}

void CBreakpointsDlgModel::Remove()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The row's marks go even after an edit that was not built yet: the next run's image still carries them.
    DbgDisarmBreakpoint(row);
    // Cleared only after disarming, which needs the line to find the marks.
    g_BreakpointTable[row].line = 0;
    // Taken before Fill shortens the list. Removing position 2 of three items makes Fill drop the
    // selection, and it then moves to position 1; removing the only item leaves -1.
    const bool wasLast = m_state.selection == static_cast<int>(m_items.size()) - 1;
    DbgRefreshBreakpointMarkers(row);
    Fill();
    if (wasLast)
        m_state.selection = static_cast<int>(m_items.size()) - 1;
    ApplySelection();
}

void CBreakpointsDlgModel::RemoveAll()
{
    DbgRemoveAllBreakpoints();
    Fill();
    m_state.selection = -1;
    ApplySelection();
}

bool CBreakpointsDlgModel::EditCode(std::string* path, int* line) const
{
    const int row = SelectedRow();
    if (row < 0)
        return false;
    const BreakpointEntry& e = g_BreakpointTable[row];
    // On false neither output is written.
    if (e.file < 0 || e.file >= static_cast<int>(g_BreakpointFiles.size()))
        return false;
    *path = g_BreakpointFiles[static_cast<size_t>(e.file)];
    *line = static_cast<int>(e.line);
    return true;
}
