/*
 * Decides what the Run window shows and when, and passes the outcome to the installed
 * RunWindowServices. States enter through DbgSetRunWindowState and become text in Redraw, while
 * visibility changes pass through SetVisible. DbgInstallRunWindow ties the simulator's LCD and
 * pacing hooks to these same routines. State, visibility and LCD form are separate atomics, so
 * each is consistent by itself but not as a group.
 */
#include "debugger/run_window.h"

#include <cstdio>

#include "debugger/run_services.h"
#include "ice/base/ice_services.h"
#include "platform/run_state.h"
#include "sim/lcd_model.h"
#include "sim/sim_lcd.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_pacing.h"
#include "sim/sim_state.h"

std::atomic<int> g_RunWindowState{0};
std::atomic<int> g_LcdDisplayOn{0};
std::atomic<int> g_LcdRefreshPeriodic{0};
DbgRunWindowHooks g_DbgRunWindowHooks;

namespace {

// The window's visibility as last asked for (the window applies it on its own thread).
std::atomic<int> g_runWindowVisible{0};
// Not owned: nothing here deletes the object, so it must outlive every call made through it.
std::atomic<RunWindowServices*> g_runWindowServices{nullptr};

void Redraw(int state)
{
    // A state without a text leaves the previous one on the window.
    std::string text;
    if (DbgRunWindowStateText(state, text))
        DbgRunWindowServices().SetText(text);
    if (state == kRunWindowDownload || state == kRunWindowInitialize)
        DbgRunWindowServices().ShowStopButton();
}

void SetVisible(bool visible)
{
    // The flag is stored first because ApplyVisibility takes no argument and has to read it back.
    g_runWindowVisible = visible ? 1 : 0;
    DbgRunWindowServices().ApplyVisibility();
}

// The simulator's LCD display forms set and clear the flag; the window follows the form. The LCD display keeps
// the window's visibility; the plain form comes back hidden.
void LcdFormChanged(int lcdOn)
{
    // Both flags are settled before FormChanged, so an implementation that reads them there sees
    // the new form.
    g_LcdDisplayOn = lcdOn ? 1 : 0;
    if (!lcdOn && DbgIsRunWindowVisible())
        SetVisible(false);
    DbgRunWindowServices().FormChanged();
}

}  // namespace

// ---- headless services ---------------------------------------------------------------------------------------------

void HeadlessRunWindow::Create()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_record.creates;
}

void HeadlessRunWindow::SetText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.texts.push_back(text);
}

void HeadlessRunWindow::ShowStopButton()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_record.stopButtonShows;
}

void HeadlessRunWindow::ApplyVisibility()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.visibility.push_back(DbgIsRunWindowVisible() != 0);
}

void HeadlessRunWindow::FormChanged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_record.formChanges;
}

void HeadlessRunWindow::PictureChanged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_record.pictures;
}

HeadlessRunWindow::Record HeadlessRunWindow::Snapshot() const
{
    // The record is copied under the lock, so the caller can examine it while other threads keep
    // adding.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_record;
}

void HeadlessRunWindow::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record = Record{};
}

HeadlessRunWindow& DbgHeadlessRunWindow()
{
    static HeadlessRunWindow headless;
    return headless;
}

RunWindowServices* DbgSetRunWindowServices(RunWindowServices* services)
{
    // The result is null when the headless services were in use, and passing that null back
    // restores them.
    return g_runWindowServices.exchange(services);
}

RunWindowServices& DbgRunWindowServices()
{
    // Loaded once, so the null test and the dereference use the same pointer even if another
    // thread swaps the services in between.
    RunWindowServices* services = g_runWindowServices.load();
    return services ? *services : DbgHeadlessRunWindow();
}

// ---- the logic -----------------------------------------------------------------------------------------------------

void DbgInstallRunWindow()
{
    g_SimLcdFormHooks.formChanged = LcdFormChanged;
    g_SimLcdHooks.lcdDisplayVisible = DbgIsLcdDisplayVisible;
    // The services are looked up at each call, so a later DbgSetRunWindowServices takes effect
    // without installing the hooks again.
    g_SimLcdHooks.pictureChanged = [] { DbgRunWindowServices().PictureChanged(); };
    g_SimPacingHooks.showRunRate = [] { DbgSetRunWindowState(kRunWindowCyclesAndTime); };
}

