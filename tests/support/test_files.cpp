#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string MakeTempDir()
{
    char pattern[] = "/tmp/k7test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    return dir ? std::string(dir) : std::string("/tmp");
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
