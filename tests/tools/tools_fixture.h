// A fixture for the image tools: a private program folder (with the chip descriptions and test-code files a test
// puts there) and work folder, scripted dialogs, message boxes recorded with their icons, and the chip state the
// tools change saved and put back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/test_files.h"
#include "tools/tool_services.h"

class ToolsFixture : public ::testing::Test {
protected:
    struct Box {
        std::string text;
        unsigned type;
    };

    void SetUp() override
    {
        root = MakeTempDir();
        program = root + "/prog/";
        work = root + "/work/";
        std::filesystem::create_directories(program + "USE_INC2");
        std::filesystem::create_directories(program + "OTP_BIN");
        std::filesystem::create_directories(work);
        savedProgramFolder = g_ProgramFolder;
        AppSetProgramFolder(program);
        savedServices = SetToolUiServices(&dialogs);
        // The handler records the box and answers at once with the default for its type. It
        // captures this, so it must be taken out before the fixture is destroyed.
        savedHandler = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(Box{text, type});
            return MessageBoxDefaultAnswer(type);
        });
        saved = Chip::Save();
        g_LastImagePath.clear();
    }

    void TearDown() override
    {
        saved.Restore();
        SetMessageBoxHandler(std::move(savedHandler));
        SetToolUiServices(savedServices);
        AppSetProgramFolder(savedProgramFolder);
        g_LastImagePath.clear();
        // With an error code, a failed removal is ignored instead of throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string Work(const std::string& name) const { return work + name; }
    std::string Put(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(Work(name), bytes);
        return Work(name);
    }
    void PutInc(const std::string& chip, const std::string& text)
    {
        WriteFileBytes(program + "USE_INC2/" + chip + ".INC", text);
    }
    void PutTestCode(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(program + "OTP_BIN/" + name + ".BIN", bytes);
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const Box& b : boxes)
            texts.push_back(b.text);
        return texts;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Work(name)); }

    // The chip state the tools read and write.
    struct Chip {
        std::string name;
        uint32_t pgmType, asmFormat, layout;
        uint64_t option;
        int32_t newCodeOption;
        uint32_t smallCore;
        static Chip Save()
        {
            // The values fill the struct by position, so their order must match the field
            // declarations; two swapped uint32_t fields would still compile.
            return Chip{g_CurrentChip.name, ChipAttributes::PgmType, ChipAttributes::AsmFormat, g_CodeOptions.layout,
                        g_CodeOptions.value, ChipAttributes::NEW_CODEOPTION, ChipAttributes::SmallCore};
        }
        void Restore() const
        {
            g_CurrentChip.name = name;
            ChipAttributes::PgmType = pgmType;
            ChipAttributes::AsmFormat = asmFormat;
            g_CodeOptions.layout = layout;
            g_CodeOptions.value = option;
            ChipAttributes::NEW_CODEOPTION = newCodeOption;
            ChipAttributes::SmallCore = smallCore;
        }
    };

    std::string root, program, work;
    HeadlessToolUi dialogs;
    std::vector<Box> boxes;

private:
    std::string savedProgramFolder;
    ToolUiServices* savedServices = nullptr;
    MessageBoxHandler savedHandler;
    Chip saved;
};

// Bytes from a list of byte values.
inline std::string Bytes(std::initializer_list<int> values)
{
    // Each value keeps only its low eight bits, and a zero is stored like any other byte.
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// 16-bit little-endian words as bytes.
inline std::string Words(const std::vector<uint16_t>& words)
{
    std::string s;
    for (uint16_t w : words) {
        // Low byte first: 0x1234 becomes 0x34, 0x12.
        s.push_back(static_cast<char>(w & 0xFF));
        s.push_back(static_cast<char>(w >> 8));
    }
    return s;
}

// A program file's 256-byte header as the build writes it: "%15s %10s:%04X %08X%04X%04X%08X%04X%04X%04X%04X",
// zeros after it.
inline std::string Ql3Header(const std::string& chip, uint32_t used, uint32_t version, uint32_t optionWord,
                             uint32_t otpSize, uint32_t pgmType, uint32_t asmFormat, uint32_t layout)
{
    char text[96];
    // The widths are minimums: "K7P301" gets nine leading spaces, while a value too big for its
    // field pushes later ones along. When everything fits, the text is 72 characters long.
    std::snprintf(text, sizeof text, "%15s %10s:%04X %08X%04X%04X%08X%04X%04X%04X%04X", chip.c_str(), "1.00", 1u,
                  used, version, optionWord, otpSize, pgmType, asmFormat, layout, 0u);
    std::string header(text);
    // Pads with zero bytes, 184 of them after a 72-character text.
    header.resize(256, '\0');
    return header;
}
