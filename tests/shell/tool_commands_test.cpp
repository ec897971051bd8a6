// The image tools on the main window's Tools menu: their items and enable rules, and the tools run through their
// actions with the real dialogs (the file dialogs, dialog 257 "Report" of the test image, the save dialog); the
// .SIL netlist, the Swift Writer and the E.V. clock dialog of the Option menu the same way, and the user tools of
// section [HOTKEY] by their command ids.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "platform/run_state.h"
#include "platform/ui/accelerators.h"
#include "shell/main_frame.h"
#include "shell/shared_dialogs.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/test_files.h"
#include "ice/ui/clock_control_dlg.h"
#include "tools/tool_commands.h"
#include "tools/writer_launcher.h"
#include "tools/ui/tool_dialogs.h"
#include "tools/ui/tool_dialog_services.h"

namespace {

namespace fs = std::filesystem;
using k7test::DialogAnswerer;

// Runs the image tools, the clock dialog and the hot-key commands inside a complete application
// object and checks the files, settings and messages they leave. The fixture starts the
// application on its own program folder, opens a document so that the Tools menu exists, and puts
// changed globals back at the end. A test sets the globals a tool reads, registers an answerer for
// the dialogs, and only then triggers the action, because the dialogs are answered while the
// trigger is still running. This helper turns words into file bytes, low byte first: 0x8001
// becomes 01 80.
std::string Words(const std::vector<uint16_t>& words)
{
    std::string s;
    for (uint16_t w : words) {
        s.push_back(static_cast<char>(w & 0xFF));
        s.push_back(static_cast<char>(w >> 8));
    }
    return s;
}

// Picks the file in an open or save dialog and accepts it.
void PickFile(QWidget* w, const std::string& path, const char* title = nullptr)
{
    auto* dialog = dynamic_cast<QFileDialog*>(w);
    // The assertion leaves only this helper; the calling test goes on after it.
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    if (title) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), title);
    }
    dialog->selectFile(QString::fromStdString(path));
    // QFileDialog declares accept() protected while QDialog has it public, so the call goes
    // through the base class and still reaches the override.
    static_cast<QDialog*>(dialog)->accept();
}

class ToolsInMainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        // The values are assigned by position and must stay in the order of the members of Saved.
        saved = {g_CurrentChip.name, ChipAttributes::PgmType, ChipAttributes::AsmFormat, g_CodeOptions.layout};
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        // A document window brings the editor's menu, which holds the Tools popup.
        QAction* fileNew = Frame().ActionFor(kCmdFileNew);
        ASSERT_NE(fileNew, nullptr);
        fileNew->trigger();
        QApplication::processEvents();
        // Stays empty until SetUp gets this far, which TearDown uses to tell whether there is a
        // folder to write to.
        work = folder + "/work/";
        fs::create_directories(work);
    }
    void TearDown() override
    {
        // The LCD thread's stop waits for an idle target.
        g_TargetBusy = 0;
        // These globals are not among the saved ones; they simply go back to 0.
        g_LastBuildOk = 0;
        g_Cfg.sil = 0;
        g_Cfg.evClock = g_Cfg.evClockSel = 0;
        // A writer script of a failed test still waits for its go.
        if (!work.empty())
            WriteFileBytes(work + "go", "");
        // First the writer has to end, then the event loop delivers its end to the window, which
        // must still exist at that point.
        ToolWaitSwiftWriter();
        QApplication::processEvents();
        if (app)
            app->ExitInstance();
        app.reset();
        g_LastImagePath.clear();
        // Restored only after the application is gone, so whatever its shutdown leaves in these
        // globals is overwritten.
        g_CurrentChip.name = saved.name;
        ChipAttributes::PgmType = saved.pgmType;
        ChipAttributes::AsmFormat = saved.asmFormat;
        g_CodeOptions.layout = saved.layout;
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    QMenu* ToolsMenu()
    {
        // Matched by the text with its mnemonic mark, so renaming the popup or moving its "&"
        // makes this return null.
        for (QAction* popup : Frame().menuBar()->actions())
            if (popup->text() == "&Tools")
                return popup->menu();
        return nullptr;
    }
    // The state of an item as the menu shows it when it opens.
    bool Enabled(int id)
    {
        QMenu* menu = ToolsMenu();
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return false;
        // The items get their state when the menu is about to open. Without this signal the action
        // would still have the state of an earlier opening.
        emit menu->aboutToShow();
        return Frame().ActionFor(id)->isEnabled();
    }

    struct Saved {
        std::string name;
        uint32_t pgmType, asmFormat, layout;
    } saved;
    // Members are destroyed in reverse order, so the folder outlives the application. It must also
    // come before the reference below, which is bound to its path.
    k7test::ProgramFolderScope programFolder;
    const std::string& folder = programFolder.path();
    std::string work;
    std::unique_ptr<CStudioApp> app;
};

