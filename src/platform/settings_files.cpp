/*
 * Finds the two settings files, loads them into g_Cfg at start-up and writes single settings back
 * later. AppSetSettingsPaths has to run first, because the loading and the writers work on the two
 * path globals it fills. AppLoadSettings then mixes its reading with the caller's optional steps,
 * and values that are missing or out of range are replaced, in many cases in the file as well. The
 * repairs of each file are gathered in a ProfileBatch, which stores nothing until its Commit.
 */
#include "platform/settings_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <optional>

#include "platform/ascii.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/user_folders.h"

std::string g_IdeIniPath;
std::string g_IdeIn2Path;

namespace {

constexpr std::size_t kValueBuffer = 260;  // strings are read into buffers of this many characters

std::string ReadText(const std::string& file, std::string_view section, std::string_view key)
{
    // Longer values are cut at 259 bytes; the buffer is always terminated, so it can be returned
    // as a C string.
    char buf[kValueBuffer];
    ProfileGetStringBuf(file, section, key, "", buf, sizeof buf);
    return buf;
}

std::string Decimal(long long value)
{
    return std::to_string(value);
}

// The settings file of that name: in the program folder, or in the per-user folder when the program folder
// cannot be written (seeded from the program folder's copy the first time).
std::string SettingsFile(const char* name)
{
    const std::string inProgram = AppPathInProgramFolder(name);
    if (AppProgramFolderWritable())
        return inProgram;
    // Without a per-user folder the path in the program folder is the answer after all, although
    // it was found not writable.
    const std::string userFolder = AppUserSettingsFolder(true);
    if (userFolder.empty())
        return inProgram;
    const std::string user = userFolder + name;
    if (!AppFileExists(user)) {
        // An existing user copy is never seeded again, so the user's changes stay. A failed copy
        // is ignored: reads of a missing file give defaults, and the first successful write
        // creates it.
        if (std::optional<std::string> seed = ReadWholeFile(inProgram))
            (void)WriteFileAtomic(user, *seed);
    }
    return user;
}

// The clocks: a value below the least usable one is replaced (and written back); then the value is the number of
// instruction cycles per second, a quarter of the oscillator's frequency.
unsigned RepairClock(const char* key, int value, int least, int replacement)
{
    if (value < least) {
        value = replacement;
        ProfileWriteString(g_IdeIniPath, "INI", key, Decimal(replacement).c_str());
    }
    // The file keeps the oscillator's frequency and only the result is divided. A missing
    // HighClock reads as 0, is stored as 3580000 and gives 895000; a LowClock of 32768 gives 8192.
    return static_cast<unsigned>(value) >> 2;
}

void ReadIceSection()
{
    const std::string& in2 = g_IdeIn2Path;
    // A first start repairs several keys: one rewrite (and one sync) of the file for all of them.
    ProfileBatch batch(in2);

    const std::string load = ReadText(in2, "ICE", "ICE_Load");
    static constexpr std::array<const char*, 4> kLoadWords = {"Use", "Use_Check", "All", "All_Check"};
    // -1 marks that no word matched; the index of a matching word is the setting, so the order of
    // kLoadWords must stay.
    g_Cfg.iceLoad = -1;
    for (std::size_t i = 0; i < kLoadWords.size(); ++i)
        if (AsciiEqualNoCase(load, kLoadWords[i]))
            g_Cfg.iceLoad = static_cast<int>(i);
    if (g_Cfg.iceLoad < 0) {
        g_Cfg.iceLoad = 0;
        ProfileWriteString(in2, "ICE", "ICE_Load", "Use");
        ProfileWriteString(in2, "ICE", "ICE_Load_Way", "Use,Use_Check,All,All_Check");
    }

    g_Cfg.addPort = ProfileGetInt(in2, "ICE", "ADD_PORT", 0);

    const std::string swBreak = ReadText(in2, "ICE", "RD_SWBRK");
    // A missing or unknown word counts as 0 and is not written back. The numbers are the indexes
    // into the words of AppWriteSwBreakMode.
    g_Cfg.swBreakMode = AsciiEqualNoCase(swBreak, "DETECT") ? 1 : AsciiEqualNoCase(swBreak, "BYPASS") ? 2 : 0;

    g_Cfg.iceComm = AppReadYesNo("ICE", "COMM", in2, 0);

    const std::string power = ReadText(in2, "ICE", "EV_POWER");
    if (AsciiEqualNoCase(power, "3.3V")) {
        g_Cfg.evPower = 1;
    } else if (AsciiEqualNoCase(power, "5.0V")) {
        g_Cfg.evPower = 2;
    } else if (AsciiEqualNoCase(power, "NULL")) {
        g_Cfg.evPower = 0;
    } else {
        // A missing key takes 3.3V silently; only a present but unknown word is corrected in the
        // file. The numbers match the word table of AppWriteEvPower.
        g_Cfg.evPower = 1;
        if (!power.empty())
            ProfileWriteString(in2, "ICE", "EV_POWER", "3.3V");
    }

    g_Cfg.evClockSel = ProfileGetInt(in2, "ICE", "EV_CLOCK_SEL", 0);
    // As unsigned, a negative number becomes a huge one, so a single comparison rejects both -1
    // and 5.
    if (static_cast<unsigned>(g_Cfg.evClockSel) > 4) {
        ProfileWriteString(in2, "ICE", "EV_CLOCK_SEL", "0");
        g_Cfg.evClockSel = 0;
    }
    g_Cfg.evClock = ProfileGetInt(in2, "ICE", "EV_CLOCK", 0);
    const unsigned clock = static_cast<unsigned>(g_Cfg.evClock);
    // Accepted are 0, 100 to 999, and 1 to 99 only with selection 4: a clock of 50 stays with
    // selection 4 and becomes 0 with selection 2. The selection must therefore be repaired before
    // this test. Negative clocks fall under the first comparison.
    if (clock >= 1000 || (clock >= 1 && clock <= 99 && g_Cfg.evClockSel != 4)) {
        ProfileWriteString(in2, "ICE", "EV_CLOCK", "0");
        g_Cfg.evClock = 0;
    }

    // This key lives in the INI section of the same file, where AppWriteOptimization puts it, not
    // in ICE like its neighbours.
    g_Cfg.optimization = AppReadYesNo("INI", "OPTIMIZATION", in2, 0);
    // Without this call the repairs above would be dropped. Its result is not used: g_Cfg already
    // holds the repaired values, whether or not the file could be written.
    batch.Commit();
}

// The chip descriptions are data of the program: they are made read-only so that an editor does not change them
// by accident. Only the files are marked; a folder's mode would keep new files out of it, which the read-only mark
// of a folder never did.
void MarkChipDescriptionsReadOnly()
{
    const std::string pattern = AppProgramFilePath("USE_INC2", "*.INC", nullptr);
    std::string folder = AppSplitPath(pattern).dir;
    if (std::optional<std::string> found = AppFindFileNoCase(folder))
        folder = *found;
    // The file names are appended directly to the folder below, so it has to end in a slash.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!AppPathHasExt(name, {".INC"}))
            continue;
        const std::string path = folder + name;
        struct stat st;
        // lstat does not follow a symbolic link, so a link is not a regular file here and its
        // target keeps its mode. Files without a write bit are left alone; a mode of 0644 becomes
        // 0444.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0)
            (void)chmod(path.c_str(), st.st_mode & ~static_cast<mode_t>(0222));
    }
    closedir(dir);
}

}  // namespace

