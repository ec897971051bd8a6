// The program a user starts has every part wired: with the windowed program started on its production services
// (no recording stand-in installed), every slot of every hook table that the layers declare is filled and every
// service interface is the program's own rather than the headless one. The slots left empty are named below with
// the reason: filled later by their part (a chip selected, a listing written) or nothing to do in this system.
#include <gtest/gtest.h>

#include <QLabel>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <typeinfo>
#include <string>
#include <vector>

#include "asm/base/report.h"
#include "asm/encode/operands.h"
#include "asm/encode/register_operands.h"
#include "asm/encode/syntax_asm.h"
#include "asm/expr/expr_eval.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/expr/symbol_query.h"
#include "asm/front/chip_select_hooks.h"
#include "asm/front/pass_hooks.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer.h"
#include "builder/build_commands.h"
#include "builder/build_debugger_hooks.h"
#include "builder/call_depth.h"
#include "builder/object_file.h"
#include "builder/ui/build_status_window.h"
#include "chip/inc_lookup.h"
#include "debugger/debug_frame.h"
#include "debugger/debugger_ice_host.h"
#include "debugger/debugger_sim_host.h"
#include "debugger/disassembler.h"
#include "debugger/run_window.h"
#include "debugger/target_session.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/watch_lists.h"
#include "editor/document_host.h"
#include "editor/ui/editor_windows.h"
#include "asm/chipbound/code_options.h"
#include "platform/ui/bar_host.h"
#include "ice/breaks/ice_break_board.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_progress.h"
#include "ice/base/ice_report.h"
#include "platform/editor_services.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "debugger/ui/debug_bars.h"
#include "shell/dock_bars.h"
#include "shell/shell_parts.h"
#include "sim/register_effects.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_lcd.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"
#include "sim/sim_trace.h"
#include "ice/board/ice_board_probe.h"
#include "ice/base/ice_dispatch.h"
#include "ice/port/ice_port_io.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/clock.h"
#include "platform/command_ids.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "shell/about_dialog.h"
#include "shell_test_support.h"
#include "support/usb_adapter_model.h"
#include "support/usb_fake_bus.h"
#include "tools/tool_services.h"
#include "tools/writer_launcher.h"

