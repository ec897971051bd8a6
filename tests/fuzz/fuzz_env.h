// What the fuzz targets share: one private program folder per process (a copy of the shipped chip data, its symbol
// files compiled ahead so that every build only loads them), a work folder for the files a target writes, the
// headless services without output, and the check that ends a run when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct Env {
    std::string root;     // the private folder of this process (removed at exit)
    std::string program;  // the program folder, with a trailing '/'
    std::string work;     // the work folder, with a trailing '/'
    std::vector<std::string> chips;  // the shipped chips (names of USE_INC2/*.INC without the extension)
};

// Sets everything up on the first call (K7_FUZZ_VERBOSE=1 in the environment echoes the Build pane to standard
// error) and returns the same environment on every call.
const Env& Setup();

// The texts of the message boxes shown since the last ClearBoxes (a box answers with its default button).
const std::vector<std::string>& Boxes();
void ClearBoxes();
// The Build pane's lines of the last build (as the pane shows them).
std::vector<std::string> PaneLines();

// Whole-file helpers that bypass the code under test. WriteFile ends the run when the file cannot be written.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Removes every file and folder in the work folder.
void ClearWork();

// Builds a source the way `k7asm /a` does and checks what every build must tell alike: the message file ends in
// "Success" exactly when the build succeeded, every build writes its listing and leaves no temporary listing, and
// a successful build wrote its image (whole 16-bit words; a program file starts with its header). Returns whether
// the build succeeded.
bool BuildAndCheck(const std::string& source);
// Builds the source of the last BuildAndCheck again and checks that the result, the message file, the listing and
// the image are the same: nothing of one build leaks into the next. With `before`, that source is built first
// (what the build before the first one was), so that both builds follow the same one.
void CheckRebuildIsTheSame(const std::string& before = {});

// Builds the source again as the only item of a project (NAME.PRJ beside it): the item is assembled into its
// module file and the module linked into the project's image. Returns whether the build succeeded (and then the
// code words of its image in *words); checks that its message file tells the same result.
bool ProjectBuildAndCheck(const std::string& source, std::string* words);
// The code words of an image file (after the 256-byte header of a program file).
std::string ImageWords(const std::string& path);

// Ends the run with a message on standard error: a property of the reader does not hold for this input.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

}  // namespace fuzz

#define FUZZ_CHECK(condition, what)                                 \
    do {                                                            \
        if (!(condition))                                           \
            ::fuzz::Fail(__FILE__, __LINE__, std::string(what));    \
    } while (0)
