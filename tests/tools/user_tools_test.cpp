// The source/header file prompt and the user tools of section [HOTKEY]: the prompt's dialog and its answers, the
// hot-key's text prompt and the key written back, and the command line run through the shell.
#include "platform/settings_files.h"
#include "platform/profile.h"
#include "tools/user_tools.h"
#include "tools_fixture.h"

namespace {

class UserToolsTest : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        savedIni = g_IdeIniPath;
        g_IdeIniPath = program + "K7ASM.INI";
    }
    void TearDown() override
    {
        g_IdeIniPath = savedIni;
        ToolsFixture::TearDown();
    }
    std::string savedIni;
};

TEST_F(UserToolsTest, AsmOrHeaderPromptGivesAnExistingFileOnly)
{
    const std::string source = Put("MAIN.ASM", "; source\n");
    dialogs.browseReplies = {source, Work("GONE.H"), std::nullopt};
    EXPECT_EQ(ToolPromptAsmOrHeaderPath(), source);
    EXPECT_EQ(ToolPromptAsmOrHeaderPath(), "");
    EXPECT_EQ(ToolPromptAsmOrHeaderPath(), "");
    ASSERT_EQ(dialogs.browsed.size(), 3u);
    for (const auto& b : dialogs.browsed) {
        EXPECT_EQ(b.title, "Open .ASM / .H");
        EXPECT_EQ(b.filter, "Assembly (*.asm,*.h)|*.asm;*.h|All (*.*)|*.*||");
        EXPECT_EQ(b.initial, "");
    }
}

TEST_F(UserToolsTest, EditHotKeyShowsTheKeyAndWritesItOnOkOnly)
{
    WriteFileBytes(g_IdeIniPath, "[HOTKEY]\nF1=make all\n");
    dialogs.stringReplies = {std::nullopt, std::string("make clean")};
    EXPECT_EQ(ToolEditHotKey(1), 0);
    EXPECT_EQ(ProfileGetString(g_IdeIniPath, "HOTKEY", "F1"), "make all");
    EXPECT_EQ(ToolEditHotKey(1), 1);
    EXPECT_EQ(ProfileGetString(g_IdeIniPath, "HOTKEY", "F1"), "make clean");
    EXPECT_EQ(dialogs.stringCaptions, (std::vector<std::string>{"Hot-Key F1", "Hot-Key F1"}));
    EXPECT_EQ(dialogs.stringOffers, (std::vector<std::string>{"make all", "make all"}));
    // Another key starts empty.
    dialogs.stringReplies = {std::string("echo two")};
    EXPECT_EQ(ToolEditHotKey(2), 1);
    EXPECT_EQ(dialogs.stringCaptions.back(), "Hot-Key F2");
    EXPECT_EQ(dialogs.stringOffers.back(), "");
    EXPECT_EQ(ProfileGetString(g_IdeIniPath, "HOTKEY", "F2"), "echo two");
}

TEST_F(UserToolsTest, RunHotKeyHandsTheLineToTheShell)
{
    // Quotes, a pipe and a redirection are the shell's to read.
    WriteFileBytes(g_IdeIniPath, "[HOTKEY]\nF0=echo 'a b' | tr a-z A-Z > '" + work + "out.txt'; exit 4\n");
    EXPECT_EQ(ToolRunHotKey(0), 4);
    EXPECT_EQ(ReadFileBytes(Work("out.txt")), "A B\n");
    // An empty key runs nothing.
    EXPECT_EQ(ToolRunHotKey(2), -1);
}

}  // namespace
