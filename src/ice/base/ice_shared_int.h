// The one kind of field that a state record shares between the run thread and the user-interface thread.
#pragma once

#include <atomic>

// An int that the run thread and the user-interface thread both touch: atomic, yet copied by value so that a record
// holding it is still reset by one assignment. Copying is not itself atomic as a whole record: a reset happens while
// no run is under way.
struct IceSharedInt : std::atomic<int> {
    constexpr IceSharedInt(int v = 0) noexcept : std::atomic<int>(v) {}
    IceSharedInt(const IceSharedInt& other) noexcept : std::atomic<int>(other.load()) {}
    IceSharedInt& operator=(const IceSharedInt& other) noexcept
    {
        store(other.load());
        return *this;
    }
    using std::atomic<int>::operator=;
};