void AppSetSettingsPaths()
{
    g_IdeIniPath = SettingsFile(kIdeIniName);
    g_IdeIn2Path = SettingsFile(kIdeIn2Name);
}

int AppParseWarningLevel(std::string_view text, int def)
{
    if (AsciiEqualNoCase(text, "Enable"))
        return 0;
    if (AsciiEqualNoCase(text, "Disable"))
        return 1;
    if (AsciiEqualNoCase(text, "Once"))
        return 2;
    // Both spellings must stay accepted, since a settings file may hold either of them.
    if (AsciiEqualNoCase(text, "Waring") || AsciiEqualNoCase(text, "Warning"))
        return 3;
    return def;
}

int AppReadWarningSetting(std::string_view section, std::string_view key, int def)
{
    // -1 cannot be a level, so it tells a text that is no level word from a real level.
    const int level = AppParseWarningLevel(ReadText(g_IdeIniPath, section, key), -1);
    if (level >= 0)
        return level;
    // Reached for a number or a missing key, which is replaced by its word: "2" returns 2 and
    // leaves "Once" in the file, and a missing key with default 0 leaves "Enable". The next read
    // then matches the word and writes nothing.
    const int value = ProfileGetInt(g_IdeIniPath, section, key, def);
    const char* word = value == 1 ? "Disable" : value == 2 ? "Once" : "Enable";
    ProfileWriteString(g_IdeIniPath, section, std::string(key).c_str(), word);
    return value;
}

