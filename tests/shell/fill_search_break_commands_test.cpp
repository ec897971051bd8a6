// Fill RAM, Search Label and Register Break in the main window (offscreen): their menu items' enable rules, each
// dialog reached through its item and worked from the keyboard alone (its texts, tab order, mnemonics, Enter and
// Esc), the hexadecimal fields' filter, and the scroll-bar routine on every code.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "debugger/fill_ram.h"
#include "debugger/register_break.h"
#include "debugger/ui/fill_ram_dlg.h"
#include "debugger/ui/hex_edit.h"
#include "debugger/ui/register_break_dlg.h"
#include "debugger/ui/search_symbol_dlg.h"
#include "debugger/ui/track_scroll_bar.h"
#include "debugger/watch_lists.h"
#include "ice/base/ice_run_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/t0/ice_t0_setup.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/ice_kind_stand_in.h"

namespace fs = std::filesystem;

namespace {

// The widgets of the focus chain from `first` on, among those listed, in the order Tab reaches them.
std::vector<QWidget*> TabChain(QWidget* first, const std::vector<QWidget*>& among)
{
    // Starts with `first` itself and follows Qt's circular focus chain. Widgets that are not
    // listed are skipped, so an equal result proves the order of the listed ones, not that nothing
    // lies between them.
    std::vector<QWidget*> chain = {first};
    // Two stops: back at `first` after a full round, or as many widgets found as were listed. A
    // listed widget missing from the chain gives a shorter result, which the caller's comparison
    // then reports.
    for (QWidget* w = first->nextInFocusChain(); w != first && chain.size() < among.size(); w = w->nextInFocusChain())
        if (std::find(among.begin(), among.end(), w) != among.end())
            chain.push_back(w);
    return chain;
}

std::string Picture(const char* name) { return k7test::ShellPictureFolder() + "/" + name; }

// Runs each test against a complete application with one new document. The settings and flags are
// process-wide globals that outlive the application, so SetUp and TearDown put them into a known
// state around every test.
class DebugToolsInMainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        Frame().ActionFor(kCmdFileNew)->trigger();
        QApplication::processEvents();
        // The register-break settings are taken after InitInstance and put back before
        // ExitInstance, so shutdown finds the values that startup left, not those of the test.
        savedBreak_ = g_RegisterBreak;
        g_RegisterBreak = RegisterBreakSettings{};
        g_FillRam = FillRamSettings{};
    }
    void TearDown() override
    {
        g_TargetBusy = 0;
        g_IceAttached = 0;
        g_DebugSessionOpen = 0;
        g_LastBuildOk = 0;
        // The flags go back to the idle state used by the first row of the enable-rule table: no
        // emulator kind (-1), nothing attached, no session, no good build. Without this the next
        // test would start with items already enabled.
        IceUseKind(-1);
        g_IceRun.regBreakSupported = 0;
        g_RegisterBreak = savedBreak_;
        g_FillRam = FillRamSettings{};
        // TearDown also runs after a failed assertion in SetUp or in the test body, so the
        // application is ended here on every path that created it.
        if (app)
            app->ExitInstance();
        app.reset();
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    QAction* Item(int id) { return k7test::MenuItem(Frame(), id); }

    std::unique_ptr<CStudioApp> app;

private:
    RegisterBreakSettings savedBreak_;
};

