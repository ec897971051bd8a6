// The assembler's own keyword tables: every directive word, the data definitions, the declaration words, the
// built-in functions and the local-label words, as static KeywordEntry rows grouped under four heads
// (ALLCPU 0, INITCPU 1, INITCPU2 2, DIFFCPU 3). The heads register themselves in k_KeywordTables at start-up
// (AsmBuildDirectiveTables).
//
// A row does not name its routine directly: it names a handler slot, and the slot holds the routine. Several
// words share one slot where they run the same routine (#IF is IF, .EnCode is .NOLIST). Installing the tables
// copies each slot into its rows' handler fields, so a routine assigned to a slot reaches the keyword hash at the
// next build. A slot that is still empty leaves the row's handler null; the statement routine reports such a
// directive as not available.
#pragma once

#include <array>
#include <cstddef>

#include "asm/base/symbols.h"

// The value of a definition row (kind 6): which names the directive may follow.
enum : int32_t {
    kDefFollowsNewName = 0,     // a new name
    kDefFollowsAssignForm = 1,  // also a symbol that exists in a '=' form (SIZESTR, INSTR)
    kDefText = 2,               // a text directive (TEXTEQU, CATSTR, SUBSTR)
};

// The routine of a definition directive (kind 6) or a data definition (kind 8): it gets the statement's label
// symbol (null when a data definition stands without a name).
using KeywordLabelRoutine = void (*)(SymbolRecord* label);

// Handler slots, named after the routine that fills them.
enum class DirHandler : int {
    None = 0,  // the row has no routine (functions, local-label words)

    // segments, location and data
    AsmDirCode,
    AsmDirData,
    AsmDirConst,
    AsmDirRom,
    AsmDirOrg,
    AsmDirAlign,
    AsmDirText,
    AsmDirDb,    // label
    AsmDirDw,    // label
    AsmDirDc,    // label
    AsmDirDd,    // label
    AsmDirDr,    // label
    AsmDirDs,    // label

    // chip description and code options
    ChipHandleChipDirective,
    ChipHandleAssemblyDirective,
    ChipParseOptionHelp,
    AsmDirCodeOption,
    AsmDirNoCodeOptionWindow,
    AsmDirFillSpace,
    AsmDirRollingCode,
    AsmDirRollingCodeFfff,
    AsmDirUniqueCode,

    // EQU and register definitions
    AsmDirEqu,      // label
    AsmDirEquR,     // label: AsmDirEquAccess with access 4
    AsmDirEquW,     // label: AsmDirEquAccess with access 8
    AsmDirEquRmw,   // label: AsmDirEquAccess with access 32
    AsmDirWLimit,

    // includes
    AsmDirInclude,
    AsmDirIncludeStd,
    AsmIncludeBinary,  // label
    AsmIncludeWave,

    // macros, loops and text macros
    AsmDirMacro,    // label
    AsmDirExpand,   // label
    AsmDirPurge,
    AsmDeclareLocals,
    AsmDirTextEqu,  // label
    AsmDirCatStr,   // label
    AsmDirSubStr,   // label
    AsmDirSizeStr,  // label
    AsmDirInStr,    // label
    AsmDirRepeat,
    AsmDirFor,
    AsmDirForc,
    AsmDirExitm,

    // conditional assembly (the # forms share these)
    AsmDirIf,
    AsmDirIfe,
    AsmDirIfb,
    AsmDirIfnb,
    AsmDirIfdef,
    AsmDirIfndef,
    AsmDirIfidn,
    AsmDirIfidni,
    AsmDirIfdif,
    AsmDirIfdifi,
    AsmDirElseif,
    AsmDirElseife,
    AsmDirElseifb,
    AsmDirElseifnb,
    AsmDirElseifdef,
    AsmDirElseifndef,
    AsmDirElseifidn,
    AsmDirElseifidni,
    AsmDirElseifdif,
    AsmDirElseifdifi,
    AsmDirElse,
    AsmDirEndif,
    AsmDirDbs,
    AsmDirDbe,

