// The code options of the chip descriptions that we ship, as a window's build meets them: a source without a
// code-option block gets the Code Option dialog with the chip's options, help texts and rules, and OK writes the
// block after the CHIP line; the next build of the written source needs no attention and changes nothing.
//
// The dialog's user is played through the dialog's own logic (CodeOptionChoice); the expected lines follow from
// the descriptions' OPTION lines, .Help texts and rule sections, in the writer's form: "\t.Code_Option\t<name>\t\t"
// for a name shorter than 8 characters (one tab otherwise), the value, then "\t\t; <help>" for a value text
// shorter than 8 characters (one tab otherwise); top to bottom: the start marker, the new virtual options, the
// open options from the highest row down (those the rules force or hide stay out), the end marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/chipbound/code_option_choice.h"
#include "asm/chipbound/code_options.h"
#include "asm/pass/chip_select.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

// What the dialog showed, and the picks a test makes in it before OK.
struct DialogPlay {
    int calls = 0;
    int editable = -1;
    std::vector<std::string> labels;                 // the shown slots' labels, in slot order
    std::vector<std::pair<std::string, int>> picks;  // label and entry picked, in order
    // Checks run on the dialog's state after each pick (index of the pick).
    void (*afterPick)(size_t pick, const CodeOptionChoice& choice) = nullptr;
};
DialogPlay g_play;

int SlotOf(const CodeOptionChoice& choice, const std::string& label)
{
    for (size_t i = 0; i < choice.Slots().size(); ++i)
        if (choice.Slots()[i].label == label)
            return static_cast<int>(i);
    ADD_FAILURE() << "no slot " << label;
    return 0;
}

std::vector<std::string> EntryTexts(const CodeOptionChoice::Slot& slot)
{
    std::vector<std::string> texts;
    for (const CodeOptionChoice::Entry& e : slot.entries)
        texts.push_back(e.text);
    return texts;
}

int PlayDialog(int editable)
{
    ++g_play.calls;
    g_play.editable = editable;
    CodeOptionChoice choice(editable);
    choice.Refresh();
    g_play.labels.clear();
    for (const CodeOptionChoice::Slot& slot : choice.Slots())
        if (slot.shown)
            g_play.labels.push_back(slot.label);
    for (size_t i = 0; i < g_play.picks.size(); ++i) {
        choice.Pick(SlotOf(choice, g_play.picks[i].first), g_play.picks[i].second);
        if (g_play.afterPick)
            g_play.afterPick(i, choice);
    }
    choice.Collect();
    return 1;  // OK
}

class ShippedCodeOptions : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        AppSetProgramFolder(program.folder());
        SetIdeUiServices(&ui_);
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes_.push_back(text);
            return MessageBoxDefaultAnswer(type);
        });
        g_play = DialogPlay{};
        // A build in the window: no batch mode, the dialog through its logic.
        g_CmdLineBatch = 0;
        g_CodeOptionServices.runDialog = PlayDialog;
    }
    void TearDown() override
    {
        g_CodeOptionServices = CodeOptionServices{};
        ChipResetAttributes();
        SetMessageBoxHandler(std::move(savedBox_));
        SetIdeUiServices(nullptr);
        AppSetProgramFolder("");
        g_TargetPath.clear();
    }

    bool Build(const std::string& path)
    {
        g_TargetPath = path;
        return BuildAssembleTarget(path) == 1;
    }
    std::string Pane() const { return PaneTextOf(ui_); }

    HeadlessIdeUi ui_;
    std::vector<std::string> boxes_;

private:
    MessageBoxHandler savedBox_;
};

const char kProgramBody[] = "        ORG     0\n"
                            "        JMP     Start\n"
                            "        ORG     8\n"
                            "Start:  JMP     Start\n";

