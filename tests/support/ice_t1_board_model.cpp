/*
 * Plays the board by reacting to changes of the control code. Write remembers the old code, and
 * the pair of old and new steps the counters, fills the latches, moves a finished word to the
 * emulation RAM or the instruction latch, or sets the chip running. Read derives the status from
 * that same state, chosen by the control code and the data byte. The strobes sample the data byte
 * at the moment of the change, so a host must write data before control, and writing the same code
 * twice has no further effect.
 */
#include "support/ice_t1_board_model.h"

namespace {

constexpr int kVector = 8;

}  // namespace

uint8_t IceT1BoardModel::Unmapped() const
{
    // The board's wiring undoes the host's mapping: bits 0, 2 and 5 stay, 4, 6 and 7 carry bits 1, 3 and 4, bit 1
    // carries bit 7 and bit 3 bit 6.
    const uint8_t d = data_;
    // Data 0x12 (bits 1 and 4) becomes 0x82: bit 4 lands on bit 1, and bit 1 on bit 7.
    return static_cast<uint8_t>((d & 0x25) | (d >> 4 & 1) << 1 | (d >> 6 & 1) << 3 | (d >> 7 & 1) << 4 |
                                (d >> 1 & 1) << 7 | (d >> 3 & 1) << 6);
}

uint16_t IceT1BoardModel::WordAtCounters() const
{
    // The high counter supplies the address from bit 12 up: high 1 and low 0x234 name word 0x1234.
    // A word never written reads 0, and the lookup adds no entry to the map.
    const auto it = codeRam.find(high_ << 12 | low_);
    return it == codeRam.end() ? 0 : it->second;
}

uint8_t IceT1BoardModel::Read(int port)
{
    if (port == base_)
        return data_;
    if (port == base_ + 2)
        return control_;
    if (port != base_ + 1)
        return 0xFF;
    // A free run hides every other status until control 10 clears running_.
    if (running_) {
        if (whileRunning)
            whileRunning();
        return 0x07;
    }
    // The compare of the verification: bit 3 set while the offered byte differs from the RAM's.
    if (control_ == 2)
        return (WordAtCounters() & 0xFF) != Unmapped() ? 0x0F : 0x07;
    if (control_ == 0)
        return (WordAtCounters() >> 8) != Unmapped() ? 0x0F : 0x07;
    // A result of 0x12 reads 0x27 with data 0 and 0x17 with data 1; on core 0 it counts as 0x13,
    // so data 0 reads 0x37.
    const uint8_t shown = core0 ? static_cast<uint8_t>(result_ + 1) : result_;
    switch (data_) {
    case 0: return static_cast<uint8_t>(shown << 4 | 0x07);
    case 1: return static_cast<uint8_t>((shown & 0xF0) | 0x07);
    case 2:
        if (control_ == 12)
            return 0xC7;
        // The order ranks the states: a stop hides a pending reset, and a pending reset hides the
        // spool.
        if (stopped_)
            return 0x37;
        if (resetPending_)
            return static_cast<uint8_t>(syncStatus | 0x07);
        return static_cast<uint8_t>((stuckAtFetch ? 0x40 : spool_) | 0x07);
    case 3:
        // Streaming: the clock check; counters: the parity of the word they last left; else the halt state.
        if (downloading_)
            return clockFault ? 0x07 : 0x27;
        if (const auto forced = data3Status.find(control_); forced != data3Status.end())
            return forced->second;
        // The counter has already moved on, so low_ 2 means word 1 was left, which is odd and
        // reads 0x27.
        if (control_ == 3)
            return ((low_ - 1) & 1) ? 0x27 : 0x07;
        if (control_ == 12)
            return static_cast<uint8_t>(haltState | 0x07);
        return static_cast<uint8_t>(haltState | 0x27);
    case 8:
        if (control_ == 3)
            return latchFault ? 0x17 : 0x37;
        return 0x10;
    case 9: return 0x00;
    case 10: return 0x50;
    case 11: return 0xA0;
    default: return 0x07;
    }
}

