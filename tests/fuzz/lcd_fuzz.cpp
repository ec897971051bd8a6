// The LCD model file (NAME.LCD). Any bytes are taken as such a file:
// - the simulator's loader reads it as bitmap planes or dot lists or neither, and the display is then drawn from
//   LCD RAM full of set bits on both cores without touching anything outside the picture or the bit image;
// - a model that loaded from a non-empty file stores itself again, and what it stored loads back into the same model.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "fuzz_env.h"
#include "platform/archive.h"
#include "sim/lcd_model.h"
#include "sim/sim_lcd.h"
#include "sim/sim_state.h"

namespace {

std::string StoredPlanes(ArchiveObject& object)
{
    Archive ar = Archive::ForStoring();
    object.Serialize(ar);
    return ar.bytes();
}

void CheckRoundTrip(const fuzz::Env& env)
{
    const std::string path = env.work + "COPY.LCD";
    if (g_SimLcd.window.zoom == 0)
        return;
    if (g_SimLcd.window.mode == kSimLcdDotLists) {
        const auto dots = g_LcdInfo.dots;
        const LcdGeometry geometry = g_LcdInfo.geometry;
        FUZZ_CHECK(AppSaveArchive(path, g_LcdInfo) == 0, "a loaded dot-list model can be saved");
        g_LcdInfo.RemoveAllDots();
        FUZZ_CHECK(AppLoadArchive(path, g_LcdInfo) == 0, "a saved dot-list model loads");
        FUZZ_CHECK(g_LcdInfo.dots == dots, "the dot lists read back as they were saved");
        FUZZ_CHECK(g_LcdInfo.geometry.x == geometry.x && g_LcdInfo.geometry.com == geometry.com,
                   "the geometry reads back as it was saved");
        return;
    }
    const auto planes = g_BmpInfo.planeBitmaps.size();
    const std::string stored = StoredPlanes(g_BmpInfo);
    FUZZ_CHECK(AppSaveArchive(path, g_BmpInfo) == 0, "a loaded plane model can be saved");
    g_BmpInfo.RemoveAllPlanes();
    FUZZ_CHECK(AppLoadArchive(path, g_BmpInfo) == 0, "a saved plane model loads");
    FUZZ_CHECK(g_BmpInfo.planeBitmaps.size() == planes, "the planes read back as they were saved");
    FUZZ_CHECK(StoredPlanes(g_BmpInfo) == stored, "a plane model stores the same bytes twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    LcdResetMaxCom();
    fuzz::WriteFile(env.work + "TARGET.LCD", std::string_view(reinterpret_cast<const char*>(data), size));
    SimLoadLcdModel(env.work + "TARGET");

    const int32_t savedHasLcd = ChipAttributes::HasLcd;
    const int savedWide = g_ChipRegisterModel.wideCore;
    ChipAttributes::HasLcd = 1;
    for (uint32_t a = 0xF00; a < 0x2000; ++a)
        g_SimRam[a] = 0xFF;
    for (uint32_t c = 0x1000; c < 0x2000; c += 0x400) {
        g_SimRam[c] = 0xC8;  // on, combined by xor with the cells 0x100 further
        g_SimRam[c + 2] = 5;  // start line 5
    }
    g_SimRam[kRegLcdm] = 0x08;
    g_SimClock.lowOscillatorOn = 1;
    for (int wide = 0; wide < 2; ++wide) {
        g_ChipRegisterModel.wideCore = wide;
        SimPaintLcd();
        SimRefreshAllLcd();
    }
    g_ChipRegisterModel.wideCore = savedWide;
    ChipAttributes::HasLcd = savedHasLcd;
    std::memset(g_SimRam + 0xF00, 0, (0x2000 - 0xF00) * sizeof g_SimRam[0]);

    // An empty file loads as success without changing the model: there is nothing of its own to store again.
    if (size > 0)
        CheckRoundTrip(env);
    return 0;
}