TEST_F(DebugToolsInMainFrame, TheItemsFollowTheirEnableRules)
{
    // The six numbers are the values put into the globals; the three flags are the enabled states
    // expected from the menu items.
    struct Case {
        int busy, session, buildOk, ice, iceType, regBreak;
        bool fill, search, registerBreak;
    };
    // Rows 2 and 3 switch one condition each: a session enables Fill RAM, a good build enables
    // Search Label. Rows 4 and 5 differ in the busy flag alone, which turns all three items off.
    // The last three rows start from row 5 and take away one need of Register Break at a time: the
    // flag, emulator kind 0, the attached emulator.
    const Case cases[] = {
        {0, 0, 0, 0, -1, 0, false, false, false},
        {0, 1, 0, 0, -1, 0, true, false, false},
        {0, 0, 1, 0, -1, 0, false, true, false},
        {1, 1, 1, 1, 0, 4, false, false, false},
        {0, 1, 1, 1, 0, 4, true, true, true},
        // An emulator that cannot break on a register, and the register-break flag without an emulator.
        {0, 1, 1, 1, 0, 0, true, true, false},
        {0, 1, 1, 1, 1, 4, true, true, false},
        {0, 1, 1, 0, 0, 4, true, true, false},
    };
    for (const Case& c : cases) {
        // Adds the row's values to every failure inside the loop; the expectations themselves
        // would report just true against false.
        SCOPED_TRACE(::testing::Message() << "busy " << c.busy << " session " << c.session << " build "
                                          << c.buildOk << " ICE " << c.ice << " type " << c.iceType << " regBreak "
                                          << c.regBreak);
        g_TargetBusy = c.busy;
        g_DebugSessionOpen = c.session;
        g_LastBuildOk = c.buildOk;
        g_IceAttached = c.ice;
        IceUseKind(c.iceType);
        g_IceRun.regBreakSupported = c.regBreak;
        EXPECT_EQ(Item(kCmdFillRam)->isEnabled(), c.fill);
        EXPECT_EQ(Item(kCmdSearchLabel)->isEnabled(), c.search);
        EXPECT_EQ(Item(kCmdDebugRegisterBreak)->isEnabled(), c.registerBreak);
    }
    // The texts are compared letter for letter, the mnemonic's ampersand included.
    EXPECT_EQ(Item(kCmdFillRam)->text(), "Fill R&AM");
    EXPECT_EQ(Item(kCmdSearchLabel)->text(), "Search Lable");
    EXPECT_EQ(Item(kCmdDebugRegisterBreak)->text(), "Register Break");
}

TEST(HexEdit, TypedCharactersAreFilteredAndUpperCased)
{
    k7test::QtApp();
    struct Case {
        const char* typed;
        const char* text;
    };
    // The row "/:@G`" holds the neighbours of the accepted ranges: '/' and ':' surround the
    // digits, '@' and 'G' surround A to F, and '`' comes just before 'a'. In "x1 z-2" the x, the
    // space, the z and the dash are dropped, which leaves 12.
    const Case cases[] = {
        {"a", "A"}, {"g", ""}, {"09", "09"}, {"fF", "FF"}, {"x1 z-2", "12"}, {"/:@G`", ""}, {"abcdef", "ABCDEF"},
    };
    for (const Case& c : cases) {
        // A new field for each row, so that every text starts empty.
        CHexEdit edit;
        edit.show();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text().toStdString(), c.text) << c.typed;
    }
    // Backspace passes; Delete and the arrows keep their meaning.
    CHexEdit edit;
    edit.show();
    // 1234 loses its last digit to Backspace and becomes 123; Home and Delete then take the first
    // digit, which leaves 23.
    QTest::keyClicks(&edit, "1234");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "23");
    // Asked directly, the filter returns the character to insert, upper-cased where needed, or 0
    // for one to be dropped. Backspace has to come back unchanged, since it arrives as a character
    // too.
    EXPECT_EQ(HexEditFilterChar('\b'), '\b');
    EXPECT_EQ(HexEditFilterChar('\r'), 0);
    EXPECT_EQ(HexEditFilterChar('e'), 'E');
}