TEST_F(ToolsInMainFrame, ItemsEnableRulesAndNoKeys)
{
    ASSERT_NE(ToolsMenu(), nullptr);
    for (const CommandSlot& tool : ToolCommandSlots()) {
        const int id = tool.id;
        SCOPED_TRACE(id);
        ASSERT_NE(Frame().ActionFor(id), nullptr);
        // The id must belong to a plain item, not to one that opens a submenu.
        EXPECT_TRUE(Frame().ActionFor(id)->menu() == nullptr);
        // None of the tools is on a key.
        for (const AccelEntry& e : EditorAccelTable().entries)
            EXPECT_NE(e.command, id);
    }
    // The last column serves three commands: split, hex output and test image output are all
    // checked against it.
    struct Case {
        int busy, lastBuildOk;
        bool report, map, epm, split;
    };
    // Held at 0 so that the cases differ only in the busy flag and the build result.
    g_AsmViewActive = 0;
    // An idle target is enough for the report; the map and EPROM items also need a good build. A
    // busy target turns all three off even after a good build, while the split group stays on in
    // each case.
    for (const Case& c : {Case{0, 0, true, false, false, true}, Case{0, 1, true, true, true, true},
                          Case{1, 1, false, false, false, true}}) {
        SCOPED_TRACE(::testing::Message() << "busy " << c.busy << " built " << c.lastBuildOk);
        g_TargetBusy = c.busy;
        g_LastBuildOk = c.lastBuildOk;
        EXPECT_EQ(Enabled(kCmdReport), c.report);
        EXPECT_EQ(Enabled(kCmdOutputMap), c.map);
        EXPECT_EQ(Enabled(kCmdOutputEprom), c.epm);
        EXPECT_EQ(Enabled(kCmdSplit), c.split);
        EXPECT_EQ(Enabled(kCmdOutputHex), c.split);
        EXPECT_EQ(Enabled(kCmdOutputTst), c.split);
    }
}

TEST_F(ToolsInMainFrame, SplitThroughItsMenuItem)
{
    const std::string input = work + "S.BIN";
    // Bytes at even offsets go to .LOW and those at odd offsets to .HIG: 11 22 33 44 gives 11 33
    // and 22 44.
    WriteFileBytes(input, std::string("\x11\x22\x33\x44", 4));
    g_LastImagePath = input;
    DialogAnswerer answerer([&](QWidget* w) { PickFile(w, input, "Open .BIN / .QL3 file"); });
    Frame().ActionFor(kCmdSplit)->trigger();
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(ReadFileBytes(work + "S.LOW"), "\x11\x33");
    EXPECT_EQ(ReadFileBytes(work + "S.HIG"), "\x22\x44");
}

