/*
 * Builds the slots of the option dialog from the tables in g_CodeOptions and stores the user's
 * picks back there. The constructor fixes the template and the number of slots, and Refresh fills
 * them in the order SlotOptions gives. A pick sets the slot's selection, Collect then rebuilds the
 * option value from the slots and runs the rules, and a second Refresh shows what the rules
 * changed. The slots are only a copy of that shared state, so a change made elsewhere appears
 * after the next Refresh.
 */
#include "asm/chipbound/code_option_choice.h"

#include "asm/chipbound/code_options.h"
#include "chip/chip_record.h"

namespace {

// Real rows come first and virtual options follow: with 40 rows, option 42 is virtual option 2.
bool IsRealRow(int option) { return option < ChipOptionRowCount(); }

// Rows defined with the `_HIDE` form of OPTION never get a slot.
bool DefinedHidden(int row)
{
    // One bit per row in 64-bit words: row 70 is bit 6 of word 1.
    return (g_CodeOptions.tables.hiddenRows[row >> 6] >> (row & 63)) & 1;
}

bool RuleHidden(int option)
{
    // A real row is marked through the bits of its own field, a virtual option through one bit at
    // its index.
    if (IsRealRow(option))
        return (g_CodeOptions.tables.ruleHiddenBits & ChipOptionFieldMask(option)) != 0;
    return (g_CodeOptions.tables.ruleHiddenVirtual >> (option - ChipOptionRowCount())) & 1;
}

bool RuleForced(int option)
{
    if (IsRealRow(option))
        return (g_CodeOptions.tables.ruleForcedBits & ChipOptionFieldMask(option)) != 0;
    return (g_CodeOptions.tables.ruleForcedVirtual >> (option - ChipOptionRowCount())) & 1;
}

// The list a slot shows: the display list that the rules gave the option, else its own.
const OptionNameList* ShownList(int option)
{
    if (option < kOptionIndexSize) {
        const uint8_t display = g_CodeOptions.tables.displayIndex[option];
        if (display != kNoOptionList && display < g_CodeOptions.tables.auxCount &&
            !g_CodeOptions.tables.auxLists[display].empty())
            return &g_CodeOptions.tables.auxLists[display];
    }
    return ChipOptionList(option);
}

// The options that get a slot: the virtual options first, in definition order, then the real rows in row order.
std::vector<int> SlotOptions()
{
    std::vector<int> options;
    const int rows = ChipOptionRowCount();
    for (int i = 0; i < g_CodeOptions.tables.virtualCount; ++i)
        options.push_back(rows + i);
    for (int row = 0; row < rows; ++row)
        if (!g_CodeOptions.tables.names[row].empty() && !DefinedHidden(row))
            options.push_back(row);
    return options;
}

}  // namespace

int CodeOptionChoice::VisibleOptionCount()
{
    // Options hidden by a rule count too: they keep their slot, so a rule result does not move the
    // others.
    return static_cast<int>(SlotOptions().size());
}

int CodeOptionChoice::TemplateFor(int visible)
{
    if (visible <= 8)
        return kCodeOptionTemplateSmall;
    if (visible <= 16)
        return kCodeOptionTemplateMedium;
    return kCodeOptionTemplateLarge;
}

int CodeOptionChoice::SlotCountFor(int visible)
{
    if (visible <= 8)
        return 8;
    if (visible <= 16)
        return 16;
    // Past 24 the count rounds up to a full row of four: 25 gives 28.
    return visible <= 24 ? 24 : (visible + 3) / 4 * 4;
}

// m_visible must stay declared before m_templateId, which is computed from it.
CodeOptionChoice::CodeOptionChoice(int editable)
    : m_editable(editable ? 1 : 0), m_visible(VisibleOptionCount()), m_templateId(TemplateFor(m_visible))
{
    m_slots.resize(static_cast<size_t>(SlotCountFor(m_visible)));
    Refresh();
}

