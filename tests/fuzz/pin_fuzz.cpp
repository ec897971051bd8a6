// The pin file. Whatever the file holds:
// - loading it as a project's pin file compiles what compiling its text compiles, and shows the messages of the
//   skipped lines in one box exactly when there are any; each message names a line of the file, in order;
// - every position the program holds lies inside it, and every evaluator is a pin's;
// - the compiled rules then run: the chip reset, every letter and digit key with and without Shift and Control
//   pressed and released, every pin applied, the held keys released. Nothing may hang or read outside the program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chip/chip_record.h"
#include "fuzz_env.h"
#include "platform/run_state.h"
#include "sim/pin_file.h"
#include "sim/sim_pins.h"

namespace {

struct Compiled {
    std::vector<uint32_t> words;
    std::vector<std::vector<uint32_t>> lists;
    std::vector<uint32_t> evaluators;
    int state = 0;
    bool operator==(const Compiled&) const = default;
};

Compiled CompiledProgram()
{
    const PinStimulusProgram& p = g_SimPinProgram;
    Compiled c;
    c.words = p.words;
    c.lists.assign(p.lists.begin(), p.lists.end());
    c.evaluators = p.evaluators;
    c.state = p.state.load();
    return c;
}

int CountLines(std::string_view text)
{
    int lines = 0;
    while (!text.empty()) {
        ++lines;
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void CheckMessages(const std::vector<std::string>& messages, int lines)
{
    int last = 0;
    for (const std::string& m : messages) {
        FUZZ_CHECK(m.rfind("The line ", 0) == 0, "a message names its line: " + m);
        const int line = std::atoi(m.c_str() + 9);
        FUZZ_CHECK(line > last && line <= lines, "messages name the file's lines in order: " + m);
        last = line;
    }
}

void CheckProgram()
{
    const PinStimulusProgram& p = g_SimPinProgram;
    const size_t size = p.words.size();
    for (const std::vector<uint32_t>& list : p.lists)
        for (uint32_t position : list)
            FUZZ_CHECK(position + 3 < size, "a listed operation lies inside the program");
    for (uint32_t position : p.evaluators) {
        FUZZ_CHECK(position + 3 < size && (p.words[position] & kPinOpMask) == kPinOpEvaluate &&
                       p.words[position + 1] >= kPinCodeFirstPin &&
                       p.words[position + 1] < kPinCodeFirstPin + kPinProgramPins,
                   "an evaluator evaluates a pin");
    }
    FUZZ_CHECK((p.state.load() != 0) == !p.evaluators.empty(), "a program exists exactly when it has rules");
}

void Key(uint32_t key, uint32_t modifiers, bool up)
{
    SimQueueStimulusKey(key, up ? kStimulusFlagKeyUp | kStimulusFlagWasDown : 0, modifiers);
    while (SimStimulusKeyPending())
        SimProcessStimulusKey();
}

void RunRules()
{
    int32_t savedPins[8];
    std::memcpy(savedPins, ChipAttributes::PortPins, sizeof savedPins);
    for (int32_t& pins : ChipAttributes::PortPins)
        pins = 8;
    g_TargetBusy = 1;
    SimResetPinStimulus();
    for (uint32_t modifiers : {uint32_t{0}, uint32_t{kStimulusShift}, uint32_t{kStimulusControl}}) {
        for (uint32_t key = '0'; key <= 'Z'; ++key) {
            if (key > '9' && key < 'A')
                continue;
            Key(key, modifiers, false);
            if (key % 3 != 0)
                Key(key, modifiers, true);
        }
    }
    SimApplyPinStimulus(0, 0xFFFFFFFF);
    SimApplyPinStimulus(32, 0xFFFFFFFF);
    SimReleaseHeldKeys();
    FUZZ_CHECK(g_SimPinProgram.held.empty(), "the run's end releases every held key");
    g_TargetBusy = 0;
    std::memcpy(ChipAttributes::PortPins, savedPins, sizeof savedPins);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(env.work + "RULES.PIN", text);

    const std::vector<std::string> messages = SimCompilePinText(text);
    CheckMessages(messages, CountLines(text));
    CheckProgram();
    const Compiled compiled = CompiledProgram();

    fuzz::ClearBoxes();
    SimLoadPinFile(env.work + "RULES");
    FUZZ_CHECK(CompiledProgram() == compiled, "the file compiles as its text does");
    FUZZ_CHECK(fuzz::Boxes().size() == (messages.empty() ? 0u : 1u), "the skipped lines are shown in one box");
    if (!messages.empty())
        FUZZ_CHECK(fuzz::Boxes()[0].rfind(messages[0], 0) == 0, "the box starts with the first skipped line");

    RunRules();
    SimClearPinProgram();
    return 0;
}
