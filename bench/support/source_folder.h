// A source written into a temporary folder of its own for a benchmark that builds it; the folder goes with what the
// build wrote into it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct BenchSourceFolder {
    std::string dir;
    std::string source;  // empty when the folder or the file could not be written

    BenchSourceFolder(const char* tag, const std::string& name, const std::string& text)
    {
        std::string pattern = std::string("/tmp/k7") + tag + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        dir = pattern;
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return;
        const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        std::fclose(f);
        if (written)
            source = path;
    }
    ~BenchSourceFolder()
    {
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
    BenchSourceFolder(const BenchSourceFolder&) = delete;
    BenchSourceFolder& operator=(const BenchSourceFolder&) = delete;
};
