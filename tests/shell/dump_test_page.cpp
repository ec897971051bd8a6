/*
 * Backs a dump window with one process-wide byte page that tests fill and then inspect. The
 * callback takes its request in `code` and overwrites it with the outcome, except after a write.
 */
#include "dump_test_page.h"

#include "debugger/target_values_pages.h"

namespace k7test {

void DumpTestPage::Fill(size_t n)
{
    bytes.resize(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint32_t>(i) & 0xFF;
    reads = 0;
    writes = 0;
    unreadable = -1;
}

DumpTestPage& TheDumpTestPage()
{
    static DumpTestPage page;
    return page;
}

void DumpTestPageData(uint32_t index, intptr_t* value, int* code)
{
    DumpTestPage& page = TheDumpTestPage();
    const bool inside = index < page.bytes.size();
    switch (*code) {
    case kPageSize:
        *code = static_cast<int>(page.bytes.size());
        *value = kPageFormatBytes;
        break;
    // A byte marked unreadable still delivers its value; only the code says 0. That check comes
    // first, so it beats the 2 for byte 5.
    case kPageRead:
        ++page.reads;
        *value = inside ? page.bytes[index] : 0;
        *code = !inside || static_cast<int64_t>(index) == page.unreadable ? 0 : index == 5 ? 2 : 1;
        break;
    case kPageWrite:
        ++page.writes;
        if (inside)
            page.bytes[index] = static_cast<uint32_t>(*value) & 0xFF;
        break;
    default: *code = 0; break;
    }
}

}  // namespace k7test
