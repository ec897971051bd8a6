/*
 * Turns constant row descriptions into four keyword tables and ties their rows to the routines
 * that carry the keywords out. A description names its routine by a DirHandler id; the slot behind
 * the id holds the function, set here at compile time or later by an installer such as
 * AsmInstallLoopDirectives. AsmBuildDirectiveTables writes the rows, then
 * AsmInstallDirectiveTables copies the routines from the slots into them and passes the tables on.
 * The order is therefore build, fill the slots, install, and a slot changed later reaches its row
 * only at the next install. The lookups at the end return a row's routine in the shape its kind
 * calls for.
 */
#include "asm/front/keyword_tables.h"

#include <iterator>

#include "asm/directives/cond_directives.h"
#include "asm/directives/data_directives.h"
#include "asm/directives/equ_directives.h"
#include "asm/directives/public_extern.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"

namespace {

// Gives g_DirHandlers its starting content. An id that no line here sets keeps its
// value-initialized slot, as AsmDirRepeat does until AsmInstallLoopDirectives writes it.
constexpr std::array<DirHandlerSlot, kDirHandlerCount> MakeHandlerSlots()
{
    std::array<DirHandlerSlot, kDirHandlerCount> slots{};
    // For routines called without a label. The lambda has to fit the kind of the row that names
    // the id: RefreshHandlers reads this member only for kinds that take no label, so a routine
    // set through the wrong lambda would not reach its row.
    auto set = [&slots](DirHandler id, KeywordRoutine routine) { slots[static_cast<size_t>(id)].routine = routine; };
    set(DirHandler::AsmHandleEchoDirective, ::AsmHandleEchoDirective);
    set(DirHandler::AsmHandleErrorDirective, ::AsmHandleErrorDirective);
    set(DirHandler::AsmHandleEndpDirective, ::AsmHandleEndpDirective);

    set(DirHandler::AsmDirCode, ::AsmDirCode);
    set(DirHandler::AsmDirData, ::AsmDirData);
    set(DirHandler::AsmDirConst, ::AsmDirConst);
    set(DirHandler::AsmDirRom, ::AsmDirRom);
    set(DirHandler::AsmDirOrg, ::AsmDirOrg);
    set(DirHandler::AsmDirAlign, ::AsmDirAlign);
    set(DirHandler::AsmDirText, ::AsmDirText);
    // For routines that receive a label symbol. Function pointers of different types do not
    // convert implicitly, so the compiler rejects a plain routine here and a label routine in set.
    auto setLabel = [&slots](DirHandler id, KeywordLabelRoutine routine) {
        slots[static_cast<size_t>(id)].labelRoutine = routine;
    };
    // The data directives are kKindData rows and go in as label routines, so that a name in front
    // of the data can be handed to them.
    setLabel(DirHandler::AsmDirDb, ::AsmDirDb);
    setLabel(DirHandler::AsmDirDw, ::AsmDirDw);
    setLabel(DirHandler::AsmDirDc, ::AsmDirDc);
    setLabel(DirHandler::AsmDirDd, ::AsmDirDd);
    setLabel(DirHandler::AsmDirDr, ::AsmDirDr);
    setLabel(DirHandler::AsmDirDs, ::AsmDirDs);

    set(DirHandler::AsmDirIf, ::AsmDirIf);
    set(DirHandler::AsmDirIfe, ::AsmDirIfe);
    set(DirHandler::AsmDirIfb, ::AsmDirIfb);
    set(DirHandler::AsmDirIfnb, ::AsmDirIfnb);
    set(DirHandler::AsmDirIfdef, ::AsmDirIfdef);
    set(DirHandler::AsmDirIfndef, ::AsmDirIfndef);
    set(DirHandler::AsmDirIfidn, ::AsmDirIfidn);
    set(DirHandler::AsmDirIfidni, ::AsmDirIfidni);
    set(DirHandler::AsmDirIfdif, ::AsmDirIfdif);
    set(DirHandler::AsmDirIfdifi, ::AsmDirIfdifi);
    set(DirHandler::AsmDirElseif, ::AsmDirElseif);
    set(DirHandler::AsmDirElseife, ::AsmDirElseife);
    set(DirHandler::AsmDirElseifb, ::AsmDirElseifb);
    set(DirHandler::AsmDirElseifnb, ::AsmDirElseifnb);
    set(DirHandler::AsmDirElseifdef, ::AsmDirElseifdef);
    set(DirHandler::AsmDirElseifndef, ::AsmDirElseifndef);
    set(DirHandler::AsmDirElseifidn, ::AsmDirElseifidn);
    set(DirHandler::AsmDirElseifidni, ::AsmDirElseifidni);
    set(DirHandler::AsmDirElseifdif, ::AsmDirElseifdif);
    set(DirHandler::AsmDirElseifdifi, ::AsmDirElseifdifi);
    set(DirHandler::AsmDirElse, ::AsmDirElse);
    set(DirHandler::AsmDirEndif, ::AsmDirEndif);
    set(DirHandler::AsmDirDbs, ::AsmDirDbs);
    set(DirHandler::AsmDirDbe, ::AsmDirDbe);

    set(DirHandler::AsmDirWLimit, ::AsmDirWLimit);
    // The EQU forms are definition rows marked kDefFollowsNewName; the name being defined is their
    // label argument.
    setLabel(DirHandler::AsmDirEqu, ::AsmDirEqu);
    setLabel(DirHandler::AsmDirEquR, ::AsmDirEquR);
    setLabel(DirHandler::AsmDirEquW, ::AsmDirEquW);
    setLabel(DirHandler::AsmDirEquRmw, ::AsmDirEquRmw);

    set(DirHandler::AsmDirPublic, ::AsmDirPublic);
    set(DirHandler::AsmDirExtern, ::AsmDirExtern);
    // LABEL needs setLabel although PUBLIC and EXTERN beside it do not: its row is a definition,
    // theirs are directives.
    setLabel(DirHandler::AsmDirLabel, ::AsmDirLabel);
    return slots;
}

}  // namespace

