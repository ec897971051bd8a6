// A memory page of the tests' own for the dump window: a byte page over `bytes` whose byte 5 changed since the last
// stop and whose byte `unreadable` (none when -1) cannot be read; every read and write is counted.
#pragma once

#include <cstdint>
#include <vector>

namespace k7test {

struct DumpTestPage {
    std::vector<uint32_t> bytes;
    int reads = 0;
    int writes = 0;
    int unreadable = -1;

    // n bytes, byte i holding i & 0xFF; no reads or writes yet, every byte readable.
    void Fill(size_t n);
};

// The one page that DumpTestPageData serves.
DumpTestPage& TheDumpTestPage();
// Its data callback.
void DumpTestPageData(uint32_t index, intptr_t* value, int* code);

}  // namespace k7test
