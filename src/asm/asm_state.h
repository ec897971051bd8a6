// The assembler's state between two builds. Every cluster of the assembler's mutable state is an object of its own
// (g_Reader, g_Tok, g_Emit, g_Listing, g_Expr, g_Patch, g_Pass, g_Cond, g_Segments, g_Procs, g_Equ, ...), declared in
// its cluster's header with member initialisers that are the state of a fresh build; this is the one place that
// gives them that state again before a build.
#pragma once

// Gives every cluster of the assembler the state of a fresh build: the fixed pools (the string pool, the name
// hashes, the reference blocks, the by-address tables, the node pool, the frame area) are emptied in place, at the
// cost of the pages the last build used; every other cluster is assigned a fresh object. What outlives a build is
// carried over by name: the emitter's once-per-target reports, the scanner modes of their callers and
// @SET_GLOBAL_INT's register. The builder's own part (the link state, where a module starts) is around it.
void AsmResetBuildState();
