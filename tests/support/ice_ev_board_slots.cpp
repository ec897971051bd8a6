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
    // The address arrives low byte first: op1_ 0x34, op2_ 0x12 and op3_ 0x00 give 0x001234.
    const uint32_t address = static_cast<uint32_t>((op1_ & 0xFF) | (op2_ & 0xFF) << 8 | (op3_ & 0xFF) << 16);
    switch (command_) {
    case kCmdSelect:
        breakSlots.selected = op1_;
        if (op1_ == 0) {
            // The count is sent as 256 minus the passes to let by: op2_ 0xFD lets 3 pass, and 0
            // gives 256 & 0xFF = 0, so the first arrival stops.
            breakSlots.passesToLet = (256 - op2_) & 0xFF;
            breakSlots.passesSeen = 0;
        }
        break;
    case kCmdSlotAddress:
        // An address sent while slot 0 or 0xFF is selected is dropped; slot 0 only loads the pass
        // count.
        if (breakSlots.selected > 0 && breakSlots.selected != kNoSlot) {
            if (address == kDisabled)
                breakSlots.address.erase(breakSlots.selected);
            else
                breakSlots.address[breakSlots.selected] = address;
        }
        break;
    case kCmdPassAddress:
        breakSlots.passAddress = address;
        break;
    case kCmdClear:
        if (op1_ == kClearAll) {
            // The tally of stops outlives a clear, while everything else goes back to the defaults
            // of Slots.
            const long stops = breakSlots.stops;
            breakSlots = Slots{};
            breakSlots.stops = stops;
        }
        break;
    default:
        break;
    }
}

bool IceEvBoardModel::SlotStop()
{
    const auto at = static_cast<uint32_t>(pc);
    // The numbered slots come first, so an address held both here and by the pass counter stops
    // without a pass being counted.
    for (const auto& [slot, address] : breakSlots.address) {
        if (address == at) {
            ++breakSlots.stops;
            return true;
        }
    }
    // The single-address slot is the pass counter's: address 0 is where the reset leaves it, unarmed.
    if (breakSlots.passAddress == 0 || breakSlots.passAddress != at)
        return false;
    // With passesToLet 3, three arrivals go by and the fourth stops; the count then restarts, so
    // the next stop again needs four.
    if (breakSlots.passesSeen < breakSlots.passesToLet) {
        ++breakSlots.passesSeen;
        return false;
    }
    breakSlots.passesSeen = 0;
    ++breakSlots.stops;
    return true;
}
