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
#include "platform/title_tip.h"
#include "shell_test_support.h"

namespace {

// Takes the title tip's shows and hides while a test runs.
class TipRecorder : public TitleTipService {
public:
    TipRecorder() : m_before(SetTitleTipService(this)) {}
    ~TipRecorder() override { SetTitleTipService(m_before); }
    void Show(const std::string& text, const TipRect* rect) override
    {
        text_ = text;
        hasRect_ = rect != nullptr;
        if (rect)
            rect_ = *rect;
        visible_ = true;
    }
    void Hide() override { visible_ = false; }

    std::string text_;
    TipRect rect_;
    bool hasRect_ = false;
    bool visible_ = false;

private:
    TitleTipService* m_before;
};

class CodeOptionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        g_CodeOptions.tables = ChipOptionTables{};
        savedName_ = g_CurrentChip.name;
        g_CurrentChip.name = "QL3P7756";
        g_CodeOptions.value = 0;
        // Osc, Watch_Dog (with help texts), Clk with an unnamed value, and a virtual option; the rules force the
        // watchdog on with the RC oscillator.
        g_CodeOptions.tables.names[0] = {"Osc", "RC", "Xtal"};
        g_CodeOptions.tables.names[1] = {"Watch_Dog", "Enable", "Disable"};
        g_CodeOptions.tables.names[2] = {"Clk", "Slow", "", "Fast", ""};
        g_CodeOptions.tables.virtualNames[0] = {"Package", "DIP", "SOP"};
        g_CodeOptions.tables.virtualCount = 1;
        g_CodeOptions.tables.auxLists[0] = {"Watch_Dog", "Reset on time-out", "Free running"};
        g_CodeOptions.tables.auxCount = 1;
        g_CodeOptions.tables.helpIndex[1] = 0;
        const uint16_t words[] = {1, 0, 0, 7, 2, 1, 0, 6};
        std::copy(std::begin(words), std::end(words), program_.code);
        g_OptionRuleProgram = &program_;
        ChipRunOptionRules();
    }
    void TearDown() override
    {
        g_OptionRuleProgram = nullptr;
        g_CodeOptions.tables = ChipOptionTables{};
        g_CodeOptions.value = 0;
        g_CurrentChip.name = savedName_;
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
    EXPECT_EQ(g_CodeOptions.value, 0x0Bu);  // Xtal, Disable, Fast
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
    g_CodeOptions.value = 0x4;  // Clk value 1, an unnamed one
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
    EXPECT_EQ(g_CodeOptions.value, 0x4u);

    QTimer::singleShot(0, [] {
        if (auto* dialog = dynamic_cast<CCodeOptionDlg*>(QApplication::activeModalWidget()))
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ChipRunCodeOptionDialog(1), 1);
    // OK collects: Clk's unnamed value 1 shows the entry before it (Slow, 0).
    EXPECT_EQ(g_CodeOptions.value, 0x0u);
}

TEST_F(CodeOptionDialogTest, TipsGoThroughTheTitleTipBelowTheControl)
{
    TipRecorder tips;
    CodeOptionChoice choice(1);
    CCodeOptionDlg dialog(choice);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Osc: Xtal frees the watchdog; its pick then shows the value's help text just below the list.
    QTest::keyClick(dialog.List(1), Qt::Key_Down);
    QTest::keyClick(dialog.List(2), Qt::Key_Down);
    EXPECT_TRUE(tips.visible_);
    EXPECT_EQ(tips.text_, "Free running");
    ASSERT_TRUE(tips.hasRect_);
    const QPoint below = dialog.List(2)->mapToGlobal(QPoint(0, dialog.List(2)->height()));
    EXPECT_EQ(tips.rect_.left, below.x());
    EXPECT_EQ(tips.rect_.top, below.y());
    // A pick of a list without help texts hides the tip.
    QTest::keyClick(dialog.List(3), Qt::Key_Down);
    EXPECT_FALSE(tips.visible_);

    // The mouse over the watchdog's label: entry 0 of its help list; leaving it hides the tip.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(dialog.Label(2), &enter);
    EXPECT_TRUE(tips.visible_);
    EXPECT_EQ(tips.text_, "Watch_Dog");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(dialog.Label(2), &leave);
    EXPECT_FALSE(tips.visible_);
    // Over a list without help texts nothing shows.
    QApplication::sendEvent(dialog.List(1), &enter);
    EXPECT_FALSE(tips.visible_);

    QApplication::sendEvent(dialog.List(2), &enter);
    EXPECT_TRUE(tips.visible_);
    dialog.close();
}

TEST_F(CodeOptionDialogTest, ADisabledListShowsGreyTextOnTheButtonFace)
{
    CodeOptionChoice choice(1);
    CCodeOptionDlg dialog(choice);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QComboBox* forced = dialog.List(2);
    ASSERT_FALSE(forced->isEnabled());
    ASSERT_FALSE(forced->currentText().isEmpty());
    const QImage image = forced->grab().toImage();
    const QColor face = forced->palette().color(QPalette::Active, QPalette::Button);
    // Behind the text, at the right end, the button face.
    EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() / 2).rgb(), face.rgb());
    int grey = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            if (image.pixelColor(x, y).rgb() == CodeOptionGreyText().rgb())
                ++grey;
    EXPECT_GT(grey, 0) << "the text is drawn in grey";
    EXPECT_TRUE(image.save(QString::fromStdString(Picture("code_option_disabled_list.png"))));
}

