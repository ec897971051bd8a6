#include "builder/build_driver.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "asm/asm_state.h"
#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/directives/assembly_time_directives.h"
#include "asm/directives/cond_directives.h"
#include "asm/pass/chip_select.h"
#include "asm/encode/emit.h"
#include "asm/directives/equ_directives.h"
#include "asm/expr/expr_eval.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/base/fixup_registry.h"
#include "asm/flow/flow_compiler.h"
#include "asm/front/keyword_tables.h"
#include "asm/directives/sim_script_directives.h"
#include "asm/front/listing.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/encode/pic_encoders.h"
#include "asm/decl/procedures.h"
#include "asm/directives/public_extern.h"
#include "asm/front/reader.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/report_hold.h"
#include "asm/chipbound/code_option_writer.h"
#include "asm/directives/segment_directives.h"
#include "asm/expr/user_types.h"
#include "asm/base/string_pool.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "builder/build_commands.h"
#include "builder/build_globals.h"
#include "builder/call_depth.h"
#include "builder/call_graph.h"
#include "builder/linker.h"
#include "builder/output_files.h"
#include "builder/project.h"
#include "builder/ram_allocation.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/sym_loader.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_services.h"
#include "platform/ascii.h"
#include "platform/editor_services.h"
#include "platform/error_list.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/file_errors.h"
#include "platform/paths.h"
#include "platform/run_state.h"