// The tools open and write the files a user names in their dialogs, whatever characters the names hold: each
// name is picked as the dialog lists it (a byte that is not UTF-8 as the replacement character).
TEST_F(ToolsInMainFrame, ToolsOpenAndWriteNamesWithBlanksAccentsCjkAndInvalidBytes)
{
    // With a width of 0 the .SIL item would be disabled, and triggering a disabled action does
    // nothing.
    g_Cfg.sil = 8;
    const std::string stems[] = {"sp ace \xC3\xBC", "\xC3\x84\xC3\xA4 \xE6\x97\xA5\xE6\x9C\xAC", "bad\xFF name"};
    // The outputs are the extensions expected beside the input, put after its stem in place of
    // .BIN.
    struct Tool {
        int id;
        std::vector<const char*> outputs;
    };
    const Tool tools[] = {{kCmdSplit, {".LOW", ".HIG"}}, {kCmdOutputHex, {".HEX"}}, {kCmdByteRom, {".ROM"}},
                          {kCmdOutputSil, {".SIL"}}};
    for (const std::string& stem : stems) {
        const std::string input = work + stem + ".BIN";
        WriteFileBytes(input, std::string("\x11\x22\x33\x44", 4));
        const QString shown = QFile::decodeName(QByteArray::fromStdString(input));
        for (const Tool& tool : tools) {
            SCOPED_TRACE(stem + " " + std::to_string(tool.id));
            k7test::ScriptedBoxes boxes;
            DialogAnswerer answerer([&](QWidget* w) {
                auto* dialog = dynamic_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                dialog->selectFile(shown);
                static_cast<QDialog*>(dialog)->accept();
            });
            Frame().ActionFor(tool.id)->trigger();
            EXPECT_EQ(answerer.count, 1);
            // The message part is evaluated only when the expectation fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
            for (const char* ext : tool.outputs)
                EXPECT_TRUE(fs::exists(work + stem + ext)) << ext;
        }
        EXPECT_EQ(ReadFileBytes(work + stem + ".LOW"), "\x11\x33");
    }
}

// MASK, or Escape, builds a mask image.
TEST_F(ToolsInMainFrame, TestImageChoosesItsTestCodeInDialog257)
{
    fs::create_directories(folder + "/USE_INC2");
    fs::create_directories(folder + "/OTP_BIN");
    // The chip's include file names the mask test code TMSK, which leads to OTP_BIN/TMSK.BIN, the
    // path the dialog later shows after "MSK". No OTP name is given, so that line stays empty and
    // its button disabled.
    WriteFileBytes(folder + "/USE_INC2/TSTCHIP.INC", ".ASSEMBLY MASK_TEST_FILE TMSK\n");
    std::vector<uint16_t> test(128, 0);
    test[65] = 0x8000;  // the test code's marker
    WriteFileBytes(folder + "/OTP_BIN/TMSK.BIN", Words(test));
    std::vector<uint16_t> user(32, 0);
    user[0] = 0x8001;
    char header[96];
    // The fields have fixed widths and no separators among the last eight, so their order and
    // widths matter. They come to 72 characters, which fits the buffer with its terminator.
    std::snprintf(header, sizeof header, "%15s %10s:%04X %08X%04X%04X%08X%04X%04X%04X%04X", "TSTCHIP", "1.00", 1u, 0u,
                  6u, 0u, 0x80u, 1u, 1u, 1u, 0u);
    std::string file(header);
    // The text is padded with zero bytes to 256, so the user's words begin at offset 256 and the
    // whole file has 256 + 64 = 320 bytes.
    file.resize(256, '\0');
    const std::string input = work + "M.QL3";
    WriteFileBytes(input, file + Words(user));

    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "MASK");
        // Removed so that the second round cannot pass on the file saved by the first.
        fs::remove(work + "SAVED.BIN");
        k7test::ScriptedBoxes boxes;
        std::string info;
        // Both start as the opposite of what is expected, so the checks fail if the report dialog
        // never appears.
        bool otpEnabled = true, maskEnabled = false;
        DialogAnswerer answerer([&](QWidget* w) {
            // One answerer serves all three dialogs of the run and tells them apart by class.
            if (auto* report = dynamic_cast<CTestReportDlg*>(w)) {
                EXPECT_EQ(report, ToolActiveTestReportDialog());
                EXPECT_EQ(report->windowTitle().toStdString(), "Report");
                info = report->InfoText()->text().toStdString();
                otpEnabled = report->OtpButton()->isEnabled();
                maskEnabled = report->MaskButton()->isEnabled();
                EXPECT_EQ(report->OtpButton()->text().toStdString(), "OTP");
                EXPECT_TRUE(report->grab().save(QString::fromStdString(k7test::ShellPictureFolder() +
                                                                        "/test_report_dialog.png")));
                if (escape)
                    QTest::keyClick(report, Qt::Key_Escape);
                else
                    report->MaskButton()->click();
            } else if (auto* dialog = dynamic_cast<QFileDialog*>(w)) {
                // The open and save dialogs share a class; only the accept mode separates them.
                PickFile(dialog, dialog->acceptMode() == QFileDialog::AcceptOpen ? input : work + "SAVED.BIN");
            }
        });
        Frame().ActionFor(kCmdOutputTst)->trigger();
        EXPECT_EQ(answerer.count, 3);  // the open dialog, dialog 257, the save dialog
        EXPECT_EQ(info, "File : " + input + "\nVer. : 1.00:0001\nIC   : TSTCHIP\nSize : 0\nMSK  : " + folder +
                            "/OTP_BIN/TMSK.BIN\nOTP  : \n");
        EXPECT_FALSE(otpEnabled);  // the chip names no OTP test code
        EXPECT_TRUE(maskEnabled);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_NE(boxes.boxes.back().text.find("\nCPU is          : QL"), std::string::npos);
        // 256 bytes is the length of the 128 test words, not that of the 320-byte input.
        EXPECT_EQ(fs::file_size(work + "SAVED.BIN"), 256u);
        EXPECT_FALSE(fs::exists(work + "SAVED.WRT"));  // a mask image has no bit patterns
    }
}