bool DbgRunWindowStateText(int state, std::string& text)
{
    const unsigned cycles = g_SimCpu.cycleCount;
    const int rate = g_SimMeasuredRate.load();
    char buffer[96];
    switch (state) {
    case kRunWindowRun: text = "        Run ..       "; return true;
    case kRunWindowHalt: text = "        Halt ..      "; return true;
    case kRunWindowSleep: text = "  The uC has sleep,\n User must wakeup it."; return true;
    case kRunWindowCycles:
        // Cycles are printed in hexadecimal and the rate in decimal: 1,000,000 cycles appear as
        // F4240.
        std::snprintf(buffer, sizeof buffer, "Cycles : %12X\nCycs/Sec : %10d", cycles, rate);
        text = buffer;
        return true;
    case kRunWindowCyclesAndTime: {
        const int ms = static_cast<int>(DbgSimulatedMilliseconds());
        std::snprintf(buffer, sizeof buffer, "Cycles : %12X\nmS : %16d\nCycs/Sec : %10d", cycles, ms, rate);
        text = buffer;
        return true;
    }
    case kRunWindowDownload: text = "      Download ..    "; return true;
    case kRunWindowInitialize: text = "     Initialize ..   "; return true;
    default: return false;  // 3 and unknown states keep the text
    }
}

void DbgCreateRunWindow()
{
    DbgRunWindowServices().Create();
}

void DbgStartLcdThreads()
{
    SimStartLcdAndSoundThreads();
}

void DbgSetRunWindowState(int state)
{
    // The exchange stores the state even while the window is hidden, and hands back the old one in
    // the same step, so two threads setting the same new state cannot both take it for a change.
    const int before = g_RunWindowState.exchange(state);
    if (g_Ice.search.preferUsb) {
        Redraw(state);
        return;
    }
    if (before == state && state < kRunWindowKeepText)
        return;
    if (DbgIsRunWindowVisible())
        Redraw(state);
}

int DbgIsRunWindowVisible()
{
    return g_runWindowVisible.load();
}

int DbgIsLcdDisplayVisible()
{
    return g_LcdDisplayOn && DbgIsRunWindowVisible() ? 1 : 0;
}

void DbgToggleRunWindow()
{
    SetVisible(!DbgIsRunWindowVisible());
}

void DbgShowLcdDisplay()
{
    if (g_LcdState[1])
        SimShowLcdAsBitmaps();
    else
        SimShowLcdAsPixelLists();
    if (!DbgIsRunWindowVisible())
        SetVisible(true);
    if (g_TargetBusy)
        return;
    // With an emulator the segments come from the LCD RAM image that its stop read; the simulator's LCD is
    // drawn from its registers and LCD RAM by the LCD thread, base picture first.
    if (g_IceAttached) {
        SimRefreshLcdSegments();
        DbgRunWindowServices().PictureChanged();
    } else {
        SimRequestLcdRedraw(1);
    }
}

void DbgShowRunWindowForRun()
{
    if (g_DbgRunWindowHooks.usbTransferInProgress && g_DbgRunWindowHooks.usbTransferInProgress())
        return;
    // States set while the window was hidden may have been stored without drawing, so the text is
    // brought up to date before the window appears.
    Redraw(g_RunWindowState.load());
    SetVisible(true);
}

void DbgRunWindowAfterRun()
{
    if (g_LcdDisplayOn) {
        if (!DbgIsRunWindowVisible())
            SetVisible(true);
        return;
    }
    SetVisible(false);
}

void DbgRunWindowStopRun()
{
    // The hook only passes on the request; nothing here checks that the target has stopped before
    // the window is updated.
    if (g_DbgRunWindowHooks.breakExecution)
        g_DbgRunWindowHooks.breakExecution();
    DbgRunWindowAfterRun();
}

void DbgRunWindowClosed()
{
    // Only the visibility changes: the run is not stopped and the LCD form flag stays set, so
    // DbgRunWindowAfterRun can bring a closed LCD display back.
    SetVisible(false);
}
