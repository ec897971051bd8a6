// A fixture for the tests of the built-in instruction rows: the source-pass fixture with every encoder in its slot,
// the directive tables and one instruction family installed, PCL at 0CEh, and the word tags of the first words
// cleared. The PCL address is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/encode/instruction_keywords.h"
#include "asm/front/keyword_tables.h"
#include "asm/encode/native_encoders.h"
#include "asm/encode/operands.h"
#include "asm/encode/pic_encoders.h"
#include "asm/encode/plain_encoders.h"
#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "source_pass_fixture.h"

class EncoderFixture : public SourcePassFixture {
protected:
    explicit EncoderFixture(int family) : family_(family) {}

    void SetUp() override
    {
        SourcePassFixture::SetUp();
        AsmInstallPlainEncoders();
        AsmInstallNativeEncoders();
        AsmInstallPicEncoders();
        AsmInstallDirectiveTables();
        AsmInstallChipKeywords(family_);
        g_PicRetlwTable = PicRetlwTable{};
        g_HighRamBitSeen = 0;  // no bit operand above 0x100 seen yet
        savedPcl_ = g_Tok.pclAddress;
        g_Tok.pclAddress = 0xCE;
        ChipAttributes::RamSize = 0x180;  // bank 0, the registers, bank 1
        for (uint32_t a = 0; a < 0x10; ++a)
            g_WordTags[a] = 0xFFFF;
    }
    void TearDown() override
    {
        g_Tok.pclAddress = savedPcl_;
        SourcePassFixture::TearDown();
    }

    void Assemble(const std::string& text) { AsmAssembleFile(Write("MAIN.ASM", text).c_str(), kPassSource); }
    std::vector<uint16_t> Words(uint32_t count) const
    {
        return std::vector<uint16_t>(g_CodeWords, g_CodeWords + count);
    }

private:
    int family_;
    int savedPcl_ = 0;
};