// constinit makes the compiler refuse an initializer that would have to run at startup, so code in
// another file's static initialization already finds these slots filled. The array is not const,
// because installers write further routines into it at run time.
constinit std::array<DirHandlerSlot, kDirHandlerCount> g_DirHandlers = MakeHandlerSlots();

namespace {

// Row kinds of the assembler's own tables (short names for the tables below).
constexpr uint8_t kKindDefinition = kKwDefinition;
// The value of a directive row is its conditional class, one of the constants below.
constexpr uint8_t kKindDirective = kKwDirective;
// Data rows in these tables all have the value 0; DB and DW differ by name and handler id.
constexpr uint8_t kKindData = kKwData;
// Type words share the one handler AsmDirTypeWord, so the value has to tell them apart. The
// numbers 0 to 7 are spread over two groups of rows: void is 0, char 2, BYTE 3, short 4. A new
// word needs a number that is still free.
constexpr uint8_t kKindTypeWord = kKwTypeWord;
// Used for "@@", whose routine runs without a label, like that of a directive.
constexpr uint8_t kKindStatement = kKwStatement;
// These rows have no handler; the value separates "@B" (0) from "@F" (1).
constexpr uint8_t kKindLocalRef = kKwLocalLabelRef;
// Function rows have no handler either and are numbered by value. The numbers 0 to 7 run across
// two tables, for example "@FIELD" 2 in k_AllCpuRows and "@SYS" 3 in k_InitCpuRows, so look at
// both before adding one.
constexpr uint8_t kKindFunction = kKwFunction;

// Conditional classes of directive rows, read by the block skipper (short names for the tables below).
constexpr int32_t kPlain = kCondClassPlain;
// DBS is in this class with the IF family, and DBE is in kEndIf, so a DBS block nests like an IF
// block for the skipper.
constexpr int32_t kOpens = kCondClassOpen;
// Shared by the ELSEIF forms and #ELIF: the class does not say which test is made, that is left to
// the handler.
constexpr int32_t kElseIf = kCondClassElseIf;
constexpr int32_t kElse = kCondClassElse;
constexpr int32_t kEndIf = kCondClassEndIf;
// The switch words have classes apart from those of IF, so that .ENDS is not taken for an ENDIF or
// .CASE for an ELSEIF.
constexpr int32_t kSwitch = kCondClassSwitch;
constexpr int32_t kCase = kCondClassCase;
constexpr int32_t kDefault = kCondClassDefault;
constexpr int32_t kEnds = kCondClassEnds;

// Source of one table row. Position is the link between the two: description i belongs to rows[i +
// 1], and BuildTable, RefreshHandlers and DescOf all count on it.
struct RowDesc {
    uint8_t kind;
    const char* name;
    // Read according to kind: a conditional class for a directive, a kDef constant for a
    // definition, a number for a type word, local reference or function.
    int32_t value;
    // An id rather than a function pointer, so the description can be a constant while its routine
    // is still to be installed. None marks a row without a routine.
    DirHandler handler;
};

using H = DirHandler;

// Directives of segments, data, the chip description and debugging.
constexpr RowDesc k_DiffCpuRows[] = {
    {kKindDirective, ".ASSEMBLY", kPlain, H::ChipHandleAssemblyDirective},
    {kKindDirective, ".W_LIMIT", kPlain, H::AsmDirWLimit},
    {kKindDefinition, "EQU_R", kDefFollowsNewName, H::AsmDirEquR},
    {kKindDefinition, "EQU_W", kDefFollowsNewName, H::AsmDirEquW},
    {kKindDefinition, "EQU_RMW", kDefFollowsNewName, H::AsmDirEquRmw},
    {kKindDirective, ".TEXT", kPlain, H::AsmDirText},
    {kKindDirective, ".Code_Option", kPlain, H::AsmDirCodeOption},
    {kKindDirective, ".Help", kPlain, H::ChipParseOptionHelp},
    {kKindDirective, ".EnCode", kPlain, H::AsmDirNoList},
    {kKindDirective, ".NoEnCode", kPlain, H::AsmDirList},
    {kKindDirective, ".Ram_EndAdr", kPlain, H::AsmDirRamEndAdr},
    {kKindData, "DC", 0, H::AsmDirDc},
    {kKindData, "INCLUDEBIN", 0, H::AsmIncludeBinary},
    {kKindDirective, "INCLUDESTD", kPlain, H::AsmDirIncludeStd},
    {kKindDirective, ".WAV2PCM", kPlain, H::AsmIncludeWave},
    {kKindDirective, "TITLE", kPlain, H::AsmDirTitle},
    {kKindData, "DR", 0, H::AsmDirDr},
    {kKindData, "DS", 0, H::AsmDirDs},
    {kKindData, "DB", 0, H::AsmDirDb},
    {kKindData, "DD", 0, H::AsmDirDd},
    {kKindDirective, ".FILL_SPACE", kPlain, H::AsmDirFillSpace},
    {kKindDirective, ".ROLLING_CODE", kPlain, H::AsmDirRollingCode},
    {kKindDirective, ".EXEC", kPlain, H::AsmDirExec},
    {kKindDirective, ".CODE", kPlain, H::AsmDirCode},
    {kKindDirective, ".DATA", kPlain, H::AsmDirData},
    {kKindDirective, ".CONST", kPlain, H::AsmDirConst},
    {kKindDirective, ".ROM", kPlain, H::AsmDirRom},
    {kKindDirective, ".NO_CODE_OPTION_WINDOW", kPlain, H::AsmDirNoCodeOptionWindow},
    {kKindDirective, ".DBG_CMD", kPlain, H::AsmDirDbgCmd},
    {kKindDirective, ".PRINTF", kPlain, H::AsmDirPrintf},
    {kKindDirective, ".ASM_CMD", kPlain, H::AsmDirAsmCmd},
    {kKindDirective, ".ASM_PRINTF", kPlain, H::AsmDirAsmPrintf},
    {kKindDirective, ".LOG", kPlain, H::AsmDirLog},
    {kKindDirective, ".MONITOR", kPlain, H::AsmDirMonitor},
    {kKindDirective, ".MONITOR_XY", kPlain, H::AsmDirMonitorXy},
    {kKindDirective, ".SAVE_TO_DATA", kPlain, H::AsmDirSaveToData},
    {kKindDirective, ".UNIQUE_CODE", kPlain, H::AsmDirUniqueCode},
    {kKindDirective, ".ROLLING_CODE_FFFF", kPlain, H::AsmDirRollingCodeFfff},
};

// Directives of every mode.
constexpr RowDesc k_AllCpuRows[] = {
    {kKindDirective, "INCLUDE", kPlain, H::AsmDirInclude},
    {kKindDefinition, "EQU", kDefFollowsNewName, H::AsmDirEqu},
    {kKindDirective, "CHIP", kPlain, H::ChipHandleChipDirective},
    {kKindDirective, ".REASSEMBLY", kPlain, H::AsmDirReassembly},
    {kKindDirective, "ECHO", kPlain, H::AsmHandleEchoDirective},
    {kKindDirective, "ERROR", kPlain, H::AsmHandleErrorDirective},
    {kKindDirective, ".CATCH", kPlain, H::AsmDirCatch},
    {kKindDirective, ".ENDP", kPlain, H::AsmHandleEndpDirective},
    {kKindData, "DW", 0, H::AsmDirDw},
    {kKindFunction, "@INT", 0, H::None},
    {kKindFunction, "@BIT", 1, H::None},
    {kKindFunction, "@FIELD", 2, H::None},
    {kKindFunction, "@DEFINED", 7, H::None},
    {kKindDirective, ".SIMULATE", kPlain, H::AsmDirSimulate},
    {kKindDirective, "PUBLIC", kPlain, H::AsmDirPublic},
};

// The main directive table: macros, conditionals, loops, forced errors, listing switches.
constexpr RowDesc k_InitCpuRows[] = {
    {kKindDefinition, "MACRO", kDefFollowsNewName, H::AsmDirMacro},
    {kKindDefinition, "EXPAND", kDefFollowsNewName, H::AsmDirExpand},
    {kKindDirective, "PURGE", kPlain, H::AsmDirPurge},
    {kKindDirective, "ENDP", kPlain, H::AsmDirEndp},
    {kKindDefinition, "TEXTEQU", kDefText, H::AsmDirTextEqu},
    {kKindDefinition, "SIZESTR", kDefFollowsAssignForm, H::AsmDirSizeStr},
    {kKindDefinition, "INSTR", kDefFollowsAssignForm, H::AsmDirInStr},
    {kKindDefinition, "CATSTR", kDefText, H::AsmDirCatStr},
    {kKindDefinition, "SUBSTR", kDefText, H::AsmDirSubStr},
    {kKindStatement, "@@", 0, H::AsmDefineAnonymousLabel},
    {kKindLocalRef, "@B", 0, H::None},
    {kKindLocalRef, "@F", 1, H::None},
    {kKindDirective, "IF", kOpens, H::AsmDirIf},
    {kKindDirective, "IFE", kOpens, H::AsmDirIfe},
    {kKindDirective, "IFB", kOpens, H::AsmDirIfb},
    {kKindDirective, "IFNB", kOpens, H::AsmDirIfnb},
    {kKindDirective, "IFDEF", kOpens, H::AsmDirIfdef},
    {kKindDirective, "IFNDEF", kOpens, H::AsmDirIfndef},
    {kKindDirective, "IFIDN", kOpens, H::AsmDirIfidn},
    {kKindDirective, "IFIDNI", kOpens, H::AsmDirIfidni},
    {kKindDirective, "IFDIF", kOpens, H::AsmDirIfdif},
    {kKindDirective, "IFDIFI", kOpens, H::AsmDirIfdifi},
    {kKindDirective, "ELSEIF", kElseIf, H::AsmDirElseif},
    {kKindDirective, "ELSEIFE", kElseIf, H::AsmDirElseife},
    {kKindDirective, "ELSEIFB", kElseIf, H::AsmDirElseifb},
    {kKindDirective, "ELSEIFNB", kElseIf, H::AsmDirElseifnb},
    {kKindDirective, "ELSEIFDEF", kElseIf, H::AsmDirElseifdef},
    {kKindDirective, "ELSEIFNDEF", kElseIf, H::AsmDirElseifndef},
    {kKindDirective, "ELSEIFIDN", kElseIf, H::AsmDirElseifidn},
    {kKindDirective, "ELSEIFIDNI", kElseIf, H::AsmDirElseifidni},
    {kKindDirective, "ELSEIFDIF", kElseIf, H::AsmDirElseifdif},
    {kKindDirective, "ELSEIFDIFI", kElseIf, H::AsmDirElseifdifi},
    {kKindDirective, "ELSE", kElse, H::AsmDirElse},
    {kKindDirective, "ENDIF", kEndIf, H::AsmDirEndif},
    {kKindDirective, "DBS", kOpens, H::AsmDirDbs},
    {kKindDirective, "DBE", kEndIf, H::AsmDirDbe},
    {kKindDirective, ".ERR", kPlain, H::AsmDirErr},
    {kKindDirective, ".ERRE", kPlain, H::AsmDirErre},
    {kKindDirective, ".ERRNZ", kPlain, H::AsmDirErrnz},
    {kKindDirective, ".ERRB", kPlain, H::AsmDirErrb},
    {kKindDirective, ".ERRNB", kPlain, H::AsmDirErrnb},
    {kKindDirective, ".ERRDEF", kPlain, H::AsmDirErrdef},
    {kKindDirective, ".ERRNDEF", kPlain, H::AsmDirErrndef},
    {kKindDirective, ".ERRIDN", kPlain, H::AsmDirErridn},
    {kKindDirective, ".ERRIDNI", kPlain, H::AsmDirErridni},
    {kKindDirective, ".ERRDIF", kPlain, H::AsmDirErrdif},
    {kKindDirective, ".ERRDIFI", kPlain, H::AsmDirErrdifi},
    {kKindDirective, "REPEAT", kPlain, H::AsmDirRepeat},
    {kKindDirective, "FOR", kPlain, H::AsmDirFor},
    {kKindDirective, "FORC", kPlain, H::AsmDirForc},
    {kKindDirective, "EXITM", kPlain, H::AsmDirExitm},
    {kKindDirective, ".NOLIST", kPlain, H::AsmDirNoList},
    {kKindDirective, ".LIST", kPlain, H::AsmDirList},
    {kKindDirective, ".NOLISTMACRO", kPlain, H::AsmDirNoListMacro},
    {kKindDirective, ".LISTMACRO", kPlain, H::AsmDirListMacro},
    {kKindDirective, ".LISTMACROALL", kPlain, H::AsmDirListMacroAll},
    {kKindDirective, ".NOLISTIF", kPlain, H::AsmDirNoListIf},
    {kKindDirective, ".LISTIF", kPlain, H::AsmDirListIf},
    {kKindDirective, "ORG", kPlain, H::AsmDirOrg},
    {kKindDirective, ".ALIGN", kPlain, H::AsmDirAlign},
    {kKindFunction, "@FILESIZE", 4, H::None},
    {kKindFunction, "@SYS", 3, H::None},
    {kKindFunction, "@SIN_FF", 5, H::None},
    {kKindFunction, "@SET_GLOBAL_INT", 6, H::None},
    {kKindDirective, "LOCAL", kPlain, H::AsmDeclareLocals},
};

// The declaration language, the # directives and the assembly-time switch. The # conditionals run the same
// routines as their plain forms.
constexpr RowDesc k_InitCpu2Rows[] = {
    {kKindDefinition, "PROC", kDefFollowsNewName, H::AsmDirProc},
    {kKindDefinition, "LABEL", kDefFollowsNewName, H::AsmDirLabel},
    {kKindDirective, "EXTERN", kPlain, H::AsmDirExtern},
    {kKindTypeWord, "BYTE", 3, H::AsmDirTypeWord},
    {kKindTypeWord, "WORD", 5, H::AsmDirTypeWord},
    {kKindTypeWord, "DWORD", 7, H::AsmDirTypeWord},
    {kKindDirective, "#DEFINE", kPlain, H::AsmDirDefine},
    {kKindDirective, "#UNDEF", kPlain, H::AsmDirUndef},
    {kKindDirective, "#IF", kOpens, H::AsmDirIf},
    {kKindDirective, "#IFDEF", kOpens, H::AsmDirIfdef},
    {kKindDirective, "#IFNDEF", kOpens, H::AsmDirIfndef},
    {kKindDirective, "#ELIF", kElseIf, H::AsmDirElseif},
    {kKindDirective, "#ELSE", kElse, H::AsmDirElse},
    {kKindDirective, "#ENDIF", kEndIf, H::AsmDirEndif},
    {kKindDirective, ".SWITCH", kSwitch, H::AsmDirSwitch},
    {kKindDirective, ".CASE", kCase, H::AsmDirCase},
    {kKindDirective, ".DEFAULT", kDefault, H::AsmDirDefault},
    {kKindDirective, ".ENDS", kEnds, H::AsmDirEnds},
    {kKindDirective, "TYPEDEF", kPlain, H::AsmDirTypedef},
    {kKindTypeWord, "void", 0, H::AsmDirTypeWord},
    {kKindTypeWord, "unsigned", 1, H::AsmDirTypeWord},
    {kKindTypeWord, "char", 2, H::AsmDirTypeWord},
    {kKindTypeWord, "short", 4, H::AsmDirTypeWord},
    {kKindTypeWord, "long", 6, H::AsmDirTypeWord},
    {kKindDirective, "STRUCT", kPlain, H::AsmDirStruct},
    {kKindDirective, "UNION", kPlain, H::AsmDirUnion},
};

// Each table is one static array: its head, its rows, and a closing row.
KeywordEntry g_DiffCpuTable[std::size(k_DiffCpuRows) + 2];
// The two extra entries are the head and the closing row. With the 15 descriptions of k_AllCpuRows
// this table has 17 entries: head at 0, rows at 1 to 15, closing row at 16.
KeywordEntry g_AllCpuTable[std::size(k_AllCpuRows) + 2];
KeywordEntry g_InitCpuTable[std::size(k_InitCpuRows) + 2];
KeywordEntry g_InitCpu2Table[std::size(k_InitCpu2Rows) + 2];

// Pairs a writable table with its descriptions, so that building, refreshing and the way back from
// a row use the same bounds.
struct OwnTable {
    KeywordEntry* rows;  // the head row; the rows follow it
    const RowDesc* descs;
    // Described rows only; the array behind rows holds count + 2 entries.
    size_t count;
};

// In building order.
const OwnTable k_OwnTables[] = {
    {g_DiffCpuTable, k_DiffCpuRows, std::size(k_DiffCpuRows)},
    {g_AllCpuTable, k_AllCpuRows, std::size(k_AllCpuRows)},
    {g_InitCpuTable, k_InitCpuRows, std::size(k_InitCpuRows)},
    {g_InitCpu2Table, k_InitCpu2Rows, std::size(k_InitCpu2Rows)},
};

// Writes a whole table from its descriptions. Entries are overwritten, so building again after an
// install drops the routines until RefreshHandlers has run once more.
void BuildTable(const OwnTable& table, int index, const char* headName)
{
    table.rows[0].InitTableHead(index, -1, headName, nullptr);
    for (size_t i = 0; i < table.count; ++i) {
        const RowDesc& desc = table.descs[i];
        // No routine is given yet, because the installers may not have filled their slots at this
        // point.
        table.rows[i + 1] = KeywordEntry::KeywordRow(desc.kind, desc.name, desc.value, nullptr);
    }
    // Lands in the last element of the array, since the size was derived from the same count.
    table.rows[table.count + 1] = KeywordEntry::ClosingRow();
}


// The description behind one of our rows (not a head or closing row), or null.
const RowDesc* DescOf(const KeywordEntry* row)
{
    for (const OwnTable& table : k_OwnTables) {
        // Starting behind the head leaves a pointer to the head row below the range.
        const KeywordEntry* first = table.rows + 1;
        // Compare as addresses: a pointer into another array must not be subtracted from ours.
        const auto at = reinterpret_cast<uintptr_t>(row);
        const auto lo = reinterpret_cast<uintptr_t>(first);
        // One past the last described row, which is the address of the closing row, so that row is
        // excluded as well.
        const auto hi = reinterpret_cast<uintptr_t>(first + table.count);
        // The remainder test turns away an address in the middle of an entry. A pointer to rows[3]
        // lies two entries above lo and so yields descs[2].
        if (at >= lo && at < hi && (at - lo) % sizeof(KeywordEntry) == 0)
            return &table.descs[(at - lo) / sizeof(KeywordEntry)];
    }
    // A null row ends here too, since its address falls in none of the tables.
    return nullptr;
}

// Copies the present content of the slots into a table that has been built. It can be repeated
// whenever slots have changed, as it works each row out afresh.
void RefreshHandlers(const OwnTable& table)
{
    for (size_t i = 0; i < table.count; ++i) {
        const RowDesc& desc = table.descs[i];
        KeywordEntry& row = table.rows[i + 1];
        // Cleared first, so a row whose handler is None ends up null and does not depend on what
        // it held before.
        row.handler.routine = nullptr;
        if (desc.handler == DirHandler::None)
            continue;
        // A row has one pointer field for both shapes, so a label routine is stored cast to the
        // plain type. Calling it through that type would be undefined behaviour; it has to go
        // through AsmKeywordLabelRoutine first.
        const DirHandlerSlot& slot = AsmDirHandlerSlot(desc.handler);
        // A routine of the other shape is never put in a row: the caller would call it with the wrong arguments.
        if (AsmKeywordTakesLabel(desc.kind))
            row.handler.routine = reinterpret_cast<KeywordRoutine>(slot.labelRoutine);
        else
            row.handler.routine = slot.routine;
    }
}

}  // namespace

