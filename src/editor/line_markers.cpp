/*
 * Ties the entries of the location lists to lines through one fixed table of 32-bit slots. A
 * line's state holds its slot number counted from 1, and each of the slot's four bytes holds entry
 * + 1 for one kind of location, so a 0 byte means no entry. Attaching fills the bytes from a
 * source, the sync functions walk the lines and report where each marker now stands, and detaching
 * reports the breakpoints a last time and frees the slots. The table and its cursor are shared by
 * all line lists.
 */
#include "editor/line_markers.h"

#include <cstddef>
#include <iterator>
#include <vector>

#include "platform/editor_services.h"
#include "platform/service_slot.h"

uint32_t g_LineMarkers[kLineMarkerSlotCount];
int g_LineMarkerCursor = 0;
// Indexed by kind, for the build and the two find lists. The values are compared with slot bytes,
// which run from 0 to 255, so -1 matches no line.
int g_CurrentLocation[3] = {-1, -1, -1};

namespace {

// Detaching also clears these state bits of every line (bits 0-9 and 25-28).
constexpr uint32_t kDetachClearBits = kLineMarkerSlotMask | 0x1E000000u;
constexpr uint32_t kMaxEntryInByte = 254;  // entry + 1 must fit the byte

// Stands for an empty list: the line number 0 ends the loop in EditAttachMarkers at once.
class NoLocations : public MarkerLocationSource {
public:
    int Next(int* entry) override
    {
        *entry = 0;
        return 0;
    }
    void ShareMarker(int) override {}
};

ServiceSlot<LineMarkerClients, LineMarkerClients> g_clientsSlot;

// Null when the line has no slot or its number lies outside the table, so callers need no range
// check of their own.
uint32_t* SlotOf(const LineRecord& line)
{
    const int slot = line.MarkerSlot();
    if (slot < 1 || slot > kLineMarkerSlotCount)
        return nullptr;
    return &g_LineMarkers[slot - 1];
}

void GiveUpSlot(LineRecord& line)
{
    line.state &= kLineKeepOnSlotClear;
}

}  // namespace

std::unique_ptr<MarkerLocationSource> LineMarkerClients::Locations(int, const std::string&)
{
    return std::make_unique<NoLocations>();
}

LineMarkerClients* SetLineMarkerClients(LineMarkerClients* clients)
{
    return g_clientsSlot.Install(clients);
}

LineMarkerClients& MarkerClients()
{
    return g_clientsSlot.Current();
}

void ChainedMarkerClients::Install()
{
    // The flag is set before the chain is searched, so a second call does nothing, whichever way
    // the first one ended.
    if (installed_)
        return;
    installed_ = true;
    // Put in place directly already (on their own or under clients installed after them): the chain stays as it is.
    for (LineMarkerClients* c = &MarkerClients(); c != nullptr;) {
        if (c == this)
            return;
        // Only a ChainedMarkerClients has a `before` to follow, so the walk ends at the first
        // clients of another type.
        const auto* chained = dynamic_cast<const ChainedMarkerClients*>(c);
        c = chained != nullptr ? chained->before : nullptr;
    }
    before = SetLineMarkerClients(this);
}

MarkerByte EditMarkerByteOf(int kind)
{
    switch (kind) {
    case kLocationBuild: return {0x000000FFu, 0};
    case kLocationBreakpoint: return {0x0000FF00u, 8};
    case kLocationFind1: return {0x00FF0000u, 16};
    default: return {0xFF000000u, 24};
    }
}

void EditResetLineMarkers()
{
    for (uint32_t& slot : g_LineMarkers)
        slot = 0;
    g_LineMarkerCursor = 0;
    EditClearCurrentLocations();
}

uint32_t* EditGetMarkerSlot(LineRecord& line)
{
    if (uint32_t* slot = SlotOf(line))
        return slot;
    // The cursor is left one past the slot last handed out and can therefore equal the table size;
    // it then starts again at 0.
    int j = g_LineMarkerCursor >= kLineMarkerSlotCount || g_LineMarkerCursor < 0 ? 0 : g_LineMarkerCursor;
    // Goes round the table once at most. A slot counts as free while its value is 0, so the caller
    // has to store something other than 0 in it, or the next search may hand it out again.
    for (int tried = 0; tried < kLineMarkerSlotCount; ++tried) {
        if (g_LineMarkers[j] == 0) {
            line.state = (line.state & ~kLineMarkerSlotMask) | static_cast<uint32_t>(j + 1);
            g_LineMarkerCursor = j + 1;
            return &g_LineMarkers[j];
        }
        j = (j + 1) % kLineMarkerSlotCount;
    }
    // The table is full: the line's state is untouched and j is back where it started.
    g_LineMarkerCursor = j;
    return nullptr;
}

