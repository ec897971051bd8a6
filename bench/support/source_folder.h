// A source written into a temporary folder of its own for a benchmark that builds it; the folder goes with what the
// build wrote into it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
    BenchSourceFolder(const BenchSourceFolder&) = delete;
    BenchSourceFolder& operator=(const BenchSourceFolder&) = delete;
};

// A program for the benchmarks that look names up among many symbols: `symbols` names in all, of which
// `dataLabels` are RAM labels V0, V1, ... of `dataBytes` bytes each from 0x20 and `codeLabels` are code labels
// L0, L1, ... (each a few instructions on the RAM labels and the bit F0 = V1.3); the rest are constants K0, K1, ...
// Without code labels the code is a jump over the vectors to a NOP at 8.
inline std::string BenchProgramWithManySymbols(int symbols, int dataLabels, int dataBytes, int codeLabels = 0)
{
    std::string s = "        CHIP    QL3P7077\n";
    for (int i = 0; i < symbols - dataLabels - codeLabels; ++i)
        s += "K" + std::to_string(i) + "     EQU     " + std::to_string(i % 256) + "\n";
    s += ".DATA\n        ORG     0x20\n";
    for (int i = 0; i < dataLabels; ++i)
        s += "V" + std::to_string(i) + "      DS      " + std::to_string(dataBytes) + "\n";
    if (codeLabels == 0)
        return s + ".CODE\n        ORG     0\n        JMP     8\n        ORG     8\n        NOP\n";
    s += "F0      EQU     V1.3\n";
    s += ".CODE\n        ORG     0\n        JMP     L0\n        ORG     8\n";
    for (int i = 0; i < codeLabels; ++i)
        s += "L" + std::to_string(i) + ":     MOV     A, V" + std::to_string(i % dataLabels) +
             "[1]\n        B0BSET  F0\n        MOV     V" + std::to_string((i + 3) % dataLabels) + "[0], A\n";
    return s + "        JMP     L0\n";
}
