// Code placement of a relocatable project build. Every module was assembled from address 0 and the link appended
// the modules one after another; placement lays the program out in its final form: the fixed-address blocks that
// followed an ORG keep their target addresses, the .CODE and .ROM ranges are packed one after another behind
// them, the separator words between segments and modules disappear, every .ALIGN point moves up to its boundary,
// and every code label and code-address reference moves with the code and is patched at its new place.
//
// It works from the placement lists (asm/directives/segment_directives.h), the address-reference table (linker.h) and the
// symbol table, and runs once after the last module was read while the build is still valid.
#pragma once

#include <cstdint>
#include <vector>

// Lays out the code of the link. A program that does not fit the ROM or the chip's code-size limit, a fixed block
// whose target lies outside the ROM and two pieces of code placed on one address are error lines; the build then
// fails.
void LinkPlaceCode();

// The address map of one placement: one entry per assembled address (later per placed position), 0xFFFFFFFF while
// not placed, and the marker byte of every placed position (255 the target of a fixed block, 1 to 16 an alignment
// point with that exponent, 0 otherwise).
constexpr uint32_t kPlaceUnplaced = 0xFFFFFFFFu;
constexpr uint8_t kPlaceFixedMarker = 255;
struct PlacementMaps {
    std::vector<uint32_t> map;
    std::vector<uint8_t> marker;
    uint32_t At(uint64_t index) const { return index < map.size() ? map[index] : kPlaceUnplaced; }
};

// Moves the address references, the code labels and the references waiting on symbols through the map. The first
// pass (final 0) only renumbers; the final pass applies every reference at its new place.
void LinkRemapAddresses(const PlacementMaps& maps, int final);
// Moves the map entries from position k on by d until an alignment point or a fixed block absorbs the move;
// `real` tells the positions that hold code.
void LinkShiftForAlignment(PlacementMaps& maps, const std::vector<bool>& real, uint32_t k, int64_t d, uint32_t last);