namespace {

// A chip whose description has ICE_MODE builds twice; a run never asks for more than one repetition, but the
// request bit comes from chip data, so the repetitions are bounded all the same.
constexpr uint32_t kMaxRepeatedRuns = 8;

constexpr const char* kRollingCodeSection = "Rolling Code";
// The keys that `.ROLLING_CODE` writes into its section.
constexpr std::string_view kRollingCodeKeys[] = {"Address", "Word_Length", "Order", "Format", "Count", "Step"};

// The message file of the running target: written to a temporary file beside NAME.ERR and renamed over it at the
// end of the target.
std::unique_ptr<AtomicFileWriter> s_errWriter;
std::string s_errPath;
bool s_errFailed = false;  // the message file was asked for and could not be made or written
int s_errError = 0;        // why it could not be made (errno)

// Removes a file; a folder of that name is left alone (std::remove would take an empty one away).
void RemoveFile(const std::string& path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

// Runs a part of the build that may abandon statements or fail on memory. Whatever escapes it stops the
// assembly instead of ending the program.
template <class Body>
void RunGuarded(Body&& body)
{
    try {
        body();
    } catch (const AsmAbandon&) {
        AsmStopAssembly();
    } catch (const std::exception& e) {
        AsmOutputErrorf("The build was stopped: %s", e.what());
        AsmStopAssembly();
    }
}

}  // namespace

// ---- entries ----------------------------------------------------------------------------------------------------

void BuildAssemble(int selector, int keepTarget, int followUp)
{
    g_BuildWriteOutputs = 1;
    g_AsmRequest.listing = 1;

    // Without a project the focused editor view gives the target when the caller asks for it (selector set and
    // the target not kept) or when there is none.
    if (!g_Project.open) {
        if ((selector && !keepTarget) || g_TargetPath.empty())
            EditTakeSourcePathFromActiveView(g_TargetPath);
        if (g_TargetPath.empty()) {
            UiResetWorkspaceViews();
            g_LastBuildOk = 0;
            return;
        }
        PrjUpdateTitle(1);
    }

    // Saves the edited documents and decides; a build that goes on forgets the image of the last one.
    if (BuildCheckOutOfDate(selector))
        return;

    g_BuildInProgress = 1;
    g_BuildSourceSelector = selector;
    g_BuildFollowUp = followUp;
    BuildRunRequest();
}

int BuildEnsureBuilt()
{
    if (g_TargetBusy.load() || g_RunRefreshPending.load())
        return 0;
    if (g_Project.open) {
        BuildStartProjectBuild(0, 0, 1, std::string());
        return g_LastBuildOk;
    }
    BuildAssemble(0, 0, 1);
    return !g_BuildCancelAnswer && g_LastBuildOk == 1 && !g_RebuildRequest ? 1 : 0;
}

void BuildRunRequest()
{
    // With a project open a source build assembles the project's main source on its own, with a green-mode list
    // of its own (the list of a project build is kept across chip selections).
    if (g_Project.open) {
        g_AsmRequest.freshGreenEntries = 1;
        BuildTarget(g_Project.mainSource);
    } else {
        BuildRunWithRetry(BuildTarget, g_TargetPath);
    }
    g_BuildInProgress = 0;
    BuildOnBuildFinished(g_BuildSourceSelector, g_BuildFollowUp);
}

void BuildRunWithRetry(BuildStep step, const std::string& target)
{
    g_AsmRequest.runFlags = 0;
    step(target);
    while (g_LastBuildOk && (g_AsmRequest.runFlags & kBuildRunRerun)) {
        uint32_t count = g_AsmRequest.runFlags >> kBuildRunCountShift;
        if (count + 1 >= kMaxRepeatedRuns)
            break;
        g_AsmRequest.runFlags = (count + 1) << kBuildRunCountShift | kBuildRunNoOptionWindow;
        step(target);
    }
    g_AsmRequest.runFlags = 0;
}

void BuildTarget(const std::string& target)
{
    // The emulator must know whether this build is made for the older E.V. boards before anything is assembled.
    IceEvNoteBuildStart();
    AsmCloseCmdLog();
    g_SimRunLogName = AppPathWithExt(g_TargetPath, "LOG");
    g_SimRunLogMode = "at";

    const bool errFileOk = BuildOpenErrFile();
    if (!g_ProjectBuildActive)
        BuildBeginTarget(target);
    if (!errFileOk)
        BuildReportErrFileFailure();

    if (!g_Project.open)
        g_AsmRequest.keepIni = 0;

    g_LastBuildOk = BuildAssembleTarget(target);

    if (!g_ProjectBuildActive)
        BuildEndTarget();
    BuildFinishErrFile();
    AsmCloseCmdLog();

    // A build whose message file was asked for and is missing did not deliver its result.
    if (s_errFailed)
        g_LastBuildOk = 0;
}

namespace {

// One assembly of the target (or the link of the project's modules) with the steps after it.
int AssembleTargetOnce(const std::string& name, const std::string& ini)
{
    BuildPrepareIniFile(ini);

    BuildResetAssembler();
    BuildResetChipState();
    g_AsmRequest.targetPath = g_TargetPath;
    g_AsmRequest.linkStep = g_BuildLinkStep;
    g_AsmRequest.projectOpen = g_Project.open ? 1 : 0;
    AsmOpenListTemp(g_TargetPath, g_AsmRequest.listing != 0);

    if (g_BuildLinkStep)
        RunGuarded([] { LinkProjectModules(g_Project.sourceFiles); });
    else
        RunGuarded([&] { AsmAssembleFile(name.c_str(), kPassSource); });
    return BuildFinishAssembly(name);
}

}  // namespace

int BuildAssembleTarget(const std::string& target)
{
    const std::string name = target;
    const std::string ini = BuildIniPath(name);
    if (ini.empty()) {
        // Every file of a build is named by replacing the target's extension (NAME.INI, NAME.LST, the image
        // files), and a name without one is not a source that a build makes files for. The callers that take a
        // name from the user refuse such a name first with their own message (the command line says "The
        // filename can't be accessed !!!"), so the build ends here as failed without a second message. The
        // output is marked invalid so that the message file does not end in "Success" for a build that did
        // not run.
        g_Report.asmOutputValid = 0;
        return 0;
    }

    // The code-option step may insert its block into the source at the end of the assembly, and then every line
    // the assembly recorded below the block is off. Its reports wait until the step has run; when it inserted,
    // the assembly is thrown away with its reports and what it appended to its logs, and made once more from the
    // source as it now stands (its outputs are then written anew; a command that .EXEC ran runs again). A source
    // that already holds its block is assembled once.
    struct EndOfTarget {
        ~EndOfTarget()
        {
            AsmDeliverHeldReports();
            AsmEndCmdLogNotes();
            g_OptionBlockWrite.linesInserted = 0;
            g_OptionBlockWrite.choiceWritten = 0;
        }
    } end;
    const uint32_t runFlags = g_AsmRequest.runFlags;
    g_OptionBlockWrite.linesInserted = 0;
    AsmHoldReports();
    AsmNoteCmdLogAppends();
    const int ok = AssembleTargetOnce(name, ini);
    if (!g_OptionBlockWrite.linesInserted)
        return ok;
    AsmDropHeldReports();
    AsmRewindCmdLogAppends();
    g_OptionBlockWrite.linesInserted = 0;
    g_AsmRequest.runFlags = runFlags;
    g_OptionBlockWrite.choiceWritten = 1;
    g_BuildWriteOutputs = 1;
    return AssembleTargetOnce(name, ini);
}

int BuildAssembleItem(const std::string& item)
{
    g_AsmRequest.keepIni = 0;
    AsmOutputPrintf("%s", item.c_str());
    return BuildAssembleTarget(item);
}

// ---- resets -------------------------------------------------------------------------------------------------------

void BuildResetAssembler()
{
    LinkResetState();  // notes the counters a module starts with, before the assembler's reset clears them
    AsmResetBuildState();
    if (g_SimRam)
        ImgZeroArena(g_SimRam, kSimRamCells * sizeof g_SimRam[0]);
    g_CallGraph.root = 0;    // the last build's graph went with the node pool
    LinkApplyModuleStart();  // the segment counters: 0, or where the previous item of an absolute project ended
}

void BuildResetChipState()
{
    AsmInstallDirectiveTables();
    g_ChipRecord.Clear();
    // Every build starts with no chip, whatever the process built before: what a source does ahead of its CHIP
    // statement (.FILL_SPACE wants an OTP body size and no test-code file), or without one, goes as it goes in a
    // fresh process. A selection starts only part of this afresh, and the lasting attributes that a description
    // leaves out would otherwise still be the previous build's chip's.
    ChipResetSelectionState();
    g_ChipLastingAttributes = ChipLastingAttributes{};
    g_CurrentChip.testCodeName.clear();
    g_CurrentChip.name = kBuildUndefChipName;
    g_CurrentChip.statementPos = ChipStatementPosition{};  // this build's CHIP statement sets it
    // The source can name the chip through this text symbol; it stays empty until a chip is selected.
    if (SymbolRecord* name = AsmDefineSymbol(kChipNameSymbol)) {
        AsmSetSymbolKindValue(name, kSymTextEqu, 0);
        if (g_ChipSelectHooks.defineTextMacro)
            g_ChipSelectHooks.defineTextMacro(name, "");
    }
}

// ---- message file -------------------------------------------------------------------------------------------------

void BuildAbandonErrFile()
{
    if (s_errWriter) {
        g_ErrFile = nullptr;
        s_errWriter.reset();  // its temporary file goes with it
    }
}

bool BuildOpenErrFile()
{
    BuildAbandonErrFile();
    s_errFailed = false;
    s_errPath = AppPathWithExt(g_TargetPath, "ERR");
    RemoveFile(s_errPath);
    if (!g_Cfg.report)
        return true;

    auto writer = std::make_unique<AtomicFileWriter>(s_errPath, AtomicSync::kReplaceOnly);
    if (!writer->Open()) {
        s_errFailed = true;
        s_errError = writer->error();
        return false;
    }
    s_errWriter = std::move(writer);
    g_ErrFile = s_errWriter->file();
    return true;
}

void BuildReportErrFileFailure()
{
    AsmOutputErrorf("Cannot open output file %s ... (%s)", s_errPath.c_str(),
                    AppFileErrorText(s_errPath, s_errError).c_str());
}

bool BuildFinishErrFile()
{
    if (!s_errWriter)
        return !s_errFailed;
    if (g_Report.asmOutputValid)
        s_errWriter->Write("\nSuccess", 8);
    g_ErrFile = nullptr;
    const bool committed = s_errWriter->Commit();
    const int error = s_errWriter->error();
    s_errWriter.reset();
    if (!committed) {
        s_errFailed = true;
        AsmOutputErrorf("Cannot write output file %s ... (%s)", s_errPath.c_str(),
                        AppFileErrorText(s_errPath, error).c_str());
    }
    return committed;
}

// ---- begin and end of a target ------------------------------------------------------------------------------------

void BuildBeginTarget(const std::string& target)
{
    g_ErrorNavigator.ClearAll();
    BuildClearBuildPane();
    BuildShowStatusWindow();
    AsmOutputPrintf("Compile ...");
    AsmEmitBeginTarget();
    RemoveFile(AppPathReplaceName(target, kBuildIceLogName));
}

void BuildReportSizes()
{
    // The used size and the voice-ROM figures are what the chip's post-assembly pass left.
    const int used = static_cast<int>(g_ChipPostAssembly.usedSize);
    const int userRom = static_cast<int>(ChipAttributes::UserRomSize);
    const bool overflow = g_Emit.overflowReported != 0;
    if (g_ChipAttributes.iceChipModel != 0) {
        const int vromUsed = g_ChipPostAssembly.sizeFigures.usedPastRom;
        AsmOutputPrintf("Chip %s has maximum vrom size : %d, prom size : %d", g_CurrentChip.name.c_str(),
                        g_ChipPostAssembly.sizeFigures.usablePastRom, userRom);
        if (overflow) {
            AsmOutputPrintf("The program need vrom size : %d, prom size : %d", vromUsed, used);
        } else {
            AsmOutputPrintf("The program has used vrom size : %d, prom size : %d [0x%X]", vromUsed, used,
                            static_cast<unsigned>(used));
            AsmOutputPrintf("The program remain free vrom size : %d, prom size : %d for use",
                            g_ChipPostAssembly.sizeFigures.usablePastUsed, userRom - used);
        }
        return;
    }
    AsmOutputPrintf("Chip %s has maximum program ROM size : %d", g_CurrentChip.name.c_str(), userRom);
    if (overflow) {
        AsmOutputPrintf("The program need size : %d", used);
    } else {
        AsmOutputPrintf("The program has used size : %d [0x%X]", used, static_cast<unsigned>(used));
        AsmOutputPrintf("The program remain free size : %d for use", userRom - used);
    }
}

void BuildEndTarget()
{
    BuildReportSizes();
    g_ErrorNavigator.Refresh();
    // The entries' markers go in with the Build pane's locations, which the reset below attaches.
    if (g_ErrorNavigator.GetCount() != 0)
        g_ErrorNavigator.ForEachEntry(EditMarkErrorLine);
    OutResetBuildLocations(0);
    g_BuildHadMessages = (g_ReportCounts.errorCount != 0 || g_ReportCounts.warningCount != 0) ? 1 : 0;
    if (!g_BuildHadMessages || (g_ReportCounts.errorCount == 0 && g_CmdLineBatch))
        BuildHideStatusWindow();
    else
        BuildStatusShowCounts(g_ReportCounts.errorCount, g_ReportCounts.warningCount);
    g_Reader.curLine = 0;
    g_Reader.curFile = 0;
}

// ---- NAME.INI -----------------------------------------------------------------------------------------------------

std::string BuildIniPath(const std::string& target)
{
    if (AppSplitPath(target).ext.empty())
        return {};
    return AppPathWithExt(target, "INI");
}

void BuildPrepareIniFile(const std::string& iniPath)
{
    g_AsmRequest.iniFound = 0;
    if (!AppFileExists(iniPath))
        return;
    g_AsmRequest.iniFound = 1;
    IceReadRollingCodeIni(iniPath);

    bool anySet = false;
    for (int i = 0; i < IceRollingCodeWordCount(); ++i)
        anySet = anySet || g_Ice.rollingCode[i] != 0;
    if (!anySet)
        return;
    // The first backup keeps the counter the programming tool had reached; it is never overwritten.
    const std::string backup = iniPath + ".backup";
    if (AppFileExists(backup) || AppFindFileNoCase(backup))
        return;
    if (std::optional<std::string> bytes = ReadWholeFile(iniPath))
        WriteFileAtomic(backup, *bytes);
}

bool BuildIniHoldsOnlyRollingCode(const std::string& iniPath)
{
    std::optional<std::string> data = ReadWholeFile(iniPath);
    if (!data)
        return false;
    std::string_view text = *data;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    bool inSection = false;
    bool sawSection = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = AsciiTrim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            if (close == std::string_view::npos || sawSection || close + 1 != line.size())
                return false;
            if (!AsciiEqualNoCase(AsciiTrim(line.substr(1, close - 1)), kRollingCodeSection))
                return false;
            inSection = sawSection = true;
            continue;
        }
        std::size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos)
            return false;
        std::string_view key = AsciiTrim(line.substr(0, eq));
        bool known = false;
        for (std::string_view k : kRollingCodeKeys)
            known = known || AsciiEqualNoCase(key, k);
        if (!known)
            return false;
    }
    return sawSection;
}

