#include "support/test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// The folders MakeTempDir made, removed when the test program ends: a test may keep its folder to the end of the
// program (a suite's shared fixture does), but a test run leaves nothing behind in /tmp.
struct MadeFolders {
    std::mutex lock;
    pid_t owner = getpid();
    std::vector<std::string> paths;
};

MadeFolders& Made()
{
    static MadeFolders* made = new MadeFolders;  // never destroyed: the exit handler below still reads it
    return *made;
}

void RemoveMadeFolders()
{
    // A child that a test forked and that leaves through exit() runs this too; the folders are the parent's.
    if (getpid() != Made().owner)
        return;
    for (const std::string& path : Made().paths) {
        std::error_code ec;
        // Give write permission back where a test took it away, then remove everything.
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
}

}  // namespace

std::string MakeTempDir()
{
    char pattern[] = "/tmp/k7test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    if (!dir)
        return std::string("/tmp");
    std::lock_guard<std::mutex> hold(Made().lock);
    if (Made().paths.empty())
        std::atexit(RemoveMadeFolders);
    Made().paths.emplace_back(dir);
    return std::string(dir);
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    ASSERT_TRUE(out.good()) << path;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int LineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

std::string PaneTextOf(const HeadlessIdeUi& ui)
{
    std::string text;
    for (const auto& loc : ui.buildPane)
        text += HeadlessIdeUi::FormatLocation(loc) + "\n";
    return text;
}

std::vector<std::string> PaneTextsOf(const HeadlessIdeUi& ui)
{
    std::vector<std::string> texts;
    for (const auto& loc : ui.buildPane)
        texts.push_back(loc.text);
    return texts;
}
