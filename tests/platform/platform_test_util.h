// Helpers of the platform tests: a temporary folder unique to each test (so that ctest -j never lets two tests
// share a file), whole-file reads and writes that bypass the code under test, and guards that restore the
// process-wide state a test changes (program folder, current folder, message-box handler).
#pragma once

#include "platform/message_box.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace k7test {

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/k7platform-XXXXXX";
        char* made = mkdtemp(tmpl);
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        // Give write permission back where a test took it away, then remove everything.
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // The folder with a trailing '/'.
    std::string folder() const { return m_path + "/"; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteRaw(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The names in a folder, sorted.
inline std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ProgramFolderGuard {
public:
    ProgramFolderGuard() : m_folder(g_ProgramFolder) {}
    ~ProgramFolderGuard() { g_ProgramFolder = m_folder; }

private:
    std::string m_folder;
};

class CwdGuard {
public:
    CwdGuard()
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf))
            m_cwd = buf;
    }
    ~CwdGuard()
    {
        if (!m_cwd.empty() && chdir(m_cwd.c_str()) != 0) {
            // nothing more to do
        }
    }

private:
    std::string m_cwd;
};

inline std::string CurrentFolder()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Captures every message box while it lives (answering each with the default button).
class MessageBoxCapture {
public:
    struct Box {
        std::string text, caption;
        unsigned type;
    };
    MessageBoxCapture()
    {
        m_before = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned type) {
            boxes.push_back({text, caption, type});
            return MessageBoxDefaultAnswer(type);
        });
    }
    ~MessageBoxCapture() { SetMessageBoxHandler(std::move(m_before)); }

    std::vector<Box> boxes;

private:
    MessageBoxHandler m_before;
};

}  // namespace k7test