bool BuildDropIniFile(const std::string& iniPath)
{
    if (g_AsmRequest.keepIni || iniPath.empty())
        return false;
    // Only the file that builds write is taken away: a source named after a settings file (K7ASM.ASM beside
    // K7ASM.INI) must not destroy them.
    if (!BuildIniHoldsOnlyRollingCode(iniPath))
        return false;
    return ::unlink(iniPath.c_str()) == 0;
}

// ---- after the pass -------------------------------------------------------------------------------------------------

namespace {

// Kinds a PUBLIC name never binds to: those no module joins by name, and the module-private register aliases.
bool PublicSkips(int kind)
{
    return kind == kSymSysRegAliasPrivate || kind == kSymSysBitsAliasPrivate || LinkNeverMatchedByName(kind);
}

// The kind a module-private symbol takes when a PUBLIC name binds it (0: it keeps its kind).
int PublicKindOf(int kind)
{
    switch (kind) {
    case kSymSysRegAliasHere: return kSymSysRegAlias;
    case kSymSysBitsAliasHere: return kSymSysBitsAlias;
    case kSymRelocCodeLabel: return kSymCodeLabel;
    case kSymRelocDataLabel: return kSymTypedDataLabel;
    case kSymLibProc: return kSymProc;
    case kSymTypedLibVariable: return kSymTypedVariable;
    case kSymLibDataLabel: return kSymDataLabel;
    case kSymLibBit: return kSymBit;
    default: return 0;
    }
}

// Every PUBLIC name must be defined by the module: it is bound to its symbol, which other modules can then join.
void CheckPublicName(const PublicEntry& entry)
{
    g_Report.reportPos = ReportPosition{entry.line, entry.file};
    SymbolRecord* s =
        AsmFindSymbolIf(entry.name.c_str(), [](const SymbolRecord& r) { return !PublicSkips(r.kind); });
    if (s != nullptr) {
        const int kind = s->kind;
        if (const int bound = PublicKindOf(kind)) {
            s->kind = static_cast<uint8_t>(bound);
            return;
        }
        switch (kind) {
        case kSymSysRegAlias: case kSymSysBitsAlias: case kSymCodeLabel: case kSymDataLabel:
        case kSymTypedDataLabel: case kSymBit:
            s->flags |= kSymFlagReferenced;
            return;
        case kSymProc: case kSymTypedVariable:
            if (!(s->flags & kSymFlagDeclaredOnly)) {
                s->flags |= kSymFlagReferenced;
                return;
            }
            AsmReportf(kReportError | kReportInvalid, msg::PubName_Unknow, entry.name.c_str());
            AsmReportSeeDeclaration(s);
            return;
        default:
            break;
        }
    }
    AsmReportf(kReportError | kReportInvalid, msg::PubName_Unknow, entry.name.c_str());
}

}  // namespace