void EditSetMarkerByte(LineRecord& line, uint32_t value, uint32_t mask, int shift)
{
    if (value != 0) {
        // Only the byte of this kind changes: value 5 with shift 16 turns 0x00000002 into
        // 0x00050002. With a full table the marker is not stored and the caller is not told.
        if (uint32_t* slot = EditGetMarkerSlot(line))
            *slot = (*slot & ~mask) | ((value << shift) & mask);
        return;
    }
    uint32_t* slot = SlotOf(line);
    if (slot == nullptr)
        return;
    *slot &= ~mask;
    // An empty slot is free for any other line to claim, so this line gives it up in the same
    // step.
    if (*slot == 0)
        GiveUpSlot(line);
}

int EditQueryMarker(const LineRecord& line, int kind)
{
    const uint32_t* slot = SlotOf(line);
    if (slot == nullptr)
        return 0;
    const auto byteOf = [&](int k) {
        const MarkerByte b = EditMarkerByteOf(k);
        return static_cast<int>((*slot & b.mask) >> b.shift);
    };
    const auto isCurrent = [&](int k) { return byteOf(k) == g_CurrentLocation[k] ? 1 : 0; };
    switch (kind) {
    case kLocationBuild:
    case kLocationFind1:
    case kLocationFind2: return isCurrent(kind);
    case kLocationBreakpoint: return byteOf(kLocationBreakpoint);
    default:
        // Any other kind asks for everything at once: bits 0 to 2 say whether the line is current
        // in the build and the two find lists, and the breakpoint byte follows from bit 3. A line
        // current in the first find list with breakpoint byte 2 gives 2 | 16 = 18.
        return isCurrent(kLocationBuild) | isCurrent(kLocationFind1) << 1 | isCurrent(kLocationFind2) << 2 |
               byteOf(kLocationBreakpoint) << 3;
    }
}

void EditClearCurrentLocations()
{
    for (int& c : g_CurrentLocation)
        c = -1;
}

void EditClearMarkerKind(uint32_t kind)
{
    uint32_t keep;
    // Above 3 the argument is no kind but the mask of bits to keep: 0xFF00 leaves just the
    // breakpoint bytes. The current locations stay as they are in this case.
    if (kind > 3) {
        keep = kind;
    } else {
        // Clearing any one of the other lists resets the current location of all three.
        if (kind != kLocationBreakpoint)
            EditClearCurrentLocations();
        keep = ~EditMarkerByteOf(static_cast<int>(kind)).mask;
    }
    for (uint32_t& slot : g_LineMarkers)
        slot &= keep;
}

void EditAttachMarkers(CLineList& lines, MarkerLocationSource& source, int kind, bool reattach, bool reportMissing)
{
    const MarkerByte b = EditMarkerByteOf(kind);
    // The lines by number: every kIndexStep-th line's position, so that a large file costs a small index and a
    // location at most a short walk. A reattach clears every line's byte first and makes the index on the way;
    // otherwise the first location that names a line makes it, so that a file without locations of this kind
    // costs no walk over its lines.
    constexpr size_t kIndexStep = 64;
    std::vector<LinePosition> every;
    const size_t count = lines.size();
    bool indexed = false;
    const auto index = [&] {
        if (indexed)
            return;
        indexed = true;
        every.reserve(count / kIndexStep + 1);
        size_t n = 0;
        for (auto it = lines.begin(); it != lines.end(); ++it, ++n) {
            if (n % kIndexStep == 0)
                every.push_back(it);
            if (reattach)
                EditSetMarkerByte(*it, 0, b.mask, b.shift);
        }
    };
    // Without this call a source that names no line would leave the old bytes in place, as index()
    // otherwise runs only at the first positive line number.
    if (reattach)
        index();
    for (;;) {
        int entry = 0;
        const int lineNo = source.Next(&entry);
        if (lineNo == 0)
            break;
        if (lineNo < 0)
            continue;
        index();
        if (static_cast<size_t>(lineNo) > count) {
            if (reportMissing)
                source.Missing(entry);
            continue;
        }
        const size_t at = static_cast<size_t>(lineNo) - 1;
        LineRecord& line = *std::next(every[at / kIndexStep], static_cast<std::ptrdiff_t>(at % kIndexStep));
        const uint32_t* slot = SlotOf(line);
        const uint32_t existing = slot ? (*slot & b.mask) >> b.shift : 0;
        // The first entry to name a line keeps the byte; a later one is skipped, and the source is
        // told which entry holds the marker.
        if (existing != 0) {
            source.ShareMarker(static_cast<int>(existing) - 1);
            continue;
        }
        if (entry < 0 || static_cast<uint32_t>(entry) > kMaxEntryInByte)
            continue;  // does not fit the byte; the list keeps the entry and jumps use its stored line
        EditSetMarkerByte(line, static_cast<uint32_t>(entry) + 1, b.mask, b.shift);
    }
}

