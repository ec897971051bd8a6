// The Swift Writer command against a stub writer script: the arguments it receives, the question and the debug
// session stopped before it starts, the exit status reported when it ends, the build flag cleared, the command
// disabled while the writer runs, and the message that names the settings key when no usable writer is set.
#include <sys/stat.h>

#include <deque>
#include <filesystem>

#include "platform/settings_files.h"
#include "platform/run_state.h"
#include "tools/writer_launcher.h"
#include "tools_fixture.h"

namespace {

class WriterLauncherTest : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        savedIni = g_IdeIniPath;
        g_IdeIniPath = program + "K7ASM.INI";
        // The answers to the message boxes: the scripted ones first, then each box's default.
        SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(Box{text, type});
            if (answers.empty())
                return MessageBoxDefaultAnswer(type);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        hooks.sessionOpen = [this] { return sessionOpen; };
        hooks.stopDebugging = [this] {
            calls.push_back("stop");
            return stopSucceeds;
        };
        g_LastBuildOk = 1;
        g_LastImagePath = Work("PROG.QL3");
        g_CurrentChip.name = "K7P301";
    }
    void TearDown() override
    {
        ToolWaitSwiftWriter();
        g_IdeIniPath = savedIni;
        g_LastBuildOk = 0;
        g_TargetBusy = 0;
        ToolsFixture::TearDown();
    }
    // A writer script that records its arguments, one a line, and ends with the status.
    std::string PutWriter(int status, const std::string& extra = "")
    {
        const std::string path = program + "writer.sh";
        WriteFileBytes(path, "#!/bin/sh\n" + extra + "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + work +
                                 "args.txt'\nexit " + std::to_string(status) + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    void SetKey(const std::string& value)
    {
        WriteFileBytes(g_IdeIniPath, "[INI]\nSWIFT_WRITER=" + value + "\n");
    }
    bool Ran() const { return Exists("args.txt"); }

    SwiftWriterHooks hooks;
    std::deque<int> answers;
    std::vector<std::string> calls;
    bool sessionOpen = false, stopSucceeds = true;
    std::string savedIni;
};

TEST_F(WriterLauncherTest, WriterGetsTheImageChipAndFpgaFileAndItsStatusIsReported)
{
    SetKey(PutWriter(3));
    ASSERT_TRUE(ToolRunSwiftWriter(hooks));
    ToolWaitSwiftWriter();
    EXPECT_EQ(ReadFileBytes(Work("args.txt")),
              Work("PROG.QL3") + "\nK7P301\n" + program + "BIT_FILE/Q3KE_TEST.BIT\n");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Start Swift Writer will stop ICE debug !!!");
    EXPECT_EQ(boxes[0].type, kMbOkCancel | kMbIconWarning);
    EXPECT_EQ(boxes[1].text, "Swift Writer ended with exit status 3 !!!");
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_FALSE(ToolSwiftWriterRunning());
    EXPECT_TRUE(calls.empty());  // no session: nothing to stop
}

TEST_F(WriterLauncherTest, SuccessSaysNothingAfterwardsAndARelativePathIsInTheProgramFolder)
{
    PutWriter(0);
    SetKey("writer.sh");
    EXPECT_EQ(ToolSwiftWriterPath(), program + "writer.sh");
    ASSERT_TRUE(ToolRunSwiftWriter(hooks));
    ToolWaitSwiftWriter();
    EXPECT_TRUE(Ran());
    EXPECT_EQ(boxes.size(), 1u);  // the question only
    EXPECT_EQ(g_LastBuildOk, 0);
}

TEST_F(WriterLauncherTest, AnOpenSessionIsStoppedFirstAndKeepingItKeepsTheWriterFromStarting)
{
    SetKey(PutWriter(0));
    sessionOpen = true;
    stopSucceeds = false;
    EXPECT_FALSE(ToolRunSwiftWriter(hooks));
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    EXPECT_FALSE(Ran());
    EXPECT_EQ(g_LastBuildOk, 1);

    stopSucceeds = true;
    ASSERT_TRUE(ToolRunSwiftWriter(hooks));
    ToolWaitSwiftWriter();
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(Ran());
}

TEST_F(WriterLauncherTest, CancelAtTheQuestionStartsNothing)
{
    SetKey(PutWriter(0));
    sessionOpen = true;
    answers.push_back(kIdCancel);
    EXPECT_FALSE(ToolRunSwiftWriter(hooks));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(Ran());
    EXPECT_EQ(g_LastBuildOk, 1);
}

TEST_F(WriterLauncherTest, NoUsableWriterNamesTheKey)
{
    const std::string plain = Put("plain.txt", "not a program");
    for (const std::string& value : {std::string(), plain, work + "missing", work}) {
        SCOPED_TRACE(value);
        boxes.clear();
        if (value.empty())
            WriteFileBytes(g_IdeIniPath, "[INI]\n");
        else
            SetKey(value);
        EXPECT_FALSE(ToolRunSwiftWriter(hooks));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("SWIFT_WRITER"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].text.find("Start Swift Writer"), std::string::npos);
    }
    EXPECT_EQ(g_LastBuildOk, 1);
}

TEST_F(WriterLauncherTest, CommandIsDisabledWhileTheWriterRuns)
{
    // The writer waits until the test lets it end.
    SetKey(PutWriter(0, "while [ ! -e '" + work + "go' ]; do sleep 0.01; done\n"));
    EXPECT_TRUE(ToolUpdateSwiftWriter());
    ASSERT_TRUE(ToolRunSwiftWriter(hooks));
    EXPECT_TRUE(ToolSwiftWriterRunning());
    EXPECT_FALSE(ToolUpdateSwiftWriter());
    EXPECT_FALSE(ToolRunSwiftWriter(hooks));  // a second one does not start
    WriteFileBytes(work + "go", "");
    ToolWaitSwiftWriter();
    EXPECT_FALSE(ToolSwiftWriterRunning());
    EXPECT_TRUE(ToolUpdateSwiftWriter());
    g_TargetBusy = 1;
    EXPECT_FALSE(ToolUpdateSwiftWriter());
}

// With a deliver hook the end runs where the hook puts it: here it is kept until the test runs it.
TEST_F(WriterLauncherTest, EndIsHandedToTheDeliverHook)
{
    SetKey(PutWriter(2));
    std::function<void()> pending;
    hooks.deliver = [&](std::function<void()> end) { pending = std::move(end); };
    ASSERT_TRUE(ToolRunSwiftWriter(hooks));
    ToolWaitSwiftWriter();
    ASSERT_TRUE(pending);
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_TRUE(ToolSwiftWriterRunning());
    pending();
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_FALSE(ToolSwiftWriterRunning());
    EXPECT_EQ(boxes.back().text, "Swift Writer ended with exit status 2 !!!");
}

}  // namespace