TEST_F(ToolsInMainFrame, SilThroughItsMenuItemWhenAWidthIsSet)
{
    // The item needs a width other than 0 and an idle target. 6 shows that the width need not be a
    // power of two.
    for (const auto& [sil, busy, enabled] : {std::tuple{0, 0, false}, std::tuple{16, 0, true}, std::tuple{16, 1, false},
                                             std::tuple{6, 0, true}}) {
        g_Cfg.sil = sil;
        g_TargetBusy = busy;
        EXPECT_EQ(Enabled(kCmdOutputSil), enabled) << sil << " " << busy;
    }
    g_TargetBusy = 0;
    g_Cfg.sil = 16;
    const std::string input = work + "N.BIN";
    WriteFileBytes(input, std::string("\x11\x22", 2));
    g_LastImagePath = input;
    DialogAnswerer answerer([&](QWidget* w) { PickFile(w, input, "Open .QL3 / .BIN"); });
    Frame().ActionFor(kCmdOutputSil)->trigger();
    EXPECT_EQ(answerer.count, 1);
    const std::string text = ReadFileBytes(work + "N.SIL");
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind(".macro ROM33L\n", 0), 0u);
    const std::string tail = "D[0]\n\n+ 000/2211\n+ ?????" "/FFFF\n.eom\n";
    // With a shorter text the unsigned subtraction below would wrap round and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(ToolsInMainFrame, SwiftWriterWithoutItsKeyNamesIt)
{
    k7test::ScriptedBoxes boxes;
    ProfileWriteString(g_IdeIniPath, "INI", "SWIFT_WRITER", nullptr);
    // A missing key does not disable the item; it is reported only when the command is run.
    ASSERT_TRUE(Enabled(kCmdSwiftWriter));
    Frame().ActionFor(kCmdSwiftWriter)->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("SWIFT_WRITER"), std::string::npos);
}

