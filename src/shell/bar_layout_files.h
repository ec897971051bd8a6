// The bar layout files, without any window: the sizing-bar list with its three sizes per bar (the .LC2 and .LC3
// archives) and the frame's dock-state record (.LC1). The docking bars themselves are widgets (dock_bars.h); they
// take part here through the small SizingBar interface, so that the files can be written, read, refused and fuzzed
// without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive.h"

struct BarSize {
    std::int32_t cx = 200;
    std::int32_t cy = 200;
    bool operator==(const BarSize&) const = default;
};

// One bar of the sizing-bar list: its control id, its sizes when docked at the top or bottom (horizontal), at the
// left or right (vertical) and floating, and the state of its pages that travels with them.
class SizingBar {
public:
    virtual ~SizingBar() = default;
    virtual int BarId() const = 0;
    // Stores or loads what follows the sizes; 0 refuses the record (and ends the reading of the list there).
    virtual int SerializeExtraState(Archive& ar) { return 1; }

    BarSize horz, vert, floating;
};

// The bar's record: id, the three sizes and its extra state. Loading a record of another id touches nothing and
// returns 0; otherwise the sizes are taken as they are and the extra state's answer is returned.
int SerializeSizes(SizingBar& bar, Archive& ar);

// The list of every sizing bar in creation order, with the layout version its archive carries.
class CSizingBarList : public ArchiveObject {
public:
    static constexpr std::int32_t kVersion = 18;

    void Add(SizingBar* bar) { m_bars.push_back(bar); }
    void Clear() { m_bars.clear(); }
    const std::vector<SizingBar*>& Bars() const { return m_bars; }

    // Storing writes the version, the count and every record. Loading stops at once on another version or count
    // (nothing changes) and at the first refused record (the bars before it keep what they read); both count as
    // read. The end of the data before that is an ArchiveError (a failed read).
    void Serialize(Archive& ar) override;
    // Whether the last load went through every record.
    bool LoadedAll() const { return m_loadedAll; }

private:
    std::vector<SizingBar*> m_bars;
    bool m_loadedAll = false;
};

extern CSizingBarList g_SizingBars;

// The bar mode: 0 until the first switch; 2 no project, 3 a project open, 4 a debug session.
extern int g_BarMode;

// The frame's dock state as the .LC1 file holds it: a version, then each bar (toolbars and docking bars) with its
// visibility, dock side, floating state and geometry, then the window layout's own bytes.
struct DockBarRecord {
    std::int32_t id = 0;
    std::int32_t visible = 0;
    std::int32_t side = 0;      // 0 left, 1 right, 2 top, 3 bottom (4 none)
    std::int32_t floating = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // floating geometry
    bool operator==(const DockBarRecord&) const = default;
};

class DockState : public ArchiveObject {
public:
    static constexpr std::int32_t kVersion = 1;
    // Beyond any frame's number of bars: a count above it is a broken file.
    static constexpr std::int32_t kMaxBars = 64;
    static constexpr std::int32_t kMaxLayoutBytes = 1 << 20;

    void Serialize(Archive& ar) override;

    std::vector<DockBarRecord> bars;
    std::string layout;  // the window layout's saved state
};

// 1 when every id a dock state names (taken by its low 16 bits) is one of the known bars.
int DockStateNamesOnly(const DockState& state, const std::vector<int>& knownIds);
