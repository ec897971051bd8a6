/*
 * Runs the handlers for ERROR, ECHO and .ENDP on short source texts and checks what they post and
 * which report flags they leave. Source() puts the reader just behind the directive word, then the
 * test calls the handler directly. Handlers that may abandon the assembly are called through
 * AsmWithRecovery, which gives 0 when they return normally and a nonzero code when they do not.
 * Input state, symbols and flags are global, so they are reset between cases.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/front/reader.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/base/report.h"
#include "chip/program_image.h"
#include "support/asm_fixture.h"

namespace {

// ERROR, ECHO and .ENDP read the rest of their statement from the reader.
class ErrorDirectiveTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        AsmResetInputState();
        g_AsmSourceFiles = {"/p/MAIN.ASM"};
        g_Reader.curFile = 0;
        OpenErrFile();
    }
    void TearDown() override
    {
        AsmResetInputState();
        AsmReportFixture::TearDown();
    }
    // Makes `rest` the text that follows the directive word on line 5.
    void Source(const std::string& rest)
    {
        FILE* f = OpenSourceFile(NextSourceName("src"), rest);
        ASSERT_NE(f, nullptr);
        // The line number is given to the source and also set in the reader, as the expected
        // positions depend on it.
        ASSERT_TRUE(AsmBeginTextSource(f, 5));
        g_Reader.curLine = 5;
    }
};

TEST_F(ErrorDirectiveTest, ErrorWithoutTextSaysErrorHereAndTheAssemblyGoesOn)
{
    Source("   ; only a comment\nNEXT\n");
    AsmHandleErrorDirective();
    // ERROR spoils the output without stopping the pass: the valid flag drops to 0, but asmStopped
    // stays 0 and reading goes on at NEXT.
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Report.asmStopped, 0);
    EXPECT_EQ(g_ReportCounts.errorCount, 1);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], "/p/MAIN.ASM(5): Error Here");
    EXPECT_EQ(CloseErrFile(), "MAIN.ASM(5) : error : Error Here\n");
    EXPECT_TRUE(AsmTokenIsLineEnd());  // the comment ends the statement
    EXPECT_EQ(g_Reader.curChar, 'N');
}

// The value after a '%' is shown in "0x%X", or in the format "%" [0] width letter ":" written there.
TEST_F(ErrorDirectiveTest, PercentFormsInTheText)
{
    AsmResetSymbolTable();
    SymbolRecord* label = AsmDefineSymbol("LABEL");
    label->kind = kSymCodeLabel;
    label->value = 0x123;
    SymbolRecord* data = AsmDefineSymbol("BUF");
    // The upper part of the value holds the size, 3, and must not be printed: %02X shows 25, not
    // 30025.
    data->kind = kSymDataLabel;
    data->value = 0x30025;  // three bytes at 0x25
    SymbolRecord* text = AsmDefineSymbol("NAME");
    text->kind = kSymTextEqu;
    // Supplies the text for NAME. The hook is global and is set back to null after the loop.
    g_TokenizerHooks.textOf = [](const SymbolRecord*) -> const char* { return "QL3P7077"; };
    struct Case {
        const char* rest;
        const char* text;
    } cases[] = {
        {"  Stop at %$ now\n", "Stop at 0x1A2 now"},
        {"100%% sure ; why\n", "100% sure "},
        {"value % 255 end\n", "value 0xFF end"},
        {"V=%04X:255 end\n", "V=00FF end"},
        {"n=%3d:12 m\n", "n= 12 m"},
        {"x=%2x:0x1F\n", "x=1f"},
        {"at %LABEL\n", "at 0x123"},
        {"buffer %02X:BUF\n", "buffer 25"},
        {"chip %NAME.\n", "chip QL3P7077."},
        {"plain", "plain"},
    };
    // In "V=%04X:255" the value 255 is FF, padded with zeros to 00FF; "%3d:12" pads with a space
    // instead. A comment is cut off at its semicolon, but the space before it stays, as in "100%
    // sure ".
    for (const auto& c : cases) {
        ui.buildPane.clear();
        g_Emit.locationCounter = 0x1A2;
        Source(c.rest);
        EXPECT_EQ(AsmWithRecovery([] { AsmHandleEchoDirective(); }), 0) << c.rest;
        ASSERT_EQ(ui.buildPane.size(), 1u) << c.rest;
        EXPECT_EQ(ui.buildPane[0].text, c.text);
        EXPECT_EQ(ui.buildPane[0].file, "");  // ECHO posts without a position
        AsmResetInputState();
    }
    g_TokenizerHooks.textOf = nullptr;
    AsmResetSymbolTable();
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(g_ReportCounts.errorCount, 0);
}

TEST_F(ErrorDirectiveTest, BadFormatsAndTokensWithoutAValueAreFatal)
{
    // The cases cover text where a number is due, a format without its colon, an unknown letter, a
    // zero with no width or letter, a format with no value behind it, and an undefined symbol.
    for (const char* rest : {"%d \"text\"\n", "% \"text\"\n", "%04X 255\n", "%04X255\n", "%4Z:1\n", "%0:5\n",
                             "%05X:\n", "%NOWHERE\n"}) {
        SCOPED_TRACE(rest);
        AsmResetSymbolTable();
        // The previous case left this at 1, which would hide a case that fails to stop.
        g_Report.asmStopped = 0;
        ui.buildPane.clear();
        Source(rest);
        const int result = AsmWithRecovery([] { AsmHandleEchoDirective(); });
        EXPECT_NE(result, 0);
        EXPECT_EQ(g_Report.asmStopped, 1);
        // Just the last pane line is compared, so lines posted before it do not matter.
        ASSERT_FALSE(ui.buildPane.empty());
        EXPECT_EQ(ui.buildPane.back().text, AsmMessageText(msg::Tran_Param_Val));
        AsmResetInputState();
    }
    AsmResetSymbolTable();
}

TEST_F(ErrorDirectiveTest, EndpEndsTheAssemblyButKeepsTheOutputValid)
{
    // The words after .ENDP draw no message. The handler leaves through the recovery path, so the
    // result is nonzero although nothing went wrong and the output stays valid.
    Source(" anything ; at all\nNEXT\n");
    int result = AsmWithRecovery([] { AsmHandleEndpDirective(); });
    EXPECT_EQ(result, msg::Error_Return);
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_Report.asmPassDone, 1);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(ui.buildPane.empty());
}

}  // namespace