int AppReadYesNo(std::string_view section, std::string_view key, const std::string& file, int mode)
{
    const std::string text = ReadText(file, section, key);
    if (AsciiEqualNoCase(text, "YES"))
        return 1;
    if (AsciiEqualNoCase(text, "NO"))
        return 0;
    // Any text other than YES or NO, a missing key included, is settled by the mode: 2 and 3 also
    // store their answer, while 1 and the rest only return it.
    switch (mode) {
    case 1:
        return 1;
    case 2:
        ProfileWriteString(file, section, std::string(key).c_str(), "NO");
        return 0;
    case 3:
        ProfileWriteString(file, section, std::string(key).c_str(), "YES");
        return 1;
    default:
        return 0;
    }
}

int AppLoadSettings(const SettingsLoadSteps& steps, const SettingsLoadMode& mode)
{
    const std::string& ini = g_IdeIniPath;
    g_RebuildRequest = 0;
    if (steps.resetState)
        steps.resetState();

    // The clocks are read before the steps run but repaired only near the end, so these two locals
    // carry the values across.
    const int highClock = ProfileGetInt(ini, "INI", "HighClock", 0);
    const int lowClock = ProfileGetInt(ini, "INI", "LowClock", 0);
    g_Cfg.sil = ProfileGetInt(ini, "INI", "SIL", 0);
    g_Cfg.report = mode.forceReport ? 1 : 0;

    g_Cfg.codeOverWrite = AppParseWarningLevel(ReadText(ini, "INI", "Code_OverWrite"), 1);

    if (steps.createRecentLists)
        steps.createRecentLists();

    if (!mode.assembleOnly) {
        // In batch mode the step still runs, but with an empty project path.
        const std::string project = mode.batch ? std::string() : ReadText(ini, "INI", "Project");
        if (steps.loadLastProject)
            steps.loadLastProject(project);
    }

    if (steps.startServices)
        steps.startServices();

    g_Cfg.downLoad = ReadText(ini, "INI", "DownLoad");
    const std::string version = ReadText(ini, "INI", "VERSION");
    // Storing the new version makes the readme open once per version, and it is stored even when
    // there is no readme. A batch run does neither, so the next interactive start still sees the
    // old version.
    if (!AsciiEqualNoCase(version, g_VersionText) && !mode.batch) {
        // Only a readme that is there is opened: a missing one would greet every first start with an error.
        const std::string readme = AppPathInProgramFolder("QL3Readme.TXT");
        if (steps.openReadme && AppFileExists(readme))
            steps.openReadme(readme);
        ProfileWriteString(ini, "INI", "VERSION", g_VersionText.c_str());
    }

    ReadIceSection();

    // The clocks and warning levels a first start writes back go into K7ASM.INI in one rewrite.
    ProfileBatch batch(ini);
    // RepairClock and AppReadWarningSetting write to the same file as the open batch, so their
    // changes wait in it for the Commit below.
    AppSetHighClock(RepairClock("HighClock", highClock, 3000, 3580000));
    g_Cfg.lowClock = RepairClock("LowClock", lowClock, 300, 32768);
    g_Cfg.clockDivisor = 4;

    g_Cfg.warnMovc = AppReadWarningSetting("WARNING", "MOVC", 0);
    g_Cfg.warnMovr = AppReadWarningSetting("WARNING", "MOVR", 0);
    g_Cfg.warnStkp = AppReadWarningSetting("WARNING", "STKP", 0);
    g_Cfg.warnIp16k = AppReadWarningSetting("WARNING", "IP16K", 0);
    // The default here is the value g_Cfg holds at this moment, not a fixed 0, so without a stored
    // key the current setting stands and its word is written.
    g_Cfg.callCheck = AppReadWarningSetting("WARNING", "CALL_CHECK", g_Cfg.callCheck);
    g_Cfg.dataUnused = AppReadWarningSetting("WARNING", "DATA_UNUSED", g_Cfg.dataUnused);
    // A forced report set near the start must not be overwritten by the file.
    if (!mode.forceReport)
        g_Cfg.report = ProfileGetInt(ini, "INI", "REPORT", 0);
    g_Cfg.backup = ProfileGetInt(ini, "INI", "BACKUP", 0);
    g_Cfg.listTest = ProfileGetInt(ini, "INI", "LIST_TEST", 0);
    batch.Commit();

    MarkChipDescriptionsReadOnly();
    return 1;
}

