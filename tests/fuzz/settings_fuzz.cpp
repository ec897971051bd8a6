// The settings files as the start-up loader reads them. The input is K7ASM.INI, then (after the first byte 0x00,
// when there is one) K7ASM.IN2. Whatever the files hold, the loader gives settings in their ranges after its
// repairs, the recent lists read back what a write stored, and a second start changes neither the settings nor
// the files: every repair was written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_env.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/recent_list.h"
#include "platform/settings_files.h"

namespace {

IdeSettings LoadOnce(RecentFileList& files, RecentFileList& projects)
{
    SettingsLoadSteps steps;
    steps.createRecentLists = [&] {
        projects.ReadList(g_IdeIn2Path);
        files.ReadList(g_IdeIn2Path);
    };
    SettingsLoadMode mode;
    mode.batch = true;
    AppLoadSettings(steps, mode);
    return g_Cfg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string ini = bytes.substr(0, split);
    const std::string in2 = split == std::string::npos ? std::string() : bytes.substr(split + 1);

    const std::string programBefore = g_ProgramFolder;
    AppSetProgramFolder(env.work);
    AppSetSettingsPaths();
    fuzz::WriteFile(g_IdeIniPath, ini);
    fuzz::WriteFile(g_IdeIn2Path, in2);
    g_Cfg.callCheck = 1;
    g_Cfg.dataUnused = 1;

    RecentFileList files(12, "RECENT_FILE", "File%d"), projects(4, "RECENT_FILE", "Proj%d");
    LoadOnce(files, projects);
    FUZZ_CHECK(g_Cfg.highClock >= 3000 / 4 && g_Cfg.lowClock >= 300 / 4, "the clocks are repaired");
    FUZZ_CHECK(g_Cfg.iceLoad >= 0 && g_Cfg.iceLoad <= 3, "ICE_Load is one of its words");
    FUZZ_CHECK(g_Cfg.evPower >= 0 && g_Cfg.evPower <= 2, "EV_POWER is one of its words");
    FUZZ_CHECK(static_cast<unsigned>(g_Cfg.evClockSel) <= 4, "EV_CLOCK_SEL is repaired");
    FUZZ_CHECK(static_cast<unsigned>(g_Cfg.evClock) < 1000 &&
                   !(g_Cfg.evClock >= 1 && g_Cfg.evClock <= 99 && g_Cfg.evClockSel != 4),
               "EV_CLOCK is repaired");
    FUZZ_CHECK(g_Cfg.swBreakMode >= 0 && g_Cfg.swBreakMode <= 2, "RD_SWBRK is one of its words");
    FUZZ_CHECK(g_Cfg.codeOverWrite >= 0 && g_Cfg.codeOverWrite <= 3, "Code_OverWrite is a level");
    for (const std::string& e : files.Entries())
        FUZZ_CHECK(e.size() < 260, "a recent entry fits its buffer");

    // Every repair was written back: a second start writes nothing, and from then on every start reads the same
    // settings. (The first start may read other values than the second: a level key holding another number is
    // used as it stands once and stored as "Enable".)
    const std::string iniAfter = fuzz::ReadFile(g_IdeIniPath), in2After = fuzz::ReadFile(g_IdeIn2Path);
    RecentFileList files2(12, "RECENT_FILE", "File%d"), projects2(4, "RECENT_FILE", "Proj%d");
    const IdeSettings second = LoadOnce(files2, projects2);
    FUZZ_CHECK(fuzz::ReadFile(g_IdeIniPath) == iniAfter, "a second start leaves K7ASM.INI as it was");
    FUZZ_CHECK(fuzz::ReadFile(g_IdeIn2Path) == in2After, "a second start leaves K7ASM.IN2 as it was");
    RecentFileList files3(12, "RECENT_FILE", "File%d"), projects3(4, "RECENT_FILE", "Proj%d");
    FUZZ_CHECK(LoadOnce(files3, projects3) == second, "every later start reads the same settings");
    FUZZ_CHECK(files3.Entries() == files.Entries(), "the recent files read the same at every start");

    // The lists written at exit read back as they were (entries whose text the file can hold).
    files.Add("/w/new.asm");
    if (projects.WriteList(g_IdeIn2Path, true) && files.WriteList(g_IdeIn2Path, false)) {
        RecentFileList files4(12, "RECENT_FILE", "File%d"), projects4(4, "RECENT_FILE", "Proj%d");
        files4.ReadList(g_IdeIn2Path);
        projects4.ReadList(g_IdeIn2Path);
        FUZZ_CHECK(files4.Entry(0) == "/w/new.asm", "the newest recent file reads back first");
        FUZZ_CHECK(files4.Count() <= files.Count() && projects4.Count() <= projects.Count(),
                   "the lists read back no more entries than were written");
    }

    AppSetProgramFolder(programBefore);
    return 0;
}
