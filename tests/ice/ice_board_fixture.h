// The board tests' set-up: the software board (IceT0Test) not yet configured, a program folder of its own with a
// BIT folder in it, and the link's probe state put back afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice_t0_fixture.h"
#include "platform/paths.h"
#include "support/test_files.h"

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The tests' program folder with a BIT folder in it.
class IceProbeTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        savedFolder_ = g_ProgramFolder;
        dir_ = MakeTempDir();
        AppSetProgramFolder(dir_);
        std::filesystem::create_directories(dir_ + "/BIT");
        board.configured = false;
        g_Ice.link.versionQuery = 0;
        savedProbe_ = g_IceProbe;
        g_IceProbe = IceBoardProbe{};
    }
    void TearDown() override
    {
        AppSetProgramFolder(savedFolder_);
        g_Ice.link.versionQuery = 0;
        g_IceProbe = savedProbe_;
        IceT0Test::TearDown();
    }
    void PutBitFile(const std::string& name, const std::string& bytes) { PutFile("BIT/" + name, bytes); }
    // A file under the program folder (its folders made as needed).
    void PutFile(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(dir_) / relative;
        std::filesystem::create_directories(path.parent_path());
        WriteFileBytes(path.string(), bytes);
    }
    // A kind row of the data-port wiring with the given file.
    static EvKindEntry Row(const char* file, uint32_t wiring = 0x300, uint32_t kind = 2)
    {
        EvKindEntry row = k_IceEvKinds[0];
        row.file = file;
        row.wiring = wiring;
        row.kind = kind;
        return row;
    }
    std::string dir_;

private:
    std::string savedFolder_;
    IceBoardProbe savedProbe_;
};