// The answerer is called once for each opening of the dialog. The first opening checks the layout
// and enters a zero length, which is refused with a message; the second shows that the input was
// kept and leaves with Esc.
TEST_F(DebugToolsInMainFrame, FillRamFromTheKeyboardComesBackUntilItsInputIsValid)
{
    g_DebugSessionOpen = 1;
    const uint32_t ramSize = ChipAttributes::RamSize;
    // The RAM size is a global of the chip, so it is saved above and put back at the end. The
    // start typed below, 1F, lies under 0x80, which leaves the length as the one thing to complain
    // about.
    ChipAttributes::RamSize = 0x80;
    k7test::ScriptedBoxes boxes;
    std::vector<std::string> shown;
    bool checked = false;
    k7test::DialogAnswerer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<CFillRamDlg*>(modal);
        // Any other modal window is closed at once; left open, it would keep the menu command from
        // returning.
        if (!dialog) {
            modal->close();
            return;
        }
        // Notes start, length and data as the dialog presents them. The number of entries also
        // tells the first opening from the second.
        shown.push_back(dialog->StartEdit()->text().toStdString() + "," + dialog->LengthEdit()->text().toStdString() +
                        "," + dialog->DataEdit()->text().toStdString());
        if (shown.size() == 1) {
            EXPECT_EQ(dialog->windowTitle(), "Fill RAM");
            std::vector<std::string> labels;
            for (QLabel* l : dialog->findChildren<QLabel*>())
                labels.push_back(l->text().toStdString());
            EXPECT_EQ(labels, (std::vector<std::string>{"S&tart Addr :", "&Length :", "&Data :"}));
            EXPECT_EQ(dialog->FillButton()->text(), "Fill by Data");
            EXPECT_EQ(dialog->CancelButton()->text(), "Cancel");
            EXPECT_EQ(dialog->FromFileButton()->text(), "Fill from &File");
            EXPECT_EQ(dialog->SaveButton()->text(), "&Save to File");
            EXPECT_TRUE(dialog->FillButton()->isDefault());
            // Four hexadecimal digits at most, so the start cannot exceed FFFF.
            EXPECT_EQ(dialog->StartEdit()->maxLength(), 4);
            const std::vector<QWidget*> order = {dialog->StartEdit(), dialog->LengthEdit(), dialog->DataEdit(),
                                                 dialog->FillButton(), dialog->CancelButton(),
                                                 dialog->FromFileButton(), dialog->SaveButton()};
            EXPECT_EQ(TabChain(dialog->StartEdit(), order), order);
            EXPECT_TRUE(dialog->grab().save(QString::fromStdString(Picture("fill_ram_dialog.png"))));
            // Alt+T reaches the start, typed over; Tab to the length; Alt+D to the data; Enter fills.
            k7test::ActivateDialog(dialog);
            // The mnemonic's effect is waited for, not assumed, before anything is typed into the
            // field.
            k7test::PressMnemonic(dialog, Qt::Key_T, [&] { return QApplication::focusWidget() == dialog->StartEdit(); });
            // Selecting the old text first makes the typed characters replace it instead of
            // joining it.
            dialog->StartEdit()->selectAll();
            // The filter works inside the dialog as well: f becomes F and q is dropped, so the
            // field holds 1F.
            QTest::keyClicks(dialog->StartEdit(), "1fq");
            // Tab goes to whichever widget has the focus, so this step also tests that Alt+T
            // really moved it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), dialog->LengthEdit());
            dialog->LengthEdit()->selectAll();
            QTest::keyClicks(dialog->LengthEdit(), "0");
            k7test::PressMnemonic(dialog, Qt::Key_D, [&] { return QApplication::focusWidget() == dialog->DataEdit(); });
            dialog->DataEdit()->selectAll();
            QTest::keyClicks(dialog->DataEdit(), "5a");
            // Enter in a field presses the default button, checked above to be Fill by Data.
            QTest::keyClick(dialog->DataEdit(), Qt::Key_Return);
        } else {
            // Set on the second opening alone. If the zero length were accepted, the dialog would
            // not return and the assertion after the command would fail.
            checked = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    // The command returns once the dialog has finally closed, so both openings are over when the
    // next line runs.
    Item(kCmdFillRam)->trigger();
    ASSERT_TRUE(checked);
    // A zero length brings the dialog back with what was given.
    EXPECT_EQ(shown, (std::vector<std::string>{"0,1,0", "1F,0,5A"}));
    // Exactly one message: the zero length was refused once, and Esc on the second opening caused
    // no other. The assertion also guards the index below.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kFillRamZeroLength);
    ChipAttributes::RamSize = ramSize;
}

// The dialog's buttons for the two files: the file asked for, the dialog closed with its mode.
TEST(FillRamDialog, TheFileButtonsAskForTheFileAndEndTheDialog)
{
    k7test::QtApp();
    struct Case {
        int mode;
        bool chosen;
        bool open;
    };
    for (const Case& c : {Case{kFillFromFile, true, true}, Case{kFillSaveToFile, true, false},
                          Case{kFillFromFile, false, true}}) {
        // The dialog writes its outcome back into this object, so it is declared first and
        // outlives the dialog.
        FillRamInput input{"10", "2", "0", kFillByData, "old.bin"};
        std::vector<std::string> asked;
        // Stands in for the file chooser. It notes the path it was given before replacing it, and
        // it replaces it even when it answers false, as a cancelled choice.
        CFillRamDlg dialog(input, [&](int id, std::string& path, bool open) {
            asked.push_back(std::to_string(id) + (open ? " open " : " save ") + path);
            path = "chosen.bin";
            return c.chosen;
        });
        // Shown without its own event loop, so the click is handled at once and the state can be
        // read on the following lines.
        dialog.show();
        QPushButton* button = c.mode == kFillFromFile ? dialog.FromFileButton() : dialog.SaveButton();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(asked, std::vector<std::string>{std::string("356") + (c.open ? " open " : " save ") + "old.bin"});
        // A refused choice must leave the dialog open and not accepted, so the user can go on; a
        // chosen file closes it as accepted.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.chosen);
        EXPECT_EQ(dialog.isVisible(), !c.chosen);
        if (c.chosen) {
            EXPECT_EQ(input.mode, c.mode);
            EXPECT_EQ(input.path, "chosen.bin");
            // Leaving by a file button still hands back the text fields.
            EXPECT_EQ(input.start, "10");
        }
    }
}

// Each entry is mode, high and low in decimal, separated by spaces. It is cleared before each part
// of the test, so a part sees just its own calls.
std::vector<std::string> g_sentBreaks;

// An emulator that notes every register breakpoint sent to it.
struct RegisterBreakNotes final : IceKindStandIn {
    void SendRegisterBreak(int mode, int high, int low) override
    {
        g_sentBreaks.push_back(std::to_string(mode) + " " + std::to_string(high) + " " + std::to_string(low));
    }
};

TEST_F(DebugToolsInMainFrame, RegisterBreakpointsFromTheKeyboard)
{
    // Attached, kind 0 and a non-zero flag are what the enable rule of Register Break asks for;
    // with the item disabled, trigger() would do nothing.
    g_IceAttached = 1;
    IceUseKind(0);
    g_IceRun.regBreakSupported = 4;
    RegisterBreakNotes ice;
    IceDispatchTable table;
    table.t0 = &ice;
    // The table and the emulator are locals of this test, so the former table is kept and set
    // again on the last line, before they go out of scope.
    const IceDispatchTable before = IceSetDispatchTable(&table);
    g_sentBreaks.clear();
    g_RegisterBreak.address = 0x45;
    g_RegisterBreak.space = kRegBreakIo;  // not offered: the dialog shows RAM

    bool checked = false;
    // Held by a pointer so that it can be ended before the second answerer, the one for Esc, takes
    // over.
    auto answer = std::make_unique<k7test::DialogAnswerer>([&](QWidget* modal) {
        auto* dialog = qobject_cast<CRegisterBreakDlg*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), "Register Breakpoints");
        EXPECT_EQ(dialog->WarningLabel()->text().toStdString(),
                  "Warning : Enable the function, sometime,\n    maybe stop at fail address,\n    and become slower !!");
        EXPECT_TRUE(dialog->SpaceRadio(kRegBreakRam)->isChecked());
        EXPECT_FALSE(dialog->SpaceRadio(kRegBreakIo)->isEnabled());
        EXPECT_FALSE(dialog->SpaceRadio(kRegBreakRom)->isEnabled());
        EXPECT_TRUE(dialog->AccessRadio(kRegBreakReadWrite)->isChecked());
        EXPECT_EQ(dialog->AddressEdit()->text(), "45");
        EXPECT_EQ(dialog->Mask1Edit()->text(), "FF");
        // The order matters as well as the texts: the arrow keys used further down count positions
        // in this list.
        std::vector<std::string> compares;
        for (int i = 0; i < dialog->Compare1Combo()->count(); ++i)
            compares.push_back(dialog->Compare1Combo()->itemText(i).toStdString());
        EXPECT_EQ(compares, (std::vector<std::string>{">", ">=", "<", "<=", "==", "!="}));
        EXPECT_EQ(dialog->CombineCombo()->currentText(), "THEN");
        EXPECT_EQ(dialog->CombineCombo()->count(), 4);
        // THEN: the second value and its comparison are off.
        EXPECT_FALSE(dialog->Value2Edit()->isEnabled());
        EXPECT_FALSE(dialog->Compare2Combo()->isEnabled());
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString(Picture("register_break_dialog.png"))));

        // The radio buttons and the second value with its comparison are not listed, so TabChain
        // passes over them wherever they stand.
        const std::vector<QWidget*> order = {dialog->EnableCheck(), dialog->AddressEdit(), dialog->Mask1Edit(),
                                             dialog->Mask2Edit(), dialog->Compare1Combo(), dialog->Value1Edit(),
                                             dialog->CombineCombo(), dialog->OkButton(), dialog->CancelButton()};
        EXPECT_EQ(TabChain(dialog->EnableCheck(), order), order);

        // Alt+E ticks Enable; Alt+A reaches the address, typed in full.
        k7test::ActivateDialog(dialog);
        // Copy() shows the dialog's working settings while it is still open, so a mnemonic's
        // effect can be seen before anything is stored.
        k7test::PressMnemonic(dialog, Qt::Key_E, [&] { return dialog->Copy().enabled == 1; });
        k7test::PressMnemonic(dialog, Qt::Key_A, [&] { return QApplication::focusWidget() == dialog->AddressEdit(); });
        dialog->AddressEdit()->selectAll();
        QTest::keyClicks(dialog->AddressEdit(), "145");
        // Emptying the field puts the last address back.
        dialog->AddressEdit()->selectAll();
        // The field is never left empty: the Backspace that clears it brings back 145, the address
        // just typed, not the 45 it opened with.
        QTest::keyClick(dialog->AddressEdit(), Qt::Key_Backspace);
        EXPECT_EQ(dialog->AddressEdit()->text(), "145");
        // Alt+W: write access.
        k7test::PressMnemonic(dialog, Qt::Key_W, [&] { return dialog->Copy().access == kRegBreakWrite; });
        // A mask of three digits keeps its low byte; an emptied value gets its last value back, not 0.
        dialog->Mask1Edit()->setFocus();
        dialog->Mask1Edit()->selectAll();
        QTest::keyClicks(dialog->Mask1Edit(), "1f0");
        EXPECT_EQ(dialog->Mask1Edit()->text(), "F0");
        dialog->Value1Edit()->setFocus();
        dialog->Value1Edit()->selectAll();
        QTest::keyClicks(dialog->Value1Edit(), "30");
        dialog->Value1Edit()->selectAll();
        QTest::keyClick(dialog->Value1Edit(), Qt::Key_Delete);
        EXPECT_EQ(dialog->Value1Edit()->text(), "30");
        // The compare and the combine from the keyboard: == and AND; AND turns the second comparison on.
        dialog->Compare1Combo()->setFocus();
        // The list opens on ">=", position 1, so three steps down reach "==" at position 4.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(dialog->Compare1Combo(), Qt::Key_Down);
        EXPECT_EQ(dialog->Compare1Combo()->currentText(), "==");
        dialog->CombineCombo()->setFocus();
        // Home picks the first entry, AND, in place of THEN; the second value and its comparison,
        // off until now, come on at once.
        QTest::keyClick(dialog->CombineCombo(), Qt::Key_Home);
        EXPECT_EQ(dialog->CombineCombo()->currentText(), "AND");
        EXPECT_TRUE(dialog->Value2Edit()->isEnabled());
        EXPECT_TRUE(dialog->Compare2Combo()->isEnabled());
        checked = true;
        QTest::keyClick(dialog->CombineCombo(), Qt::Key_Return);
        // If Enter did not close the dialog it is rejected here, so the test fails on the values
        // below instead of waiting forever.
        if (dialog->isVisible())
            dialog->reject();
    });
    Item(kCmdDebugRegisterBreak)->trigger();
    // Ended now, otherwise it would also answer the dialog opened for the Esc part.
    answer.reset();
    ASSERT_TRUE(checked);
    EXPECT_EQ(g_RegisterBreak.changed, 1);
    EXPECT_EQ(g_RegisterBreak.enabled, 1);
    // High byte 1 and low byte 0x45, which is 69 in decimal; these are the last two numbers of the
    // entry expected below.
    EXPECT_EQ(g_RegisterBreak.address, 0x145);
    EXPECT_EQ(g_RegisterBreak.space, kRegBreakRam);
    EXPECT_EQ(g_RegisterBreak.access, kRegBreakWrite);
    EXPECT_EQ(g_RegisterBreak.mask1, 0xF0);
    EXPECT_EQ(g_RegisterBreak.value1, 0x30);
    EXPECT_EQ(g_RegisterBreak.compare1, kCompareEqual);
    EXPECT_EQ(g_RegisterBreak.combine, kCombineAnd);
    // Mode: enabled write (2) in RAM (16).
    EXPECT_EQ(g_sentBreaks, std::vector<std::string>{"18 1 69"});

    // Esc changes nothing and sends nothing.
    g_sentBreaks.clear();
    k7test::DialogAnswerer cancel([](QWidget* modal) {
        if (auto* dialog = qobject_cast<CRegisterBreakDlg*>(modal)) {
            k7test::ActivateDialog(dialog);
            // Enable was stored as 1 by the first part, so Alt+E unticks it. Waiting for that
            // makes sure there is a real change for Esc to discard.
            k7test::PressMnemonic(dialog, Qt::Key_E, [&] { return dialog->Copy().enabled == 0; });
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        if (modal->isVisible())
            modal->close();
    });
    Item(kCmdDebugRegisterBreak)->trigger();
    EXPECT_EQ(g_RegisterBreak.enabled, 1);
    EXPECT_TRUE(g_sentBreaks.empty());
    IceSetDispatchTable(&before);
}

