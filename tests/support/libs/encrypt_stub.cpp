// A stand-in for the closed image-encryption library, built as DLL/QT00675DLL.dll of the tests' program folder.
//
// EncryptImageData transforms the buffer in place by a simple reversible rule:
//     buffer[i] ^= key[i % 16] ^ (i % 251)
// Applying the same rule again with the same key restores the buffer. The key is left unchanged.
//
// So that tests can see how they were called, the stub also remembers the last call: its length and a copy of
// the buffer as it was handed over, before the transform.
#include <cstddef>
#include <vector>

namespace {
int g_calls = 0;
int g_lastLength = -1;
std::vector<unsigned char> g_lastInput;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int EncryptImageData(unsigned char* buffer, int length, unsigned char* key)
{
    ++g_calls;
    g_lastLength = length;
    if (!buffer || !key || length < 0) {
        g_lastInput.clear();
        return 0;
    }
    g_lastInput.assign(buffer, buffer + length);
    for (int i = 0; i < length; ++i)
        buffer[i] = static_cast<unsigned char>(buffer[i] ^ key[i % 16] ^ (i % 251));
    return 1;
}

__attribute__((visibility("default"))) int EncryptStubCallCount()
{
    return g_calls;
}

__attribute__((visibility("default"))) int EncryptStubLastLength()
{
    return g_lastLength;
}

// The buffer of the last call as it was handed over; its size is EncryptStubLastLength().
__attribute__((visibility("default"))) const unsigned char* EncryptStubLastInput()
{
    return g_lastInput.data();
}

}  // extern "C"
