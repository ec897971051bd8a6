// What the module-file and linker tests share: a private program folder with a small chip description, a project
// folder, a test fixup kind, and a builder that puts a module's state together the way an assembly of its source
// leaves it.
//
// The instruction and data directives are not there yet, so a test module is written as lines of a small
// notation instead of assembler source, one statement per line (the line number is the statement's line):
//   "NAME: 0x1234 + OTHER"   a label at the location, then a code word; "+ OTHER" adds the value of the label
//                            OTHER: at once when it is known, else by a pending reference of the test fixup kind
//   "EXTERN A, B"            the labels are defined in another module (EXTERN LABEL)
//   "NAME:"                  a label alone
//   ".DATA", ".CODE"         the segment of the labels that follow
//   "PUBLIC A, B"            after the lines, the labels are bound to their public names as the build's public
//                            check binds them (the relocatable kinds 43 and 45 become 64 and 70)
// Words are emitted through the assembler's own emitter and labels defined by its own label routines, so a module
// file and a one-file build of the same lines start from the same state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/pass/chip_select.h"
#include "asm/encode/emit.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "builder/object_file.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"

namespace linktest {

namespace fs = std::filesystem;

// Our test kind adds the value into the whole word (16 bits), as the registry's kind 23 does.
constexpr int kTestKind = 23;
constexpr const char* kChip = "TESTCHIP";

inline void AddIntoWord(FixupRecord& record)
{
    uint16_t* word = ImgGetCodeWordPtr(static_cast<uint32_t>(record.address));
    *word = static_cast<uint16_t>(*word + g_Patch.value);
}

// A small description: 0x1000 words of ROM, every option row fixed so that the end line passes.
// Words 4-7 are free for code and no reset jump is required (ENABLE_ORG4_7), so that the modules' words can
// start at 0; the test words are given, as every chip must.
inline std::string ChipDescription()
{
    return ".ASSEMBLY INC_VER 0x0101\n"
           ".ASSEMBLY RAM_SIZE 48\n"
           ".ASSEMBLY MASK_TEST_CODE 0, 0, 0, 0\n"
           ".ASSEMBLY COMMAND ENABLE_ORG4_7\n"
           ".ASSEMBLY OTP_BODY_SIZE 0x1000\n"
           ".ASSEMBLY USER_ROM_SIZE 0xFF0\n"
           ".ASSEMBLY OPTION 0:39 Fix_Low\n"
           ".ASSEMBLY OPTION 0FFh\n";
}

// One word of the image as the tests compare it: the code word and the source line behind it.
struct ImageWord {
    uint16_t word = 0;
    std::string file;  // the source path (empty for none)
    uint32_t line = 0;
    uint8_t state = 0;
    bool operator==(const ImageWord&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const ImageWord& w)
{
    return os << "{0x" << std::hex << w.word << std::dec << " " << w.file << ":" << w.line << " s" << int(w.state)
              << "}";
}

// The newest symbol of that name (case ignored), or null; and the same, made when there is none.
inline SymbolRecord* Find(const std::string& name)
{
    return AsmFindSymbolIf(name.c_str(), [](const SymbolRecord& s) { return s.kind != kSymDeleted; });
}
inline SymbolRecord* FindOrNew(const std::string& name)
{
    SymbolRecord* s = Find(name);
    return s ? s : AsmDefineSymbol(name.c_str());
}

class LinkFixture : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        savedKinds_ = k_FixupKinds;
        FixupKindReg(kTestKind, nullptr, nullptr, AddIntoWord);
        savedChipHooks_ = g_ChipSelectHooks;

        program = tempDir + "/prog/";
        project = tempDir + "/proj/";
        fs::create_directories(program + "USE_INC2");
        fs::create_directories(project + "OBJ");
        WriteFileBytes(program + "USE_INC2/TESTCHIP.INC", ChipDescription());
        WriteFileBytes(program + "USE_INC2/OTHERCHIP.INC", ChipDescription());
        AppSetProgramFolder(program);

