// The image tools on a full 64K-word image (128 KB): the split, the byte and word dumps (the word dump is about
// 300 KB of text), Intel HEX, the symbol map of a few thousand symbols, the report, the test image and the .SIL
// netlist, each as its command runs it (file read, conversion, output written). A user waits for each of these;
// each should be well under 100 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/ide_settings.h"
#include "tools/image_report.h"
#include "tools/rom_netlist.h"
#include "tools/test_image.h"
#include "tools/tool_commands.h"
#include "tools/tool_services.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWords = 0x10000;

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A private program folder with a chip of 64K words and a work folder with a full image, and silent message boxes.
struct Setting {
    std::string root, work, image, testCode;
    HeadlessToolUi dialogs;

    Setting()
    {
        root = fs::temp_directory_path() / ("k7tools_bench_" + std::to_string(::getpid()));
        work = root + "/work/";
        fs::create_directories(root + "/prog/USE_INC2");
        fs::create_directories(work);
        AppSetProgramFolder(root + "/prog");
        WriteBytes(root + "/prog/USE_INC2/BIGCHIP.INC",
                   ".ASSEMBLY OTP_BODY_SIZE 0x10000\n.ASSEMBLY USER_ROM_SIZE 0xFFF0\n.ASSEMBLY PGM_TYPE 1\n"
                   ".ASSEMBLY OPTION 0 Security Enable Disable\n.ASSEMBLY OPTION 1 Watch_Dog Always_On Enable "
                   "Disable X\n.ASSEMBLY OPTION 3 High_Clk A B C D E\n");
        std::string bytes(2 * kWords, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 13 + (i >> 9));
        bytes[0] = 0x01;  // the reset jump
        bytes[1] = static_cast<char>(0x80);
        std::fill(bytes.end() - 0x1000, bytes.end() - 2, '\0');  // room for the test code
        image = work + "IMAGE.BIN";
        WriteBytes(image, bytes);
        std::string test(2 * kWords, '\0');
        test[test.size() - 128 + 3] = static_cast<char>(0x80);  // the test code's marker word 0x8000
        testCode = work + "TEST.BIN";
        WriteBytes(testCode, test);
        SetToolUiServices(&dialogs);
        SetMessageBoxHandler([](const std::string&, const std::string&, unsigned type) {
            return MessageBoxDefaultAnswer(type);
        });
        g_CurrentChip.name = "BIGCHIP";
        AsmResetSymbolTable();
        for (int i = 0; i < 4000; ++i) {
            SymbolRecord* s = AsmDefineSymbol(("Label_" + std::to_string(i)).c_str());
            s->kind = static_cast<uint8_t>(i % 3 ? kSymCodeLabel : kSymDataLabel);
            s->value = i;
        }
        g_TargetPath = work + "IMAGE.asm";
    }
    ~Setting()
    {
        SetToolUiServices(nullptr);
        SetMessageBoxHandler(nullptr);
        fs::remove_all(root);
    }
};

Setting& TheSetting()
{
    static Setting setting;
    return setting;
}

void RunCommand(benchmark::State& state, int command)
{
    Setting& s = TheSetting();
    for (auto _ : state) {
        s.dialogs.browseReplies.push_back(s.image);
        ToolRunCommand(command);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * kWords));
}

void BM_Split(benchmark::State& state) { RunCommand(state, kCmdSplit); }
void BM_ByteRom(benchmark::State& state) { RunCommand(state, kCmdByteRom); }
void BM_WordRom(benchmark::State& state) { RunCommand(state, kCmdOutputRom); }
void BM_IntelHex(benchmark::State& state) { RunCommand(state, kCmdOutputHex); }
void BM_Report(benchmark::State& state) { RunCommand(state, kCmdReport); }

void BM_SymbolMap(benchmark::State& state)
{
    TheSetting();
    g_LastBuildOk = 1;
    for (auto _ : state)
        ToolRunCommand(kCmdOutputMap);
    g_LastBuildOk = 0;
}

void BM_TestImage(benchmark::State& state)
{
    Setting& s = TheSetting();
    for (auto _ : state) {
        s.dialogs.browseReplies.push_back(s.testCode);
        s.dialogs.saveReplies.push_back(s.work + "OUT.BIN");
        ToolBuildTestImageFrom(s.image);
    }
}

// The .SIL netlist at width 8: about 8,200 data lines.
void BM_RomNetlist(benchmark::State& state)
{
    Setting& s = TheSetting();
    g_Cfg.sil = 8;
    for (auto _ : state) {
        s.dialogs.browseReplies.push_back(s.image);
        ToolWriteRomNetlist();
    }
    g_Cfg.sil = 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * kWords));
}

BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteRom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordRom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntelHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RomNetlist)->Unit(benchmark::kMillisecond);

}  // namespace
