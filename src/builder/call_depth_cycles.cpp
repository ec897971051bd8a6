// The worst-case cycle count of the interrupt routine.
//
// Following every branch of every conditional jump on its own would take time that doubles with each if-block, so
// the count is the longest path over the control flow, computed once per code position: a position is counted
// from its first visit on, and every later path that reaches it takes that figure. A position that is reached
// again while its own count is still open lies on a loop: the count is flagged "over" and the path ends there.
//
// Cycles: 1 per ordinary instruction, 2 per return, call and taken jump, 1 per jump not taken; a register
// operation on the program counter takes 1 more. The entries of a jump table count as branches of no cost of
// their own.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "builder/call_depth_internal.h"
#include "chip/program_image.h"

namespace calldepth {
namespace {

// Counts saturate here: nested calls multiply, and the figure must never wrap round.
constexpr int64_t kCycleCap = int64_t{1} << 40;

int64_t Add(int64_t a, int64_t b)
{
    return std::min(kCycleCap, a + b);
}

class Counter {
public:
    explicit Counter(uint32_t limit)
        : limit_(limit), memo_(size_t{limit} * 2, 0), state_(size_t{limit} * 2, kOpen), visitedBy_(limit, 0),
          active_(1, 0)
    {
    }

    bool Over() const { return over_; }

    // The longest path from `address` to the end of its routine; `inTable`: the position is an entry of a jump
    // table (the instruction before it was a register operation on the program counter).
    int64_t Count(uint32_t address, bool inTable)
    {
        if (address >= limit_)
            return 0;
        const size_t key = size_t{address} * 2 + (inTable ? 1 : 0);
        if (state_[key] == kDone)
            return memo_[key];
        if (state_[key] == kRunning) {
            over_ = true;
            return 0;
        }
        state_[key] = kRunning;
        const uint32_t id = static_cast<uint32_t>(active_.size());
        active_.push_back(1);
        const int64_t cycles = Walk(address, inTable, id);
        active_[id] = 0;
        state_[key] = kDone;
        memo_[key] = cycles;
        return cycles;
    }

private:
    enum : uint8_t { kOpen, kRunning, kDone };

    // Straight code from `i` on, inside one count; a branch hands the rest to the counts of its two ways.
    int64_t Walk(uint32_t i, bool inTable, uint32_t id)
    {
        int64_t cycles = 0;
        int64_t tablePos = inTable ? i : -1;
        bool skip = false;
        while (IsCode(i)) {
            const uint32_t seen = visitedBy_[i];
            if (seen != 0 && active_[seen]) {
                over_ = true;
                return cycles;
            }
            visitedBy_[i] = id;
            const uint16_t word = static_cast<uint16_t>(ImgGetCodeWord(i));
            const uint8_t cls = k_InstructionClass[word >> 8];
            const uint32_t target = word & kTargetMask;
            switch (cls) {
            case kReturn:
                if (static_cast<int64_t>(i) == tablePos) {
                    tablePos = i + 1;
                } else if (skip) {
                    cycles = Add(cycles, 1);
                    skip = false;
                } else {
                    return Add(cycles, 2);
                }
                break;
            case kSkip:
                cycles = Add(cycles, 1);
                skip = true;
                break;
            case kCall:
                if (target != 0)
                    cycles = Add(cycles, Add(2, Count(target, false)));
                skip = false;
                break;
            case kJump:
                if (static_cast<int64_t>(i) == tablePos) {
                    const int64_t taken = target != 0 ? Add(2, Count(target, false)) : 0;
                    return Add(cycles, std::max(taken, Count(i + 1, true)));
                }
                if (skip) {
                    const int64_t taken = target != 0 ? Add(2, Count(target, false)) : 0;
                    return Add(cycles, std::max(taken, Add(1, Count(i + 1, false))));
                }
                cycles = Add(cycles, 2);
                i = target;
                tablePos = -1;
                continue;
            case kRegisterOp:
            case kRegisterOpBank0:
                cycles = Add(cycles, 1);
                skip = false;
                if (IsRegisterOp(cls, i) && OperandIsProgramCounter(word)) {
                    cycles = Add(cycles, 1);
                    tablePos = i + 1;
                }
                break;
            case kNopGroup:
                cycles = Add(cycles, 1);
                if (word == kEndOfPathWord)
                    return cycles;
                skip = false;
                break;
            default:
                cycles = Add(cycles, 1);
                skip = false;
                break;
            }
            ++i;
        }
        return cycles;
    }

    uint32_t limit_;
    std::vector<int64_t> memo_;
    std::vector<uint8_t> state_;
    std::vector<uint32_t> visitedBy_;  // the count that last walked each position
    std::vector<uint8_t> active_;      // by count: still open (its positions lie on the current path)
    bool over_ = false;
};

}  // namespace

CycleCount CountCycles(uint32_t entry)
{
    Counter counter(CodeLimit());
    CycleCount result;
    result.cycles = counter.Count(entry, false);
    result.over = counter.Over();
    return result;
}

}  // namespace calldepth