// The writer runs beside the window: the command stays disabled until its end has come back to the window.
TEST_F(ToolsInMainFrame, SwiftWriterRunsBesideTheWindow)
{
    const std::string writer = work + "writer.sh";
    // The script loops until the file "go" appears, which lets the test decide when the writer
    // ends. It then writes each argument followed by "|" and exits with 5, a status that must be
    // reported.
    WriteFileBytes(writer, "#!/bin/sh\nwhile [ ! -e '" + work + "go' ]; do sleep 0.01; done\nprintf '%s|' \"$@\" > '" +
                               work + "args'\nexit 5\n");
    ::chmod(writer.c_str(), 0755);
    ProfileWriteString(g_IdeIniPath, "INI", "SWIFT_WRITER", writer.c_str());
    g_LastImagePath = work + "P.QL3";
    // Set to 1 so that the check for 0 after the run proves that the command cleared it.
    g_LastBuildOk = 1;
    k7test::ScriptedBoxes boxes;
    // Returns while the script is still waiting for "go"; if the command waited for the writer,
    // the test would hang here.
    Frame().ActionFor(kCmdSwiftWriter)->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Start Swift Writer will stop ICE debug !!!");
    EXPECT_FALSE(Enabled(kCmdSwiftWriter));
    QApplication::processEvents();  // the window goes on
    WriteFileBytes(work + "go", "");
    // Waits for the writer itself, but runs no event loop, so the window has not yet been told.
    ToolWaitSwiftWriter();
    EXPECT_FALSE(Enabled(kCmdSwiftWriter));  // its end not yet handled on the window's thread
    // Delivers the writer's end to the window, which enables the command again and shows the box
    // with the exit status.
    QApplication::processEvents();
    EXPECT_TRUE(Enabled(kCmdSwiftWriter));
    EXPECT_EQ(g_LastBuildOk, 0);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, "Swift Writer ended with exit status 5 !!!");
    // The writer gets three arguments: the image path, the chip name and the bit file in the
    // program folder.
    EXPECT_EQ(ReadFileBytes(work + "args"),
              work + "P.QL3|" + g_CurrentChip.name + "|" + folder + "/BIT_FILE/Q3KE_TEST.BIT|");
}

// The user tools of section [HOTKEY] are on no menu and no key: only their command ids reach them.
TEST_F(ToolsInMainFrame, HotKeyToolsByTheirCommandIds)
{
    // Each tool has an edit id and a run id at the same offset n from the two bases.
    for (int n = 0; n < kHotKeyCount; ++n) {
        EXPECT_EQ(Frame().ActionFor(kCmdHotKeyEdit + n), nullptr);
        EXPECT_EQ(Frame().ActionFor(kCmdHotKeyRun + n), nullptr);
        for (const AccelEntry& e : EditorAccelTable().entries) {
            EXPECT_NE(e.command, kCmdHotKeyEdit + n);
            EXPECT_NE(e.command, kCmdHotKeyRun + n);
        }
    }
    std::string shown, caption;
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CStringInputDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle().toStdString();
        shown = dialog->Text();
        // The new text is a shell command that leaves a file behind, so running it later can be
        // seen from outside.
        dialog->SingleLineEdit()->setText(QString::fromStdString("echo run > '" + work + "ran'"));
        dialog->OkButton()->click();
    });
    // Offset 1 belongs to the key F1. The value is written after the application has started, so
    // the dialog showing "old" means the profile is read when the command runs.
    ProfileWriteString(g_IdeIniPath, "HOTKEY", "F1", "old");
    EXPECT_TRUE(Frame().ExecuteCommand(kCmdHotKeyEdit + 1));
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(caption, "Hot-Key F1");
    EXPECT_EQ(shown, "old");
    // Runs what the edit has just stored. The output is read right after, so the command must have
    // finished when the call returns.
    EXPECT_TRUE(Frame().ExecuteCommand(kCmdHotKeyRun + 1));
    EXPECT_EQ(ReadFileBytes(work + "ran"), "run\n");
}

// ---- the E.V. clock dialog from the Option menu ----