TEST(TrackScrollBar, EveryCodeMovesAndClampsThePosition)
{
    k7test::QtApp();
    // A range of 0 to 100 with a page of 20 (QScrollBar: maximum 80): positions run from 0 to 80.
    struct Case {
        // `position` matters for the two thumb codes alone; the other rows expect it to be
        // ignored.
        int code, position, start, expected;
    };
    // With a line step of 3 and a page of 20, 10 goes up to 7 and 2 stops at 0, 79 goes down to 80
    // and not 82, and 70 a page down stops at 80 instead of 90. A thumb position of 95 is held to
    // 80. The end code and the unknown code 9 leave the bar at 33 although 77 was passed.
    const Case cases[] = {
        {kScrollLineUp, 0, 10, 7},        {kScrollLineUp, 0, 2, 0},         {kScrollLineDown, 0, 10, 13},
        {kScrollLineDown, 0, 80, 80},     {kScrollLineDown, 0, 79, 80},     {kScrollPageUp, 0, 50, 30},
        {kScrollPageUp, 0, 10, 0},        {kScrollPageDown, 0, 50, 70},     {kScrollPageDown, 0, 70, 80},
        {kScrollThumbPosition, 44, 0, 44}, {kScrollThumbTrack, 45, 0, 45},  {kScrollThumbTrack, 95, 0, 80},
        {kScrollTop, 0, 50, 0},           {kScrollBottom, 0, 10, 80},       {kScrollEnd, 77, 33, 33},
        {9, 77, 33, 33},
    };
    for (const Case& c : cases) {
        QScrollBar bar(Qt::Vertical);
        // The range comes before the value because QScrollBar holds each value to the range in
        // force when it is set.
        bar.setRange(0, 80);
        bar.setPageStep(20);
        bar.setValue(c.start);
        // The routine both returns the new position and moves the bar, so each is checked.
        EXPECT_EQ(DbgTrackScrollBar(c.code, c.position, &bar, 3), c.expected) << c.code << " from " << c.start;
        EXPECT_EQ(bar.value(), c.expected);
    }
    // A page larger than the range: every code yields the minimum.
    for (int code = kScrollLineUp; code <= kScrollBottom; ++code) {
        QScrollBar bar(Qt::Horizontal);
        // Minimum and maximum are both 5, so any move, such as the thumb at 30 or a page down to
        // 45, ends at 5.
        bar.setRange(5, 5);
        bar.setPageStep(40);
        EXPECT_EQ(DbgTrackScrollBar(code, 30, &bar, 1), 5) << code;
    }
}

