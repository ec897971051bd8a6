// The settings files: every key's default and repair as a table of cases, the value encodings, the order of the
// loader's steps, the writers of the settings commands, and a start, change and exit cycle with the files' bytes.
#include "platform/settings_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/recent_list.h"
#include "platform_test_util.h"

namespace {

using k7test::ReadRaw;
using k7test::WriteRaw;

// Everything the loader fills, saved and put back around each test.
struct SettingsSnapshot {
    // These initialisers copy the globals when the fixture object is built, which is before SetUp
    // changes them.
    IdeSettings settings = g_Cfg;
    SettingsChangeHooks changeHooks = g_SettingsChangeHooks;
    std::string version = g_VersionText, ini = g_IdeIniPath, in2 = g_IdeIn2Path;

    // The destructor also runs after a failed assertion, so a test can change settings, paths and
    // hooks without putting them back itself.
    ~SettingsSnapshot()
    {
        g_Cfg = settings;
        g_VersionText = version, g_IdeIniPath = ini, g_IdeIn2Path = in2;
        g_SettingsChangeHooks = changeHooks;
    }
};

// GoogleTest builds a new fixture object for each test, so each one starts with a fresh temporary
// folder as its program folder and leaves no settings file to the next.
class SettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder must be set first, because the paths of both settings files are derived from
        // it.
        AppSetProgramFolder(m_dir.path());
        AppSetSettingsPaths();
        g_VersionText = "2.00";
        // A missing CALL_CHECK or DATA_UNUSED key keeps the value already in g_Cfg and is then
        // written as its word. Setting both to 1 here is what makes the later expectation of
        // "Disable" independent of the tests that ran before.
        g_Cfg.callCheck = 1;
        g_Cfg.dataUnused = 1;
    }

    // The paths are built from the folder and not taken from the globals, so the checks do not
    // rely on the paths under test.
    std::string Ini() const { return m_dir / "K7ASM.INI"; }
    std::string In2() const { return m_dir / "K7ASM.IN2"; }

    // Loads with no steps of the layers above, as a batch start unless told otherwise.
    void Load(bool batch = true, bool forceReport = false)
    {
        // Batch is the default here because such a start neither opens the readme nor writes
        // VERSION, which leaves only the repaired keys in the files.
        SettingsLoadMode mode;
        mode.batch = batch;
        mode.forceReport = forceReport;
        EXPECT_EQ(AppLoadSettings({}, mode), 1);
    }

    // Members are destroyed in reverse order: the snapshot goes first, then the folder guard, and
    // the temporary folder last. Keep the folder declared first, so that it outlives the other
    // two.
    k7test::TempDir m_dir;
    k7test::ProgramFolderGuard m_folderGuard;
    SettingsSnapshot m_snapshot;
};

TEST_F(SettingsFilesTest, PathsAreTheProgramFoldersFiles)
{
    EXPECT_EQ(g_IdeIniPath, m_dir / "K7ASM.INI");
    EXPECT_EQ(g_IdeIn2Path, m_dir / "K7ASM.IN2");
}

// One key: the files as they are before the start, the value the loader gives, and what the key holds afterwards
// (nullopt: the key is missing).
struct KeyCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // An empty text here or in in2 means that the file is not created at all, not that it is an
    // empty file.
    const char* ini;  // K7ASM.INI before the start
    const char* in2;  // K7ASM.IN2 before the start
    // Called after the load, so it reads the setting as the loader left it. The long long result
    // lets one table hold both signed and unsigned settings.
    std::function<long long()> value;
    long long expected;
    // Chooses the file whose key is checked afterwards: K7ASM.IN2 when true, else K7ASM.INI.
    bool inIn2;
    const char* section;
    const char* key;
    // An empty string differs from nullopt: the key is there but has no text, as in
    // EvPowerEmptyIsOneNotWritten.
    std::optional<std::string> stored;
};

// GoogleTest finds this function through the namespace of KeyCase, so it has to stay beside the
// type. Failure messages then show the case's name instead of the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsKeyTest : public SettingsFilesTest, public ::testing::WithParamInterface<KeyCase> {};

