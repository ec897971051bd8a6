// The handlers of the tool chain's commands, which has no widgets to connect them to: a table of command id and
// the function that runs it, one table per subsystem, looked up in one place.
#pragma once

#include <span>

struct CommandSlot {
    int id;
    void (*run)();
};

// The slot of a command in a table; null when the table has none for it.
inline const CommandSlot* FindCommandSlot(std::span<const CommandSlot> table, int id)
{
    for (const CommandSlot& slot : table)
        if (slot.id == id)
            return &slot;
    return nullptr;
}
