/*
 * Sets up an environment in which code driving an emulator over the printer port meets a present
 * but unconfigured board, and restores the earlier state afterwards. The constructor snapshots the
 * globals before it touches them, switches to temporary folders, fills in the board model and
 * clears the link and session state. The destructor works backwards from the snapshot while the
 * model and the fake kernel still exist. A separate helper builds program-file images in memory.
 */
#include "support/ice_attached_board.h"

#include <cstdlib>
#include <filesystem>

#include "chip/chip_record.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_board_probe.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/connect/ice_download_file.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/t0/ice_t0_buffer_ram.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "support/test_files.h"

// The member initialisers take the snapshot, so the moment of construction decides what is kept:
// it has to precede every change to these globals. The settings array is positional, and the
// destructor reads it back by the same indices.
struct IceAttachedBoard::Saved {
    int direct = g_IcePort.directIo;
    IcePortIoTable table = g_IcePort.io;
    int port = g_IcePort.base;
    int settings[5] = {g_Cfg.evPower, g_Cfg.evClockSel, g_Cfg.evClock, g_Cfg.swBreakMode, g_Cfg.iceLoad};
    int addPort = g_Cfg.addPort;
    std::string runtime;
    bool hadRuntime = false;
    std::string programFolder = g_ProgramFolder;
    IceEvChipTraits chip = g_IceEv.chip;
};

IceAttachedBoard::IceAttachedBoard() : saved_(new Saved)
{
    // The text is copied before setenv, which may invalidate the pointer from getenv. The flag
    // keeps an unset variable apart from an empty one, so that the destructor can unset it again.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    saved_->hadRuntime = runtime != nullptr;
    saved_->runtime = runtime ? runtime : "";
    setenv("XDG_RUNTIME_DIR", MakeTempDir().c_str(), 1);
    programFolder = MakeTempDir();
    g_IceLinkFault = IceLinkFaultState{};
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(programFolder) / "BIT");
    fs::create_directories(fs::path(programFolder) / "USE_INC2");
    fs::copy_file(fs::path(K7_DATA_DIR) / "USE_INC2" / "QL3P7077.INC",
                  fs::path(programFolder) / "USE_INC2" / "QL3P7077.INC");
    // The configuration the JTAG identification of this strap and wiring asks for: a header, then the stream.
    WriteFileBytes(programFolder + "/BIT/Q3KC7.bit", "head\xFF\x81\x42");
    AppSetProgramFolder(programFolder);
    kernel.AddPort(0, 0x378, &board);
    board.UseVirtualClock();
    board.configured = false;
    board.strap = 0x08020400;
    board.wiring = 0x300;
    board.idWord = 0x8811;
    // Must equal what follows the four header bytes in the BIT file, because the model becomes
    // configured only on an exact match of all 24 bits.
    board.expectedStream = {0xFF, 0x81, 0x42};
    board.stopWords[2] = 0x0040;
    // The chip is one that this board generation emulates as it is.
    g_IceEv.chip.iceMode = 1;
    // The buffer RAM of the family's board kind, all chips present and working.
    const IceBufferRamKind& kind = k_IceBufferRamKinds[k_IceFamilyTable[1].board];
    board.ramBase = kind.base;
    board.ramSpan = kind.chipBytes;
    board.ramChips.assign(static_cast<size_t>(kind.chips), {});
    for (IceEvBoardModel::RamChip& chip : board.ramChips)
        chip.size = kind.chipBytes;
    g_IcePort.directIo = 0;
    g_Cfg.evPower = 1;
    g_Cfg.evClockSel = 2;
    g_Cfg.evClock = 0x1F4;
    g_Cfg.swBreakMode = 1;
    g_Cfg.iceLoad = 0;
    g_Cfg.addPort = 0;
    g_Ice.link.activePort = 0;
    g_Ice.search.portMask = 0xFF;
    IceUseKind(kIceNone);
    g_Ice.search.detectedType = kIceNone;
    g_IceProbe.hwPattern = 0;
    g_IceAttached = 0;
    g_IceT0.eppState = 0;
    g_IceT0.bitFilePath.clear();
    g_IceRun.sessionLoad = -1;
}

IceAttachedBoard::~IceAttachedBoard()
{
    // Runs while the board and kernel members are still alive, since members are destroyed after
    // this body.
    IceSetActivePort(0);
    g_IceLinkFault = IceLinkFaultState{};
    IceUseKind(kIceNone);
    g_Ice.search.detectedType = kIceNone;
    g_IceAttached = 0;
    g_Ice.search.preferUsb = 0;
    g_IceProbe.hwPattern = 0;
    g_IceT0.eppState = 0;
    g_IceT0.bitFilePath.clear();
    g_IcePort.io = saved_->table;
    g_IcePort.directIo = saved_->direct;
    IceSetPort(saved_->port);
    g_Cfg.evPower = saved_->settings[0];
    g_Cfg.evClockSel = saved_->settings[1];
    g_Cfg.evClock = saved_->settings[2];
    g_Cfg.swBreakMode = saved_->settings[3];
    g_Cfg.iceLoad = saved_->settings[4];
    g_Cfg.addPort = saved_->addPort;
    AppSetProgramFolder(saved_->programFolder);
    g_IceEv.chip = saved_->chip;
    if (saved_->hadRuntime)
        setenv("XDG_RUNTIME_DIR", saved_->runtime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    delete saved_;
}

std::string IceQl3File(const std::string& chip, int words)
{
    // The name may have at most 16 characters, as the padding length is an unsigned difference.
    // The header is filled with zeros to 256 bytes, then words follow low byte first: two words
    // end the file with 00 10 01 10.
    std::string header = chip + std::string(16 - chip.size(), ' ') + "1.0       :0000 00000000" + "0003";
    header.resize(256, '\0');
    std::string bytes = header;
    for (int i = 0; i < words; ++i) {
        bytes += static_cast<char>(i & 0xFF);
        bytes += static_cast<char>(0x10 + (i >> 8));
    }
    return bytes;
}
