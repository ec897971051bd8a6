// Where the program keeps what it writes: the program folder while it can be written, the user's folders when it
// is an installed (read-only) one.
#include "platform/user_folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "platform/settings_files.h"
#include "platform_test_util.h"

namespace {

// Sets an environment variable for the lifetime of the object.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* v = std::getenv(name))
            m_before = v;
        setenv(name, value.c_str(), 1);
    }
    ~EnvGuard()
    {
        if (m_before)
            setenv(m_name, m_before->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

TEST(UserFolders, InstalledDataFolderOnlyForTheInstalledLayout)
{
    k7test::TempDir dir;
    k7test::WriteRaw(dir / "prefix/bin/k7asm", "");
    k7test::WriteRaw(dir / "prefix/share/k7asm/USE_INC2/K7A.INC", "");
    EXPECT_EQ(AppInstalledDataFolder(dir / "prefix/bin/"), dir / "prefix/share/k7asm/");
    // A build tree keeps its data beside the executable.
    k7test::WriteRaw(dir / "tree/bin/USE_INC2/K7A.INC", "");
    k7test::WriteRaw(dir / "tree/share/k7asm/README.md", "");
    EXPECT_EQ(AppInstalledDataFolder(dir / "tree/bin/"), "");
    // A folder of another name, or without the data folder.
    EXPECT_EQ(AppInstalledDataFolder(dir / "prefix/share/"), "");
    k7test::WriteRaw(dir / "bare/bin/k7asm", "");
    EXPECT_EQ(AppInstalledDataFolder(dir / "bare/bin/"), "");
}

TEST(UserFolders, WritableProgramFolderKeepsEverything)
{
    k7test::TempDir dir;
    k7test::ProgramFolderGuard guard;
    AppSetProgramFolder(dir.path());
    EXPECT_TRUE(AppProgramFolderWritable());
    EXPECT_EQ(AppWritableProgramPath(dir / "SYMBOL/X.BOL"), dir / "SYMBOL/X.BOL");
    EXPECT_EQ(AppReadableProgramPath(dir / "SYMBOL/X.BOL"), dir / "SYMBOL/X.BOL");
}

TEST(UserFolders, ReadOnlyProgramFolderWritesIntoTheUsersFolders)
{
    k7test::TempDir dir;
    k7test::ProgramFolderGuard guard;
    const std::string ini = g_IdeIniPath, in2 = g_IdeIn2Path;
    EnvGuard config("XDG_CONFIG_HOME", dir / "config");
    EnvGuard cache("XDG_CACHE_HOME", dir / "cache");
    k7test::WriteRaw(dir / "program/K7ASM.INI", "[INI]\nTITLENAME=Shipped\n");
    AppSetProgramFolder(dir / "program");
    chmod((dir / "program").c_str(), 0555);
    EXPECT_FALSE(AppProgramFolderWritable());

    EXPECT_EQ(AppWritableProgramPath(dir / "program/SYMBOL/X.BOL"), dir / "cache/k7asm/SYMBOL/X.BOL");
    EXPECT_TRUE(k7test::Exists(dir / "cache/k7asm/SYMBOL"));
    EXPECT_EQ(AppReadableProgramPath(dir / "program/SYMBOL/X.BOL"), dir / "program/SYMBOL/X.BOL");
    k7test::WriteRaw(dir / "cache/k7asm/SYMBOL/X.BOL", "b");
    EXPECT_EQ(AppReadableProgramPath(dir / "program/SYMBOL/X.BOL"), dir / "cache/k7asm/SYMBOL/X.BOL");
    // A path outside the program folder is left alone.
    EXPECT_EQ(AppWritableProgramPath("/elsewhere/X.BOL"), "/elsewhere/X.BOL");

    // The settings files start as copies of the shipped ones.
    AppSetSettingsPaths();
    EXPECT_EQ(g_IdeIniPath, dir / "config/k7asm/K7ASM.INI");
    EXPECT_EQ(g_IdeIn2Path, dir / "config/k7asm/K7ASM.IN2");
    EXPECT_EQ(k7test::ReadRaw(g_IdeIniPath), "[INI]\nTITLENAME=Shipped\n");
    EXPECT_FALSE(k7test::Exists(g_IdeIn2Path));
    g_IdeIniPath = ini;
    g_IdeIn2Path = in2;
}

TEST(UserFolders, HomeIsTheFallback)
{
    EnvGuard config("XDG_CONFIG_HOME", "relative/is/ignored");
    EnvGuard home("HOME", "/home/someone");
    EnvGuard noCache("XDG_CACHE_HOME", "");
    EXPECT_EQ(AppUserSettingsFolder(false), "/home/someone/.config/k7asm/");
    EXPECT_EQ(AppUserCacheFolder(false), "/home/someone/.cache/k7asm/");
}

}  // namespace
