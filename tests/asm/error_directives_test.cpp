#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "asm/asm_globals.h"
#include "asm/reader.h"
#include "asm/report.h"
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
        g_CurFile = 0;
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
        ASSERT_TRUE(AsmBeginTextSource(f, 5));
        g_CurLine = 5;
    }
};

TEST_F(ErrorDirectiveTest, ErrorWithoutTextSaysErrorHereAndTheAssemblyGoesOn)
{
    Source("   ; only a comment\nNEXT\n");
    AsmHandleErrorDirective();
    EXPECT_EQ(g_AsmOutputValid, 0);
    EXPECT_EQ(g_AsmStopped, 0);
    EXPECT_EQ(g_ErrorCount, 1);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], "/p/MAIN.ASM(5): Error Here");
    EXPECT_EQ(CloseErrFile(), "MAIN.ASM(5) : error : Error Here\n");
    EXPECT_TRUE(AsmTokenIsLineEnd());  // the comment ends the statement
    EXPECT_EQ(g_CurChar, 'N');
}

TEST_F(ErrorDirectiveTest, PercentFormsInTheText)
{
    struct Case {
        const char* rest;
        const char* text;
    } cases[] = {
        {"  Stop at %$ now\n", "Stop at 0x1A2 now"},
        {"100%% sure ; why\n", "100% sure "},
        {"V=%04X 255 end\n", "V=00FF end"},
        {"n=%d 12\n", "n=12"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        ui.buildPane.clear();
        g_LocationCounter = 0x1A2;
        Source(c.rest);
        EXPECT_EQ(AsmWithRecovery([] { AsmHandleEchoDirective(); }), 0) << c.rest;
        ASSERT_EQ(ui.buildPane.size(), 1u) << c.rest;
        EXPECT_EQ(ui.buildPane[0].text, c.text);
        EXPECT_EQ(ui.buildPane[0].file, "");  // ECHO posts without a position
        AsmResetInputState();
    }
    EXPECT_EQ(g_AsmOutputValid, 1);
    EXPECT_EQ(g_ErrorCount, 0);
}

TEST_F(ErrorDirectiveTest, PercentBeforeSomethingOtherThanANumberIsFatal)
{
    Source("%d \"text\"\n");
    int result = AsmWithRecovery([] { AsmHandleEchoDirective(); });
    EXPECT_NE(result, 0);
    EXPECT_EQ(g_AsmStopped, 1);
}

TEST_F(ErrorDirectiveTest, EndpEndsTheAssemblyButKeepsTheOutputValid)
{
    Source(" anything ; at all\nNEXT\n");
    int result = AsmWithRecovery([] { AsmHandleEndpDirective(); });
    EXPECT_EQ(result, msg::Error_Return);
    EXPECT_EQ(g_AsmStopped, 1);
    EXPECT_EQ(g_AsmPassDone, 1);
    EXPECT_EQ(g_AsmOutputValid, 1);
    EXPECT_TRUE(ui.buildPane.empty());
}

}  // namespace
