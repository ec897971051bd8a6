// The software board's hardware breakpoint slots and pass counter (see IceEvBoardModel::Slots).
#include "support/ice_ev_board_model.h"

namespace {
constexpr int kCmdClear = 9;
constexpr int kCmdSlotAddress = 11;
constexpr int kCmdPassAddress = 13;
constexpr int kCmdSelect = 25;
constexpr int kClearAll = 2;
constexpr int kNoSlot = 0xFF;
constexpr uint32_t kDisabled = 0xFFFFFA;
}  // namespace

void IceEvBoardModel::SlotCommand()
{
    const uint32_t address = static_cast<uint32_t>((op1_ & 0xFF) | (op2_ & 0xFF) << 8 | (op3_ & 0xFF) << 16);
    switch (command_) {
    case kCmdSelect:
        slots.selected = op1_;
        if (op1_ == 0) {
            slots.passesToLet = (256 - op2_) & 0xFF;
            slots.passesSeen = 0;
        }
        break;
    case kCmdSlotAddress:
        if (slots.selected > 0 && slots.selected != kNoSlot) {
            if (address == kDisabled)
                slots.address.erase(slots.selected);
            else
                slots.address[slots.selected] = address;
        }
        break;
    case kCmdPassAddress:
        slots.passAddress = address;
        break;
    case kCmdClear:
        if (op1_ == kClearAll) {
            const long stops = slots.stops;
            slots = Slots{};
            slots.stops = stops;
        }
        break;
    default:
        break;
    }
}

bool IceEvBoardModel::SlotStop()
{
    const auto at = static_cast<uint32_t>(pc);
    for (const auto& [slot, address] : slots.address) {
        if (address == at) {
            ++slots.stops;
            return true;
        }
    }
    // The single-address slot is the pass counter's: address 0 is where the reset leaves it, unarmed.
    if (slots.passAddress == 0 || slots.passAddress != at)
        return false;
    if (slots.passesSeen < slots.passesToLet) {
        ++slots.passesSeen;
        return false;
    }
    slots.passesSeen = 0;
    ++slots.stops;
    return true;
}