// Checks both results of a load for one key: the value in g_Cfg and the text in the file. They can
// differ, since some keys fall back to a default in memory without being written.
TEST_P(SettingsKeyTest, DefaultAndRepair)
{
    const KeyCase& c = GetParam();
    if (*c.ini)
        WriteRaw(Ini(), c.ini);
    if (*c.in2)
        WriteRaw(In2(), c.in2);
    Load();
    EXPECT_EQ(c.value(), c.expected);
    const std::string file = c.inIn2 ? In2() : Ini();
    // Presence is taken from the section's list of keys and not from a default text, so a key with
    // an empty value counts as present. The comparison is exact, so the spelling of the key's name
    // is checked too.
    const std::vector<std::string> keys = ProfileGetSectionKeys(file, c.section);
    bool present = false;
    for (const std::string& k : keys)
        present = present || k == c.key;
    if (c.stored) {
        EXPECT_TRUE(present) << c.key;
        EXPECT_EQ(ProfileGetString(file, c.section, c.key, "<missing>"), *c.stored);
    } else {
        EXPECT_FALSE(present) << c.key << " = " << ProfileGetString(file, c.section, c.key, "");
    }
}

// The settings hold a quarter of the number in the file: HighClock=3580000 gives 895000 and
// LowClock=32768 gives 8192.
long long High() { return g_Cfg.highClock; }
long long Low() { return g_Cfg.lowClock; }