void IceT1BoardModel::Write(int port, uint8_t value)
{
    if (port == base_) {
        data_ = value;
        return;
    }
    if (port != base_ + 2)
        return;
    const uint8_t from = control_;
    control_ = value & 0x0F;
    const uint8_t to = control_;
    if (from == to)
        return;
    if (from == 11 && to == 3) {
        // The first 11 -> 3 after a control 10 only clears. Reaching 0x2001 takes three such
        // pulses, one clear and two steps, and then one 1 -> 3.
        if (armed_) {
            armed_ = false;
            clearedNow_ = true;
            low_ = high_ = 0;
            lowPulses = highPulses = 0;
        } else {
            high_ = (high_ + 1) & 0xFFF;
            ++highPulses;
        }
    } else if (from == 1 && to == 3) {
        // The default -1 converts to 0xFFFFFFFF, which a 12-bit counter cannot reach, so the fault
        // stays off; setting it back to -1 makes it happen once.
        const uint32_t step = low_ == static_cast<uint32_t>(doubleStepAt) ? 2 : 1;
        if (step == 2)
            doubleStepAt = -1;
        low_ = (low_ + step) & 0xFFF;
        ++lowPulses;
    } else if (from == 7 && to == 6) {
        // The address is fixed here with the low byte, so counter pulses before the closing 11 ->
        // 10 do not move the word.
        latchLow_ = Unmapped();
        strobed_ = true;
        strobeAddress_ = high_ << 12 | low_;
        lowPulsesAtStrobe = lowPulses;
        highPulsesAtStrobe = highPulses;
    } else if (from == 5 && to == 4) {
        // In a stream the high byte completes the word, so the low one must be latched first. The
        // stream address moves only at 5 -> 7.
        latchHigh_ = Unmapped();
        if (downloading_)
            codeRam[download_] = static_cast<uint16_t>(latchHigh_ << 8 | latchLow_);
    } else if (from == 5 && to == 7 && downloading_) {
        ++download_;
    } else if (from == 11 && to == 10 && strobed_) {
        const uint16_t word = static_cast<uint16_t>(latchHigh_ << 8 | latchLow_);
        // This has to run before the control 10 block below, which resets clearedNow_ and would
        // send every word to the instruction latch.
        if (clearedNow_)
            codeRam[strobeAddress_] = word;
        else
            instruction_ = word;
        strobed_ = false;
    }
    if (from == 11 && to == 15) {
        downloading_ = true;
        download_ = 0;
    } else if (to == 11 || to == 3) {
        downloading_ = false;
    }
    if (to == 10) {
        armed_ = true;
        clearedNow_ = false;
        if (spool_ == 0xC0)
            spool_ = 0x00;
    }
    // Each entry into control 8 with data 2 runs the latched instruction again, without a new
    // latch.
    if (to == 8 && data_ == 2 && !neverFetches && !stuckAtFetch) {
        resetPending_ = false;
        Execute(instruction_);
        spool_ = 0xC0;
    }
    if (to == 13)
        resetPending_ = true;
    // The reset line pulsed from control 8 wakes a sleeping chip (unless it hangs for good).
    if (from == 8 && to == 12 && haltState == 0 && hangAt < 0)
        haltState = 0xC0;
    if (to == 10) {
        stopped_ = false;
        if (running_) {
            running_ = false;
            // Stop writes the PC cells but also marks the chip stopped; the flag is taken back so
            // that data 2 shows the spool state for the instructions that follow.
            Stop();
            stopped_ = false;
        }
    }
    if (from == 11 && to == 9) {
        pc_ = Pc();
        StepOnce();
        Stop();
    } else if (to == 14) {
        pc_ = Pc();
        for (int i = 0; i < runSteps; ++i) {
            if (!StepOnce())
                break;
            // The word is tested after a step, so a run that starts on a breakpoint leaves it.
            // Asking count first keeps the lookup from adding empty words to codeRam.
            if (codeRam.count(static_cast<uint32_t>(pc_)) && codeRam[static_cast<uint32_t>(pc_)] == 0x0010) {
                Stop();
                return;
            }
        }
        if (haltState == 0)
            Stop();
        else
            running_ = true;
    }
}

bool IceT1BoardModel::StepOnce()
{
    // Falling asleep leaves pc_ on this address, so the stop that follows reports it like any
    // other.
    if (pc_ == hangAt) {
        haltState = 0;
        return false;
    }
    const auto stack = stackAfter.find(pc_);
    if (stack != stackAfter.end())
        ram[0xDF] = stack->second;
    const auto jump = jumps.find(pc_);
    pc_ = jump != jumps.end() ? jump->second : pc_ + 1;
    return true;
}

void IceT1BoardModel::Stop()
{
    stopped_ = true;
    // A stop at the interrupt vector shows the vector itself; any other stop the address after it.
    const int shown = pc_ == kVector ? kVector : (pc_ + 1) & 0xFFFF;
    // A stop at 0x1FF leaves 0x00 in 0xCE and 0x02 in 0xCF. Pc() reads these cells, so a host must
    // write the address back before the next step or run, or it starts one further on.
    ram[0xCE] = static_cast<uint8_t>(shown);
    ram[0xCF] = static_cast<uint8_t>(shown >> 8);
    result_ = ram[0xCE];
}

void IceT1BoardModel::Execute(uint16_t word)
{
    executed.push_back(word);
    const int op = word >> 8, x = word & 0xFF;
    // The bank is the low nibble of cell 0x87: bank 2 with operand 0x34 reaches cell 0x234, and
    // the mask keeps the index within the 0x1000 cells.
    const int bank = ram[0x87] & 0x0F;
    switch (op) {
    case 0x2E: a = ram[x]; break;
    case 0x1E: a = ram[bank << 8 | x]; break;
    case 0x2F:
        if (!fixedCells.count(x))
            ram[x] = a;
        // The shown result follows the accumulator even when the cell is fixed, so storing to 0xCE
        // brings any accumulator value out to the status bits.
        if (x == 0xCE)
            result_ = a;
        break;
    case 0x1F: ram[bank << 8 | x] = a; break;
    case 0x2D: a = static_cast<uint8_t>(x); break;
    case 0x37: ram[0x87] = static_cast<uint8_t>(x); break;
    case 0x36: ram[0x86] = static_cast<uint8_t>(x); break;
    default: break;
    }
}
