// The type-1 emulator's download of a 64K-word image and its verification, against the tests' board model behind
// the port table: port calls per word and the host's time for the whole image (aim: well under 100 ms, so that the
// port's own speed sets the pace).
#include <benchmark/benchmark.h>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/port/ice_port_io.h"
#include "ice/t1/ice_t1_download.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "support/ice_recording_port_io.h"
#include "support/ice_t1_board_model.h"

namespace {


constexpr uint32_t kWords = 0x10000;

void BM_T1DownloadAndVerify(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return;
    }
    for (uint32_t i = 0; i < kWords; ++i) {
        g_SourceRecords[i].Clear();
        g_SourceRecords[i].line = 1;
        ImgMarkRecordAssembled(&g_SourceRecords[i]);
        g_CodeWords[i] = static_cast<uint16_t>(i * 0x0107 ^ 0xA55A);
    }
    g_ChipRecord.romSize = kWords;
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned type) {
        return MessageBoxDefaultAnswer(type);
    });
    IceT1BoardModel board;
    IceRecordingPortIo port(&board);
    port.keep = false;
    IceSetPort(0x378);
    for (auto _ : state) {
        g_IcePort.io.writeByte(0x37A, 10);
        if (!IceT1DownloadImage()) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    state.counters["port_calls_per_word"] =
        static_cast<double>(port.count) / (static_cast<double>(state.iterations()) * kWords);
    SetMessageBoxHandler(nullptr);
}

BENCHMARK(BM_T1DownloadAndVerify)->Unit(benchmark::kMillisecond);

}  // namespace