// Clock limits apply to the number in the file: 3000 stays and gives 750, while 2999 is replaced
// by 3580000. Warning levels are 0 Enable, 1 Disable, 2 Once and 3 Warning. A known word stays as
// typed, but a number is rewritten as a word: MOVC=7 stays 7 in memory and becomes "Enable" in the
// file. Keys such as Code_OverWrite, COMM and RD_SWBRK fall back in memory only and leave the file
// alone. EV_CLOCK depends on EV_CLOCK_SEL: 50 is kept with 4 but becomes 0 with 3, where 100 is
// still accepted.
const KeyCase kKeyCases[] = {
    {"HighClockBelowLeastIsReplaced", "[INI]\nHighClock=2999\n", "", High, 895000, false, "INI", "HighClock", "3580000"},
    {"HighClockAtLeastStays", "[INI]\nHighClock=3000\n", "", High, 750, false, "INI", "HighClock", "3000"},
    {"HighClockMissingIsWritten", "", "", High, 895000, false, "INI", "HighClock", "3580000"},
    {"HighClockNegativeIsReplaced", "[INI]\nHighClock=-5\n", "", High, 895000, false, "INI", "HighClock", "3580000"},
    {"LowClockMissingIsWritten", "", "", Low, 8192, false, "INI", "LowClock", "32768"},
    {"LowClockBelowLeastIsReplaced", "[INI]\nLowClock=299\n", "", Low, 8192, false, "INI", "LowClock", "32768"},
    {"LowClockAtLeastStays", "[INI]\nLowClock=300\n", "", Low, 75, false, "INI", "LowClock", "300"},
    {"SilIsRead", "[INI]\nSIL=0x10\n", "", [] { return g_Cfg.sil; }, 16, false, "INI", "SIL", "0x10"},
    {"CodeOverWriteWord", "[INI]\nCode_OverWrite=once\n", "", [] { return g_Cfg.codeOverWrite; }, 2, false, "INI",
     "Code_OverWrite", "once"},
    {"CodeOverWriteWarningSpelling", "[INI]\nCode_OverWrite=Waring\n", "", [] { return g_Cfg.codeOverWrite; }, 3,
     false, "INI", "Code_OverWrite", "Waring"},
    {"CodeOverWriteOtherTextIsDisable", "[INI]\nCode_OverWrite=7\n", "", [] { return g_Cfg.codeOverWrite; }, 1,
     false, "INI", "Code_OverWrite", "7"},
    {"CodeOverWriteMissingIsDisableNotWritten", "", "", [] { return g_Cfg.codeOverWrite; }, 1, false, "INI",
     "Code_OverWrite", std::nullopt},
    {"DownLoadIsRead", "[INI]\nDownLoad=C:\\X\\Y.QL3\n", "",
     [] { return g_Cfg.downLoad == "C:\\X\\Y.QL3" ? 1LL : 0LL; }, 1,
     false, "INI", "DownLoad", "C:\\X\\Y.QL3"},
    {"ReportIsRead", "[INI]\nREPORT=1\n", "", [] { return g_Cfg.report; }, 1, false, "INI", "REPORT", "1"},
    {"BackupIsRead", "[INI]\nBACKUP=1\n", "", [] { return g_Cfg.backup; }, 1, false, "INI", "BACKUP", "1"},
    {"ListTestIsRead", "[INI]\nLIST_TEST=3\n", "", [] { return g_Cfg.listTest; }, 3, false, "INI", "LIST_TEST", "3"},
    {"MovcLowerCaseWordIsKept", "[WARNING]\nMOVC=once\n", "", [] { return g_Cfg.warnMovc; }, 2, false, "WARNING",
     "MOVC", "once"},
    {"MovcOtherNumberIsEnable", "[WARNING]\nMOVC=7\n", "", [] { return g_Cfg.warnMovc; }, 7, false, "WARNING",
     "MOVC", "Enable"},
    {"MovcOneIsDisable", "[WARNING]\nMOVC=1\n", "", [] { return g_Cfg.warnMovc; }, 1, false, "WARNING", "MOVC",
     "Disable"},
    {"MovrTwoIsOnce", "[WARNING]\nMOVR=2\n", "", [] { return g_Cfg.warnMovr; }, 2, false, "WARNING", "MOVR", "Once"},
    {"StkpMissingIsEnable", "", "", [] { return g_Cfg.warnStkp; }, 0, false, "WARNING", "STKP", "Enable"},
    {"Ip16kWarningWord", "[WARNING]\nIP16K=Warning\n", "", [] { return g_Cfg.warnIp16k; }, 3, false, "WARNING",
     "IP16K", "Warning"},
    {"CallCheckMissingKeepsItsValue", "", "", [] { return g_Cfg.callCheck; }, 1, false, "WARNING", "CALL_CHECK",
     "Disable"},
    {"DataUnusedWord", "[WARNING]\nDATA_UNUSED=Enable\n", "", [] { return g_Cfg.dataUnused; }, 0, false, "WARNING",
     "DATA_UNUSED", "Enable"},
    {"IceLoadMissingWritesBoth", "", "", [] { return g_Cfg.iceLoad; }, 0, true, "ICE", "ICE_Load", "Use"},
    {"IceLoadMissingWritesTheWays", "", "", [] { return g_Cfg.iceLoad; }, 0, true, "ICE", "ICE_Load_Way",
     "Use,Use_Check,All,All_Check"},
    {"IceLoadWordIgnoringCase", "", "[ICE]\nICE_Load=all_check\n", [] { return g_Cfg.iceLoad; }, 3, true, "ICE",
     "ICE_Load", "all_check"},
    {"IceLoadWordLeavesTheWaysAlone", "", "[ICE]\nICE_Load=Use_Check\n", [] { return g_Cfg.iceLoad; }, 1, true, "ICE",
     "ICE_Load_Way", std::nullopt},
    {"IceLoadOtherTextIsRepaired", "", "[ICE]\nICE_Load=Some\n", [] { return g_Cfg.iceLoad; }, 0, true, "ICE",
     "ICE_Load", "Use"},
    {"AddPortHex", "", "[ICE]\nADD_PORT=0x378\n", [] { return g_Cfg.addPort; }, 0x378, true, "ICE", "ADD_PORT",
     "0x378"},
    {"SwBreakDetect", "", "[ICE]\nRD_SWBRK=detect\n", [] { return g_Cfg.swBreakMode; }, 1, true, "ICE", "RD_SWBRK",
     "detect"},
    {"SwBreakBypass", "", "[ICE]\nRD_SWBRK=BYPASS\n", [] { return g_Cfg.swBreakMode; }, 2, true, "ICE", "RD_SWBRK",
     "BYPASS"},
    {"SwBreakOtherIsOff", "", "[ICE]\nRD_SWBRK=on\n", [] { return g_Cfg.swBreakMode; }, 0, true, "ICE", "RD_SWBRK",
     "on"},
    {"CommYes", "", "[ICE]\nCOMM=yes\n", [] { return g_Cfg.iceComm; }, 1, true, "ICE", "COMM", "yes"},
    {"CommOtherIsNoAndNotWritten", "", "", [] { return g_Cfg.iceComm; }, 0, true, "ICE", "COMM", std::nullopt},
    {"EvPowerMissingIsOneNotWritten", "", "", [] { return g_Cfg.evPower; }, 1, true, "ICE", "EV_POWER", std::nullopt},
    {"EvPowerEmptyIsOneNotWritten", "", "[ICE]\nEV_POWER=\n", [] { return g_Cfg.evPower; }, 1, true, "ICE",
     "EV_POWER", ""},
    {"EvPowerOtherTextIsRepaired", "", "[ICE]\nEV_POWER=abc\n", [] { return g_Cfg.evPower; }, 1, true, "ICE",
     "EV_POWER", "3.3V"},
    {"EvPowerNull", "", "[ICE]\nEV_POWER=null\n", [] { return g_Cfg.evPower; }, 0, true, "ICE", "EV_POWER", "null"},
    {"EvPowerFive", "", "[ICE]\nEV_POWER=5.0V\n", [] { return g_Cfg.evPower; }, 2, true, "ICE", "EV_POWER", "5.0V"},
    {"EvClockSelAboveFourIsRepaired", "", "[ICE]\nEV_CLOCK_SEL=5\n", [] { return g_Cfg.evClockSel; }, 0, true, "ICE",
     "EV_CLOCK_SEL", "0"},
    {"EvClockSelNegativeIsRepaired", "", "[ICE]\nEV_CLOCK_SEL=-1\n", [] { return g_Cfg.evClockSel; }, 0, true, "ICE",
     "EV_CLOCK_SEL", "0"},
    {"EvClockSelFourStays", "", "[ICE]\nEV_CLOCK_SEL=4\n", [] { return g_Cfg.evClockSel; }, 4, true, "ICE",
     "EV_CLOCK_SEL", "4"},
    {"EvClockSmallWithSelFourStays", "", "[ICE]\nEV_CLOCK_SEL=4\nEV_CLOCK=50\n", [] { return g_Cfg.evClock; }, 50,
     true, "ICE", "EV_CLOCK", "50"},
    {"EvClockSmallWithOtherSelIsRepaired", "", "[ICE]\nEV_CLOCK_SEL=3\nEV_CLOCK=50\n", [] { return g_Cfg.evClock; },
     0, true, "ICE", "EV_CLOCK", "0"},
    {"EvClockHundredStays", "", "[ICE]\nEV_CLOCK_SEL=3\nEV_CLOCK=100\n", [] { return g_Cfg.evClock; }, 100, true,
     "ICE", "EV_CLOCK", "100"},
    {"EvClockThousandIsRepaired", "", "[ICE]\nEV_CLOCK=1000\n", [] { return g_Cfg.evClock; }, 0, true, "ICE",
     "EV_CLOCK", "0"},
    {"EvClockNegativeIsRepaired", "", "[ICE]\nEV_CLOCK=-3\n", [] { return g_Cfg.evClock; }, 0, true, "ICE",
     "EV_CLOCK", "0"},
    {"OptimizationYes", "", "[INI]\nOPTIMIZATION=YES\n", [] { return g_Cfg.optimization; }, 1, true, "INI",
     "OPTIMIZATION", "YES"},
    {"OptimizationOtherIsNo", "", "[INI]\nOPTIMIZATION=1\n", [] { return g_Cfg.optimization; }, 0, true, "INI",
     "OPTIMIZATION", "1"},
    // Bad input of every kind ends in the defaults: CR LF, no final line end, duplicate keys, binary bytes.
    {"CrLfAndNoFinalLineEnd", "[INI]\r\nHighClock=4000000\r\nLowClock=40000", "", Low, 10000, false, "INI",
     "LowClock", "40000"},
    {"FirstOfDuplicateKeysWins", "[INI]\nLowClock=400\nLowClock=100\n", "", Low, 100, false, "INI", "LowClock",
     "400"},
    {"BinaryGarbageGivesDefaults", "\x01\xff[\x80=\n\xfe\xfe", "", High, 895000, false, "INI", "HighClock",
     "3580000"},
};

