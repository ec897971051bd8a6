// Runs the built k7asm executable the way a user does, in a private copy of the program folder, so that tests
// that build never race on the files the program writes beside itself.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1;   // the exit status; 128 + the signal number when the program was killed by one
    bool timedOut = false;
    std::string out;     // standard output
    std::string err;     // standard error
};

class ProgramFolderCopy {
public:
    // Copies the build's program folder (the executable and its data, without the test programs that share the
    // folder) into a fresh temporary folder.
    ProgramFolderCopy();
    // The same for the program folder `from`.
    explicit ProgramFolderCopy(const std::string& from);
    ~ProgramFolderCopy();
    ProgramFolderCopy(const ProgramFolderCopy&) = delete;
    ProgramFolderCopy& operator=(const ProgramFolderCopy&) = delete;

    // The copy's folder (no trailing '/'), and a work folder inside the temporary folder but outside the copy,
    // for the sources of a test.
    const std::string& folder() const { return folder_; }
    const std::string& workFolder() const { return work_; }
    std::string executable() const { return folder_ + "/k7asm"; }

    // Runs the copied executable with the arguments in the folder `cwd` (the work folder when empty), without a
    // display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not passed on). A run that has not ended after
    // `timeoutSeconds` is killed and reported as timed out.
    ProgramRun Run(const std::vector<std::string>& args, const std::string& cwd = "", int timeoutSeconds = 60) const;

    // Frees words 4-7 of the copy's description of `chip` for code and drops its reset-jump rule (the line
    // `.ASSEMBLY COMMAND ENABLE_ORG4_7` after its INC_VER line), for tests of the words a program assembles to
    // from address 0 rather than of the chip's reserved words.
    void FreeReservedWords(const std::string& chip) const;

private:
    std::string root_;
    std::string folder_;
    std::string work_;
};

// A test that runs the program: a private copy of the program folder, and the sources and outputs of the test in
// its work folder.
class ProgramFolderTest : public ::testing::Test {
protected:
    // A file of the work folder.
    std::string Work(const std::string& name) const { return program.workFolder() + "/" + name; }

    ProgramFolderCopy program;
};

// A suite of cases that each build a source of their own and change nothing in the program folder but what the
// program writes there itself (its compiled symbol files, the settings a case writes before its run): the cases
// share one copy of the program folder, made when the suite starts, so that the executable is laid out and the
// chip's symbol file compiled once per suite rather than once per case. Each case works in a folder of its own.
class SharedProgramFolderTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { suiteProgram_ = std::make_unique<ProgramFolderCopy>(); }
    static void TearDownTestSuite() { suiteProgram_.reset(); }

protected:
    SharedProgramFolderTest();

    static const ProgramFolderCopy& program() { return *suiteProgram_; }
    // A file of the case's work folder.
    std::string Work(const std::string& name) const { return work_ + "/" + name; }
    // Runs the program in the case's work folder.
    ProgramRun Run(const std::vector<std::string>& args) const { return suiteProgram_->Run(args, work_); }

private:
    static inline std::unique_ptr<ProgramFolderCopy> suiteProgram_;
    std::string work_;
};

// ---- reading what a run wrote -------------------------------------------------------------------------------------

// The first `count` code words of a program file: after its 256-byte header, little-endian. Fewer when the file
// ends first.
std::vector<uint16_t> ProgramFileCodeWords(const std::string& file, std::size_t count);
// The program version as a program file's header carries it: its first ten characters, right-aligned in ten.
std::string ProgramFileVersionField();
// The lines of a text without their '\n'; a last line without one is a line too.
std::vector<std::string> TextLines(const std::string& text);
