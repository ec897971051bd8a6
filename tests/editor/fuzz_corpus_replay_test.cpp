// Replays the seed corpus of the document reader's fuzz target under the sanitizers of the test build.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "editor_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FuzzCorpusReplayTest, EditorDocumentSeeds)
{
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(K7_FUZZ_CORPUS_DIR "/editor_document")) {
        const std::string bytes = ReadFileBytes(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}