bool AppWriteProjectKey(const std::string& projectPath)
{
    return ProfileWriteString(g_IdeIniPath, "INI", "Project", projectPath.c_str());
}

void AppSaveEditorCellSize(int saveWidth, int saveHeight, int cellWidth, int cellHeight)
{
    if (saveWidth)
        ProfileWriteString(g_IdeIn2Path, "INI", "EDIT_X", Decimal(cellWidth).c_str());
    if (saveHeight)
        ProfileWriteString(g_IdeIn2Path, "INI", "EDIT_Y", Decimal(cellHeight).c_str());
}

bool AppWriteSwBreakMode(int mode)
{
    static constexpr std::array<const char*, 3> kWords = {"DISABLE", "DETECT", "BYPASS"};
    // The mode is an index into kWords, so anything outside 0 to 2 is refused before the lookup.
    if (mode < 0 || mode > 2)
        return false;
    return ProfileWriteString(g_IdeIn2Path, "ICE", "RD_SWBRK", kWords[static_cast<std::size_t>(mode)]);
}

bool AppWriteEvPower(int value)
{
    static constexpr std::array<const char*, 3> kWords = {"NULL", "3.3V", "5.0V"};
    if (value < 0 || value > 2)
        return false;
    return ProfileWriteString(g_IdeIn2Path, "ICE", "EV_POWER", kWords[static_cast<std::size_t>(value)]);
}

bool AppWriteOptimization(int value)
{
    return ProfileWriteString(g_IdeIn2Path, "INI", "OPTIMIZATION", value ? "YES" : "NO");
}

bool AppWriteEvClock(int clock, int clockSel)
{
    // Both keys are written even if the first write fails, and they are two separate rewrites
    // unless the caller holds a batch on the file.
    const bool clockOk = ProfileWriteString(g_IdeIn2Path, "ICE", "EV_CLOCK", Decimal(clock).c_str());
    const bool selOk = ProfileWriteString(g_IdeIn2Path, "ICE", "EV_CLOCK_SEL", Decimal(clockSel).c_str());
    return clockOk && selOk;
}

std::string AppFormatAddPort(int port)
{
    char buf[16];
    // 768 gives "0x300", which ProfileGetInt reads back through its prefix. A negative port is
    // written as its 32-bit pattern, -1 as "0xFFFFFFFF", and wraps back to -1 on reading. Ten
    // characters and the terminator are the most this needs.
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(port));
    return buf;
}

bool AppWriteAddPort(int port)
{
    return ProfileWriteString(g_IdeIn2Path, "ICE", "ADD_PORT", AppFormatAddPort(port).c_str());
}