namespace {

// The slots of a table made only of pointers, by their byte offset: the offsets of the empty ones. A slot added to
// a table later is checked without a change here.
template <class Table>
std::vector<std::size_t> EmptySlots(const Table& table)
{
    static_assert(sizeof(Table) % sizeof(void*) == 0, "a table of pointers only");
    std::vector<std::size_t> empty;
    for (std::size_t at = 0; at < sizeof(Table); at += sizeof(void*)) {
        std::uintptr_t word = 0;
        std::memcpy(&word, reinterpret_cast<const unsigned char*>(&table) + at, sizeof word);
        if (word == 0)
            empty.push_back(at);
    }
    return empty;
}

// A slot that stays empty in the program, with the reason.
struct Allowed {
    std::size_t offset;
    const char* why;
};

template <class Table>
void ExpectFilled(const char* name, const Table& table, const std::vector<Allowed>& allowed = {})
{
    std::map<std::size_t, const char*> reasons;
    for (const Allowed& a : allowed)
        reasons[a.offset] = a.why;
    for (std::size_t at : EmptySlots(table))
        EXPECT_TRUE(reasons.count(at)) << name << ": the slot at byte " << at << " is empty";
}

class ProductionWiring : public k7test::ProgramWindowTest {};

TEST_F(ProductionWiring, EveryHookSlotIsFilledInTheWindowedProgram)
{
    Start();

    EXPECT_EQ(IceCurrentHost(), &DbgIceHost()) << "the emulator link's host is the debugger";
    ExpectFilled("g_IceProgressHooks", g_IceProgressHooks);
    ExpectFilled("g_IceUsbHooks", g_IceUsbHooks);
    ExpectFilled("g_IceChoiceHooks", g_IceChoiceHooks);
    ExpectFilled("g_IceUsbBreakHooks", g_IceUsbBreakHooks);
    ExpectFilled("g_IceRegisterMapHooks", g_IceRegisterMapHooks);
    EXPECT_EQ(SimCurrentHost(), &DbgSimHost()) << "the simulator's host is the debugger";
    ExpectFilled("g_SimChipHooks", g_SimChipHooks,
                 {{offsetof(SimChipHooks, reset), "a chip family's opcode map fills it when a chip is selected"},
                  {offsetof(SimChipHooks, enterInterrupt), "the same"},
                  {offsetof(SimChipHooks, isInterruptPending), "the same"}});
    ExpectFilled("g_SimExecHooks", g_SimExecHooks,
                 {{offsetof(SimExecHooks, clockTick), "the simulator's clock fills it when its peripherals start"}});
    ExpectFilled("g_SimPacingHooks", g_SimPacingHooks);
    ExpectFilled("g_SimPeripheralHooks", g_SimPeripheralHooks,
                 {{offsetof(SimPeripheralHooks, oscmPostWrite), "the simulator's clock fills it when it starts"},
                  {offsetof(SimPeripheralHooks, soundSample), "no sound device: sound output is never active"}});
    ExpectFilled("g_SimLcdFormHooks", g_SimLcdFormHooks);
    ExpectFilled("g_SimRunHooks", g_SimRunHooks,
                 {{offsetof(SimRunHooks, feedSound), "no sound device: the sampler is never started"}});
    ExpectFilled("g_SimLcdHooks", g_SimLcdHooks);
    ExpectFilled("g_BuildDebuggerHooks", g_BuildDebuggerHooks);
    ExpectFilled("g_BuildCommandHooks", g_BuildCommandHooks);
    ExpectFilled("g_CallDepthHooks", g_CallDepthHooks);
    ExpectFilled("g_ObjectSectionHooks", g_ObjectSectionHooks);
    ExpectFilled("g_DbgSessionHooks", g_DbgSessionHooks);
    ExpectFilled("g_DbgRunWindowHooks", g_DbgRunWindowHooks);
    ExpectFilled("g_DbgDisasmHooks", g_DbgDisasmHooks);
    ExpectFilled("g_WatchListHooks", g_WatchListHooks);
    ExpectFilled("g_SettingsChangeHooks", g_SettingsChangeHooks);
    ExpectFilled("g_ReportSkipHooks", g_ReportSkipHooks);
    ExpectFilled("g_RegisterModelHooks", g_RegisterModelHooks);
    ExpectFilled("g_SyntaxHooks", g_SyntaxHooks);
    ExpectFilled("g_OperandHooks", g_OperandHooks,
                 {{offsetof(AsmOperandHooks, flowLabel), "the structured-flow compiler never asks for an @@: address"}});
    ExpectFilled("g_ReaderHooks", g_ReaderHooks,
                 {{offsetof(AsmReaderHooks, flushListLine), "the listing fills it while a listing is written"},
                  {offsetof(AsmReaderHooks, drainListLine), "the same"}});
    ExpectFilled("g_PassHooks", g_PassHooks);
    ExpectFilled("g_TokenizerHooks", g_TokenizerHooks);
    ExpectFilled("g_ChipSelectHooks", g_ChipSelectHooks);
    ExpectFilled("g_ExprHooks", g_ExprHooks);
    ExpectFilled("g_QueryHooks", g_QueryHooks);
    ExpectFilled("g_ChipFieldHooks", g_ChipFieldHooks,
                 {{offsetof(AsmChipFieldHooks, operand), "no chip of this system handles a chip field itself"},
                  {offsetof(AsmChipFieldHooks, encode), "the same"}});

    // The tables of std::function slots, one by one.
    const DebugViewHooks& views = DbgViewHooks();
    EXPECT_TRUE(views.isDocked && views.toggleDocking && views.hideBar && views.redrawDebugBars &&
                views.showCaretPosition && views.reopenViewAs);
    const DebugPageHooks& pages = UiDebugPageHooks();
    EXPECT_TRUE(pages.refreshRows && pages.reloadMemory && pages.appendWatch && pages.showDisassemblyAtPc &&
                pages.refreshDisassembly && pages.callStack);
    const EditorWindowLinks& editorLinks = EditWindowLinks();
    EXPECT_TRUE(editorLinks.createView && editorLinks.projectIndexOfPath && editorLinks.marginsRepainted);
    EXPECT_TRUE(g_CodeOptionServices.runDialog && g_CodeOptionServices.editSource);
}

TEST_F(ProductionWiring, EveryServiceIsTheProgramsOwn)
{
    Start();
    // The tool chain's services are the windowed ones, not the headless defaults that `/a` and the tests use.
    EXPECT_NE(&IdeUi(), static_cast<IdeUiServices*>(&HeadlessUi()));
    EXPECT_EQ(dynamic_cast<HeadlessEditor*>(&IdeEditor()), nullptr);
    EXPECT_EQ(dynamic_cast<HeadlessToolUi*>(&ToolUi()), nullptr);
    EXPECT_TRUE(typeid(DocHost()) != typeid(DocumentHost));
    EXPECT_EQ(dynamic_cast<HeadlessDbgFrame*>(&DbgFrame()), nullptr);
    // The windows reach the main frame through its host, not the one without a frame.
    EXPECT_TRUE(typeid(UiBarHost()) != typeid(BarHost));
    EXPECT_EQ(UiBarHost().MainWindow(), AppMainFrame());
    EXPECT_NE(UiBarHost().DocumentArea(), nullptr);
    // The build's status window exists, hidden, and shows the build's model.
    ASSERT_NE(BuildStatusDialog(), nullptr);
    EXPECT_FALSE(BuildStatusDialog()->isVisible());
    EXPECT_TRUE(g_BuildStatusWindow.created);
    EXPECT_NE(g_PassHooks.statusSetFile, nullptr);
}

// The pacer keeps simulated time on the platform's high-resolution counter: it runs at the fixed rate, and waits
// with the platform's sleep.
TEST_F(ProductionWiring, ThePacerRunsOnThePlatformsCounter)
{
    Start();
    EXPECT_EQ(g_SimPacingHooks.counter, &PerfCounter);
    EXPECT_EQ(g_SimPacingHooks.frequency, &PerfFrequency);
    EXPECT_EQ(g_SimPacingHooks.sleepTicks, &SleepTicks);
    EXPECT_EQ(g_SimPacing.mode, kSimPaceFixedRate);
}

// The emulator link's state that the USB tests below change, put back afterwards.
class UsbLinkScope {
public:
    UsbLinkScope()
        : m_io(g_IcePort.io), m_port(g_IcePort.base), m_control(g_IcePort.control), m_pattern(g_IceProbe.hwPattern),
          m_type(g_Ice.Type()), m_found(g_Ice.search.usbFound), m_overUsb(g_Ice.link.lptOverUsb),
          m_alive(g_Ice.link.alive),
          m_opened(g_Ice.link.adapterOpened), m_quelt(g_IceAdapter.quelt), m_mode(g_IceAdapter.mode),
          m_version(g_IceAdapter.version), m_changed(g_Ice.search.portChanged)
    {
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", "1d57");
        bus.Plug(&adapter);
    }
    ~UsbLinkScope()
    {
        IceUsbLinkClose();
        g_IcePort.io = m_io;
        g_IcePort.base = m_port;
        g_IcePort.control = m_control;
        g_IceProbe.hwPattern = m_pattern;
        IceUseKind(m_type);
        g_Ice.search.usbFound = m_found;
        g_Ice.link.lptOverUsb = m_overUsb;
        g_Ice.link.alive = m_alive;
        g_Ice.link.adapterOpened = m_opened;
        g_IceAdapter.quelt = m_quelt;
        g_IceAdapter.mode = m_mode;
        g_IceAdapter.version = m_version;
        g_Ice.search.portChanged = m_changed;
        g_Ice.link.versionQuery = g_Ice.link.versionQueryDone = g_Ice.search.queryRetry = 0;
    }

