// A fixture for tests that run sources through the source pass: the symbol-table fixture with the reader, the
// tokenizer, the emitter and the pass reset as a build resets them for a target, the code segment at 0 in a chip
// record of 0x1000 code words, and the first 0x100 words of the image cleared. The working folder, the chip record
// and the pass hooks are put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/encode/emit.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/symbol_table_fixture.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"

class SourcePassFixture : public symtest::SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
        savedChip_ = g_ChipRecord;
        g_PassHooks = AsmPassHooks{};
        g_TokenizerHooks = AsmTokenizerHooks{};
        g_ReaderHooks = AsmReaderHooks{};

        AsmResetInputState();
        AsmResetTokenizerState();
        AsmResetEmitter();
        AsmEmitBeginTarget();  // as a build starts every target: overflows are reported again
        AsmResetAssemblyPass();
        g_ChipRecord.codeSize = 0x1000;
        g_Emit.segmentKind = 4;
        g_Emit.locationCounter = 0;
        g_Emit.locationMark = 0;
        g_AsmRequest.linkPlacementPending = 0;
        g_Pass.sourceSeen = 0;
        g_DataBlockOpen = 0;
        g_Tok.curProcScope = 0;
        std::memset(g_CodeWords, 0, 0x100 * sizeof g_CodeWords[0]);
        for (uint32_t a = 0; a < 0x100; ++a)
            ImgGetSourceRecord(a)->Clear();
    }

    void TearDown() override
    {
        AsmResetInputState();
        g_PassHooks = AsmPassHooks{};
        g_TokenizerHooks = AsmTokenizerHooks{};
        g_ReaderHooks = AsmReaderHooks{};
        g_ChipRecord = savedChip_;
        g_Pass.sourceSeen = 0;
        g_DataBlockOpen = 0;
        g_Report.errorJmpStack.depth = -1;
        EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
        SymbolTableFixture::TearDown();
    }

    // Writes a source file into the test's folder and returns its path.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = tempDir + "/" + name;
        WriteFileBytes(path, text);
        return path;
    }

    std::string savedCwd_;  // the working folder before the test

private:
    ChipRecord savedChip_;
};