        g_Project.open = 1;
        g_Project.folder = project;
        g_Project.sourceFiles.clear();
        g_LinkProjectChip = kChip;
        g_LinkMode = 0;
        g_AsmRequest.linkPlacementPending = 0;
        g_BuildLinkStep = 0;
        g_AsmRequest.libraryTarget = 0;
        g_AsmRequest.linkExpectMain = 0;
        g_ProjectBuildActive = 0;
        g_AsmRequest.listing = 0;
        g_BuildWriteOutputs = 0;
        g_Cfg.report = 0;
        // The tests of the module file's records start without section readers; those of the sections install
        // them.
        savedSections_ = g_ObjectSectionHooks;
        g_ObjectSectionHooks = ObjectSectionHooks{};
    }

    void TearDown() override
    {
        k_FixupKinds = savedKinds_;
        g_ChipSelectHooks = savedChipHooks_;
        g_ObjectSectionHooks = savedSections_;
        g_Project.open = 0;
        g_Project.folder.clear();
        g_Project.sourceFiles.clear();
        g_LinkProjectChip.clear();
        g_LinkModuleFolder.clear();
        g_LinkMode = 0;
        g_AsmRequest.linkPlacementPending = 0;
        g_BuildLinkStep = 0;
        g_AsmRequest.libraryTarget = 0;
        g_AsmRequest.linkExpectMain = 0;
        g_AsmRequest.projectOpen = 0;  // the link step's assembly saw the project open
        g_TargetPath.clear();
        AppSetProgramFolder("");
        ChipResetAttributes();
        g_ChipRecord.Clear();
        AsmReportFixture::TearDown();
    }

    // ---- building module states ----------------------------------------------------------------------------------

    // The start of every build: the reset and the selection of the chip.
    void BeginBuild(const char* chip = kChip)
    {
        BuildResetAssembler();
        BuildResetChipState();
        std::strcpy(AsmNameSlot(), chip);
        g_NameStart = AsmNameSlot();
        g_Tok.token = ExprValue{};
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = '(';
        ChipSelect(1);
        ASSERT_EQ(g_Report.asmStopped, 0) << "the chip selection failed";
        g_Emit.segmentKind = 4;
    }

    // EXTERN LABEL: a new name becomes a code label that is declared only, with a value block, on the label list.
    static void DeclareExtern(const std::string& name)
    {
        SymbolRecord* s = FindOrNew(name);
        if (s->kind != kSymUndefined)
            return;
        s->kind = kSymCodeLabel;
        AsmSetSymbolChainValue(s, 0);
        s->flags |= kSymFlagDeclaredOnly;
        s->StampPosition();
        s->link = g_Pass.labelSymbols;
        g_Pass.labelSymbols = AsmSymbolOffset(s);
    }

    // A code word plus, optionally, the value of a label.
    static void EmitWord(uint16_t word, const std::string& ref)
    {
        if (!ref.empty()) {
            SymbolRecord* s = FindOrNew(ref);
            if (s->kind == kSymCodeLabel && !(s->flags & kSymFlagValueInChain)) {
                word = static_cast<uint16_t>(word + s->value);
            } else {
                FixupRecord r{};
                r.SetHereKind(kTestKind);
                s->AddReferenceRecord(r);
                s->flags |= 1;  // used
            }
        }
        g_Emit.codeFlag = 1;
        g_Emit.curPosState = 3;
        AsmEmitCodeWord(word);
    }