void BuildCheckPublicNames()
{
    for (const PublicEntry& entry : g_PublicList)
        CheckPublicName(entry);
    g_Report.reportPos = ReportPosition{};
}

int BuildFinishAssembly(const std::string& target)
{
    BuildDropIniFile(BuildIniPath(target));

    // A procedure still open at the end of the source.
    RunGuarded([] { AsmEmitProcCall(nullptr); });

    RunGuarded([&] {
        if (g_ChipRecord.familyIndex == 0) {
            // A source that could not be read at all (missing, UTF-16) has had its message: the chip it never
            // reached is no second fault. (A source that was read and failed its CHIP statement gets both.)
            if (!(g_Report.asmStopped && g_AsmSourceFiles.empty())) {
                g_Report.reportPos = {};
                AsmReportKeepPosition(msg::No_Chip);
            }
            AsmStopAssembly();
        } else if (g_PostAssemblyRoutine && !g_Report.asmStopped) {
            g_PostAssemblyRoutine();
            AsmEmitProcCall(nullptr);
        }
    });
    // The code-option step has run: unless it inserted lines into the source (the assembly is then made again),
    // what this assembly reports stands.
    if (!g_OptionBlockWrite.linesInserted)
        AsmDeliverHeldReports();

    // The USB emulator downloads the image of the last build for a chip it runs.
    if (ChipAttributes::EB_ICE && g_CodeWords) {
        std::memcpy(g_Ice.savedCodeImage, g_CodeWords, sizeof g_Ice.savedCodeImage);
        g_Ice.useSavedImage = 0;
    }

    // A .CATCH whose message never came.
    if (g_Report.expectedMessageId != msg::NULL_CATCH) {
        ReportPosition at = g_Report.expectedMessagePos;
        g_Report.expectedMessageId = msg::NULL_CATCH;
        g_Report.expectedMessagePos = {};
        AsmErrorAt(msg::NO_CATCH, at);
    }
    AsmReleasePendingReferences(0);  // the last statement's chip-field values, unapplied

    // The open segment keeps where it ended (the RAM allocation and the module file read the positions).
    RunGuarded([] { AsmCloseSegment(); });

    if (g_Report.asmOutputValid) {
        RunGuarded([] {
            g_Report.reportPos = {};
            // A symbol still undefined with references is reported, in the order of the bucket walk. Most builds
            // have none: the quick unordered look settles that, and the bucket walk runs only when one is there.
            // An undefined symbol without references needs no report, and the call for it does the same in any
            // order.
            bool anyReferenced = false;
            AsmForEachSymbolUnordered([&anyReferenced](SymbolRecord& symbol) {
                if (symbol.kind != kSymUndefined)
                    return;
                if (symbol.ChainHead() != 0)
                    anyReferenced = true;
                else
                    AsmReportUndefinedSymbol(&symbol);
            });
            if (anyReferenced)
                AsmForEachSymbol([](SymbolRecord& symbol) {
                    if (symbol.kind == kSymUndefined)
                        AsmReportUndefinedSymbol(&symbol);
                });
            BuildCheckPublicNames();
            // Labels that PUBLIC or EXTERN declared, that are used, and that the source never defined. A module
            // of a project may leave them to the others.
            if (!g_AsmRequest.libraryTarget) {
                // The list lives in the pool; the walk never takes more steps than the pool has records.
                uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
                for (SymbolRecord* s = AsmSymbolAt(g_Pass.labelSymbols); s && steps; s = s->NextInList(), --steps)
                    if ((s->flags & kSymFlagDeclaredOnly) && s->ChainHead() != 0)
                        AsmReportUndefinedSymbol(s);
                // The same for typed global variables that EXTERN declared.
                steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
                for (SymbolRecord* s = AsmSymbolAt(g_TypedDataList); s && steps; s = s->NextInList(), --steps)
                    if ((s->flags & kSymFlagDeclaredOnly) && s->ChainHead() != 0)
                        AsmReportUndefinedSymbol(s);
            }
        });
    }
    if (g_Report.asmOutputValid && g_BuildLinkStep)
        RunGuarded([] { LinkFinishLinkStep(); });
    // The call graph and the RAM allocation of a program (a project module has neither of its own). The graph is
    // analysed and reported when CALL_CHECK says "Enable", otherwise traced without a report: the allocation needs
    // it either way (the calls between procedures, the procedures the interrupt routine reaches).
    if (g_Report.asmOutputValid && !g_AsmRequest.libraryTarget) {
        RunGuarded([] {
            if (g_Cfg.callCheck == kCallCheckEnable)
                BuildAnalyseStackDepth();
            else
                BuildCollectCallGraph();
        });
        if (g_Report.asmOutputValid)
            RunGuarded([] { LinkAllocateProcVariables(static_cast<int32_t>(g_Emit.dataSegPos)); });
    }

    RunGuarded([&] { AsmFinishListFile(target); });
    if (g_BuildWriteOutputs)
        RunGuarded([&] { BuildWriteOutputs(target); });

    g_RefBlockPool.FreeAll();
    AsmFreeLocalSymbolLists();
    return g_Report.asmOutputValid;
}
