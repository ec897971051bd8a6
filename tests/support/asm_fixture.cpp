/*
 * Puts the assembler's global state into a known condition before each test and releases what the
 * test opened afterwards. SetUp clears the report, reader, token and expression globals and
 * installs the recording UI; TearDown closes the files, uninstalls the UI and deletes the folder.
 * A source file goes from OpenSourceFile through KeepOpen into keptFiles_, and PushSourceFrame
 * then hands it to the reader.
 */
#include "support/asm_fixture.h"

#include <cstdio>
#include <filesystem>

#include "asm/base/asm_globals.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"

void AsmReportFixture::SetUp()
{
    tempDir = MakeTempDir();
    SetIdeUiServices(&ui);
    g_Report = ReportState{};
    g_ReportCounts = {};
    g_AsmSourceFiles.clear();
    g_Reader.curLine = g_Reader.curFile = 0;
    g_Tok.token = ExprValue{};
    g_Expr.recoveryMode = 0;
    g_Tok.bracketMode = 0;
}

void AsmReportFixture::TearDown()
{
    for (FILE* f : keptFiles_)
        std::fclose(f);
    keptFiles_.clear();
    if (g_ErrFile) {
        std::fclose(g_ErrFile);
        g_ErrFile = nullptr;
    }
    // The services point at the member ui, so they must be unset before the fixture is destroyed.
    SetIdeUiServices(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
}

void AsmReportFixture::OpenErrFile()
{
    errPath = tempDir + "/TEST.ERR";
    g_ErrFile = std::fopen(errPath.c_str(), "wb");
    ASSERT_NE(g_ErrFile, nullptr);
}

std::string AsmReportFixture::CloseErrFile()
{
    if (g_ErrFile) {
        // Closing comes before reading, so that messages still buffered reach the disk first.
        std::fclose(g_ErrFile);
        g_ErrFile = nullptr;
    }
    return ReadFileBytes(errPath);
}

std::vector<std::string> AsmReportFixture::PaneLines() const
{
    std::vector<std::string> lines;
    for (const auto& loc : ui.buildPane)
        lines.push_back(HeadlessIdeUi::FormatLocation(loc));
    return lines;
}

FILE* AsmReportFixture::OpenSourceFile(const std::string& name, const std::string& text)
{
    const std::string path = tempDir + "/" + name;
    WriteFileBytes(path, text);
    return KeepOpen(std::fopen(path.c_str(), "rb"));
}

std::string AsmReportFixture::NextSourceName(const std::string& stem, const std::string& ext) const
{
    // The number grows only when KeepOpen accepts a file: the stem "field" gives field0.asm until
    // one is kept, then field1.asm.
    return stem + std::to_string(keptFiles_.size()) + ext;
}

FILE* AsmReportFixture::KeepOpen(FILE* f)
{
    EXPECT_NE(f, nullptr);
    if (f)
        keptFiles_.push_back(f);
    return f;
}

bool PushSourceFrame(FILE* f, uint32_t index, bool enciphered)
{
    if (!f)
        return false;
    g_Reader.pendingOriginLine = 1;
    g_Reader.pendingOriginFile = index;
    return AsmPushOrPopFileFrame(enciphered ? 1 : 0, f);
}

std::vector<std::string> AsmReportFixture::PaneTexts() const
{
    return PaneTextsOf(ui);
}
