// What the memory dump window shows and does, without a display: rows of hexadecimal units (bytes, 16-bit or
// 32-bit words) after an address column, over a Memory bar page's data callback or a binary file's bytes; the
// row geometry that a new size gives (with or without horizontal scrolling), the digits typed over a unit, the
// texts and colours of the visible rows and the group marks. The Qt view (debugger/ui/mem_dump_view.h) paints from
// it and forwards its size, keys and characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/target_values_pages.h"
#include "debugger/text_view_state.h"

// The unit formats: digits per unit.
enum : int { kDumpBytes = 2, kDumpShorts = 4, kDumpLongs = 8 };

// A run of one colour in a row, drawn at its column (in characters from the left edge).
struct DumpRun {
    int column = 0;
    std::string text;
    bool changed = false;  // RGB(255, 0, 0), else black
};

// A group mark: the column of the blank it stands in and its colour (RGB).
struct DumpGroupMark {
    int column = 0;
    uint32_t rgb = 0;
};

class MemDumpModel {
public:
    explicit MemDumpModel(Text2ViewState& view) : m_view(view) {}

    // The source: a page callback (bar page) or a file's bytes (file window).
    void SetCallback(DbgPageDataFn callback) { m_callback = callback; }
    DbgPageDataFn Callback() const { return m_callback; }
    void SetData(const uint8_t* data, size_t size);

    // Address digits a (0: chosen from the unit count) and unit format f (2, 4 or 8; 0 leaves the units).
    void SetFormat(int addressDigits, int unitFormat);
    // Size and format asked of the callback (code 8) and applied; then the size handling.
    void ReloadFromSource();
    // The size handling with the client size in pixels; nothing while there are no units or the area is empty.
    void Resize(int width, int height);
    // Again with the last size (after a change of format or of horizontal scrolling).
    void Relayout() { Resize(m_view.clientWidth, m_view.clientHeight); }
    // The caret on the first digit of the unit, shown.
    void GoToAddress(int unit);
    // A typed character over the caret's digit (bar pages only); true when a unit was written.
    bool TypeChar(char c);

    // Before a paint: a bar page is told which units the visible rows read (code 10).
    void BeginPaint();
    // The runs of a visible row (screen row 0 is the top row); empty past the content.
    std::vector<DumpRun> RowRuns(int screenRow) const;
    // The group marks of a row, in the blanks before every fourth unit after unit 0 of the row.
    std::vector<DumpGroupMark> GroupMarks() const;

    int UnitCount() const { return m_unitCount; }
    int Size() const { return m_size; }
    int UnitsPerRow() const { return m_unitsPerRow; }
    int AddressDigits() const { return m_addressDigits; }
    int UnitDigits() const { return m_unitDigits; }
    bool UseHorzScroll() const { return m_useHorzScroll != 0; }
    void SetUseHorzScroll(bool on) { m_useHorzScroll = on ? 1 : 0; }
    std::int32_t& HorzScrollWord() { return m_useHorzScroll; }
    bool CachedReads() const { return m_cachedReads != 0; }
    // The unit under the caret and its digit, -1 when the caret is not on a unit's digit inside the space.
    int CaretUnit(int* digit = nullptr) const;

    // The units per row that horizontal scrolling rounds the fitting units up to.
    static int RoundUnitsPerRow(int fitting);

private:
    // Unit index, its value and state (0 unreadable, 1, 2 changed).
    uint32_t ReadUnit(int index, int* state) const;

    Text2ViewState& m_view;
    int m_unitCount = 0;
    int m_size = 0;
    const uint8_t* m_data = nullptr;
    DbgPageDataFn m_callback = nullptr;
    std::int32_t m_useHorzScroll = 1;
    int m_cachedReads = 0;
    int m_addressDigits = 4;
    int m_unitDigits = 2;
    int m_unitsPerRow = 16;
};
