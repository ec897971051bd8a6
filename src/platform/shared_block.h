// A named block of shared memory that another program opens by the same name and writes into: the code
// generator hands its text back through one. The block is created exclusively and locked while it is in use; a
// block of that name that nobody holds any more (its creator ended without removing it) is taken over, since a
// named block here outlives its last user, whereas one that another instance holds is refused. The block is the
// user's own (mode 0600); one that another user made, or that others may open, is refused.
#pragma once

#include <cstddef>
#include <string>

class NamedSharedBlock {
public:
    // Foreign: a block of that name exists that is not this user's alone (another owner, or access for others);
    // it is neither used nor taken over.
    enum class OpenResult { Ok, InUse, CreateFailed, MapFailed, Foreign };

    NamedSharedBlock() = default;
    ~NamedSharedBlock() { Close(); }
    NamedSharedBlock(const NamedSharedBlock&) = delete;
    NamedSharedBlock& operator=(const NamedSharedBlock&) = delete;

    // Creates the block `name` ("/NAME") of `size` bytes, read and write, and maps it.
    OpenResult Open(const std::string& name, std::size_t size);
    // Unmaps the block, removes its name and lets go of the lock.
    void Close();

    unsigned char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::string m_name;
    int m_fd = -1;
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// The text that a block holds: its bytes up to the first zero byte or its end, whichever comes first.
std::string SharedBlockText(const unsigned char* data, std::size_t size);