    // Assembles the lines of one module source (registered under `path`) into the current build. EXTERN lines are
    // left out when `externs` is false (a one-file build defines every label itself).
    static void AssembleLines(const std::string& path, const std::vector<std::string>& lines, bool externs)
    {
        g_Reader.curFile = AsmRegisterSourceFile(path);
        std::vector<std::string> publics;
        auto names = [](const std::string& list) {
            std::vector<std::string> out;
            std::stringstream in(list);
            std::string name;
            while (std::getline(in, name, ','))
                out.push_back(Trim(name));
            return out;
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            g_Reader.curLine = static_cast<uint32_t>(i + 1);
            std::string text = lines[i];
            if (text.rfind("EXTERN ", 0) == 0) {
                if (externs)
                    for (const std::string& name : names(text.substr(7)))
                        DeclareExtern(name);
                continue;
            }
            if (text.rfind("PUBLIC ", 0) == 0) {
                for (const std::string& name : names(text.substr(7)))
                    publics.push_back(name);
                continue;
            }
            if (text == ".DATA" || text == ".CODE") {
                g_Emit.segmentKind = text == ".DATA" ? 1 : 4;
                continue;
            }
            const std::size_t colon = text.find(':');
            if (colon != std::string::npos) {
                SymbolRecord* s = FindOrNew(Trim(text.substr(0, colon)));
                if (s->kind == kSymCodeLabel && (s->flags & kSymFlagDeclaredOnly))
                    AsmRedefineDeclaredLabel(s);
                else
                    AsmDefineLabel(s);
                text = text.substr(colon + 1);
            }
            text = Trim(text);
            if (text.empty())
                continue;
            const std::size_t plus = text.find('+');
            const uint16_t word = static_cast<uint16_t>(std::stoul(Trim(text.substr(0, plus)), nullptr, 0));
            EmitWord(word, plus == std::string::npos ? std::string() : Trim(text.substr(plus + 1)));
        }
        g_Emit.segmentKind = 4;
        for (const std::string& name : publics) {
            SymbolRecord* s = Find(name);
            if (s && (s->kind == 43 || s->kind == 45))
                s->kind = static_cast<uint8_t>(s->kind == 43 ? kSymCodeLabel : kSymTypedDataLabel);
        }
    }

    static std::string Trim(const std::string& s)
    {
        const std::size_t b = s.find_first_not_of(' ');
        const std::size_t e = s.find_last_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    }

    std::string SourcePath(const std::string& name) const { return project + name + ".ASM"; }
    std::string ModulePath(const std::string& name) const { return project + "OBJ/" + name + ".LIB"; }

    // Builds one project item the way a project build does and writes its module file.
    void BuildModule(const std::string& name, const std::vector<std::string>& lines, bool first)
    {
        g_AsmRequest.libraryTarget = 1;
        g_AsmRequest.linkExpectMain = first ? 1 : 0;
        g_AsmRequest.linkPlacementPending = g_LinkMode;
        g_AsmRequest.linkStep = 0;  // an assembly of an item, as the build driver starts one
        BeginBuild();
        AssembleLines(SourcePath(name), lines, true);
        // As at the end of every assembly: the open segment is closed (in a relocatable build that records its
        // range for the placement).
        AsmCloseSegment();
        ASSERT_EQ(g_Report.asmOutputValid, 1) << name;
        ASSERT_TRUE(LinkWriteObjectFile(ModulePath(name))) << name;
        g_AsmRequest.libraryTarget = 0;
    }

    // The link step of the project over the named items, through the build driver; returns g_LastBuildOk.
    int LinkProject(const std::vector<std::string>& names)
    {
        g_Project.sourceFiles.clear();
        for (const std::string& n : names)
            g_Project.sourceFiles.push_back(SourcePath(n));
        g_TargetPath = project + "PROG.PRJ";
        g_BuildLinkStep = 1;
        g_AsmRequest.linkPlacementPending = g_LinkMode;
        ui.buildPane.clear();
        BuildTarget(g_TargetPath);
        g_BuildLinkStep = 0;
        g_AsmRequest.linkPlacementPending = 0;
        return g_LastBuildOk;
    }

    // The image below the highest location reached.
    static std::vector<ImageWord> Image()
    {
        std::vector<ImageWord> words;
        for (uint32_t a = 0; a < g_ChipPostAssembly.usedSize && a < kCodeAddressCount; ++a) {
            const AddressSourceRecord* r = ImgGetSourceRecord(a);
            // A record without a source line names no file, whatever its index.
            const bool hasLine = r->line != 0 && !r->IsSpecialLine();
            words.push_back(ImageWord{static_cast<uint16_t>(ImgGetCodeWord(a)),
                                      hasLine ? AsmSourcePath(r->file) : std::string(), r->line, r->state});
        }
        return words;
    }

    bool PaneHas(const std::string& text) const
    {
        for (const std::string& t : PaneTexts())
            if (t == text)
                return true;
        return false;
    }

    std::string program;
    std::string project;

private:
    FixupKindTables savedKinds_;
    ChipSelectHooks savedChipHooks_;
    ObjectSectionHooks savedSections_;
};

}  // namespace linktest
