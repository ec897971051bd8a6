// The message box and the headless Build/Log pane services (written before this layer; tested here).
#include "platform/ide_services.h"
#include "platform/message_box.h"

#include "platform_test_util.h"

namespace {

// The button set and the default-button flag together choose the answer by position: yes/no/cancel
// gives yes without a flag, no with kMbDefButton2 and cancel with kMbDefButton3. An icon flag does
// not change the answer.
TEST(MessageBox, DefaultAnswers)
{
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbOk), kIdOk);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbOk | kMbIconQuestion), kIdOk);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbOkCancel), kIdOk);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbOkCancel | kMbDefButton2), kIdCancel);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbYesNoCancel), kIdYes);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbYesNoCancel | kMbDefButton2), kIdNo);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbYesNoCancel | kMbDefButton3), kIdCancel);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbYesNo | kMbDefButton2), kIdNo);
    EXPECT_EQ(MessageBoxDefaultAnswer(kMbOk | kMbDefButton3), kIdOk);  // no third button: the first
}

TEST(MessageBox, HandlerGetsTextCaptionAndType)
{
    // The capture has to exist before the call, because it is what collects the box.
    k7test::MessageBoxCapture capture;
    EXPECT_EQ(AppMessageBox("The file not exist !!!", kMbIconQuestion), kIdOk);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, "The file not exist !!!");
    // The call names no caption, so the box gets g_MainCaption.
    EXPECT_EQ(capture.boxes[0].caption, g_MainCaption);
    EXPECT_EQ(capture.boxes[0].type, static_cast<unsigned>(kMbIconQuestion));
}

TEST(MessageBox, HeadlessTakesTheDefault)
{
    // With an empty handler nobody can be asked, so the call answers with the first button, yes.
    // The handler that was set before is kept and put back for later tests in the same process.
    MessageBoxHandler before = SetMessageBoxHandler({});
    EXPECT_EQ(AppMessageBox("Do you want to close all document windows ?", kMbYesNoCancel), kIdYes);
    SetMessageBoxHandler(std::move(before));
}

TEST(IdeServices, HeadlessBuildAndLogPanes)
{
    HeadlessIdeUi ui;
    IdeUiServices* before = SetIdeUiServices(&ui);
    UiClearBuildPane();
    UiPostBuildLocation("error text", "main.asm", 12);
    UiPostBuildLocation("plain line", "", 0);
    UiSelectBuildPage();
    UiBuildPaneNextLocation();
    UiLogPaneWrite("log\nlines");
    // A null text adds no entry, and the earlier text stays one entry although it holds a newline.
    UiLogPaneWrite(nullptr);
    UiSetBarMode(3);
    // The services are put back before the checks, so an assertion that ends the test early cannot
    // leave them pointing at the local ui.
    SetIdeUiServices(before);

    ASSERT_EQ(ui.buildPane.size(), 2u);
    EXPECT_EQ(HeadlessIdeUi::FormatLocation(ui.buildPane[0]), "main.asm(12): error text");
    EXPECT_EQ(HeadlessIdeUi::FormatLocation(ui.buildPane[1]), "plain line");
    EXPECT_EQ(ui.logPane, (std::vector<std::string>{"log\nlines"}));
    EXPECT_EQ(ui.selectBuildPageCalls, 1);
    EXPECT_EQ(ui.nextLocationCalls, 1);
    EXPECT_EQ(ui.barMode, 3);
    EXPECT_EQ(&IdeUi(), before ? before : static_cast<IdeUiServices*>(&HeadlessUi()));
}

}  // namespace
