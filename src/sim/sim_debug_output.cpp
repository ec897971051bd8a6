/*
 * Reads the RAM values that a debug argument block points at and sends them, by mode, to the plot,
 * the log dump, the debugger's refresh or the numbered copy of the log. SimDebugOutput is reached
 * through a hook table, so SimInstallDebugOutputHooks has to run first. Plot and dump share one
 * log file, opened at the first output that needs it, and keep their position between calls in
 * g_SimDebugOutput, which SimResetDebugOutput clears for a new run.
 */
#include "sim/sim_debug_output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "chip/program_image.h"
#include "platform/clock.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_lcd.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"

SimDebugOutputState g_SimDebugOutput;
std::FILE* g_SimRunLogFile = nullptr;

namespace {

constexpr int kLogNumbers = 100;

std::string TargetPath()
{
    SimHost* host = SimCurrentHost();
    return host ? host->TargetPath() : std::string();
}

std::string LogPath()
{
    const std::string target = TargetPath();
    return target.empty() ? std::string() : AppPathChangeExtTo(target, ".LOG");
}

// Opens NAME.LOG for appending with the time header; false when it cannot be opened (the mode then does nothing).
bool OpenLog()
{
    // A log that is already open is kept whatever its name, so the time header is written only
    // when this call opens the file.
    if (g_SimRunLogFile)
        return true;
    const std::string path = LogPath();
    if (path.empty())
        return false;
    if (!SimOpenRunLog(path, false))
        return false;
    std::fprintf(g_SimRunLogFile, "\n\n\n\t%s", LocalDateTimeLine().c_str());
    return true;
}

// The name g_SimRunLogFile was opened under.
std::string g_runLogPath;

void CloseLog()
{
    if (g_SimRunLogFile) {
        std::fclose(g_SimRunLogFile);
        g_SimRunLogFile = nullptr;
    }
    g_runLogPath.clear();
}


void Plot(const std::vector<uint32_t>& values)
{
    SimDebugOutputState& s = g_SimDebugOutput;
    if (!s.plotStarted) {
        s.plotStarted = true;
        SimStartTracePlot();
    }
    const uint32_t x = values[0], y = values[1];
    SimPlotPoint(static_cast<int>(x), static_cast<int>(y));
    if (!g_SimRunLogFile) {
        if (!OpenLog())
            return;
        s.plotLines = 0;
    }
    // Both values are bytes, so the sum fits three digits: x 0x12 and y 0x35 give 0x120 + 5,
    // logged as 125; y's high digit is dropped.
    std::fprintf(g_SimRunLogFile, "%03X\n", (x << 4) + (y & 0x0F));
    if (++s.plotLines >= kSimPlotLineLimit) {
        CloseLog();
        g_StopRequest = 1;
    }
}

void Dump(uint32_t ip, const std::vector<uint32_t>& values)
{
    if (!OpenLog())
        return;
    SimDebugOutputState& s = g_SimDebugOutput;
    SimHost* host = SimCurrentHost();
    const bool oneLogDirective = host && host->LogDirectiveCount() == 1;
    const uint32_t v = values[0];
    auto startLine = [&] {
        // Only a change of address writes the IP heading and moves lastDumpIp; with a single
        // directive the heading is left out.
        if (oneLogDirective) {
            std::fprintf(g_SimRunLogFile, "\n%02X", v);
        } else if (static_cast<int64_t>(ip) == s.lastDumpIp) {
            std::fprintf(g_SimRunLogFile, "\n           %02X", v);
        } else {
            std::fprintf(g_SimRunLogFile, "\n\nIP:%05X   %02X", ip, v);
            s.lastDumpIp = ip;
        }
    };
    if (values.size() == 1) {
        // One value per call fills a line of 16: the first call starts it and sets 15, the next 15
        // append, and the 17th starts a new line. With several directives a change of address also
        // breaks the line.
        const bool continues = s.valuesLeft > 0 && (oneLogDirective || static_cast<int64_t>(ip) == s.lastDumpIp);
        if (continues) {
            std::fprintf(g_SimRunLogFile, ", %02X", v);
            --s.valuesLeft;
        } else {
            startLine();
            s.valuesLeft = 15;
        }
        return;
    }
    startLine();
    for (size_t i = 1; i < values.size(); ++i)
        std::fprintf(g_SimRunLogFile, ", %02X", values[i]);
}

// Keeps the closed NAME.LOG as the next free LOGnn.DAT beside the target; the log is deleted only once its copy
// exists.
void CloseAndNumber()
{
    if (!g_SimRunLogFile)
        return;
    // fclose writes out the buffered lines; copying before it could lose the tail of the log.
    CloseLog();
    namespace fs = std::filesystem;
    const std::string log = LogPath();
    const fs::path folder = fs::path(log).parent_path();
    SimDebugOutputState& s = g_SimDebugOutput;
    // The search goes on from the counter and wraps: from 98, with LOG98 and LOG99 present, it
    // takes LOG00 and sets the counter to 1. With all 100 names taken the log stays under its own
    // name.
    for (int tried = 0; tried < kLogNumbers; ++tried) {
        const int n = (s.fileCounter + tried) % kLogNumbers;
        char name[16];
        std::snprintf(name, sizeof name, "LOG%02d.DAT", n);
        std::error_code ec;
        if (fs::exists(folder / name, ec))
            continue;
        if (!fs::copy_file(log, folder / name, fs::copy_options::none, ec))
            return;
        s.fileCounter = (n + 1) % kLogNumbers;
        fs::remove(log, ec);
        return;
    }
}

}  // namespace

