// The Code Option dialog's window, driven offscreen: the slots it shows, picks through the keyboard, the
// "Update Code Option" button, OK and Cancel, and a picture of it under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "asm/chipbound/code_options.h"
#include "asm/ui/code_option_dialog.h"
#include "chip/chip_record.h"
#include "shell_test_support.h"

namespace {

class CodeOptionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        ChipResetOptionTables();
        savedName_ = g_ChipName;
        g_ChipName = "QL3P7756";
        g_CodeOptionValue = 0;
        // Osc, Watch_Dog (with help texts), Clk with an unnamed value, and a virtual option; the rules force the
        // watchdog on with the RC oscillator.
        g_CodeOptionNames[0] = {"Osc", "RC", "Xtal"};
        g_CodeOptionNames[1] = {"Watch_Dog", "Enable", "Disable"};
        g_CodeOptionNames[2] = {"Clk", "Slow", "", "Fast", ""};
        g_VirtualOptionNames[0] = {"Package", "DIP", "SOP"};
        g_VirtualOptionCount = 1;
        g_OptionAuxLists[0] = {"Watch_Dog", "Reset on time-out", "Free running"};
        g_OptionAuxCount = 1;
        g_OptionHelpIndex[1] = 0;
        const uint16_t words[] = {1, 0, 0, 7, 2, 1, 0, 6};
        std::copy(std::begin(words), std::end(words), program_.code);
        g_OptionRuleProgram = &program_;
        ChipRunOptionRules();
    }
    void TearDown() override
    {
        g_OptionRuleProgram = nullptr;
        ChipResetOptionTables();
        g_CodeOptionValue = 0;
        g_ChipName = savedName_;
    }
    static std::string Picture(const char* name) { return k7test::ShellPictureFolder() + "/" + name; }

private:
    OptionRuleProgram program_;
    std::string savedName_;
};

TEST_F(CodeOptionDialogTest, ShowsOneListPerOptionAndTakesPicks)
{
    CodeOptionChoice choice(1);
    CCodeOptionDlg dialog(choice);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "QL3P7756");
    ASSERT_EQ(dialog.SlotCount(), 8);
    // The virtual option first, then the rows; the unused slots hidden.
    EXPECT_EQ(dialog.Label(0)->text().toStdString(), "Package");
    EXPECT_EQ(dialog.Label(2)->text().toStdString(), "Watch_Dog");
    EXPECT_EQ(dialog.List(3)->count(), 2);  // Clk: Slow and Fast
    EXPECT_TRUE(dialog.List(3)->isVisible());
    EXPECT_FALSE(dialog.List(4)->isVisible());
    EXPECT_FALSE(dialog.Label(7)->isVisible());
    EXPECT_EQ(dialog.List(3)->objectName().toStdString(), "list1137");
    // Editable: the update button is off; the forced watchdog cannot be changed.
    EXPECT_FALSE(dialog.UpdateButton()->isEnabled());
    EXPECT_FALSE(dialog.List(2)->isEnabled());
    EXPECT_TRUE(dialog.List(1)->isEnabled());

    // Clk: Fast is the value 2. Osc: Xtal frees the watchdog.
    dialog.List(3)->setFocus();
    QTest::keyClick(dialog.List(3), Qt::Key_Down);
    EXPECT_EQ(ChipGetCodeOptionField(2, 3), 2);
    QTest::keyClick(dialog.List(1), Qt::Key_Down);
    EXPECT_EQ(ChipGetCodeOptionField(0, 1), 1);
    EXPECT_TRUE(dialog.List(2)->isEnabled());
    // The tip of the picked list is its value's help text (the watchdog has one, Osc none).
    QTest::keyClick(dialog.List(2), Qt::Key_Down);
    EXPECT_EQ(dialog.ShownTip().toStdString(), "Free running");
    EXPECT_EQ(ChipGetCodeOptionField(1, 1), 1);

    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(Picture("code_option_dialog.png"))));
    EXPECT_GT(std::filesystem::file_size(Picture("code_option_dialog.png")), 1000u);

    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(g_CodeOptionValue, 0x0Bu);  // Xtal, Disable, Fast
}

TEST_F(CodeOptionDialogTest, AReadOnlyDialogOpensForChangesOnUpdate)
{
    CodeOptionChoice choice(0);
    CCodeOptionDlg dialog(choice);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.UpdateButton()->isEnabled());
    EXPECT_FALSE(dialog.List(1)->isEnabled());
    QTest::mouseClick(dialog.UpdateButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.UpdateButton()->isEnabled());
    EXPECT_TRUE(dialog.List(1)->isEnabled());
    EXPECT_FALSE(dialog.List(2)->isEnabled());  // still forced
    EXPECT_TRUE(dialog.OkButton()->hasFocus());
}

TEST_F(CodeOptionDialogTest, CancelLeavesTheOptionValueAsBefore)
{
    g_CodeOptionValue = 0x4;  // Clk value 1, an unnamed one
    bool answered = false;
    QTimer::singleShot(0, [&answered] {
        auto* dialog = dynamic_cast<CCodeOptionDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        QTest::keyClick(dialog->List(1), Qt::Key_Down);  // a change that Cancel must undo
        dialog->reject();
    });
    EXPECT_EQ(ChipRunCodeOptionDialog(1), 2);
    EXPECT_TRUE(answered);
    EXPECT_EQ(g_CodeOptionValue, 0x4u);

    QTimer::singleShot(0, [] {
        if (auto* dialog = dynamic_cast<CCodeOptionDlg*>(QApplication::activeModalWidget()))
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ChipRunCodeOptionDialog(1), 1);
    // OK collects: Clk's unnamed value 1 shows the entry before it (Slow, 0).
    EXPECT_EQ(g_CodeOptionValue, 0x0u);
}

}  // namespace
