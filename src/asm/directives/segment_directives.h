// Segments and the location counter: `.CODE`, `.DATA`, `.CONST` and `.ROM` choose where the assembler emits, each
// segment keeping its own position while another is open; `ORG` and `.ALIGN` move the location counter; `.TEXT`
// hides a braced block from the assembler. In a relocatable project build the directives also record the code
// ranges, fixed-address blocks and alignment points that the code placement needs (they travel in module files).
//
// The segment kind, the code and data positions and the location counter are in asm_globals.h (code emission
// block); the rest of the segment state is here.
#pragma once

#include <cstdint>
#include <vector>

#include "asm/base/segment_kinds.h"

// ---- placement lists ------------------------------------------------------------------------------------------
// Filled by the segment directives in relocatable builds and by the module reader; used by the code placement.
// Each is emptied by the build reset.
struct SegmentRangeEntry {
    uint32_t start;   // assembled start address
    uint32_t second;  // code and ROM ranges: the segment attribute; fixed-address blocks: the target address
    uint32_t length;  // word count
};
struct AddressPairEntry {
    uint32_t address;
    uint32_t second;  // alignment points: the exponent
};
struct PlacementLists {
    std::vector<SegmentRangeEntry> codeRanges;
    std::vector<SegmentRangeEntry> romRanges;
    std::vector<SegmentRangeEntry> orgBlocks;   // fixed-address blocks
    std::vector<AddressPairEntry> alignPoints;
};
extern PlacementLists g_Placement;

// ---- segment state ----------------------------------------------------------------------------------------------
struct SegmentState {
    uint32_t constSegPos = 0;     // the saved position of .CONST
    uint32_t romSegStart = 0;     // the start of the open .ROM range
    uint32_t codeSegAttr = 0;     // the segment-name index of the open .CODE range; 0 by default
    uint32_t codeSegmentNames = 0;  // chain of segment-name symbols (pool offset of the newest; 0 = none)
    uint32_t codeSegmentCount = 0;  // names in the chain
    int64_t orgBlockStart = -1;   // the open fixed-address block: its assembled start (-1 = none) and target
    uint32_t orgBlockTarget = 0;
};
extern SegmentState g_Segments;

// Run before every segment switch and at the end of every build: the open segment keeps the location it reached;
// closing .CODE requires routine level of the structured-flow blocks (78, fatal). In a relocatable build the
// range of a code or ROM segment is recorded.
void AsmCloseSegment();
// Relocatable builds that are not the final link step: advances the location counter by one word and records
// the range from `start` (or the open fixed-address block, which it closes) in `chain`.
void AsmRecordSegmentRange(std::vector<SegmentRangeEntry>& chain, uint32_t start, uint32_t attribute);
// Moves the location counter, checking the address against the open segment: .DATA takes user RAM and LCD RAM
// (53, the statement is abandoned), code segments addresses below 0x10000 (52).
void AsmSetLocation(uint32_t address);
// True when `address` is a location of the .DATA segment: user RAM below RAM_SIZE (below 0xF00), or LCD RAM.
bool AsmDataLocationValid(uint32_t address);
// Stops the assembly with the text of a data directive that the open segment does not take.
void AsmReportWrongDataDirective();

// The directive handlers.
void AsmDirCode();
void AsmDirData();
void AsmDirConst();
void AsmDirRom();
void AsmDirOrg();
void AsmDirAlign();
void AsmDirText();
