#include "editor_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "asm/tokenizer.h"

LeadBytesForTest::LeadBytesForTest()
{
    std::memcpy(m_saved, k_CharClass, sizeof m_saved);
    for (int c = 0x81; c <= 0x9F; ++c)
        k_CharClass[c] |= kCharDbcsLead;
}

LeadBytesForTest::~LeadBytesForTest()
{
    std::memcpy(k_CharClass, m_saved, sizeof m_saved);
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "k7editorXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder";
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // A test may have made files read-only; the folder itself stays writable, so removal works.
    std::filesystem::remove_all(m_path, ec);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CLineList MakeLines(const std::vector<std::string>& texts)
{
    CLineList lines;
    for (const std::string& t : texts)
        lines.push_back(LineRecord{t, 0, 0, 0});
    return lines;
}

std::vector<std::string> TextsOf(const CLineList& lines)
{
    std::vector<std::string> out;
    for (const LineRecord& l : lines)
        out.push_back(l.text);
    return out;
}