TEST_F(CodeOptionDialogTest, KeysMoveBetweenListsAndCloseTheDialog)
{
    struct Case {
        const char* name;
        Qt::Key close;
        int result;
        uint64_t value;  // the option value afterwards
    };
    // Package down (SOP), Tab to Osc, Down (Xtal): Enter keeps them (Xtal; the watchdog then free, Enable),
    // Esc gives the value back.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, 1, 0x1},
        {"Esc", Qt::Key_Escape, 2, 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_CodeOptions.value = 0;
        g_CodeOptions.tables.virtualValue[0] = 0;
        bool answered = false;
        int focusAfterTab = -1;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CCodeOptionDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answered = true;
            dialog->activateWindow();
            dialog->List(0)->setFocus();
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Down);
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            for (int k = 0; k < dialog->SlotCount(); ++k)
                if (dialog->focusWidget() == dialog->List(k))
                    focusAfterTab = k;
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Down);
            QTest::keyClick(dialog->focusWidget(), c.close);
        });
        EXPECT_EQ(ChipRunCodeOptionDialog(1), c.result);
        EXPECT_TRUE(answered);
        EXPECT_EQ(focusAfterTab, 1);
        EXPECT_EQ(g_CodeOptions.value, c.value);
        if (c.result == 1) {
            EXPECT_EQ(g_CodeOptions.tables.virtualValue[0], 1);
        }
    }
}

TEST_F(CodeOptionDialogTest, TheThreeLayoutsBySlotCount)
{
    struct Case {
        int options;  // real rows with a list, besides the virtual one
        int slotCount;
        int columns;
        const char* picture;
    };
    const Case cases[] = {
        {4, 8, 2, "code_option_8_slots.png"},
        {8, 16, 4, "code_option_16_slots.png"},
        {16, 24, 4, "code_option_24_slots.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        g_OptionRuleProgram = nullptr;
        for (int row = 0; row < 32; ++row)
            g_CodeOptions.tables.names[row].clear();
        for (int row = 0; row < c.options; ++row)
            g_CodeOptions.tables.names[row] = {"Opt" + std::to_string(row), "Off", "On"};
        ChipRunOptionRules();
        CodeOptionChoice choice(1);
        CCodeOptionDlg dialog(choice);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_EQ(dialog.SlotCount(), c.slotCount);
        int shown = 0;
        for (int k = 0; k < c.slotCount; ++k)
            shown += dialog.List(k)->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, c.options + 1);
        // Slots run down the columns: the last slot stands in the last column, to the right of the first.
        const int perColumn = c.slotCount / c.columns;
        EXPECT_GT(dialog.List(perColumn)->x(), dialog.List(0)->x());
        EXPECT_EQ(dialog.List(perColumn - 1)->x(), dialog.List(0)->x());
        EXPECT_GT(dialog.List(c.slotCount - 1)->x(), dialog.List(c.slotCount - 1 - perColumn)->x());
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString(Picture(c.picture))));
        EXPECT_GT(std::filesystem::file_size(Picture(c.picture)), 1000u);
    }
}

}  // namespace