TEST_F(ToolsInMainFrame, ClockControlFromTheOptionMenuWritesBothKeysOnOk)
{
        QAction* item = k7test::MenuItem(Frame(), kCmdEvClock);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "E.V. Clock Control");
    EXPECT_TRUE(item->isEnabled());  // no enable rule: always there
    g_Cfg.evClock = 0;
    g_Cfg.evClockSel = 1;
    // Captures the range message, which comes up while the clock dialog is still open.
    k7test::ScriptedBoxes boxes;
    std::string shownValue, shownText;
    int step = 0;
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CClockControlDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog, IceActiveClockControlDialog());
        shownValue = dialog->ValueEdit()->text().toStdString();
        shownText = dialog->SelectText()->text().toStdString();
        // 99 is out of range: the dialog stays open with the range message; then 250 at range 4 goes through.
        dialog->ValueEdit()->setText(QStringLiteral("99"));
        QTest::keyClick(dialog->ValueEdit(), Qt::Key_Return);
        // Recorded inside the answerer, because by the time the trigger returns the dialog has
        // been closed by the OK below.
        step = dialog->isVisible() ? 1 : 0;
        dialog->ValueEdit()->setText(QStringLiteral("250"));
        QTest::mouseClick(dialog->RangeButton(4), Qt::LeftButton);
        dialog->OkButton()->click();
    });
    item->trigger();
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(shownValue, "500");  // a setting of 0 shows 500
    EXPECT_EQ(shownText, "Clock select : 50.0 MHz");
    EXPECT_EQ(step, 1);
    // Only the 99 brought a message; 250 lies between 100 and 999 and was accepted silently.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please enter an integer between 100 and 999.");
    EXPECT_EQ(g_Cfg.evClock, 250);
    EXPECT_EQ(g_Cfg.evClockSel, 4);
    // OK has to change both the settings in memory, checked above, and the two keys in the file.
    EXPECT_EQ(ProfileGetString(g_IdeIn2Path, "ICE", "EV_CLOCK", ""), "250");
    EXPECT_EQ(ProfileGetString(g_IdeIn2Path, "ICE", "EV_CLOCK_SEL", ""), "4");
}

TEST_F(ToolsInMainFrame, ClockControlCancelledChangesNothing)
{
        g_Cfg.evClock = 300;
    g_Cfg.evClockSel = 2;
    // The whole file is compared byte for byte, so even rewriting the same settings in another
    // form would be noticed.
    const std::string before = ReadFileBytes(g_IdeIn2Path);
    DialogAnswerer answerer([](QWidget* w) {
        auto* dialog = dynamic_cast<CClockControlDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ValueEdit()->text().toStdString(), "300");
        // Both fields are changed to values OK would accept, so only the cancelling can keep them
        // out of the settings.
        dialog->ValueEdit()->setText(QStringLiteral("700"));
        QTest::mouseClick(dialog->RangeButton(1), Qt::LeftButton);
        dialog->CancelButton()->click();
    });
    k7test::MenuItem(Frame(), kCmdEvClock)->trigger();
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(g_Cfg.evClock, 300);
    EXPECT_EQ(g_Cfg.evClockSel, 2);
    EXPECT_EQ(ReadFileBytes(g_IdeIn2Path), before);
}

TEST(ToolFileFilter, PairsBecomeQtFilters)
{
    // The input is a list of label and pattern pairs parted by "|" and closed by "||". Semicolons
    // become blanks and the upper-case patterns are added after the given ones, for file systems
    // that tell case apart.
    EXPECT_EQ(ToolQtFileFilter("BIN File (*.bin;*.ql3)|*.bin;*.ql3||"), "BIN File (*.bin *.ql3 *.BIN *.QL3)");
    // Pairs are joined by ";;", as Qt expects. "*.B" is already in upper case, so it is not listed
    // twice.
    EXPECT_EQ(ToolQtFileFilter("A (*.a)|*.a|B|*.B||"), "A (*.a *.A);;B (*.B)");
    EXPECT_EQ(ToolQtFileFilter(""), "");
}

}  // namespace