    // forced errors
    AsmDirErr,
    AsmDirErre,
    AsmDirErrnz,
    AsmDirErrb,
    AsmDirErrnb,
    AsmDirErrdef,
    AsmDirErrndef,
    AsmDirErridn,
    AsmDirErridni,
    AsmDirErrdif,
    AsmDirErrdifi,

    // listing (.EnCode and .NoEnCode share .NOLIST and .LIST)
    AsmDirNoList,
    AsmDirList,
    AsmDirNoListMacro,
    AsmDirListMacro,
    AsmDirListMacroAll,
    AsmDirNoListIf,
    AsmDirListIf,

    // assembly control and reporting
    AsmDirTitle,
    AsmDirCatch,
    AsmDirReassembly,
    AsmDirPublic,
    AsmHandleEchoDirective,
    AsmHandleErrorDirective,
    AsmHandleEndpDirective,

    // simulator scripts and debug output
    AsmDirSimulate,
    AsmDirExec,
    AsmDirRamEndAdr,
    AsmDirDbgCmd,
    AsmDirPrintf,
    AsmDirAsmCmd,
    AsmDirAsmPrintf,
    AsmDirLog,
    AsmDirMonitor,
    AsmDirMonitorXy,
    AsmDirSaveToData,

    // anonymous labels
    AsmDefineAnonymousLabel,

    // declarations, procedures, #DEFINE and the switch
    AsmDirProc,     // label
    AsmDirEndp,
    AsmDirLabel,    // label
    AsmDirExtern,
    AsmDirTypeWord, // every type word; the row's value is the type code
    AsmDirTypedef,
    AsmDirStruct,
    AsmDirUnion,
    AsmDirDefine,
    AsmDirUndef,
    AsmDirSwitch,
    AsmDirCase,
    AsmDirDefault,
    AsmDirEnds,

    Count
};
constexpr int kDirHandlerCount = static_cast<int>(DirHandler::Count);

// One slot: a directive's routine. Kinds 6 and 8 take the statement's label and use labelRoutine; every other
// kind uses routine. The rows say which one a slot's words need.
struct DirHandlerSlot {
    KeywordRoutine routine = nullptr;
    KeywordLabelRoutine labelRoutine = nullptr;
};

// The handler slots. Routines that exist are wired where the table is defined (constant data); a routine of
// another file is assigned to its slot at start-up (AsmInstall), before the first build installs the tables.
extern std::array<DirHandlerSlot, kDirHandlerCount> g_DirHandlers;
inline DirHandlerSlot& AsmDirHandlerSlot(DirHandler id) { return g_DirHandlers[static_cast<size_t>(id)]; }

// True for the row kinds whose routine takes the statement's label (6 definitions, 8 data definitions).
constexpr bool AsmKeywordTakesLabel(int kind) { return kind == kKwDefinition || kind == kKwData; }

// The routine of a kind-6 or kind-8 row, or null (also for a row of any other kind).
KeywordLabelRoutine AsmKeywordLabelRoutine(const KeywordEntry* row);
// The routine of any other row that carries one (kinds 7, 9, 12), or null.
KeywordRoutine AsmKeywordRoutine(const KeywordEntry* row);

// The handler slot of one of our directive rows; DirHandler::None for a row that has none or is not ours.
DirHandler AsmDirHandlerOf(const KeywordEntry* row);

// Builds the four tables and registers their heads in k_KeywordTables (at start-up, so that every head is
// registered before the first build and before the editor asks for the keyword names).
void AsmBuildDirectiveTables();
// Installs INITCPU, INITCPU2, ALLCPU and DIFFCPU into the keyword hash, in that order, after refreshing every
// row's handler from its slot. Run by the build's chip reset after the keyword hash was cleared; running it
// again without a clearing adds nothing.
void AsmInstallDirectiveTables();