// The last argument names each instance after its case, so one row can be run by a filter such as
// Keys/SettingsKeyTest.DefaultAndRepair/EvPowerFive.
INSTANTIATE_TEST_SUITE_P(Keys, SettingsKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsFilesTest, ClockDivisorIsFourAfterLoading)
{
    // Cleared first, so that the 4 can only come from the loader.
    g_Cfg.clockDivisor = 0;
    Load();
    EXPECT_EQ(g_Cfg.clockDivisor, 4);
}

// The follower of the high clock hears the loaded value (after the repair), once; so does it for a later change.
TEST_F(SettingsFilesTest, TheHighClockFollowerIsToldOfEveryChange)
{
    // The lambda below captures nothing and can reach the vector only because it is static. For
    // the same reason the vector outlives the test and has to be cleared before use, for instance
    // when the tests are repeated in one process.
    static std::vector<unsigned> told;
    told.clear();
    g_SettingsChangeHooks.highClockChanged = [](unsigned rate) { told.push_back(rate); };
    WriteRaw(Ini(), "[INI]\nHighClock=8000000\n");
    Load();
    // 8000000 / 4 is 2000000. Comparing the whole vector also shows that the hook ran only once
    // during the load.
    EXPECT_EQ(told, (std::vector<unsigned>{2000000}));
    WriteRaw(Ini(), "[INI]\nHighClock=12\n");
    Load();
    // 12 is below the least value, so 3580000 takes its place and the hook hears 895000. It never
    // hears 3, the quarter of the rejected number.
    EXPECT_EQ(told, (std::vector<unsigned>{2000000, 895000}));
    // AppSetHighClock takes the rate as g_Cfg holds it, so 1234 is stored without another division
    // by four.
    AppSetHighClock(1234);
    EXPECT_EQ(g_Cfg.highClock, 1234u);
    EXPECT_EQ(told, (std::vector<unsigned>{2000000, 895000, 1234}));
}