// Search Label after a good build of the example: the labels, the hidden boxes, Enter goes to the chosen label.
class SearchLabelAfterABuild : public k7test::ProgramWindowTest {
protected:
    // The example and its include file in the work folder, opened and built with the Build menu's command.
    std::string StartAndBuildExample()
    {
        const std::string source = Work("DEMO7077.ASM");
        // Both files are copied so that the build works on the work folder and not on the source
        // tree; leftovers of the same name are overwritten.
        for (const char* name : {"DEMO7077.ASM", "DEMODEFS.INC"})
            fs::copy_file(std::string(K7_SOURCE_DIR "/examples/") + name, Work(name),
                          fs::copy_options::overwrite_existing);
        Start({source});
        // No build has succeeded yet, so the item must still be off; this makes its later enabling
        // a result of the build.
        EXPECT_FALSE(k7test::MenuItem(Frame(), kCmdSearchLabel)->isEnabled());
        g_TargetPath = source;
        EXPECT_TRUE(Frame().ExecuteCommand(kCmdBuildAssembly));
        QApplication::processEvents();
        // A failed expectation does not stop the caller, and a function that returns a value
        // cannot use the ASSERT forms, so each test asserts the flag again.
        EXPECT_EQ(g_LastBuildOk, 1);
        return source;
    }
};