// Undoes the cast made in RefreshHandlers; converting a function pointer back to its own type
// restores it. Gives null for a null row, for a kind that takes no label, and for a row whose slot
// was empty at the last refresh.
KeywordLabelRoutine AsmKeywordLabelRoutine(const KeywordEntry* row)
{
    if (!row || !AsmKeywordTakesLabel(row->kind))
        return nullptr;
    return reinterpret_cast<KeywordLabelRoutine>(row->handler.routine);
}

// Counterpart for routines without a label. The result can be null even for a directive, when its
// routine was not installed, so test it before the call.
KeywordRoutine AsmKeywordRoutine(const KeywordEntry* row)
{
    if (!row)
        return nullptr;
    switch (row->kind) {
    case kKindDirective:
    case kKindTypeWord:
    case kKindStatement:
        return row->handler.routine;
    // Definition and data rows must end here: their field may hold a label routine under the plain
    // type, which would be called without its argument.
    default:
        return nullptr;
    }
}

// Goes by the row's place in the tables and not by its stored pointer, so it also works before the
// routines are installed. Keywords that share a routine give the same id: "IF" and "#IF" both
// yield AsmDirIf.
DirHandler AsmDirHandlerOf(const KeywordEntry* row)
{
    const RowDesc* desc = DescOf(row);
    return desc ? desc->handler : DirHandler::None;
}

// Needs the rows from AsmBuildDirectiveTables and the slots from the installers.
void AsmInstallDirectiveTables()
{
    for (const OwnTable& table : k_OwnTables)
        RefreshHandlers(table);
    // These are table ids looked up in k_KeywordTables, not positions in k_OwnTables, and their
    // order differs from the building order.
    for (int index : {kTableInitCpu, kTableInitCpu2, kTableAllCpu, kTableDiffCpu})
        AsmInstallKeywordTable(k_KeywordTables[index]);
}

// Has to run before AsmInstallDirectiveTables, which only fills in routines and does not create
// rows.
void AsmBuildDirectiveTables()
{
    // The positions 0 to 3 must follow the order of k_OwnTables. Moving an entry there without
    // changing these lines would give a table the id and head name of another.
    BuildTable(k_OwnTables[0], kTableDiffCpu, "DIFFCPU");
    BuildTable(k_OwnTables[1], kTableAllCpu, "ALLCPU");
    BuildTable(k_OwnTables[2], kTableInitCpu, "INITCPU");
    BuildTable(k_OwnTables[3], kTableInitCpu2, "INITCPU2");
}