    UsbFakeBus bus;
    // The maker's adapter in its 65-byte form, with no board behind it.
    UsbAdapterModel adapter{0x1D57, kIceUsbAdapterProduct, true, nullptr};

private:
    IcePortIoTable m_io;
    int m_port, m_control;
    uint32_t m_pattern;
    int m_type, m_found, m_overUsb, m_alive, m_opened, m_quelt;
    uint8_t m_mode;
    int m_version, m_changed;
};

// Help > About asks the emulator link who is there without opening a session: the adapter of the board whose
// straps the last detection read (0x04200800) is the "QL3ICE7K Plus II" "V4.1", and its serial number is the word
// its version query answers, in lower-case hexadecimal.
TEST_F(ProductionWiring, TheAboutBoxNamesTheEmulatorThatAnswers)
{
    Start();
    UsbLinkScope usb;
    usb.adapter.version = 0x02B3;
    g_IceProbe.hwPattern = 0x04200800;
    std::vector<std::string> fields;
    k7test::DialogAnswerer answerer([&fields](QWidget* w) {
        if (auto* box = dynamic_cast<CAboutDlg*>(w)) {
            for (int i = 0; i < 3; ++i)
                fields.push_back(box->EmulatorField(i)->text().toStdString());
            box->accept();
        }
    });
    QAction* about = k7test::MenuItem(Frame(), kCmdAppAbout);
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_EQ(fields, (std::vector<std::string>{"QL3ICE7K Plus II", "V4.1", "2b3"}));
    EXPECT_EQ(g_DebugSessionOpen.load(), 0);
    EXPECT_EQ(g_Ice.link.versionQuery, 0);
    // Each of the two queries asked the adapter for its version (mode 20) and nothing else.
    EXPECT_EQ(usb.adapter.modes, (std::vector<int>{20, 20}));
}

// While a transfer is under way on the USB link, a run that outlasts its launch wait leaves the Run window as it
// is; once the transfer is over the window shows.
class BusyAdapter : public UsbAdapterModel {
public:
    using UsbAdapterModel::UsbAdapterModel;
    void OnWrite(const std::vector<uint8_t>& wire) override
    {
        DbgShowRunWindowForRun();
        shownDuringTransfer = shownDuringTransfer || DbgIsRunWindowVisible() != 0;
        ++transfers;
        UsbAdapterModel::OnWrite(wire);
    }
    bool shownDuringTransfer = false;
    int transfers = 0;
};

TEST_F(ProductionWiring, TheRunWindowWaitsForAUsbTransfer)
{
    Start();
    UsbLinkScope usb;
    usb.bus.devices.clear();
    BusyAdapter adapter(0x1D57, kIceUsbAdapterProduct, true, nullptr);
    usb.bus.Plug(&adapter);
    ASSERT_EQ(IceOpenUsbAdapter(), 1);
    ASSERT_EQ(g_Ice.link.lptOverUsb, 1);
    EXPECT_GT(adapter.transfers, 0);
    EXPECT_FALSE(adapter.shownDuringTransfer);
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
    DbgShowRunWindowForRun();
    EXPECT_NE(DbgIsRunWindowVisible(), 0);
    DbgRunWindowAfterRun();
}

}  // namespace