TEST_F(SearchLabelAfterABuild, TheChosenLabelShowsItsLine)
{
    StartAndBuildExample();
    ASSERT_EQ(g_LastBuildOk, 1);
    QAction* item = k7test::MenuItem(Frame(), kCmdSearchLabel);
    ASSERT_TRUE(item->isEnabled());
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    int mainLine = -1;
    // Looks for a line that begins with "Main:", so a mention further along a line does not count.
    // If none is found, -1 remains and the assertion below stops the test.
    for (int i = 0; i < view->Model().LineCount(); ++i)
        if (view->Model().Line(i).text.rfind("Main:", 0) == 0)
            mainLine = i;
    ASSERT_GT(mainLine, 1);
    // Moves the caret first, so that the caret check at the end rests on what the search did.
    view->Model().GotoLine(1);

    QStringList names;
    bool checked = false;
    k7test::DialogAnswerer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<CSearchSymbolDlg*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), "Search Symbol");
        // The names are copied out here because the dialog no longer exists when they are checked.
        for (int i = 0; i < dialog->NameCombo()->count(); ++i)
            names << dialog->NameCombo()->itemText(i);
        EXPECT_EQ(dialog->NameCombo()->currentIndex(), 0);
        // Opened from the menu item the two option boxes stay hidden; the next test opens the mode
        // that shows them.
        EXPECT_FALSE(dialog->Option1()->isVisible());
        EXPECT_FALSE(dialog->Option2()->isVisible());
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString(Picture("search_symbol_dialog.png"))));
        // The name typed into the box, Enter.
        dialog->NameCombo()->setFocus();
        dialog->NameCombo()->lineEdit()->selectAll();
        QTest::keyClicks(dialog->NameCombo(), "Main");
        checked = true;
        QTest::keyClick(dialog->NameCombo(), Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
    item->trigger();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(names.contains("Main"));
    for (const QString& n : names)
        EXPECT_FALSE(n.isEmpty());
    // The label's code address leads to the line before the label's own (the search shows one line earlier).
    view = ActiveView();
    // The active view is asked for again, since going to a label may activate another window.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Model().Caret().line, mainLine - 1);
}

