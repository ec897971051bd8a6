// The layout of the memory dump window, without a display: rows of hexadecimal units (bytes, 16-bit or 32-bit
// words) after an address column, over a Memory bar page's data callback or a binary file's bytes; the row geometry
// that a new size gives (with or without horizontal scrolling), the digits typed over a unit, the texts and colours
// of the units and the group marks. The window's item model (debugger/ui/mem_dump_model.h) serves its rows and
// units from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "debugger/target_values_pages.h"
#include "debugger/text_view_state.h"

// The unit formats: digits per unit.
enum : int { kDumpBytes = 2, kDumpShorts = 4, kDumpLongs = 8 };

class MemDumpLayout {
public:
    explicit MemDumpLayout(Text2ViewState& view) : m_view(view) {}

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
    // The address text of a row: the index of its first visible unit, with its trailing blank.
    std::string AddressText(int row) const;
    // The text of a unit (its blank and digits, or the unreadable mark cut to the unit width) and whether it
    // changed since the last stop.
    std::string UnitText(int index, bool* changed) const;
    // The colour (RGB) of the group mark in the blank before unit k of a row; 0 for a unit without one.
    static uint32_t GroupMarkColour(int k);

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
    // The units that fit beside the fixed columns in a width of `chars` characters (at least 1), and the units per
    // row that the size handling makes of them.
    int FittingUnits(int chars) const;
    int UnitsPerRowFor(int fitting) const { return m_useHorzScroll ? RoundUnitsPerRow(fitting) : fitting; }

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