TEST_F(SettingsFilesTest, LoadingClearsTheEditorsRebuildRequest)
{
    g_RebuildRequest = 1;
    Load();
    EXPECT_EQ(g_RebuildRequest, 0);
}

TEST_F(SettingsFilesTest, ForcedReportIgnoresTheKey)
{
    // The key says 0, so a report value of 1 can only come from the forceReport mode.
    WriteRaw(Ini(), "[INI]\nREPORT=0\n");
    Load(true, true);
    EXPECT_EQ(g_Cfg.report, 1);
}

TEST_F(SettingsFilesTest, LevelWords)
{
    struct Case {
        const char* text;
        int expected;
    };
    // -7 is no level, so getting it back proves that the fallback was used. The whole word must
    // match, in any letter case: "Enabled" and the empty text fail. Digits fail as well; numbers
    // are accepted only where a key is read, as in MovcOneIsDisable.
    for (const Case& c : {Case{"Enable", 0}, Case{"DISABLE", 1}, Case{"once", 2}, Case{"Waring", 3},
                          Case{"warning", 3}, Case{"", -7}, Case{"Enabled", -7}, Case{"1", -7}})
        EXPECT_EQ(AppParseWarningLevel(c.text, -7), c.expected) << c.text;
}

TEST_F(SettingsFilesTest, YesNoModes)
{
    struct Case {
        const char* before;  // the key's text, nullptr: missing
        int mode;
        int expected;
        const char* after;  // nullptr: still missing
    };
    // For modes 0 to 3 the low bit is the answer when the text is neither yes nor no, and the next
    // bit says whether to store it: mode 1 gives 1 and leaves "maybe", mode 3 gives 1 and writes
    // "YES". A mode outside that range, 7 here, gives 0 and writes nothing. A valid word wins over
    // the mode and keeps its letter case.
    const Case cases[] = {
        {"yes", 2, 1, "yes"}, {"No", 3, 0, "No"}, {nullptr, 0, 0, nullptr}, {"maybe", 1, 1, "maybe"},
        {nullptr, 2, 0, "NO"}, {"maybe", 3, 1, "YES"},  {"maybe", 7, 0, "maybe"},
    };
    for (const Case& c : cases) {
        // Removes the key that the case before may have written, so that a nullptr case really
        // starts without it.
        std::remove(In2().c_str());
        if (c.before)
            ProfileWriteString(In2(), "S", "K", c.before);
        EXPECT_EQ(AppReadYesNo("S", "K", In2(), c.mode), c.expected) << c.mode;
        EXPECT_EQ(ProfileGetString(In2(), "S", "K", "<missing>"), c.after ? c.after : "<missing>") << c.mode;
    }
}

TEST_F(SettingsFilesTest, WarningSettingWordIsNotWritten)
{
    WriteRaw(Ini(), "[WARNING]\nMOVC=once\n");
    // The fallback is 0, so the 2 must come from the word in the file.
    EXPECT_EQ(AppReadWarningSetting("WARNING", "MOVC", 0), 2);
    EXPECT_EQ(ReadRaw(Ini()), "[WARNING]\nMOVC=once\n");
}