TEST_F(SearchLabelAfterABuild, TheDataModeOffersItsTwoOptions)
{
    StartAndBuildExample();
    ASSERT_EQ(g_LastBuildOk, 1);
    // The options outlive the dialog, so they are saved and then cleared; both boxes must start
    // unticked for the two counts to be comparable.
    const unsigned savedOptions = g_SearchSymbolOptions;
    g_SearchSymbolOptions = 0;
    int plain = 0, withEqu = 0;
    std::string chosen;
    bool checked = false;
    k7test::DialogAnswerer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<CSearchSymbolDlg*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        EXPECT_TRUE(dialog->Option1()->isVisible());
        EXPECT_EQ(dialog->Option1()->text(), "EQU access");
        EXPECT_EQ(dialog->Option2()->text(), "BIT access");
        EXPECT_FALSE(dialog->Option1()->isChecked());
        plain = dialog->NameCombo()->count();
        // Ticking "EQU access" lists the register symbols too.
        dialog->Option1()->setFocus();
        // Space toggles the box as a user would, and the list is refilled before the next line
        // counts it.
        QTest::keyClick(dialog->Option1(), Qt::Key_Space);
        withEqu = dialog->NameCombo()->count();
        // Read after the refill, because the first name may differ from the one in the shorter
        // list.
        chosen = dialog->NameCombo()->itemText(0).toStdString();
        checked = true;
        // Enter: the first name goes into watch page 0.
        dialog->NameCombo()->setFocus();
        QTest::keyClick(dialog->NameCombo(), Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
    const std::vector<std::string> watchBefore = g_WatchNames[0];
    // Called directly with 0x1FFFF, not through the menu item; it returns after the dialog has
    // closed.
    DbgRunSearchSymbolDialog(0x10000 + 0xFFFF);
    ASSERT_TRUE(checked);
    EXPECT_GT(plain, 0);
    EXPECT_GT(withEqu, plain);
    // The first box is bit 0 of the options, so ticking it alone gives 1.
    EXPECT_EQ(g_SearchSymbolOptions, 1u);  // kept for the next time
    // Index 0xFFFF appends the name to page 0.
    ASSERT_EQ(g_WatchNames[0].size(), watchBefore.size() + 1);
    EXPECT_EQ(g_WatchNames[0].back(), chosen);
    // Takes the appended name out again, so later tests see the watch page as it was.
    g_WatchNames[0] = watchBefore;
    g_SearchSymbolOptions = savedOptions;
}

}  // namespace