TEST_F(ShippedCodeOptions, TheOtpChipsDialogAppliesItsRulesAndOkWritesTheBlock)
{
    const std::string path = Work("OPT7077.ASM");
    WriteFileBytes(path, std::string("        CHIP    QL3P7077\n") + kProgramBody);
    // Fcpu Fhosc_2 (the fourth value), then the RC oscillator (the third): the rules set Fcpu to Fhosc_4 and
    // disable its list. Then a 32768 Hz crystal (the fourth): Fcpu shows the instruction rates with their own help
    // texts, and the noise filter is set to Disable and hidden.
    g_play.picks = {{"Fcpu", 3}, {"High_Clk", 2}, {"High_Clk", 3}};
    g_play.afterPick = [](size_t pick, const CodeOptionChoice& choice) {
        const int fcpuSlot = SlotOf(choice, "Fcpu");
        const CodeOptionChoice::Slot& fcpu = choice.Slots()[fcpuSlot];
        const CodeOptionChoice::Slot& filter = choice.Slots()[SlotOf(choice, "Noise_Filter")];
        if (pick == 0) {
            EXPECT_TRUE(fcpu.enabled);
            EXPECT_EQ(fcpu.selected, 3);
        } else if (pick == 1) {
            EXPECT_FALSE(fcpu.enabled);
            EXPECT_EQ(fcpu.selected, 0);
            EXPECT_TRUE(filter.shown);
        } else {
            EXPECT_TRUE(fcpu.enabled);
            EXPECT_EQ(EntryTexts(fcpu), (std::vector<std::string>{"Fcpu_8192", "Fcpu_4096", "Fcpu_2048", "Fcpu_16384"}));
            EXPECT_EQ(choice.ListTip(fcpuSlot), "8192 instructions a second (high clock / 4).");
            EXPECT_FALSE(filter.shown);
        }
    };
    ASSERT_TRUE(Build(path)) << Pane();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(g_play.calls, 1);
    EXPECT_EQ(g_play.editable, 1);  // every option was open
    EXPECT_EQ(g_play.labels, (std::vector<std::string>{"Security", "Watch_Dog", "High_Clk", "Fcpu", "Reset_Pin", "LVD",
                                                       "Noise_Filter"}));
    // The hidden noise filter stays out of the block; Fcpu, shown with a display list, carries its index and the
    // name shown.
    const std::string block =
        "        CHIP    QL3P7077\n"
        "//{{QUELT_CODE_OPTION\n"
        "\t.Code_Option\tLVD\t\tLVD_L\t\t; Reset below 2.0 V.\n"
        "\t.Code_Option\tReset_Pin\tReset\t\t; P1.1 is the external reset input.\n"
        "\t.Code_Option\tFcpu\t\t#0     ; Fcpu = Fcpu_8192\t; 8192 instructions a second (high clock / 4).\n"
        "\t.Code_Option\tHigh_Clk\tXtal_32K\t; 32768 Hz crystal on XIN and XOUT.\n"
        "\t.Code_Option\tWatch_Dog\tAlways_On\t; The watchdog runs in every mode, green and sleep modes included.\n"
        "\t.Code_Option\tSecurity\tEnable\t\t; The program cannot be read back from the chip.\n"
        "//}}QUELT_CODE_OPTION\n";
    EXPECT_EQ(ReadFileBytes(path), block + kProgramBody);

    // Built again: the dialog opens read-only, and the item of Fcpu, rewritten as its display list applies again,
    // reads as before.
    g_play.picks.clear();
    ASSERT_TRUE(Build(path)) << Pane();
    EXPECT_EQ(g_play.calls, 2);
    EXPECT_EQ(g_play.editable, 0);
    EXPECT_EQ(ReadFileBytes(path), block + kProgramBody);
}

TEST_F(ShippedCodeOptions, TheLcdChipsPackageDecidesItsCommonsAndTheOscillatorItsLcdClock)
{
    const std::string path = Work("OPT7688.ASM");
    WriteFileBytes(path, std::string("        CHIP    QL3P7688\n") + kProgramBody);
    // The 48-pin package forces four commons, which show LCD_Bias with the drive voltages as its names; a crystal
    // of 1-10 MHz forces the LCD clock to the internal RC oscillator.
    g_play.picks = {{"Package", 1}, {"High_Clk", 3}};
    g_play.afterPick = [](size_t pick, const CodeOptionChoice& choice) {
        const CodeOptionChoice::Slot& duty = choice.Slots()[SlotOf(choice, "LCD_Duty")];
        const CodeOptionChoice::Slot& bias = choice.Slots()[SlotOf(choice, "LCD_Bias")];
        const CodeOptionChoice::Slot& clock = choice.Slots()[SlotOf(choice, "LCD_Clock")];
        EXPECT_FALSE(duty.enabled);
        EXPECT_EQ(duty.selected, 1);  // Duty_1_4
        EXPECT_TRUE(bias.shown);
        EXPECT_EQ(EntryTexts(bias), (std::vector<std::string>{"Bias_3V_5V", "Bias_3V"}));
        EXPECT_EQ(clock.enabled, pick == 0);
    };
    ASSERT_TRUE(Build(path)) << Pane();
    EXPECT_EQ(g_play.calls, 1);
    EXPECT_EQ(g_play.editable, 1);
    // Trim_Load is a factory setting without a slot; with eight commons 1/3 bias is the only one, so its slot is
    // hidden when the dialog opens.
    EXPECT_EQ(g_play.labels, (std::vector<std::string>{"Package", "Security", "Watch_Dog", "High_Clk", "Fcpu", "LVD",
                                                       "LCD_Duty", "LCD_Clock"}));
    // LCD_Bias shows a display list: its item carries the index and the name shown.
    const std::string block =
        "        CHIP    QL3P7688\n"
        "//{{QUELT_CODE_OPTION\n"
        "\t.Code_Option\tPackage\t\tLQFP48\t\t; 48-pin package: P4.4-P4.7, P5 and COM4-COM7 are not bonded out.\n"
        "\t.Code_Option\tLCD_Bias\t#0     ; LCD_Bias = Bias_3V_5V\t; 1/3 bias: 3 V and 5 V glass.\n"
        "\t.Code_Option\tLVD\t\tLVD_L\t\t; Reset below 2.0 V.\n"
        "\t.Code_Option\tFcpu\t\tFhosc_4\t\t; Instruction cycle = high clock / 4.\n"
        "\t.Code_Option\tHigh_Clk\tXtal_4M\t\t; Crystal of 1 MHz to 10 MHz on XIN and XOUT.\n"
        "\t.Code_Option\tWatch_Dog\tAlways_On\t; The watchdog runs in every mode, green and sleep modes included.\n"
        "\t.Code_Option\tSecurity\tEnable\t\t; The program cannot be read back from the chip.\n"
        "//}}QUELT_CODE_OPTION\n";
    EXPECT_EQ(ReadFileBytes(path), block + kProgramBody);
}

}  // namespace