void CodeOptionChoice::Refresh()
{
    const std::vector<int> options = SlotOptions();
    for (size_t k = 0; k < m_slots.size(); ++k) {
        Slot& slot = m_slots[k];
        slot = Slot{};
        if (k >= options.size())
            continue;
        const int option = options[k];
        slot.option = option;
        const OptionNameList* list = ShownList(option);
        // Such a slot keeps its option number but no entries, so Collect stores its old value
        // again.
        if (!list || list->empty())
            continue;
        slot.label = (*list)[0];
        for (size_t i = 1; i < list->size(); ++i)
            if (!(*list)[i].empty())
                slot.entries.push_back(Entry{(*list)[i], static_cast<int>(i - 1)});
        slot.shown = !RuleHidden(option);
        slot.enabled = m_editable && !RuleForced(option);
        // The entry of the current value; an unnamed value shows the named entry before it.
        const int value = static_cast<int>(ChipOptionRowValue(option));
        // Positions ascend, so the last one not above the value wins. With values "A", unnamed,
        // "C", the entries sit at 0 and 2, and value 1 selects "A". If the first named position is
        // above the value, nothing is selected.
        for (size_t e = 0; e < slot.entries.size() && slot.entries[e].position <= value; ++e)
            slot.selected = static_cast<int>(e);
    }
}

bool CodeOptionChoice::MakeEditable()
{
    if (m_editable)
        return false;
    m_editable = 1;
    Refresh();
    return true;
}

void CodeOptionChoice::Collect()
{
    // What a slot without a selection keeps: its value before the collection.
    std::vector<uint32_t> before(m_slots.size());
    for (size_t k = 0; k < m_slots.size(); ++k)
        if (m_slots[k].option >= 0)
            before[k] = ChipOptionRowValue(m_slots[k].option);
    // The old values must be read before this. A real row without a slot is not stored back by the
    // loop below.
    g_CodeOptions.value = 0;
    for (size_t k = 0; k < m_slots.size(); ++k) {
        const Slot& slot = m_slots[k];
        if (slot.option < 0)
            continue;
        const bool picked = slot.selected >= 0 && slot.selected < static_cast<int>(slot.entries.size());
        const uint32_t value = picked ? static_cast<uint32_t>(slot.entries[slot.selected].position) : before[k];
        ChipStoreOptionRowValue(slot.option, value);
    }
    // The rules run last so that they see the complete choice.
    ChipRunOptionRules();
}

void CodeOptionChoice::Pick(int slot, int entry)
{
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()))
        return;
    Slot& s = m_slots[static_cast<size_t>(slot)];
    if (!s.enabled || entry < 0 || entry >= static_cast<int>(s.entries.size()))
        return;
    s.selected = entry;
    Collect();
    Refresh();
}

std::string CodeOptionChoice::HelpEntry(int option, uint32_t k) const
{
    if (option < 0 || option >= kOptionIndexSize)
        return {};
    const uint8_t help = g_CodeOptions.tables.helpIndex[option];
    if (help == kNoOptionList || help >= g_CodeOptions.tables.auxCount)
        return {};
    const OptionNameList& texts = g_CodeOptions.tables.auxLists[help];
    return k < texts.size() ? texts[k] : std::string();
}

std::string CodeOptionChoice::ListTip(int slot, int entry) const
{
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()))
        return {};
    const Slot& s = m_slots[static_cast<size_t>(slot)];
    const int e = entry >= 0 ? entry : s.selected;
    if (e < 0 || e >= static_cast<int>(s.entries.size()))
        return {};
    // Text 0 belongs to the label, so value v has text v + 1. The position counts here, not the
    // entry index, because unnamed values leave gaps.
    return HelpEntry(s.option, static_cast<uint32_t>(s.entries[static_cast<size_t>(e)].position) + 1);
}

std::string CodeOptionChoice::LabelTip(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()))
        return {};
    // An empty slot passes -1, which HelpEntry answers with an empty text.
    return HelpEntry(m_slots[static_cast<size_t>(slot)].option, 0);
}
