// The link to the external code generator: the generator is started from the program folder and waited for; it
// hands its text back through a named shared block of 4096 bytes whose byte 0 is cleared before it starts. A
// non-zero first byte after it ends means that the block holds a text, read up to its end byte or the block's
// end, whichever comes first.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

inline constexpr std::size_t kCodeShareSize = 4096;
// The block's name; tests give it a name of their own process.
extern std::string g_CodeShareName;
// The generator's file name in the program folder (looked up ignoring case).
inline constexpr const char* kCodeGeneratorName = "CodeWiz.Exe";

// Runs the generator once: the block created, the program started and waited for (`whileWaiting` runs now and
// then meanwhile), the text taken and the block removed. Empty when nothing came back. A block that another
// instance holds, or one that cannot be created or mapped, is reported through the message box and starts
// nothing; a generator that is missing or does not start is not reported.
std::string EditRunCodeGenerator(const std::function<void()>& whileWaiting);