// A first start finds neither file and writes back every default it repairs: each file is replaced once (a
// replacement syncs the file and its folder), not once per key, and holds every key.
TEST_F(SettingsFilesTest, FirstStartWritesEachFileOnce)
{
    // The counter runs on through the whole process, so only differences between two readings mean
    // anything.
    const unsigned long before = AppAtomicSyncCount();
    Load();
    // Two files with two syncs each make 4. Ten keys are written in all, eight to K7ASM.INI and
    // two to K7ASM.IN2, so replacing a file for each key would give 20.
    EXPECT_EQ(AppAtomicSyncCount() - before, 4u);
    const std::pair<const char*, const char*> iniKeys[] = {
        {"HighClock", "3580000"}, {"LowClock", "32768"}};
    for (const auto& [key, value] : iniKeys)
        EXPECT_EQ(ProfileGetString(Ini(), "INI", key, "<missing>"), value) << key;
    // CALL_CHECK and DATA_UNUSED show "Disable" because the fixture set both to 1 before the load;
    // the other four fall back to 0, "Enable".
    const std::pair<const char*, const char*> warningKeys[] = {
        {"MOVC", "Enable"}, {"MOVR", "Enable"}, {"STKP", "Enable"}, {"IP16K", "Enable"},
        {"CALL_CHECK", "Disable"}, {"DATA_UNUSED", "Disable"}};
    for (const auto& [key, value] : warningKeys)
        EXPECT_EQ(ProfileGetString(Ini(), "WARNING", key, "<missing>"), value) << key;
    EXPECT_EQ(ProfileGetString(In2(), "ICE", "ICE_Load", "<missing>"), "Use");
    EXPECT_EQ(ProfileGetString(In2(), "ICE", "ICE_Load_Way", "<missing>"), "Use,Use_Check,All,All_Check");

    // A second start finds every key as written and writes nothing.
    const unsigned long second = AppAtomicSyncCount();
    Load();
    EXPECT_EQ(AppAtomicSyncCount() - second, 0u);
}

TEST_F(SettingsFilesTest, StepsRunInTheirPlaces)
{
    // VERSION is left out on purpose: its absence is what makes the loader open the readme.
    WriteRaw(Ini(), "[INI]\nProject=/p/a.prj\n");
    WriteRaw(m_dir / "QL3Readme.TXT", "readme\n");
    std::vector<std::string> calls;
    // Each step adds to one shared vector, so a single comparison covers the order, the arguments
    // and the number of calls.
    SettingsLoadSteps steps;
    steps.resetState = [&] { calls.push_back("reset"); };
    steps.createRecentLists = [&] { calls.push_back("recent"); };
    steps.loadLastProject = [&](const std::string& p) { calls.push_back("project " + p); };
    steps.startServices = [&] { calls.push_back("services"); };
    // The readme is opened before VERSION is written, while the ICE section is not read yet.
    steps.openReadme = [&](const std::string& r) {
        // The checks sit inside the callback because the state of the files matters at this
        // moment; after the load VERSION is stored.
        calls.push_back("readme " + r);
        EXPECT_EQ(ProfileGetString(Ini(), "INI", "VERSION", "<missing>"), "<missing>");
        EXPECT_FALSE(k7test::Exists(In2()));
    };
    AppLoadSettings(steps, {});
    const std::vector<std::string> expected = {"reset", "recent", "project /p/a.prj", "services",
                                               "readme " + (m_dir / "QL3Readme.TXT")};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(ProfileGetString(Ini(), "INI", "VERSION", ""), "2.00");
}

TEST_F(SettingsFilesTest, ProjectKeyByStartMode)
{
    WriteRaw(Ini(), "[INI]\nProject=/p/a.prj\nVERSION=2.00\n");
    struct Case {
        bool assembleOnly, batch;
        std::optional<std::string> project;  // nullopt: the step is not called
    };
    // A normal start hands over the stored project, a batch start calls the step with an empty
    // path, and an assemble-only start skips the step. The optional keeps the last two apart, and
    // it is declared inside the loop so that no case sees the value of the one before.
    for (const Case& c : {Case{false, false, "/p/a.prj"}, Case{false, true, ""}, Case{true, true, std::nullopt}}) {
        std::optional<std::string> seen;
        SettingsLoadSteps steps;
        steps.loadLastProject = [&](const std::string& p) { seen = p; };
        SettingsLoadMode mode;
        mode.assembleOnly = c.assembleOnly;
        mode.batch = c.batch;
        AppLoadSettings(steps, mode);
        EXPECT_EQ(seen, c.project) << c.assembleOnly << c.batch;
    }
}