void EditAttachAllMarkers(CLineList& lines, const std::string& path)
{
    static const int kOrder[] = {kLocationBreakpoint, kLocationBuild, kLocationFind1, kLocationFind2};
    for (int kind : kOrder) {
        // A null source is allowed and leaves out its kind.
        std::unique_ptr<MarkerLocationSource> source = MarkerClients().Locations(kind, path);
        if (source)
            EditAttachMarkers(lines, *source, kind, false, true);
    }
}

void EditSyncLocationsAfterSave(CLineList& lines, const std::string& path, int projectIndex, int nextLineNumber)
{
    LineMarkerClients& clients = MarkerClients();
    // The clearing has to come before the walk, which then sets a line only for entries whose
    // marker is still on one.
    clients.ClearFileLines(kLocationBreakpoint, path);
    for (int kind = kLocationBuild; kind <= kLocationFind2; ++kind)
        clients.ClearFileLines(kind, path);
    int i = 0;
    for (const LineRecord& line : lines) {
        ++i;
        const uint32_t* slot = SlotOf(line);
        if (slot == nullptr)
            continue;
        for (int kind = kLocationBuild; kind <= kLocationBreakpoint; ++kind) {
            const MarkerByte b = EditMarkerByteOf(kind);
            const int value = static_cast<int>((*slot & b.mask) >> b.shift);
            if (value != 0)
                clients.SetItemLine(kind, value - 1, i, kind == kLocationBreakpoint ? 1 : 0);
        }
    }
    if (g_TrackLineEdits && projectIndex != -1) {
        // Maps the number a line carries to its present position, with 0 for numbers no line has
        // any more. With nextLineNumber 4 and the lines numbered 1 and 3 left, the result is 0, 1,
        // 0, 2. Numbers outside the vector are passed over.
        std::vector<int> oldToNew(nextLineNumber > 0 ? static_cast<size_t>(nextLineNumber) : 0, 0);
        i = 0;
        for (const LineRecord& line : lines) {
            ++i;
            if (line.number > 0 && static_cast<size_t>(line.number) < oldToNew.size())
                oldToNew[static_cast<size_t>(line.number)] = i;
        }
        clients.RemapSourceLines(projectIndex, oldToNew);
    }
}

// The breakpoint part of the sync on its own: positions are counted from the list, and the other
// kinds and the slots stay untouched.
void EditSyncBreakpointLines(CLineList& lines, const std::string& path)
{
    LineMarkerClients& clients = MarkerClients();
    clients.ClearFileLines(kLocationBreakpoint, path);
    const MarkerByte b = EditMarkerByteOf(kLocationBreakpoint);
    int i = 0;
    for (const LineRecord& line : lines) {
        ++i;
        if (const uint32_t* slot = SlotOf(line)) {
            const int value = static_cast<int>((*slot & b.mask) >> b.shift);
            if (value != 0)
                clients.SetItemLine(kLocationBreakpoint, value - 1, i, 0);
        }
    }
}

void EditDetachMarkers(CLineList& lines, const std::string& path)
{
    LineMarkerClients& clients = MarkerClients();
    clients.ClearFileLines(kLocationBreakpoint, path);
    const MarkerByte b = EditMarkerByteOf(kLocationBreakpoint);
    for (LineRecord& line : lines) {
        if (uint32_t* slot = SlotOf(line)) {
            const int value = static_cast<int>((*slot & b.mask) >> b.shift);
            // Passes the number stored in the line, where the two sync functions pass the counted
            // position.
            if (value != 0)
                clients.SetItemLine(kLocationBreakpoint, value - 1, line.number, 3);
            // No line names the slot any more: it is freed, or a file opened and closed again and again would
            // use up the table (nothing clears the breakpoint bytes by kind).
            *slot = 0;
        }
        // Has to follow the SlotOf call above, which reads the slot number from these bits. Lines
        // without a slot are cleared as well.
        line.state &= ~kDetachClearBits;
    }
}
