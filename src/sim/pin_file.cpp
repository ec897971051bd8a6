/*
 * Turns the text of a pin file into the stimulus program g_SimPinProgram: a flat run of words,
 * plus lists that file each operation under the pin or key code it depends on. Text is cut into
 * lines, lines into words, and PinWordOf gives each word a code and a class word; Compiler then
 * appends operations that refer to one another by index. A driven pin has one evaluator heading a
 * chain of slots, one slot per rule, and the other operations carry the indexes of the slot and
 * evaluator they serve. Compiling only appends, so the program must be emptied first.
 */
#include "sim/pin_file.h"

#include <array>
#include <initializer_list>
#include <map>
#include <optional>

#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "sim/sim_pins.h"

namespace {

// Spellings that share a code, such as PGUP and PAGEUP, count as the same word in the duplicate
// check. END and TRUE carry no kind and are recognised by their codes.
struct NamedWord {
    const char* name;
    uint32_t code;
    uint32_t kind;
};
constexpr NamedWord kNamedWords[] = {
    {"SPACE", 32, kPinClassKey},   {"PAGEUP", 33, kPinClassKey}, {"PGUP", 33, kPinClassKey},
    {"PAGEDOWN", 34, kPinClassKey}, {"PGDN", 34, kPinClassKey},  {"HOME", 36, kPinClassKey},
    {"LEFT", 37, kPinClassKey},    {"UP", 38, kPinClassKey},     {"RIGHT", 39, kPinClassKey},
    {"DOWN", 40, kPinClassKey},    {"INS", 45, kPinClassKey},    {"INSERT", 45, kPinClassKey},
    {"DEL", 46, kPinClassKey},     {"DELETE", 46, kPinClassKey},
    {"VCC", kPinCodeVcc, kPinClassSource}, {"VDD", kPinCodeVcc, kPinClassSource},
    {"VSS", kPinCodeVss, kPinClassSource}, {"PH", kPinCodePullHigh, kPinClassSource},
    {"PL", kPinCodePullLow, kPinClassSource}, {"END", kPinCodeEnd, 0}, {"TRUE", kPinCodeTrue, 0},
};

// The offset is added to the upper-case character: SHIFT+A is 65 + 48 = 113 and CTRL+A is 65 + 96
// = 161. With only letters and digits allowed, plain, shifted and control codes do not overlap:
// digits give 48-57, 96-105 and 144-153, letters 65-90, 113-138 and 161-186.
struct Modifier {
    const char* prefix;
    uint32_t offset;
};
constexpr Modifier kModifiers[] = {
    {"SHIFT+", 48}, {"SHF+", 48}, {"CONTROL+", 96}, {"CTRL+", 96}, {"CTL+", 96},
};

bool IsLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The code and kind of a word without its prefix (upper case).
PinWord CodeOf(const std::string& w)
{
    // Both digits are octal: P12 is 1 * 8 + 2 = 10 above kPinCodeFirstPin, and P77 is 63 above it.
    // P18 falls through all the tests and ends with code 0.
    if (w.size() == 3 && w[0] == 'P' && w[1] >= '0' && w[1] <= '7' && w[2] >= '0' && w[2] <= '7')
        return {kPinCodeFirstPin + static_cast<uint32_t>((w[1] - '0') * 8 + (w[2] - '0')), kPinClassPin};
    if (w.size() == 1 && IsLetterOrDigit(w[0]))
        return {static_cast<uint32_t>(w[0]), kPinClassKey};
    for (const Modifier& m : kModifiers) {
        const std::string_view prefix = m.prefix;
        // Exactly one character may follow the prefix, so SHIFT+HOME has no code.
        if (w.size() == prefix.size() + 1 && w.compare(0, prefix.size(), prefix) == 0 && IsLetterOrDigit(w.back()))
            return {static_cast<uint32_t>(w.back()) + m.offset, kPinClassKey};
    }
    for (const NamedWord& n : kNamedWords)
        if (w == n.name)
            return {n.code, n.kind};
    return {};
}

bool IsBlank(char c)
{
    // Counting '\r' as a blank is what makes CR LF line ends work, since lines are split at '\n'
    // alone.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string_view> WordsOf(std::string_view line)
{
    // The words are views into the line, so the text must outlive them.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word as a message shows it: long words are cut.
std::string Shown(std::string_view word)
{
    constexpr size_t kShown = 40;
    if (word.size() <= kShown)
        return std::string(word);
    return std::string(word.substr(0, kShown)) + "...";
}

std::string LineMessage(int line, const std::string& rest)
{
    return "The line " + std::to_string(line) + " : " + rest;
}

// The compilation of one text into the program.
class Compiler {
public:
    std::vector<std::string> messages;

    // Compiles one line; false when a word is no valid name, which ends the compilation there (the rules before it
    // stay). A rule that cannot be used is reported and skipped.
    bool Line(int number, std::string_view text)
    {
        const std::vector<std::string_view> words = WordsOf(text);
        if (words.empty())
            return true;
        if (words.size() != 3) {
            messages.push_back(LineMessage(number, "a rule is a pin, a source and a condition"));
            return true;
        }
        const PinWord pin = PinWordOf(words[0]);
        // The prefix is tested as well as the kind: -P10 names a pin, but an inverted pin cannot
        // be the one a rule drives.
        if ((pin.classWord & kPinClassKindMask) != kPinClassPin ||
            (pin.classWord & kPinClassPrefixMask) != kPinClassPlain) {
            messages.push_back(LineMessage(number, Shown(words[0]) + " must a valid pin name"));
            return false;
        }
        const PinWord source = PinWordOf(words[1]);
        // A key such as A has a code and passes here; Compile turns it down later, which skips the
        // line but lets the compilation go on.
        if (source.code == 0 || (source.classWord & kPinClassPrefixMask) != kPinClassPlain) {
            messages.push_back(LineMessage(number, Shown(words[1]) + " must a valid source name"));
            return false;
        }
        const PinWord condition = PinWordOf(words[2]);
        if (condition.code == 0) {
            messages.push_back(LineMessage(number, Shown(words[2]) + " must a valid condition name"));
            return false;
        }
        // The condition's class word belongs to the key, so conditions A and -A make two different
        // rules. The source's code is enough, because its prefix is known to be plain by now.
        const std::array<uint32_t, 4> key{pin.code, source.code, condition.code, condition.classWord};
        const auto [at, added] = rules_.emplace(key, number);
        if (!added) {
            messages.push_back(
                LineMessage(number, "the same rule as the line " + std::to_string(at->second)));
            return true;
        }
        if (const char* problem = Compile(pin.code, source, condition)) {
            // A refused rule leaves no key behind, so a repeat of it gets the same reason again
            // and not a reference to a line that compiled nothing.
            rules_.erase(key);
            messages.push_back(LineMessage(number, problem));
        }
        return true;
    }

private:
    PinStimulusProgram& p_ = g_SimPinProgram;
    std::map<std::array<uint32_t, 4>, int> rules_;
    std::array<bool, kPinProgramPins> hasEvaluator_{};
    // Like the other two arrays, indexed by the pin's number without kPinCodeFirstPin; an entry
    // counts only once hasEvaluator_ is set for that pin.
    std::array<uint32_t, kPinProgramPins> evaluator_{};
    std::array<uint32_t, kPinProgramPins> lastSlot_{};

    static std::optional<uint32_t> DriveValue(uint32_t source, bool withEnd)
    {
        switch (source) {
        case kPinCodeVcc:
            return kPinDrivenHigh;
        case kPinCodeVss:
            return kPinDrivenLow;
        case kPinCodePullHigh:
            return kPinPulledHigh;
        case kPinCodePullLow:
            return kPinPulledLow;
        case kPinCodeEnd:
            if (withEnd)
                return kPinSlotRelease;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    // Returns an index, not a pointer, because a later append may move the vector's storage.
    uint32_t Append(std::initializer_list<uint32_t> words)
    {
        const uint32_t at = static_cast<uint32_t>(p_.words.size());
        p_.words.insert(p_.words.end(), words);
        return at;
    }

    // The rule's slot: the pin's first rule makes its evaluator, a further one appends a slot to its chain.
    uint32_t NewSlot(uint32_t pinCode)
    {
        const uint32_t pin = pinCode - kPinCodeFirstPin;
        if (!hasEvaluator_[pin]) {
            hasEvaluator_[pin] = true;
            // The last two words are the first slot: a value and the index of the next slot. With
            // the evaluator at 0 the first slot is 2; a second slot appended at 4 is linked by
            // storing 4 in word 3. A link of 0 cannot be mistaken for a slot, as further slots lie
            // behind their evaluator.
            const uint32_t at = Append({kPinOpEvaluate, pinCode, 0, 0});
            // Goes to the front, ahead of operations that earlier rules filed under this pin as
            // their source or condition.
            p_.lists[pinCode].insert(p_.lists[pinCode].begin(), at);
            p_.evaluators.push_back(at);
            evaluator_[pin] = at;
            lastSlot_[pin] = at + 2;
            return at + 2;
        }
        const uint32_t at = Append({0, 0});
        p_.words[lastSlot_[pin] + 1] = at;
        lastSlot_[pin] = at;
        return at;
    }

    // Compiles a rule whose words are valid; the reason when the combination cannot be used.
    const char* Compile(uint32_t pinCode, PinWord source, PinWord condition)
    {
        // Each refusal below comes before NewSlot, so a refused rule adds nothing to the program.
        const uint32_t prefix = condition.classWord & kPinClassPrefixMask;
        const uint32_t kind = condition.classWord & kPinClassKindMask;
        const bool sourceIsPin = (source.classWord & kPinClassKindMask) == kPinClassPin;
        if (condition.code == kPinCodeTrue) {
            if (prefix != kPinClassPlain)
                return "the condition not be used";
            const std::optional<uint32_t> value = DriveValue(source.code, false);
            if (!value && !sourceIsPin)
                return "the source not be used";
            const uint32_t slot = NewSlot(pinCode);
            // Must follow NewSlot, which creates the evaluator on the pin's first rule.
            const uint32_t evaluator = EvaluatorOf(pinCode);
            if (value) {
                // A fixed level under TRUE is stored in the slot at once and needs no operation; a
                // source pin needs a copy filed under that pin.
                p_.words[slot] = *value;
            } else {
                const uint32_t copy = Append({kPinOpCopy, source.code, slot, evaluator});
                p_.lists[source.code].push_back(copy);
            }
            return Compiled();
        }
        if (kind != kPinClassPin && kind != kPinClassKey)
            return "the condition not be used";
        if (prefix == kPinClassToggle) {
            if (kind != kPinClassKey)
                return "the condition not be used";
            // The toggle operation holds a fixed level, so neither a pin nor END can be its
            // source.
            const std::optional<uint32_t> value = DriveValue(source.code, false);
            if (!value)
                return "the source not be used";
            const uint32_t slot = NewSlot(pinCode);
            const uint32_t toggle = Append({kPinOpToggle, *value, slot, EvaluatorOf(pinCode)});
            p_.lists[condition.code].push_back(toggle);
            return Compiled();
        }
        const std::optional<uint32_t> value = DriveValue(source.code, true);
        if (!value && !sourceIsPin)
            return "the source not be used";
        const uint32_t slot = NewSlot(pinCode);
        const uint32_t evaluator = EvaluatorOf(pinCode);
        // A fixed level is packed above the low eight bits of the operation word. With a pin as
        // source, the last four words have the layout of the copy operation that a TRUE rule
        // makes.
        const uint32_t op =
            value ? Append({kPinOpSet | *value << 8, condition.classWord, slot, evaluator})
                  : Append({kPinOpFollow, condition.classWord, kPinOpCopy, source.code, slot, evaluator});
        p_.lists[condition.code].push_back(op);
        return Compiled();
    }

    uint32_t EvaluatorOf(uint32_t pinCode) const { return evaluator_[pinCode - kPinCodeFirstPin]; }

    const char* Compiled()
    {
        p_.state.store(1);
        return nullptr;
    }
};

}  // namespace

PinWord PinWordOf(std::string_view word)
{
    uint32_t prefix = kPinClassPlain;
    // One prefix character at most is removed: "--A" leaves "-A", which has no code, and a lone
    // "-" leaves an empty word, which has none either.
    if (!word.empty() && (word[0] == '-' || word[0] == '/')) {
        prefix = kPinClassInverted;
        word.remove_prefix(1);
    } else if (!word.empty() && word[0] == '^') {
        prefix = kPinClassToggle;
        word.remove_prefix(1);
    }
    PinWord result = CodeOf(AsciiUpper(word));
    if (result.code == 0)
        return {};
    result.classWord |= prefix;
    return result;
}

std::vector<std::string> SimCompilePinText(std::string_view text)
{
    SimClearPinProgram();
    Compiler compiler;
    int number = 0;
    while (!text.empty()) {
        ++number;
        // Without a further '\n', substr takes the whole rest, and the loop ends after that line.
        const size_t end = text.find('\n');
        if (!compiler.Line(number, text.substr(0, end)) || end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    // The move is spelled out because a member of a local object is not moved implicitly on
    // return.
    return std::move(compiler.messages);
}

int SimParsePinFile(const std::string& path)
{
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        SimClearPinProgram();
        return 0;
    }
    const std::vector<std::string> messages = SimCompilePinText(*text);
    if (messages.empty())
        return 1;
    // One box for the whole file, however many lines were skipped.
    constexpr size_t kShownMessages = 20;
    std::string box;
    for (size_t i = 0; i < messages.size() && i < kShownMessages; ++i)
        box += (i ? "\n" : "") + messages[i];
    // With 23 messages the box shows 20 and then "(3 more lines skipped)".
    if (messages.size() > kShownMessages)
        box += "\n(" + std::to_string(messages.size() - kShownMessages) + " more lines skipped)";
    AppMessageBox(box, kMbIconQuestion);
    return 1;
}

void SimLoadPinFile(const std::string& basePath)
{
    // Cleared here too, so that a project without a pin file does not keep the rules of the one
    // before.
    SimClearPinProgram();
    if (const std::optional<std::string> found = AppFindFileNoCase(basePath + ".PIN"))
        SimParsePinFile(*found);
}
