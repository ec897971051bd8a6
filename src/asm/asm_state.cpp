#include "asm/asm_state.h"

#include "asm/base/addr_refs.h"
#include "asm/base/asm_globals.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/proc_records.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/decl/procedures.h"
#include "asm/directives/equ_directives.h"
#include "asm/directives/public_extern.h"
#include "asm/directives/segment_directives.h"
#include "asm/directives/sim_script_directives.h"
#include "asm/encode/emit.h"
#include "asm/encode/operands.h"
#include "asm/encode/pic_encoders.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/expr/user_types.h"
#include "asm/flow/flow_compiler.h"
#include "asm/front/cond_state.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer.h"
#include "asm/pass/assembly_pass.h"

void AsmResetBuildState()
{
    // ---- storage: the pools are emptied in place ----
    AsmResetSymbolTable();    // string pool, both name hashes, reference blocks, the by-address label table
    ChipResetSyntaxTables();  // the loaded symbol file points into the string pool
    AsmClearBitNames();       // the by-address bit names point into it too
    g_Patch = PatchState{};
    g_FixupKindState = FixupKindState{};
    AsmResetAttributeSuffixes();
    AsmInitFixupKinds();      // every kind's routines, whatever replaced one since

    // ---- reporting ----
    g_Report = ReportState{};  // output valid, not stopped, recovery depth -1, no catch, no report position
    g_PostAssemblyRoutine = nullptr;

    // ---- emission: marks, pending tag, listing switch (off until the temporary listing opens) ----
    AsmResetEmitter();
    g_Emit.segmentKind = kSegCode;
    g_Emit.locationCounter = 0;
    g_PicRetlwTable = PicRetlwTable{};
    g_Segments = SegmentState{};
    g_Placement = PlacementLists{};
    g_HighRamBitSeen = 0;

    // ---- declarations ----
    g_Cond = CondState{};
    g_DataBlockOpen = 0;
    g_TypeTable = TypeTable{};  // the type table and the typed-data list live in the string pool
    g_TypedDataList = 0;
    g_Procs = ProcState{};      // the procedure list, the open procedure and the procedure table
    g_Equ = EquState{};
    g_PublicList.clear();
    g_SimCommandList.clear();
    g_SimScript = SimScriptState{};

    // ---- what a module file carries beside the code: the code references, the INCLUDEBIN files ----
    g_AddrRefTable.Clear();
    g_BinIncludeFiles.clear();

    // ---- reader and tokenizer: frames, conditional stack, line ring, local-name lists; token, code-option block ----
    g_Reader.curLine = 0;
    g_Reader.curFile = 0;
    AsmResetInputState();
    AsmResetTokenizerState();
    g_AsmSourceFiles.clear();
    g_Expr = ExprState{};  // g_GlobalIntRegister is not part of it: it keeps its value across builds

    // ---- the pass and the structured flow ----
    AsmResetAssemblyPass();  // the statement routine becomes AsmProcessStatement
    AsmFlowReset();          // the structured-flow state and the node pool (which holds the call graph too)
}
