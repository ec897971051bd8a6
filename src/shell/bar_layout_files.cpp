/*
 * Reads and writes the bar layouts as versioned archives. The two kinds treat bad data
 * differently: the sizing-bar list stops quietly and leaves LoadedAll false, while DockState
 * throws ArchiveError and keeps its old contents. DockStateNamesOnly then checks a loaded state's
 * ids against the known bars before the state is used.
 */
#include "shell/bar_layout_files.h"

#include <algorithm>

CSizingBarList g_SizingBars;
int g_BarMode = 0;

namespace {

void SerializeSize(BarSize& size, Archive& ar)
{
    if (ar.IsStoring())
        ar << size.cx << size.cy;
    else
        ar >> size.cx >> size.cy;
}

}  // namespace

int SerializeSizes(SizingBar& bar, Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(bar.BarId());
    } else {
        std::int32_t id = 0;
        ar >> id;
        if (id != bar.BarId())
            return 0;
    }
    SerializeSize(bar.horz, ar);
    SerializeSize(bar.vert, ar);
    SerializeSize(bar.floating, ar);
    return bar.SerializeExtraState(ar);
}

void CSizingBarList::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << static_cast<std::int32_t>(m_bars.size());
        for (SizingBar* bar : m_bars)
            SerializeSizes(*bar, ar);
        return;
    }
    m_loadedAll = false;
    std::int32_t version = 0, count = 0;
    ar >> version >> count;
    if (version != kVersion || count != static_cast<std::int32_t>(m_bars.size()))
        return;
    // Records carry no length, so after a refused one the start of the next is unknown and the
    // reading ends.
    for (SizingBar* bar : m_bars)
        if (!SerializeSizes(*bar, ar))
            return;
    m_loadedAll = true;
}

void DockState::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << static_cast<std::int32_t>(bars.size());
        for (const DockBarRecord& b : bars)
            ar << b.id << b.visible << b.side << b.floating << b.x << b.y << b.width << b.height;
        ar << static_cast<std::int32_t>(layout.size());
        ar.WriteBytes(layout.data(), layout.size());
        return;
    }
    std::int32_t version = 0, count = 0;
    ar >> version >> count;
    if (version != kVersion)
        throw ArchiveError("dock state of another version");
    if (count < 0 || count > kMaxBars)
        throw ArchiveError("dock state with a bad bar count");
    // Read into locals and moved over at the end, so that a throw on the way leaves bars and
    // layout untouched.
    std::vector<DockBarRecord> read(static_cast<std::size_t>(count));
    for (DockBarRecord& b : read)
        ar >> b.id >> b.visible >> b.side >> b.floating >> b.x >> b.y >> b.width >> b.height;
    std::int32_t size = 0;
    ar >> size;
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. The
    // check against Remaining refuses a size the data cannot fill before memory is taken for it.
    if (size < 0 || size > kMaxLayoutBytes || static_cast<std::size_t>(size) > ar.Remaining())
        throw ArchiveError("dock state with a bad layout size");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ar.ReadBytes(bytes.data(), bytes.size());
    bars = std::move(read);
    layout = std::move(bytes);
}

int DockStateNamesOnly(const DockState& state, const std::vector<int>& knownIds)
{
    for (const DockBarRecord& b : state.bars) {
        // An id of 0x10005 is looked up as 5. A state without bars passes, so
        // UiLoadDockStateChecked tests for that itself.
        const int id = b.id & 0xFFFF;
        if (std::find(knownIds.begin(), knownIds.end(), id) == knownIds.end())
            return 0;
    }
    return 1;
}
