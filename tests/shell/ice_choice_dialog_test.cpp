// Dialog 241 in both modes: the texts and enabling of its buttons, the ones a mode leaves unused kept out of sight,
// a press's index and a close's -1, the link's port choice answered through the dialog, and a picture of the port
// choice with two ports answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "ice/connect/ice_choice.h"
#include "ice/connect/ice_connect.h"
#include "ice/ui/ice_choice_dialog.h"
#include "platform/run_state.h"
#include "shell_test_support.h"

namespace {

// Checks which buttons CIceChoiceDlg shows and enables in its download and port modes, and what a
// press or a close returns. ShownButtons reduces a dialog to a vector of comparable values, which
// is matched against tables. The captions depend on the globals g_DebugInfoLoaded and
// g_Ice.search.candidates[2], so a test sets them before constructing the dialog and the fixture
// restores them. The last test takes the link's route, from IceChoosePort through the installed
// hook to a dialog closed by a DialogAnswerer.
struct Shown {
    std::string text;
    bool visible, enabled;
    bool operator==(const Shown&) const = default;
};
// Lets a failed comparison print readable entries, such as "278h" shown disabled. It must stay in
// the namespace of Shown to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << '"' << s.text << "\" " << (s.visible ? "shown" : "hidden") << (s.enabled ? " enabled" : " disabled");
}

std::vector<Shown> ShownButtons(const CIceChoiceDlg& dialog)
{
    std::vector<Shown> out;
    for (int i = 0; i < kIceChoiceButtons; ++i) {
        const QPushButton* b = dialog.Button(i);
        // The object names are consecutive numbers from 1462. toInt gives 0 for a name that is not
        // a number, so an unnamed button fails here.
        EXPECT_EQ(b->objectName().toInt(), 1462 + i);
        // isHidden, not isVisible: these dialogs are mostly inspected without being shown, and
        // then isVisible is false for every child.
        out.push_back({b->text().toStdString(), !b->isHidden(), b->isEnabled()});
    }
    return out;
}

class IceChoiceDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        savedDebugInfo_ = g_DebugInfoLoaded;
        savedThird_ = g_Ice.search.candidates[2];
    }
    void TearDown() override
    {
        g_DebugInfoLoaded = savedDebugInfo_;
        g_Ice.search.candidates[2] = savedThird_;
        // Removes the dialog hook that one test installs, so a later test does not open a window
        // through it.
        g_IceChoiceHooks = {};
    }

private:
    int savedDebugInfo_ = 0;
    int savedThird_ = 0;
};

TEST_F(IceChoiceDialogTest, TheDownloadTargets)
{
    const Shown unused{"", false, false};
    g_DebugInfoLoaded = 1;
    CIceChoiceDlg internal(kIceChoiceDownload, 0);
    EXPECT_EQ(internal.windowTitle(), "DownLoad");
    std::vector<Shown> shown = ShownButtons(internal);
    // The caption of a button kept out of sight is not compared.
    shown[4].text.clear();
    EXPECT_EQ(shown, (std::vector<Shown>{{"DownLoad Internal Code to ICE FLASH", true, true},
                                         {"DownLoad Internal Code to ICE RAM", true, true},
                                         {"DownLoad External Code to External Memory", true, true},
                                         {"Cancel", true, true},
                                         unused}));
    // Without debug information the first two captions say "File" in place of "Internal Code" and
    // the third in place of "External Code". A second dialog is built to see the change.
    g_DebugInfoLoaded = 0;
    CIceChoiceDlg file(kIceChoiceDownload, 0);
    shown = ShownButtons(file);
    EXPECT_EQ(shown[0].text, "DownLoad File to ICE FLASH");
    EXPECT_EQ(shown[1].text, "DownLoad File to ICE RAM");
    EXPECT_EQ(shown[2].text, "DownLoad File to External Memory");
}

TEST_F(IceChoiceDialogTest, ThePortsEnabledByTheMask)
{
    struct Case {
        int mask;
        int third;
        std::vector<Shown> shown;  // the texts of unused buttons are not compared
    };
    const Shown unused{"", false, false};
    // Bit i of the mask enables button i: 0x06 sets bits 1 and 2, so 278h and the third port are
    // enabled and 378h is not. The first three buttons stay in view when disabled, whereas "User
    // Defined" appears only in the case with bit 3, 0x09. A third candidate of 0 leaves the
    // caption "3BCh".
    for (const Case& c : {Case{0x03, 0,
                               {{"378h", true, true}, {"278h", true, true}, {"3BCh", true, false}, unused, unused}},
                          Case{0x06, 0x3BC,
                               {{"378h", true, false}, {"278h", true, true}, {"3BCh", true, true}, unused, unused}},
                          // The third button reads the address it selects.
                          Case{0x04, 0x2BC,
                               {{"378h", true, false}, {"278h", true, false}, {"2BCh", true, true}, unused, unused}},
                          Case{0x09, 0,
                               {{"378h", true, true},
                                {"278h", true, false},
                                {"3BCh", true, false},
                                {"User Defined", true, true},
                                unused}}}) {
        SCOPED_TRACE(c.mask);
        // Must precede the constructor, since the third caption is derived from it.
        g_Ice.search.candidates[2] = c.third;
        CIceChoiceDlg dialog(kIceChoicePort, c.mask);
        std::vector<Shown> shown = ShownButtons(dialog);
        for (Shown& s : shown)
            if (!s.visible)
                s.text.clear();
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(IceChoiceDialogTest, APressGivesItsIndexAndACloseGivesNone)
{
    // Mask 0x03 enables buttons 0 and 1; click() on a disabled button would do nothing.
    CIceChoiceDlg pressed(kIceChoicePort, 0x03);
    pressed.show();
    pressed.Button(1)->click();
    EXPECT_EQ(pressed.result(), QDialog::Accepted);
    EXPECT_EQ(pressed.Choice(), 1);

    CIceChoiceDlg closed(kIceChoicePort, 0x03);
    closed.show();
    closed.close();
    EXPECT_EQ(closed.Choice(), -1);
}

TEST_F(IceChoiceDialogTest, TheLinkAsksThroughTheDialog)
{
    // From here on IceChoosePort asks through the dialog, until TearDown empties the hooks.
    IceInstallChoiceDialog();
    g_Ice.search.candidates[2] = 0;
    {
        // The inner block ends this answerer before the cancelling one is created, so only one is
        // in place for each question.
        k7test::DialogAnswerer answerer([](QWidget* w) {
            auto* dialog = qobject_cast<CIceChoiceDlg*>(w);
            ASSERT_NE(dialog, nullptr);
            const std::string picture = k7test::ShellPictureFolder() + "/ice_choice_dialog.png";
            EXPECT_TRUE(dialog->grab().save(QString::fromStdString(picture)));
            // Guards against a picture file that is written but practically empty.
            EXPECT_GT(std::filesystem::file_size(picture), 500u);
            dialog->Button(1)->click();
        });
        EXPECT_EQ(IceChoosePort(0x03), 1);
    }
    k7test::DialogAnswerer canceller([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // A rejected dialog reaches the link as -1, the same value a closed one reports.
    EXPECT_EQ(IceChoosePort(0x03), -1);
}

}  // namespace
