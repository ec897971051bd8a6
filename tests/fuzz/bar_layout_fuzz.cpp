// The bar layout files. Any bytes are taken as:
// - a sizes archive (.LC2 or .LC3) for seven bars shaped as the main frame's (the current page, then a view id and
//   a word of state per page): a load of another version or bar count changes nothing; a load that goes through
//   every record, stored again, gives back exactly the bytes it read; whatever happens, storing the bars gives an
//   archive that loads whole again;
// - a dock state (.LC1): a load either fails and leaves the state as it was, or, stored again, gives back exactly
//   the bytes it read; the check of its bar ids never passes a record whose id names no bar.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "platform/archive.h"
#include "shell/bar_layout_files.h"

namespace {

// A bar with pages, each keeping one word; a page index beyond the pages or a view id other than 0 refuses.
class PlainBar : public SizingBar {
public:
    PlainBar(int id, int pages) : m_id(id), m_words(static_cast<std::size_t>(pages), 0) {}
    int BarId() const override { return m_id; }
    int SerializeExtraState(Archive& ar) override
    {
        if (m_words.empty())
            return 1;
        if (ar.IsStoring()) {
            ar << m_current;
            for (std::int32_t w : m_words)
                ar << std::int32_t{0} << w;
            return 1;
        }
        std::int32_t page = 0;
        ar >> page;
        if (page < 0 || page >= static_cast<std::int32_t>(m_words.size()))
            return 0;
        m_current = page;
        for (std::int32_t& w : m_words) {
            std::int32_t id = 0;
            ar >> id;
            if (id != 0)
                return 0;
            ar >> w;
        }
        return 1;
    }

private:
    int m_id;
    std::int32_t m_current = 0;
    std::vector<std::int32_t> m_words;
};

std::string Store(ArchiveObject& object)
{
    Archive ar = Archive::ForStoring();
    object.Serialize(ar);
    return ar.bytes();
}

void CheckSizes(const std::string& bytes)
{
    std::vector<PlainBar> bars{{382, 5}, {383, 4}, {386, 6}, {384, 1}, {380, 3}, {388, 0}, {385, 3}};
    CSizingBarList list;
    for (PlainBar& b : bars)
        list.Add(&b);
    const std::string before = Store(list);
    Archive ar = Archive::ForLoading(bytes);
    bool failed = false;
    try {
        list.Serialize(ar);
    } catch (const ArchiveError&) {
        failed = true;
    }
    const std::string after = Store(list);
    if (!failed && list.LoadedAll()) {
        FUZZ_CHECK(after.size() <= bytes.size() && bytes.compare(0, after.size(), after) == 0,
                   "a whole load stored again differs from what was read");
    }
    const bool header = bytes.size() >= 8 && bytes.compare(0, 8, before.substr(0, 8)) == 0;
    if (!header && bytes.size() >= 8)
        FUZZ_CHECK(after == before, "a load of another version or count changed the bars");
    CSizingBarList again;
    std::vector<PlainBar> copies = bars;
    for (PlainBar& b : copies)
        again.Add(&b);
    Archive in = Archive::ForLoading(after);
    again.Serialize(in);
    FUZZ_CHECK(again.LoadedAll() && Store(again) == after, "a stored layout does not load whole again");
}

void CheckDockState(const std::string& bytes)
{
    DockState state;
    state.bars = {DockBarRecord{382, 1, 3, 0, 1, 2, 3, 4}};
    state.layout = "before";
    const std::string before = Store(state);
    Archive ar = Archive::ForLoading(bytes);
    try {
        state.Serialize(ar);
    } catch (const ArchiveError&) {
        FUZZ_CHECK(Store(state) == before, "a failed dock-state load changed the state");
        return;
    }
    const std::string after = Store(state);
    FUZZ_CHECK(after.size() <= bytes.size() && bytes.compare(0, after.size(), after) == 0,
               "a dock state stored again differs from what was read");
    const std::vector<int> known{380, 382, 383, 384, 385, 386, 388, 1511, 1512, 1514, 1516};
    if (DockStateNamesOnly(state, known)) {
        for (const DockBarRecord& b : state.bars) {
            bool found = false;
            for (int id : known)
                found = found || id == (b.id & 0xFFFF);
            FUZZ_CHECK(found, "a dock state naming an unknown bar passed the check");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckSizes(bytes);
    CheckDockState(bytes);
    return 0;
}
