// Installed use: the build tree installed into a temporary prefix (the program in bin/, its data in
// share/k7asm/), the prefix made read-only, and a source built from it. The program reads its data from the prefix
// and writes what it keeps beside itself into the user's folders: the settings files into the settings folder, the
// compiled symbol files into the cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Every file and folder below `root`, with its size and modification time, as one text.
std::string Snapshot(const std::string& root)
{
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        out += e.path().string();
        if (e.is_regular_file())
            out += " " + std::to_string(e.file_size()) + " " +
                   std::to_string(e.last_write_time().time_since_epoch().count());
        out += "\n";
    }
    return out;
}

void SetWritable(const std::string& root, bool writable)
{
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        writable ? fs::perm_options::add : fs::perm_options::remove);
    fs::permissions(root, fs::perms::owner_write, writable ? fs::perm_options::add : fs::perm_options::remove);
}

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

TEST(InstalledUse, BuildsFromAReadOnlyPrefixAndWritesIntoTheUsersFolders)
{
    const std::string root = MakeTempDir();
    const std::string prefix = root + "/prefix";
    const std::string log = root + "/install.log";
    ASSERT_EQ(std::system((Quote(K7_CMAKE_COMMAND) + " --install " + Quote(K7_BUILD_DIR) + " --prefix " +
                           Quote(prefix) + " > " + Quote(log) + " 2>&1")
                              .c_str()),
              0)
        << ReadFileBytes(log);
    ASSERT_TRUE(fs::exists(prefix + "/bin/k7asm"));
    ASSERT_TRUE(fs::is_directory(prefix + "/share/k7asm/USE_INC2"));
    ASSERT_TRUE(fs::is_directory(prefix + "/share/k7asm/SYMBOL"));
    EXPECT_FALSE(fs::exists(prefix + "/bin/USE_INC2"));
    // The desktop's entry starts the installed program and names the installed icon.
    const std::string entry = ReadFileBytes(prefix + "/share/applications/k7asm.desktop");
    EXPECT_NE(entry.find("\nExec=k7asm %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=k7asm\n"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(prefix + "/share/icons/hicolor/scalable/apps/k7asm.svg"));

    SetWritable(prefix, false);
    const std::string before = Snapshot(prefix);

    const std::string work = root + "/work";
    fs::create_directories(work);
    fs::copy_file(std::string(K7_SOURCE_DIR) + "/examples/DEMO7077.ASM", work + "/DEMO7077.ASM");
    fs::copy_file(std::string(K7_SOURCE_DIR) + "/examples/DEMODEFS.INC", work + "/DEMODEFS.INC");
    const std::string config = root + "/config", cache = root + "/cache";
    const std::string run = "cd " + Quote(work) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" +
                            Quote(root + "/home") + " XDG_CONFIG_HOME=" + Quote(config) + " XDG_CACHE_HOME=" +
                            Quote(cache) + " " + Quote(prefix + "/bin/k7asm") + " /a DEMO7077.ASM > " +
                            Quote(root + "/run.log") + " 2>&1";
    const int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(root + "/run.log");

    // The build's outputs are beside the source; the prefix is as it was installed.
    EXPECT_TRUE(fs::exists(work + "/DEMO7077.QL3"));
    EXPECT_EQ(Snapshot(prefix), before);
    // The settings were read and repaired into the user's settings folder; compiled symbol files went to the
    // cache.
    EXPECT_TRUE(fs::exists(config + "/k7asm/K7ASM.INI"));
    EXPECT_NE(ReadFileBytes(config + "/k7asm/K7ASM.INI").find("HighClock=3580000"), std::string::npos);
    bool compiled = false;
    if (fs::exists(cache + "/k7asm"))
        for (const auto& e : fs::recursive_directory_iterator(cache + "/k7asm"))
            compiled = compiled || e.path().extension() == ".BOL";
    EXPECT_TRUE(compiled);

    // Without its symbol source the program loads the compiled file it keeps in the cache.
    SetWritable(prefix, true);
    for (const auto& e : fs::directory_iterator(prefix + "/share/k7asm/SYMBOL"))
        if (e.path().extension() == ".SYM")
            fs::remove(e.path());
    SetWritable(prefix, false);
    fs::remove(work + "/DEMO7077.QL3");
    const int again = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << ReadFileBytes(root + "/run.log");
    EXPECT_TRUE(fs::exists(work + "/DEMO7077.QL3"));

    SetWritable(prefix, true);
    fs::remove_all(root);
}

}  // namespace