bool SimOpenRunLog(const std::string& path, bool create)
{
    // path must not be the string that SimRunLogPath returns: CloseLog empties that one before it
    // is used here.
    CloseLog();
    // Not through a link that another user planted in a shared folder.
    g_SimRunLogFile = AppOpenLogFile(path, !create);
    if (!g_SimRunLogFile)
        return false;
    g_runLogPath = path;
    return true;
}

const std::string& SimRunLogPath()
{
    return g_runLogPath;
}

void SimInstallDebugOutputHooks()
{
    g_SimExecHooks.debugOutput = &SimDebugOutput;
    g_SimRunHooks.resetDebugOutput = &SimResetDebugOutput;
    g_SimRunHooks.closeDebugOutput = &SimCloseDebugOutput;
}

void SimDebugOutput(int mode, uint32_t first, uint32_t end)
{
    // The block's words are data addresses; the refreshed values of all of them.
    std::vector<uint32_t> values;
    // An end at or below first leaves the list empty, and modes 1 and 3 then write nothing.
    for (uint32_t a = first; a < end; ++a) {
        const uint32_t word = ImgGetCodeWord(a);
        if (SimHost* host = SimCurrentHost())
            host->RecordRamAccess(word & 0xFFFF);
        values.push_back(SimDebugReadRam(word));
    }
    switch (mode) {
    case 1:
        if (values.size() >= 2)
            Plot(values);
        break;
    case 2:
        IdeSendNotify(NotifyTarget::MainFrame, kNotifyDebugRefresh);
        break;
    case 3:
        // The block starts two words after its marker, so arguments at 0x102 are logged under IP
        // 0x100.
        if (!values.empty())
            Dump(first - 2, values);
        break;
    case 5:
        CloseAndNumber();
        break;
    default:
        break;
    }
}

uint32_t SimDebugReadRam(uint32_t address)
{
    uint32_t code = 0;
    return *SimMapRamAddress(address & 0xFFFF, &code) & 0xFF;
}

// fileCounter is kept, so the LOGnn numbering carries on into the next run.
void SimResetDebugOutput()
{
    CloseLog();
    SimDebugOutputState& s = g_SimDebugOutput;
    s.plotStarted = false;
    s.lastDumpIp = -1;
    s.valuesLeft = 0;
}

void SimCloseDebugOutput()
{
    CloseLog();
}

void SimStartTracePlot()
{
    g_SimDebugOutput.lastX = -1;
    g_SimDebugOutput.lastY = -1;
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    SimRunWindowState& w = g_SimLcd.window;
    w.zoom = 0;
    w.plotButtonHidden = true;
    SimPicture& p = g_SimLcd.picture;
    p.width = kSimPlotSize;
    p.height = kSimPlotSize;
    p.pixels.assign(static_cast<size_t>(kSimPlotSize) * kSimPlotSize, kSimColourWhite);
}

void SimPlotPoint(int x, int y)
{
    char caption[48];
    std::snprintf(caption, sizeof caption, "Run (%X, %X)", static_cast<unsigned>(x), static_cast<unsigned>(y));
    SimDebugOutputState& s = g_SimDebugOutput;
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    g_SimLcd.window.caption = caption;
    SimPicture& p = g_SimLcd.picture;
    // The trail goes down first so that a repeated point ends in the point colour. Byte values
    // keep the block within the picture: 255 ends at 2 * 255 + 2 = 512.
    if (s.lastX >= 0)
        p.Fill(2 * s.lastX, 2 * s.lastY, 2 * s.lastX + 2, 2 * s.lastY + 2, kSimColourPlotTrail);
    p.Fill(2 * x, 2 * y, 2 * x + 2, 2 * y + 2, kSimColourPlotPoint);
    s.lastX = x;
    s.lastY = y;
}