TEST_F(SettingsFilesTest, VersionInOtherLetterCaseOpensNoReadme)
{
    // The stored 2.10A differs from 2.10a only in letter case and counts as the same version. No
    // readme opens, and the file keeps its own spelling.
    g_VersionText = "2.10a";
    WriteRaw(Ini(), "[INI]\nVERSION=2.10A\n");
    int readmes = 0;
    SettingsLoadSteps steps;
    steps.openReadme = [&](const std::string&) { ++readmes; };
    AppLoadSettings(steps, {});
    EXPECT_EQ(readmes, 0);
    EXPECT_EQ(ProfileGetString(Ini(), "INI", "VERSION", ""), "2.10A");
}

TEST_F(SettingsFilesTest, BatchStartNeitherOpensTheReadmeNorWritesVersion)
{
    // VERSION is missing, which would open the readme in a normal start, so only the batch mode
    // can hold it back.
    int readmes = 0;
    SettingsLoadSteps steps;
    steps.openReadme = [&](const std::string&) { ++readmes; };
    SettingsLoadMode mode;
    mode.batch = true;
    AppLoadSettings(steps, mode);
    EXPECT_EQ(readmes, 0);
    EXPECT_EQ(ProfileGetString(Ini(), "INI", "VERSION", "<missing>"), "<missing>");
}

TEST_F(SettingsFilesTest, ChipDescriptionsBecomeReadOnly)
{
    WriteRaw(m_dir / "USE_INC2/K7A.INC", "x");
    WriteRaw(m_dir / "USE_INC2/k7b.inc", "x");
    WriteRaw(m_dir / "USE_INC2/NOTES.TXT", "x");
    Load();
    namespace fs = std::filesystem;
    // Looks at the owner's write bit instead of trying to open the file, because a superuser can
    // open a read-only file for writing.
    const auto writable = [](const std::string& p) {
        return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
    };
    // The extension is matched in any letter case, so .INC and .inc both lose the write bit, while
    // the .TXT file in the same folder keeps it.
    EXPECT_FALSE(writable(m_dir / "USE_INC2/K7A.INC"));
    EXPECT_FALSE(writable(m_dir / "USE_INC2/k7b.inc"));
    EXPECT_TRUE(writable(m_dir / "USE_INC2/NOTES.TXT"));
    // The folder still takes new files (a read-only mark never kept files out of a folder).
    EXPECT_TRUE(writable(m_dir / "USE_INC2"));
}

TEST_F(SettingsFilesTest, CommandWriters)
{
    EXPECT_TRUE(AppWriteSwBreakMode(1));
    EXPECT_TRUE(AppWriteEvPower(0));
    EXPECT_TRUE(AppWriteOptimization(1));
    // 50 is a value the loader keeps only together with selection 4, so both numbers go in with
    // one call.
    EXPECT_TRUE(AppWriteEvClock(50, 4));
    EXPECT_TRUE(AppWriteAddPort(0x3bc));
    // A number outside the known modes returns false and writes nothing: the bytes compared below
    // still hold the earlier DETECT and NULL.
    EXPECT_FALSE(AppWriteSwBreakMode(3));
    EXPECT_FALSE(AppWriteEvPower(-1));
    // A key joins its section if that already exists. OPTIMIZATION was written before EV_CLOCK,
    // yet [INI] follows all the [ICE] keys. The port's hex digits are written in capitals.
    EXPECT_EQ(ReadRaw(In2()),
              "[ICE]\nRD_SWBRK=DETECT\nEV_POWER=NULL\nEV_CLOCK=50\nEV_CLOCK_SEL=4\nADD_PORT=0x3BC\n"
              "[INI]\nOPTIMIZATION=YES\n");
    // The first two arguments choose which of the two sizes is stored: 1, 0 writes only EDIT_X,
    // and 0, 1 further down adds EDIT_Y.
    AppSaveEditorCellSize(1, 0, 9, 18);
    EXPECT_EQ(ProfileGetString(In2(), "INI", "EDIT_X", ""), "9");
    EXPECT_EQ(ProfileGetString(In2(), "INI", "EDIT_Y", "<missing>"), "<missing>");
    AppSaveEditorCellSize(0, 1, 9, 18);
    EXPECT_EQ(ProfileGetString(In2(), "INI", "EDIT_Y", ""), "18");
    // The number is formatted as 32 unsigned bits, so -1 gives eight F digits.
    EXPECT_EQ(AppFormatAddPort(-1), "0xFFFFFFFF");
}

