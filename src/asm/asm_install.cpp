#include "asm/asm_install.h"

#include "asm/asm_switch.h"
#include "asm/directives/assembly_time_directives.h"
#include "asm/encode/builtin_registers.h"
#include "asm/chipbound/chip_area_directives.h"
#include "asm/chipbound/chip_attributes.h"
#include "asm/pass/chip_post_pass.h"
#include "asm/chipbound/code_options.h"
#include "asm/pass/chip_select.h"
#include "asm/expr/expr_eval.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/directives/hash_directives.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/front/keyword_tables.h"
#include "asm/directives/control_directives.h"
#include "asm/pass/include_directives.h"
#include "asm/directives/loop_directives.h"
#include "asm/directives/macros.h"
#include "asm/encode/native_encoders.h"
#include "asm/encode/operands.h"
#include "asm/encode/pic_encoders.h"
#include "asm/encode/plain_encoders.h"
#include "asm/decl/procedures.h"
#include "asm/encode/ram_operand_kinds.h"
#include "asm/encode/register_access.h"
#include "asm/encode/register_operands.h"
#include "asm/base/report.h"
#include "asm/directives/sim_script_directives.h"
#include "asm/front/statement_skip.h"
#include "asm/base/symbols.h"
#include "asm/encode/syntax_asm.h"
#include "asm/decl/typed_decl.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_install.h"
#include "chip/inc_lookup.h"
#include "chip/chip_record.h"

void AsmInstall()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    ChipInstall();

    // The reporters leave an abandoned statement through the statement skipper.
    g_ReportSkipHooks.skipRestOfLine = AsmSkipRestOfLine;
    g_ReportSkipHooks.skipRestOfStatement = AsmSkipRestOfStatement;

    // Tables that every part reads from the start.
    AsmInitCharClasses();
    AsmInitSymbolKindClasses();
    AsmInstallOperatorRoutines();
    AsmInitFixupKinds();
    AsmBuildDirectiveTables();
    ChipInstructionTablesInit();
    ChipBuildBuiltinRegisters();

    // Directive routines that live outside the keyword tables' own file reach their rows through their slots.
    AsmDirHandlerSlot(DirHandler::ChipHandleChipDirective).routine = ChipHandleChipDirective;
    AsmDirHandlerSlot(DirHandler::ChipHandleAssemblyDirective).routine = ChipHandleAssemblyDirective;
    AsmDirHandlerSlot(DirHandler::ChipParseOptionHelp).routine = ChipParseOptionHelp;
    AsmDirHandlerSlot(DirHandler::AsmDefineAnonymousLabel).routine = AsmDefineAnonymousLabel;
    AsmDirHandlerSlot(DirHandler::AsmDirCodeOption).routine = AsmDirCodeOption;
    AsmDirHandlerSlot(DirHandler::AsmDirNoCodeOptionWindow).routine = AsmDirNoCodeOptionWindow;
    AsmDirHandlerSlot(DirHandler::AsmDirFillSpace).routine = AsmDirFillSpace;
    AsmDirHandlerSlot(DirHandler::AsmDirRollingCode).routine = AsmDirRollingCode;
    AsmDirHandlerSlot(DirHandler::AsmDirRollingCodeFfff).routine = AsmDirRollingCodeFfff;
    AsmDirHandlerSlot(DirHandler::AsmDirUniqueCode).routine = AsmDirUniqueCode;
    g_ExprHooks.anonymousLabel = AsmEvalAnonymousLabel;
    // The macro processor: macros, LOCAL names, text macros.
    AsmInstallMacroProcessor();
    AsmInstallLoopDirectives();
    AsmInstallControlDirectives();
    AsmInstallIncludeDirectives();
    AsmInstallSimScriptDirectives();
    AsmInstallAssemblyTimeDirectives();
    // #DEFINE and #UNDEF with the expansion of defined names, and the assembly-time switch.
    AsmInstallHashDirectives();
    AsmInstallSwitchDirectives();
    // The declaration language: type words, TYPEDEF, STRUCT, UNION and typed variables.
    AsmInstallTypedDeclarations();
    AsmInstallProcedures();
    // The encoders of the built-in instruction rows.
    AsmInstallPlainEncoders();
    AsmInstallNativeEncoders();
    AsmInstallPicEncoders();

    // The chip selection: the description's masks, the register model, the family's keywords.
    g_ChipSelectHooks.readRegisterMasks = ChipApplyIncRegisterMasks;
    g_ChipSelectHooks.setupRegisterModel = [](ChipRecord& record) { ChipSetupRegisterModel(&record); };
    g_ChipSelectHooks.installChipKeywords = AsmInstallChipKeywords;
    g_ChipSelectHooks.resetGreenEntries = ChipResetGreenEntries;
    // After a successful assembly: the chip's checks and ROM finishing, or (the first module of a project build)
    // the code-option step alone.
    g_RegisterModelHooks.postAssemblyPass = ChipPostAssemblyPass;
    g_RegisterModelHooks.computeOptionWord = ChipComputeOptionWord;

    // The definition values and the syntax-driven assembler check against the register model.
    g_OperandHooks.checkRegisterBit = ChipCheckRegisterBit;
    g_SyntaxHooks.applyRule = ChipApplySyntaxRule;
    // The green-mode entries that the post-assembly pass checks.
    g_SyntaxHooks.recordGreenEntry = ChipNoteGreenEntry;
    // g_OperandHooks.flowLabel stays empty: the structured-flow compiler never asks for an @@: address (nothing
    // sets the anonymous-label flag's bit 1).
    AsmInstallRegisterAccessChecks();

    // The emulator's register map takes its built-in form from the assembler's table.
    g_IceRegisterMapHooks.builtinMap = AsmBuiltinRegisterMap;
}
