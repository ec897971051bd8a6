// The two readers of the debugger's dump and listing windows over any file: the file read as a source of the
// Disassembly bar's listing (its lines split at CR, LF and CR LF, rows made from source records that the input's
// first bytes also give), and read as a binary file shown in the memory dump in each unit format. Whatever the
// bytes: every line lies inside the source block and holds no line end, every row names a line that exists or
// an address inside the range, data rows hold 1 to 16 words, and the dump shows each unit of the file once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chip/program_image.h"
#include "debugger/disassembly_listing.h"
#include "debugger/mem_dump_doc.h"
#include "debugger/mem_dump_layout.h"
#include "fuzz_env.h"

namespace {

constexpr uint32_t kAddresses = 256;

void CheckListing(const std::string& path, const std::string& missing, const uint8_t* data, size_t size)
{
    DisassemblyListing listing;
    FUZZ_CHECK(DbgLoadListingSources(listing, {path, missing}), "the sources fit in memory");
    FUZZ_CHECK(listing.source.size() == size + 2, "each file takes its size and one spare byte");
    FUZZ_CHECK(listing.files[1].lines.empty(), "a missing file has no lines");
    for (const ListingLine& l : listing.files[0].lines) {
        FUZZ_CHECK(l.start + static_cast<size_t>(l.length) <= size, "a line lies inside its file");
        for (uint32_t i = 0; i < l.length; ++i) {
            const char c = listing.source[l.start + i];
            FUZZ_CHECK(c != '\r' && c != '\n', "a line holds no line end");
        }
    }
    // Records from the input: a line (some of them the marks without a line), a file and a state per address.
    std::vector<AddressSourceRecord> records(kAddresses);
    for (uint32_t a = 0; a < kAddresses && 4 * a + 3 < size; ++a) {
        const uint8_t* p = data + 4 * a;
        AddressSourceRecord& r = records[a];
        r.line = p[0] == 0xFF ? 0xFFFFFFFFu : p[0] == 0xFE ? 0xFFFFFFFEu : p[0] | (p[1] & 0x3u) << 8;
        r.file = static_cast<uint16_t>(p[2] % 3);  // 2: a file the listing does not have
        r.state = static_cast<uint8_t>(p[3] % 6);
        r.scope = static_cast<uint8_t>(p[1] >> 6);
    }
    DbgBuildListingRows(listing, records.data(), kAddresses);
    int64_t covered = 0;  // the addresses before this are in rows already
    for (const ListingRow& row : listing.rows) {
        FUZZ_CHECK(row.kind <= kListingFileHeader, "a row is of a known kind");
        if (row.kind == kListingSource)
            FUZZ_CHECK(ListingLineText(listing, row.a, row.b).has_value(), "a source row's line exists");
        if (row.kind == kListingData)
            FUZZ_CHECK(row.a >= 1 && row.a <= kListingDataRowWords, "a data row holds 1 to 16 words");
        if (row.kind != kListingSource && row.kind != kListingFileHeader) {
            FUZZ_CHECK(row.b >= covered && row.b < static_cast<int64_t>(kAddresses), "rows go on in address order");
            const int64_t words = row.kind == kListingData || row.kind == kListingInstruction ? row.a : 1;
            FUZZ_CHECK(row.b + words <= static_cast<int64_t>(kAddresses), "a row's words lie inside the range");
            covered = row.b + words;
        }
        ListingRowText(listing, row, row.b % 2 == 0);
    }
}

void CheckDump(const std::string& path, size_t size)
{
    MemDumpDoc doc;
    FUZZ_CHECK(doc.OnOpenDocument(path), "a readable file opens");
    FUZZ_CHECK(doc.Size() == size, "the whole file is read");
    for (int format : {kDumpBytes, kDumpShorts, kDumpLongs}) {
        Text2ViewState view;
        view.charWidth = view.lineHeight = 1;
        MemDumpLayout model(view);
        model.SetData(doc.Data(), doc.Size());
        model.SetUseHorzScroll(false);  // every unit of a row on the screen
        model.SetFormat(0, format);
        FUZZ_CHECK(model.UnitCount() == static_cast<int>(size / static_cast<size_t>(format / 2)), "whole units");
        model.Resize(80, 1000);
        if (model.UnitCount() == 0)
            continue;
        const int perRow = model.UnitsPerRow();
        FUZZ_CHECK(static_cast<int64_t>(view.rowCount) * perRow >= model.UnitCount() &&
                       static_cast<int64_t>(view.rowCount - 1) * perRow < model.UnitCount(),
                   "the rows hold every unit, the last row at least one");
        for (int row = 0; row < view.rowCount; ++row) {
            FUZZ_CHECK(model.AddressText(row).size() == static_cast<size_t>(model.AddressDigits() + 1),
                       "an address fills its column");
            for (int index = row * perRow; index < std::min(model.UnitCount(), (row + 1) * perRow); ++index) {
                bool changed = true;
                FUZZ_CHECK(model.UnitText(index, &changed).size() == static_cast<size_t>(format + 1) && !changed,
                           "a file's unit fills its cell, unchanged");
            }
        }
    }
    doc.OnCloseDocument();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string path = env.work + "INPUT.BIN";
    fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    CheckListing(path, env.work + "MISSING.ASM", data, size);
    FUZZ_CHECK(!fuzz::Exists(env.work + "MISSING.ASM"), "a missing source is not created");
    CheckDump(path, size);
    return 0;
}