// A first start in an empty program folder, a change by the settings commands, and the end of the program: the
// files hold exactly the keys the loader repaired, the changed keys, the last project and the recent lists.
TEST_F(SettingsFilesTest, StartChangeAndExitCycle)
{
    // The capacities and patterns have to match those of the second start below, or the entries
    // would not compare equal.
    RecentFileList files(12, "RECENT_FILE", "File%d");
    RecentFileList projects(4, "RECENT_FILE", "Proj%d");
    SettingsLoadSteps steps;
    // The lists are captured by reference, so the loader's call fills the objects above. K7ASM.IN2
    // does not exist yet, and both lists stay empty.
    steps.createRecentLists = [&] {
        projects.ReadList(In2());
        files.ReadList(In2());
    };
    // The default mode is no batch start, which is why VERSION appears in the file compared below.
    AppLoadSettings(steps, {});

    // The user's changes.
    EXPECT_TRUE(AppWriteEvPower(2));
    EXPECT_TRUE(AppWriteOptimization(1));
    files.Add("/w/a.asm");
    // Added last, so it becomes File1, and a.asm moves to File2.
    files.Add("/w/b.asm");
    projects.Add("/w/p.prj");

    // Shutdown: the Project key, then the project list (clearing the section) and the file list.
    EXPECT_TRUE(AppWriteProjectKey("/w/p.prj"));
    // The project list goes first because its true clears the section; done after the file list,
    // it would remove the File keys.
    EXPECT_TRUE(projects.WriteList(In2(), true));
    EXPECT_TRUE(files.WriteList(In2(), false));

    // VERSION stands first because it is stored before the clocks are repaired. Project is written
    // last of all but still lands at the end of [INI], ahead of [WARNING].
    EXPECT_EQ(ReadRaw(Ini()),
              "[INI]\nVERSION=2.00\nHighClock=3580000\nLowClock=32768\nProject=/w/p.prj\n"
              "[WARNING]\nMOVC=Enable\nMOVR=Enable\nSTKP=Enable\nIP16K=Enable\nCALL_CHECK=Disable\n"
              "DATA_UNUSED=Disable\n");
    // EV_POWER is here only because the command wrote it; the loader uses a default for a missing
    // one without storing it. COMM and RD_SWBRK are absent for the same reason.
    EXPECT_EQ(ReadRaw(In2()),
              "[ICE]\nICE_Load=Use\nICE_Load_Way=Use,Use_Check,All,All_Check\nEV_POWER=5.0V\n"
              "[INI]\nOPTIMIZATION=YES\n"
              "[RECENT_FILE]\nProj1=/w/p.prj\nFile1=/w/b.asm\nFile2=/w/a.asm\n");

    // The next start reads it all back and changes nothing.
    const std::string iniBefore = ReadRaw(Ini()), in2Before = ReadRaw(In2());
    // New lists are used so that their entries can only come from the file, not from what the
    // first pair still holds.
    RecentFileList files2(12, "RECENT_FILE", "File%d");
    RecentFileList projects2(4, "RECENT_FILE", "Proj%d");
    std::string project;
    // Replaces the earlier callback, which would have read into the first pair of lists, the very
    // ones the results are compared with.
    steps.createRecentLists = [&] {
        projects2.ReadList(In2());
        files2.ReadList(In2());
    };
    steps.loadLastProject = [&](const std::string& p) { project = p; };
    AppLoadSettings(steps, {});
    EXPECT_EQ(project, "/w/p.prj");
    EXPECT_EQ(files2.Entries(), files.Entries());
    EXPECT_EQ(projects2.Entries(), projects.Entries());
    // The words are read back as numbers: "5.0V" as 2 and "YES" as 1.
    EXPECT_EQ(g_Cfg.evPower, 2);
    EXPECT_EQ(g_Cfg.optimization, 1);
    EXPECT_EQ(ReadRaw(Ini()), iniBefore);
    EXPECT_EQ(ReadRaw(In2()), in2Before);
}

TEST_F(SettingsFilesTest, SettingsFileThatCannotBeWrittenKeepsItsBytes)
{
    const std::string before = "[INI]\nHighClock=1\n";
    WriteRaw(Ini(), before);
    // Renaming a new file over an old one needs write permission only on the folder, so the bytes
    // stay as they are only if the writer heeds the mode of the file itself.
    chmod(Ini().c_str(), 0444);
    Load();
    EXPECT_EQ(ReadRaw(Ini()), before);
    EXPECT_EQ(g_Cfg.highClock, 895000u);  // the repair is used even though it could not be stored
}

}  // namespace
